#define _GNU_SOURCE /* accept4() */

#include "parley_relay.h"

#include "inbandreg_config.h"

#include <glib-unix.h>

#include <errno.h>
#include <limits.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

/* Bytes held in each direction before the relay stops reading that side. */
#define PARLEY_RELAY_BUFFER_SIZE 16384

struct ParleyRelay {
    gint ref_count; /* atomic: the owner and the relay thread hold one each */

    /* Set before the thread starts, read-only after. */
    gchar *server;
    guint port;
    guint listen_port;
    int wake_fds[2]; /* [0] polled by the thread, [1] written by the owner;
                        closed at the last unref */

    int listen_fd; /* the thread's once started */

    GMutex lock;
    gint64 deadline; /* lock; g_get_monotonic_time() microseconds */
    guint renewals; /* lock; each one restarts the count of the server's bytes */
    gboolean stop; /* lock */
    ParleyRelayEnd end; /* lock */
};

/* One direction of the tunnel: bytes read from one side that the other
 * side has not taken yet. Owned by the relay thread. */
typedef struct {
    gchar data[PARLEY_RELAY_BUFFER_SIZE];
    gsize length;
    gsize sent;
} ParleyRelayBuffer;

static GQuark parley_relay_error_quark(void)
{
    return g_quark_from_static_string("parley-relay-error-quark");
}

static void parley_relay_unref(ParleyRelay *relay)
{
    if (!g_atomic_int_dec_and_test(&relay->ref_count))
        return;
    if (relay->listen_fd >= 0)
        close(relay->listen_fd);
    for (int i = 0; i < 2; ++i) {
        if (relay->wake_fds[i] >= 0)
            close(relay->wake_fds[i]);
    }
    g_mutex_clear(&relay->lock);
    g_free(relay->server);
    g_free(relay);
}

static void parley_relay_wake(ParleyRelay *relay)
{
    /* A full pipe already holds a wake-up. */
    ssize_t written = write(relay->wake_fds[1], "w", 1);
    (void)written;
}

static void parley_relay_record(ParleyRelay *relay, ParleyRelayEnd end)
{
    g_mutex_lock(&relay->lock);
    if (relay->end == PARLEY_RELAY_END_NONE)
        relay->end = end;
    g_mutex_unlock(&relay->lock);
}

/* Polls fds, whose first entry is the wake pipe, until one of the others
 * reports an event. FALSE when the relay must end instead: told to stop,
 * or its deadline passed (recorded as the time limit). */
static gboolean parley_relay_poll(ParleyRelay *relay, struct pollfd *fds, nfds_t count)
{
    for (;;) {
        g_mutex_lock(&relay->lock);
        const gboolean stop = relay->stop;
        const gint64 remaining_us = relay->deadline - g_get_monotonic_time();
        g_mutex_unlock(&relay->lock);
        if (stop)
            return FALSE;
        if (remaining_us <= 0) {
            parley_relay_record(relay, PARLEY_RELAY_END_TIMED_OUT);
            return FALSE;
        }
        const gint64 timeout_ms = MIN((remaining_us + 999) / 1000, (gint64)INT_MAX);
        if (poll(fds, count, (int)timeout_ms) < 0) {
            if (errno == EINTR)
                continue;
            return FALSE;
        }
        if (fds[0].revents != 0) {
            gchar drained[64];
            while (read(fds[0].fd, drained, sizeof drained) > 0) { }
        }
        for (nfds_t i = 1; i < count; ++i) {
            if (fds[i].revents != 0)
                return TRUE;
        }
    }
}

static gboolean parley_relay_would_block(void)
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

static gboolean parley_relay_same_address(const struct sockaddr_storage *a, socklen_t a_length,
    const struct sockaddr_storage *b, socklen_t b_length)
{
    return a_length == b_length && memcmp(a, b, a_length) == 0;
}

/* TRUE when the peer of client is a socket of this very process, that is
 * a socket whose own address is client's peer and whose peer is client's
 * own address. */
static gboolean parley_relay_peer_is_own(int client)
{
    struct sockaddr_storage peer, local;
    socklen_t peer_length = sizeof peer, local_length = sizeof local;
    if (getpeername(client, (struct sockaddr *)&peer, &peer_length) != 0
        || getsockname(client, (struct sockaddr *)&local, &local_length) != 0)
        return FALSE;
    GDir *fds = g_dir_open("/proc/self/fd", 0, NULL);
    if (fds == NULL)
        return FALSE;
    gboolean own = FALSE;
    const gchar *name;
    while (!own && (name = g_dir_read_name(fds)) != NULL) {
        const int fd = atoi(name);
        struct sockaddr_storage address, remote;
        socklen_t address_length = sizeof address, remote_length = sizeof remote;
        own = fd != client && getsockname(fd, (struct sockaddr *)&address, &address_length) == 0
            && parley_relay_same_address(&address, address_length, &peer, peer_length)
            && getpeername(fd, (struct sockaddr *)&remote, &remote_length) == 0
            && parley_relay_same_address(&remote, remote_length, &local, local_length);
    }
    g_dir_close(fds);
    return own;
}

