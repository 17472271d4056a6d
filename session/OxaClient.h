#pragma once

#include "BCP.h"
#include "ReconnectSchedule.h"
#include "SessionTypes.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <utility>

#include <QXmppClient.h>

class QXmppPresence;
class ServerQuery;
struct QueryReply;
class CJingleView;
class CVaraView;
class StreamChannel;

// The viewer's one facade over the XMPP session: server selection, sign-in
// and sign-out, the camera directory, and relays of every camera answer as
// a signal whose name begins with On. Lives on the GUI thread.
class OxaClient : public QObject
{
    Q_OBJECT

public:
    explicit OxaClient(QObject *parent = nullptr);
    ~OxaClient() override;

    // Sign-in with a server query: the query endpoint names the XMPP server
    // and domain of the account's user part. Returns at once; the outcome
    // is OnConnected or OnError. A call while the query of an earlier one
    // is still out is ignored (the first login goes on).
    void login(const QString &account, const QString &password, const QString &resource);
    // Sign-in to a known host (after a registration, a binding, a
    // remembered Weibo account).
    void loginWithHost(const QString &jid, const QString &password, const QString &resource,
                       const QString &host);
    // Ends the session, or the sign-in under way (its query included), and
    // any pending reconnection.
    void logout();

    QString jid() const { return m_jid; }
    QString password() const { return m_password; }
    QString server() const { return m_server; }
    QString domain() const { return m_domain; }
    QString update() const { return m_update; }

    BCP *bcp() const { return m_bcp; }
    QXmppClient *xmppClient() const { return m_client; }

    // The keep-alive ping (30 s) and how long to wait for its answer.
    void setKeepAlive(int intervalSeconds, int timeoutSeconds);

    // Reconnection after a lost session (tests shorten the times).
    void setReconnectPolicy(const ReconnectSchedule::Policy &policy) { m_schedule.setPolicy(policy); }
    ConnectionState connectionState() const { return m_state; }
    // The wait before the scheduled attempt, while Reconnecting.
    int reconnectDelayMs() const { return m_retryDelayMs; }
    // The server query of login() (its time limit can be set).
    ServerQuery *serverQuery() const { return m_query; }

    // --- Camera commands ----------------------------------------------
    // The one way the windows send a camera command: any send operation of
    // the codec with its arguments, e.g.
    //   client->command(&BCP::sendSetPrivMode, jid, QStringLiteral("1"));
    // Fire and forget; answers arrive as the On... signals.
    template <typename... Params, typename... Args>
    void command(void (BCP::*operation)(const QString &, Params...), const QString &jid, Args &&...args)
    {
        (m_bcp->*operation)(jid, std::forward<Args>(args)...);
    }
    // The camera's record. When there is none yet the camera is asked for
    // it (device_info) and null is returned; the record follows with
    // OnDeviceStatusChanged.
    DeviceRecord *deviceRecord(const QString &jid);

    // --- Camera directory ---------------------------------------------
    PresenceMap presences(const QString &bareJid) const;
    // The contacts of the account's roster, as received so far.
    QStringList rosterJids() const;
    void addCamera(const QString &server, const QString &camera, const QString &password,
                   const QString &group, const QString &displayName);
    void removeCamera(const QString &bareJid);
    void registerAccount(const QString &server, const QString &name, const QString &password,
                         const QString &email);
    void cameraInfoOnArrival(const QString &bareJid);
    // Moves a camera to another XMPP server, named "host" or "host:port".
    // The account tool first makes sure the camera's account signs in there
    // (registering it there when it does not); then the camera is told its
    // new server (set_device_server) and restarts (device_reboot), after
    // which it signs in at the new server. Ends with
    // OnServerChangeProcessFinished: 0, or -1 with nothing sent to the
    // camera. A second call before the first ends replaces it.
    void changeCameraServer(const QString &camera, const QString &server, const QString &password);
    // The account tool; the application directory's "inbandreg" unless set.
    void setAccountToolPath(const QString &path) { m_accountTool = path; }
    QString accountToolPath() const;

    // --- Stream requests (OxaClientStreams.cpp) -------------------------
    // The session's first stream channel, on the fixed local port pair:
    // these act on it, and its helper status and refusals come out as
    // OnSessionStatusChanged and OnStreamRefused.
    int RequestLiveViewStream(const QString &camera, const QString &extra, bool helperSwitch);
    int StopLiveViewStream(const QString &camera);
    int RequestRemotePlaybackStream(const QString &camera, const QString &startTime, const QString &endTime);
    int StopRemotePlaybackStream(const QString &camera);
    int RequestLiveMsrsRelayStream(const QString &camera);
    int StopLiveMsrsRelayStream(const QString &camera);
    int RequestVaraStart(const QString &camera);
    int RequestVaraSenderStart(const QString &camera);
    int RequestZwaveSend(const QString &camera, const QString &type, const QString &parameter);
    QString streamingCamera() const;
    // The first port of the local stream pair the helper offers the
    // stream on (36184); a second viewer or a test picks another.
    void setHelperPort(int port);
    int helperPort() const;
    QString zwaveCamera() const { return m_zwaveCamera; }
    CJingleView *jingleView() const;
    CVaraView *varaView() const;
    StreamChannel *primaryChannel() const { return m_primary; }
    // A channel of its own for a further camera watched at the same time:
    // its helpers listen on free local ports. The session owns it; a
    // log-out stops it; closeChannel() stops and deletes it.
    StreamChannel *openChannel();
    void closeChannel(StreamChannel *channel);

