#pragma once

#include <QString>

#include <QXmppClientExtension.h>

// The offer/answer exchange of a stream helper and a camera, in XMPP
// messages that carry one element and no body (so the camera's command
// handling never sees them):
//
//   <message to='123456@domain/useragent'>
//     <ice xmlns='urn:orvane:ice:1' sid='…' action='offer' direction='receive' relay='1'>SDP</ice>
//   </message>
//
// action: "offer" (helper -> camera), "answer" (camera -> helper, with the
// camera's SDP), "reject" (camera -> helper, reason attribute), "close"
// (either way: the session is over). direction: "receive" (the camera's
// stream to the helper) or "send" (the helper's sending direction to the
// camera). relay='1': the offerer uses relay candidates only. The SDP text
// is libnice's: ICE credentials and candidates.
struct IceMessage
{
    QString from;  // full JID; set on receipt
    QString to;    // full JID
    QString sid;
    QString action;
    QString direction = QStringLiteral("receive");
    bool relay = false;
    QString reason;
    QString sdp;
};

// Sends and receives the messages above on one client. Main thread.
class IceSignalling : public QXmppClientExtension
{
    Q_OBJECT

public:
    static const QString k_namespace;

    bool handleStanza(const QDomElement &stanza) override;
    bool send(const IceMessage &message);

signals:
    void received(const IceMessage &message);
};
