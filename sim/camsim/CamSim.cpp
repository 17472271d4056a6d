/*
 * Simulates a networked camera as an XMPP client. It signs in with its own account, takes commands
 * from trusted senders as XML request documents in message bodies, and answers with Base64-encoded
 * XML documents. An incoming message passes a sender check, an optional library-dialect answer,
 * parsing, and then a lookup in handlers() keyed by "class/action"; each outcome is written to the
 * command log. Camera state lives in the shared CameraState, and every status change is pushed as
 * a device_info document to all current peers. Reconnection, reboots, test streams, preview
 * pictures and timed alarms run on timers of its own.
 */
#include "CamSim.h"
#include "AlarmLog.h"
#include "LibDialect.h"

#include "ResponseDoc.h"
#include "ServerAddress.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <QXmppConfiguration.h>
#include <QXmppElement.h>
#include <QXmppPresence.h>
#include <QXmppRegistrationManager.h>
#include <QXmppRosterManager.h>
#include <QXmppUtils.h>

#ifdef ORVANE_CAMSIM_STREAMCAM
#include "PreviewRelay.h"
#include "StreamCamServer.h"

#include <QDir>
#endif

namespace {


// Requests are small; anything larger is not from a viewer.
constexpr int k_maxRequestChars = 64 * 1024;

// Parameters never written to the command log in clear.
bool isSecret(const QString &name)
{
    // Matching is exact and case-sensitive, hence both "password" and "Password"; logCommand
    // writes a matching value as "***".
    static const QStringList k_secrets = {QStringLiteral("password"), QStringLiteral("new_password"),
                                          QStringLiteral("Password"), QStringLiteral("ftp_passwd"),
                                          QStringLiteral("access_token")};
    return k_secrets.contains(name);
}

// The attributes of the <status> element, in this order, in every device_info answer.
const char *const k_statusKeys[] = {"live", "recording", "playback", "mjpgrelay", "rebooting", "new_fw_found",
                                    "storage", "osd_state", "priv_mode", "wired_state", "wireless_state",
                                    "light_state", "sd_state", "freq", "mirror_flip"};

} // namespace

QString CamSim::Request::param(const char *name) const
{
    // The first parameter of that name wins; a missing one gives an empty string, just as one sent
    // empty does.
    for (const auto &p : params) {
        if (p.first == QLatin1String(name))
            return p.second;
    }
    return {};
}

bool CamSim::parseRequest(const QString &body, Request *request)
{
    // The size is checked before parsing, so an oversized body costs no XML work.
    if (body.size() > k_maxRequestChars)
        return false;
    QXmlStreamReader x(body);
    // depth counts the open elements; requestDepth is the depth of <request> once found, 1 as the
    // root or 2 inside a wrapper, and -1 until then.
    int depth = 0;
    int requestDepth = -1;
    QString child;        // the direct child of <request> being read
    QString childText;
    bool childHasElements = false;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        if (token == QXmlStreamReader::DTD)
            return false;   // never expand entities of a stranger's document
        // Text is gathered only when it sits directly inside a child of <request>; text deeper
        // down never reaches childText.
        if (token == QXmlStreamReader::Characters && requestDepth > 0 && depth == requestDepth + 1) {
            childText += x.text();
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = x.name().toString();
            if (requestDepth < 0) {
                // <request> is the root, or sits in <body> for home automation.
                if (name == QLatin1String("request") && depth <= 2)
                    requestDepth = depth;
                // Elements before <request>, and <request> itself, add nothing. For example,
                // <body><request> sets requestDepth to 2, but a <request> three levels deep is
                // never taken and the document is refused.
                continue;
            }
            if (depth == requestDepth + 1) {
                child = name;
                childText.clear();
                childHasElements = false;
            } else {
                // A deeper element makes the current child a container, so its text is dropped
                // when it ends.
                childHasElements = true;
            }
            // Attributes of every element under <request>, at any depth, are kept with that
            // element's name; a direct child can both carry attributes and become a parameter.
            if (!x.attributes().isEmpty())
                request->items.append({name, x.attributes()});
        } else if (token == QXmlStreamReader::EndElement) {
            // At the end of a direct child, the first <action> becomes the action. Any later
            // <action> and every other child become parameters, in document order, with duplicates
            // kept.
            if (requestDepth > 0 && depth == requestDepth + 1) {
                // A parameter's text; a container (defence, situation) has none.
                const QString text = childHasElements ? QString() : childText;
                if (child == QLatin1String("action") && request->action.isEmpty())
                    request->action = text;
                else
                    request->params.append({child, text});
            }
            --depth;
        }
    }
    // A reader error, or no <request> within two levels, refuses the body; whatever was read
    // before stays in *request, and onMessage logs it with the refusal.
    return !x.hasError() && requestDepth > 0;
}

