/*
 * Builds request documents for cameras, queues them through the XMPP client, and turns the
 * cameras' XML answers into per-device records. Each request function packs an action and
 * name/value pairs into a <request> document with bcp_request_document and sends it with
 * bcp_send_command under the content type "files" or "settings"; the fm_ and sm_ functions forward
 * to them unchanged. Answers enter through onBcpMessageReceived, which picks a parser by content
 * type. Each parser builds new records outside bcp_records_mutex, swaps them into fm_lists or
 * sm_devices under it, and raises its event through bcp_notify only after the lock is released and
 * the XML is freed. Records are stored only after fm_init and sm_init have created the tables;
 * before that, parsed data is discarded.
 */
#include "bcp_device.h"

#include "bcp_client.h"

#include <mxml.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

/* Content types of the chat messages; onBcpMessageReceived compares a received type against these
   by prefix, using their lengths 5, 8 and 9. */
#define BCP_FILES "files"
#define BCP_SETTINGS "settings"
#define BCP_STREAMING "streaming"

/* Guards both managers' tables and every record in them. */
static GMutex bcp_records_mutex;
/* NULL before fm_init/sm_init and after fm_destroy/sm_destroy; every lookup then returns NULL and
   nothing is stored. Keys are owned by the tables and freed with g_free. */
static GHashTable *fm_lists;   /* casefolded JID -> list_head_s* of file_info_s */
static GHashTable *sm_devices; /* casefolded JID -> device_info_s* */

/* Callers outside this file must hold the lock while they use a list or record pointer, because
   the parsers free and replace records under it. */
void bcp_records_lock(void)
{
    g_mutex_lock(&bcp_records_mutex);
}

void bcp_records_unlock(void)
{
    g_mutex_unlock(&bcp_records_mutex);
}

/* ---- records -------------------------------------------------------- */

void file_info_free(file_info_s *info)
{
    if (info == NULL)
        return;
    /* Children go through this same function, so freeing a directory frees its whole tree. NULL is
       ignored, which lets bcp_content_files_parse free a pointer it has already set to NULL after
       handing the directory to the table. */
    list_clear(&info->child, (GDestroyNotify) file_info_free);
    g_free(info->path);
    g_free(info->name);
    g_free(info);
}

/* Value destructor of fm_lists: it frees every directory in the list, then the list head itself. */
static void fm_list_free(list_head_s *list)
{
    list_clear(list, (GDestroyNotify) file_info_free);
    g_free(list);
}

static void bcp_storage_free(storage_info_s *storage)
{
    /* Both chains are singly linked, so next is saved before each node is freed; NULL is an empty
       chain. */
    while (storage != NULL) {
        storage_info_s *next_storage = storage->next;
        partition_info_s *partition = storage->first_partition;
        while (partition != NULL) {
            partition_info_s *next = partition->next;
            g_free(partition->mnt_path);
            g_free(partition);
            partition = next;
        }
        g_free(storage);
        storage = next_storage;
    }
}

/* Value destructor of sm_devices; only sm_get_device_info inserts, always with a fresh allocation,
   so info is never NULL here. */
static void sm_device_free(device_info_s *info)
{
    bcp_storage_free(info->storage_info);
    g_free(info);
}

void fm_init(void)
{
    bcp_records_lock();
    /* Repeated calls are harmless: the table is created only once. Its values are freed by
       fm_list_free when they are replaced or the table is destroyed. */
    if (fm_lists == NULL)
        fm_lists = g_hash_table_new_full(g_str_hash, g_str_equal, g_free,
                                         (GDestroyNotify) fm_list_free);
    bcp_records_unlock();
}

void fm_destroy(void)
{
    /* Frees every stored list and directory; pointers obtained earlier become invalid. */
    bcp_records_lock();
    if (fm_lists != NULL)
        g_hash_table_destroy(fm_lists);
    fm_lists = NULL;
    bcp_records_unlock();
}

void sm_init(void)
{
    bcp_records_lock();
    if (sm_devices == NULL)
        sm_devices = g_hash_table_new_full(g_str_hash, g_str_equal, g_free,
                                           (GDestroyNotify) sm_device_free);
    bcp_records_unlock();
}

