#include "inbandreg_config.h"

#include <stdlib.h>

guint inbandreg_xmpp_port(void)
{
    const gchar *text = g_getenv("ORVANE_XMPP_PORT");
    if (text == NULL || *text == '\0')
        return INBANDREG_DEFAULT_PORT;
    gchar *end = NULL;
    guint64 port = g_ascii_strtoull(text, &end, 10);
    if (end == NULL || *end != '\0' || port == 0 || port > 65535)
        return INBANDREG_DEFAULT_PORT;
    return (guint) port;
}

const gchar *inbandreg_ca_file(void)
{
    const gchar *path = g_getenv("ORVANE_CA_FILE");
    if (path == NULL || *path == '\0')
        return NULL;
    return path;
}
