// The simulator's own reading of requests and of its state file, without a
// server.
#include "CamSim.h"
#include "CameraState.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

// Tests the static parsers and CameraState on their own; each state test writes its file into a
// fresh QTemporaryDir, which is removed when the test ends.
class tst_CamSim : public QObject
{
    Q_OBJECT

private slots:
    // Valid rows flatten the result into two strings, both in document order: parameters as
    // name=value pairs joined by ';', and elements that have attributes as element(attr=value,...)
    // joined by ';'.
    void parseRequest_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("params");   // name=value;...
        QTest::addColumn<QString>("items");    // element(attr=value,...);...

        QTest::newRow("settings") << "<?xml version=\"1.0\"?>\n<request>\n    <action>set_priv_mode</action>\n"
                                     "    <priv_mode>1</priv_mode>\n</request>\n"
                                  << true << "set_priv_mode" << "priv_mode=1" << "";
        // An element with no text stays a parameter, with an empty value.
        QTest::newRow("empty parameter") << "<request><action>add_wireless_profile</action><SSID>Cafe</SSID>"
                                            "<Password></Password></request>"
                                         << true << "add_wireless_profile" << "SSID=Cafe;Password=" << "";
        // The request may sit directly under a body element; its child elements become parameters
        // in order.
        QTest::newRow("zwave device") << "<body><request><action>zwave_on</action><name>Light1</name>"
                                         "<to_jid>v@x/r</to_jid></request></body>"
                                      << true << "zwave_on" << "name=Light1;to_jid=v@x/r" << "";
        // The container's children with attributes go to items, while the container itself appears
        // as a parameter with an empty value.
        QTest::newRow("zwave defence") << "<body><request><action>set_time_range</action><defence>"
                                          "<timerange week=\"06\" begin=\"08:00\" end=\"09:00\" situation=\"1\" id=\"4\"/>"
                                          "</defence></request></body>"
                                       << true << "set_time_range" << "defence="
                                       << "timerange(week=06,begin=08:00,end=09:00,situation=1,id=4)";
        // Nested elements are listed flat in document order, im_situation before the device inside
        // it.
        QTest::newRow("zwave scene") << "<body><request><action>set_scene_devices</action><situation>"
                                        "<im_situation id=\"3\"><device status=\"on\" name=\"Light1\"/></im_situation>"
                                        "</situation></request></body>"
                                     << true << "set_scene_devices" << "situation="
                                     << "im_situation(id=3);device(status=on,name=Light1)";
        // Only a request element at the root or directly under body is read, so a response root, a
        // request under two other elements and an unclosed document all fail.
        QTest::newRow("response is no request") << "<response><action>x</action></response>" << false << "" << "" << "";
        QTest::newRow("request too deep") << "<a><b><request><action>x</action></request></b></a>"
                                          << false << "" << "" << "";
        QTest::newRow("not XML") << "<request><action>x</action>" << false << "" << "" << "";
        // Text that is not XML at all is refused.
        QTest::newRow("Base64") << "PHJlcXVlc3QvPg==" << false << "" << "" << "";
        // A document type declaration is refused even though the entity it defines would give a
        // well-formed action.
        QTest::newRow("DTD") << "<!DOCTYPE request [<!ENTITY a \"device_info\">]><request><action>&a;</action></request>"
                             << false << "" << "" << "";
        // A body of over 70000 characters is refused although it is otherwise a valid request.
        QTest::newRow("oversized") << "<request><action>x</action><pad>" + QString(70000, QLatin1Char('x'))
                                          + "</pad></request>"
                                   << false << "" << "" << "";
    }

    void parseRequest()
    {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(QString, action);
        QFETCH(QString, params);
        QFETCH(QString, items);
        CamSim::Request r;
        QCOMPARE(CamSim::parseRequest(body, &r), ok);
        // For rows that must fail, only the return value is compared and the fields of r are not
        // looked at.
        if (!ok)
            return;
        QCOMPARE(r.action, action);
        QStringList p;
        for (const auto &param : r.params)
            p << param.first + QLatin1Char('=') + param.second;
        QCOMPARE(p.join(QLatin1Char(';')), params);
        QStringList i;
        for (const auto &item : r.items) {
            QStringList attributes;
            for (const QXmlStreamAttribute &a : item.second)
                attributes << a.name().toString() + QLatin1Char('=') + a.value().toString();
            i << item.first + QLatin1Char('(') + attributes.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        QCOMPARE(i.join(QLatin1Char(';')), items);
    }

    // The file gives one status number and a one-element devices list; the second CameraState
    // reads priv_mode 1 straight after set, with no separate save call, and still sees freq 60, so
    // the rewrite keeps what was loaded.
    void stateFileOverridesDefaults()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"status": {"freq": 60}, "devices": [{"name": "Light9", "status": "on"}]})");
        f.close();

        CameraState state;
        QString error;
        QVERIFY2(state.load(path, &error), qPrintable(error));
        QCOMPARE(state.number(QStringLiteral("status"), QStringLiteral("freq")), 60);
        QCOMPARE(state.number(QStringLiteral("status"), QStringLiteral("storage")), 1);   // default kept
        QCOMPARE(state.list(QStringLiteral("devices")).size(), 1);                         // lists replace

        // A change is written back and survives a restart.
        state.set(QStringLiteral("status"), QStringLiteral("priv_mode"), 1);
        CameraState again;
        QVERIFY(again.load(path, &error));
        QCOMPARE(again.number(QStringLiteral("status"), QStringLiteral("priv_mode")), 1);
        QCOMPARE(again.number(QStringLiteral("status"), QStringLiteral("freq")), 60);
    }

    // The state holds the FTP password and the Weibo token: only its user
    // may read it, also when it was readable before.
    void stateFileIsPrivate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.json"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("{\"ftp\": {\"ftp_passwd\": \"s3cret\"}}");
        old.close();
        // Group and others are given read access first, so the check that follows covers narrowing
        // permissions that were already open.
        QVERIFY(old.setPermissions(old.permissions() | QFile::ReadOther | QFile::ReadGroup));
        CameraState state;
        QVERIFY(state.load(path, nullptr));
        QCOMPARE(state.list(QStringLiteral("owners")), QJsonArray());   // nobody is bound by default
        state.set(QStringLiteral("weibo"), QStringLiteral("token"), QStringLiteral("tok-1"));
        // The current-user flags are masked out because they mirror the owner flags for a file the
        // test owns; what remains must be read and write for the owner and nothing for group or
        // others.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    // A truncated JSON array makes load return false and fill in a non-empty error text.
    void badStateFileIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[1, 2");
        f.close();
        CameraState state;
        QString error;
        QVERIFY(!state.load(path, &error));
        QVERIFY(!error.isEmpty());
    }

    // Offsets from -5 to +14 are accepted with their hours, while +15, a missing sign and any text
    // after the number are refused.
    void timezone_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("hours");
        QTest::newRow("GMT+0") << "GMT+0" << true << 0;
        QTest::newRow("GMT+8") << "GMT+8" << true << 8;
        QTest::newRow("GMT-5") << "GMT-5" << true << -5;
        QTest::newRow("GMT+14") << "GMT+14" << true << 14;
        QTest::newRow("GMT+15") << "GMT+15" << false << 0;
        QTest::newRow("no sign") << "GMT8" << false << 0;
        QTest::newRow("junk") << "GMT+8; rm" << false << 0;
    }

    void timezone()
    {
        QFETCH(QString, zone);
        QFETCH(bool, ok);
        QFETCH(int, hours);
        // got starts at 99, which no row expects, so a success that never writes it fails the
        // comparison.
        int got = 99;
        QCOMPARE(CameraState::parseTimezone(zone, &got), ok);
        if (ok)
            QCOMPARE(got, hours);
    }
};

QTEST_MAIN(tst_CamSim)
#include "tst_camsim.moc"