void sm_destroy(void)
{
    bcp_records_lock();
    if (sm_devices != NULL)
        g_hash_table_destroy(sm_devices);
    sm_devices = NULL;
    bcp_records_unlock();
}

/* The table key of a JID: JIDs of cameras compare without letter case. */
static gchar *device_jid_key(const char *jid)
{
    return g_utf8_casefold(jid, -1);
}

/* Returns the JID's list, creating an empty one on first use; the key then passes to the table,
   otherwise it is freed. NULL only for a NULL jid or before fm_init. The caller must hold the
   records lock. */
list_head_s *fm_file_list_get(const char *jid)
{
    if (jid == NULL || fm_lists == NULL)
        return NULL;
    gchar *key = device_jid_key(jid);
    list_head_s *list = g_hash_table_lookup(fm_lists, key);
    if (list == NULL) {
        list = g_new0(list_head_s, 1);
        g_hash_table_insert(fm_lists, key, list);
    } else {
        g_free(key);
    }
    return list;
}

/* Looks up without creating; NULL for an unknown JID. The returned record is valid only while the
   records lock is held. */
device_info_s *sm_find_device_info(const char *jid)
{
    if (jid == NULL || sm_devices == NULL)
        return NULL;
    gchar *key = device_jid_key(jid);
    device_info_s *info = g_hash_table_lookup(sm_devices, key);
    g_free(key);
    return info;
}

/* Creates a zeroed record on first use, with a fresh key owned by the table. The caller must hold
   the records lock. */
device_info_s *sm_get_device_info(const char *jid)
{
    device_info_s *info = sm_find_device_info(jid);
    if (info == NULL && jid != NULL && sm_devices != NULL) {
        info = g_new0(device_info_s, 1);
        g_hash_table_insert(sm_devices, device_jid_key(jid), info);
    }
    return info;
}

/* ---- requests ------------------------------------------------------- */

char *bcp_request_document(const char *action, const char *const *params)
{
    /* Mini-XML's writer wraps long lines by default, which would change the
     * text of a value; the margin is per thread. */
    mxmlSetWrapMargin(0);
    /* The declaration is an element named with the declaration's own text, which Mini-XML writes
       as a <?...?> line before <request>. */
    mxml_node_t *xml = mxmlNewElement(MXML_NO_PARENT, "?xml version=\"1.0\" encoding=\"UTF-8\"?");
    mxml_node_t *request = mxmlNewElement(xml, "request");
    mxmlNewOpaque(mxmlNewElement(request, "action"), action);
    /* params is a flat array of name/value pairs ended by a NULL name. A NULL or empty value still
       yields an empty element: bcp_file_list(jid, NULL, 0, 10) gives <path/> followed by
       <from>0</from><to>10</to>. */
    for (const char *const *p = params; p != NULL && p[0] != NULL; p += 2) {
        mxml_node_t *element = mxmlNewElement(request, p[0]);
        if (p[1] != NULL && *p[1] != '\0')
            mxmlNewOpaque(element, p[1]);
    }
    /* The string is allocated by Mini-XML with malloc, hence free() below, while the copy handed
       out is released with g_free(). */
    char *saved = mxmlSaveAllocString(xml, MXML_NO_CALLBACK);
    mxmlDelete(xml);
    /* One allocator for every text the library hands out; without the line
     * end Mini-XML puts behind the root. */
    char *document = g_strchomp(g_strdup(saved));
    free(saved);
    return document;
}

/* Returns -1 for a missing device JID without building a document; otherwise it returns
   bcp_send_command's result: 0 when queued, -1 otherwise. */
static int bcp_request(const char *dev_jid, const char *category, const char *action,
                       const char *const *params)
{
    if (dev_jid == NULL || *dev_jid == '\0')
        return -1;
    char *document = bcp_request_document(action, params);
    const int result = bcp_send_command(dev_jid, category, document);
    g_free(document);
    return result;
}

