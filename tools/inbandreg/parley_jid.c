/*
 * Splits a JID text once at its first slash into reference-counted parts, takes the user name from
 * before the first '@', and applies a loose shape check to names from the command line.
 */
#include "parley_jid.h"

#include <string.h>

ParleyJID *parley_jid_new(const gchar *str)
{
    if (str == NULL)
        return NULL;
    ParleyJID *jid = g_new0(ParleyJID, 1);
    jid->full = g_strdup(str);
    const gchar *slash = strchr(jid->full, '/');
    if (slash != NULL) {
        jid->no_resource = g_strndup(jid->full, (gsize) (slash - jid->full));
        /* resource shares the storage of full, so it is never freed on its own and stays valid
           until the last unref frees full. */
        jid->resource = slash + 1;
    } else {
        jid->no_resource = g_strdup(jid->full);
        jid->resource = NULL;
    }
    jid->ref_count = 1;
    return jid;
}

ParleyJID *parley_jid_ref(ParleyJID *jid)
{
    g_return_val_if_fail(jid != NULL, NULL);
    g_atomic_int_inc((gint *) &jid->ref_count);
    return jid;
}

void parley_jid_unref(ParleyJID *jid)
{
    g_return_if_fail(jid != NULL);
    /* Only the call that drops the count to zero frees the record. */
    if (!g_atomic_int_dec_and_test((gint *) &jid->ref_count))
        return;
    g_free(jid->full);
    g_free(jid->no_resource);
    g_free(jid);
}

gchar *parley_jid_get_part_name(const ParleyJID *jid)
{
    g_return_val_if_fail(jid != NULL, g_strdup(""));
    const gchar *at = strchr(jid->full, '@');
    if (at == NULL)
        return g_strdup("");
    return g_strndup(jid->full, (gsize) (at - jid->full));
}

gboolean parley_jid_string_is_valid_jid(const gchar *text)
{
    if (text == NULL || *text == '\0')
        return FALSE;

    const gchar *at = strchr(text, '@');
    if (at == NULL || at == text || at[1] == '\0')
        return FALSE;

    /* First dot of the domain: not right behind the '@', and not so close
     * to the end that the top-level part would have fewer than two letters. */
    const gchar *dot = strchr(at, '.');
    if (dot != NULL) {
        if (dot == at + 1 || dot[1] == '\0' || dot[2] == '\0')
            return FALSE;
    }

    const gchar *last_dot = strrchr(text, '.');
    if (last_dot != NULL && last_dot[1] == '\0')
        return FALSE;

    return TRUE;
}
