#include "parley_connection.h"

#include <glib/gstdio.h>

#include "inbandreg_config.h"
#include "parley_relay.h"

#include <signal.h>
#include <string.h>

#define PARLEY_XMPP_NS_TLS "urn:ietf:params:xml:ns:xmpp-tls"

struct ParleyConnection {
    GMainContext *context;
    LmConnection *connection;
    LmMessageHandler *features_handler;
    ParleyRelay *relay; /* between Loudmouth and the server, from the open on */
    gchar *server;
    gchar *trust_bundle; /* temporary trust file handed to the TLS layer, or NULL */
    guint port;
    gboolean use_ssl;

    /* Written by Loudmouth's callbacks, which run inside
     * g_main_context_iteration() on the owning thread. */
    gboolean step_done;
    gboolean step_ok;
    guint features_count;      /* stream:features seen, one per stream (re)start */
    gboolean starttls_offered; /* in the latest stream:features */
    gboolean login_possible;   /* the latest stream:features offer a SASL
                                  mechanism Loudmouth has, or no SASL at all */
    gboolean disconnected;
    gboolean certificate_rejected;
    LmSSLStatus certificate_status;
    LmMessage *reply;

    LmDisconnectFunction disconnect_notify;
    gpointer disconnect_data;
};

typedef enum { PARLEY_WAIT_DONE, PARLEY_WAIT_CLOSED, PARLEY_WAIT_TIMED_OUT } ParleyWaitResult;

typedef gboolean (*ParleyCondition)(const ParleyConnection *pc);

G_DEFINE_QUARK(parley-connection-error-quark, parley_connection_error)

/* Loudmouth's debug output (LM_DEBUG=net) prints every stanza, the SASL
 * exchange and the registration request with its password included. The
 * tool's output must never carry a password, so that output is dropped;
 * Loudmouth's warnings stay. */
static void parley_drop_log(const gchar *domain, GLogLevelFlags level, const gchar *message,
                            gpointer data)
{
    (void) domain;
    (void) level;
    (void) message;
    (void) data;
}

static void parley_silence_library_debug(void)
{
    static gsize done = 0;
    if (g_once_init_enter(&done)) {
        const GLogLevelFlags levels =
            (GLogLevelFlags) ((G_LOG_LEVEL_MASK & ~((1 << G_LOG_LEVEL_USER_SHIFT) - 1))
                              | G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_INFO | G_LOG_LEVEL_MESSAGE);
        g_log_set_handler("LM", levels, parley_drop_log, NULL);
        g_once_init_leave(&done, 1);
    }
}

/* Loudmouth writes without MSG_NOSIGNAL, so a write to a connection the
 * server or the relay has closed raises SIGPIPE, whose default action ends
 * the process; ignored, the write fails and so does the step. A handler the
 * program has set is left alone. */
