/*
 * Wraps the parley account calls. bcp_account_new checks the JID and builds the account with its
 * full JID and the configured port. bcp_run then performs one operation and drops the account
 * reference. The blocking entry points check their arguments, build the account and run it.
 * bcp_register_xmpp instead hands the account to a detached thread, whose only result is the
 * atomic flag read by bcp_is_registering.
 */
#include "bcp_xmpp.h"

#include "inbandreg_config.h"
#include "parley_register.h"

#include <pthread.h>
#include <stdio.h>

/* Longest full JID "jid/resource" kept, terminator included. */
#define BCP_JID_BUFFER_SIZE 1024

/* Set by the registration thread once a background registration has
 * succeeded, read by bcp_is_registering() on any thread; atomic because
 * the two sides share no lock. */
static gint bcp_registering_done = 0;

typedef enum { BCP_REGISTER, BCP_CHANGE_PASSWORD, BCP_AUTHENTICATE } BcpOperation;

ParleyAccount *bcp_account_new(const char *serv, const char *jid, const char *pwd,
                               const char *email, const char *res)
{
    if (!parley_jid_string_is_valid_jid(jid)) {
        g_print("%s is not a valid jid, it should like xxxx@yyyyy/zzzz or xxxx@yyyyy\n", jid);
        return NULL;
    }
    char jid_str[BCP_JID_BUFFER_SIZE];
    /* g_snprintf truncates at the buffer size, so a longer "jid/res" is cut to 1023 characters
       plus the terminator. */
    g_snprintf(jid_str, sizeof jid_str, "%s/%s", jid, res);
    g_print("jid_str = %s\n", jid_str);

    ParleyJID *full = parley_jid_new(jid_str);
    ParleyAccount *account =
        parley_account_new(jid, full, pwd, email, serv, inbandreg_xmpp_port(), FALSE);
    parley_jid_unref(full);
    return account;
}

/* Consumes the account reference in every case, so callers pass a fresh account and do not unref
   it. A NULL account, from an invalid JID, gives 0 without any call. */
static int bcp_run(BcpOperation operation, ParleyAccount *account, const char *newpwd)
{
    if (account == NULL)
        return 0;
    gboolean ok = FALSE;
    switch (operation) {
    case BCP_REGISTER:
        ok = parley_register_account(account, NULL);
        break;
    case BCP_CHANGE_PASSWORD:
        /* A password change goes through the registration call with the new password, while the
           account still holds the old one. */
        ok = parley_register_account(account, newpwd);
        break;
    case BCP_AUTHENTICATE:
        ok = parley_authenticate_account(NULL, account);
        break;
    }
    parley_account_unref(account);
    return ok ? 1 : 0;
}

int bcp_register_xmpp_block(const char *serv, const char *jid, const char *pwd,
                            const char *email, const char *res)
{
    /* email may be NULL; the other arguments are required. */
    if (serv == NULL || jid == NULL || pwd == NULL || res == NULL)
        return 0;
    return bcp_run(BCP_REGISTER, bcp_account_new(serv, jid, pwd, email, res), NULL);
}

int bcp_authenticate_xmpp(const char *serv, const char *jid, const char *pwd, const char *res)
{
    if (serv == NULL || jid == NULL || pwd == NULL || res == NULL)
        return 0;
    return bcp_run(BCP_AUTHENTICATE, bcp_account_new(serv, jid, pwd, NULL, res), NULL);
}

int bcp_changepwd_xmpp(const char *serv, const char *jid, const char *oldpwd,
                       const char *newpwd, const char *res)
{
    if (serv == NULL || jid == NULL || oldpwd == NULL || newpwd == NULL || res == NULL)
        return 0;
    return bcp_run(BCP_CHANGE_PASSWORD, bcp_account_new(serv, jid, oldpwd, NULL, res), newpwd);
}

int bcp_register_xmpp(const char *serv, const char *jid, const char *pwd, const char *email,
                      const char *res)
{
    if (serv == NULL || jid == NULL || pwd == NULL || res == NULL)
        return 0;
    ParleyAccount *account = bcp_account_new(serv, jid, pwd, email, res);
    if (account == NULL)
        return 0;

    /* Cleared before the thread starts, so bcp_is_registering reports TRUE from here until this
       registration succeeds, and stays TRUE if it fails. */
    g_atomic_int_set(&bcp_registering_done, 0);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    /* Detached, so nothing joins the thread; the thread releases the account itself. */
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, xmpp_register_account_thread, account);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        g_print("Failed to start the registration thread\n");
        /* A thread that never started never took the reference, so it is released here. */
        parley_account_unref(account);
        return 0;
    }
    return 1;
}

void *xmpp_register_account_thread(void *data)
{
    ParleyAccount *account = data;
    if (parley_register_account(account, NULL)) {
        fprintf(stderr, "TODO: %s:%d, to save the account information here\n", __FILE__,
                __LINE__);
        /* Only success sets the flag; a failure leaves it at 0. */
        g_atomic_int_set(&bcp_registering_done, 1);
    }
    parley_account_unref(account);
    return NULL;
}

gboolean bcp_is_registering(void)
{
    return !g_atomic_int_get(&bcp_registering_done);
}
