#ifndef PARLEY_CONNECTION_H
#define PARLEY_CONNECTION_H

#include "parley_account.h"

#include <loudmouth/loudmouth.h>

G_BEGIN_DECLS

/* One short-lived client connection on a private GMainContext. Every step
 * is started with Loudmouth's asynchronous call and the context is iterated
 * on the calling thread until the step has ended, the connection closed or
 * INBANDREG_STEP_TIMEOUT_MS passed, so that the step blocks like a
 * synchronous call but can neither hang nor abort the process.
 *
 * TLS: opening negotiates STARTTLS before the call returns and verifies
 * the server's certificate against the system's authorities and
 * ORVANE_CA_FILE and against the stream's domain; a server that offers no
 * STARTTLS, or a certificate that fails either check, fails the open and
 * nothing more is sent.
 *
 * Bounds: Loudmouth reaches the server through a ParleyRelay, which closes
 * the connection once the server has sent more than
 * INBANDREG_SERVER_BYTES_MAX or the step's time has passed; the step then
 * fails naming that limit. Owned by one thread. */
typedef struct ParleyConnection ParleyConnection;

#define PARLEY_CONNECTION_ERROR (parley_connection_error_quark())
GQuark parley_connection_error_quark(void);

typedef enum {
    PARLEY_CONNECTION_ERROR_CONNECT,
    PARLEY_CONNECTION_ERROR_TIMED_OUT,
    PARLEY_CONNECTION_ERROR_CLOSED,
    PARLEY_CONNECTION_ERROR_CERTIFICATE,
    PARLEY_CONNECTION_ERROR_TLS,
    PARLEY_CONNECTION_ERROR_NOT_AUTHORIZED,
    PARLEY_CONNECTION_ERROR_TOO_MUCH_DATA
} ParleyConnectionError;

/* A connection to the account's server and port. The stream is addressed
 * to the server name; when the server is given as an IP address, which
 * cannot name an XMPP domain, to the domain of the account's JID. */
ParleyConnection *parley_connection_new(const ParleyAccount *account);
void parley_connection_free(ParleyConnection *pc);

gboolean parley_connection_open(ParleyConnection *pc, GError **error);
gboolean parley_connection_authenticate(ParleyConnection *pc, const gchar *username,
                                        const gchar *password, const gchar *resource,
                                        GError **error);
/* Sends request and returns the reply with the same id (unref it), or NULL
 * with error set when the send failed or no reply came in time. */
LmMessage *parley_connection_send_with_reply(ParleyConnection *pc, LmMessage *request,
                                             GError **error);

/* For the library's long-lived client, which runs its own main loop on the
 * connection's context once it has opened and authenticated. */
LmConnection *parley_connection_get_lm(ParleyConnection *pc);
GMainContext *parley_connection_get_context(ParleyConnection *pc);
/* Called on the owning thread when the connection has closed, after the
 * connection's own bookkeeping. */
void parley_connection_set_disconnect_notify(ParleyConnection *pc,
                                             LmDisconnectFunction notify, gpointer data);
/* Lifts the step time-out for a connection that stays open: from now on the
 * relay closes it only when the owner has not renewed within period_ms or
 * the server sent more than INBANDREG_SERVER_BYTES_MAX since the last
 * renewal. Call again at least every period_ms. */
void parley_connection_renew(ParleyConnection *pc, guint period_ms);

/* The domain the stream of an account is addressed to (a new text). */
gchar *parley_connection_stream_domain(const gchar *server, const ParleyJID *jid);

G_END_DECLS

#endif
