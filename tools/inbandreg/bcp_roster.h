#ifndef BCP_ROSTER_H
#define BCP_ROSTER_H

#include <glib.h>

G_BEGIN_DECLS

/* The roster model of the library's client: items by bare JID (letter case
 * ignored), each with its groups and its online connections (full JIDs)
 * ordered by priority, show and recency. Plain data: the client feeds it
 * from roster IQs and presences and keeps it under its lock. */

typedef enum {
    BCP_SHOW_AVAILABLE = 0,
    BCP_SHOW_BUSY = 1,
    BCP_SHOW_AWAY = 2,
    BCP_SHOW_EXTENDED_AWAY = 3
} BcpShow;

typedef struct {
    gchar *jid; /* full JID */
    gint priority;
    gchar *status;
    BcpShow show;
    gint64 last_updated; /* g_get_real_time() microseconds */
} BcpRosterConnection;

typedef struct {
    gchar *jid; /* bare JID as first seen */
    gchar *name;
    gboolean online;
    gchar *subscription;
    gchar *ask;
    GList *groups;      /* of gchar*; "Unsorted" when in none */
    GList *connections; /* of BcpRosterConnection*, in order */
} BcpRosterItem;

typedef struct BcpRoster BcpRoster;

BcpRoster *bcp_roster_new(void);
void bcp_roster_free(BcpRoster *roster);

/* From a roster IQ item. groups is NULL-terminated (may be NULL). Returns
 * TRUE when an existing item was updated or removed. */
gboolean bcp_roster_set_item(BcpRoster *roster, const gchar *jid, const gchar *name,
                             const gchar *subscription, const gchar *ask,
                             const gchar *const *groups);

/* An available presence of full_jid; creates the item when unknown.
 * Returns TRUE when the connection is new. */
gboolean bcp_roster_connection_up(BcpRoster *roster, const gchar *full_jid, BcpShow show,
                                  const gchar *status, gint priority, gint64 now);
/* An unavailable or error presence of full_jid: drops only that connection;
 * the item stays. Returns TRUE when there was such a connection. */
gboolean bcp_roster_connection_down(BcpRoster *roster, const gchar *full_jid);
/* The connection to the server ended: every contact is offline. */
void bcp_roster_all_down(BcpRoster *roster);

BcpRosterItem *bcp_roster_find(BcpRoster *roster, const gchar *jid);
/* Items in no particular order; the list is the caller's, the items not. */
GList *bcp_roster_items(BcpRoster *roster);

/* Orders two connections: higher priority first, then the smaller show,
 * then the most recently updated. */
gint bcp_roster_connection_compare(gconstpointer a, gconstpointer b);

/* TRUE when the resource of full_jid begins with "useragent". */
gboolean bcp_is_viewer_client(const gchar *full_jid);

/* The bare part of a JID (a new text). */
gchar *bcp_bare_jid(const gchar *jid);

/* BcpShow for a <show> text; available for NULL or an unknown text. */
BcpShow bcp_show_from_text(const gchar *text);

G_END_DECLS

#endif
