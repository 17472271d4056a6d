#pragma once

#include "ChannelRecord.h"
#include "IceLink.h"
#include "IceSignalling.h"
#include "StreamCamServer.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class QXmppClient;
class CameraIceSession;

// The camera's side of the stream helpers: after a viewer account asked for
// a stream ("jv://" stream_start or stream_recording_dl_start), that
// account's helpers may offer ICE sessions; each is answered with libnice
// and fed from one stream per account (the streaming camera's helper pair:
// jv reads its PORT, the relay receiver PORT+1, so both carry the same
// Net_Packet indices and the viewer merges them). Main thread.
class CameraIceService : public QObject
{
    Q_OBJECT

public:
    using TrustCheck = std::function<bool(const QString &bareJid)>;
    CameraIceService(QXmppClient *client, TrustCheck trusted, QObject *parent = nullptr);
    ~CameraIceService() override;

    // The account of viewer (full or bare JID) asked for this stream.
    void provide(const QString &viewer, const StreamCamOptions &options);
    // The stream is over for everybody (stream_stop, dl_stop, reboot).
    void withdrawAll();
    // Every playback provided jumps to this recorded time.
    void seek(const QDateTime &position);

private:
    struct Provided
    {
        StreamCamServer *server = nullptr; // owned
        bool playback = false;
    };
    void onSignal(const IceMessage &message);
    void reject(const IceMessage &offer, const QString &reason);

    IceSignalling *m_signalling; // owned by the client
    TrustCheck m_trusted;
    TurnServer m_turn;
    QHash<QString, Provided> m_provided; // by bare JID of the account
};

// One helper's ICE session with the camera.
class CameraIceSession : public QObject
{
    Q_OBJECT

public:
    CameraIceSession(const IceMessage &offer, IceSignalling *signalling, const TurnServer &turn,
                     StreamCamServer *server, bool playback, QObject *parent);
    ~CameraIceSession() override;

    bool start(QString *error);
    QString sid() const { return m_offer.sid; }
    QString peer() const { return m_offer.from; }
    void close(const QString &why);

private:
    void onGathered(const QString &sdp);
    void onConnected();
    void openBridge();
    void pump();
    void onReceived(const QByteArray &bytes);
    void sendProgress(qint64 clockMs);

    IceMessage m_offer;
    IceSignalling *m_signalling;
    IceLink m_link;
    QPointer<StreamCamServer> m_server; // the account's stream; null for the sending direction
    bool m_playback;
    QTcpSocket m_bridge;                // from the stream's helper-pair port
    bool m_headSkipped = false;
    QByteArray m_head;
    bool m_ended = false;
    QTimer m_linger;                    // after End: how long the helper has to take the rest
    ChannelDecoder m_decoder;           // what the helper sends
    qint64 m_talkBytes = 0;
    bool m_closed = false;
};
