/*
 * Sends camera requests and receives their answers as XMPP chat messages. Outgoing commands become
 * an XML body through requestDocument. requestMessage wraps that body, putting the command class
 * in both the subject and a content extension, and the message goes to the installed transport or
 * else the client. Incoming bodies are Base64-decoded, logged through messageLog, then checked for
 * well-formedness and sender trust. Accepted documents are routed by command class to a parser,
 * which fills the per-camera DeviceRecord table or raises a signal. Client errors and logger
 * output are mapped onto the class's own error codes and log types.
 */
#include "BCP.h"

#include "LogRedactor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <QXmppElement.h>
#include <QXmppRosterManager.h>
#include <QXmppUtils.h>

namespace {

// Whether a decoded body is a well-formed document we are willing to read.
// A DTD is refused outright: camera documents never carry one, and it is
// the door to entity expansion.
bool isWellFormed(const QString &text)
{
    // The reader scans every token of the text, so a malformed tail is still caught by the
    // hasError test below.
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::DTD)
            return false;
    }
    // hasError is consulted only after the whole text has been read; a DTD token anywhere returns
    // false before reaching here.
    return !reader.hasError();
}

QString contentOf(const QXmppMessage &message)
{
    // Only the first extension tagged "content" counts; its text is the command class that
    // requestMessage adds. The result is empty when no such extension exists.
    const QXmppElementList extensions = message.extensions();
    for (const QXmppElement &e : extensions) {
        if (e.tagName() == QLatin1String("content"))
            return e.value();
    }
    return {};
}

} // namespace

BCP::BCP(QXmppClient *client, QObject *parent) : QObject(parent), m_client(client)
{
    // Registering these enum types lets errorOccurred and messageLog carry them across queued
    // connections.
    qRegisterMetaType<ERROR_TYPE_CODE>("ERROR_TYPE_CODE");
    qRegisterMetaType<MESSAGE_TYPE>("MESSAGE_TYPE");
}

BCP::~BCP()
{
    // The table owns every record, so the records end with this object.
    qDeleteAll(m_devices);
}

void BCP::beginDocument(QXmlStreamWriter &w)
{
    // Every request document shares this formatting, so two calls with the same action and
    // parameters give identical text.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(4);
    w.writeStartDocument(QStringLiteral("1.0"));
}

QString BCP::requestDocument(const QString &action, const BcpParams &params)
{
    QString text;
    QXmlStreamWriter w(&text);
    beginDocument(w);
    w.writeStartElement(QStringLiteral("request"));
    w.writeTextElement(QStringLiteral("action"), action);
    // Parameters are written in vector order, one element each, and a repeated name yields
    // repeated elements. Example: "set_timezone" with ("timezone","GMT+8") gives
    // <request><action>set_timezone</action><timezone>GMT+8</timezone></request>.
    for (const BcpParam &p : params)
        w.writeTextElement(p.first, p.second);
    w.writeEndElement();
    w.writeEndDocument();
    return text;
}

QXmppMessage BCP::requestMessage(const QString &jid, const QString &commandClass, const QString &body)
{
    // The sender is left empty and the id is set blank.
    QXmppMessage message(QString(), jid, body);
    message.setType(QXmppMessage::Chat);
    message.setId(QString());
    message.setSubject(commandClass);
    // messageReceived reads the subject first and falls back to this extension. setExtensions
    // replaces whatever extensions the message held before.
    if (!commandClass.isEmpty()) {
        QXmppElement content;
        content.setTagName(QStringLiteral("content"));
        content.setValue(commandClass);
        message.setExtensions({content});
    }
    return message;
}

DeviceRecord *BCP::deviceRecord(const QString &jid) const
{
    // An unknown JID gives nullptr; no record is created here.
    return m_devices.value(jid, nullptr);
}

void BCP::removeDevice(const QString &jid)
{
    if (jid.isEmpty()) {
        qDeleteAll(m_devices);
        m_devices.clear();
        return;
    }
    // take returns nullptr for an absent JID and deleting nullptr does nothing, so removing an
    // unknown camera has no effect.
    delete m_devices.take(jid);
}

DeviceRecord *BCP::ensureDeviceRecord(const QString &jid)
{
    // operator[] inserts a null entry for a new JID, which is then filled through the reference;
    // an existing record is returned unchanged.
    DeviceRecord *&record = m_devices[jid];
    if (!record)
        record = new DeviceRecord;
    return record;
}

void BCP::send(const QString &jid, const QString &commandClass, const QString &action, const BcpParams &params)
{
    sendBody(jid, commandClass, requestDocument(action, params));
}

