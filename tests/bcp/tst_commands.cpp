// The command catalogue, pinned by the exact stanza each send operation
// hands to the transport: class, action, parameters in order, and the
// home-automation document shapes.
#include "BCP.h"

#include <QtTest>

#include <functional>

namespace {

using Call = std::function<void(BCP &)>;

// The camera JID that every catalogue row sends to; catalogue() checks that each stanza's "to" is
// exactly this string, with no resource added.
const QString k_cam = QStringLiteral("123456@orvane.test");

// The document the camera expects, written out by hand: declaration,
// <request>, one four-space-indented line per element.
QString doc(const QString &action, const QList<QPair<QString, QString>> &params = {})
{
    // The fixed frame is the declaration line, then "<request>", then the action indented four
    // spaces, and each line ends in a newline. For example, doc("device_info") gives the
    // declaration, "<request>", "    <action>device_info</action>" and "</request>", in that
    // order.
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<request>\n    <action>%1</action>\n").arg(action);
    // Parameters are written in list order, so each row pins the order in which a sender emits its
    // elements. Values are inserted verbatim, which is why the change_password row spells out the
    // escaped form of the new password by hand.
    for (const auto &p : params)
        text += QStringLiteral("    <%1>%2</%1>\n").arg(p.first, p.second);
    // An empty parameter list still yields a complete document: the action line and the closing
    // tag.
    return text + QStringLiteral("</request>\n");
}

// One catalogue entry holds the QTest row name, the call that drives one BCP sender, the subject
// the stanza must carry, and the exact body text expected.
struct Row
{
    const char *name;
    // Takes the BCP by reference, so catalogue() can run it on a fresh instance for each row.
    Call call;
    QString commandClass;
    QString body;
};

// The list is rebuilt on every call. catalogue_data() passes only a row's index as a column, and
// catalogue() calls rows() again to fetch the Call at that index, so the order must not depend on
// anything that changes between calls.
QVector<Row> rows()
{
    // The three command classes used as expected subjects: settings commands, streaming commands
    // and the weibo commands.
    const QString s = QStringLiteral("settings");
    const QString st = QStringLiteral("streamings");
    const QString w = QStringLiteral("sina_weibo");
    using P = QPair<QString, QString>;
    // Builds one parameter pair from an ASCII name and a UTF-8 value, both given as C strings.
    const auto p = [](const char *n, const char *v) { return P(QString::fromLatin1(n), QString::fromUtf8(v)); };
    // Rows are grouped by class. Traced edge cases: set_timezone writes the integer offset as
    // "GMT+8", "GMT+0" and "GMT-5", so zero carries a plus sign. change_password expects "<", "&"
    // and ">" in the new password to leave as entities while the other fields pass unchanged. An
    // empty Wi-Fi password still produces an empty Password element.
    return {
        {"device_info", [](BCP &b) { b.sendDeviceInfo(k_cam); }, s, doc("device_info")},
        {"get_device_cap", [](BCP &b) { b.sendGetDeviceCap(k_cam); }, s, doc("get_device_cap")},
        {"sd_format", [](BCP &b) { b.sendSdFormat(k_cam); }, s, doc("sd_format")},
        {"device_reboot", [](BCP &b) { b.sendDeviceReboot(k_cam); }, s, doc("device_reboot")},
        {"set_timezone +8", [](BCP &b) { b.sendSetTimezone(k_cam, 8); }, s, doc("set_timezone", {p("timezone", "GMT+8")})},
        {"set_timezone 0", [](BCP &b) { b.sendSetTimezone(k_cam, 0); }, s, doc("set_timezone", {p("timezone", "GMT+0")})},
        {"set_timezone -5", [](BCP &b) { b.sendSetTimezone(k_cam, -5); }, s, doc("set_timezone", {p("timezone", "GMT-5")})},
        {"change_password", [](BCP &b) { b.sendChangePassword(k_cam, "123456", "old", "n<&>w", "a@b.c"); }, s,
         doc("change_password", {p("user", "123456"), p("password", "old"), p("new_password", "n&lt;&amp;&gt;w"), p("email", "a@b.c")})},
        {"set_device_server", [](BCP &b) { b.sendSetDeviceServer(k_cam, "xmpp2.orvane.test"); }, s,
         doc("set_device_server", {p("device_server", "xmpp2.orvane.test")})},
        {"device_do_fwchecking", [](BCP &b) { b.sendFwChecking(k_cam); }, s, doc("device_do_fwchecking")},
        {"device_do_fwupdate", [](BCP &b) { b.sendFwUpdate(k_cam); }, s, doc("device_do_fwupdate")},
        {"set_recording_ftp", [](BCP &b) { b.sendSetRecordingFtp(k_cam, "10.0.0.2", "u", "pw", "1"); }, s,
         doc("set_recording_ftp", {p("ftp_ip", "10.0.0.2"), p("ftp_user_name", "u"), p("ftp_passwd", "pw"), p("ftp_flag", "1")})},
        {"ftp_info_request", [](BCP &b) { b.sendFtpInfoRequest(k_cam); }, s, doc("ftp_info_request")},
        {"get_wireless_sitelist", [](BCP &b) { b.sendGetWirelessSitelist(k_cam); }, s, doc("get_wireless_sitelist")},
        {"add_wireless_profile", [](BCP &b) { b.sendAddWirelessProfile(k_cam, "Home Net", "k"); }, s,
         doc("add_wireless_profile", {p("SSID", "Home Net"), p("Password", "k")})},
        {"add_wireless_profile open", [](BCP &b) { b.sendAddWirelessProfile(k_cam, "Cafe", ""); }, s,
         doc("add_wireless_profile", {p("SSID", "Cafe"), p("Password", "")})},
        {"set_priv_mode", [](BCP &b) { b.sendSetPrivMode(k_cam, "1"); }, s, doc("set_priv_mode", {p("priv_mode", "1")})},

        {"stream_start", [](BCP &b) { b.sendStreamStart(k_cam, "jv://127.0.0.1", "v@orvane.test"); }, st,
         doc("stream_start", {p("url", "jv://127.0.0.1"), p("to_jid", "v@orvane.test")})},
        {"stream_stop", [](BCP &b) { b.sendStreamStop(k_cam, "jv://127.0.0.1"); }, st, doc("stream_stop", {p("url", "jv://127.0.0.1")})},
        {"stream_seek", [](BCP &b) { b.sendStreamSeek(k_cam, "2026/12/01 08:00:00"); }, st,
         doc("stream_seek", {p("seek_time", "2026/12/01 08:00:00")})},
        {"stream_record_start", [](BCP &b) { b.sendStreamRecordStart(k_cam); }, st, doc("stream_record_start")},
        {"stream_record_stop", [](BCP &b) { b.sendStreamRecordStop(k_cam); }, st, doc("stream_record_stop")},
        {"stream_record_setup", [](BCP &b) { b.sendStreamRecordSetup(k_cam, 1, 0, 1, 0); }, st,
         doc("stream_record_setup", {p("trigger_mode", "1"), p("recording_mode", "0"), p("enable_osd", "1"), p("muxaudio", "0")})},
        {"stream_recording_dl_start", [](BCP &b) { b.sendRecordingDlStart(k_cam, "v@orvane.test", 0, "a", "b"); }, st,
         doc("stream_recording_dl_start", {p("to_jid", "v@orvane.test"), p("dl_all", "0"), p("start_time", "a"), p("end_time", "b")})},
        {"stream_recording_dl_stop", [](BCP &b) { b.sendRecordingDlStop(k_cam, "v@orvane.test"); }, st,
         doc("stream_recording_dl_stop", {p("to_jid", "v@orvane.test")})},
        {"stream_record_search_valid_times", [](BCP &b) { b.sendRecordSearchValidTimes(k_cam); }, st,
         doc("stream_record_search_valid_times")},
        {"stream_video_fps", [](BCP &b) { b.sendVideoFps(k_cam, "15"); }, st, doc("stream_video_fps", {p("fps", "15")})},
        {"stream_video_bitsrate", [](BCP &b) { b.sendVideoBitsrate(k_cam, 2); }, st, doc("stream_video_bitsrate", {p("bitsrate", "2")})},
        {"stream_video_resolution", [](BCP &b) { b.sendVideoResolution(k_cam, 3); }, st,
         doc("stream_video_resolution", {p("resolution", "3")})},
        {"stream_ptz", [](BCP &b) { b.sendPtz(k_cam, 7); }, st, doc("stream_ptz", {p("direction", "7")})},
        {"stream_muxaudio", [](BCP &b) { b.sendMuxAudio(k_cam, 1); }, st, doc("stream_muxaudio", {p("muxaudio", "1")})},
        {"stream_light_led", [](BCP &b) { b.sendLightLed(k_cam, "on"); }, st, doc("stream_light_led", {p("state", "on")})},
        {"stream_set_osd_state", [](BCP &b) { b.sendSetOsdState(k_cam, "0"); }, st, doc("stream_set_osd_state", {p("osd_state", "0")})},
        {"stream_vedio_mirror_flip", [](BCP &b) { b.sendMirrorFlip(k_cam, 11); }, st,
         doc("stream_vedio_mirror_flip", {p("mirror_flip", "11")})},
        {"stream_vedio_freq", [](BCP &b) { b.sendVideoFreq(k_cam, "60"); }, st, doc("stream_vedio_freq", {p("freq", "60")})},

        {"start_weibo", [](BCP &b) { b.sendStartWeibo(k_cam, "tok", "me", "3600", "60", "10", "hi"); }, w,
         doc("start_weibo", {p("access_token", "tok"), p("name", "me"), p("token_time", "3600"), p("frequecy_seconds", "60"),
                             p("length_seconds", "10"), p("string", "hi")})},
        {"stop_weibo", [](BCP &b) { b.sendStopWeibo(k_cam); }, w, doc("stop_weibo")},
        {"status_weibo", [](BCP &b) { b.sendStatusWeibo(k_cam); }, w, doc("status_weibo")},
    };
}

// Z-Wave documents nest the request one level deeper, inside <body>, so their child lines are
// indented eight spaces; zwave() compares the whole body as head, then children, then tail.
const QString k_zwaveHead = QStringLiteral("<?xml version=\"1.0\"?>\n<body>\n    <request>\n");
const QString k_zwaveTail = QStringLiteral("    </request>\n</body>\n");

} // namespace

