// The request document and its message, byte for byte, and the receive
// path: logging, class selection, sender attribution, dropping.
#include "BCP.h"
#include "LogRedactor.h"

#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamWriter>

#include <QBuffer>
#include <QElapsedTimer>

#include <QDomDocument>

#include <QXmppConfiguration.h>
#include <QXmppRosterManager.h>

// Registers BcpParams as a metatype so QTest::addColumn and QFETCH can carry it through the rows
// of requestDocument_data; without this the data-driven test does not build.
Q_DECLARE_METATYPE(BcpParams)

namespace {

// Writes the message through its own toXml into an in-memory buffer and returns the UTF-8 text, so
// requestStanza can compare the exact wire form, escaping included, character for character.
QString stanzaText(const QXmppMessage &message)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    message.toXml(&writer);
    return QString::fromUtf8(buffer.data());
}

// Builds an incoming chat message addressed to the viewer resource with the fixed id "m1", which
// the expected log line in receivePath relies on. The subject is always set, even when empty. A
// <content> extension is added only for a non-empty class, so a test can use either the subject or
// the content fallback. The body goes in as Latin-1, so Base64 or plain ASCII bytes pass through
// unchanged.
QXmppMessage answer(const QString &from, const QString &subject, const QString &content, const QByteArray &body)
{
    QXmppMessage m(from, QStringLiteral("123456@orvane.test/viewer_1"), QString::fromLatin1(body));
    m.setType(QXmppMessage::Chat);
    m.setId(QStringLiteral("m1"));
    m.setSubject(subject);
    if (!content.isEmpty()) {
        QXmppElement e;
        e.setTagName(QStringLiteral("content"));
        e.setValue(content);
        m.setExtensions({e});
    }
    return m;
}

} // namespace

class TestBcpEnvelope : public QObject
{
    Q_OBJECT

private slots:
    void requestDocument_data();
    void requestDocument();
    void requestStanza();
    void receivePath();
    void plainXmlBodyIsDropped();
    void notXmlAndDtdAreDropped_data();
    void notXmlAndDtdAreDropped();
    void strangerIsDropped();
    void rosterContactBySubscription_data();
    void rosterContactBySubscription();
    void logForwarding();
    void redaction_data();
    void redaction();
    void weiboDebugLineHidesToken();

private:
    // Each test builds its own Fixture, so signal spies and the device table never carry over
    // between tests. client is declared before bcp, so it is constructed first and outlives bcp,
    // which gets its address at construction.
    struct Fixture
    {
        QXmppClient client;
        BCP bcp{&client};
        Fixture()
        {
            // The account is the camera's own (a camera login), so the camera
            // may answer from that bare JID.
            QXmppConfiguration c;
            c.setJid(QStringLiteral("123456@orvane.test"));
            // The whole configuration object is replaced by copy after bcp already exists; only
            // the JID is set, and the rest keep their default values.
            client.configuration() = c;
        }
    };
};

// Each row gives an action, its parameters and the exact document expected: an XML declaration,
// four-space indentation, one element per parameter in the order given, and a trailing newline.
void TestBcpEnvelope::requestDocument_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<BcpParams>("params");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no parameters") << "device_info" << BcpParams{}
                                   << "<?xml version=\"1.0\"?>\n<request>\n    <action>device_info</action>\n</request>\n";
    QTest::newRow("parameters in order")
        << "stream_start" << BcpParams{{"url", "jv://127.0.0.1"}, {"to_jid", "123456@orvane.test"}}
        << "<?xml version=\"1.0\"?>\n<request>\n    <action>stream_start</action>\n"
           "    <url>jv://127.0.0.1</url>\n    <to_jid>123456@orvane.test</to_jid>\n</request>\n";
    // An empty value must still produce an open and close pair, <Password></Password>, and not a
    // self-closing tag or a dropped element.
    QTest::newRow("empty parameter kept")
        << "add_wireless_profile" << BcpParams{{"SSID", "home"}, {"Password", ""}}
        << "<?xml version=\"1.0\"?>\n<request>\n    <action>add_wireless_profile</action>\n"
           "    <SSID>home</SSID>\n    <Password></Password>\n</request>\n";
    // Markup characters in a value are escaped: "a<b>&c" must come out as a&lt;b&gt;&amp;c.
    QTest::newRow("escaped text")
        << "set_recording_ftp" << BcpParams{{"ftp_passwd", "a<b>&c"}}
        << "<?xml version=\"1.0\"?>\n<request>\n    <action>set_recording_ftp</action>\n"
           "    <ftp_passwd>a&lt;b&gt;&amp;c</ftp_passwd>\n</request>\n";
}