CamSim::CamSim(const CamSimOptions &options, CameraState *state, QObject *parent)
    : QObject(parent), m_options(options), m_state(state), m_client(new QXmppClient)
{
    // The registration extension carries the account's password change and reports whether it
    // worked.
    m_registration = new QXmppRegistrationManager;
    m_client->addExtension(m_registration);

    connect(m_client, &QXmppClient::connected, this, &CamSim::onConnected);
    connect(m_client, &QXmppClient::disconnected, this, &CamSim::onDisconnected);
    // Every client error only logs and asks for a reconnect; scheduleReconnect ignores the request
    // while a retry is pending or the camera is down.
    connect(m_client, &QXmppClient::error, this, [this](QXmppClient::Error e) {
        qWarning().noquote() << "camsim: connection error" << int(e);
        scheduleReconnect();
    });
    connect(m_client, &QXmppClient::sslErrors, this, [](const QList<QSslError> &errors) {
        for (const QSslError &e : errors)
            qWarning().noquote() << "camsim: TLS:" << e.errorString();
    });
    connect(m_client, &QXmppClient::messageReceived, this, &CamSim::onMessage);
    connect(m_client, &QXmppClient::presenceReceived, this, &CamSim::onPresence);
    connect(m_client->findExtension<QXmppRosterManager>(), &QXmppRosterManager::subscriptionReceived, this,
            &CamSim::onSubscriptionRequest);

    // The new password goes into m_options too, because connectToServer builds each new
    // configuration from there, including the one after a reboot.
    connect(m_registration, &QXmppRegistrationManager::passwordChanged, this, [this](const QString &newPassword) {
        m_options.password = newPassword;
        m_client->configuration().setPassword(newPassword);
        qInfo().noquote() << "camsim: account password changed";
        m_passwordPeer.clear();
    });
    // The viewer that asked is told FAILED on the settings class; the peer is cleared either way,
    // so no later outcome reaches it.
    connect(m_registration, &QXmppRegistrationManager::passwordChangeFailed, this, [this](QXmppStanza::Error) {
        qWarning().noquote() << "camsim: the server refused the password change";
        if (!m_passwordPeer.isEmpty())
            send(m_passwordPeer, k_settings, resultDocument(QStringLiteral("FAILED")));
        m_passwordPeer.clear();
    });

    // One-shot, so each failure schedules exactly one attempt; the alarm timer instead repeats at
    // the period start() gives it.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &CamSim::connectToServer);
    connect(&m_alarmTimer, &QTimer::timeout, this, &CamSim::raiseAlarm);
    startHelperService();
    setUpSound();
}

CamSim::~CamSim()
{
    // The stream stops first; then m_down makes any scheduleReconnect during teardown return at
    // once, before the client is deleted.
    stopStream();
    m_down = true;
    delete m_client;
}

