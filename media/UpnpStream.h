#pragma once

#include "PacketAssembler.h"
#include "StreamSocket.h"

#include <QThread>

#include <atomic>

class StreamRing;

// Receives the framed stream straight from a camera on the local network
// ("host:port", dotted IPv4 only); sends nothing.
//
// open() only checks the address and starts the thread: connecting and
// waiting for the first bytes happen there, within the open limit (5 s), so
// the caller's thread (the GUI) never waits on the network. The thread tells
// its owner how it went: opened() when the first bytes are in, failed() when
// the camera cannot be reached or stays silent, ended() when the camera
// closes a stream that had opened. Nothing is reported after requestQuit().
//
// Threads: constructed, opened and told to quit by the player's thread; run()
// and the assembler belong to the stream's thread. Signals are emitted from
// the stream's thread.
class UpnpStream : public QThread
{
    Q_OBJECT
public:
    static constexpr int k_firstReceive = 128;
    static constexpr int k_maxReceive = 10240;
    static constexpr int k_openLimitMs = 5000; // connect and first bytes, together

    UpnpStream(StreamRing *ring, const QString &address, QObject *parent = nullptr);
    ~UpnpStream() override;

    // 0 when the thread was started, -1 when the address is not a dotted
    // IPv4 address and a port. The outcome follows as opened() or failed().
    int open();
    void requestQuit();
    // Before open(): the time allowed to connect and get the first bytes.
    void setOpenLimit(int ms) { m_openLimitMs = ms; }
    // Set when run() is over, whatever the reason (any thread).
    bool hasEnded() const { return m_ended; }

    QString host() const { return m_host; }
    int port() const { return m_port; }

signals:
    void opened();
    void failed(const QString &reason);
    void ended();

protected:
    void run() override;

private:
    bool openStream();
    bool receiveStream();

    QString m_host;
    int m_port = 0;
    int m_openLimitMs = k_openLimitMs; // fixed before open()
    StreamSocket m_socket; // receive: stream thread; shutdown: any thread
    PacketAssembler m_assembler; // stream thread
    std::atomic<bool> m_quit { false }; // set by the owner's thread
    std::atomic<bool> m_ended { false }; // set by the stream thread
};
