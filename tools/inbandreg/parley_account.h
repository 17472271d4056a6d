#ifndef PARLEY_ACCOUNT_H
#define PARLEY_ACCOUNT_H

#include "parley_jid.h"

G_BEGIN_DECLS

/* One account as an operation needs it. Reference counted; each thread
 * that runs an operation on it holds its own reference. */
typedef struct {
    gchar *name;      /* the account name from the command line */
    ParleyJID *jid;   /* counted reference: name/resource */
    gchar *password;  /* NULL when none (the old one for a password change) */
    gchar *email;     /* NULL when none; only registrations carry one */
    gchar *server;    /* host or address to connect to */
    guint port;       /* TCP port */
    gboolean use_ssl; /* TLS from the first byte instead of STARTTLS */
    gint ref_count;
} ParleyAccount;

/* NULL when name, jid or server is missing. Copies the texts and takes a
 * reference on jid. */
ParleyAccount *parley_account_new(const gchar *name, ParleyJID *jid, const gchar *password,
                                  const gchar *email, const gchar *server, guint port,
                                  gboolean use_ssl);
ParleyAccount *parley_account_ref(ParleyAccount *account);
void parley_account_unref(ParleyAccount *account);

/* Replaces the password with a copy of password. */
void parley_account_set_password(ParleyAccount *account, const gchar *password);

G_END_DECLS

#endif
