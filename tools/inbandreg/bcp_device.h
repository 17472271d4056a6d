#ifndef BCP_DEVICE_H
#define BCP_DEVICE_H

#include "bcp_list.h"

#include <glib.h>
#include <stdint.h>

G_BEGIN_DECLS

/* Device requests of the account tool's library: request documents sent to
 * a camera as chat messages, the camera's answers parsed into per-camera
 * records, and one event callback.
 *
 * Envelope: <message type="chat" to=camera><content>files|settings|streaming
 * </content><body>DOCUMENT</body></message>. The body carries the XML
 * document as plain text (XMPP escapes it as character data); it is never
 * Base64, in either direction. Only the raw stream data of
 * bcp_send_stream() is Base64.
 *
 * Threads: requests may be made from any thread (they are queued for the
 * client's thread); answers are parsed and the callback runs on the client's
 * thread. The records below are shared: read them between
 * bcp_records_lock() and bcp_records_unlock(), or inside the callback. */

typedef enum {
    FILE_UPDATE = 0,
    SETTING_UPDATE = 1,
    STREAMING_UPDATE = 2,
    ON_CLIENT_SUB = 3,
    ON_CLIENT_UNSUB = 4,
    ON_CLIENT_ROSTERITEM_UPDATED = 5,
    ON_CONNECTED = 6,
    ON_TERMINATED = 7,
    ERROR_NOTIFY = 8,
    OK_NOTIFY = 9,
    UNKNOWN_NOTIFY = 10
} GUI_NOTIFY_ENUM;

/* (userdata, camera or client JID, event, text) on the client's thread. The
 * callback must not call bcp_disconnect(). */
typedef void (*pf_bcp_event)(void *userdata, const char *jid, GUI_NOTIFY_ENUM event,
                             const char *text);

/* Answers larger than this many bytes are refused unread. */
#define BCP_DOCUMENT_MAX (64 * 1024)

typedef struct file_info_s {
    int type;
    int duration;
    long edit_time;
    int64_t size;
    char *path;
    char *name;
    list_head_s child; /* of file_info_s */
} file_info_s;

typedef enum {
    ALL_STORAGE = 0,
    INTERNAL_STORAGE = 1,
    USB_STORAGE = 2,
    ESATA_STORAGE = 3,
    SD_STORAGE = 4
} STORAGE_TYPE;

typedef enum { UNKNOWN_FS = 0, FAT32_FS = 1, NTFS_FS = 2, EXT3_FS = 3 } FS_TYPE;

typedef struct partition_info_s {
    char *mnt_path;
    FS_TYPE fs_type;
    uint64_t t_size; /* bytes */
    uint64_t f_size; /* bytes free */
    int is_cur_dl_path;
    struct partition_info_s *next;
} partition_info_s;

typedef struct storage_info_s {
    STORAGE_TYPE type;
    uint64_t t_size; /* bytes */
    partition_info_s *first_partition;
    partition_info_s *last_partition;
    struct storage_info_s *next;
} storage_info_s;

typedef struct {
    int live;
    int recording;
    int playback;
    int mjpg_relay;
    int rebooting;
    int new_fw_found;
} device_status_s;

#define BCP_TEXT_MAX 255
typedef struct {
    char ip[16];
    char mask[16];
    char gateway[16];
    char dns[BCP_TEXT_MAX];
    char dns2[BCP_TEXT_MAX];
    char mac[18];
    int pppoe;
    char pppoe_username[BCP_TEXT_MAX];
    char sn[BCP_TEXT_MAX];
    char name[BCP_TEXT_MAX];
    char model[BCP_TEXT_MAX];
    char group[BCP_TEXT_MAX];
    char fw_version[BCP_TEXT_MAX];
    char new_fw_version[BCP_TEXT_MAX];
    char hw_version[BCP_TEXT_MAX];
    int bcp_version;
    char dev_systime[BCP_TEXT_MAX];
    device_status_s status;
    char stream_viewer_jid[BCP_TEXT_MAX];
    storage_info_s *storage_info; /* first of the list */
} device_info_s;