void TestBcpEnvelope::requestDocument()
{
    QFETCH(QString, action);
    QFETCH(BcpParams, params);
    QFETCH(QString, expected);
    QCOMPARE(BCP::requestDocument(action, params), expected);
}

// The request document travels as body text, so the stanza writer escapes its markup a second
// time; its quotes become &quot;. The class appears twice, in <subject> and in <content>. The
// expected form has no from or id attribute.
void TestBcpEnvelope::requestStanza()
{
    const QString body = BCP::requestDocument(QStringLiteral("device_info"), {});
    const QString xml = stanzaText(BCP::requestMessage(QStringLiteral("123456@orvane.test"),
                                                       QStringLiteral("settings"), body));
    QCOMPARE(xml,
             QStringLiteral("<message to=\"123456@orvane.test\" type=\"chat\">"
                            "<subject>settings</subject>"
                            "<body>&lt;?xml version=&quot;1.0&quot;?&gt;\n&lt;request&gt;\n"
                            "    &lt;action&gt;device_info&lt;/action&gt;\n&lt;/request&gt;\n</body>"
                            "<content>settings</content></message>"));
}

// Uses the account's own JID as the sender, which the Fixture permits. The test checks that the
// status signal, the device record and the log line are all keyed to the bare address.
void TestBcpEnvelope::receivePath()
{
    Fixture f;
    QSignalSpy log(&f.bcp, &BCP::messageLog);
    QSignalSpy status(&f.bcp, &BCP::deviceStatusChanged);

    const QByteArray doc = "<?xml version=\"1.0\"?><response><model>C1</model></response>";
    // No subject: the class comes from <content>; the resource is stripped.
    f.bcp.messageReceived(answer(QStringLiteral("123456@orvane.test/useragent"), QString(),
                                 QStringLiteral("settings"), doc.toBase64()));

    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("123456@orvane.test"));
    QVERIFY(f.bcp.deviceRecord(QStringLiteral("123456@orvane.test")));
    QCOMPARE(log.count(), 1);
    QCOMPARE(log.at(0).at(0).value<MESSAGE_TYPE>(), MESSAGE_RECEIVED);
    // The log line quotes the full sender with its resource, unlike the status signal. It ends in
    // an empty "Subject:" because this message carries its class only in <content>.
    QCOMPARE(log.at(0).at(1).toString(),
             QStringLiteral("From=\"123456@orvane.test/useragent\" type=2 id=\"m1\" "
                            "to=\"123456@orvane.test/viewer_1\"\nSubject:"));

    // A sender without a resource is attributed to the whole address.
    f.bcp.messageReceived(answer(QStringLiteral("123456@orvane.test"), QStringLiteral("settings"), QString(),
                                 doc.toBase64()));
    // The second answer adds one more status change under the same bare JID. It does not create a
    // separate entry for the resource-less form.
    QCOMPARE(status.count(), 2);
    QCOMPARE(status.at(1).at(0).toString(), QStringLiteral("123456@orvane.test"));

    // An empty id clears the camera's record here, as the next check shows. The fuzz harness uses
    // the same call to keep its table from growing.
    f.bcp.removeDevice(QString());
    QVERIFY(!f.bcp.deviceRecord(QStringLiteral("123456@orvane.test")));
}

// A body of raw XML that is not Base64-encoded is still logged once, but it changes no status.
// QTest::ignoreMessage also makes the test fail if that exact debug text, spelling included, is
// not emitted.
void TestBcpEnvelope::plainXmlBodyIsDropped()
{
    Fixture f;
    QSignalSpy log(&f.bcp, &BCP::messageLog);
    QSignalSpy status(&f.bcp, &BCP::deviceStatusChanged);
    QTest::ignoreMessage(QtDebugMsg, "Message_recevied is not XML");
    f.bcp.messageReceived(answer(QStringLiteral("123456@orvane.test/useragent"), QStringLiteral("settings"),
                                 QString(), "<response><model>C1</model></response>"));
    QCOMPARE(log.count(), 1);
    QCOMPARE(log.at(0).at(0).value<MESSAGE_TYPE>(), MESSAGE_RECEIVED);
    QCOMPARE(status.count(), 0);
}

// Rows cover text that is not XML, a document with an unclosed root, a harmless internal DTD, and
// a nested-entity document. Each one must be refused.
void TestBcpEnvelope::notXmlAndDtdAreDropped_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("not xml") << QByteArray("hello, camera");
    QTest::newRow("unclosed") << QByteArray("<response><model>C1</model>");
    QTest::newRow("dtd") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"x\">]><response/>");
    // Nested entities: a parser that expands them runs out of memory.
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a0 \"aaaaaaaaaaaaaaaa\">";
    // Each level references the previous one eight times, so a11 expands to 16 × 8^11 =
    // 137,438,953,472 characters. That is far beyond memory if anything expands it.
    for (int i = 1; i < 12; ++i)
        bomb += QStringLiteral("<!ENTITY a%1 \"&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;\">").arg(i).arg(i - 1).toLatin1();
    bomb += "]><response><model>&a11;</model></response>";
    QTest::newRow("entity bomb") << bomb;
}

