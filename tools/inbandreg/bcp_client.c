/*
 * Runs one XMPP client on its own thread and exposes it to other threads through a C API guarded
 * by bcp_lock. bcp_connect_xmpp builds a BcpClient, publishes it in bcp_client, starts
 * bcp_client_run and waits on bcp_state_changed until the login succeeds or fails. From then on
 * the client thread owns the connection, its three stanza handlers and two timers, and runs a main
 * loop on the connection's context. Other threads never touch the connection: commands go through
 * the async queue, which the send tick drains one at a time, and roster edits and the close are
 * posted as idle sources onto that context. Incoming handlers update the shared roster under the
 * lock and raise events through bcp_callbacks only after releasing it.
 */
#include "bcp_client.h"

#include "bcp_roster.h"
#include "bcp_xmpp.h"
#include "parley_connection.h"

#include <loudmouth/loudmouth.h>

#include <stdio.h>
#include <string.h>

/* Resource used when neither the res argument nor the given JID names one; bcp_choose_resource
   falls back to it last. */
#define BCP_DEFAULT_RESOURCE "Home"
/* Keep-alive rate in seconds, handed to loudmouth once the login succeeds. */
#define BCP_KEEP_ALIVE_S 30
/* One queued message leaves per tick. */
#define BCP_SEND_INTERVAL_MS 500
/* The relay closes the connection when the client's loop has not renewed
 * it for this long; renewed every third of it. */
#define BCP_RENEW_PERIOD_MS 30000
/* Name and version returned in answers to jabber:iq:version queries; no operating system is
   reported. */
#define BCP_CLIENT_NAME "Quenra Parley"
#define BCP_CLIENT_VERSION "1.0"

/* STARTING lasts until the client thread either logs in (CONNECTED) or gives up (FAILED); ENDED is
   set once the connection drops or the loop returns. Connect and disconnect wait on
   bcp_state_changed for STARTING to end. */
typedef enum { BCP_STARTING, BCP_CONNECTED, BCP_FAILED, BCP_ENDED } BcpClientState;

/* One queued chat stanza; all three strings are owned copies and are released together by
   bcp_outgoing_free. */
typedef struct {
    gchar *recipient;
    gchar *content;
    gchar *message;
} BcpOutgoing;

/* State of the single running client. Fields above the "Client thread only" mark are set before
   the thread starts and are read-only afterwards, except context and loop, which the thread fills
   in before it signals CONNECTED. */
typedef struct {
    GThread *thread;
    ParleyAccount *account;
    gchar *resource;
    gchar *full_jid; /* account JID with the resource in use */
    gchar *bare_jid;
    GMainContext *context; /* referenced; the connection's */
    GMainLoop *loop;
    GAsyncQueue *queue; /* of BcpOutgoing*, pushed by any thread */

    /* Client thread only. */
    ParleyConnection *pc;
    /* Created by bcp_register_handlers and cleared back to NULL by bcp_unregister_handlers, so a
       second unregister skips them. */
    LmMessageHandler *message_handler;
    LmMessageHandler *presence_handler;
    LmMessageHandler *iq_handler;
    /* Set only by bcp_close_on_client, so bcp_disconnected_cb can tell a requested close with an
       OK reason from a drop, and reports only the drop. */
    gboolean closing; /* the close was asked for */
    BcpShow show;

    /* bcp_lock */
    BcpClientState state;
    BcpRoster *roster;
    /* Keys come from bcp_jid_key and are owned by the table; only bcp_message_cb adds to it, and
       only for senders found in the roster. */
    GHashTable *contacts; /* casefolded bare JIDs of roster contacts that sent messages */
} BcpClient;

/* Guards the globals below and the shared parts of the client. Never held
 * while a callback runs. */
static GMutex bcp_lock;
/* Broadcast on every bcp_set_state call; bcp_connect_xmpp and bcp_disconnect wait on it with
   bcp_lock while the client is STARTING. */
static GCond bcp_state_changed;
/* At most one client at a time: set before its thread starts, cleared when the connect fails or
   when bcp_disconnect begins. */
static BcpClient *bcp_client;
static pf_bcp_event bcp_event_callback;
static void *bcp_event_userdata;
static bcp_subscription_filter bcp_filter;
static void *bcp_filter_data;
/* Created once by bcp_init and kept. bcp_send_command adds a key per command, nothing removes
   single entries, and bcp_disconnect empties the whole table. */
static GHashTable *bcp_asked; /* casefolded bare JIDs requests went to */
/* Filled positionally by bcp_init, so the order of the functions there must match the field order
   of xmpp_cb_t. */
static xmpp_cb_t bcp_callbacks;

/* ---- events --------------------------------------------------------- */

void bcp_notify(const char *jid, GUI_NOTIFY_ENUM event, const char *text)
{
    /* The callback and its data are copied under the lock and called after unlocking, so the
       callback may call back into this API without deadlocking on bcp_lock. */
    g_mutex_lock(&bcp_lock);
    pf_bcp_event callback = bcp_event_callback;
    void *userdata = bcp_event_userdata;
    g_mutex_unlock(&bcp_lock);
    if (callback != NULL)
        callback(userdata, jid, event, text);
}

static void bcp_on_subscribe(const char *jid)
{
    bcp_notify(jid, ON_CLIENT_SUB, NULL);
}

static void bcp_on_rosteritem_updated(const char *jid)
{
    bcp_notify(jid, ON_CLIENT_ROSTERITEM_UPDATED, NULL);
}

static void bcp_on_unsubscribe(const char *jid)
{
    bcp_notify(jid, ON_CLIENT_UNSUB, NULL);
}

static void bcp_on_connected(const char *jid)
{
    bcp_notify(jid, ON_CONNECTED, NULL);
}

static void bcp_on_terminated(const char *jid)
{
    bcp_notify(jid, ON_TERMINATED, NULL);
}

static void bcp_on_error(const char *jid, const char *text)
{
    bcp_notify(jid, ERROR_NOTIFY, text);
}

/* Registers the event sink and wires the six internal event functions into bcp_callbacks. It
   should run before bcp_connect_xmpp, because the client thread calls through bcp_callbacks
   unchecked. */
