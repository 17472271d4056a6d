#include "UpnpStream.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// How often the wait for the first bytes looks at the quit flag.
constexpr int k_pollMs = 100;

} // namespace

UpnpStream::UpnpStream(StreamRing *ring, const QString &address, QObject *parent)
    : QThread(parent)
    , m_assembler(ring, true)
{
    const QStringList parts = address.split(QLatin1Char(':'));
    m_host = parts.value(0);
    m_port = parts.value(1).toInt();
}

UpnpStream::~UpnpStream()
{
    requestQuit();
    wait();
}

int UpnpStream::open()
{
    if (m_port <= 0 || m_port > 65535 || !StreamSocket::isDottedIPv4(m_host)) {
        qDebug("Can not connect");
        return -1;
    }
    start(QThread::InheritPriority);
    return 0;
}

void UpnpStream::requestQuit()
{
    m_quit = true;
    m_socket.shutdown();
}

void UpnpStream::run()
{
    bool closedByCamera = false;
    if (openStream()) {
        emit opened();
        closedByCamera = receiveStream();
    }
    m_socket.close();
    qDebug("upnp stream quit 2 !!!!!!!!!");
    // Set before ended(), so that the owner sees this writer done.
    m_ended = true;
    if (closedByCamera && !m_quit)
        emit ended();
}

// Connects and takes the first bytes, both within the open limit. False
// after reporting failed() (unless asked to quit).
bool UpnpStream::openStream()
{
    QElapsedTimer clock;
    clock.start();
    const QString where = QStringLiteral("%1:%2").arg(m_host).arg(m_port);
    const QString limit = QString::number(m_openLimitMs / 1000.0);
    auto fail = [&](const QString &reason) {
        if (m_quit)
            return false;
        qDebug("Can not connect");
        emit failed(reason);
        return false;
    };
    if (!m_socket.connectTo(m_host, m_port, false, m_openLimitMs)) {
        if (m_socket.error() == ETIMEDOUT)
            return fail(QStringLiteral("%1 did not answer within %2 s").arg(where, limit));
        return fail(QStringLiteral("cannot connect to %1: %2")
                        .arg(where, QString::fromLocal8Bit(std::strerror(m_socket.error()))));
    }
    for (;;) {
        if (m_quit)
            return false;
        const qint64 left = m_openLimitMs - clock.elapsed();
        if (left <= 0)
            return fail(
                QStringLiteral("%1 accepted the connection but sent nothing within %2 s").arg(where, limit));
        if (!m_socket.waitReadable(int(std::min<qint64>(left, k_pollMs))))
            continue;
        int window = 0;
        char *target = m_assembler.writeWindow(&window);
        const long n = window > 0
            ? m_socket.receive(target, static_cast<size_t>(std::min(window, k_firstReceive)))
            : 0;
        if (n <= 0)
            return fail(QStringLiteral("%1 closed the connection before sending anything").arg(where));
        m_assembler.feed(static_cast<int>(n));
        return true;
    }
}

// True when the camera closed the stream, false when asked to quit.
bool UpnpStream::receiveStream()
{
    while (!m_quit) {
        int window = 0;
        char *target = m_assembler.writeWindow(&window);
        if (window <= k_maxReceive) {
            // The ring is nearly full: let the decoder catch up.
            msleep(100);
            continue;
        }
        // Waiting on the socket itself (instead of sleeping between short
        // polls) hands a frame on as soon as it arrives; requestQuit() wakes
        // the wait by shutting the socket down.
        if (!m_socket.waitReadable(100))
            continue;
        const long n = m_socket.receive(target, k_maxReceive);
        if (n <= 0) {
            qDebug("upnp stream quit !!!!");
            return true;
        }
        m_assembler.feed(static_cast<int>(n));
    }
    return false;
}
