#pragma once

#include "CameraState.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVector>
#include <QXmlStreamAttributes>

#include <memory>

#include <QXmppClient.h>
#include <QXmppMessage.h>

class QXmppRegistrationManager;
class QXmlStreamWriter;
class StreamCamServer;
struct StreamCamOptions;
class CameraIceService;
class PreviewRelay;
class StreamTally;

struct CamSimOptions
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 5222;
    QString jid;            // six-digit user @ service domain
    QString password;
    QString caFile;         // trusted besides the system's CAs
    QString statePath;      // JSON state, rewritten after every change
    QString logPath;        // one JSON line per command received
    int alarmAfterSeconds = -1;   // one alarm this long after sign-in
    int alarmEverySeconds = 0;    // and/or one every so often (0: never)
    int rebootMs = 3000;          // offline time of a reboot
    quint16 streamPort = 0;       // helper-pair port of the test stream (0: none)
    QString pictureDir;           // root the service's web server serves; the preview relay writes below it
    int pairingWindowSeconds = 0; // a window opened at start, and by openPairingWindow()
    bool libDialect = false;      // also answers the account tool library's requests (LibDialect)
};

// A camera on the service: signs in with resource "useragent", answers the
// viewer's commands from its CameraState and tells every viewer that talked
// to it about changes. Lives on the main thread.
class CamSim : public QObject
{
    Q_OBJECT

public:
    CamSim(const CamSimOptions &options, CameraState *state, QObject *parent = nullptr);
    ~CamSim() override;

    bool start(QString *error);
    QXmppClient *client() const { return m_client; }

    // Sets a device to "on" and tells every viewer about the alarm.
    void raiseAlarm();
    // Like a camera's pairing button: for this long, any account that
    // subscribes is accepted and becomes an owner.
    void openPairingWindow(int seconds);

signals:
    void online();

public:
    // One request as it arrived.
    struct Request
    {
        QString from;              // full JID of the viewer
        QString commandClass;
        QString action;
        QList<QPair<QString, QString>> params;   // direct children of <request>, in order
        // Empty elements with attributes (timerange, im_situation, device),
        // in document order.
        QList<QPair<QString, QXmlStreamAttributes>> items;

        QString param(const char *name) const;
    };
    // Reads a request document; false for anything that is not one.
    static bool parseRequest(const QString &body, Request *request);
    // The test stream's settings; playback covers the state's recordings.
    StreamCamOptions streamOptions(bool playback) const;

private:
    using Handler = void (CamSim::*)(const Request &);
    static const QHash<QString, Handler> &handlers();

    void connectToServer();
    void onConnected();
    void onDisconnected();
    void scheduleReconnect();
    void onMessage(const QXmppMessage &message);
    void onPresence(const QXmppPresence &presence);
    bool isTrusted(const QString &bareJid) const;
    void onSubscriptionRequest(const QString &bareJid);
    void logCommand(const Request &request, const QString &outcome);

    void send(const QString &to, const QString &commandClass, const QString &document);
    void sendToPeers(const QString &commandClass, const QString &document);
    void after(int ms, std::function<void()> step);

    // Answer documents.
    QString deviceInfoDocument(const QString &action) const;
    void writeStatus(QXmlStreamWriter &w) const;
    QString capabilityDocument() const;
    static QString resultDocument(const QString &result, const QString &action = QString());
    static QString devicesDocument(const QJsonArray &devices);
    static QString pairDocument(const QString &name, const QString &status);
    QString defenceDocument() const;
    QString scenesDocument() const;
    QString weiboDocument() const;

    void setStatus(const QString &key, int value);
    // Stores one status value, answers "OK" and tells every viewer.
    void changeStatus(const Request &r, const char *key, int value);
    void statusChanged();
    void reboot(std::function<void()> whileDown = {});
    // At boot: the server the state's identity/device_server names
    // ("host" or "host:port"), if any, replaces --server/--port.
    void followDeviceServer();
    void startStream(bool playback);
    // The stream for the helpers of the account that asked (CamSimIce.cpp).
    void provideToHelpers(const Request &r, bool playback);
    void startHelperService();
    void withdrawFromHelpers();
    // stream_seek: every playback carried by the helpers jumps there.
    void seekForHelpers(const QDateTime &position);
    void stopStream();
    // The preview relay of "mob://": one picture a second to
    // <pictureDir>/camera_image/<id>/show.jpg.
    void startPreview();
    void stopPreview();

    // settings
    void onDeviceInfo(const Request &r);
    void onGetDeviceCap(const Request &r);
    void onSdFormat(const Request &r);
    void onDeviceReboot(const Request &r);
    void onSetTimezone(const Request &r);
    void onChangePassword(const Request &r);
    void onSetDeviceServer(const Request &r);
    void onFwChecking(const Request &r);
    void onFwUpdate(const Request &r);
    void onSetRecordingFtp(const Request &r);
    void onFtpInfoRequest(const Request &r);
    void onGetWirelessSitelist(const Request &r);
    void onAddWirelessProfile(const Request &r);
    void onSetPrivMode(const Request &r);
    // streamings
    void onStreamStart(const Request &r);
    void onStreamStop(const Request &r);
    void onStreamSeek(const Request &r);
    void onRecordStart(const Request &r);
    void onRecordStop(const Request &r);
    void onRecordSetup(const Request &r);
    void onRecordingDlStart(const Request &r);
    void onRecordingDlStop(const Request &r);
    void onRecordSearch(const Request &r);
    void onEncoder(const Request &r);
    void onPtz(const Request &r);
    void onLightLed(const Request &r);
    void onOsdState(const Request &r);
    void onMirrorFlip(const Request &r);
    void onFreq(const Request &r);
    // sina_weibo
    void onStartWeibo(const Request &r);
    void onStopWeibo(const Request &r);
    void onStatusWeibo(const Request &r);
    // zwave
    void onZwave(const Request &r);

    void replyResult(const Request &r, const QString &result = QStringLiteral("OK"));

    // The streams' sound (encoder "muxaudio") and the count of what they
    // sent, kept in the state's "sent" section (CamSimSound.cpp).
    void setUpSound();
    void setSound(bool on);
    // Writes the counts when they changed (always: also before any stream).
    void reportSent(bool always);

    CamSimOptions m_options;
    CameraState *m_state;                          // not owned
    QXmppClient *m_client;                         // owned
    QXmppRegistrationManager *m_registration;      // owned by m_client
    QFile m_log;
    QSet<QString> m_peers;                         // full JIDs of viewers that sent requests
    QTimer m_retry;                                // reconnection after a lost connection
    int m_retryMs = 500;
    bool m_down = false;                           // offline on purpose (reboot)
    QString m_passwordPeer;                        // viewer waiting for the second "OK"
    QTimer m_alarmTimer;
    QDeadlineTimer m_pairingUntil;                 // expired (the default): no window open
    StreamCamServer *m_stream = nullptr;
    PreviewRelay *m_preview = nullptr;             // made on the first "mob://" start
    CameraIceService *m_ice = nullptr;             // helpers' ICE sessions; null without libnice
    std::shared_ptr<StreamTally> m_tally;          // shared with every stream's worker; null without streams
    QTimer m_sentTimer;                            // reports the tally twice a second
};