void bcp_init(pf_bcp_event callback, void *userdata)
{
    g_mutex_lock(&bcp_lock);
    bcp_event_callback = callback;
    bcp_event_userdata = userdata;
    bcp_callbacks = (xmpp_cb_t) {bcp_on_subscribe, bcp_on_rosteritem_updated, bcp_on_unsubscribe,
                                 bcp_on_connected, bcp_on_terminated, bcp_on_error};
    /* A repeated bcp_init keeps the existing table and the keys already in it. */
    if (bcp_asked == NULL)
        bcp_asked = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, NULL);
    g_mutex_unlock(&bcp_lock);
    fm_init();
    sm_init();
}

void bcp_set_subscription_filter(bcp_subscription_filter filter, void *data)
{
    g_mutex_lock(&bcp_lock);
    bcp_filter = filter;
    bcp_filter_data = data;
    g_mutex_unlock(&bcp_lock);
}

/* Turns a bare or full JID into the key used by bcp_asked and contacts: the casefolded result of
   bcp_bare_jid, so keys that differ only in letter case match. The caller frees the key. */
static gchar *bcp_jid_key(const gchar *jid)
{
    gchar *bare = bcp_bare_jid(jid);
    gchar *key = g_utf8_casefold(bare, -1);
    g_free(bare);
    return key;
}

/* ---- sending on the client's thread --------------------------------- */

static void bcp_send(BcpClient *client, LmMessage *message)
{
    GError *error = NULL;
    /* A failed send is only printed; no caller gets a result, so a lost stanza is not retried. */
    if (!lm_connection_send(parley_connection_get_lm(client->pc), message, &error)) {
        printf("Failed to send: %s\n", error != NULL ? error->message : "unknown error");
        g_clear_error(&error);
    }
}

/* One row per show value, indexed directly by client->show. The row sets the optional <show>
   element, the <priority> text and the <status> text. */
static const struct {
    const char *show; /* NULL: no <show> */
    const char *priority;
    const char *status;
} bcp_presence_table[] = {
    {NULL, "50", "Available"},
    {"dnd", "40", "Busy"},
    {"away", "30", "Away"},
    {"xa", "0", "Away"},
};

static void bcp_send_presence(BcpClient *client)
{
    /* Nothing is sent on a connection that is not open; no presence is queued for later. */
    if (!lm_connection_is_open(parley_connection_get_lm(client->pc)))
        return;
    LmMessage *presence = lm_message_new_with_sub_type(NULL, LM_MESSAGE_TYPE_PRESENCE,
                                                       LM_MESSAGE_SUB_TYPE_AVAILABLE);
    /* An out-of-range show value falls back to row 0, so a bad value still sends a valid presence
       instead of reading past the table. */
    const gsize row = (gsize) client->show < G_N_ELEMENTS(bcp_presence_table) ? (gsize) client->show : 0;
    if (bcp_presence_table[row].show != NULL)
        lm_message_node_add_child(presence->node, "show", bcp_presence_table[row].show);
    lm_message_node_add_child(presence->node, "priority", bcp_presence_table[row].priority);
    lm_message_node_add_child(presence->node, "status", bcp_presence_table[row].status);
    bcp_send(client, presence);
    lm_message_unref(presence);
}

static void bcp_outgoing_free(BcpOutgoing *outgoing)
{
    g_free(outgoing->recipient);
    g_free(outgoing->content);
    g_free(outgoing->message);
    g_free(outgoing);
}

/* Runs every BCP_SEND_INTERVAL_MS on the client thread and sends at most one queued command per
   tick; for example, ten queued commands take about five seconds at 500 ms. An empty queue just
   keeps the timer alive. */
static gboolean bcp_send_tick(gpointer data)
{
    BcpClient *client = data;
    BcpOutgoing *outgoing = g_async_queue_try_pop(client->queue);
    if (outgoing == NULL)
        return G_SOURCE_CONTINUE;
    LmMessage *message = lm_message_new_with_sub_type(outgoing->recipient, LM_MESSAGE_TYPE_MESSAGE,
                                                      LM_MESSAGE_SUB_TYPE_CHAT);
    /* The command name goes in a custom <content> child beside the <body>; bcp_message_cb reads
       the same pair from device answers. */
    lm_message_node_add_child(message->node, "content", outgoing->content);
    lm_message_node_add_child(message->node, "body", outgoing->message);
    bcp_send(client, message);
    lm_message_unref(message);
    bcp_outgoing_free(outgoing);
    return G_SOURCE_CONTINUE;
}

/* Fires every BCP_RENEW_PERIOD_MS / 3, so every 10000 ms with 30000, renewing the relay well
   before the 30 s lapse. */
static gboolean bcp_renew_tick(gpointer data)
{
    BcpClient *client = data;
    parley_connection_renew(client->pc, BCP_RENEW_PERIOD_MS);
    return G_SOURCE_CONTINUE;
}

/* ---- incoming stanzas ----------------------------------------------- */

static gboolean bcp_is_answer_expected(const gchar *bare_key)
{
    /* Takes bcp_lock itself, so it must not be called with the lock held. */
    g_mutex_lock(&bcp_lock);
    const gboolean asked = bcp_asked != NULL && g_hash_table_contains(bcp_asked, bare_key);
    g_mutex_unlock(&bcp_lock);
    return asked;
}