// Besides dropping the document, the receive path must return within 500 ms. This catches a parser
// that starts expanding entities before it rejects the DTD.
void TestBcpEnvelope::notXmlAndDtdAreDropped()
{
    QFETCH(QByteArray, document);
    Fixture f;
    QSignalSpy status(&f.bcp, &BCP::deviceStatusChanged);
    QElapsedTimer clock;
    clock.start();
    f.bcp.messageReceived(answer(QStringLiteral("123456@orvane.test/useragent"), QStringLiteral("settings"),
                                 QString(), document.toBase64()));
    QVERIFY2(clock.elapsed() < 500, "a hostile document must be refused quickly");
    QCOMPARE(status.count(), 0);
    QVERIFY(!f.bcp.deviceRecord(QStringLiteral("123456@orvane.test")));
}

// The sender's bare JID is neither the account's nor in the roster. The message still reaches the
// log, but no status is emitted and no record is created.
void TestBcpEnvelope::strangerIsDropped()
{
    Fixture f;
    QSignalSpy status(&f.bcp, &BCP::deviceStatusChanged);
    QSignalSpy log(&f.bcp, &BCP::messageLog);
    const QByteArray doc = "<response><model>C1</model></response>";
    f.bcp.messageReceived(answer(QStringLiteral("654321@orvane.test/useragent"), QStringLiteral("settings"),
                                 QString(), doc.toBase64()));
    QCOMPARE(log.count(), 1);   // still logged
    QCOMPARE(status.count(), 0);
    QVERIFY(!f.bcp.deviceRecord(QStringLiteral("654321@orvane.test")));
}

void TestBcpEnvelope::rosterContactBySubscription_data()
{
    QTest::addColumn<QString>("subscription");
    QTest::addColumn<bool>("accepted");
    // Anyone can subscribe to the account and so stand in its roster as
    // "from" (or "none" once refused); only a camera the user added, whose
    // presence the account asked for, is "to" or "both".
    QTest::newRow("none") << "none" << false;
    QTest::newRow("from") << "from" << false;
    QTest::newRow("to") << "to" << true;
    QTest::newRow("both") << "both" << true;
}

// Feeds a roster push straight into the client's roster manager, so the contact holds the row's
// subscription state without a server. The check on getRosterBareJids confirms that exactly one
// contact is present. Any difference in outcome therefore comes from the subscription value alone.
void TestBcpEnvelope::rosterContactBySubscription()
{
    QFETCH(QString, subscription);
    QFETCH(bool, accepted);
    Fixture f;
    auto *roster = f.client.findExtension<QXmppRosterManager>();
    QVERIFY(roster);
    QDomDocument push;
    // setContent with namespace processing on, so the query element carries jabber:iq:roster as a
    // namespace the roster manager can match.
    QVERIFY(push.setContent(QStringLiteral("<iq type='set' id='push1'><query xmlns='jabber:iq:roster'>"
                                           "<item jid='654321@orvane.test' subscription='%1'/></query></iq>")
                                .arg(subscription),
                            true));   // namespaces, as the stream parser gives them
    QVERIFY(roster->handleStanza(push.documentElement()));
    QCOMPARE(roster->getRosterBareJids(), QStringList{QStringLiteral("654321@orvane.test")});

    QSignalSpy status(&f.bcp, &BCP::deviceStatusChanged);
    const QByteArray doc = "<response><model>C1</model></response>";
    f.bcp.messageReceived(answer(QStringLiteral("654321@orvane.test/useragent"), QStringLiteral("settings"),
                                 QString(), doc.toBase64()));
    QCOMPARE(status.count(), accepted ? 1 : 0);
    QCOMPARE(f.bcp.deviceRecord(QStringLiteral("654321@orvane.test")) != nullptr, accepted);
}

