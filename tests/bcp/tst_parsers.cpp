// The receive path and the answer parsers, fed through BCP::messageReceived
// exactly as the XMPP client delivers camera messages.
#include "BCP.h"
#include "ZwaveResponse.h"

#include <QElapsedTimer>
#include <QtTest>

#include <QXmppElement.h>

namespace {

// Serves both as the client's own JID, set in init(), and as the bare JID of the accepted sender;
// record() and every expected event string use it.
const QString k_cam = QStringLiteral("123456@orvane.test");

} // namespace

// init() gives each test a fresh BCP, and cleanup() deletes it. Every BCP signal is logged to
// m_events as a "|"-joined string, so one list comparison checks both the order of signals and
// their arguments.
class tst_Parsers : public QObject
{
    Q_OBJECT

private:
    // Never connected; only its configured JID affects which senders are accepted.
    QXmppClient m_client;
    BCP *m_bcp = nullptr;
    // Every BCP signal, in the order raised: "name|arg|arg...".
    QStringList m_events;

    // Encodes the document's UTF-8 bytes as Base64, which is the wire form the receive path
    // decodes. By default the sender is the camera JID with the resource "useragent", and the
    // class goes in the subject.
    void deliver(const QString &commandClass, const QString &document,
                 const QString &from = k_cam + QStringLiteral("/useragent"), bool viaContent = false)
    {
        deliverRaw(commandClass, QString::fromLatin1(document.toUtf8().toBase64()), from, viaContent);
    }

    // Sends the body exactly as given, which lets dropped() feed bodies that are not Base64 or are
    // plain XML. The message is addressed to the camera JID with the resource viewer_1.
    void deliverRaw(const QString &commandClass, const QString &body, const QString &from, bool viaContent = false)
    {
        QXmppMessage m(from, k_cam + QStringLiteral("/viewer_1"), body);
        m.setType(QXmppMessage::Chat);
        // With viaContent set, the class travels only in a <content> extension and the subject
        // stays empty; envelope() uses this to show that the receive path falls back to <content>.
        if (viaContent) {
            QXmppElement content;
            content.setTagName(QStringLiteral("content"));
            content.setValue(commandClass);
            m.setExtensions({content});
        } else {
            m.setSubject(commandClass);
        }
        // Called directly and synchronously, so every signal raised for this message is already in
        // m_events when deliverRaw returns.
        m_bcp->messageReceived(m);
    }

