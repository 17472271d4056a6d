#pragma once

#include "ChannelRecord.h"
#include "IceLink.h"
#include "IceSignalling.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QXmppClient.h>

struct HelperConfig
{
    enum class Kind {
        Jingle,        // jv: the camera's stream over ICE, any path
        RelayReceiver, // VARA_Reciever: the camera's stream through the TURN relay only
        RelaySender,   // VARA_sender: the sending direction to the camera, through the relay
    };
    Kind kind = Kind::Jingle;
    QString jid;      // the account, bare
    QString password;
    QString server;   // XMPP host
    quint16 xmppPort = 5222;
    QString caFile;   // trusted besides the system's CAs
    QString camera;   // bare JID
    quint16 localPort = 0;
    QString logPath;  // debug log; empty: standard error only
    TurnServer turn;
    QByteArray sessionKey; // a viewer's request must carry it (bytes as given)
    static constexpr int k_minSessionKey = 16;

    QString name() const;
    bool relayOnly() const { return kind != Kind::Jingle; }
    bool sending() const { return kind == Kind::RelaySender; }
};

// One helper run: signs in as the account, offers an ICE stream to the
// camera, and bridges it to the viewer on a local TCP port: the camera's
// stream out to the viewer ("GET ..." with the session key, then the
// Net_Packet stream), or the viewer's bytes in to the camera (sending
// direction). Status datagrams go to the viewer as lines on standard
// output. Main thread.
class HelperSession : public QObject
{
    Q_OBJECT

public:
    explicit HelperSession(const HelperConfig &config, QObject *parent = nullptr);
    ~HelperSession() override;

    bool start(QString *error);
    // EXIT: tells the camera, releases the ICE stream, signs out; finished(0) follows.
    void shutdown();

signals:
    void finished(int exitCode);

private:
    void log(const QString &text);
    void sessionStatus(int status);
    void sendStatus(const QByteArray &datagram);
    bool hasSessionKey(const QByteArray &head) const;
    void onXmppConnected();
    void onXmppDisconnected();
    void onPresence(const QXmppPresence &presence);
    void maybeOffer();
    void offer();
    void onGathered(const QString &sdp);
    void onSignal(const IceMessage &message);
    void onIceConnected();
    void onIceFailed(const QString &reason);
    void onIceData(const QByteArray &bytes);
    void onRecord(const ChannelRecord &record);
    void dropLink(bool tellCamera);
    void retryLater(const QString &why);
    void onLocalConnection();
    void acceptViewer(QTcpSocket *socket);
    void forwardTalk();
    void toViewers(const QByteArray &bytes);
    void closeViewers();
    QString cameraJid() const;

    HelperConfig m_config;
    QXmppClient m_client;
    IceSignalling *m_signalling; // owned by m_client
    QTcpServer m_server;
    QFile m_logFile;
    QElapsedTimer m_clock;

    IceLink *m_link = nullptr;   // the current ICE stream; null between attempts
    QString m_sid;
    ChannelDecoder m_decoder;
    QTimer m_answerTimer;        // the camera's answer is due
    QTimer m_retryTimer;
    int m_attempts = 0;
    bool m_wasOnline = false;
    bool m_offered = false;      // the first offer went out; retries follow on their own
    bool m_ended = false;        // the camera's range is complete or it closed
    bool m_shuttingDown = false;
    int m_lastStatus = -1;

    // Local connections: those that asked for the stream, or (sending) those whose bytes go to the camera.
    QList<QPointer<QTcpSocket>> m_viewers;
    QByteArray m_backlog;                  // stream that arrived before the first viewer
    bool m_backlogDropped = false;
    QString m_downloadPath;                // last download file, for the final datagram
    QString m_rangeEnd;
};
