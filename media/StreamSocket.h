#pragma once

#include <QMutex>
#include <QString>

#include <cstddef>

struct sockaddr_in;

// A blocking TCP client socket over POSIX sockets: the small layer that the
// stream transports use in place of the Windows socket calls.
//
// The descriptor is owned by the receiving thread, which connects, receives and
// closes. shutdown() may be called from any other thread (the owner of the
// receiver) to end a receive that is blocked: it shuts the connection down,
// so the blocked receive returns 0 at once. m_mutex guards the descriptor
// against the close/shutdown race.
class StreamSocket
{
public:
    StreamSocket() = default;
    ~StreamSocket();
    StreamSocket(const StreamSocket &) = delete;
    StreamSocket &operator=(const StreamSocket &) = delete;

    // Resolves host (a dotted IPv4 address, or a name when allowNames) and
    // connects. Returns false on any failure, leaving the socket closed and
    // the reason in error(). With timeoutMs >= 0 the connect gives up after
    // that many ms (error() ETIMEDOUT) or when shutdown() is called;
    // otherwise it waits as long as the system does.
    bool connectTo(const QString &host, int port, bool allowNames, int timeoutMs = -1);
    // errno of the last failed connectTo().
    int error() const { return m_error; }
    static bool isDottedIPv4(const QString &host);
    // Sends every byte, continuing partial sends. False on failure.
    bool sendAll(const char *data, std::size_t length);
    // One blocking receive: the byte count, 0 when the peer closed or the
    // socket was shut down, below 0 on error.
    long receive(char *buffer, std::size_t length);
    // Waits at most timeoutMs for the socket to become readable.
    bool waitReadable(int timeoutMs);
    // From any thread: unblocks a pending receive and makes later ones fail.
    void shutdown();
    void close();
    bool isOpen() const;

private:
    bool connectBlocking(int fd, const sockaddr_in &address);
    bool connectWithin(int fd, const sockaddr_in &address, int timeoutMs);

    mutable QMutex m_mutex;
    int m_fd = -1; // guarded by m_mutex for shutdown/close; read unlocked by the owning thread
    bool m_shutDown = false; // guarded by m_mutex
    int m_error = 0; // owning thread
};