bool CamSim::start(QString *error)
{
    // A camera powered on streams to nobody yet, whatever it did when its
    // power went (the state file keeps what the last run left).
    for (const char *key : {"live", "playback", "mjpgrelay", "rebooting"})
        setStatus(QString::fromLatin1(key), 0);
    // The command log opens for appending before any message can arrive; a failure stops the start
    // with the file's error.
    if (!m_options.logPath.isEmpty()) {
        m_log.setFileName(m_options.logPath);
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            *error = QStringLiteral("%1: %2").arg(m_options.logPath, m_log.errorString());
            return false;
        }
    }
    // The command-line interval wins; otherwise the state's alarm interval_s is used, and zero or
    // less there means no repeating alarm. For example, 30 starts a 30000 ms timer.
    int every = m_options.alarmEverySeconds;
    if (every <= 0)
        every = m_state->number(QStringLiteral("alarm"), QStringLiteral("interval_s"));
    if (every > 0)
        m_alarmTimer.start(every * 1000);
    // Inside the window, an unknown account that asks to subscribe becomes an owner.
    if (m_options.pairingWindowSeconds > 0)
        openPairingWindow(m_options.pairingWindowSeconds);
    // A single alarm after the given delay: zero fires on the next turn of the event loop, and a
    // negative value means none.
    if (m_options.alarmAfterSeconds >= 0)
        QTimer::singleShot(m_options.alarmAfterSeconds * 1000, this, &CamSim::raiseAlarm);
    // The saved device_server is read before the first sign-in, so it applies at start just as
    // after a reboot.
    followDeviceServer();
    connectToServer();
    return true;
}

void CamSim::connectToServer()
{
    // Only a fully disconnected client starts a sign-in, so a retry that fires while a connection
    // is under way does nothing.
    if (m_client->state() != QXmppClient::DisconnectedState)
        return;
    QXmppConfiguration config;
    // The resource is always "useragent"; onMessage drops every message from that resource as the
    // camera's own echo.
    config.setJid(m_options.jid + QStringLiteral("/useragent"));
    config.setPassword(m_options.password);
    config.setHost(m_options.host);
    config.setPort(m_options.port);
    // A camera too refuses to sign in over a channel it cannot verify.
    config.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
    config.setIgnoreSslErrors(false);
    if (!m_options.caFile.isEmpty())
        config.setCaCertificates(QSslCertificate::fromPath(m_options.caFile));
    // Subscriptions are judged by onSubscriptionRequest().
    config.setAutoAcceptSubscriptions(false);
    // Reconnection is ours: fast and steady, so that tests and demos see
    // the camera again soon after the server comes back.
    config.setAutoReconnectionEnabled(false);
    // The client pings every 10 s and gives up on the link after 10 s without an answer.
    config.setKeepAliveInterval(10);
    config.setKeepAliveTimeout(10);
    QXmppPresence presence(QXmppPresence::Available);
    presence.setAvailableStatusType(QXmppPresence::Online);
    m_client->connectToServer(config, presence);
}

void CamSim::scheduleReconnect()
{
    // A retry already pending, or a reboot or teardown in progress, adds no second attempt.
    if (m_down || m_retry.isActive())
        return;
    m_retry.start(m_retryMs);
    // After a sign-in the waits go 500, 1000, 2000 and then 4000 ms each, since onConnected resets
    // the wait to 500.
    m_retryMs = qMin(m_retryMs * 2, 4000);
}

void CamSim::onConnected()
{
    m_retryMs = 500;
    qInfo().noquote() << "camsim: online as" << m_client->configuration().jid();
    // A sign-in that ends a reboot clears the flag and pushes the new status to every peer.
    if (m_state->number(QStringLiteral("status"), QStringLiteral("rebooting"))) {
        m_state->set(QStringLiteral("status"), QStringLiteral("rebooting"), 0);
        statusChanged();
    }
    emit online();
}

void CamSim::onDisconnected()
{
    qInfo().noquote() << "camsim: offline";
    scheduleReconnect();
}

void CamSim::onPresence(const QXmppPresence &presence)
{
    // A peer that goes offline gets no pushed status or alarm until it sends a new request.
    if (presence.type() == QXmppPresence::Unavailable)
        m_peers.remove(presence.from());
}

