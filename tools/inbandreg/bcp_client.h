#ifndef BCP_CLIENT_H
#define BCP_CLIENT_H

#include "bcp_device.h"
#include "bcp_list.h"

#include <glib.h>

G_BEGIN_DECLS

/* The library's long-lived XMPP client: one account at a time, connected
 * with STARTTLS and a verified certificate (system authorities plus
 * ORVANE_CA_FILE), on a thread of its own that runs the connection's main
 * loop. It announces presence, keeps a roster with the online connections
 * of every contact, recognises the viewer clients among them (resource
 * beginning with "useragent"), answers version queries and sends queued
 * chat messages, one per 500 ms.
 *
 * Threads: every function here may be called from any thread except
 * bcp_disconnect() and bcp_connect_xmpp(), which must not be called from a
 * callback. Callbacks and answers run on the client's thread. */

/* Events of the client, raised through bcp_init()'s callback as
 * ON_CLIENT_SUB, ON_CLIENT_ROSTERITEM_UPDATED, ON_CLIENT_UNSUB,
 * ON_CONNECTED, ON_TERMINATED and ERROR_NOTIFY. */
typedef struct {
    void (*on_xmpp_client_subscribe)(const char *jid);
    void (*on_xmpp_rosteritem_updated)(const char *jid);
    void (*on_xmpp_client_unsubscribe)(const char *jid);
    void (*on_xmpp_connected)(const char *jid);
    void (*on_xmpp_terminated)(const char *jid);
    void (*on_xmpp_error)(const char *jid, const char *text);
} xmpp_cb_t;

/* Whether a subscription request of bare_jid is accepted. Without a
 * filter every request is refused. */
typedef gboolean (*bcp_subscription_filter)(const char *bare_jid, void *data);

/* One viewer client of bcp_get_rosterlist(). */
typedef struct {
    char *fullJID;
    char *nickname;
    int is_online;
} bcp_rosteritem_s;

/* Registers the event callback and sets up the file and setting managers. */
void bcp_init(pf_bcp_event callback, void *userdata);
void bcp_set_subscription_filter(bcp_subscription_filter filter, void *data);

/* Connects jid (user@domain[/resource]) with pwd to serv on the configured
 * port. The resource is res when not empty, else the JID's, else "Home".
 * Returns once the client is connected (1) or has failed (0); a failure is
 * also raised as ERROR_NOTIFY. 0 as well while another client runs. */
int bcp_connect_xmpp(const char *serv, const char *jid, const char *pwd, const char *res);
/* Closes the connection and waits for the client's thread to end. */
void bcp_disconnect(void);
int bcp_is_connected(void);

/* Queues a chat message with <content> and <body> for dev_jid; the bare
 * JID of dev_jid becomes one whose answers are accepted. 0 when queued,
 * -1 for an empty argument or without a connection. */
int bcp_send_command(const char *dev_jid, const char *content, const char *buf);
/* The same with len bytes of buf, Base64-encoded, as the body. */
int bcp_send_stream(const char *dev_jid, const char *content, const char *buf, int len);

/* Roster changes, sent at once. 0 when sent, -1 otherwise. */
int bcp_add_contact_xmpp(const char *jid, const char *name, const char *group);
int bcp_del_contact_xmpp(const char *jid);
int bcp_rename_contact_xmpp(const char *jid, const char *name);

/* The online viewer clients; free with bcp_free_rosterlist(). */
list_head_s *bcp_get_rosterlist(void);
void bcp_free_rosterlist(list_head_s *list);
/* The roster name of the contact of fulljid, its user name when it has
 * none, or NULL when it is not in the roster. Free with g_free(). */
char *bcp_get_contact_name(const char *fulljid);

/* Messages waiting in the send queue (for diagnostics and tests). */
int bcp_queued_count(void);

G_END_DECLS

#endif
