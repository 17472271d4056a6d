#ifndef PARLEY_RELAY_H
#define PARLEY_RELAY_H

#include <glib.h>

G_BEGIN_DECLS

/* A one-connection TCP relay on its own thread that bounds what the server
 * may send. Loudmouth reads and parses everything that arrives inside one
 * call and rarely returns to its main loop, so a limit checked there bounds
 * neither memory nor time; the relay stands between Loudmouth and the
 * server instead and closes both sides once the server has sent more than
 * INBANDREG_SERVER_BYTES_MAX or the current step's deadline has passed,
 * which Loudmouth sees as a closed connection.
 *
 * Loudmouth connects to it as if it were the server. It listens on
 * 127.0.0.1 on an ephemeral port and serves the first connection that comes
 * from a socket of this process; others are closed. It connects to the
 * server and port it was started with and forwards the bytes unchanged:
 * TLS runs end to end through it and the certificate is checked against
 * the stream's domain as before.
 *
 * The thread owns the sockets; the deadline, the stop request and how the
 * relay ended are shared under the relay's lock. */
typedef struct ParleyRelay ParleyRelay;

typedef enum {
    PARLEY_RELAY_END_NONE, /* still relaying, or ended by a side closing */
    PARLEY_RELAY_END_UNREACHABLE, /* no connection to the server could be made */
    PARLEY_RELAY_END_TOO_MUCH_DATA, /* the server sent more than INBANDREG_SERVER_BYTES_MAX */
    PARLEY_RELAY_END_TIMED_OUT /* the deadline passed */
} ParleyRelayEnd;

/* Starts the relay towards server:port. deadline is in g_get_monotonic_time()
 * microseconds. NULL with error set when it cannot listen or start. */
ParleyRelay *parley_relay_start(const gchar *server, guint port, gint64 deadline, GError **error);

/* Ends the relay: both sides are closed and the thread ends on its own
 * (it may still wait for a name look-up); the caller's handle is gone. */
void parley_relay_stop(ParleyRelay *relay);

/* The port on 127.0.0.1 to connect to. */
guint parley_relay_port(const ParleyRelay *relay);

/* Moves the deadline, e.g. at the start of each step. Any thread. */
void parley_relay_set_deadline(ParleyRelay *relay, gint64 deadline);

/* For a long-lived connection: moves the deadline and starts a new count of
 * the server's bytes, so that the byte bound applies to each period between
 * renewals instead of to the whole connection. Any thread. */
void parley_relay_renew(ParleyRelay *relay, gint64 deadline);

/* Why the relay closed the connection, as far as it knows. */
ParleyRelayEnd parley_relay_end(ParleyRelay *relay);

G_END_DECLS

#endif
