/*
 * Keeps roster items in a hash table keyed by the casefolded bare JID, so "A@X/r" and "a@x" reach
 * the same item. Roster IQ items arrive through bcp_roster_set_item and presences through the
 * connection up and down calls, which create items when needed. Each item's connections stay
 * sorted by bcp_roster_connection_compare, and its online flag follows whether any connection
 * remains. The table owns keys and items and frees them on removal or in bcp_roster_free.
 */
#include "bcp_roster.h"

#include <string.h>

#define BCP_VIEWER_PREFIX "useragent"
#define BCP_DEFAULT_GROUP "Unsorted"

struct BcpRoster {
    GHashTable *items; /* casefolded bare JID -> BcpRosterItem* */
};

static void bcp_connection_free(BcpRosterConnection *connection)
{
    g_free(connection->jid);
    g_free(connection->status);
    g_free(connection);
}

static void bcp_item_free(BcpRosterItem *item)
{
    g_free(item->jid);
    g_free(item->name);
    g_free(item->subscription);
    g_free(item->ask);
    g_list_free_full(item->groups, g_free);
    g_list_free_full(item->connections, (GDestroyNotify) bcp_connection_free);
    g_free(item);
}

BcpRoster *bcp_roster_new(void)
{
    BcpRoster *roster = g_new0(BcpRoster, 1);
    roster->items = g_hash_table_new_full(g_str_hash, g_str_equal, g_free,
                                          (GDestroyNotify) bcp_item_free);
    return roster;
}

void bcp_roster_free(BcpRoster *roster)
{
    if (roster == NULL)
        return;
    g_hash_table_destroy(roster->items);
    g_free(roster);
}

gchar *bcp_bare_jid(const gchar *jid)
{
    /* Everything before the first '/', or a copy of the whole text when there is none: "u@d/r/x"
       gives "u@d". */
    const gchar *slash = strchr(jid, '/');
    return slash != NULL ? g_strndup(jid, (gsize) (slash - jid)) : g_strdup(jid);
}

static gchar *bcp_roster_key(const gchar *jid)
{
    gchar *bare = bcp_bare_jid(jid);
    /* Case is folded only in the lookup key; the item keeps its JID as first seen. */
    gchar *key = g_utf8_casefold(bare, -1);
    g_free(bare);
    return key;
}

BcpRosterItem *bcp_roster_find(BcpRoster *roster, const gchar *jid)
{
    gchar *key = bcp_roster_key(jid);
    BcpRosterItem *item = g_hash_table_lookup(roster->items, key);
    g_free(key);
    return item;
}

/* created tells the caller whether the item is new. A new item starts in the default group with no
   connections and offline. */
static BcpRosterItem *bcp_roster_obtain(BcpRoster *roster, const gchar *jid, gboolean *created)
{
    BcpRosterItem *item = bcp_roster_find(roster, jid);
    *created = item == NULL;
    if (item == NULL) {
        item = g_new0(BcpRosterItem, 1);
        item->jid = bcp_bare_jid(jid);
        item->groups = g_list_append(NULL, g_strdup(BCP_DEFAULT_GROUP));
        g_hash_table_insert(roster->items, bcp_roster_key(jid), item);
    }
    return item;
}

static void bcp_replace_text(gchar **field, const gchar *text)
{
    g_free(*field);
    *field = g_strdup(text);
}

gboolean bcp_roster_set_item(BcpRoster *roster, const gchar *jid, const gchar *name,
                             const gchar *subscription, const gchar *ask,
                             const gchar *const *groups)
{
    /* A "remove" subscription deletes the item with all its connections and creates nothing; the
       result is TRUE only when the item existed. */
    if (g_strcmp0(subscription, "remove") == 0) {
        gchar *key = bcp_roster_key(jid);
        const gboolean removed = g_hash_table_remove(roster->items, key);
        g_free(key);
        return removed;
    }
    gboolean created = FALSE;
    BcpRosterItem *item = bcp_roster_obtain(roster, jid, &created);
    bcp_replace_text(&item->subscription, subscription);
    bcp_replace_text(&item->ask, ask);
    bcp_replace_text(&item->name, name);
    g_list_free_full(item->groups, g_free);
    item->groups = NULL;
    /* Groups are replaced, not merged; a NULL or empty list puts the item back in "Unsorted". */
    for (const gchar *const *group = groups; group != NULL && *group != NULL; ++group)
        item->groups = g_list_append(item->groups, g_strdup(*group));
    if (item->groups == NULL)
        item->groups = g_list_append(NULL, g_strdup(BCP_DEFAULT_GROUP));
    /* TRUE for an update of an existing item, FALSE when this call created it. */
    return !created;
}

