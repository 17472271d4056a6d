/*
 * Translates between XMPP message stanzas carrying an ice element in k_namespace and IceMessage
 * values. handleStanza claims every such message, drops error replies and malformed ones silently,
 * and emits received for the rest. send builds the same element from an IceMessage and hands it to
 * the owning client.
 */
#include "IceSignalling.h"

#include <QDomElement>

#include <QXmppClient.h>
#include <QXmppElement.h>
#include <QXmppMessage.h>

const QString IceSignalling::k_namespace = QStringLiteral("urn:orvane:ice:1");

namespace {
// An SDP of a handful of candidates is under 2 KiB; anything far larger is not ours.
constexpr int k_maxSdp = 16 * 1024;
} // namespace

bool IceSignalling::handleStanza(const QDomElement &stanza)
{
    if (stanza.tagName() != QLatin1String("message"))
        return false;
    const QDomElement ice = stanza.firstChildElement(QStringLiteral("ice"));
    if (ice.isNull() || ice.namespaceURI() != k_namespace)
        return false;
    // Error replies are claimed, so no other handler takes them, but they raise no signal.
    if (stanza.attribute(QStringLiteral("type")) == QLatin1String("error"))
        return true;
    IceMessage m;
    m.from = stanza.attribute(QStringLiteral("from"));
    m.to = stanza.attribute(QStringLiteral("to"));
    m.sid = ice.attribute(QStringLiteral("sid"));
    m.action = ice.attribute(QStringLiteral("action"));
    // A missing direction attribute reads as "receive", the same default IceMessage carries.
    m.direction = ice.attribute(QStringLiteral("direction"), QStringLiteral("receive"));
    m.relay = ice.attribute(QStringLiteral("relay")) == QLatin1String("1");
    m.reason = ice.attribute(QStringLiteral("reason"));
    m.sdp = ice.text();
    // k_maxSdp counts QString characters: a 20000-character body is dropped.
    if (m.sid.isEmpty() || m.from.isEmpty() || m.sdp.size() > k_maxSdp)
        return true; // ours, but malformed: dropped
    emit received(m);
    return true;
}

bool IceSignalling::send(const IceMessage &message)
{
    QXmppElement ice;
    ice.setTagName(QStringLiteral("ice"));
    ice.setAttribute(QStringLiteral("xmlns"), k_namespace);
    ice.setAttribute(QStringLiteral("sid"), message.sid);
    ice.setAttribute(QStringLiteral("action"), message.action);
    ice.setAttribute(QStringLiteral("direction"), message.direction);
    // relay and reason are written only when set, so a reader sees them absent.
    if (message.relay)
        ice.setAttribute(QStringLiteral("relay"), QStringLiteral("1"));
    if (!message.reason.isEmpty())
        ice.setAttribute(QStringLiteral("reason"), message.reason);
    ice.setValue(message.sdp);
    QXmppMessage stanza;
    stanza.setTo(message.to);
    stanza.setType(QXmppMessage::Normal);
    // The ice element is the message's only content, with no body.
    stanza.setExtensions({ice});
    return client()->sendPacket(stanza);
}