static gboolean bcp_given(const char *text)
{
    return text != NULL && *text != '\0';
}

int bcp_file_list(const char *dev_jid, const char *path, int from, int to)
{
    /* 16 bytes hold any int in decimal, including "-2147483648" (11 characters plus the
       terminator). */
    char from_text[16];
    char to_text[16];
    g_snprintf(from_text, sizeof from_text, "%d", from);
    g_snprintf(to_text, sizeof to_text, "%d", to);
    const char *params[] = {"path", path, "from", from_text, "to", to_text, NULL};
    return bcp_request(dev_jid, BCP_FILES, "list", params);
}

int bcp_file_remove(const char *dev_jid, const char *file)
{
    /* The file name is required: a NULL or empty name returns -1 and nothing is sent. */
    if (!bcp_given(file))
        return -1;
    const char *params[] = {"file", file, NULL};
    return bcp_request(dev_jid, BCP_FILES, "remove", params);
}

int bcp_file_assign(const char *dev_jid, const char *file, int channel)
{
    char channel_text[16];
    g_snprintf(channel_text, sizeof channel_text, "%d", channel);
    const char *params[] = {"file", file, "channel", channel_text, NULL};
    return bcp_request(dev_jid, BCP_FILES, "assign", params);
}

int bcp_file_rename(const char *dev_jid, const char *file, const char *name)
{
    const char *params[] = {"file", file, "name", name, NULL};
    return bcp_request(dev_jid, BCP_FILES, "rename", params);
}

int bcp_file_copy(const char *dev_jid, const char *file, const char *to_path)
{
    const char *params[] = {"file", file, "to_path", to_path, NULL};
    return bcp_request(dev_jid, BCP_FILES, "copy", params);
}

int bcp_file_move(const char *dev_jid, const char *file, const char *to_path)
{
    const char *params[] = {"file", file, "to_path", to_path, NULL};
    return bcp_request(dev_jid, BCP_FILES, "move", params);
}

int bcp_device_info(const char *dev_jid)
{
    return bcp_request(dev_jid, BCP_SETTINGS, "device_info", NULL);
}

/* DHCP needs only the type; the camera's current addresses are not sent. */
int bcp_network_set_dhcp(const char *dev_jid)
{
    const char *params[] = {"type", "dhcp", NULL};
    return bcp_request(dev_jid, BCP_SETTINGS, "set_network", params);
}

int bcp_network_set_static(const char *dev_jid, const char *ip, const char *mask,
                           const char *gateway, const char *dns, const char *dns2)
{
    /* ip, mask, gateway and dns are required; dns2 is optional and is sent as an empty element
       when NULL or empty. */
    if (!bcp_given(ip) || !bcp_given(mask) || !bcp_given(gateway) || !bcp_given(dns))
        return -1;
    const char *params[] = {"type", "static_ip", "ip", ip, "mask", mask, "gateway", gateway,
                            "dns", dns, "dns2", dns2, NULL};
    return bcp_request(dev_jid, BCP_SETTINGS, "set_network", params);
}

int bcp_network_set_pppoe(const char *dev_jid, const char *user, const char *password)
{
    const char *params[] = {"type", "pppoe", "user", user, "password", password, NULL};
    return bcp_request(dev_jid, BCP_SETTINGS, "set_network", params);
}

int bcp_password_set(const char *dev_jid, const char *user, const char *password,
                     const char *new_password)
{
    /* All three credentials are required; -1 without sending if any is NULL or empty. */
    if (!bcp_given(user) || !bcp_given(password) || !bcp_given(new_password))
        return -1;
    const char *params[] = {"user", user, "password", password, "new_password", new_password,
                            NULL};
    return bcp_request(dev_jid, BCP_SETTINGS, "change_password", params);
}

int bcp_device_name_set(const char *dev_jid, const char *name)
{
    /* An empty name is refused with -1 before anything is built. */
    if (!bcp_given(name))
        return -1;
    const char *params[] = {"device_name", name, NULL};
    return bcp_request(dev_jid, BCP_SETTINGS, "set_device_name", params);
}