    // Null until an accepted message from the camera has created the record.
    DeviceRecord *record() const { return m_bcp->deviceRecord(k_cam); }
    // Keeps the entries whose event name is exactly prefix: the "|" in the pattern stops "wl" from
    // matching "wlinfo" or "wlstate".
    QStringList events(const char *prefix) const
    {
        return m_events.filter(QRegularExpression(QStringLiteral("^%1\\|").arg(QLatin1String(prefix))));
    }

private slots:
    // Runs before every test: it sets the client JID, builds a fresh BCP and connects each signal
    // to the shared event log.
    void init()
    {
        m_client.configuration().setJid(k_cam);
        m_bcp = new BCP(&m_client, this);
        m_events.clear();
        auto log = [this](const QString &e) { m_events << e; };
        // Each handler writes the signal's short name, then its arguments in signal order, joined
        // by "|".
        connect(m_bcp, &BCP::deviceStatusChanged, this, [log](const QString &j) { log(QStringLiteral("status|") + j); });
        connect(m_bcp, &BCP::bcp_passwd_change_result, this,
                [log](const QString &j, const QString &r) { log(QStringLiteral("passwd|%1|%2").arg(j, r)); });
        connect(m_bcp, &BCP::deviceStreamControlResponse, this,
                [log](const QString &j, int r) { log(QStringLiteral("stream|%1|%2").arg(j).arg(r)); });
        connect(m_bcp, &BCP::ftpRecordSetResponse, this,
                [log](const QString &j, int r) { log(QStringLiteral("ftprec|%1|%2").arg(j).arg(r)); });
        // The ftp-info event carries four strings after the JID; the ftpInfoTakesTheRest test
        // shows the order as ip, user, password, flag.
        connect(m_bcp, &BCP::ftpinfoResponse, this,
                [log](const QString &j, const QString &a, const QString &b, const QString &c, const QString &d) {
                    log(QStringList{QStringLiteral("ftpinfo"), j, a, b, c, d}.join(QLatin1Char('|')));
                });
        connect(m_bcp, &BCP::oxaeye_received, this,
                [log](const QString &j, const QString &a) { log(QStringLiteral("oxaeye|%1|%2").arg(j, a)); });
        connect(m_bcp, &BCP::weibo_received, this,
                [log](const QString &j, const QString &t, const QString &n, const QString &tt, const QString &e,
                      const QString &i, const QString &c, const QString &s) {
                    log(QStringList{QStringLiteral("weibo"), j, t, n, tt, e, i, c, s}.join(QLatin1Char('|')));
                });
        connect(m_bcp, &BCP::wirelessSettingInfoResponse, this,
                [log](const QString &j, const QString &d) { log(QStringLiteral("wlinfo|%1|%2").arg(j, d)); });
        connect(m_bcp, &BCP::wirelessSettingSetResponse, this,
                [log](const QString &j, int s) { log(QStringLiteral("wlstate|%1|%2").arg(j).arg(s)); });
        connect(m_bcp, &BCP::wirelessSettingSetSsidResponse, this,
                [log](const QString &j, const QString &s) { log(QStringLiteral("wlssid|%1|%2").arg(j, s)); });
        connect(m_bcp, &BCP::streamRecordSearchValidTimesResponse, this,
                [log](const QString &j, const QString &d) { log(QStringLiteral("search|%1|%2").arg(j, d)); });
        connect(m_bcp, &BCP::bcpZwaveResponse, this,
                [log](const QString &j, const QString &d) { log(QStringLiteral("zwave|%1|%2").arg(j, d)); });
    }

    // Deletes the BCP so that records from one test never reach the next, even though it is also
    // parented to the test object.
    void cleanup()
    {
        delete m_bcp;
        m_bcp = nullptr;
    }