// A ReceivedMessage from the logger is not forwarded. NoMessage, SentMessage and WarningMessage
// each forward one entry, in order. The assertions show that NoMessage arrives as
// MESSAGE_RECEIVED.
void TestBcpEnvelope::logForwarding()
{
    Fixture f;
    QSignalSpy log(&f.bcp, &BCP::messageLog);
    f.bcp.message(QXmppLogger::ReceivedMessage, QStringLiteral("<presence/>"));
    QCOMPARE(log.count(), 0);
    f.bcp.message(QXmppLogger::NoMessage, QStringLiteral("zero"));
    f.bcp.message(QXmppLogger::SentMessage, QStringLiteral("<presence/>"));
    f.bcp.message(QXmppLogger::WarningMessage, QStringLiteral("warn"));
    QCOMPARE(log.count(), 3);
    QCOMPARE(log.at(0).at(0).value<MESSAGE_TYPE>(), MESSAGE_RECEIVED);
    QCOMPARE(log.at(1).at(0).value<MESSAGE_TYPE>(), MESSAGE_SENT);
    QCOMPARE(log.at(2).at(0).value<MESSAGE_TYPE>(), MESSAGE_WARNING);
}

// Each row pairs a log line with the secret it contains. The rows cover raw SASL and register
// stanzas, request elements escaped inside a body, a tag carrying an attribute, and a value split
// across a newline.
void TestBcpEnvelope::redaction_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("secret");
    QTest::newRow("sasl plain") << "<auth xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" mechanism=\"PLAIN\">"
                                   "ADEyMzQ1NgBzM2NyZXQ=</auth>"
                                << "ADEyMzQ1NgBzM2NyZXQ=";
    QTest::newRow("scram response") << "<response xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\">Yz1iaXdzLHI9</response>"
                                    << "Yz1iaXdzLHI9";
    QTest::newRow("register password") << "<iq type=\"set\"><query xmlns=\"jabber:iq:register\"><username>u</username>"
                                          "<password>s3cret</password></query></iq>"
                                       << "s3cret";
    QTest::newRow("escaped in a body") << "<body>&lt;password&gt;old1&lt;/password&gt;&lt;new_password&gt;n3w&lt;/new_password&gt;</body>"
                                       << "n3w";
    QTest::newRow("escaped old") << "<body>&lt;password&gt;old1&lt;/password&gt;</body>" << "old1";
    QTest::newRow("ftp") << "<body>&lt;ftp_passwd&gt;ftpw&lt;/ftp_passwd&gt;</body>" << "ftpw";
    QTest::newRow("Password, escaped") << "<body>&lt;Password&gt;Cam-Pw9&lt;/Password&gt;</body>" << "Cam-Pw9";
    QTest::newRow("Password with attribute")
        << "<request><Password type=\"plain\">Cam-Pw9</Password></request>" << "Cam-Pw9";
    QTest::newRow("access_token, escaped")
        << "<body>&lt;access_token&gt;2.00tokEN_x&lt;/access_token&gt;&lt;name&gt;n&lt;/name&gt;</body>"
        << "2.00tokEN_x";
    // Only the part after the newline is checked. The test demands that the redaction still covers
    // text that follows a line break.
    QTest::newRow("access_token over lines") << "<access_token>2.00tok\nEN_x</access_token>" << "EN_x";
}

// The redacted line must lose the secret and contain the "***" marker. On failure the output is
// printed so the leak can be seen.
void TestBcpEnvelope::redaction()
{
    QFETCH(QString, line);
    QFETCH(QString, secret);
    const QString out = LogRedactor::redact(line);
    QVERIFY2(!out.contains(secret), qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("***")));
}

namespace {
// File-scope storage, because qInstallMessageHandler takes a plain function pointer that cannot
// capture a local list.
QStringList g_debugLines;
void collectDebug(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_debugLines << text;
}
} // namespace

void TestBcpEnvelope::weiboDebugLineHidesToken()
{
    // Binding a Weibo account sends its access token to the camera; the
    // debug copy of that request must not carry it.
    Fixture f;
    const QString token = QStringLiteral("2.00Wb-ToKen&x<y");
    g_debugLines.clear();
    // The collector is installed only around the send, and the saved handler is restored right
    // after. Debug output from the rest of the run therefore goes to the normal handler.
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    f.bcp.sendStartWeibo(QStringLiteral("123456@orvane.test"), token, QStringLiteral("weibo name"),
                         QStringLiteral("1700000000"), QStringLiteral("60"), QStringLiteral("10"),
                         QStringLiteral("share"));
    qInstallMessageHandler(previous);
    const QString all = g_debugLines.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QLatin1String("start_weibo")), qPrintable(all));
    QVERIFY2(!all.contains(QLatin1String("2.00Wb-ToKen")), qPrintable(all));
    // The token must be absent both as plain text and in its Base64 form, so neither encoding of
    // the request may leak it into the debug output.
    QVERIFY2(!all.contains(QString::fromLatin1(token.toUtf8().toBase64())), qPrintable(all));
}

// QTEST_GUILESS_MAIN provides a QCoreApplication, which QXmppClient and the signal spies need, and
// then runs every private slot.
QTEST_GUILESS_MAIN(TestBcpEnvelope)
#include "tst_bcpenvelope.moc"