static void parley_ignore_sigpipe(void)
{
    static gsize done = 0;
    if (g_once_init_enter(&done)) {
        struct sigaction current;
        if (sigaction(SIGPIPE, NULL, &current) == 0 && current.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
        g_once_init_leave(&done, 1);
    }
}

static const gchar *parley_certificate_problem(LmSSLStatus status)
{
    switch (status) {
    case LM_SSL_STATUS_NO_CERT_FOUND:
        return "the server sent no certificate";
    case LM_SSL_STATUS_UNTRUSTED_CERT:
        return "the server certificate is not signed by a trusted authority";
    case LM_SSL_STATUS_CERT_EXPIRED:
        return "the server certificate has expired";
    case LM_SSL_STATUS_CERT_NOT_ACTIVATED:
        return "the server certificate is not yet valid";
    case LM_SSL_STATUS_CERT_HOSTNAME_MISMATCH:
        return "the server certificate does not name the server";
    case LM_SSL_STATUS_CERT_FINGERPRINT_MISMATCH:
        return "the server certificate has an unexpected fingerprint";
    case LM_SSL_STATUS_GENERIC_ERROR:
    default:
        return "the server certificate could not be verified";
    }
}

/* Every status Loudmouth reports is a failed check: refuse the certificate
 * so that Loudmouth closes the connection before anything else is sent. */
static LmSSLResponse parley_ssl_cb(LmSSL *ssl, LmSSLStatus status, gpointer data)
{
    (void) ssl;
    ParleyConnection *pc = data;
    if (!pc->certificate_rejected) {
        pc->certificate_rejected = TRUE;
        pc->certificate_status = status;
    }
    return LM_SSL_RESPONSE_STOP;
}

static void parley_result_cb(LmConnection *connection, gboolean success, gpointer data)
{
    (void) connection;
    ParleyConnection *pc = data;
    pc->step_done = TRUE;
    pc->step_ok = success;
}

static void parley_disconnect_cb(LmConnection *connection, LmDisconnectReason reason,
                                 gpointer data)
{
    ParleyConnection *pc = data;
    pc->disconnected = TRUE;
    if (pc->disconnect_notify != NULL)
        pc->disconnect_notify(connection, reason, pc->disconnect_data);
}

/* Loudmouth's SASL knows PLAIN and DIGEST-MD5 only. Offered none of them
 * (a server that allows only SCRAM, e.g. without TLS) it never ends the
 * login, so the tool says so at once instead of waiting out the time-out. */
static gboolean parley_offers_known_mechanism(LmMessageNode *features)
{
    LmMessageNode *mechanisms = lm_message_node_get_child(features, "mechanisms");
    if (mechanisms == NULL)
        return TRUE;
    for (LmMessageNode *node = mechanisms->children; node != NULL; node = node->next) {
        const gchar *name = lm_message_node_get_value(node);
        if (g_strcmp0(name, "PLAIN") == 0 || g_strcmp0(name, "DIGEST-MD5") == 0)
            return TRUE;
    }
    return FALSE;
}

static LmHandlerResult parley_features_cb(LmMessageHandler *handler, LmConnection *connection,
                                          LmMessage *message, gpointer data)
{
    (void) handler;
    (void) connection;
    ParleyConnection *pc = data;
    pc->features_count++;
    pc->starttls_offered = lm_message_node_get_child(message->node, "starttls") != NULL;
    pc->login_possible = parley_offers_known_mechanism(message->node);
    /* Loudmouth keeps the features for its own SASL step. */
    return LM_HANDLER_RESULT_ALLOW_MORE_HANDLERS;
}

static LmHandlerResult parley_reply_cb(LmMessageHandler *handler, LmConnection *connection,
                                       LmMessage *message, gpointer data)
{
    (void) handler;
    (void) connection;
    ParleyConnection *pc = data;
    if (pc->reply == NULL)
        pc->reply = lm_message_ref(message);
    return LM_HANDLER_RESULT_REMOVE_MESSAGE;
}

static gboolean parley_timeout_cb(gpointer data)
{
    (void) data;
    /* Only wakes the poll; parley_wait() reads the clock. */
    return G_SOURCE_REMOVE;
}

/* Iterates the private context until done(pc) holds, the connection has
 * closed or the step time-out has passed. The time-out is a total: the
 * clock is read after every iteration, also while data keeps arriving. */
static ParleyWaitResult parley_wait(ParleyConnection *pc, ParleyCondition done)
{
    const gint64 deadline = g_get_monotonic_time() + (gint64) INBANDREG_STEP_TIMEOUT_MS * 1000;
    if (pc->relay != NULL)
        parley_relay_set_deadline(pc->relay, deadline);
    GSource *timer = g_timeout_source_new(INBANDREG_STEP_TIMEOUT_MS);
    g_source_set_callback(timer, parley_timeout_cb, NULL, NULL);
    g_source_set_priority(timer, G_PRIORITY_HIGH);
    g_source_attach(timer, pc->context);

    gboolean timed_out = FALSE;
    while (!done(pc) && !pc->disconnected && !timed_out) {
        g_main_context_iteration(pc->context, TRUE);
        timed_out = g_get_monotonic_time() >= deadline;
    }

    g_source_destroy(timer);
    g_source_unref(timer);

    if (done(pc))
        return PARLEY_WAIT_DONE;
    return pc->disconnected ? PARLEY_WAIT_CLOSED : PARLEY_WAIT_TIMED_OUT;
}

static gboolean parley_step_finished(const ParleyConnection *pc)
{
    return pc->step_done;
}

static gboolean parley_first_features_seen(const ParleyConnection *pc)
{
    return pc->features_count >= 1;
}

static gboolean parley_tls_features_seen(const ParleyConnection *pc)
{
    return pc->features_count >= 2;
}

static gboolean parley_reply_arrived(const ParleyConnection *pc)
{
    return pc->reply != NULL;
}

static void parley_start_step(ParleyConnection *pc)
{
    pc->step_done = FALSE;
    pc->step_ok = FALSE;
}

static ParleyRelayEnd parley_relay_end_of(const ParleyConnection *pc)
{
    return pc->relay != NULL ? parley_relay_end(pc->relay) : PARLEY_RELAY_END_NONE;
}

static void parley_set_connect_error(const ParleyConnection *pc, GError **error)
{
    g_set_error(error, PARLEY_CONNECTION_ERROR, PARLEY_CONNECTION_ERROR_CONNECT,
                "could not connect to %s port %u", pc->server, pc->port);
}

/* The error of a step that did not end by itself. */
static void parley_set_wait_error(ParleyConnection *pc, ParleyWaitResult result,
                                  const gchar *step, GError **error)
{
    const ParleyRelayEnd end = parley_relay_end_of(pc);
    if (pc->certificate_rejected) {
        g_set_error(error, PARLEY_CONNECTION_ERROR, PARLEY_CONNECTION_ERROR_CERTIFICATE,
                    "%s, connection refused", parley_certificate_problem(pc->certificate_status));
    } else if (end == PARLEY_RELAY_END_UNREACHABLE) {
        parley_set_connect_error(pc, error);
    } else if (end == PARLEY_RELAY_END_TOO_MUCH_DATA) {
        g_set_error(error, PARLEY_CONNECTION_ERROR, PARLEY_CONNECTION_ERROR_TOO_MUCH_DATA,
                    "%s port %u sent more than %d KiB during %s, connection closed", pc->server,
                    pc->port, INBANDREG_SERVER_BYTES_MAX / 1024, step);
    } else if (result == PARLEY_WAIT_TIMED_OUT || end == PARLEY_RELAY_END_TIMED_OUT) {
        g_set_error(error, PARLEY_CONNECTION_ERROR, PARLEY_CONNECTION_ERROR_TIMED_OUT,
                    "no answer from %s port %u within %d s during %s", pc->server, pc->port,
                    INBANDREG_STEP_TIMEOUT_MS / 1000, step);
    } else {
        g_set_error(error, PARLEY_CONNECTION_ERROR, PARLEY_CONNECTION_ERROR_CLOSED,
                    "connection to %s port %u closed during %s", pc->server, pc->port, step);
    }
}

gchar *parley_connection_stream_domain(const gchar *server, const ParleyJID *jid)
{
    if (!g_hostname_is_ip_address(server) || jid == NULL)
        return g_strdup(server);
    const gchar *at = strchr(jid->no_resource, '@');
    if (at == NULL || at[1] == '\0')
        return g_strdup(server);
    return g_strdup(at + 1);
}

ParleyConnection *parley_connection_new(const ParleyAccount *account)
{
    g_return_val_if_fail(account != NULL, NULL);

    ParleyConnection *pc = g_new0(ParleyConnection, 1);
    pc->server = g_strdup(account->server);
    pc->port = account->port;
    pc->use_ssl = account->use_ssl;
    pc->context = g_main_context_new();
    pc->connection = lm_connection_new_with_context(account->server, pc->context);
    parley_silence_library_debug();
    parley_ignore_sigpipe();
    lm_connection_set_port(pc->connection, account->port);

    /* Loudmouth addresses the stream (and checks the certificate) against
     * the domain of the connection's JID. */
    gchar *domain = parley_connection_stream_domain(account->server, account->jid);
    gchar *user = parley_jid_get_part_name(account->jid);
    gchar *stream_jid = g_strdup_printf("%s@%s", *user != '\0' ? user : "user", domain);
    lm_connection_set_jid(pc->connection, stream_jid);
    g_free(stream_jid);
    g_free(user);
    g_free(domain);

    if (lm_ssl_is_supported()) {
        LmSSL *ssl = lm_ssl_new(NULL, parley_ssl_cb, pc, NULL);
        pc->trust_bundle = inbandreg_trust_bundle();
        if (pc->trust_bundle != NULL)
            lm_ssl_set_ca(ssl, pc->trust_bundle);
        /* Without use_ssl the connection starts in the clear and upgrades
         * by STARTTLS when the server offers it (see parley_connection_open). */
        lm_ssl_use_starttls(ssl, !account->use_ssl, FALSE);
        lm_connection_set_ssl(pc->connection, ssl);
        lm_ssl_unref(ssl);
    }

    lm_connection_set_disconnect_function(pc->connection, parley_disconnect_cb, pc, NULL);
    pc->features_handler = lm_message_handler_new(parley_features_cb, pc, NULL);
    lm_connection_register_message_handler(pc->connection, pc->features_handler,
                                           LM_MESSAGE_TYPE_STREAM_FEATURES,
                                           LM_HANDLER_PRIORITY_FIRST);
    return pc;
}

void parley_connection_free(ParleyConnection *pc)
{
    if (pc == NULL)
        return;
    if (lm_connection_get_state(pc->connection) != LM_CONNECTION_STATE_CLOSED)
        lm_connection_close(pc->connection, NULL);
    parley_relay_stop(pc->relay);
    lm_connection_unregister_message_handler(pc->connection, pc->features_handler,
                                             LM_MESSAGE_TYPE_STREAM_FEATURES);
    lm_message_handler_unref(pc->features_handler);
    lm_connection_set_disconnect_function(pc->connection, NULL, NULL, NULL);
    lm_connection_unref(pc->connection);
    if (pc->reply != NULL)
        lm_message_unref(pc->reply);
    g_main_context_unref(pc->context);
    if (pc->trust_bundle != NULL)
        g_unlink(pc->trust_bundle);
    g_free(pc->trust_bundle);
    g_free(pc->server);
    g_free(pc);
}

/* Sends <starttls/> and waits until Loudmouth has run the handshake on
 * <proceed/> and the server has restarted the stream. Loudmouth itself
 * would negotiate TLS only as the first part of an authentication, so a
 * registration on an unauthenticated stream would go out in the clear. */
static gboolean parley_connection_start_tls(ParleyConnection *pc, GError **error)
{
    if (!lm_ssl_is_supported()) {
        g_set_error(error, PARLEY_CONNECTION_ERROR, PARLEY_CONNECTION_ERROR_TLS,
                    "the server offers TLS but this build has no TLS support");
        return FALSE;
    }
    GError *lm_error = NULL;
    if (!lm_connection_send_raw(pc->connection, "<starttls xmlns='" PARLEY_XMPP_NS_TLS "'/>",
                                &lm_error)) {
        g_propagate_error(error, lm_error);
        return FALSE;
    }
    ParleyWaitResult result = parley_wait(pc, parley_tls_features_seen);
    if (result != PARLEY_WAIT_DONE || pc->certificate_rejected) {
        parley_set_wait_error(pc, result, "the TLS set-up", error);
        return FALSE;
    }
    const gchar *fingerprint = lm_ssl_get_fingerprint(lm_connection_get_ssl(pc->connection));
    if (fingerprint == NULL || *fingerprint == '\0') {
        g_set_error(error, PARLEY_CONNECTION_ERROR, PARLEY_CONNECTION_ERROR_TLS,
                    "the stream restarted without TLS");
        return FALSE;
    }
    return TRUE;
}

/* Ends a connection whose open failed, so that the steps that follow fail
 * at once instead of sending on a stream that is half open or not secured
 * (Loudmouth accepts sends while it is still opening). */
static gboolean parley_connection_abandon(ParleyConnection *pc)
{
    if (lm_connection_get_state(pc->connection) == LM_CONNECTION_STATE_OPENING)
        lm_connection_cancel_open(pc->connection);
    if (lm_connection_get_state(pc->connection) != LM_CONNECTION_STATE_CLOSED)
        lm_connection_close(pc->connection, NULL);
    return FALSE;
}

/* Puts the relay between Loudmouth and the server, which bounds what the
 * server can make Loudmouth read. Loudmouth connects to the relay as its
 * server; the stream stays addressed to the connection's JID domain, which
 * is also the name Loudmouth checks the certificate against. (Loudmouth's
 * own HTTP proxy support cannot serve here: it waits for the proxy's reply
 * on the global default main context, never on the connection's own.) */
static gboolean parley_connection_start_relay(ParleyConnection *pc, GError **error)
{
    const gint64 deadline = g_get_monotonic_time() + (gint64) INBANDREG_STEP_TIMEOUT_MS * 1000;
    GError *relay_error = NULL;
    pc->relay = parley_relay_start(pc->server, pc->port, deadline, &relay_error);
    if (pc->relay == NULL) {
        g_set_error(error, PARLEY_CONNECTION_ERROR, PARLEY_CONNECTION_ERROR_CONNECT,
                    "could not start the connection relay: %s", relay_error->message);
        g_error_free(relay_error);
        return FALSE;
    }
    lm_connection_set_server(pc->connection, "127.0.0.1");
    lm_connection_set_port(pc->connection, parley_relay_port(pc->relay));
    return TRUE;
}

static gboolean parley_connection_open_stream(ParleyConnection *pc, GError **error)
{
    GError *lm_error = NULL;
    if (!parley_connection_start_relay(pc, error))
        return FALSE;
    parley_start_step(pc);
    if (!lm_connection_open(pc->connection, parley_result_cb, pc, NULL, &lm_error)) {
        g_propagate_error(error, lm_error);
        return FALSE;
    }

    ParleyWaitResult result = parley_wait(pc, parley_step_finished);
    if (result != PARLEY_WAIT_DONE || !pc->step_ok) {
        if (result == PARLEY_WAIT_DONE && !pc->certificate_rejected
            && parley_relay_end_of(pc) == PARLEY_RELAY_END_NONE)
            parley_set_connect_error(pc, error);
        else
            parley_set_wait_error(pc, result, "the connect", error);
        return FALSE;
    }

    /* The stream is open; its features tell whether TLS is on offer. */
    result = parley_wait(pc, parley_first_features_seen);
    if (result != PARLEY_WAIT_DONE) {
        parley_set_wait_error(pc, result, "the stream set-up", error);
        return FALSE;
    }
    if (pc->use_ssl)
        return TRUE;
    /* Every operation sends a password: without TLS it would cross in the
     * clear, to the server or to whoever stripped the offer on the way. */
    if (!pc->starttls_offered) {
        g_set_error(error, PARLEY_CONNECTION_ERROR, PARLEY_CONNECTION_ERROR_TLS,
                    "%s port %u does not offer STARTTLS, refusing to send credentials in the clear",
                    pc->server, pc->port);
        return FALSE;
    }
    return parley_connection_start_tls(pc, error);
}

gboolean parley_connection_open(ParleyConnection *pc, GError **error)
{
    if (!parley_connection_open_stream(pc, error))
        return parley_connection_abandon(pc);
    return TRUE;
}

gboolean parley_connection_authenticate(ParleyConnection *pc, const gchar *username,
                                        const gchar *password, const gchar *resource,
                                        GError **error)
{
    GError *lm_error = NULL;
    if (lm_connection_is_open(pc->connection) && !pc->login_possible) {
        g_set_error(error, PARLEY_CONNECTION_ERROR, PARLEY_CONNECTION_ERROR_NOT_AUTHORIZED,
                    "the server offers no login method this tool supports");
        return FALSE;
    }
    parley_start_step(pc);
    if (!lm_connection_authenticate(pc->connection, username, password, resource,
                                    parley_result_cb, pc, NULL, &lm_error)) {
        g_propagate_error(error, lm_error);
        return FALSE;
    }
    ParleyWaitResult result = parley_wait(pc, parley_step_finished);
    if (result != PARLEY_WAIT_DONE) {
        parley_set_wait_error(pc, result, "the authentication", error);
        return FALSE;
    }
    if (!pc->step_ok) {
        g_set_error(error, PARLEY_CONNECTION_ERROR, PARLEY_CONNECTION_ERROR_NOT_AUTHORIZED,
                    "the server did not accept the name and password");
        return FALSE;
    }
    return TRUE;
}

LmMessage *parley_connection_send_with_reply(ParleyConnection *pc, LmMessage *request,
                                             GError **error)
{
    GError *lm_error = NULL;
    if (pc->reply != NULL) {
        lm_message_unref(pc->reply);
        pc->reply = NULL;
    }
    LmMessageHandler *handler = lm_message_handler_new(parley_reply_cb, pc, NULL);
    if (!lm_connection_send_with_reply(pc->connection, request, handler, &lm_error)) {
        lm_message_handler_unref(handler);
        g_propagate_error(error, lm_error);
        return NULL;
    }
    ParleyWaitResult result = parley_wait(pc, parley_reply_arrived);
    if (result != PARLEY_WAIT_DONE) {
        lm_connection_unregister_reply_handler(pc->connection, handler);
        lm_message_handler_unref(handler);
        parley_set_wait_error(pc, result, "the wait for the reply", error);
        return NULL;
    }
    lm_message_handler_unref(handler);
    LmMessage *reply = pc->reply;
    pc->reply = NULL;
    return reply;
}

LmConnection *parley_connection_get_lm(ParleyConnection *pc)
{
    return pc->connection;
}

GMainContext *parley_connection_get_context(ParleyConnection *pc)
{
    return pc->context;
}

void parley_connection_set_disconnect_notify(ParleyConnection *pc,
                                             LmDisconnectFunction notify, gpointer data)
{
    pc->disconnect_notify = notify;
    pc->disconnect_data = data;
}

void parley_connection_renew(ParleyConnection *pc, guint period_ms)
{
    if (pc->relay != NULL)
        parley_relay_renew(pc->relay, g_get_monotonic_time() + (gint64) period_ms * 1000);
}