    void settingsFillsRecord()
    {
        // One device_info answer that holds every plain text element and all three
        // attribute-carrying elements: status, record_config and lsh264enc_config.
        deliver(QStringLiteral("settings"), QStringLiteral(
            "<?xml version=\"1.0\"?><response><action>device_info</action>"
            "<ip>192.168.1.64</ip><mask>255.255.255.0</mask><gateway>192.168.1.1</gateway><dns>1.1.1.1</dns>"
            "<dns2>8.8.8.8</dns2><mac>00:1A</mac><con_type>wireless</con_type><ssid>HomeNet</ssid><signal>78</signal>"
            "<pppoe>0</pppoe><pppoe_username>p</pppoe_username><sn>SN1</sn><name>Porch</name><model>OC-100</model>"
            "<group>Home</group><fw_version>1.2.0</fw_version><new_fw_version>1.3.0</new_fw_version>"
            "<hw_version>2.0</hw_version><dev_systime>120108302026.05</dev_systime><email>a@b.c</email>"
            "<status live=\"1\" recording=\"0\" playback=\"1\" mjpgrelay=\"1\" rebooting=\"0\" new_fw_found=\"1\""
            " storage=\"1\" osd_state=\"1\" priv_mode=\"1\" wired_state=\"2\" wireless_state=\"8\" light_state=\"1\""
            " sd_state=\"3\" freq=\"60\" mirror_flip=\"11\"/>"
            "<record_config trigger_mode=\"1\" recording_mode=\"5\" enable_osd=\"1\" muxaudio=\"1\"/>"
            "<lsh264enc_config bitsrate=\"2\" resolution=\"3\" muxaudio=\"1\"/></response>"));
        const DeviceRecord *r = record();
        QVERIFY(r);
        const QStringList texts{r->ip, r->mask, r->gateway, r->dns, r->dns2, r->mac, r->con_type, r->ssid, r->signal,
                                r->pppoe, r->pppoe_username, r->sn, r->name, r->model, r->group, r->fw_version,
                                r->new_fw_version, r->hw_version, r->dev_systime, r->email};
        // Text elements are copied verbatim into the record; dev_systime, for example, is kept
        // exactly as received.
        QCOMPARE(texts, (QStringList{"192.168.1.64", "255.255.255.0", "192.168.1.1", "1.1.1.1", "8.8.8.8", "00:1A",
                                     "wireless", "HomeNet", "78", "0", "p", "SN1", "Porch", "OC-100", "Home", "1.2.0",
                                     "1.3.0", "2.0", "120108302026.05", "a@b.c"}));
        // The boolean status attributes follow the values sent: "1" gives true and "0" gives
        // false.
        QVERIFY(r->live && !r->recording && r->playback && r->mjpgrelay && !r->rebooting && r->new_fw_found);
        QVERIFY(r->storage && r->osd_state && r->priv_mode);
        QCOMPARE((QList<int>{r->wired_state, r->wireless_state, r->light_state, r->sd_state, r->freq, r->mirror_flip}),
                 (QList<int>{2, 8, 1, 3, 60, 11}));
        // recording_mode="5" also reads as true, matching the rule that trigger_mode is true for
        // any non-zero number.
        QVERIFY(r->trigger_mode && r->recording_mode && r->enable_osd && r->muxaudio);
        // lsh264enc_config's muxaudio goes to enc_muxaudio, separate from record_config's muxaudio
        // above.
        QCOMPARE((QList<int>{r->bitsrate, r->resolution, r->enc_muxaudio}), (QList<int>{2, 3, 1}));
        // A whole settings answer raises deviceStatusChanged exactly once, and raises no other
        // signal here.
        QCOMPARE(m_events, QStringList{QStringLiteral("status|") + k_cam});

        // A later status without an attribute leaves that field alone.
        deliver(QStringLiteral("settings"), QStringLiteral("<response><status live=\"0\"/></response>"));
        // The later status clears live, and freq, which is absent from it, keeps its earlier 60.
        QVERIFY(!r->live);
        QCOMPARE(r->freq, 60);
    }