static LmHandlerResult bcp_message_cb(LmMessageHandler *handler, LmConnection *connection,
                                      LmMessage *message, gpointer data)
{
    (void) handler;
    (void) connection;
    BcpClient *client = data;
    const gchar *from = lm_message_node_get_attribute(message->node, "from");
    const LmMessageSubType type = lm_message_get_sub_type(message);
    /* Stanzas without a from cannot be tied to a device or contact and are dropped. */
    if (from == NULL)
        return LM_HANDLER_RESULT_REMOVE_MESSAGE;
    if (type == LM_MESSAGE_SUB_TYPE_ERROR) {
        printf("Unhandled error from: %s.\n", from);
        return LM_HANDLER_RESULT_REMOVE_MESSAGE;
    }
    /* Only chat, normal, headline and untyped messages go further; groupchat and other types are
       dropped silently. */
    if (type != LM_MESSAGE_SUB_TYPE_CHAT && type != LM_MESSAGE_SUB_TYPE_NORMAL
        && type != LM_MESSAGE_SUB_TYPE_HEADLINE && type != LM_MESSAGE_SUB_TYPE_NOT_SET)
        return LM_HANDLER_RESULT_REMOVE_MESSAGE;

    gchar *key = bcp_jid_key(from);
    LmMessageNode *content = lm_message_node_get_child(message->node, "content");
    LmMessageNode *body = lm_message_node_get_child(message->node, "body");
    /* A <content> child marks a device answer; a message without one is treated as ordinary chat. */
    if (content != NULL) {
        /* A device answer counts only from a device that was asked. */
        if (bcp_is_answer_expected(key)) {
            gchar *bare = bcp_bare_jid(from);
            /* The answer is passed on with the bare JID; a missing <body> is passed as NULL. */
            onBcpMessageReceived(bare, lm_message_node_get_value(content),
                                 body != NULL ? lm_message_node_get_value(body) : NULL);
            g_free(bare);
        } else {
            printf("Ignored an answer from %s, which was not asked\n", from);
        }
    } else {
        /* Chat from a roster contact is recorded; from strangers it is not. */
        g_mutex_lock(&bcp_lock);
        /* bcp_roster_find is called with the full from while the key is the casefolded bare JID;
           the lock is held because the roster is shared with other threads. */
        if (bcp_roster_find(client->roster, from) != NULL)
            g_hash_table_add(client->contacts, g_strdup(key));
        g_mutex_unlock(&bcp_lock);
    }
    g_free(key);
    return LM_HANDLER_RESULT_REMOVE_MESSAGE;
}

/* Only used for the log line of presences that bcp_presence_cb does not handle; any type not
   listed prints "unknown". */
static const gchar *bcp_sub_type_name(LmMessageSubType type)
{
    switch (type) {
    case LM_MESSAGE_SUB_TYPE_SUBSCRIBED:
        return "subscribed";
    case LM_MESSAGE_SUB_TYPE_UNSUBSCRIBE:
        return "unsubscribe";
    case LM_MESSAGE_SUB_TYPE_UNSUBSCRIBED:
        return "unsubscribed";
    case LM_MESSAGE_SUB_TYPE_PROBE:
        return "probe";
    default:
        return "unknown";
    }
}

/* Builds a roster set IQ with one item. NULL name, subscription or group leaves that attribute or
   child out, so an add, a rename and a remove ("remove" subscription) all use the same stanza. */
static void bcp_add_roster_item(BcpClient *client, const gchar *jid, const gchar *name,
                                const gchar *group, const gchar *subscription)
{
    LmMessage *iq = lm_message_new_with_sub_type(NULL, LM_MESSAGE_TYPE_IQ, LM_MESSAGE_SUB_TYPE_SET);
    LmMessageNode *query = lm_message_node_add_child(iq->node, "query", NULL);
    lm_message_node_set_attribute(query, "xmlns", "jabber:iq:roster");
    LmMessageNode *item = lm_message_node_add_child(query, "item", NULL);
    lm_message_node_set_attribute(item, "jid", jid);
    if (name != NULL)
        lm_message_node_set_attribute(item, "name", name);
    if (subscription != NULL)
        lm_message_node_set_attribute(item, "subscription", subscription);
    if (group != NULL)
        lm_message_node_add_child(item, "group", group);
    bcp_send(client, iq);
    lm_message_unref(iq);
}

/* Answers a subscribe request with subscribed or unsubscribed to the bare JID. Without a filter
   every request is refused. The filter runs outside the lock, as all callbacks do. An allowed
   sender not yet in the roster is also added to it. */
static void bcp_answer_subscription(BcpClient *client, const gchar *from)
{
    printf("%s wants to be notified of your status.\n", from);
    gchar *bare = bcp_bare_jid(from);
    g_mutex_lock(&bcp_lock);
    bcp_subscription_filter filter = bcp_filter;
    void *filter_data = bcp_filter_data;
    const gboolean known = bcp_roster_find(client->roster, bare) != NULL;
    g_mutex_unlock(&bcp_lock);
    const gboolean allowed = filter != NULL && filter(bare, filter_data);
    LmMessage *answer = lm_message_new_with_sub_type(
        bare, LM_MESSAGE_TYPE_PRESENCE,
        allowed ? LM_MESSAGE_SUB_TYPE_SUBSCRIBED : LM_MESSAGE_SUB_TYPE_UNSUBSCRIBED);
    bcp_send(client, answer);
    lm_message_unref(answer);
    if (allowed && !known)
        bcp_add_roster_item(client, bare, NULL, NULL, NULL);
    g_free(bare);
}

/* Parses a <priority> text, giving 0 for absent, non-numeric, partly numeric or out-of-range text.
   For example "5" gives 5, "-3" gives -3, "5x" and "200" both give 0, and an empty string gives 0
   because end stays at text. */
static gint bcp_presence_priority(LmMessageNode *node)
{
    const gchar *text = lm_message_node_get_value(node);
    if (text == NULL)
        return 0;
    gchar *end = NULL;
    const gint64 value = g_ascii_strtoll(text, &end, 10);
    if (end == text || *end != '\0' || value < -128 || value > 127)
        return 0;
    return (gint) value;
}

/* Whether jid (bare or full) is the account this client signed in as. */
static gboolean bcp_is_own_account(BcpClient *client, const gchar *jid)
{
    /* Both sides are reduced to casefolded bare JIDs, so "Me@Host/phone" matches a bare_jid of
       "me@host". */
    gchar *key = bcp_jid_key(jid);
    gchar *own = g_utf8_casefold(client->bare_jid, -1);
    const gboolean same = strcmp(key, own) == 0;
    g_free(key);
    g_free(own);
    return same;
}

/* Whose presence counts: the account's own other connections, and roster
 * contacts that have a subscription. Anyone else can send a directed
 * presence; it must not make them a contact or a connected viewer client.
 * Call with bcp_lock held. */
static gboolean bcp_presence_accepted(BcpClient *client, const gchar *from)
{
    if (bcp_is_own_account(client, from))
        return TRUE;
    const BcpRosterItem *item = bcp_roster_find(client->roster, from);
    /* A roster item counts only with a non-empty subscription other than "none"; items known only
       through a pending ask do not qualify. */
    return item != NULL && item->subscription != NULL && *item->subscription != '\0'
           && g_strcmp0(item->subscription, "none") != 0;
}

