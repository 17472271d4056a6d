/*
 * Builds and releases the reference-counted account record: creation copies every text and takes a
 * JID reference, ref and unref change the count atomically, and the last unref frees each copy and
 * drops the JID reference.
 */
#include "parley_account.h"

ParleyAccount *parley_account_new(const gchar *name, ParleyJID *jid, const gchar *password,
                                  const gchar *email, const gchar *server, guint port,
                                  gboolean use_ssl)
{
    if (name == NULL || jid == NULL || server == NULL)
        return NULL;
    ParleyAccount *account = g_new0(ParleyAccount, 1);
    account->name = g_strdup(name);
    account->jid = parley_jid_ref(jid);
    account->password = g_strdup(password);
    account->email = g_strdup(email);
    account->server = g_strdup(server);
    account->port = port;
    account->use_ssl = use_ssl;
    account->ref_count = 1;
    return account;
}

ParleyAccount *parley_account_ref(ParleyAccount *account)
{
    g_return_val_if_fail(account != NULL, NULL);
    g_atomic_int_inc(&account->ref_count);
    return account;
}

void parley_account_unref(ParleyAccount *account)
{
    g_return_if_fail(account != NULL);
    /* g_atomic_int_add returns the value before the subtraction, so only the call that moves the
       count from 1 to 0 frees the record. */
    if (g_atomic_int_add(&account->ref_count, -1) > 1)
        return;
    g_free(account->name);
    parley_jid_unref(account->jid);
    g_free(account->password);
    g_free(account->email);
    g_free(account->server);
    g_free(account);
}

void parley_account_set_password(ParleyAccount *account, const gchar *password)
{
    g_return_if_fail(account != NULL);
    /* Copying before freeing keeps a call that passes account->password itself from reading freed
       memory. */
    gchar *copy = g_strdup(password);
    g_free(account->password);
    account->password = copy;
}