/* Takes connections until one comes from this process; -1 when the relay
 * ends first. Others are closed at once. */
static int parley_relay_accept(ParleyRelay *relay)
{
    for (;;) {
        struct pollfd fds[2] = { { relay->wake_fds[0], POLLIN, 0 }, { relay->listen_fd, POLLIN, 0 } };
        if (!parley_relay_poll(relay, fds, 2))
            return -1;
        const int client = accept4(relay->listen_fd, NULL, NULL, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (parley_relay_would_block() || errno == ECONNABORTED)
                continue;
            return -1;
        }
        if (parley_relay_peer_is_own(client))
            return client;
        close(client);
    }
}

static int parley_relay_connect_address(ParleyRelay *relay, const struct addrinfo *address)
{
    const int fd = socket(
        address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol);
    if (fd < 0)
        return -1;
    if (connect(fd, address->ai_addr, address->ai_addrlen) == 0)
        return fd;
    if (errno == EINPROGRESS) {
        struct pollfd fds[2] = { { relay->wake_fds[0], POLLIN, 0 }, { fd, POLLOUT, 0 } };
        int error = 0;
        socklen_t error_length = sizeof error;
        if (parley_relay_poll(relay, fds, 2)
            && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &error_length) == 0 && error == 0)
            return fd;
    }
    close(fd);
    return -1;
}

/* Connects to the server, trying each of its addresses in turn; -1 when
 * none answers before the relay ends. The name look-up itself cannot be
 * bounded; the owner's step time-out still is. */
static int parley_relay_connect(ParleyRelay *relay)
{
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    gchar service[16];
    g_snprintf(service, sizeof service, "%u", relay->port);
    struct addrinfo *addresses = NULL;
    if (getaddrinfo(relay->server, service, &hints, &addresses) != 0)
        return -1;
    int fd = -1;
    for (const struct addrinfo *address = addresses; address != NULL && fd < 0; address = address->ai_next)
        fd = parley_relay_connect_address(relay, address);
    freeaddrinfo(addresses);
    return fd;
}

/* Moves bytes from fd into an empty buffer. FALSE at the end of the
 * stream or on an error. */
static gboolean parley_relay_fill(int fd, ParleyRelayBuffer *buffer)
{
    const ssize_t n = recv(fd, buffer->data, sizeof buffer->data, 0);
    if (n > 0) {
        buffer->length = (gsize)n;
        buffer->sent = 0;
        return TRUE;
    }
    return n < 0 && parley_relay_would_block();
}

/* Sends what the buffer holds to fd, as much as it takes now. FALSE on an
 * error. */
static gboolean parley_relay_drain(int fd, ParleyRelayBuffer *buffer)
{
    const ssize_t n = send(fd, buffer->data + buffer->sent, buffer->length - buffer->sent, MSG_NOSIGNAL);
    if (n < 0)
        return parley_relay_would_block();
    buffer->sent += (gsize)n;
    if (buffer->sent == buffer->length)
        buffer->length = buffer->sent = 0;
    return TRUE;
}

/* Forwards both ways until a side closes, the server has sent more than
 * INBANDREG_SERVER_BYTES_MAX or the relay ends. After a side's end of
 * stream, what the other side still has to receive is delivered first. */
