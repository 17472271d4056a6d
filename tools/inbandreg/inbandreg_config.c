/*
 * Reads the tool's settings from environment variables: the XMPP port, which falls back to the
 * default on anything but a plain decimal in 1..65535, and an optional extra CA file. When that
 * file is readable, the first readable system bundle (SSL_CERT_FILE first, then the fixed paths)
 * and the extra file are joined into a temporary PEM file whose path the caller must unlink and
 * free.
 */
#include "inbandreg_config.h"

#include <glib/gstdio.h>

#include <stdlib.h>
#include <unistd.h>

guint inbandreg_xmpp_port(void)
{
    const gchar *text = g_getenv("ORVANE_XMPP_PORT");
    if (text == NULL || *text == '\0')
        return INBANDREG_DEFAULT_PORT;
    gchar *end = NULL;
    guint64 port = g_ascii_strtoull(text, &end, 10);
    /* A non-empty end rejects trailing text such as "5222x"; "0" and "70000" also fall back to the
       default. */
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

gchar *inbandreg_trust_bundle(void)
{
    static const gchar *const system_bundles[] = {
        "/etc/ssl/certs/ca-certificates.crt", /* Debian, Ubuntu */
        "/etc/pki/tls/certs/ca-bundle.crt",   /* Fedora, RHEL */
        "/etc/ssl/ca-bundle.pem",             /* openSUSE */
    };
    const gchar *extra = inbandreg_ca_file();
    gchar *extra_pem = NULL;
    gsize extra_length = 0;
    if (extra == NULL || !g_file_get_contents(extra, &extra_pem, &extra_length, NULL))
        return NULL;

    /* SSL_CERT_FILE names the system bundle where the usual one is elsewhere. */
    const gchar *named = g_getenv("SSL_CERT_FILE");
    GString *bundle = g_string_new(NULL);
    /* The loop runs one more time than the list has entries: i == 0 tries SSL_CERT_FILE and i - 1
       indexes the fixed paths. It stops at the first readable file, so at most one system bundle
       is copied; with none, the bundle holds only the extra file. */
    for (gsize i = 0; i <= G_N_ELEMENTS(system_bundles); ++i) {
        const gchar *candidate = i == 0 ? named : system_bundles[i - 1];
        gchar *pem = NULL;
        gsize length = 0;
        if (candidate != NULL && *candidate != '\0' && g_file_get_contents(candidate, &pem, &length, NULL)) {
            g_string_append_len(bundle, pem, (gssize) length);
            /* Keeps the system bundle's last certificate from running into the extra file's first
               when that bundle lacks a final newline. */
            g_string_append_c(bundle, '\n');
            g_free(pem);
            break;
        }
    }
    g_string_append_len(bundle, extra_pem, (gssize) extra_length);
    g_free(extra_pem);

    /* g_file_open_tmp creates the file with mode 0600. */
    gchar *path = NULL;
    const gint fd = g_file_open_tmp("inbandreg-trust-XXXXXX.pem", &path, NULL);
    gboolean written = fd >= 0;
    if (written) {
        /* The descriptor only creates the file; the content is then written by path. */
        close(fd);
        written = g_file_set_contents(path, bundle->str, (gssize) bundle->len, NULL);
    }
    g_string_free(bundle, TRUE);
    if (!written) {
        /* path is NULL when creation failed; otherwise the partly written file is removed. */
        if (path != NULL)
            g_unlink(path);
        g_free(path);
        return NULL;
    }
    return path;
}