    // Diagnostic line "[date-time]:[operation][text]" on the debug output.
    static QString logLine(const QString &operation, const QString &text);

signals:
    void OnError(ERROR_TYPE_CODE code);
    void OnDisconnected();
    void OnConnected();
    // "connecting", "reconnecting in N s" (secondsUntilRetry), "online", or
    // offline for good (after a log-out or a refusal that no retry mends).
    void OnConnectionStateChanged(ConnectionState state, int secondsUntilRetry);
    void OnRosterReceive();
    void OnRosterChanged(const QString &jid);
    void OnPresenceChanged(const QString &bareJid, const QString &resource);
    void OnDeviceStatusChanged(const QString &jid);
    void OnSessionStatusChanged(const QString &jid, JID_SESSION_ST status);
    void OnDownloadingStatusChanged(QString &jid, JID_SESSION_ST &status, QString &a, QString &b, QString &c);
    void OnAddingCameraFinished(bool ok);
    void OnRecordSearchValidTimeResponse(const QString &jid, const QString &document);
    void OnDeviceStreamControlResponse(const QString &jid, int result);
    void OnFtpRecordSetResponse(const QString &jid, int result);
    void OnWeiboReceived(const QString &jid, const QString &token, const QString &name,
                         const QString &token_time, const QString &enable, const QString &interval,
                         const QString &cycle, const QString &string);
    void OnWirelessSettingInfoResponse(const QString &jid, const QString &document);
    void OnWirelessSettingSetResponse(const QString &jid, int state);
    void OnWirelessSettingSetSsidResponse(const QString &jid, const QString &ssid);
    void OnFtpInfoResponse(const QString &jid, const QString &ftp_ip, const QString &ftp_user_name,
                           const QString &ftp_passwd, const QString &ftp_flag);
    void OnServerChangeProcessFinished(int result);
    // The camera refused the stream this session asked for last (its
    // stream_start or stream_recording_dl_start answered other than "OK").
    // OnDeviceStreamControlResponse carries every streamings answer alike.
    void OnStreamRefused(const QString &jid);
    void OnMessageLog(MESSAGE_TYPE type, const QString &text);
    void OnRegisterAccountFinished(bool ok);
    void OnOxaeyeReceived(const QString &jid, const QString &action);
    void OnPasswdChangeResult(const QString &jid, const QString &result);
    void OnZwaveResponse(const QString &jid, const QString &type, const QString &parameter);

private slots:
    void on_error_occurred(ERROR_TYPE_CODE code);
    void on_connected();
    void on_disconnected();
    void on_message_log(MESSAGE_TYPE type, const QString &text);
    void on_ssl_errors(const QList<QSslError> &errors);
    void on_roster_received();
    void on_roster_changed(const QString &bareJid);
    void on_subscription_received(const QString &bareJid);
    void on_zwave_response(const QString &jid, const QString &document);
    void on_add_process_finished(int exitCode, QProcess::ExitStatus status);
    void on_register_process_finished(int exitCode, QProcess::ExitStatus status);
    void on_move_check_finished(int exitCode, QProcess::ExitStatus status);
    void on_move_register_finished(int exitCode, QProcess::ExitStatus status);

private:
    void setUpStreams();
    void stopStreams();
    void configureSecurity(QXmppConfiguration &config) const;
    void beginLogin();
    void connectWith(QXmppConfiguration config, const QString &resource);
    void dropClosingSocket();
    void on_query_finished(const QueryReply &reply);
    void setState(ConnectionState state, int secondsUntilRetry = 0);
    // After an error or a close: schedules the next attempt of a session
    // that was online and may be retried, or settles offline.
    void afterLoss();
    void retry();
    using ProcessFinished = void (OxaClient::*)(int, QProcess::ExitStatus);
    // Starts the account tool; password goes to its standard input (the
    // arguments name it "-"), never onto its command line.
    // A port other than 0 is the XMPP port the tool connects to.
    QProcess *startAccountTool(const QStringList &arguments, const QString &password,
                               ProcessFinished finished, quint16 port = 0);
    void finishServerChange(bool accountThere);

    QXmppClient *m_client = nullptr;   // owned, deleted last
    BCP *m_bcp = nullptr;              // owned
    ServerQuery *m_query = nullptr;    // owned, deleted first

    // The login waiting for the server query.
    QString m_pendingUser;
    QString m_pendingResource;

    QString m_jid;
    QString m_password;
    QString m_server;
    QString m_domain;
    QString m_update;

    // Pending camera add, kept until the account tool finishes.
    QString m_addJid;
    QString m_addGroup;
    QString m_addName;

    // Camera being moved to another server, kept until the account tool
    // has finished; the password only that long.
    QString m_moveJid;
    QString m_moveServer;
    QString m_movePassword;
    QProcess *m_moveTool = nullptr;   // the move's running tool (child), null between steps

    QString m_accountTool;

    // Streaming (OxaClientStreams.cpp).
    StreamChannel *m_primary = nullptr;   // owned, on the fixed ports
    QString m_zwaveCamera;

    int m_keepAliveInterval = 30;
    int m_keepAliveTimeout = 20;
    // Set between a login call and its outcome; a close in this window
    // without any error means the server refused the stream's security.
    bool m_connecting = false;
    bool m_errorReported = false;

    // Reconnection. Our own, not the client library's fixed retry.
    ReconnectSchedule m_schedule;
    QTimer m_retryTimer;    // the next attempt
    QTimer m_stableTimer;   // a session up this long resets the schedule
    int m_retryDelayMs = 0;
    bool m_wanted = false;        // between a login and a log-out or a final refusal
    bool m_wasOnline = false;     // the session of this login came up once
    bool m_retryAllowed = true;   // false after a password, certificate or TLS refusal
    ConnectionState m_state = ConnectionState::Offline;
};