static LmHandlerResult bcp_presence_cb(LmMessageHandler *handler, LmConnection *connection,
                                       LmMessage *message, gpointer data)
{
    (void) handler;
    (void) connection;
    BcpClient *client = data;
    const gchar *from = lm_message_node_get_attribute(message->node, "from");
    if (from == NULL)
        return LM_HANDLER_RESULT_REMOVE_MESSAGE;
    const LmMessageSubType type = lm_message_get_sub_type(message);
    /* Subscribe requests are answered at once and never reach the roster or the viewer events. */
    if (type == LM_MESSAGE_SUB_TYPE_SUBSCRIBE) {
        bcp_answer_subscription(client, from);
        return LM_HANDLER_RESULT_REMOVE_MESSAGE;
    }
    const gboolean available = type == LM_MESSAGE_SUB_TYPE_AVAILABLE
                               || type == LM_MESSAGE_SUB_TYPE_NOT_SET;
    /* An error child also counts as gone, even on a stanza whose type is available. */
    const gboolean gone = type == LM_MESSAGE_SUB_TYPE_UNAVAILABLE
                          || type == LM_MESSAGE_SUB_TYPE_ERROR
                          || lm_message_node_get_child(message->node, "error") != NULL;
    if (!available && !gone) {
        printf("Default show handler: %s from %s\n", bcp_sub_type_name(type), from);
        return LM_HANDLER_RESULT_REMOVE_MESSAGE;
    }

    /* Checked before taking bcp_lock, and only viewer clients raise subscribe or unsubscribe
       events; other accepted senders update the roster silently. */
    const gboolean viewer = bcp_is_viewer_client(from);
    gboolean changed;
    g_mutex_lock(&bcp_lock);
    if (!bcp_presence_accepted(client, from)) {
        changed = FALSE;
    } else if (gone) {
        changed = bcp_roster_connection_down(client->roster, from);
    } else {
        LmMessageNode *show = lm_message_node_get_child(message->node, "show");
        LmMessageNode *status = lm_message_node_get_child(message->node, "status");
        LmMessageNode *priority = lm_message_node_get_child(message->node, "priority");
        /* An absent <show> is passed as NULL to bcp_show_from_text; an absent <priority> gives 0,
           and the stanza is stamped with the current wall-clock time. */
        changed = bcp_roster_connection_up(
            client->roster, from, bcp_show_from_text(show ? lm_message_node_get_value(show) : NULL),
            status != NULL ? lm_message_node_get_value(status) : NULL,
            priority != NULL ? bcp_presence_priority(priority) : 0, g_get_real_time());
    }
    g_mutex_unlock(&bcp_lock);
    /* Events fire only when the roster reports a real change, so a repeated available presence
       from the same connection raises no second subscribe. */
    if (viewer && changed) {
        if (gone)
            bcp_callbacks.on_xmpp_client_unsubscribe(from);
        else
            bcp_callbacks.on_xmpp_client_subscribe(from);
    }
    return LM_HANDLER_RESULT_REMOVE_MESSAGE;
}

/* Roster IQs come from the server on the account's behalf: without a from,
 * or from the account's own bare JID. */
static gboolean bcp_from_own_server(BcpClient *client, const gchar *from)
{
    /* A from carrying a '/' is a full JID and is refused even when its bare part is the account's
       own. */
    return from == NULL || (strchr(from, '/') == NULL && bcp_is_own_account(client, from));
}

/* Applies the items of a roster result or push under one hold of bcp_lock, collects the JIDs that
   changed, and raises the update events only after unlocking. */
static void bcp_handle_roster(BcpClient *client, LmMessageNode *query)
{
    GPtrArray *updated = g_ptr_array_new_with_free_func(g_free);
    g_mutex_lock(&bcp_lock);
    for (LmMessageNode *item = query->children; item != NULL; item = item->next) {
        const gchar *jid = lm_message_node_get_attribute(item, "jid");
        if (strcmp(item->name, "item") != 0 || jid == NULL)
            continue;
        /* The group names point into the stanza's nodes and are not copied; the array frees only
           itself, so the strings must not outlive this call. */
        GPtrArray *groups = g_ptr_array_new();
        for (LmMessageNode *group = item->children; group != NULL; group = group->next) {
            const gchar *name = lm_message_node_get_value(group);
            if (strcmp(group->name, "group") == 0 && name != NULL && *name != '\0')
                g_ptr_array_add(groups, (gpointer) name);
        }
        /* NULL-terminates the list, since bcp_roster_set_item takes a plain string vector with no
           length. */
        g_ptr_array_add(groups, NULL);
        if (bcp_roster_set_item(client->roster, jid, lm_message_node_get_attribute(item, "name"),
                                lm_message_node_get_attribute(item, "subscription"),
                                lm_message_node_get_attribute(item, "ask"),
                                (const gchar *const *) groups->pdata))
            /* The callback names the item by its full JID; a contact is a
             * device, whose resource is "useragent" unless the item says. */
            g_ptr_array_add(updated, strchr(jid, '/') != NULL
                                         ? g_strdup(jid)
                                         : g_strconcat(jid, "/useragent", NULL));
        g_ptr_array_free(groups, TRUE);
    }
    g_mutex_unlock(&bcp_lock);
    for (guint i = 0; i < updated->len; ++i)
        bcp_callbacks.on_xmpp_rosteritem_updated(g_ptr_array_index(updated, i));
    g_ptr_array_free(updated, TRUE);
}

/* Sends a result IQ back to the request's sender with the same id. With a NULL query it is an
   empty acknowledgement, used for roster pushes; otherwise it carries the version answer. */
static void bcp_answer_iq(BcpClient *client, LmMessage *request, LmMessageNode *query)
{
    LmMessage *reply = lm_message_new_with_sub_type(
        lm_message_node_get_attribute(request->node, "from"), LM_MESSAGE_TYPE_IQ,
        LM_MESSAGE_SUB_TYPE_RESULT);
    lm_message_node_set_attribute(reply->node, "id", lm_message_node_get_attribute(request->node, "id"));
    if (query != NULL) {
        LmMessageNode *answer = lm_message_node_add_child(reply->node, "query", NULL);
        lm_message_node_set_attribute(answer, "xmlns", "jabber:iq:version");
        lm_message_node_add_child(answer, "name", BCP_CLIENT_NAME);
        lm_message_node_add_child(answer, "version", BCP_CLIENT_VERSION);
        /* No <os>: which system runs the client is nobody else's business. */
    }
    bcp_send(client, reply);
    lm_message_unref(reply);
}

