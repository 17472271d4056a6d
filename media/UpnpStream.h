#pragma once

#include "PacketAssembler.h"
#include "StreamSocket.h"

#include <QThread>

#include <atomic>

class StreamRing;

// Receives the framed stream straight from a camera on the local network
// ("host:port", dotted IPv4 only); sends nothing.
//
// Threads: constructed, opened and told to quit by the player's thread; run()
// and the assembler belong to the stream's thread once started.
class UpnpStream : public QThread
{
    Q_OBJECT
public:
    static constexpr int k_firstReceive = 128;
    static constexpr int k_maxReceive = 10240;

    UpnpStream(StreamRing *ring, const QString &address, QObject *parent = nullptr);
    ~UpnpStream() override;

    // 0 when connected and running, -1 otherwise.
    int open();
    void requestQuit();

    QString host() const { return m_host; }
    int port() const { return m_port; }

protected:
    void run() override;

private:
    QString m_host;
    int m_port = 0;
    StreamSocket m_socket; // receive: stream thread; shutdown: any thread
    PacketAssembler m_assembler; // stream thread (the player's thread during open())
    std::atomic<bool> m_quit { false }; // set by the owner's thread
};