int bcp_device_reboot(const char *dev_jid)
{
    return bcp_request(dev_jid, BCP_SETTINGS, "device_reboot", NULL);
}

int bcp_device_systime(const char *dev_jid, const char *systime)
{
    const char *params[] = {"device_systime", systime, NULL};
    return bcp_request(dev_jid, BCP_SETTINGS, "set_device_systime", params);
}

int bcp_device_do_fwupdate(const char *dev_jid)
{
    return bcp_request(dev_jid, BCP_SETTINGS, "device_do_fwupdate", NULL);
}

/* The fm_ and sm_ functions forward unchanged to their bcp_ counterparts and return the same
   values. */
int fm_file_list(const char *dev_jid, const char *path, int from, int to)
{
    return bcp_file_list(dev_jid, path, from, to);
}

int fm_file_remove(const char *dev_jid, const char *file)
{
    return bcp_file_remove(dev_jid, file);
}

int fm_file_assign(const char *dev_jid, const char *file, int channel)
{
    return bcp_file_assign(dev_jid, file, channel);
}

int fm_file_rename(const char *dev_jid, const char *file, const char *name)
{
    return bcp_file_rename(dev_jid, file, name);
}

int fm_file_copy(const char *dev_jid, const char *file, const char *to_path)
{
    return bcp_file_copy(dev_jid, file, to_path);
}

int fm_file_move(const char *dev_jid, const char *file, const char *to_path)
{
    return bcp_file_move(dev_jid, file, to_path);
}

int sm_device_info(const char *dev_jid)
{
    return bcp_device_info(dev_jid);
}

int sm_network_set_dhcp(const char *dev_jid)
{
    return bcp_network_set_dhcp(dev_jid);
}

int sm_network_set_static(const char *dev_jid, const char *ip, const char *mask,
                          const char *gateway, const char *dns, const char *dns2)
{
    return bcp_network_set_static(dev_jid, ip, mask, gateway, dns, dns2);
}

int sm_network_set_pppoe(const char *dev_jid, const char *user, const char *password)
{
    return bcp_network_set_pppoe(dev_jid, user, password);
}

int sm_password_set(const char *dev_jid, const char *user, const char *password,
                    const char *new_password)
{
    return bcp_password_set(dev_jid, user, password, new_password);
}

int sm_device_name_set(const char *dev_jid, const char *name)
{
    return bcp_device_name_set(dev_jid, name);
}

int sm_device_reboot(const char *dev_jid)
{
    return bcp_device_reboot(dev_jid);
}

int sm_device_systime(const char *dev_jid, const char *systime)
{
    return bcp_device_systime(dev_jid, systime);
}

int sm_device_do_fwupdate(const char *dev_jid)
{
    return bcp_device_do_fwupdate(dev_jid);
}

/* ---- answers -------------------------------------------------------- */

/* An integer in [min, max] written in decimal, nothing else around it. */
static gboolean bcp_parse_int(const char *text, gint64 min, gint64 max, gint64 *out)
{
    if (text == NULL)
        return FALSE;
    while (g_ascii_isspace(*text))
        text++;
    if (*text == '\0')
        return FALSE;
    gchar *end = NULL;
    /* errno is reset because strtoll sets it only on error. Examples: " 42 " gives 42; "42x" fails
       because end stops at 'x'; "3000000000" with max G_MAXINT fails the range test; a value
       beyond gint64 fails through ERANGE. */
    errno = 0;
    const gint64 value = g_ascii_strtoll(text, &end, 10);
    while (end != NULL && g_ascii_isspace(*end))
        end++;
    if (errno != 0 || end == NULL || *end != '\0' || value < min || value > max)
        return FALSE;
    *out = value;
    return TRUE;
}

static gboolean bcp_parse_uint64(const char *text, uint64_t *out)
{
    if (text == NULL)
        return FALSE;
    while (g_ascii_isspace(*text))
        text++;
    /* A leading digit is required because strtoull would accept "-1" and wrap it to a huge value;
       "+5" is refused as well. On failure *out is left as it was, so sizes keep the zero from
       g_try_new0. */
    if (!g_ascii_isdigit(*text))
        return FALSE;
    gchar *end = NULL;
    errno = 0;
    const guint64 value = g_ascii_strtoull(text, &end, 10);
    while (end != NULL && g_ascii_isspace(*end))
        end++;
    if (errno != 0 || end == NULL || *end != '\0')
        return FALSE;
    *out = value;
    return TRUE;
}