static void parley_relay_pump(ParleyRelay *relay, int client, int server)
{
    ParleyRelayBuffer *up = g_new0(ParleyRelayBuffer, 1); /* client to server */
    ParleyRelayBuffer *down = g_new0(ParleyRelayBuffer, 1); /* server to client */
    guint64 from_server = 0;
    guint renewals = 0;
    gboolean reading = TRUE;

    while (reading || up->length > 0 || down->length > 0) {
        struct pollfd fds[3] = { { relay->wake_fds[0], POLLIN, 0 }, { client, 0, 0 }, { server, 0, 0 } };
        if (reading && up->length == 0)
            fds[1].events |= POLLIN;
        if (reading && down->length == 0)
            fds[2].events |= POLLIN;
        if (down->length > 0)
            fds[1].events |= POLLOUT;
        if (up->length > 0)
            fds[2].events |= POLLOUT;
        if (!parley_relay_poll(relay, fds, 3))
            break;

        if ((fds[1].revents & POLLIN) != 0) {
            if (!parley_relay_fill(client, up))
                reading = FALSE;
        }
        if ((fds[2].revents & POLLIN) != 0) {
            if (!parley_relay_fill(server, down))
                reading = FALSE;
            g_mutex_lock(&relay->lock);
            if (relay->renewals != renewals) {
                renewals = relay->renewals;
                from_server = 0;
            }
            g_mutex_unlock(&relay->lock);
            from_server += down->length;
            if (from_server > INBANDREG_SERVER_BYTES_MAX) {
                parley_relay_record(relay, PARLEY_RELAY_END_TOO_MUCH_DATA);
                break;
            }
        }
        if ((fds[1].revents & POLLOUT) != 0 && !parley_relay_drain(client, down))
            break;
        if ((fds[2].revents & POLLOUT) != 0 && !parley_relay_drain(server, up))
            break;
        /* A reset or failed side takes nothing more and sends nothing more. */
        if (((fds[1].revents | fds[2].revents) & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            break;
    }
    g_free(up);
    g_free(down);
}

/* The relay thread: one accepted client, one server connection, then the
 * tunnel until it ends. Closing both sockets is what tells Loudmouth. */
static gpointer parley_relay_run(gpointer data)
{
    ParleyRelay *relay = data;
    const int client = parley_relay_accept(relay);
    close(relay->listen_fd);
    relay->listen_fd = -1;
    if (client >= 0) {
        const int server = parley_relay_connect(relay);
        if (server < 0) {
            parley_relay_record(relay, PARLEY_RELAY_END_UNREACHABLE);
        } else {
            parley_relay_pump(relay, client, server);
            close(server);
        }
        close(client);
    }
    parley_relay_unref(relay);
    return NULL;
}

static gboolean parley_relay_listen(ParleyRelay *relay, GError **error)
{
    relay->listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t address_length = sizeof address;
    if (relay->listen_fd < 0 || bind(relay->listen_fd, (struct sockaddr *)&address, sizeof address) != 0
        || listen(relay->listen_fd, 1) != 0
        || getsockname(relay->listen_fd, (struct sockaddr *)&address, &address_length) != 0) {
        const int code = errno;
        g_set_error(
            error, parley_relay_error_quark(), 0, "could not listen on 127.0.0.1: %s", g_strerror(code));
        return FALSE;
    }
    relay->listen_port = ntohs(address.sin_port);
    return TRUE;
}

ParleyRelay *parley_relay_start(const gchar *server, guint port, gint64 deadline, GError **error)
{
    g_return_val_if_fail(server != NULL, NULL);

    ParleyRelay *relay = g_new0(ParleyRelay, 1);
    relay->ref_count = 1;
    relay->server = g_strdup(server);
    relay->port = port;
    relay->listen_fd = -1;
    relay->wake_fds[0] = relay->wake_fds[1] = -1;
    relay->deadline = deadline;
    g_mutex_init(&relay->lock);

    if (!parley_relay_listen(relay, error) || !g_unix_open_pipe(relay->wake_fds, FD_CLOEXEC, error)
        || !g_unix_set_fd_nonblocking(relay->wake_fds[0], TRUE, error)
        || !g_unix_set_fd_nonblocking(relay->wake_fds[1], TRUE, error)) {
        parley_relay_unref(relay);
        return NULL;
    }

    g_atomic_int_inc(&relay->ref_count);
    GThread *thread = g_thread_try_new("parley-relay", parley_relay_run, relay, error);
    if (thread == NULL) {
        parley_relay_unref(relay);
        parley_relay_unref(relay);
        return NULL;
    }
    /* Not joined: the thread ends by itself and drops its own reference. */
    g_thread_unref(thread);
    return relay;
}

void parley_relay_stop(ParleyRelay *relay)
{
    if (relay == NULL)
        return;
    g_mutex_lock(&relay->lock);
    relay->stop = TRUE;
    g_mutex_unlock(&relay->lock);
    parley_relay_wake(relay);
    parley_relay_unref(relay);
}

guint parley_relay_port(const ParleyRelay *relay)
{
    return relay->listen_port;
}

void parley_relay_set_deadline(ParleyRelay *relay, gint64 deadline)
{
    g_mutex_lock(&relay->lock);
    relay->deadline = deadline;
    g_mutex_unlock(&relay->lock);
    parley_relay_wake(relay);
}

void parley_relay_renew(ParleyRelay *relay, gint64 deadline)
{
    g_mutex_lock(&relay->lock);
    relay->deadline = deadline;
    relay->renewals++;
    g_mutex_unlock(&relay->lock);
    parley_relay_wake(relay);
}

ParleyRelayEnd parley_relay_end(ParleyRelay *relay)
{
    g_mutex_lock(&relay->lock);
    const ParleyRelayEnd end = relay->end;
    g_mutex_unlock(&relay->lock);
    return end;
}