    // Each row delivers one element after a baseline of non-default values, and expected is the
    // int that the named field must then hold.
    void attributeRules_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("expected");
        // Only "1" sets priv_mode; the text "true" stores false.
        QTest::newRow("priv_mode true is false") << "<status priv_mode=\"true\"/>" << "priv_mode" << 0;
        QTest::newRow("priv_mode 1") << "<status priv_mode=\"1\"/>" << "priv_mode" << 1;
        // trigger_mode is true for any non-zero number such as 2, and false for text that is not a
        // number.
        QTest::newRow("trigger_mode 2 is true") << "<record_config trigger_mode=\"2\"/>" << "trigger_mode" << 1;
        QTest::newRow("trigger_mode text is 0") << "<record_config trigger_mode=\"yes\"/>" << "trigger_mode" << 0;
        // enable_osd is stricter than trigger_mode: "2" stores false.
        QTest::newRow("enable_osd 2 is false") << "<record_config enable_osd=\"2\"/>" << "enable_osd" << 0;
        // A non-numeric freq overwrites the baseline 50 with 0 rather than leaving it alone.
        QTest::newRow("freq not a number") << "<status freq=\"fifty\"/>" << "freq" << 0;
        // A value too large for int also stores 0.
        QTest::newRow("bitsrate overflow") << "<lsh264enc_config bitsrate=\"99999999999\"/>" << "bitsrate" << 0;
        // Negative integers are kept, so sd_state becomes -1.
        QTest::newRow("sd_state negative") << "<status sd_state=\"-1\"/>" << "sd_state" << -1;
    }

    void attributeRules()
    {
        QFETCH(QString, element);
        QFETCH(QString, field);
        QFETCH(int, expected);
        // Start from non-default values so that "stores 0" is visible.
        deliver(QStringLiteral("settings"), QStringLiteral(
            "<response><status priv_mode=\"1\" freq=\"50\" sd_state=\"1\"/><record_config trigger_mode=\"1\""
            " enable_osd=\"1\"/><lsh264enc_config bitsrate=\"4\"/></response>"));
        deliver(QStringLiteral("settings"), QStringLiteral("<response>%1</response>").arg(element));
        const DeviceRecord *r = record();
        const QMap<QString, int> values{{"priv_mode", r->priv_mode}, {"trigger_mode", r->trigger_mode},
                                        {"enable_osd", r->enable_osd}, {"freq", r->freq},
                                        {"bitsrate", r->bitsrate}, {"sd_state", r->sd_state}};
        // The default 12345 in value() makes a misspelled field name fail the check instead of
        // matching an expected 0.
        QCOMPARE(values.value(field, 12345), expected);
    }

    void settingsResultAndUnknownElements()
    {
        // A <result> in a settings answer raises bcp_passwd_change_result with its text, before
        // the closing status signal.
        deliver(QStringLiteral("settings"), QStringLiteral("<response><result>OK</result></response>"));
        QCOMPARE(m_events, (QStringList{QStringLiteral("passwd|%1|OK").arg(k_cam), QStringLiteral("status|") + k_cam}));

        m_bcp->removeDevice(QString());
        m_events.clear();
        // Unknown elements, even nested ones, raise nothing of their own, yet the record is still
        // created and the status signal still comes.
        deliver(QStringLiteral("settings"), QStringLiteral("<whatever><x a=\"1\"><y/></x></whatever>"));
        QVERIFY(record());
        QCOMPARE(m_events, QStringList{QStringLiteral("status|") + k_cam});
    }

    void ftpInfoTakesTheRest()
    {
        // Once <ftp_info> opens, the elements after it are read as FTP fields. ftp_flag outside
        // the block is still taken, the missing user arrives empty, the following <ip> is not
        // stored in the record, and <result> raises no password signal.
        deliver(QStringLiteral("settings"), QStringLiteral(
            "<response><ftp_info><ftp_ip>10.0.0.2</ftp_ip><ftp_passwd>pw</ftp_passwd></ftp_info>"
            "<ftp_flag>1</ftp_flag><ip>9.9.9.9</ip><result>OK</result></response>"));
        QCOMPARE(m_events, (QStringList{QStringLiteral("ftpinfo|%1|10.0.0.2||pw|1").arg(k_cam),
                                        QStringLiteral("status|") + k_cam}));
        QVERIFY(record()->ip.isEmpty());
    }

    // Each known state name maps to its position in this list, so "unknown" is 9; any other string
    // gives -1.
    void wirelessState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("code");
        const char *names[] = {"NETWORK_STATE_INIT", "NETWORK_STATE_WIRELESS_CONNECTING",
                               "NETWORK_STATE_WIRELESS_TIMEOUT", "NETWORK_STATE_REQUESTING_IP", "NETWORK_STATE_DONE",
                               "NETWORK_STATE_INVALID_IP", "NETWORK_STATE_INTEFACE_DOWN",
                               "NETWORK_STATE_CABLE_PLUGOFF", "NETWORK_STATE_WIRELESS_CONNECTED", "unknown"};
        for (int i = 0; i < 10; ++i)
            QTest::newRow(names[i]) << QString::fromLatin1(names[i]) << i;
        // The match is exact and case-sensitive: a trailing space or lower case gives -1.
        QTest::newRow("unlisted") << "NETWORK_STATE_DONE " << -1;
        QTest::newRow("lower case") << "network_state_done" << -1;
    }

    // A <wireless> block raises the ssid signal, then the state code, then the closing status
    // signal.
    void wirelessState()
    {
        QFETCH(QString, state);
        QFETCH(int, code);
        deliver(QStringLiteral("settings"), QStringLiteral(
            "<response><wireless><ssid>HomeNet</ssid><state>%1</state></wireless><ip>1.2.3.4</ip></response>").arg(state));
        QCOMPARE(m_events, (QStringList{QStringLiteral("wlssid|%1|HomeNet").arg(k_cam),
                                        QStringLiteral("wlstate|%1|%2").arg(k_cam).arg(code),
                                        QStringLiteral("status|") + k_cam}));
        // The ssid inside <wireless> is not the record's ssid.
        QVERIFY(record()->ssid.isEmpty());
        // The <ip> that follows the wireless block is not stored either.
        QVERIFY(record()->ip.isEmpty());
    }

    // The wireless-info signal carries the whole decoded document text, not the fields of each
    // access point.
    void wirelessInfoCarriesTheDocument()
    {
        const QString doc = QStringLiteral("<response><wireless><wirelessinfo><ap><ssid>A</ssid><encryption>on"
                                           "</encryption><signal>70</signal></ap></wirelessinfo></wireless></response>");
        deliver(QStringLiteral("settings"), doc);
        QVERIFY(m_events.contains(QStringLiteral("wlinfo|%1|%2").arg(k_cam, doc)));
    }

    // A HardwareConfigure answer fills the cap_ fields and sets cap_state to "online". cap_zwave
    // comes from the ZWave directly under Capbility, not from the "no" inside IO. The trailing
    // <model> changes neither cap_model nor the record's model.
    void capabilities()
    {
        deliver(QStringLiteral("settings"), QStringLiteral(
            "<HardwareConfigure><Version><major>1</major><minor>2</minor></Version>"
            "<DeviceInfo><model>OC-100</model></DeviceInfo>"
            "<Capbility><Network><Wired>1</Wired><Wireless>0</Wireless></Network>"
            "<IO><LED>1</LED><PTZ>1</PTZ><KEY><PIN>4</PIN></KEY><SERIAL>0</SERIAL><WDT>1</WDT><ZWave>no</ZWave></IO>"
            "<ZWave>1</ZWave><Alarm>1</Alarm></Capbility><model>elsewhere</model></HardwareConfigure>"));
        const DeviceRecord *r = record();
        QCOMPARE((QStringList{r->cap_state, r->cap_major, r->cap_minor, r->cap_model, r->cap_wired, r->cap_wireless,
                              r->cap_led, r->cap_ptz, r->cap_pin, r->cap_serial, r->cap_wdt, r->cap_zwave, r->cap_alarm}),
                 (QStringList{"online", "1", "2", "OC-100", "1", "0", "1", "1", "4", "0", "1", "1", "1"}));
        QVERIFY(r->model.isEmpty());
        QCOMPARE(m_events, QStringList{QStringLiteral("status|") + k_cam});
    }

    // Only a result of exactly "OK" inside <response> gives 0; any other text, including lower
    // case or an empty value, gives -1, and a result outside <response> raises nothing.
    void streamings_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("expected");
        const QString search = QStringLiteral(
            "<response><action>stream_record_search_valid_times</action><result>OK</result>"
            "<start_time value=\"2026/12/01 08:00:00\"/><end_time value=\"2026/12/01 09:00:00\"/></response>");
        QTest::newRow("OK") << "<response><result>OK</result></response>" << QStringList{"stream|%1|0"};
        QTest::newRow("ok lower case") << "<response><result>ok</result></response>" << QStringList{"stream|%1|-1"};
        QTest::newRow("empty") << "<response><result/></response>" << QStringList{"stream|%1|-1"};
        QTest::newRow("outside response") << "<other><result>OK</result></other>" << QStringList{};
        // A search answer raises the search signal with the full decoded document, and then the
        // stream result.
        QTest::newRow("search and result") << search
                                           << QStringList{QStringLiteral("search|%1|") + search, "stream|%1|0"};
    }

    void streamings()
    {
        QFETCH(QString, document);
        QFETCH(QStringList, expected);
        deliver(QStringLiteral("streamings"), document);
        // The expected strings hold %1 for the camera JID, filled in here.
        for (QString &e : expected)
            e = e.arg(k_cam);
        QCOMPARE(m_events, expected);
    }

    // Which command a streamings answer is about: the window needs to
    // tell a refused stream_start from a refused stream_ptz.
    void streamAnswerNamesItsCommand_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("refused start") << "<response><action>stream_start</action><result>privacy</result></response>"
                                       << QStringList{"stream_start|-1"};
        QTest::newRow("accepted start") << "<response><action>stream_start</action><result>OK</result></response>"
                                        << QStringList{"stream_start|0"};
        QTest::newRow("refused ptz") << "<response><action>stream_ptz</action><result>no_ptz</result></response>"
                                     << QStringList{"stream_ptz|-1"};
        QTest::newRow("no action") << "<response><result>FAILED</result></response>" << QStringList{"|-1"};
        QTest::newRow("action after result") << "<response><result>FAILED</result><action>stream_start</action></response>"
                                             << QStringList{"|-1"};
    }

    void streamAnswerNamesItsCommand()
    {
        QFETCH(QString, document);
        QFETCH(QStringList, expected);
        QStringList answers;
        // The handler appends to a local list by reference; this works because delivery is
        // synchronous and the BCP is deleted in cleanup().
        connect(m_bcp, &BCP::streamCommandAnswered, this, [&](const QString &jid, const QString &action, int result) {
            QCOMPARE(jid, k_cam);
            answers << QStringLiteral("%1|%2").arg(action).arg(result);
        });
        deliver(QStringLiteral("streamings"), document);
        QCOMPARE(answers, expected);
    }

    // For ftp_response, "OK" gives 0 and any other result gives -1, one signal per answer.
    void ftpResponse()
    {
        deliver(QStringLiteral("ftp_response"), QStringLiteral("<response><result>OK</result></response>"));
        deliver(QStringLiteral("ftp_response"), QStringLiteral("<response><result>FAILED</result></response>"));
        QCOMPARE(m_events, (QStringList{QStringLiteral("ftprec|%1|0").arg(k_cam), QStringLiteral("ftprec|%1|-1").arg(k_cam)}));
    }

    void oxaeye()
    {
        // When the document holds several <action> elements, the last one is used, so "a" then
        // "ring" gives "ring"; a request with no action still raises the signal, with an empty
        // string.
        deliver(QStringLiteral("oxaeye"), QStringLiteral("<request><action>a</action><action>ring</action></request>"));
        deliver(QStringLiteral("oxaeye"), QStringLiteral("<request><x/></request>"));
        QCOMPARE(m_events, (QStringList{QStringLiteral("oxaeye|%1|ring").arg(k_cam), QStringLiteral("oxaeye|%1|").arg(k_cam)}));
    }

    void weiboRaisesRepeatedly()
    {
        // One answer with all seven fields raises weibo_received twice: first with empty text,
        // then with the text "say hi", in which the quote entities do not appear.
        deliver(QStringLiteral("sina_weibo"), QStringLiteral(
            "<response><token>T</token><name>N</name><token_time>99</token_time><enable>1</enable>"
            "<interval>60</interval><cycle>10</cycle><text>say &quot;hi&quot;</text></response>"));
        const QStringList raised = events("weibo");
        QCOMPARE(raised.size(), 2);
        QCOMPARE(raised.first(), QStringLiteral("weibo|%1|T|N|99|1|60|10|").arg(k_cam));
        QCOMPARE(raised.last(), QStringLiteral("weibo|%1|T|N|99|1|60|10|say hi").arg(k_cam));

        m_events.clear();
        // An answer missing most of the fields raises no weibo signal at all.
        deliver(QStringLiteral("sina_weibo"), QStringLiteral("<response><token>T</token><name>N</name></response>"));
        QVERIFY(m_events.isEmpty());
    }

    void zwaveGoesOutUnparsed()
    {
        // Z-Wave answers are not parsed on receipt; the decoded document text is passed on whole
        // through bcpZwaveResponse.
        const QString doc = QStringLiteral("<response><ZWaveDevice><name>Light1</name><status>on</status></ZWaveDevice></response>");
        deliver(QStringLiteral("zwave"), doc);
        QCOMPARE(m_events, QStringList{QStringLiteral("zwave|%1|%2").arg(k_cam, doc)});
    }

    void envelope()
    {
        // Class from <content> when the subject is empty; the resource is
        // stripped from the sender; a sender without resource is kept whole.
        deliver(QStringLiteral("settings"), QStringLiteral("<response/>"), k_cam + QStringLiteral("/useragent"), true);
        // A sender without a resource is accepted when its bare JID matches.
        deliver(QStringLiteral("ftp_response"), QStringLiteral("<response><result>OK</result></response>"), k_cam);
        QCOMPARE(m_events, (QStringList{QStringLiteral("status|") + k_cam, QStringLiteral("ftprec|%1|0").arg(k_cam)}));
    }

    // Every row must be dropped whole: no signal, no record and exactly one log entry.
    void dropped_data()
    {
        QTest::addColumn<QString>("commandClass");
        QTest::addColumn<QString>("body");   // sent as it stands, not encoded
        QTest::addColumn<QString>("from");
        const QString from = k_cam + QStringLiteral("/useragent");
        const auto b64 = [](const char *s) { return QString::fromLatin1(QByteArray(s).toBase64()); };
        // A body that is not Base64-encoded is dropped, even though its XML is valid.
        QTest::newRow("plain XML body") << "settings" << "<response><result>OK</result></response>" << from;
        QTest::newRow("not Base64") << "settings" << "%%%not base64%%%" << from;
        QTest::newRow("not XML") << "settings" << b64("hello <response>") << from;
        QTest::newRow("unknown class") << "telemetry" << b64("<response><result>OK</result></response>") << from;
        QTest::newRow("no class") << "" << b64("<response><result>OK</result></response>") << from;
        // A sender whose bare JID differs from the client's own is dropped.
        QTest::newRow("stranger") << "settings" << b64("<response><result>OK</result></response>")
                                  << "654321@orvane.test/useragent";
        // Any document that has a DOCTYPE is dropped, even when its only entity is internal and
        // harmless.
        QTest::newRow("DTD") << "settings"
                             << b64("<!DOCTYPE response [<!ENTITY x \"OK\">]><response><result>&x;</result></response>")
                             << from;
        QTest::newRow("external entity") << "settings"
                                         << b64("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><response>&x;</response>")
                                         << from;
    }

    void dropped()
    {
        QFETCH(QString, commandClass);
        QFETCH(QString, body);
        QFETCH(QString, from);
        // messageLog carries a MESSAGE_TYPE and the logged text, which begins with From="sender".
        QSignalSpy logs(m_bcp, &BCP::messageLog);
        deliverRaw(commandClass, body, from);
        QVERIFY(m_events.isEmpty());
        QVERIFY(!record());
        // Logged once, in the receive path's own form.
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs.first().at(0).value<MESSAGE_TYPE>(), MESSAGE_RECEIVED);
        QVERIFY(logs.first().at(1).toString().startsWith(QStringLiteral("From=\"") + from + QLatin1Char('"')));
    }

    // Builds nine levels of entities, each referring to the one below ten times, so a full
    // expansion of lol9 would repeat the base string 10^9 times. The document must be refused
    // within 200 ms and raise no signal.
    void entityBombIsRefusedQuickly()
    {
        QString bomb = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lollollollollollol\">");
        for (int i = 1; i < 10; ++i) {
            bomb += QStringLiteral("<!ENTITY lol%1 \"").arg(i);
            for (int j = 0; j < 10; ++j)
                bomb += QStringLiteral("&lol%1;").arg(i == 1 ? QString() : QString::number(i - 1));
            bomb += QStringLiteral("\">");
        }
        bomb += QStringLiteral("]><response><name>&lol9;</name></response>");
        // Comments are inserted before <response>, after the DTD, until the document reaches at
        // least 80 KiB.
        while (bomb.size() < 80 * 1024)
            bomb.insert(bomb.indexOf(QLatin1String("<response>")), QStringLiteral("<!-- padding padding padding -->"));
        QElapsedTimer timer;
        timer.start();
        deliver(QStringLiteral("settings"), bomb);
        QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(m_events.isEmpty());
    }

    // ZwaveResponse::parse turns a Z-Wave answer into typed entries, and each expected item is
    // written as "type|parameter".
    void zwaveResponse_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("expected");   // "type|parameter"
        // Each ZWaveDevice becomes a device entry "name:status", in document order; a missing name
        // leaves ":off".
        QTest::newRow("devices") << "<response><ZWaveDevice><name>Light1</name><status>on</status></ZWaveDevice>"
                                    "<ZWaveDevice><name>result</name><status>add_or_del_finish</status></ZWaveDevice>"
                                    "<ZWaveDevice><status>off</status></ZWaveDevice></response>"
                                 << QStringList{"device|Light1:on", "device|result:add_or_del_finish", "device|:off"};
        // A defence becomes a single defense entry, with timeranges joined by "/" and fields in
        // the order week, begin, end, situation, id, whatever the attribute order in the XML.
        QTest::newRow("defence") << "<response><defence><timerange week=\"12345\" begin=\"08:00\" end=\"18:00\""
                                    " situation=\"1\" id=\"0\"/><timerange id=\"4\" week=\"06\" begin=\"09:00\""
                                    " end=\"12:00\" situation=\"9\"/></defence></response>"
                                 << QStringList{"defense|12345-08:00-18:00-1-0/06-09:00-12:00-9-4"};
        // An empty defence still yields one entry with an empty parameter, and the root element
        // need not be <response>.
        QTest::newRow("empty defence") << "<defence/>" << QStringList{"defense|"};
        // Scenes become one entry: each im_situation is "id#" followed by "name:status" members
        // joined by "-", and situations are joined by "/"; an empty situation leaves "3#".
        QTest::newRow("scenes") << "<response><situation><im_situation id=\"0\"><device name=\"Light1\" status=\"on\"/>"
                                   "<device status=\"enable\" name=\"SensorD1\"/></im_situation><im_situation id=\"3\"/>"
                                   "</situation></response>"
                                << QStringList{"scene|0#Light1:on-SensorD1:enable/3#"};
        // Entries of different types appear in document order.
        QTest::newRow("mixed order") << "<r><defence/><ZWaveDevice><name>alarm</name><status>alarm_happened</status>"
                                        "</ZWaveDevice></r>"
                                     << QStringList{"defense|", "device|alarm:alarm_happened"};
        QTest::newRow("nothing known") << "<response><result>OK</result></response>" << QStringList{};
        // A truncated document yields no entries, not even a partial device.
        QTest::newRow("truncated") << "<response><ZWaveDevice><name>Light1</name>" << QStringList{};
    }

    // parse is called statically on the document text, so no BCP or message is needed.
    void zwaveResponse()
    {
        QFETCH(QString, document);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const ZwaveResponse &r : ZwaveResponse::parse(document))
            got << r.type + QLatin1Char('|') + r.parameter;
        QCOMPARE(got, expected);
    }
};

// Runs every private slot of tst_Parsers, with init() before each test and cleanup() after it.
QTEST_MAIN(tst_Parsers)
#include "tst_parsers.moc"