/* Records of all cameras. */
void bcp_records_lock(void);
void bcp_records_unlock(void);

/* File manager: one list of directory records per camera JID (letter case
 * ignored); each directory holds its files in child. */
void fm_init(void);
void fm_destroy(void);
/* The camera's list, created empty on first use. Under the records lock. */
list_head_s *fm_file_list_get(const char *jid);
void file_info_free(file_info_s *info);

/* Setting manager: one device_info_s per camera JID. */
void sm_init(void);
void sm_destroy(void);
/* The camera's record, created empty on first use. Under the records lock. */
device_info_s *sm_get_device_info(const char *jid);
/* The record only when the camera has answered before, else NULL. */
device_info_s *sm_find_device_info(const char *jid);

/* Requests. 0 when queued, -1 when a required argument is missing (nothing
 * is sent) or no client is connected. */
int bcp_file_list(const char *dev_jid, const char *path, int from, int to);
int bcp_file_remove(const char *dev_jid, const char *file);
int bcp_file_assign(const char *dev_jid, const char *file, int channel);
int bcp_file_rename(const char *dev_jid, const char *file, const char *name);
int bcp_file_copy(const char *dev_jid, const char *file, const char *to_path);
int bcp_file_move(const char *dev_jid, const char *file, const char *to_path);
int bcp_device_info(const char *dev_jid);
int bcp_network_set_dhcp(const char *dev_jid);
int bcp_network_set_static(const char *dev_jid, const char *ip, const char *mask,
                           const char *gateway, const char *dns, const char *dns2);
int bcp_network_set_pppoe(const char *dev_jid, const char *user, const char *password);
int bcp_password_set(const char *dev_jid, const char *user, const char *password,
                     const char *new_password);
int bcp_device_name_set(const char *dev_jid, const char *name);
int bcp_device_reboot(const char *dev_jid);
int bcp_device_systime(const char *dev_jid, const char *systime);
int bcp_device_do_fwupdate(const char *dev_jid);

int fm_file_list(const char *dev_jid, const char *path, int from, int to);
int fm_file_remove(const char *dev_jid, const char *file);
int fm_file_assign(const char *dev_jid, const char *file, int channel);
int fm_file_rename(const char *dev_jid, const char *file, const char *name);
int fm_file_copy(const char *dev_jid, const char *file, const char *to_path);
int fm_file_move(const char *dev_jid, const char *file, const char *to_path);
int sm_device_info(const char *dev_jid);
int sm_network_set_dhcp(const char *dev_jid);
int sm_network_set_static(const char *dev_jid, const char *ip, const char *mask,
                          const char *gateway, const char *dns, const char *dns2);
int sm_network_set_pppoe(const char *dev_jid, const char *user, const char *password);
int sm_password_set(const char *dev_jid, const char *user, const char *password,
                    const char *new_password);
int sm_device_name_set(const char *dev_jid, const char *name);
int sm_device_reboot(const char *dev_jid);
int sm_device_systime(const char *dev_jid, const char *systime);
int sm_device_do_fwupdate(const char *dev_jid);

/* A request document: the XML declaration, <request>, <action> and one
 * element per (name, value) pair of params (NULL-terminated pairs), every
 * value escaped. A new text; free with g_free(). */
char *bcp_request_document(const char *action, const char *const *params);

/* Answers, dispatched on the category. jid is the camera's bare JID; the
 * caller has checked that it was asked. */
void onBcpMessageReceived(const char *jid, const char *contentType, const char *contentData);
void bcp_content_files_parse(const char *jid, const char *content);
void bcp_content_setting_parse(const char *jid, const char *content);
void bcp_content_streaming_parse(const char *jid, const char *content);

/* Raises one event through the callback given to bcp_init(). */
void bcp_notify(const char *jid, GUI_NOTIFY_ENUM event, const char *text);

G_END_DECLS

#endif
