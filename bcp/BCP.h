#pragma once

#include "BcpTypes.h"
#include "DeviceRecord.h"

#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

class QXmlStreamWriter;

#include <QXmppClient.h>
#include <QXmppLogger.h>
#include <QXmppMessage.h>

// One parameter of a request document: element name and text.
using BcpParam = QPair<QString, QString>;
using BcpParams = QVector<BcpParam>;

// The camera command protocol on the viewer side. Requests go out as plain
// XML documents in chat messages; answers come back Base64-encoded and are
// dispatched by command class to the parser of that class. Lives on the GUI
// thread; there is no request queue and no time-out: answers are matched by
// camera and content.
class BCP : public QObject
{
    Q_OBJECT

public:
    explicit BCP(QXmppClient *client, QObject *parent = nullptr);
    ~BCP() override;

    // The request document: declaration, <request>, <action>, parameters in
    // order, formatted with four-space indentation.
    static QString requestDocument(const QString &action, const BcpParams &params);
    // The chat message that carries a request to a camera.
    static QXmppMessage requestMessage(const QString &jid, const QString &commandClass,
                                       const QString &body);

    // Where requests go: the XMPP client, unless a test installs a fake
    // transport that records the stanzas instead.
    using Transport = std::function<void(const QXmppMessage &)>;
    void setTransport(Transport transport) { m_transport = std::move(transport); }

    // Device table, keyed by bare JID.
    DeviceRecord *deviceRecord(const QString &jid) const;
    // Removes one camera's record; an empty JID clears the table.
    void removeDevice(const QString &jid);

    // --- Settings-class commands --------------------------------------
    void sendDeviceInfo(const QString &jid);
    void sendGetDeviceCap(const QString &jid);
    void sendSdFormat(const QString &jid);
    void sendDeviceReboot(const QString &jid);
    void sendSetTimezone(const QString &jid, int offsetHours);
    void sendChangePassword(const QString &jid, const QString &user, const QString &password,
                            const QString &new_password, const QString &email);
    void sendSetDeviceServer(const QString &jid, const QString &device_server);
    void sendFwChecking(const QString &jid);
    void sendFwUpdate(const QString &jid);
    void sendSetRecordingFtp(const QString &jid, const QString &ftp_ip, const QString &ftp_user_name,
                             const QString &ftp_passwd, const QString &ftp_flag);
    void sendFtpInfoRequest(const QString &jid);
    void sendGetWirelessSitelist(const QString &jid);
    void sendAddWirelessProfile(const QString &jid, const QString &ssid, const QString &password);
    void sendSetPrivMode(const QString &jid, const QString &priv_mode);

    // --- Stream-class commands ----------------------------------------
    void sendStreamStart(const QString &jid, const QString &url, const QString &to_jid);
    void sendStreamStop(const QString &jid, const QString &url);
    void sendStreamSeek(const QString &jid, const QString &seek_time);
    void sendStreamRecordStart(const QString &jid);
    void sendStreamRecordStop(const QString &jid);
    void sendStreamRecordSetup(const QString &jid, int trigger_mode, int recording_mode, int enable_osd,
                               int muxaudio);
    void sendRecordingDlStart(const QString &jid, const QString &to_jid, int dl_all,
                              const QString &start_time, const QString &end_time);
    void sendRecordingDlStop(const QString &jid, const QString &to_jid);
    void sendRecordSearchValidTimes(const QString &jid);
    void sendVideoFps(const QString &jid, const QString &fps);
    void sendVideoBitsrate(const QString &jid, int bitsrate);
    void sendVideoResolution(const QString &jid, int resolution);
    void sendPtz(const QString &jid, int direction);
    void sendMuxAudio(const QString &jid, int muxaudio);
    void sendLightLed(const QString &jid, const QString &state);
    void sendSetOsdState(const QString &jid, const QString &osd_state);
    void sendMirrorFlip(const QString &jid, int mirror_flip);
    void sendVideoFreq(const QString &jid, const QString &freq);

    // --- Weibo-class commands -----------------------------------------
    void sendStartWeibo(const QString &jid, const QString &access_token, const QString &name,
                        const QString &token_time, const QString &frequecy_seconds,
                        const QString &length_seconds, const QString &string);
    void sendStopWeibo(const QString &jid);
    void sendStatusWeibo(const QString &jid);

    // --- Home-automation commands -------------------------------------
    // kind is "device", "defense" or "scene"; see zwaveDocument().
    void sendZwave(const QString &jid, const QString &toJid, const QString &kind, const QString &data);
    static QString zwaveDocument(const QString &toJid, const QString &kind, const QString &data);
    // The members of a scene text ("name:status-name:status..."), each
    // "name:status"; a negative status ("Temperature:-5") stays whole.
    static QStringList sceneMembers(const QString &members);

signals:
    void errorOccurred(ERROR_TYPE_CODE code);
    void deviceStatusChanged(const QString &jid);
    void bcp_passwd_change_result(const QString &jid, const QString &result);
    void deviceStreamControlResponse(const QString &jid, int result);
    // The same answer with the command it names: the text of the answer's
    // `action` element before its `result`, empty when it names none.
    // deviceStreamControlResponse cannot tell a refused stream_start from a
    // refused stream_ptz; this can.
    void streamCommandAnswered(const QString &jid, const QString &action, int result);
    void ftpRecordSetResponse(const QString &jid, int result);
    void ftpinfoResponse(const QString &jid, const QString &ftp_ip, const QString &ftp_user_name,
                         const QString &ftp_passwd, const QString &ftp_flag);
    void messageLog(MESSAGE_TYPE type, const QString &text);
    void oxaeye_received(const QString &full_jid, const QString &action);
    void weibo_received(const QString &full_jid, const QString &token, const QString &name,
                        const QString &token_time, const QString &enable, const QString &interval,
                        const QString &cycle, const QString &string);
    void wirelessSettingInfoResponse(const QString &jid, const QString &document);
    void wirelessSettingSetResponse(const QString &jid, int state);
    void wirelessSettingSetSsidResponse(const QString &jid, const QString &ssid);
    void streamRecordSearchValidTimesResponse(const QString &jid, const QString &document);
    void bcpZwaveResponse(const QString &jid, const QString &document);

public slots:
    void messageReceived(const QXmppMessage &message);
    void on_xmpp_error(QXmppClient::Error error);
    void message(QXmppLogger::MessageType type, const QString &text);

private:
    // Formatting and declaration shared by every request document.
    static void beginDocument(QXmlStreamWriter &w);
    void send(const QString &jid, const QString &commandClass, const QString &action,
              const BcpParams &params = {});
    void sendBody(const QString &jid, const QString &commandClass, const QString &body);
    DeviceRecord *ensureDeviceRecord(const QString &jid);
    // Whether a camera document from this bare JID may be trusted: the
    // account's own JID (a camera login) or a roster contact whose presence
    // we subscribed to (subscription "to" or "both").
    bool isTrustedSender(const QString &bareJid) const;

    // Parsers of the answer classes; each re-reads the decoded document.
    void parseSettings(const QString &jid, const QString &text);
    void parseStreamings(const QString &jid, const QString &text);
    void parseFtpResponse(const QString &jid, const QString &text);
    void parseOxaeye(const QString &jid, const QString &text);
    void parseSinaWeibo(const QString &jid, const QString &text);

    QXmppClient *m_client;                      // not owned
    Transport m_transport;                      // empty: m_client
    QMap<QString, DeviceRecord *> m_devices;    // owned records, by bare JID
};