bool CamSim::isTrusted(const QString &bareJid) const
{
    // The camera's own account (a viewer signed in with the camera's
    // identifier) or an account bound to it. Its roster is no measure: an
    // account that merely asked to subscribe stands in it too.
    if (bareJid.compare(QXmppUtils::jidToBareJid(m_options.jid), Qt::CaseInsensitive) == 0)
        return true;
    // Owners match case-insensitively on the bare JID, as the camera's own account does.
    for (const QJsonValue &owner : m_state->list(QStringLiteral("owners"))) {
        if (bareJid.compare(owner.toString(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void CamSim::openPairingWindow(int seconds)
{
    // A deadline that onSubscriptionRequest checks; a later call replaces it rather than adding to
    // it.
    m_pairingUntil = QDeadlineTimer(qint64(seconds) * 1000);
    qInfo().noquote() << "camsim: pairing window open for" << seconds << "s";
}

void CamSim::onSubscriptionRequest(const QString &bareJid)
{
    auto *roster = m_client->findExtension<QXmppRosterManager>();
    if (!isTrusted(bareJid)) {
        // An unknown account is refused once the window has passed; inside the window it is added
        // to owners for good. An account that is already trusted skips this, so owners gains no
        // duplicates.
        if (m_pairingUntil.hasExpired()) {
            qInfo().noquote() << "camsim: refused the subscription of" << bareJid << "(not an owner)";
            roster->refuseSubscription(bareJid);
            return;
        }
        QJsonArray owners = m_state->list(QStringLiteral("owners"));
        owners.append(bareJid);
        m_state->setList(QStringLiteral("owners"), owners);
        qInfo().noquote() << "camsim: paired with" << bareJid;
    }
    // Accepted, and asked back so that the camera sees its owner's presence.
    roster->acceptSubscription(bareJid);
    roster->subscribe(bareJid);
}

void CamSim::onMessage(const QXmppMessage &message)
{
    // Error messages and empty bodies are dropped without a log line.
    if (message.type() == QXmppMessage::Error || message.body().isEmpty())
        return;
    Request r;
    r.from = message.from();
    r.commandClass = message.subject();
    const QString resource = QXmppUtils::jidToResource(r.from);
    if (resource == QLatin1String("useragent"))
        return;   // our own broadcast bounced back
    // The trust check runs on the bare JID before any parsing, so an unknown sender's body is
    // never read; its log line holds only the sender and subject.
    if (!isTrusted(QXmppUtils::jidToBareJid(r.from))) {
        logCommand(r, QStringLiteral("refused: unknown sender"));
        return;
    }
    // When the library dialect answers, there is no parsing, logging or peer tracking here.
    if (m_options.libDialect && LibDialect::answer(m_client, *m_state, message))
        return;
    if (!parseRequest(message.body(), &r)) {
        logCommand(r, QStringLiteral("refused: not a request document"));
        return;
    }
    // Only a sender of a parsed request becomes a peer for pushed updates.
    m_peers.insert(r.from);
    const Handler handler = handlers().value(r.commandClass + QLatin1Char('/') + r.action);
    // A Z-Wave-class message without its own handler still goes to onZwave; any other unmatched
    // command is logged as unknown and dropped.
    if (!handler && r.commandClass != k_zwave) {
        logCommand(r, QStringLiteral("unknown command"));
        return;
    }
    logCommand(r, QStringLiteral("ok"));
    (this->*(handler ? handler : &CamSim::onZwave))(r);
}

void CamSim::logCommand(const Request &r, const QString &outcome)
{
    // Secret parameter values are replaced by "***"; each attribute-carrying element becomes an
    // object with its name under "element".
    QJsonObject params;
    for (const auto &p : r.params)
        params.insert(p.first, isSecret(p.first) ? QStringLiteral("***") : p.second);
    QJsonArray items;
    for (const auto &item : r.items) {
        QJsonObject o{{QStringLiteral("element"), item.first}};
        for (const QXmlStreamAttribute &a : item.second)
            o.insert(a.name().toString(), a.value().toString());
        items.append(o);
    }
    const QJsonObject line{{QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("from"), r.from},
                           {QStringLiteral("class"), r.commandClass},
                           {QStringLiteral("action"), r.action},
                           {QStringLiteral("params"), params},
                           {QStringLiteral("items"), items},
                           {QStringLiteral("outcome"), outcome}};
    const QByteArray json = QJsonDocument(line).toJson(QJsonDocument::Compact);
    qInfo().noquote() << "camsim:" << QString::fromUtf8(json);
    // Each line is flushed at once, so the file is complete up to the last command even if the
    // process stops.
    if (m_log.isOpen()) {
        m_log.write(json + '\n');
        m_log.flush();
    }
}

void CamSim::send(const QString &to, const QString &commandClass, const QString &document)
{
    // Answers travel as the Base64 of the document, class in subject and
    // content.
    QXmppMessage m(QString(), to, QString::fromLatin1(document.toUtf8().toBase64()));
    // The body is the Base64 of the UTF-8 document; the class goes both in the subject and as the
    // text of a <content> extension element.
    m.setType(QXmppMessage::Chat);
    m.setSubject(commandClass);
    QXmppElement content;
    content.setTagName(QStringLiteral("content"));
    content.setValue(commandClass);
    m.setExtensions({content});
    m_client->sendPacket(m);
}

void CamSim::sendToPeers(const QString &commandClass, const QString &document)
{
    // Sends to each peer that has sent a parsed request and has not gone unavailable since.
    for (const QString &peer : qAsConst(m_peers))
        send(peer, commandClass, document);
}

void CamSim::after(int ms, std::function<void()> step)
{
    // Tied to this object through the context argument, so a pending step never runs after it is
    // destroyed.
    QTimer::singleShot(ms, this, std::move(step));
}

// --- documents -------------------------------------------------------------

void CamSim::writeStatus(QXmlStreamWriter &w) const
{
    // One empty <status> element with an attribute per key; a key flagged in other_viewer shows
    // "1" whatever the camera's own status says.
    w.writeEmptyElement(QStringLiteral("status"));
    for (const char *key : k_statusKeys) {
        const QString name = QString::fromLatin1(key);
        // Another viewer's live view or playback shows as the camera's own.
        const bool other = m_state->number(QStringLiteral("other_viewer"), name) != 0;
        w.writeAttribute(name, other ? QStringLiteral("1") : m_state->text(QStringLiteral("status"), name));
    }
}

QString CamSim::deviceInfoDocument(const QString &action) const
{
    ResponseDoc d;
    QXmlStreamWriter &w = d.w();
    w.writeTextElement(QStringLiteral("action"), action);
    // Every key of the network and identity sections becomes a text element, except device_server,
    // which is never sent.
    for (const QString &section : {QStringLiteral("network"), QStringLiteral("identity")}) {
        const QJsonObject o = m_state->section(section);
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() != QLatin1String("device_server"))
                w.writeTextElement(it.key(), m_state->text(section, it.key()));
        }
    }
    w.writeTextElement(QStringLiteral("dev_systime"), m_state->systemTime());
    writeStatus(w);
    w.writeEmptyElement(QStringLiteral("record_config"));
    for (const char *key : {"trigger_mode", "recording_mode", "enable_osd", "muxaudio"})
        w.writeAttribute(QString::fromLatin1(key), m_state->text(QStringLiteral("record_config"), QString::fromLatin1(key)));
    w.writeEmptyElement(QStringLiteral("lsh264enc_config"));
    for (const char *key : {"bitsrate", "resolution", "muxaudio"})
        w.writeAttribute(QString::fromLatin1(key), m_state->text(QStringLiteral("encoder"), QString::fromLatin1(key)));
    return d.text();
}

QString CamSim::capabilityDocument() const
{
    // Each value is the capabilities section's text for the key of the same name; the element
    // names and their nesting are fixed here.
    const auto cap = [this](const char *key) { return m_state->text(QStringLiteral("capabilities"), QString::fromLatin1(key)); };
    ResponseDoc d(QStringLiteral("HardwareConfigure"));
    QXmlStreamWriter &w = d.w();
    w.writeStartElement(QStringLiteral("Version"));
    w.writeTextElement(QStringLiteral("major"), cap("major"));
    w.writeTextElement(QStringLiteral("minor"), cap("minor"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("DeviceInfo"));
    w.writeTextElement(QStringLiteral("model"), cap("model"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Capbility"));
    w.writeStartElement(QStringLiteral("Network"));
    w.writeTextElement(QStringLiteral("Wired"), cap("Wired"));
    w.writeTextElement(QStringLiteral("Wireless"), cap("Wireless"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("IO"));
    w.writeTextElement(QStringLiteral("LED"), cap("LED"));
    w.writeTextElement(QStringLiteral("PTZ"), cap("PTZ"));
    w.writeStartElement(QStringLiteral("KEY"));
    w.writeTextElement(QStringLiteral("PIN"), cap("PIN"));
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("SERIAL"), cap("SERIAL"));
    w.writeTextElement(QStringLiteral("WDT"), cap("WDT"));
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("ZWave"), cap("ZWave"));
    w.writeTextElement(QStringLiteral("Alarm"), cap("Alarm"));
    w.writeEndElement();
    return d.text();
}

QString CamSim::resultDocument(const QString &result, const QString &action)
{
    ResponseDoc d;
    // The action element comes first and only when an action is given.
    if (!action.isEmpty())
        d.w().writeTextElement(QStringLiteral("action"), action);
    d.w().writeTextElement(QStringLiteral("result"), result);
    return d.text();
}

QString CamSim::devicesDocument(const QJsonArray &devices)
{
    ResponseDoc d;
    for (const QJsonValue &v : devices) {
        d.w().writeStartElement(QStringLiteral("ZWaveDevice"));
        // An entry that is not an object gives an empty name and status.
        d.w().writeTextElement(QStringLiteral("name"), v.toObject().value(QStringLiteral("name")).toString());
        d.w().writeTextElement(QStringLiteral("status"), v.toObject().value(QStringLiteral("status")).toString());
        d.w().writeEndElement();
    }
    return d.text();
}

QString CamSim::pairDocument(const QString &name, const QString &status)
{
    // A one-device list, used both for pair answers and for alarm notices.
    return devicesDocument({QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("status"), status}}});
}

QString CamSim::defenceDocument() const
{
    ResponseDoc d;
    d.w().writeStartElement(QStringLiteral("defence"));
    for (const QJsonValue &v : m_state->list(QStringLiteral("defence"))) {
        d.w().writeEmptyElement(QStringLiteral("timerange"));
        // Only string values come through toString; a time range stored as a number gives an empty
        // attribute.
        for (const char *key : {"week", "begin", "end", "situation", "id"})
            d.w().writeAttribute(QString::fromLatin1(key), v.toObject().value(QString::fromLatin1(key)).toString());
    }
    d.w().writeEndElement();
    return d.text();
}

QString CamSim::scenesDocument() const
{
    ResponseDoc d;
    d.w().writeStartElement(QStringLiteral("situation"));
    for (const QJsonValue &v : m_state->list(QStringLiteral("scenes"))) {
        // One im_situation per scene with its id, holding one empty device element per member.
        d.w().writeStartElement(QStringLiteral("im_situation"));
        d.w().writeAttribute(QStringLiteral("id"), v.toObject().value(QStringLiteral("id")).toString());
        for (const QJsonValue &m : v.toObject().value(QStringLiteral("members")).toArray()) {
            d.w().writeEmptyElement(QStringLiteral("device"));
            d.w().writeAttribute(QStringLiteral("name"), m.toObject().value(QStringLiteral("name")).toString());
            d.w().writeAttribute(QStringLiteral("status"), m.toObject().value(QStringLiteral("status")).toString());
        }
        d.w().writeEndElement();
    }
    d.w().writeEndElement();
    return d.text();
}

QString CamSim::weiboDocument() const
{
    ResponseDoc d;
    // Seven fixed keys of the weibo section, each as a text element, in this order.
    for (const char *key : {"token", "name", "token_time", "enable", "interval", "cycle", "text"})
        d.w().writeTextElement(QString::fromLatin1(key), m_state->text(QStringLiteral("weibo"), QString::fromLatin1(key)));
    return d.text();
}

// --- state changes -----------------------------------------------------------

void CamSim::setStatus(const QString &key, int value)
{
    m_state->set(QStringLiteral("status"), key, value);
}

void CamSim::changeStatus(const Request &r, const char *key, int value)
{
    // The status is stored first, the requester then gets its result, and only then is every peer
    // pushed the new device_info, the requester included.
    setStatus(QString::fromLatin1(key), value);
    replyResult(r);
    statusChanged();
}

void CamSim::statusChanged()
{
    // Every viewer that talked to us learns the new state unasked.
    sendToPeers(k_settings, deviceInfoDocument(QStringLiteral("device_info")));
}

void CamSim::followDeviceServer()
{
    // A camera reads its server when it boots: set_device_server moves it
    // at the next reboot, as the viewer's server change asks.
    const QString named = m_state->text(QStringLiteral("identity"), QStringLiteral("device_server"));
    if (named.isEmpty())
        return;
    const std::optional<ServerAddress> address = ServerAddress::parse(named);
    if (!address) {
        qWarning().noquote() << "camsim: device_server" << named << "names no server; staying";
        return;
    }
    // Nothing moves when the host matches and the port is either absent (0) or the same. A new
    // host with no port moves the host and keeps the current port.
    if (address->host == m_options.host && (address->port == 0 || address->port == m_options.port))
        return;
    m_options.host = address->host;
    if (address->port != 0)
        m_options.port = address->port;
    qInfo().noquote() << QStringLiteral("camsim: signing in at %1 port %2").arg(m_options.host).arg(m_options.port);
}

void CamSim::reboot(std::function<void()> whileDown)
{
    // Peers first see rebooting set to 1; the rest waits 300 ms.
    setStatus(QStringLiteral("rebooting"), 1);
    statusChanged();
    after(300, [this, whileDown] {
        stopStream();
        stopPreview();
        setStatus(QStringLiteral("live"), 0);
        setStatus(QStringLiteral("playback"), 0);
        setStatus(QStringLiteral("mjpgrelay"), 0);
        // Set before the disconnect so that onDisconnected schedules no retry while the camera is
        // down.
        m_down = true;
        m_client->disconnectFromServer();
        // whileDown runs with the client offline, before the reboot delay starts.
        if (whileDown)
            whileDown();
        after(m_options.rebootMs, [this] {
            m_down = false;
            followDeviceServer();
            connectToServer();   // onConnected() clears "rebooting" and tells the peers
        });
    });
}

void CamSim::startStream(bool playback)
{
#ifdef ORVANE_CAMSIM_STREAMCAM
    // A zero stream port means no test stream at all.
    if (m_options.streamPort == 0)
        return;
    // Any running stream is replaced; a failed start leaves m_stream null.
    stopStream();
    m_stream = new StreamCamServer(streamOptions(playback), this);
    QString error;
    if (!m_stream->start(&error)) {
        qWarning().noquote() << "camsim: test stream not started:" << error;
        delete m_stream;
        m_stream = nullptr;
    }
#else
    Q_UNUSED(playback)
#endif
}

#ifdef ORVANE_CAMSIM_STREAMCAM
StreamCamOptions CamSim::streamOptions(bool playback) const
{
    StreamCamOptions options;
    // The stream's mode, port and tally come from here; the label is the user part of the camera's
    // JID.
    options.mode = StreamCamOptions::Mode::HelperPair;
    options.port = m_options.streamPort;
    options.tally = m_tally;
    // The camera's identifier across its picture: several cameras tell apart.
    options.label = QXmppUtils::jidToUser(m_options.jid);
    // The lowest resolution ("smooth", as small tiles ask) is a quarter of
    // the picture; the others keep the simulator's one size. Read when a
    // stream starts.
    if (!playback && m_state->number(QStringLiteral("encoder"), QStringLiteral("resolution")) == 0) {
        options.width = 320;
        options.height = 180;
    }
    if (playback) {
        // A card's recording has a camera's bit rate (about 1 Mbit/s), not
        // that of a still test picture, and goes out faster than it plays:
        // the viewer's playback buffer fills in seconds, as with a camera.
        options.noise = 24;
        options.playbackSpeed = 4.0;
        const QJsonArray recordings = m_state->list(QStringLiteral("recordings"));
        const QString pattern = QStringLiteral("yyyy/MM/dd hh:mm:ss");
        // The playback range runs from the first listed recording's start to the last listed one's
        // end; a text that does not match the pattern gives an invalid time, and with no
        // recordings the range stays unset.
        if (!recordings.isEmpty()) {
            options.rangeStart = QDateTime::fromString(recordings.first().toObject().value(QStringLiteral("start")).toString(), pattern);
            options.rangeEnd = QDateTime::fromString(recordings.last().toObject().value(QStringLiteral("end")).toString(), pattern);
        }
    }
    return options;
}
#endif

void CamSim::startPreview()
{
#ifdef ORVANE_CAMSIM_STREAMCAM
    if (m_options.pictureDir.isEmpty()) {
        qWarning().noquote() << "camsim: no --picture-dir: the preview relay writes no pictures";
        return;
    }
    // The relay is made once and reused; each call only starts it again, writing to
    // camera_image/<id>/show.jpg under the picture directory.
    if (!m_preview) {
        const QString id = QXmppUtils::jidToUser(m_options.jid);
        m_preview = new PreviewRelay(
            QDir(m_options.pictureDir).filePath(QStringLiteral("camera_image/%1/show.jpg").arg(id)), this);
    }
    QString error;
    if (!m_preview->start(&error))
        qWarning().noquote() << "camsim: preview relay not started:" << error;
#endif
}

void CamSim::stopPreview()
{
#ifdef ORVANE_CAMSIM_STREAMCAM
    if (m_preview)
        m_preview->stop();
#endif
}

void CamSim::stopStream()
{
#ifdef ORVANE_CAMSIM_STREAMCAM
    delete m_stream;
    m_stream = nullptr;
#endif
    // Runs in every build, so withdrawFromHelpers is called even when there was no stream to
    // delete.
    withdrawFromHelpers();
}

void CamSim::raiseAlarm()
{
    const QString device = m_state->text(QStringLiteral("alarm"), QStringLiteral("device"));
    QJsonArray devices = m_state->list(QStringLiteral("devices"));
    // Every device with the alarm's name is switched on, not just the first.
    for (int i = 0; i < devices.size(); ++i) {
        QJsonObject o = devices[i].toObject();
        if (o.value(QStringLiteral("name")).toString() == device) {
            o.insert(QStringLiteral("status"), QStringLiteral("on"));
            devices[i] = o;
        }
    }
    m_state->setList(QStringLiteral("devices"), devices);
    QJsonArray alarms = m_state->list(QStringLiteral("alarms"));
    alarms.append(QJsonObject{{QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                              {QStringLiteral("device"), device}});
    // The alarm history keeps only the latest 100 entries.
    while (alarms.size() > 100)
        alarms.removeFirst();
    m_state->setList(QStringLiteral("alarms"), alarms);
    qInfo().noquote() << "camsim: alarm from" << device;
    // The record and its pictures are on the picture server before the
    // viewers hear of the alarm, so that they find them when they look.
    QString error;
    // With no picture directory nothing is written; a failed record is only logged, and the
    // viewers are still told.
    if (!m_options.pictureDir.isEmpty()
        && !AlarmLog::record(m_options.pictureDir, QXmppUtils::jidToUser(m_options.jid), device,
                             QDateTime::currentDateTimeUtc(), &error))
        qWarning().noquote() << "camsim: alarm record not written:" << error;
    // Two notices follow, in this order: the device now on, then an entry named "alarm" with
    // status alarm_happened.
    sendToPeers(k_zwave, pairDocument(device, QStringLiteral("on")));
    sendToPeers(k_zwave, pairDocument(QStringLiteral("alarm"), QStringLiteral("alarm_happened")));
}