static LmHandlerResult bcp_iq_cb(LmMessageHandler *handler, LmConnection *connection,
                                 LmMessage *message, gpointer data)
{
    (void) handler;
    (void) connection;
    BcpClient *client = data;
    const LmMessageSubType type = lm_message_get_sub_type(message);
    LmMessageNode *query = lm_message_node_get_child(message->node, "query");
    const gchar *xmlns = query != NULL ? lm_message_node_get_attribute(query, "xmlns") : NULL;
    const gchar *from = lm_message_node_get_attribute(message->node, "from");

    if (g_strcmp0(xmlns, "jabber:iq:roster") == 0
        && (type == LM_MESSAGE_SUB_TYPE_RESULT || type == LM_MESSAGE_SUB_TYPE_SET)) {
        /* Roster stanzas from anyone but the account's own server are dropped unanswered, so a
           third party cannot rewrite the roster. */
        if (!bcp_from_own_server(client, from))
            return LM_HANDLER_RESULT_REMOVE_MESSAGE;
        bcp_handle_roster(client, query);
        /* A roster push (set) needs an acknowledgement; a result answers our own get and needs
           none. */
        if (type == LM_MESSAGE_SUB_TYPE_SET)
            bcp_answer_iq(client, message, NULL);
        return LM_HANDLER_RESULT_REMOVE_MESSAGE;
    }
    if (g_strcmp0(xmlns, "jabber:iq:version") == 0 && type == LM_MESSAGE_SUB_TYPE_GET) {
        bcp_answer_iq(client, message, query);
        return LM_HANDLER_RESULT_REMOVE_MESSAGE;
    }
    /* Every other IQ is left to any further handlers instead of being consumed. */
    return LM_HANDLER_RESULT_ALLOW_MORE_HANDLERS;
}

/* ---- the client's thread -------------------------------------------- */

static void bcp_set_state(BcpClient *client, BcpClientState state)
{
    /* Broadcasts under the lock so a waiter cannot miss a change between checking state and
       waiting. */
    g_mutex_lock(&bcp_lock);
    client->state = state;
    g_cond_broadcast(&bcp_state_changed);
    g_mutex_unlock(&bcp_lock);
}

/* Runs on the client thread when the connection drops or is closed. It marks every roster
   connection down, sets ENDED and quits the loop, which lets bcp_client_run tear down. ENDED here
   is set without a broadcast; waiters only wait on STARTING. */
static void bcp_disconnected_cb(LmConnection *connection, LmDisconnectReason reason, gpointer data)
{
    (void) connection;
    BcpClient *client = data;
    g_mutex_lock(&bcp_lock);
    bcp_roster_all_down(client->roster);
    client->state = BCP_ENDED;
    g_mutex_unlock(&bcp_lock);
    /* The terminated event is raised for any drop, and for a requested close whose reason is not
       OK. */
    if (!client->closing || reason != LM_DISCONNECT_REASON_OK)
        bcp_callbacks.on_xmpp_terminated(client->full_jid);
    g_main_loop_quit(client->loop);
}

/* Registers the message, presence and IQ handlers at normal priority; each gets the client as its
   data. */
static void bcp_register_handlers(BcpClient *client)
{
    LmConnection *lm = parley_connection_get_lm(client->pc);
    client->message_handler = lm_message_handler_new(bcp_message_cb, client, NULL);
    client->presence_handler = lm_message_handler_new(bcp_presence_cb, client, NULL);
    client->iq_handler = lm_message_handler_new(bcp_iq_cb, client, NULL);
    lm_connection_register_message_handler(lm, client->message_handler, LM_MESSAGE_TYPE_MESSAGE,
                                           LM_HANDLER_PRIORITY_NORMAL);
    lm_connection_register_message_handler(lm, client->presence_handler, LM_MESSAGE_TYPE_PRESENCE,
                                           LM_HANDLER_PRIORITY_NORMAL);
    lm_connection_register_message_handler(lm, client->iq_handler, LM_MESSAGE_TYPE_IQ,
                                           LM_HANDLER_PRIORITY_NORMAL);
}

static void bcp_unregister_handlers(BcpClient *client)
{
    LmConnection *lm = parley_connection_get_lm(client->pc);
    const struct {
        LmMessageHandler **handler;
        LmMessageType type;
    } handlers[] = {{&client->message_handler, LM_MESSAGE_TYPE_MESSAGE},
                    {&client->presence_handler, LM_MESSAGE_TYPE_PRESENCE},
                    {&client->iq_handler, LM_MESSAGE_TYPE_IQ}};
    /* Each handler is unregistered with the same type it was registered for, then its reference is
       dropped and its field cleared, so a second call does nothing. */
    for (gsize i = 0; i < G_N_ELEMENTS(handlers); ++i) {
        if (*handlers[i].handler == NULL)
            continue;
        lm_connection_unregister_message_handler(lm, *handlers[i].handler, handlers[i].type);
        lm_message_handler_unref(*handlers[i].handler);
        *handlers[i].handler = NULL;
    }
}

/* Attaches a timer to the client's context rather than the global default one, so its tick runs on
   the client thread. The returned reference is kept so the timer can be removed after the loop
   ends. */
static GSource *bcp_add_timer(BcpClient *client, guint interval_ms, GSourceFunc tick)
{
    GSource *timer = g_timeout_source_new(interval_ms);
    g_source_set_callback(timer, tick, client, NULL);
    g_source_attach(timer, client->context);
    return timer;
}

static void bcp_remove_timer(GSource *timer)
{
    /* Destroy detaches the timer so it cannot fire with a freed client; unref then drops the
       reference taken by g_timeout_source_new. */
    g_source_destroy(timer);
    g_source_unref(timer);
}

