#ifndef PARLEY_REGISTER_H
#define PARLEY_REGISTER_H

#include "parley_account.h"

G_BEGIN_DECLS

/* In-band registration (jabber:iq:register). Without newpwd it registers
 * account on an unauthenticated stream; with newpwd it authenticates with
 * the account's password and sends the same request with newpwd, which
 * changes the password; when that authentication fails nothing is sent.
 * Each run opens and closes its own connection on the calling thread and
 * prints one line per failed step, the steps after a failure included. */
gboolean parley_register_account(ParleyAccount *account, const gchar *newpwd);

/* Tests that the account's name and password authenticate. app is unused. */
gboolean parley_authenticate_account(gpointer app, ParleyAccount *account);

G_END_DECLS

#endif
