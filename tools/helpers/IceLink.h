#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

typedef struct _NiceAgent NiceAgent;

// A TURN server and the credentials to allocate a relay on it.
struct TurnServer
{
    QString host; // dotted IPv4 address
    quint16 port = 0;
    QString user;
    QString password;

    bool isSet() const { return !host.isEmpty() && port != 0; }
    // ORVANE_TURN_SERVER (host:port) and the file ORVANE_TURN_CREDENTIALS
    // names (first line user, second line password): written by sim/stack.
    static TurnServer fromEnvironment(QString *error);
};

struct IceSettings
{
    bool controlling = true; // the offerer controls; the answerer does not
    bool relayOnly = false;  // only relay candidates: the stream must cross the TURN server
    TurnServer turn;
    // Local address to gather host candidates on; loopback is ignored by
    // libnice unless named.
    QString localAddress = QStringLiteral("127.0.0.1");
};

// One reliable (pseudo-TCP over UDP) ICE stream with libnice, one
// component. Lives on the main thread, whose Qt event loop must be the
// GLib one: libnice's callbacks run from GLib's default context.
//
//   start() -> gatheringDone(sdp) -> [exchange descriptions] ->
//   setRemoteDescription(peer sdp) -> connected() -> send()/received()
//
// Descriptions are libnice's SDP text (credentials and candidates). The
// peer is never told that the stream ended: the payload carries its own end
// marker, and close() releases the stream and any TURN allocation.
class IceLink : public QObject
{
    Q_OBJECT

public:
    explicit IceLink(const IceSettings &settings, QObject *parent = nullptr);
    ~IceLink() override;

    bool start(QString *error);
    QString localDescription() const { return m_localSdp; }
    bool setRemoteDescription(const QString &sdp, QString *error);

    // Queues bytes for the peer; they go out as the transport takes them.
    void send(const QByteArray &bytes);
    qint64 pendingBytes() const { return m_out.size() - m_outOffset; }
    bool isConnected() const { return m_connected; }
    // "host", "srflx", "prflx" or "relay" for the local and remote sides of
    // the selected pair; empty before a pair is selected.
    QString localPairType() const { return m_localType; }
    QString remotePairType() const { return m_remoteType; }
    // Releases the stream (and the TURN allocation) without blocking; closed() follows.
    void close();

signals:
    void gatheringDone(const QString &sdp);
    void connected();
    void failed(const QString &reason);
    void received(const QByteArray &bytes);
    // Everything queued has been handed to the transport.
    void drained();
    void closed();

private:
    static void onGatheringDone(NiceAgent *agent, unsigned stream, void *self);
    static void onStateChanged(NiceAgent *agent, unsigned stream, unsigned component, unsigned state, void *self);
    static void onSelectedPair(NiceAgent *agent, unsigned stream, unsigned component, void *local, void *remote,
                               void *self);
    static void onWritable(NiceAgent *agent, unsigned stream, unsigned component, void *self);
    static void onReceive(NiceAgent *agent, unsigned stream, unsigned component, unsigned length, char *bytes,
                          void *self);
    void flush();
    void release();

    IceSettings m_settings;
    NiceAgent *m_agent = nullptr; // owned; released through close()
    unsigned m_stream = 0;
    QString m_localSdp;
    QByteArray m_out;      // queued for the peer, from m_outOffset on
    qint64 m_outOffset = 0;
    bool m_connected = false;
    bool m_failed = false;
    QString m_localType;
    QString m_remoteType;
};
