#ifndef PARLEY_JID_H
#define PARLEY_JID_H

#include <glib.h>

G_BEGIN_DECLS

/* A JID text split once at its first slash. Reference counted; the record
 * and its texts go away with the last parley_jid_unref(). */
typedef struct {
    gchar *full;        /* the text it was made from, resource included */
    gchar *no_resource; /* text before the first '/', or a copy of full */
    const gchar *resource; /* points into full behind the first '/', or NULL */
    guint ref_count;
} ParleyJID;

/* NULL for a NULL text. */
ParleyJID *parley_jid_new(const gchar *str);
ParleyJID *parley_jid_ref(ParleyJID *jid);
void parley_jid_unref(ParleyJID *jid);

/* The user name: the text of full before its first '@' (a new text, empty
 * when there is no '@'). Free with g_free(). */
gchar *parley_jid_get_part_name(const ParleyJID *jid);

/* The shape check applied to names from the command line: user, '@',
 * domain; an optional "/resource" is tolerated. */
gboolean parley_jid_string_is_valid_jid(const gchar *text);

G_END_DECLS

#endif