/* Sets *out only when text is an int in range: a value that does not fit
 * leaves the field as it was. */
static void bcp_read_int(const char *text, int *out)
{
    /* Example: "3000000000" is outside int's range, so the field keeps its previous value. */
    gint64 value = 0;
    if (bcp_parse_int(text, G_MININT, G_MAXINT, &value))
        *out = (int) value;
}

/* The text of an element, "" when it has none. */
static const char *bcp_element_text(mxml_node_t *element)
{
    /* An empty string rather than NULL lets callers compare and copy without checking. */
    const char *text = element != NULL ? mxmlGetOpaque(element) : NULL;
    return text != NULL ? text : "";
}

static mxml_node_t *bcp_find(mxml_node_t *top, const char *name)
{
    /* Searches the whole subtree of top depth-first and returns the first match, so an element of
       that name nested at any depth can be found. */
    return mxmlFindElement(top, top, name, NULL, NULL, MXML_DESCEND);
}

/* Steps shared by every answer: size, parse, <response>, <result>. Returns
 * the document with *response set, or NULL when it was refused or reported
 * an error (already printed or raised). */
static mxml_node_t *bcp_open_answer(const char *jid, const char *content, mxml_node_t **response,
                                    const char **result, gboolean stop_on_error)
{
    /* content must not be NULL; onBcpMessageReceived checks this. The size limit is applied before
       any parsing. */
    if (strlen(content) > BCP_DOCUMENT_MAX) {
        printf("%s: answer of more than %d bytes refused\n", jid, BCP_DOCUMENT_MAX);
        return NULL;
    }
    /* With MXML_OPAQUE_CALLBACK each element's text is kept as one value, spaces included, so a
       device name such as "Front door" stays whole. */
    mxml_node_t *xml = mxmlLoadString(NULL, content, MXML_OPAQUE_CALLBACK);
    if (xml == NULL) {
        printf("Unable to read the XML documentation file \"%s\"!\n", content);
        return NULL;
    }
    /* Without a declaration the root itself is the element read. */
    *response = g_strcmp0(mxmlGetElement(xml), "response") == 0 ? xml : bcp_find(xml, "response");
    if (*response == NULL) {
        printf("content is not the expect\n%s\n", content);
        mxmlDelete(xml);
        return NULL;
    }
    *result = bcp_element_text(bcp_find(*response, "result"));
    if (stop_on_error && strcmp(*result, "OK") != 0) {
        bcp_notify(jid, ERROR_NOTIFY, *result);
        mxmlDelete(xml);
        return NULL;
    }
    return xml;
}

static gboolean bcp_directory_named(const void *entity, const void *path)
{
    /* Top-level entries of a device's list are directories whose name equals their listing path,
       so matching the name finds an earlier listing of the same path. */
    const file_info_s *info = entity;
    return g_strcmp0(info->name, path) == 0;
}

static file_info_s *bcp_file_from(mxml_node_t *file, const char *path)
{
    /* Each attribute is parsed on its own; a missing or malformed one keeps the zero from g_new0.
       size accepts the full gint64 range, so "5000000000" fits. */
    file_info_s *info = g_new0(file_info_s, 1);
    gint64 value = 0;
    if (bcp_parse_int(mxmlElementGetAttr(file, "type"), G_MININT, G_MAXINT, &value))
        info->type = (int) value;
    if (bcp_parse_int(mxmlElementGetAttr(file, "duration"), G_MININT, G_MAXINT, &value))
        info->duration = (int) value;
    if (bcp_parse_int(mxmlElementGetAttr(file, "edit_time"), G_MINLONG, G_MAXLONG, &value))
        info->edit_time = (long) value;
    if (bcp_parse_int(mxmlElementGetAttr(file, "size"), G_MININT64, G_MAXINT64, &value))
        info->size = value;
    info->path = g_strdup(path);
    info->name = g_strdup(mxmlElementGetAttr(file, "name"));
    return info;
}