/* Opens and authenticates; FALSE (reported) when either fails. */
static gboolean bcp_client_login(BcpClient *client)
{
    ParleyAccount *account = client->account;
    printf("server:%s, jid_str = %s, port:%u, use_ssl:%d\n", account->server, client->full_jid,
           account->port, account->use_ssl ? 1 : 0);
    if (account->password == NULL || *account->password == '\0') {
        /* Refused before any byte goes out. */
        printf("****** Please input your password!\n");
        bcp_callbacks.on_xmpp_error(client->full_jid, "account or password error!");
        return FALSE;
    }
    /* Made here, on the thread that owns it; the state change to
     * connected publishes context and loop to the other threads. */
    client->pc = parley_connection_new(account);
    client->context = g_main_context_ref(parley_connection_get_context(client->pc));
    client->loop = g_main_loop_new(client->context, FALSE);
    GError *error = NULL;
    /* On failure pc, context and loop stay set; bcp_client_free releases them after the join. */
    if (!parley_connection_open(client->pc, &error)) {
        printf("Could not connect to server, Make sure that your account information is correct. \n");
        printf("%s\n", error->message);
        g_error_free(error);
        bcp_callbacks.on_xmpp_error(client->full_jid, "server error!");
        return FALSE;
    }
    /* Authenticates with the user part of the account JID and the chosen resource, not the full
       JID. */
    gchar *user = parley_jid_get_part_name(account->jid);
    const gboolean ok = parley_connection_authenticate(client->pc, user, account->password,
                                                       client->resource, &error);
    g_free(user);
    if (!ok) {
        printf("Make sure that your account information is correct.\n");
        printf("%s\n", error->message);
        g_error_free(error);
        bcp_callbacks.on_xmpp_error(client->full_jid, "account or password error!");
        return FALSE;
    }
    return TRUE;
}

/* Thread body. Setup order matters: the connection is renewed before the relay can lapse, the
   disconnect callback and handlers are in place before stanzas arrive, and the roster get and
   first presence go out before CONNECTED is published and the loop runs. Everything after the loop
   undoes the setup in reverse order. */
static gpointer bcp_client_run(gpointer data)
{
    BcpClient *client = data;
    /* On failure the thread only sets FAILED and exits; the waiting bcp_connect_xmpp joins it and
       frees the client. */
    if (!bcp_client_login(client)) {
        bcp_set_state(client, BCP_FAILED);
        return NULL;
    }
    /* Makes the connection's context this thread's default for the whole run, so sources created
       without a context also land here. */
    g_main_context_push_thread_default(client->context);
    LmConnection *lm = parley_connection_get_lm(client->pc);
    parley_connection_renew(client->pc, BCP_RENEW_PERIOD_MS);
    parley_connection_set_disconnect_notify(client->pc, bcp_disconnected_cb, client);
    lm_connection_set_keep_alive_rate(lm, BCP_KEEP_ALIVE_S);
    bcp_register_handlers(client);
    GSource *send_timer = bcp_add_timer(client, BCP_SEND_INTERVAL_MS, bcp_send_tick);
    GSource *renew_timer = bcp_add_timer(client, BCP_RENEW_PERIOD_MS / 3, bcp_renew_tick);

    LmMessage *roster_get = lm_message_new_with_sub_type(NULL, LM_MESSAGE_TYPE_IQ, LM_MESSAGE_SUB_TYPE_GET);
    lm_message_node_set_attribute(lm_message_node_add_child(roster_get->node, "query", NULL), "xmlns",
                                  "jabber:iq:roster");
    bcp_send(client, roster_get);
    lm_message_unref(roster_get);
    bcp_send_presence(client);

    /* Publishing CONNECTED releases bcp_connect_xmpp; only then is on_xmpp_connected raised. */
    bcp_set_state(client, BCP_CONNECTED);
    bcp_callbacks.on_xmpp_connected(client->full_jid);
    g_main_loop_run(client->loop);

    bcp_remove_timer(send_timer);
    bcp_remove_timer(renew_timer);
    /* The disconnect callback is cleared before the handlers go, so a late disconnect during
       teardown cannot quit a loop that has already returned. */
    parley_connection_set_disconnect_notify(client->pc, NULL, NULL);
    bcp_unregister_handlers(client);
    g_main_context_pop_thread_default(client->context);
    bcp_set_state(client, BCP_ENDED);
    return NULL;
}

/* The connection and everything the thread touched, after the join. */
static void bcp_client_free(BcpClient *client)
{
    parley_connection_free(client->pc);
    if (client->loop != NULL)
        g_main_loop_unref(client->loop);
    if (client->context != NULL)
        g_main_context_unref(client->context);
    BcpOutgoing *outgoing;
    while ((outgoing = g_async_queue_try_pop(client->queue)) != NULL)
        bcp_outgoing_free(outgoing);
    g_async_queue_unref(client->queue);
    bcp_roster_free(client->roster);
    g_hash_table_destroy(client->contacts);
    parley_account_unref(client->account);
    g_free(client->resource);
    g_free(client->full_jid);
    g_free(client->bare_jid);
    g_free(client);
}

/* A quick, lock-guarded check so a second connect fails early; bcp_connect_xmpp checks again under
   the lock before publishing. */
static gboolean bcp_client_running(void)
{
    g_mutex_lock(&bcp_lock);
    const gboolean running = bcp_client != NULL;
    g_mutex_unlock(&bcp_lock);
    if (running)
        printf("A client is already connected; disconnect it first\n");
    return running;
}

/* Order of preference: the explicit res, then the resource in the given JID, then
   BCP_DEFAULT_RESOURCE. Empty strings count as absent. The result is always a new string. */
static gchar *bcp_choose_resource(const char *res, const ParleyJID *jid_text)
{
    if (res != NULL && *res != '\0')
        return g_strdup(res);
    if (jid_text->resource != NULL && *jid_text->resource != '\0')
        return g_strdup(jid_text->resource);
    return g_strdup(BCP_DEFAULT_RESOURCE);
}

/* Returns 1 once the client thread is logged in and 0 otherwise. It blocks the caller until the
   thread reports CONNECTED or FAILED, and on failure joins the thread and frees everything, so no
   client is left behind. */
