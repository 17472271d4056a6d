#ifndef INBANDREG_CONFIG_H
#define INBANDREG_CONFIG_H

#include <glib.h>

G_BEGIN_DECLS

/* XMPP client port used unless ORVANE_XMPP_PORT names another one. */
#define INBANDREG_DEFAULT_PORT 5222

/* Upper bound of each blocking step (connect with TLS set-up,
 * authentication, wait for the reply), in milliseconds, in total: a server
 * that stays silent and one that keeps sending both end the step as failed
 * when it has passed. */
#define INBANDREG_STEP_TIMEOUT_MS 20000

/* Most bytes the server may send on one connection, TLS records included.
 * An account operation takes a few kilobytes (stream features, the
 * certificate chain, the login, one reply); past this bound the connection
 * is closed and the operation fails, so that a server that floods the
 * stream cannot make the tool take in memory without end. */
#define INBANDREG_SERVER_BYTES_MAX (1024 * 1024)

/* The TCP port: ORVANE_XMPP_PORT when it holds a number 1..65535,
 * else INBANDREG_DEFAULT_PORT. */
guint inbandreg_xmpp_port(void);

/* ORVANE_CA_FILE: a PEM file of one more certificate authority to trust
 * besides the system's, or NULL when unset or empty. */
const gchar *inbandreg_ca_file(void);

/* The TLS library takes one trust file, which replaces the system's list.
 * So that ORVANE_CA_FILE adds to the system's authorities (as it does for
 * the viewer), this writes the system bundle followed by that file into a
 * private temporary file and returns its path (for the caller to unlink and
 * free), or NULL when ORVANE_CA_FILE is unset or unreadable. */
gchar *inbandreg_trust_bundle(void);

G_END_DECLS

#endif
