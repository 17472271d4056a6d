#ifndef BCP_XMPP_H
#define BCP_XMPP_H

#include "parley_account.h"

#include <glib.h>

G_BEGIN_DECLS

/* The account operations of the tool. Each returns 1 for success and 0 for
 * failure and prints its diagnostics on standard output. serv is the host
 * to connect to (port INBANDREG_DEFAULT_PORT or ORVANE_XMPP_PORT), jid the
 * account as user@domain[/resource], res the resource shown in the
 * diagnostics. */
int bcp_register_xmpp_block(const char *serv, const char *jid, const char *pwd,
                            const char *email, const char *res);
int bcp_authenticate_xmpp(const char *serv, const char *jid, const char *pwd, const char *res);
int bcp_changepwd_xmpp(const char *serv, const char *jid, const char *oldpwd,
                       const char *newpwd, const char *res);

/* Starts the registration on a detached thread and returns 1 at once, or 0
 * when the arguments fail the entry checks. The outcome is seen only
 * through bcp_is_registering(). */
int bcp_register_xmpp(const char *serv, const char *jid, const char *pwd, const char *email,
                      const char *res);
/* Thread body of bcp_register_xmpp(); takes over the account reference. */
void *xmpp_register_account_thread(void *account);
/* TRUE until a background registration has succeeded. */
gboolean bcp_is_registering(void);

/* The entry checks of every operation, also used by the library's client:
 * the JID shape (printing the invalid-JID line), the full JID "jid/res"
 * (printing "jid_str = ..."), and the account record on the configured
 * port. NULL when the JID fails the check. */
ParleyAccount *bcp_account_new(const char *serv, const char *jid, const char *pwd,
                               const char *email, const char *res);

G_END_DECLS

#endif
