#pragma once

#include "PacketAssembler.h"
#include "StreamSocket.h"

#include <QThread>

#include <atomic>
#include <functional>

class StreamRing;

// Receives the framed stream of a local stream helper over TCP: sends
//   "GET /<path> HTTP/1.0\r\nHost: <host>\r\nUser-Agent: STREAMIO 1.0\r\n"
//   "Authorization: Bearer <session key>\r\n"   (when a key is set)
//   "\r\n"
// skips the reply head up to the first CR LF CR LF whatever its status, and
// hands every later block to its PacketAssembler. Does not reconnect. When
// the helper closes a connection that had opened, the thread ends with
// ended(); a connection that never opened (nothing listening yet, or the
// reply head never came) ends with unreachable(). Neither after requestQuit().
//
// Threads: constructed and told to quit by the player's thread; run() and
// the assembler belong to the receiver thread. Signals are emitted from the
// receiver thread.
class StreamReceiver : public QThread
{
    Q_OBJECT
public:
    // The first port of a helper pair: the one that passes unframed bytes
    // through and reports first data and the start of the relay.
    static constexpr int k_primaryHelperPort = 36184;
    static constexpr qint64 k_stopRelayBytes = 0x80000;
    static constexpr int k_bandwidthPeriodSeconds = 10;

    // The primary receiver of a pair passes unframed bytes through and reports
    // first data and the start of the relay: the one on the helper's first
    // port, 36184, unless told otherwise.
    StreamReceiver(StreamRing *ring, const QString &host, int port, const QString &path,
                   QObject *parent = nullptr);
    StreamReceiver(StreamRing *ring, const QString &host, int port, const QString &path, bool primary,
                   QObject *parent = nullptr);
    ~StreamReceiver() override;

    // From the owner's thread: ends the loop and unblocks a pending receive.
    void requestQuit();

    // The helper's session key (HelperProcess), which it requires of every
    // viewer; before start().
    void setSessionKey(const QByteArray &key) { m_sessionKey = key; }

    static QByteArray httpRequest(const QString &host, const QString &path, const QByteArray &sessionKey = {});
    // Set when run() is over, whatever the reason (any thread).
    bool hasEnded() const { return m_ended; }

    // Wall clock in whole seconds for the bandwidth period; tests inject one.
    void setSecondsClock(std::function<qint64()> clock) { m_secondsClock = std::move(clock); }

signals:
    void jv_received();
    void stop_vara();
    void update_bandwidth_statistics(int bytesPerSecond);
    void ended();
    void unreachable();

protected:
    void run() override;

private:
    bool openConnection();

    QString m_host; // at most 255 characters, fixed at construction
    int m_port;
    bool m_primary;
    QString m_path; // at most 255 characters, fixed at construction
    QByteArray m_sessionKey; // fixed before start()
    PacketAssembler m_assembler; // receiver thread
    StreamSocket m_socket; // receive: receiver thread; shutdown: any thread
    std::atomic<bool> m_quit { false }; // set by the owner's thread
    std::atomic<bool> m_ended { false }; // set by the receiver thread
    std::function<qint64()> m_secondsClock; // receiver thread after start
};