void bcp_content_files_parse(const char *jid, const char *content)
{
    mxml_node_t *response = NULL;
    const char *result = NULL;
    mxml_node_t *xml = bcp_open_answer(jid, content, &response, &result, TRUE);
    if (xml == NULL)
        return;
    /* An OK answer without a <filelist> is raised as OK_NOTIFY carrying the result text. */
    mxml_node_t *filelist = bcp_find(response, "filelist");
    if (filelist == NULL) {
        bcp_notify(jid, OK_NOTIFY, result);
        mxmlDelete(xml);
        return;
    }
    const char *path = mxmlElementGetAttr(filelist, "path");
    if (path == NULL) {
        printf("no found path\n");
        mxmlDelete(xml);
        return;
    }
    gint64 total = -1;
    bcp_parse_int(mxmlElementGetAttr(filelist, "total_number"), 0, G_MAXINT, &total);

    file_info_s *directory = g_new0(file_info_s, 1);
    directory->path = g_strdup(path);
    directory->name = g_strdup(path);
    for (mxml_node_t *file = mxmlFindElement(filelist, filelist, "file", "name", NULL, MXML_DESCEND_FIRST);
         file != NULL; file = mxmlFindElement(file, filelist, "file", "name", NULL, MXML_NO_DESCEND))
        list_insert_tail(&directory->child, bcp_file_from(file, path));

    bcp_records_lock();
    list_head_s *list = fm_file_list_get(jid);
    /* NULL only before fm_init; the directory then stays in hand and is freed after the unlock. */
    if (list != NULL) {
        /* A new listing of a directory replaces the one before, children
         * and all. */
        list_item_s *old = list_find(list, bcp_directory_named, path);
        if (old != NULL)
            file_info_free(list_delete(list, old));
        list_insert_tail(list, directory);
        directory = NULL;
    }
    bcp_records_unlock();
    file_info_free(directory);

    /* path points into the document, so it is copied before mxmlDelete. The event is raised after
       the unlock so that a callback can take the records lock without deadlock. */
    gchar *event_path = g_strdup(path);
    mxmlDelete(xml);
    bcp_notify(jid, FILE_UPDATE, event_path);
    g_free(event_path);
}

static STORAGE_TYPE bcp_storage_type(const char *text, gboolean *known)
{
    static const struct {
        const char *name;
        STORAGE_TYPE type;
    } kinds[] = {{"all", ALL_STORAGE}, {"internal", INTERNAL_STORAGE}, {"usb", USB_STORAGE},
                 {"esata", ESATA_STORAGE}, {"sd", SD_STORAGE}};
    /* Names compare without letter case. For NULL or an unlisted name, *known is FALSE and the
       returned ALL_STORAGE is discarded by the caller. */
    for (gsize i = 0; text != NULL && i < G_N_ELEMENTS(kinds); ++i) {
        if (g_ascii_strcasecmp(text, kinds[i].name) == 0) {
            *known = TRUE;
            return kinds[i].type;
        }
    }
    *known = FALSE;
    return ALL_STORAGE;
}

static FS_TYPE bcp_fs_type(const char *text)
{
    if (text == NULL)
        return UNKNOWN_FS;
    /* "vfat" and "fat32" both map to FAT32; any other or missing name is UNKNOWN_FS. */
    if (g_ascii_strcasecmp(text, "fat32") == 0 || g_ascii_strcasecmp(text, "vfat") == 0)
        return FAT32_FS;
    if (g_ascii_strcasecmp(text, "ntfs") == 0)
        return NTFS_FS;
    if (g_ascii_strcasecmp(text, "ext3") == 0)
        return EXT3_FS;
    return UNKNOWN_FS;
}

/* <disk type="sd" t_size="N"><partition mnt_path=".." fs_type="vfat"
 * t_size="N" f_size="N" cur_dl_path="true"/>...</disk>, sizes in bytes. */
