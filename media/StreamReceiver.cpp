/*
 * Runs one connection per thread. openConnection connects, sends the request built by httpRequest
 * and skips the reply head. run then receives repeatedly into the assembler's write window and
 * reports each count with feed. For the primary receiver it also signals first data and, once, the
 * end of the relay, and every receiver reports its byte rate per period. requestQuit sets m_quit
 * and shuts the socket down from the owner's thread, which unblocks a receive in progress.
 */
#include "StreamReceiver.h"

#include <QDateTime>
#include <QDebug>

namespace {

// The original fields are 256-byte text buffers; longer texts are cut.
constexpr int k_textField = 255;

} // namespace

// The primary role follows from the port alone.
StreamReceiver::StreamReceiver(StreamRing *ring, const QString &host, int port, const QString &path,
                               QObject *parent)
    : StreamReceiver(ring, host, port, path, port == k_primaryHelperPort, parent)
{
}

StreamReceiver::StreamReceiver(StreamRing *ring, const QString &host, int port, const QString &path, bool primary,
                               QObject *parent)
    : QThread(parent)
    , m_host(host.left(k_textField))
    , m_port(port)
    , m_primary(primary)
    , m_path(path.left(k_textField))
    , m_assembler(ring, primary)
    , m_secondsClock([] { return QDateTime::currentSecsSinceEpoch(); })
{
}

StreamReceiver::~StreamReceiver()
{
    // The thread is stopped and joined here, so run() never outlives the socket and assembler it
    // uses.
    requestQuit();
    wait();
}

void StreamReceiver::requestQuit()
{
    m_quit = true;
    m_socket.shutdown();
}

QByteArray StreamReceiver::httpRequest(const QString &host, const QString &path, const QByteArray &sessionKey)
{
    QString p = path;
    // The format adds its own slash, so "/live" and "live" both give "GET /live".
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    QByteArray request = QStringLiteral("GET /%1 HTTP/1.0\r\nHost: %2\r\nUser-Agent: %3\r\n")
                             .arg(p, host, QStringLiteral("STREAMIO 1.0"))
                             .toLatin1();
    if (!sessionKey.isEmpty())
        request += "Authorization: Bearer " + sessionKey + "\r\n";
    return request + "\r\n";
}

bool StreamReceiver::openConnection()
{
    if (!m_socket.connectTo(m_host, m_port, true))
        return false;
    const QByteArray request = httpRequest(m_host, m_path, m_sessionKey);
    if (!m_socket.sendAll(request.constData(), static_cast<size_t>(request.size()))) {
        m_socket.close();
        return false;
    }
    // The reply head is read a byte at a time so that no byte of the framed
    // stream behind it is taken; its status line is not examined.
    quint32 last4 = 0;
    // last4 holds the last four bytes received. A connection that closes before the blank line
    // counts as a failure to open.
    while (last4 != 0x0D0A0D0A) {
        char c;
        if (m_socket.receive(&c, 1) <= 0) {
            m_socket.close();
            return false;
        }
        last4 = (last4 << 8) | static_cast<uchar>(c);
    }
    return true;
}

void StreamReceiver::run()
{
    if (!openConnection()) {
        m_ended = true;
        if (!m_quit)
            emit unreachable();
        return;
    }
    // If quit was requested while connecting, the receiver ends without any signal.
    if (m_quit) {
        m_socket.close();
        qDebug("stream quit 2 port: %d!!!!!!!!!", m_port);
        m_ended = true;
        return;
    }
    bool closedByHelper = false;
    const bool primary = m_primary;
    bool firstDataSeen = false;
    bool stopRelaySent = false;
    qint64 primaryBytes = 0;
    qint64 periodBytes = 0;
    qint64 periodStart = -1;
    while (!m_quit) {
        int window = 0;
        char *target = m_assembler.writeWindow(&window);
        // When the assembler has no room, nothing is read and the loop waits 500 ms. A quit is
        // still noticed within one such wait.
        if (window < 1) {
            msleep(500);
            continue;
        }
        const long n = m_socket.receive(target, static_cast<size_t>(window));
        if (n <= 0) {
            qDebug("stream quit !!!!");
            closedByHelper = true;
            break;
        }
        if (primary) {
            if (!firstDataSeen) {
                firstDataSeen = true;
                emit jv_received();
            }
            // Checked before this block is counted, so stop_vara comes on the first receive after
            // more than k_stopRelayBytes have arrived, and only once.
            if (primaryBytes > k_stopRelayBytes && !stopRelaySent) {
                stopRelaySent = true;
                emit stop_vara();
            }
            primaryBytes += n;
        }
        const qint64 now = m_secondsClock();
        if (periodStart < 0)
            periodStart = now;
        periodBytes += n;
        // Reported on the first receive at least 10 s after the period began. The total is divided
        // by the period length: 5,000,000 bytes gives 500,000.
        if (now - periodStart >= k_bandwidthPeriodSeconds) {
            emit update_bandwidth_statistics(static_cast<int>(periodBytes / k_bandwidthPeriodSeconds));
            periodBytes = 0;
            periodStart = now;
        }
        // Tells the assembler how many bytes of its window were filled.
        m_assembler.feed(static_cast<int>(n));
    }
    m_socket.close();
    qDebug("stream quit 2 port: %d!!!!!!!!!", m_port);
    // Set before ended(), so that the owner sees this receiver done.
    m_ended = true;
    if (closedByHelper && !m_quit)
        emit ended();
}