int bcp_connect_xmpp(const char *serv, const char *jid, const char *pwd, const char *res)
{
    if (serv == NULL || jid == NULL)
        return 0;
    if (bcp_client_running())
        return 0;
    ParleyJID *given = parley_jid_new(jid);
    gchar *resource = bcp_choose_resource(res, given);
    gchar *bare_jid = g_strdup(given->no_resource);
    parley_jid_unref(given);
    /* A NULL password becomes "", which bcp_client_login then refuses with an error event. */
    ParleyAccount *account = bcp_account_new(serv, bare_jid, pwd != NULL ? pwd : "", NULL, resource);
    if (account == NULL) {
        g_free(resource);
        g_free(bare_jid);
        return 0;
    }

    BcpClient *client = g_new0(BcpClient, 1);
    client->account = account;
    client->resource = resource;
    client->bare_jid = bare_jid;
    /* For example the bare JID "me@host" and the resource "Home" give "me@host/Home". */
    client->full_jid = g_strdup_printf("%s/%s", client->bare_jid, client->resource);
    client->queue = g_async_queue_new();
    client->roster = bcp_roster_new();
    client->contacts = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, NULL);
    client->state = BCP_STARTING;

    g_mutex_lock(&bcp_lock);
    /* Re-checked under the lock: the earlier bcp_client_running check and this publication are not
       atomic, so two connects could both pass the first. */
    if (bcp_client != NULL) {
        /* Another thread's connect came first. */
        g_mutex_unlock(&bcp_lock);
        printf("A client is already connected; disconnect it first\n");
        bcp_client_free(client);
        return 0;
    }
    bcp_client = client;
    g_mutex_unlock(&bcp_lock);

    GError *error = NULL;
    g_mutex_lock(&bcp_lock);
    /* The thread is started with bcp_lock held; its first bcp_set_state blocks until g_cond_wait
       below releases the lock, so the result cannot be missed. */
    client->thread = g_thread_try_new("bcp-client", bcp_client_run, client, &error);
    if (client->thread == NULL) {
        printf("Could not start the client thread: %s\n", error->message);
        g_error_free(error);
        /* A thread that never starts is treated as a failed login, so the wait below ends at once. */
        client->state = BCP_FAILED;
    }
    while (client->state == BCP_STARTING)
        g_cond_wait(&bcp_state_changed, &bcp_lock);
    const gboolean connected = client->state == BCP_CONNECTED;
    /* bcp_client is cleared before unlocking, so no other thread picks up a failed client that is
       about to be freed. */
    if (!connected)
        bcp_client = NULL;
    g_mutex_unlock(&bcp_lock);
    if (!connected) {
        if (client->thread != NULL)
            g_thread_join(client->thread);
        bcp_client_free(client);
    }
    return connected ? 1 : 0;
}

/* Runs on the client thread as an idle source, so the connection is only closed by the thread that
   owns it. The closing flag is set first so bcp_disconnected_cb knows the close was asked for; the
   loop is quit even if the connection was already closed. */
static gboolean bcp_close_on_client(gpointer data)
{
    BcpClient *client = data;
    client->closing = TRUE;
    LmConnection *lm = parley_connection_get_lm(client->pc);
    if (lm_connection_get_state(lm) != LM_CONNECTION_STATE_CLOSED)
        lm_connection_close(lm, NULL);
    g_main_loop_quit(client->loop);
    return G_SOURCE_REMOVE;
}

/* Closes and frees the current client and blocks until its thread has ended. It does nothing when
   no client exists or the pending connect fails. */
void bcp_disconnect(void)
{
    g_mutex_lock(&bcp_lock);
    BcpClient *client = bcp_client;
    /* A call from the client thread itself, that is from inside a callback, would join its own
       thread, so it is refused. */
    if (client != NULL && client->thread == g_thread_self()) {
        g_mutex_unlock(&bcp_lock);
        printf("bcp_disconnect() called from a callback; ignored\n");
        return;
    }
    /* A connect still under way on another thread ends first. */
    while (client != NULL && client == bcp_client && client->state == BCP_STARTING)
        g_cond_wait(&bcp_state_changed, &bcp_lock);
    /* A failed connect cleans up after itself. */
    if (client == NULL || client != bcp_client || client->state == BCP_FAILED) {
        g_mutex_unlock(&bcp_lock);
        return;
    }
    /* Clearing bcp_client first makes later sends and roster changes fail with -1, and stops a
       second disconnect from closing the same client. */
    bcp_client = NULL;
    g_mutex_unlock(&bcp_lock);
    /* The close is posted to the client's context, and the join waits for the thread to leave its
       loop before the client is freed. */
    GSource *close = g_idle_source_new();
    g_source_set_callback(close, bcp_close_on_client, client, NULL);
    g_source_attach(close, client->context);
    g_source_unref(close);
    g_thread_join(client->thread);
    bcp_client_free(client);
    /* Devices asked on this connection are not trusted to answer the next. */
    g_mutex_lock(&bcp_lock);
    if (bcp_asked != NULL)
        g_hash_table_remove_all(bcp_asked);
    g_mutex_unlock(&bcp_lock);
}

int bcp_is_connected(void)
{
    g_mutex_lock(&bcp_lock);
    const int connected = bcp_client != NULL && bcp_client->state == BCP_CONNECTED;
    g_mutex_unlock(&bcp_lock);
    return connected;
}

/* Queues one command for dev_jid and returns 0, or -1 when any argument is NULL or empty or no
   client is connected. The device is recorded in bcp_asked first, so its answer is accepted by
   bcp_message_cb. */
int bcp_send_command(const char *dev_jid, const char *content, const char *buf)
{
    if (dev_jid == NULL || *dev_jid == '\0' || content == NULL || *content == '\0' || buf == NULL
        || *buf == '\0') {
        printf("%s:%d, app or message or content is NULL\n", __FILE__, __LINE__);
        return -1;
    }
    g_mutex_lock(&bcp_lock);
    BcpClient *client = bcp_client;
    if (client == NULL || client->state != BCP_CONNECTED) {
        g_mutex_unlock(&bcp_lock);
        printf("%s:%d, lm connection is NULL\n", __FILE__, __LINE__);
        return -1;
    }
    if (bcp_asked != NULL)
        g_hash_table_add(bcp_asked, bcp_jid_key(dev_jid));
    BcpOutgoing *outgoing = g_new0(BcpOutgoing, 1);
    outgoing->recipient = g_strdup(dev_jid);
    outgoing->content = g_strdup(content);
    outgoing->message = g_strdup(buf);
    /* Pushed with bcp_lock held, so a disconnect cannot clear and free the client between the
       state check and the push. */
    g_async_queue_push(client->queue, outgoing);
    g_mutex_unlock(&bcp_lock);
    return 0;
}

