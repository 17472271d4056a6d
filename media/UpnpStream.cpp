#include "UpnpStream.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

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
    if (!m_socket.connectTo(m_host, m_port, false)) {
        qDebug("Can not connect");
        return -1;
    }
    int window = 0;
    char *target = m_assembler.writeWindow(&window);
    const long n = window > 0 ? m_socket.receive(target, static_cast<size_t>(std::min(window, k_firstReceive))) : 0;
    if (n <= 0) {
        m_socket.close();
        return -1;
    }
    m_assembler.feed(static_cast<int>(n));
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
            break;
        }
        m_assembler.feed(static_cast<int>(n));
    }
    m_socket.close();
    qDebug("upnp stream quit 2 !!!!!!!!!");
}
