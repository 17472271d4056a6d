/*
 * Wraps one IPv4 TCP client descriptor. connectTo() resolves the host, creates the socket and
 * connects either blocking or by polling a non-blocking connect; the owning thread then sends and
 * receives. shutdown() from another thread sets a flag and shuts the connection down, ending a
 * blocked receive or a polled connect. close() releases the descriptor, and both take m_mutex so a
 * shutdown never acts on a closed descriptor.
 */
#include "StreamSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

StreamSocket::~StreamSocket()
{
    close();
}

namespace {

// How often a time-limited connect looks at the shutdown flag.
constexpr int k_connectSliceMs = 50;

} // namespace

bool StreamSocket::isDottedIPv4(const QString &host)
{
    in_addr address;
    // inet_pton returns 1 only for valid dotted-quad IPv4 text, so a name gives false.
    return inet_pton(AF_INET, host.toLatin1().constData(), &address) == 1;
}

bool StreamSocket::connectTo(const QString &host, int port, bool allowNames, int timeoutMs)
{
    close();
    // EINVAL stays the reported error for every failure before a connect is tried, including an
    // unresolved name or a socket that cannot be made.
    m_error = EINVAL;
    if (port <= 0 || port > 65535)
        return false;
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<quint16>(port));
    const QByteArray hostText = host.toLatin1();
    if (inet_pton(AF_INET, hostText.constData(), &address.sin_addr) != 1) {
        if (!allowNames)
            return false;
        addrinfo hints;
        std::memset(&hints, 0, sizeof hints);
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (getaddrinfo(hostText.constData(), nullptr, &hints, &found) != 0 || !found)
            return false;
        // Only the first address found is used.
        address.sin_addr = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    {
        // The descriptor is published under the mutex before connecting so shutdown() can
        // interrupt the connect; a shutdown already requested ends the call here.
        QMutexLocker lock(&m_mutex);
        if (m_shutDown) {
            ::close(fd);
            return false;
        }
        m_fd = fd;
    }
    const bool connected
        = timeoutMs < 0 ? connectBlocking(fd, address) : connectWithin(fd, address, timeoutMs);
    if (!connected) {
        // Closing here leaves isOpen() false after any failed connect.
        close();
        return false;
    }
    m_error = 0;
    // Media arrives in small packets; the request should not wait for more.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

bool StreamSocket::connectBlocking(int fd, const sockaddr_in &address)
{
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result < 0 && errno == EINTR);
    m_error = result < 0 ? errno : 0;
    return result == 0;
}

// A non-blocking connect, polled in short slices so that shutdown() ends it
// as well as the time limit does; the socket is blocking again afterwards.
bool StreamSocket::connectWithin(int fd, const sockaddr_in &address, int timeoutMs)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // An immediate success skips polling and only restores the flags.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) < 0) {
        if (errno != EINPROGRESS) {
            m_error = errno;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            {
                QMutexLocker lock(&m_mutex);
                if (m_shutDown) {
                    m_error = ECANCELED;
                    return false;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                m_error = ETIMEDOUT;
                return false;
            }
            pollfd p { fd, POLLOUT, 0 };
            // Polls last at most 50 ms so the shutdown flag is checked between them; a 120 ms
            // limit polls 50, 50 and 20 ms.
            const int n = ::poll(&p, 1, int(std::min<long long>(left, k_connectSliceMs)));
            if (n > 0)
                break;
            if (n < 0 && errno != EINTR) {
                m_error = errno;
                return false;
            }
        }
        int error = 0;
        socklen_t length = sizeof error;
        // Writability only means the connect finished; SO_ERROR says whether it failed, such as
        // with ECONNREFUSED.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0 || error != 0) {
            m_error = error != 0 ? error : errno;
            return false;
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    m_error = 0;
    return true;
}

bool StreamSocket::sendAll(const char *data, std::size_t length)
{
    std::size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
        const ssize_t n = ::send(m_fd, data + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero count counts as failure, so the loop cannot spin.
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

long StreamSocket::receive(char *buffer, std::size_t length)
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<long>(n);
    }
}

bool StreamSocket::waitReadable(int timeoutMs)
{
    if (m_fd < 0)
        return false;
    pollfd p;
    p.fd = m_fd;
    p.events = POLLIN;
    p.revents = 0;
    // Timeout, error and an interrupted poll all give false.
    return ::poll(&p, 1, timeoutMs) > 0;
}

void StreamSocket::shutdown()
{
    QMutexLocker lock(&m_mutex);
    m_shutDown = true;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void StreamSocket::close()
{
    QMutexLocker lock(&m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool StreamSocket::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_fd >= 0;
}