static storage_info_s *bcp_storage_from(mxml_node_t *response)
{
    storage_info_s *first = NULL;
    storage_info_s *last = NULL;
    /* MXML_DESCEND from each disk finds the next <disk> anywhere below response in document order,
       whereas partitions are read only as direct children of their disk. */
    for (mxml_node_t *disk = mxmlFindElement(response, response, "disk", NULL, NULL, MXML_DESCEND);
         disk != NULL; disk = mxmlFindElement(disk, response, "disk", NULL, NULL, MXML_DESCEND)) {
        gboolean known = FALSE;
        const STORAGE_TYPE type = bcp_storage_type(mxmlElementGetAttr(disk, "type"), &known);
        if (!known) {
            printf("Error: unknow device, %s:%d\n", __FILE__, __LINE__);
            continue;
        }
        /* A failed allocation stops reading further disks; the disks already chained are kept and
           returned. */
        storage_info_s *storage = g_try_new0(storage_info_s, 1);
        if (storage == NULL) {
            printf("Error: new storage node failed, %s:%d\n", __FILE__, __LINE__);
            break;
        }
        storage->type = type;
        bcp_parse_uint64(mxmlElementGetAttr(disk, "t_size"), &storage->t_size);
        for (mxml_node_t *part = mxmlFindElement(disk, disk, "partition", NULL, NULL, MXML_DESCEND_FIRST);
             part != NULL; part = mxmlFindElement(part, disk, "partition", NULL, NULL, MXML_NO_DESCEND)) {
            partition_info_s *partition = g_try_new0(partition_info_s, 1);
            if (partition == NULL) {
                printf("Error: new partiton node failed, %s:%d\n", __FILE__, __LINE__);
                break;
            }
            partition->mnt_path = g_strdup(mxmlElementGetAttr(part, "mnt_path"));
            partition->fs_type = bcp_fs_type(mxmlElementGetAttr(part, "fs_type"));
            bcp_parse_uint64(mxmlElementGetAttr(part, "t_size"), &partition->t_size);
            bcp_parse_uint64(mxmlElementGetAttr(part, "f_size"), &partition->f_size);
            partition->is_cur_dl_path = g_strcmp0(mxmlElementGetAttr(part, "cur_dl_path"), "true") == 0;
            /* Appending through last_partition keeps document order in constant time per node. */
            if (storage->last_partition != NULL)
                storage->last_partition->next = partition;
            else
                storage->first_partition = partition;
            storage->last_partition = partition;
        }
        if (last != NULL)
            last->next = storage;
        else
            first = storage;
        last = storage;
    }
    return first;
}

/* Copies the element's text into a field of size bytes, cut and always
 * terminated; an absent element leaves the field as it was. */
static void bcp_copy_text(mxml_node_t *response, const char *name, char *field, gsize size)
{
    mxml_node_t *element = bcp_find(response, name);
    if (element != NULL)
        g_strlcpy(field, bcp_element_text(element), size);
}

/* The field name doubles as the element name: BCP_COPY(response, info, ip) copies <ip> into
   info->ip, limited to sizeof info->ip. Only char array fields work, since sizeof a pointer would
   give the pointer's size. */
#define BCP_COPY(response, info, field) bcp_copy_text(response, #field, info->field, sizeof info->field)