// Each test builds its own BCP on the shared client and replaces its transport, so outgoing
// stanzas are collected in m_sent instead of leaving the process.
class tst_Commands : public QObject
{
    Q_OBJECT

private:
    // Only handed to BCP's constructor and, in one test, given a JID; nothing here connects it to
    // a server.
    QXmppClient m_client;
    // The stanzas captured by the transport installed in install(), in send order.
    QVector<QXmppMessage> m_sent;

    // Clears m_sent first, so a test counts only the stanzas sent by its own BCP. It must run
    // before the first send, because only sends made after setTransport reach m_sent.
    void install(BCP &bcp)
    {
        m_sent.clear();
        bcp.setTransport([this](const QXmppMessage &m) { m_sent.append(m); });
    }

    // The stanza as it leaves: to, type, subject, content, body.
    static QString serialized(const QXmppMessage &m)
    {
        // Writes the message out with QXmppMessage::toXml, which exposes what the accessors do
        // not: the <content> element and whether from or id attributes were set.
        QByteArray out;
        QXmlStreamWriter w(&out);
        m.toXml(&w);
        return QString::fromUtf8(out);
    }

private slots:
    // One QTest row per catalogue entry, named by Row::name and carrying the entry's index instead
    // of the Call itself.
    void catalogue_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("commandClass");
        QTest::addColumn<QString>("body");
        const QVector<Row> all = rows();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << i << all[i].commandClass << all[i].body;
    }

    // Checks one sender against its catalogue entry: the number of stanzas, the recipient, the
    // type, the subject, the body and the serialized extras.
    void catalogue()
    {
        QFETCH(int, row);
        QFETCH(QString, commandClass);
        QFETCH(QString, body);
        // A fresh BCP for every row, so no device state or transport carries over from an earlier
        // row.
        BCP bcp(&m_client);
        install(bcp);
        rows().at(row).call(bcp);
        // Each sender must emit exactly one stanza per call.
        QCOMPARE(m_sent.size(), 1);
        const QXmppMessage &m = m_sent.first();
        QCOMPARE(m.to(), k_cam);
        QCOMPARE(m.type(), QXmppMessage::Chat);
        // The command class travels twice: as the subject here, and as a <content> element checked
        // on the serialized stanza below.
        QCOMPARE(m.subject(), commandClass);
        QCOMPARE(m.body(), body);
        const QString stanza = serialized(m);
        QVERIFY2(stanza.contains(QStringLiteral("<content>%1</content>").arg(commandClass)), qPrintable(stanza));
        // Outgoing stanzas must carry neither a from nor an id attribute; the whole serialized
        // stanza is printed when the check fails.
        QVERIFY2(!stanza.contains(QLatin1String(" from=")) && !stanza.contains(QLatin1String(" id=")),
                 qPrintable(stanza));
    }

    // Columns: kind picks the document shape, data is the flat string handed to sendZwave, and
    // children holds the exact element lines expected at an eight-space indent.
    void zwave_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("children");

        // For a device, the data is split at a colon into action and name, and the viewer JID
        // argument becomes the last child: "zwave_on:Light1" gives action zwave_on and name
        // Light1.
        QTest::newRow("device") << "device" << "zwave_on:Light1"
                                << "        <action>zwave_on</action>\n        <name>Light1</name>\n"
                                   "        <to_jid>v@orvane.test/viewer_1</to_jid>\n";
        // Only the first colon splits, so "set_scene_current:3:x" keeps "3:x" whole as the name.
        QTest::newRow("device name after first colon") << "device" << "set_scene_current:3:x"
                                << "        <action>set_scene_current</action>\n        <name>3:x</name>\n"
                                   "        <to_jid>v@orvane.test/viewer_1</to_jid>\n";
        // With no colon at all, both action and name come out empty; the whole string is not taken
        // as the action.
        QTest::newRow("device without colon") << "device" << "get_all_devices"
                                << "        <action></action>\n        <name></name>\n"
                                   "        <to_jid>v@orvane.test/viewer_1</to_jid>\n";
        // Entries are separated by "/" and fields by "-", in the order week, begin, end,
        // situation, id, each becoming an attribute. Here the middle entry "06-09:00-12:00-2" has
        // four fields and is dropped, so the third entry's id 5 appears and no timerange has a
        // missing id.
        QTest::newRow("defense skips a four-field entry")
            << "defense" << "12345-08:00-18:00-1-0/06-09:00-12:00-2/06-13:00-14:00-9-5"
            << "        <action>set_time_range</action>\n        <defence>\n"
               "            <timerange week=\"12345\" begin=\"08:00\" end=\"18:00\" situation=\"1\" id=\"0\"/>\n"
               "            <timerange week=\"06\" begin=\"13:00\" end=\"14:00\" situation=\"9\" id=\"5\"/>\n"
               "        </defence>\n";
        // Empty data still sends the set_time_range action with an empty <defence/>.
        QTest::newRow("defense empty") << "defense" << ""
            << "        <action>set_time_range</action>\n        <defence/>\n";
        // Scene data is "id#members", with members separated by "-" and each one "name:status".
        // "SensorD1" has no colon and is skipped, while "Gas Valve" keeps its space. The status
        // attribute is written before name.
        QTest::newRow("scene skips a member without colon")
            << "scene" << "3#Light1:on-SensorD1-Gas Valve:off"
            << "        <action>set_scene_devices</action>\n        <situation>\n"
               "            <im_situation id=\"3\">\n"
               "                <device status=\"on\" name=\"Light1\"/>\n"
               "                <device status=\"off\" name=\"Gas Valve\"/>\n"
               "            </im_situation>\n        </situation>\n";
        // A "-" directly after a colon belongs to the value, not the separator, so
        // "Temperature:-5" keeps status "-5" and "Power:-0.5" keeps "-0.5".
        QTest::newRow("scene keeps a negative value")
            << "scene" << "3#Temperature:-5-Light1:on-Power:-0.5"
            << "        <action>set_scene_devices</action>\n        <situation>\n"
               "            <im_situation id=\"3\">\n"
               "                <device status=\"-5\" name=\"Temperature\"/>\n"
               "                <device status=\"on\" name=\"Light1\"/>\n"
               "                <device status=\"-0.5\" name=\"Power\"/>\n"
               "            </im_situation>\n        </situation>\n";
        // Without a "#", no im_situation is written; only an empty <situation/> follows the
        // action.
        QTest::newRow("scene without hash") << "scene" << "Light1:on"
            << "        <action>set_scene_devices</action>\n        <situation/>\n";
    }

    // Sends one Z-Wave request and checks that the body is exactly the framed child lines under
    // the subject "zwave".
    void zwave()
    {
        QFETCH(QString, kind);
        QFETCH(QString, data);
        QFETCH(QString, children);
        BCP bcp(&m_client);
        install(bcp);
        // The viewer JID is passed with its resource, and it appears verbatim in <to_jid> in every
        // device row.
        bcp.sendZwave(k_cam, QStringLiteral("v@orvane.test/viewer_1"), kind, data);
        QCOMPARE(m_sent.size(), 1);
        QCOMPARE(m_sent.first().subject(), QStringLiteral("zwave"));
        QCOMPARE(m_sent.first().body(), k_zwaveHead + children + k_zwaveTail);
    }

    // The four senders that update the record before sending, and only
    // when the table already holds one.
    void updatesRecordBeforeSending()
    {
        // Checks the four senders that also write the sent value into the device record, and shows
        // that a send never creates a record.
        BCP bcp(&m_client);
        install(bcp);
        bcp.sendSetPrivMode(k_cam, QStringLiteral("1"));
        QVERIFY(!bcp.deviceRecord(k_cam));   // no record is created by a send

        // The client's own JID is set to the camera's bare JID so the answer below is accepted;
        // the "stranger" row in tst_parsers shows that a sender with a different bare JID is
        // dropped.
        m_client.configuration().setJid(k_cam);
        // The body is the Base64 of the document, as the receive path expects; even an empty
        // <response/> with the settings subject is enough to create the record.
        QXmppMessage answer(k_cam + QStringLiteral("/useragent"), k_cam,
                            QString::fromLatin1(QByteArray("<response/>").toBase64()));
        answer.setSubject(QStringLiteral("settings"));
        bcp.messageReceived(answer);
        DeviceRecord *r = bcp.deviceRecord(k_cam);
        QVERIFY(r);

        // With a record present, each of these four senders updates its field before sending.
        bcp.sendSetPrivMode(k_cam, QStringLiteral("1"));
        bcp.sendSetOsdState(k_cam, QStringLiteral("1"));
        bcp.sendMirrorFlip(k_cam, 10);
        bcp.sendVideoFreq(k_cam, QStringLiteral("60"));
        // "1" sets priv_mode, but "true" clears it, as the check at the end shows; this matches
        // the parser rule for the same field.
        QVERIFY(r->priv_mode);
        QVERIFY(r->osd_state);
        // The integer 10 is stored as given, and the freq string "60" is converted to the int 60.
        QCOMPARE(r->mirror_flip, 10);
        QCOMPARE(r->freq, 60);
        bcp.sendSetPrivMode(k_cam, QStringLiteral("true"));
        QVERIFY(!r->priv_mode);
    }
};

// Runs every private slot of tst_Commands, with catalogue and zwave run once per data row.
QTEST_MAIN(tst_Commands)
#include "tst_commands.moc"