void BCP::sendBody(const QString &jid, const QString &commandClass, const QString &body)
{
    // Fire and forget: a send on a closed connection is simply lost.
    const QXmppMessage message = requestMessage(jid, commandClass, body);
    // An installed transport takes precedence, and the client then never sees the message.
    if (m_transport)
        m_transport(message);
    else
        m_client->sendPacket(message);
}

bool BCP::isTrustedSender(const QString &bareJid) const
{
    if (bareJid.isEmpty())
        return false;
    const QString own = m_client->configuration().jidBare();
    // The account's own bare JID matches regardless of letter case.
    if (bareJid.compare(own, Qt::CaseInsensitive) == 0)
        return true;
    // Any account may subscribe to ours and so stand in the roster; only a
    // contact we subscribed to ourselves (a camera the user added, "to" or
    // "both") speaks for a camera.
    auto *roster = m_client->findExtension<QXmppRosterManager>();
    if (!roster)
        return false;
    const QXmppRosterIq::Item::SubscriptionType subscription = roster->getRosterEntry(bareJid).subscriptionType();
    return subscription == QXmppRosterIq::Item::To || subscription == QXmppRosterIq::Item::Both;
}

void BCP::messageReceived(const QXmppMessage &message)
{
    // The body is Base64 text: it is decoded to bytes and read as UTF-8 before any check runs.
    const QString text = QString::fromUtf8(QByteArray::fromBase64(message.body().toUtf8()));
    const bool xml = isWellFormed(text);

    QString commandClass = message.subject();
    if (commandClass.isEmpty())
        commandClass = contentOf(message);

    // The log line is built and emitted before the XML and trust checks, so every received message
    // is logged, rejected ones included.
    const QString line = tr("From=\"") + message.from() + QStringLiteral("\" ")
        + tr("type=%1").arg(int(message.type())) + QStringLiteral(" ")
        + tr("id=\"") + message.id() + QStringLiteral("\" ")
        + tr("to=\"") + message.to() + QStringLiteral("\"\n")
        + tr("Subject:") + message.subject();
    emit messageLog(MESSAGE_RECEIVED, line);

    if (!xml) {
        qDebug() << "Message_recevied is not XML";
        return;
    }

    // Trust and the device table both use the bare JID, so all resources of one camera share a
    // single record.
    const QString jid = QXmppUtils::jidToBareJid(message.from());
    if (!isTrustedSender(jid)) {
        qDebug().noquote() << QStringLiteral("Dropped a camera document from %1: not a known camera").arg(jid);
        return;
    }

    // Dispatch is by exact, case-sensitive class name; an unknown class is ignored. zwave
    // documents are passed on unparsed.
    if (commandClass == QLatin1String("settings"))
        parseSettings(jid, text);
    else if (commandClass == QLatin1String("streamings"))
        parseStreamings(jid, text);
    else if (commandClass == QLatin1String("zwave"))
        emit bcpZwaveResponse(jid, text);
    else if (commandClass == QLatin1String("ftp_response"))
        parseFtpResponse(jid, text);
    else if (commandClass == QLatin1String("oxaeye"))
        parseOxaeye(jid, text);
    else if (commandClass == QLatin1String("sina_weibo"))
        parseSinaWeibo(jid, text);
}

void BCP::on_xmpp_error(QXmppClient::Error error)
{
    // Any client error other than a socket or stream error maps to ERROR_KEEPALIVE.
    ERROR_TYPE_CODE code = ERROR_KEEPALIVE;
    switch (error) {
    case QXmppClient::SocketError:
        code = ERROR_SOCKET;
        break;
    case QXmppClient::XmppStreamError:
        // A stream error is split by its condition: NotAuthorized becomes ERROR_NOT_AUTHORIZED,
        // and any other condition becomes ERROR_XML_STREAM.
        code = m_client->xmppStreamError() == QXmppStanza::Error::NotAuthorized ? ERROR_NOT_AUTHORIZED
                                                                                 : ERROR_XML_STREAM;
        break;
    default:
        code = ERROR_KEEPALIVE;
        break;
    }
    emit errorOccurred(code);
}

void BCP::message(QXmppLogger::MessageType type, const QString &text)
{
    // Received stanzas are logged in our own form by messageReceived().
    if (type == QXmppLogger::ReceivedMessage)
        return;
    // NoMessage is reported as MESSAGE_RECEIVED; every other logger type is cast to MESSAGE_TYPE
    // by its numeric value. The text is redacted before it is emitted.
    const MESSAGE_TYPE out = type == QXmppLogger::NoMessage ? MESSAGE_RECEIVED : MESSAGE_TYPE(type);
    emit messageLog(out, LogRedactor::redact(text));
}