void bcp_content_setting_parse(const char *jid, const char *content)
{
    mxml_node_t *response = NULL;
    const char *result = NULL;
    mxml_node_t *xml = bcp_open_answer(jid, content, &response, &result, TRUE);
    if (xml == NULL)
        return;
    /* Built before the lock is taken, so parsing does not block readers of the records. */
    storage_info_s *storage = bcp_storage_from(response);

    bcp_records_lock();
    /* Creates the record on the device's first answer; NULL only before sm_init, in which case the
       storage is freed below. */
    device_info_s *info = sm_get_device_info(jid);
    if (info != NULL) {
        BCP_COPY(response, info, ip);
        BCP_COPY(response, info, mask);
        BCP_COPY(response, info, gateway);
        BCP_COPY(response, info, dns);
        BCP_COPY(response, info, dns2);
        BCP_COPY(response, info, mac);
        BCP_COPY(response, info, pppoe_username);
        BCP_COPY(response, info, sn);
        BCP_COPY(response, info, name);
        BCP_COPY(response, info, model);
        BCP_COPY(response, info, group);
        BCP_COPY(response, info, fw_version);
        BCP_COPY(response, info, new_fw_version);
        BCP_COPY(response, info, hw_version);
        BCP_COPY(response, info, dev_systime);
        /* The element <currentviewer> fills stream_viewer_jid, so BCP_COPY's same-name rule cannot
           be used here. */
        bcp_copy_text(response, "currentviewer", info->stream_viewer_jid,
                      sizeof info->stream_viewer_jid);
        mxml_node_t *element = bcp_find(response, "pppoe");
        /* An absent element, or text that is not an int, keeps the previous value. */
        if (element != NULL)
            bcp_read_int(bcp_element_text(element), &info->pppoe);
        element = bcp_find(response, "bcp_version");
        if (element != NULL)
            bcp_read_int(bcp_element_text(element), &info->bcp_version);
        mxml_node_t *status = bcp_find(response, "status");
        if (status != NULL) {
            /* Each status flag is an attribute of <status>; one that is missing or not an int
               keeps its previous value. */
            bcp_read_int(mxmlElementGetAttr(status, "live"), &info->status.live);
            bcp_read_int(mxmlElementGetAttr(status, "recording"), &info->status.recording);
            bcp_read_int(mxmlElementGetAttr(status, "playback"), &info->status.playback);
            bcp_read_int(mxmlElementGetAttr(status, "mjpgrelay"), &info->status.mjpg_relay);
            bcp_read_int(mxmlElementGetAttr(status, "rebooting"), &info->status.rebooting);
            bcp_read_int(mxmlElementGetAttr(status, "new_fw_found"), &info->status.new_fw_found);
        }
        /* Each answer describes all storage: it replaces the lists. */
        bcp_storage_free(info->storage_info);
        info->storage_info = storage;
        storage = NULL;
    }
    bcp_records_unlock();
    /* NULL when the storage was handed to the record, so it is freed only when no record took it. */
    bcp_storage_free(storage);
    mxmlDelete(xml);
    /* The text is always "OK", because answers with any other result were stopped in
       bcp_open_answer. */
    bcp_notify(jid, SETTING_UPDATE, "OK");
}

void bcp_content_streaming_parse(const char *jid, const char *content)
{
    mxml_node_t *response = NULL;
    const char *result = NULL;
    /* stop_on_error is FALSE: any result text, an error included, is passed on as STREAMING_UPDATE
       rather than ERROR_NOTIFY. */
    mxml_node_t *xml = bcp_open_answer(jid, content, &response, &result, FALSE);
    if (xml == NULL)
        return;
    /* result points into the document, so it is copied before mxmlDelete. */
    gchar *status = g_strdup(result);
    mxmlDelete(xml);
    printf("status_info: %s\n", status);
    bcp_notify(jid, STREAMING_UPDATE, status);
    g_free(status);
}

void onBcpMessageReceived(const char *jid, const char *contentType, const char *contentData)
{
    /* Both texts are required: the parsers call strlen on contentData and compare contentType. */
    if (contentType == NULL || contentData == NULL) {
        printf("%s error, contentType or contentData is NULL!\n", G_STRFUNC);
        return;
    }
    /* The comparison is by prefix, so any type beginning with "files", "settings" or "streaming"
       is dispatched to the matching parser. */
    if (strncmp(contentType, BCP_FILES, 5) == 0)
        bcp_content_files_parse(jid, contentData);
    else if (strncmp(contentType, BCP_SETTINGS, 8) == 0)
        bcp_content_setting_parse(jid, contentData);
    else if (strncmp(contentType, BCP_STREAMING, 9) == 0)
        bcp_content_streaming_parse(jid, contentData);
    else
        printf("%s! Unknown the event type\n", contentType);
}
