/* Shows the library: connects an account, lists the viewer clients signed
 * in to it, and asks one device for the files of a folder and its settings.
 *
 *   bcp_example server user@domain device@domain/resource [path]
 *
 * The password is read from the first line of standard input, so that it
 * shows up in no process list. Port and extra CA as for inbandreg
 * (ORVANE_XMPP_PORT, ORVANE_CA_FILE). */
#include "bcp_client.h"

#include <stdio.h>
#include <string.h>

/* Each answer wait ends after this long, in seconds. */
#define EXAMPLE_WAIT_S 20

/* Shared between main's thread and the client's thread, with every field read and written under
   lock. files and settings mark the two answers asked for; failed ends the wait early. */
typedef struct {
    GMutex lock;
    GCond changed;
    gboolean files;
    gboolean settings;
    gboolean failed;
} ExampleState;

/* On the client's thread. */
static void example_event(void *userdata, const char *jid, GUI_NOTIFY_ENUM event, const char *text)
{
    /* Events other than the three tested still broadcast, so the waiter wakes, finds nothing new
       and waits again until the same deadline. */
    ExampleState *state = userdata;
    g_mutex_lock(&state->lock);
    if (event == FILE_UPDATE)
        state->files = TRUE;
    else if (event == SETTING_UPDATE)
        state->settings = TRUE;
    else if (event == ERROR_NOTIFY) {
        printf("error from %s: %s\n", jid, text != NULL ? text : "");
        state->failed = TRUE;
    }
    g_cond_broadcast(&state->changed);
    g_mutex_unlock(&state->lock);
}

static gboolean example_wait(ExampleState *state)
{
    /* The deadline is fixed once, so spurious wakeups and unrelated events do not extend it: with
       EXAMPLE_WAIT_S at 20, the whole wait ends at most 20 seconds after this line. */
    const gint64 until = g_get_monotonic_time() + EXAMPLE_WAIT_S * G_TIME_SPAN_SECOND;
    g_mutex_lock(&state->lock);
    while (!(state->files && state->settings) && !state->failed) {
        /* g_cond_wait_until returns FALSE only once the deadline has passed, and the loop then
           stops even if no answer came. */
        if (!g_cond_wait_until(&state->changed, &state->lock, until))
            break;
    }
    /* Success needs both answers; an error event or the timeout gives FALSE even when one of the
       two arrived. */
    const gboolean done = state->files && state->settings;
    g_mutex_unlock(&state->lock);
    return done;
}

static void example_print_viewers(void)
{
    list_head_s *viewers = bcp_get_rosterlist();
    printf("viewer clients: %d\n", viewers->count);
    for (list_item_s *at = viewers->first; at != NULL; at = at->next) {
        const bcp_rosteritem_s *viewer = at->entity;
        printf("  %s (%s)%s\n", viewer->fullJID, viewer->nickname, viewer->is_online ? " online" : "");
    }
    bcp_free_rosterlist(viewers);
}

static void example_print_records(const char *device)
{
    /* The client's thread writes these records while parsing answers, so the lock is held across
       both reads and all the printing. */
    bcp_records_lock();
    list_head_s *folders = fm_file_list_get(device);
    /* A camera that never answered yields an empty list, so no folders are printed. */
    for (list_item_s *at = folders != NULL ? folders->first : NULL; at != NULL; at = at->next) {
        const file_info_s *folder = at->entity;
        printf("folder %s: %d files\n", folder->name, folder->child.count);
        for (list_item_s *f = folder->child.first; f != NULL; f = f->next) {
            const file_info_s *file = f->entity;
            printf("  %s  type %d  %" G_GINT64_FORMAT " bytes  %d s  edited %ld\n", file->name,
                   file->type, (gint64) file->size, file->duration, file->edit_time);
        }
    }
    /* Unlike sm_get_device_info this creates nothing, so a camera that has not answered prints no
       device section. */
    const device_info_s *info = sm_find_device_info(device);
    if (info != NULL) {
        printf("device %s (%s), serial %s, firmware %s\n", info->name, info->model, info->sn,
               info->fw_version);
        printf("network %s/%s via %s, dns %s, mac %s\n", info->ip, info->mask, info->gateway,
               info->dns, info->mac);
        printf("status live %d recording %d playback %d\n", info->status.live,
               info->status.recording, info->status.playback);
        for (const storage_info_s *s = info->storage_info; s != NULL; s = s->next) {
            printf("storage type %d, %" G_GUINT64_FORMAT " bytes\n", s->type, (guint64) s->t_size);
            for (const partition_info_s *p = s->first_partition; p != NULL; p = p->next)
                printf("  %s  fs %d  %" G_GUINT64_FORMAT " of %" G_GUINT64_FORMAT " bytes free%s\n",
                       p->mnt_path, p->fs_type, (guint64) p->f_size, (guint64) p->t_size,
                       p->is_cur_dl_path ? "  (downloads)" : "");
        }
    }
    bcp_records_unlock();
}

int main(int argc, char **argv)
{
    if (argc < 4 || argc > 5) {
        printf("usage: %s server user@domain device@domain/resource [path]\n", argv[0]);
        printf("the password is read from standard input\n");
        return 2;
    }
    char password[256] = "";
    /* Only the first line is read and its trailing CR or LF is cut; with no input at all the
       password stays empty and the connect still goes ahead. */
    if (fgets(password, sizeof password, stdin) != NULL)
        password[strcspn(password, "\r\n")] = '\0';

    /* The state is ready before bcp_init hands it to the callback, which runs on the client's
       thread. */
    ExampleState state = {0};
    g_mutex_init(&state.lock);
    g_cond_init(&state.changed);
    bcp_init(example_event, &state);
    if (!bcp_connect_xmpp(argv[1], argv[2], password, NULL)) {
        printf("FAILED to connect\n");
        return 1;
    }
    const char *device = argv[3];
    /* Both requests go to the full JID given. Entries 0 to 100 of the path are asked, "/" when
       none is given. If either request cannot be queued, the program disconnects without waiting. */
    if (fm_file_list(device, argc == 5 ? argv[4] : "/", 0, 100) != 0 || sm_device_info(device) != 0) {
        bcp_disconnect();
        return 1;
    }
    const gboolean answered = example_wait(&state);
    example_print_viewers();
    /* The records are keyed by bare JID, so the resource is cut: "device@domain/r1" becomes
       "device@domain". */
    gchar *bare = g_strndup(device, strcspn(device, "/"));
    example_print_records(bare);
    g_free(bare);
    /* The client is stopped before fm_destroy and sm_destroy free the records its thread fills. */
    bcp_disconnect();
    fm_destroy();
    sm_destroy();
    printf("%s\n", answered ? "SUCCEED" : "FAILED");
    return answered ? 0 : 1;
}