gint bcp_roster_connection_compare(gconstpointer a, gconstpointer b)
{
    const BcpRosterConnection *x = a;
    const BcpRosterConnection *y = b;
    /* Example: priorities 5 and 0 put 5 first; at equal priority, show 0 (available) comes before
       2 (away); at equal show, the larger last_updated comes first. Full ties give 0. */
    if (x->priority != y->priority)
        return x->priority > y->priority ? -1 : 1;
    if (x->show != y->show)
        return x->show < y->show ? -1 : 1;
    if (x->last_updated != y->last_updated)
        return x->last_updated > y->last_updated ? -1 : 1;
    return 0;
}

static GList *bcp_find_connection(BcpRosterItem *item, const gchar *full_jid)
{
    for (GList *at = item->connections; at != NULL; at = at->next) {
        const BcpRosterConnection *connection = at->data;
        /* Resources are compared ignoring ASCII case, in line with the case-insensitive item key. */
        if (g_ascii_strcasecmp(connection->jid, full_jid) == 0)
            return at;
    }
    return NULL;
}

gboolean bcp_roster_connection_up(BcpRoster *roster, const gchar *full_jid, BcpShow show,
                                  const gchar *status, gint priority, gint64 now)
{
    gboolean created = FALSE;
    BcpRosterItem *item = bcp_roster_obtain(roster, full_jid, &created);
    GList *link = bcp_find_connection(item, full_jid);
    const gboolean is_new = link == NULL;
    BcpRosterConnection *connection;
    if (is_new) {
        connection = g_new0(BcpRosterConnection, 1);
        connection->jid = g_strdup(full_jid);
    } else {
        connection = link->data;
        /* An existing connection is unlinked and reinserted so that its new priority, show and
           time place it correctly; updating it in place would leave the list out of order. */
        item->connections = g_list_delete_link(item->connections, link);
    }
    connection->show = show;
    connection->priority = priority;
    connection->last_updated = now;
    bcp_replace_text(&connection->status, status);
    item->connections = g_list_insert_sorted(item->connections, connection,
                                             bcp_roster_connection_compare);
    item->online = TRUE;
    return is_new;
}

gboolean bcp_roster_connection_down(BcpRoster *roster, const gchar *full_jid)
{
    BcpRosterItem *item = bcp_roster_find(roster, full_jid);
    if (item == NULL)
        return FALSE;
    GList *link = bcp_find_connection(item, full_jid);
    if (link == NULL)
        return FALSE;
    bcp_connection_free(link->data);
    item->connections = g_list_delete_link(item->connections, link);
    /* online becomes FALSE only when the last connection goes, while the item itself stays. */
    item->online = item->connections != NULL;
    return TRUE;
}

void bcp_roster_all_down(BcpRoster *roster)
{
    GHashTableIter iter;
    gpointer value = NULL;
    g_hash_table_iter_init(&iter, roster->items);
    /* Names, subscriptions and groups are kept; only connections are dropped. */
    while (g_hash_table_iter_next(&iter, NULL, &value)) {
        BcpRosterItem *item = value;
        g_list_free_full(item->connections, (GDestroyNotify) bcp_connection_free);
        item->connections = NULL;
        item->online = FALSE;
    }
}

GList *bcp_roster_items(BcpRoster *roster)
{
    /* The caller frees the returned list with g_list_free; the items stay owned by the table. */
    return g_hash_table_get_values(roster->items);
}

gboolean bcp_is_viewer_client(const gchar *full_jid)
{
    const gchar *slash = full_jid != NULL ? strchr(full_jid, '/') : NULL;
    /* Only the start of the resource is checked: "u@d/useragent-1" matches, while "u@d",
       "u@d/viewer" and NULL do not. */
    return slash != NULL && strncmp(slash + 1, BCP_VIEWER_PREFIX, strlen(BCP_VIEWER_PREFIX)) == 0;
}

BcpShow bcp_show_from_text(const gchar *text)
{
    /* "chat" and any other text map to available. */
    if (g_strcmp0(text, "dnd") == 0)
        return BCP_SHOW_BUSY;
    if (g_strcmp0(text, "away") == 0)
        return BCP_SHOW_AWAY;
    if (g_strcmp0(text, "xa") == 0)
        return BCP_SHOW_EXTENDED_AWAY;
    return BCP_SHOW_AVAILABLE;
}
