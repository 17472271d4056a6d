/*
 * Serves a recorded stream again and records it in the first place. record connects to a helper as
 * a client, drops the reply head and gathers the content until the caller's test passes or a time
 * limit runs out. start binds two neighbouring loopback ports and a stop pipe, then runs serve on
 * its own thread. serve polls the pipe, both listeners and both clients, answers each request head
 * with a fixed reply, and sends the chunks on the first port at their offsets from that reply. The
 * destructor wakes serve through the pipe and joins it before it closes any descriptor.
 */
#include "StreamReplay.h"

#include "ChildProcess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sent once to each request on either port when its head is complete; sending sizeof minus one
// leaves out the terminating NUL.
const char k_replyHead[] = "HTTP/1.0 200 OK\r\n"
                           "Content-Type: application/octet-stream\r\n"
                           "Cache-Control: no-cache\r\n"
                           "\r\n";
// Limit for a head that has no blank line yet: a request head in serve or a reply head in record
// that grows past this ends its connection.
constexpr size_t k_maxRequestHead = 4096;

sockaddr_in loopback(int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int listenOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(port);
    // On any failure the socket is closed, so a caller gets either a listening descriptor or -1
    // with nothing left open.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Loops because send may take fewer bytes than asked. MSG_NOSIGNAL turns a closed peer into an
// error return instead of SIGPIPE. On false an unknown part may already have gone out.
bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

bool StreamReplay::record(int port, double checkSeconds, double limitSeconds,
                          const std::function<bool(const std::string &)> &enough, std::string *content,
                          std::string *error)
{
    content->clear();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(port);
    const std::string request = "GET /xxx.mkv HTTP/1.0\r\n\r\n";
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || !sendAll(fd, request.data(), request.size())) {
        *error = "cannot reach the camera";
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    std::string head;
    const double startMs = ChildProcess::monotonicMs();
    // enough is first asked checkSeconds after the start, then checkSeconds after each asking, not
    // at every receive.
    double checkMs = startMs + checkSeconds * 1e3;
    bool headRead = false;
    bool done = false;
    for (;;) {
        const double now = ChildProcess::monotonicMs();
        if (now >= checkMs) {
            checkMs = now + checkSeconds * 1e3;
            if ((done = enough(*content)))
                break;
        }
        // poll sleeps until the next check or the limit, whichever comes first; with checks every
        // 2 s and a 10 s limit, the first wait at the start is 2000 ms.
        const int left = int(std::min(checkMs, startMs + limitSeconds * 1e3) - now);
        // Reaching the limit ends the loop without a last call to enough, so content that arrived
        // after the last check does not count.
        if (now >= startMs + limitSeconds * 1e3)
            break;
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, left) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // The peer closed or failed; done stays false unless an earlier check already passed.
        if (n <= 0)
            break;
        std::string bytes(buffer, size_t(n));
        // The reply head may be split over receives. Bytes are gathered until the blank line, and
        // whatever follows it in the same receive is the first content.
        if (!headRead) {
            head += bytes;
            const size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (head.size() > k_maxRequestHead)
                    break;
                continue;
            }
            bytes = head.substr(end + 4);
            headRead = true;
        }
        *content += bytes;
    }
    ::close(fd);
    // For example "the camera sent too little in time, 5000 bytes in 10003 ms"; an empty content
    // gets its own wording.
    if (!done)
        *error = (content->empty() ? std::string("the camera sent no content")
                                   : "the camera sent too little in time, " + std::to_string(content->size()) + " bytes")
                 + " in " + std::to_string(int(ChildProcess::monotonicMs() - startMs)) + " ms";
    return done;
}