/* Sends binary data base64-encoded as the body. A NULL buffer or a length of 0 or less is passed
   on as NULL, which bcp_send_command refuses with -1. */
int bcp_send_stream(const char *dev_jid, const char *content, const char *buf, int len)
{
    if (buf == NULL || len <= 0)
        return bcp_send_command(dev_jid, content, NULL);
    gchar *encoded = g_base64_encode((const guchar *) buf, (gsize) len);
    const int result = bcp_send_command(dev_jid, content, encoded);
    g_free(encoded);
    return result;
}

/* Counts commands not yet sent. g_async_queue_length goes negative when threads are waiting on the
   queue, so it is clamped to 0. */
int bcp_queued_count(void)
{
    g_mutex_lock(&bcp_lock);
    const int count = bcp_client != NULL ? g_async_queue_length(bcp_client->queue) : 0;
    g_mutex_unlock(&bcp_lock);
    return count < 0 ? 0 : count;
}

/* ---- roster changes ------------------------------------------------- */

typedef struct {
    BcpClient *client;
    gchar *jid;
    gchar *name;
    gchar *group;
    gchar *subscription;
} BcpRosterChange;

/* Destroy notify of the idle source, so the change is freed whether or not it ever ran. */
static void bcp_roster_change_free(gpointer data)
{
    BcpRosterChange *change = data;
    g_free(change->jid);
    g_free(change->name);
    g_free(change->group);
    g_free(change->subscription);
    g_free(change);
}

/* Runs once on the client thread and sends the change as a roster set IQ; the result arrives later
   as a roster push. */
static gboolean bcp_roster_change_run(gpointer data)
{
    BcpRosterChange *change = data;
    bcp_add_roster_item(change->client, change->jid, change->name, change->group,
                        change->subscription);
    return G_SOURCE_REMOVE;
}

/* Hands the change to the client's thread, which owns the connection. */
static int bcp_post_roster_change(const char *jid, const char *name, const char *group,
                                  const char *subscription)
{
    if (jid == NULL || *jid == '\0')
        return -1;
    g_mutex_lock(&bcp_lock);
    BcpClient *client = bcp_client;
    if (client == NULL || client->state != BCP_CONNECTED) {
        g_mutex_unlock(&bcp_lock);
        return -1;
    }
    BcpRosterChange *change = g_new0(BcpRosterChange, 1);
    change->client = client;
    /* Only the bare JID is stored in the roster; a resource in jid is dropped. */
    change->jid = bcp_bare_jid(jid);
    change->name = g_strdup(name);
    change->group = g_strdup(group);
    change->subscription = g_strdup(subscription);
    GSource *source = g_idle_source_new();
    g_source_set_callback(source, bcp_roster_change_run, change, bcp_roster_change_free);
    /* Attached with bcp_lock held, so the client and its context cannot be freed in between; a
       change posted just before a disconnect may never run if the loop quits first. */
    g_source_attach(source, client->context);
    g_source_unref(source);
    g_mutex_unlock(&bcp_lock);
    return 0;
}

int bcp_add_contact_xmpp(const char *jid, const char *name, const char *group)
{
    return bcp_post_roster_change(jid, name, group, NULL);
}

int bcp_del_contact_xmpp(const char *jid)
{
    /* A "remove" subscription asks the server to delete the roster item. */
    return bcp_post_roster_change(jid, NULL, NULL, "remove");
}

int bcp_rename_contact_xmpp(const char *jid, const char *name)
{
    /* A rename needs a name; a NULL one would send a plain add without any name. */
    if (name == NULL)
        return -1;
    return bcp_post_roster_change(jid, name, NULL, NULL);
}

/* ---- roster queries ------------------------------------------------- */

static gchar *bcp_item_display_name(const BcpRosterItem *item)
{
    if (item->name != NULL && *item->name != '\0')
        return g_strdup(item->name);
    const gchar *at = strchr(item->jid, '@');
    return at != NULL ? g_strndup(item->jid, (gsize) (at - item->jid)) : g_strdup(item->jid);
}

/* Builds a new list of the viewer-client connections of every roster item, each marked online and
   named by its item. Without a client it returns an empty list, never NULL. The caller frees it
   with bcp_free_rosterlist. */
list_head_s *bcp_get_rosterlist(void)
{
    list_head_s *list = g_new0(list_head_s, 1);
    g_mutex_lock(&bcp_lock);
    if (bcp_client != NULL) {
        GList *items = bcp_roster_items(bcp_client->roster);
        for (GList *at = items; at != NULL; at = at->next) {
            const BcpRosterItem *item = at->data;
            for (GList *c = item->connections; c != NULL; c = c->next) {
                const BcpRosterConnection *connection = c->data;
                if (!bcp_is_viewer_client(connection->jid))
                    continue;
                bcp_rosteritem_s *entry = g_new0(bcp_rosteritem_s, 1);
                entry->fullJID = g_strdup(connection->jid);
                entry->nickname = bcp_item_display_name(item);
                entry->is_online = 1;
                list_insert_tail(list, entry);
            }
        }
        /* Frees only the list cells; the items belong to the roster. */
        g_list_free(items);
    }
    g_mutex_unlock(&bcp_lock);
    return list;
}

static void bcp_rosteritem_free(bcp_rosteritem_s *entry)
{
    g_free(entry->fullJID);
    g_free(entry->nickname);
    g_free(entry);
}

/* Frees each entry's two strings and the entry itself, then the list head. NULL is accepted. */
void bcp_free_rosterlist(list_head_s *list)
{
    if (list == NULL)
        return;
    list_clear(list, (GDestroyNotify) bcp_rosteritem_free);
    g_free(list);
}

/* Looks up the roster item for fulljid and returns its display name, to be freed with g_free.
   Returns NULL for a NULL JID, when no client exists or when the JID is not in the roster. */
char *bcp_get_contact_name(const char *fulljid)
{
    if (fulljid == NULL)
        return NULL;
    char *name = NULL;
    g_mutex_lock(&bcp_lock);
    if (bcp_client != NULL) {
        const BcpRosterItem *item = bcp_roster_find(bcp_client->roster, fulljid);
        if (item != NULL)
            name = bcp_item_display_name(item);
    }
    g_mutex_unlock(&bcp_lock);
    return name;
}