StreamReplay::~StreamReplay()
{
    // The byte wakes serve's poll. Joining before the descriptors are closed keeps the thread from
    // polling a closed one. Without a thread, from a failed or missing start, only the descriptors
    // are closed.
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stop[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : { m_listen[0], m_listen[1], m_stop[0], m_stop[1] }) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool StreamReplay::start(std::string *error)
{
    // A free port whose successor is free too.
    for (int attempt = 0; attempt < 50 && m_port < 0; ++attempt) {
        // Each attempt lets the kernel pick a port and then tries its successor. If that fails,
        // the first is closed and another is drawn, up to 50 times. A failure of the first listen
        // ends the search at once. Port 65535 has no successor.
        m_listen[0] = listenOn(0);
        sockaddr_in bound {};
        socklen_t size = sizeof bound;
        if (m_listen[0] < 0 || ::getsockname(m_listen[0], reinterpret_cast<sockaddr *>(&bound), &size) != 0)
            break;
        const int port = ntohs(bound.sin_port);
        m_listen[1] = port < 65535 ? listenOn(port + 1) : -1;
        if (m_listen[1] >= 0) {
            m_port = port;
        } else {
            ::close(m_listen[0]);
            m_listen[0] = -1;
        }
    }
    // The stop pipe is made only once both ports are held; its failure gets the same message.
    if (m_port < 0 || ::pipe2(m_stop, O_CLOEXEC) != 0) {
        *error = "no free pair of ports";
        return false;
    }
    // The thread reads m_chunks through a reference, so the vector given to the constructor must
    // outlive the replay.
    m_thread = std::thread([this] { serve(); });
    return true;
}

void StreamReplay::serve()
{
    // Slot 0 is PORT, which carries the stream; slot 1 is PORT+1, which only gets the reply head.
    int client[2] = { -1, -1 };
    std::string head[2];
    bool answered[2] = { false, false };
    double startMs = -1; // when PORT's reply went out: the content's time 0
    // Index of the next chunk due on slot 0.
    size_t next = 0;
    // Resets a slot. Dropping slot 0 also stops the pacing until a new client on PORT is answered.
    auto drop = [&](int slot) {
        if (client[slot] >= 0)
            ::close(client[slot]);
        client[slot] = -1;
        head[slot].clear();
        answered[slot] = false;
        if (slot == 0)
            startMs = -1;
    };
    for (;;) {
        pollfd fds[5] = { { m_stop[0], POLLIN, 0 }, { m_listen[0], POLLIN, 0 }, { m_listen[1], POLLIN, 0 },
                          { client[0], POLLIN, 0 }, { client[1], POLLIN, 0 } };
        // While the stream runs, poll sleeps until the next chunk is due. With the reply at 1000
        // ms, a chunk at atMs 40 and now at 1030, that is 10 ms; a late chunk gives 0. Otherwise
        // 100 ms.
        int timeout = 100;
        if (startMs >= 0 && next < m_chunks.size())
            timeout = std::max(0, int(startMs + m_chunks[next].atMs - ChildProcess::monotonicMs()));
        ::poll(fds, 5, timeout);
        // Any event on the pipe, hang-up included, ends serving.
        if (fds[0].revents)
            break;
        for (int slot = 0; slot < 2; ++slot) {
            if (fds[1 + slot].revents & POLLIN) {
                // A new connection replaces the slot's client and closes the old one, which keeps
                // one client per port.
                const int fd = ::accept4(m_listen[slot], nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    drop(slot);
                    client[slot] = fd;
                }
            }
            // The descriptor check skips events from a client that accept has just replaced in
            // this pass.
            if (fds[3 + slot].revents && client[slot] >= 0 && fds[3 + slot].fd == client[slot]) {
                char buffer[4096];
                const ssize_t n = ::recv(client[slot], buffer, sizeof buffer, 0);
                if (n <= 0) {
                    drop(slot);
                    continue;
                }
                if (answered[slot])
                    continue; // a camera ignores what follows the request
                head[slot].append(buffer, size_t(n));
                if (head[slot].find("\r\n\r\n") == std::string::npos) {
                    if (head[slot].size() > k_maxRequestHead)
                        drop(slot);
                    continue;
                }
                // Only the first complete head is answered; later bytes are read and ignored.
                answered[slot] = true;
                if (!sendAll(client[slot], k_replyHead, sizeof k_replyHead - 1)) {
                    drop(slot);
                } else if (slot == 0) {
                    // Answering PORT restarts the content from chunk 0, with time 0 set to now.
                    startMs = ChildProcess::monotonicMs();
                    next = 0;
                }
            }
        }
        // Sends every chunk already due, so a late wake-up catches up instead of shifting later
        // chunks.
        while (startMs >= 0 && next < m_chunks.size()
               && ChildProcess::monotonicMs() >= startMs + m_chunks[next].atMs) {
            const std::string &bytes = m_chunks[next++].bytes;
            if (!sendAll(client[0], bytes.data(), bytes.size()))
                drop(0);
        }
    }
    // Both clients are closed here; the listeners and the pipe are closed by the destructor.
    drop(0);
    drop(1);
}
