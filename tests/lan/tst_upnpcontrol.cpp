// The UPnP control point against the simulated camera's UPnP device and
// against hand-made SSDP announcements, all on 127.0.0.1 inside the private
// network namespace that tests/support/with-netns makes (multicast on lo).
#include "UpnpCamera.h"
#include "UpnpControl.h"

#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QUuid>

#include <memory>

namespace {

const QHostAddress k_lo(QHostAddress::LocalHost);
// Distinctive, so a match in the camera's call list or in the emitted password cannot be a
// coincidence.
const QString k_password = QStringLiteral("cam-pw-731");

// What the camera was asked, in order: "Name arg arg".
struct Invocations
{
    // One entry per invocation: the action name and its arguments joined with spaces, e.g.
    // "GetPassword 0".
    QStringList calls;
    explicit Invocations(UpnpCamera &camera)
    {
        QObject::connect(&camera, &UpnpCamera::actionInvoked, [this](const QString &name, const QStringList &args) {
            calls << (QStringList{name} + args).join(QLatin1Char(' '));
        });
    }
};

// A failed start only logs a warning and still returns the camera. The test then fails later, on a
// lookup that times out.
std::unique_ptr<UpnpCamera> startCamera(const QString &serial, const QString &name = QStringLiteral("Zelmor"))
{
    UpnpCamera::Options o;
    o.serial = serial;
    o.friendlyName = name;
    o.password = k_password;
    auto camera = std::make_unique<UpnpCamera>(o);
    QString error;
    if (!camera->start(&error))
        qWarning() << "camera not started:" << error;
    return camera;
}

// A web server that answers every request with one description, and the
// SSDP announcements of it, sent from `from` every 300 ms (UDP may drop
// one) until it says bye-bye or goes silent.
class FakeDevice
{
public:
    // Every request, whatever its path, gets the same description. maxAgeSeconds goes into
    // CACHE-CONTROL, and the short value in goneDevicesAreForgotten makes expiry quick.
    FakeDevice(const QHostAddress &httpAddress, const QHostAddress &from, const QByteArray &uuid,
               const QByteArray &description, int maxAgeSeconds = 1800)
        : m_body(description), m_uuid(uuid), m_maxAge(maxAgeSeconds)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket *s = m_server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // The request is gathered across readyRead calls in a socket property until the
                // blank line ending the headers arrives.
                s->setProperty("request", s->property("request").toByteArray() + s->readAll());
                if (!s->property("request").toByteArray().contains("\r\n\r\n"))
                    return;
                // Counts complete requests, which documentTypeIsNeverKept waits on.
                ++m_fetches;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: "
                         + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        });
        m_server.listen(httpAddress);
        m_location = QStringLiteral("http://%1:%2/description.xml").arg(httpAddress.toString()).arg(m_server.serverPort());
        m_udp.bind(from, 0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { send("ssdp:alive"); });
        m_timer.start(300);
    }
    QString location() const { return m_location; }
    int fetches() const { return m_fetches; }
    void sayByeBye()
    {
        // Removes the ssdp:alive handler; the timer keeps running and now sends bye-bye every 300
        // ms.
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { send("ssdp:byebye"); });
    }
    // Announcements stop, so the device is gone only once its max-age runs out.
    void goSilent() { m_timer.stop(); }

private:
    void send(const QByteArray &nts)
    {
        const QByteArray notify = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age="
                                  + QByteArray::number(m_maxAge) + "\r\nLOCATION: " + m_location.toUtf8()
                                  + "\r\nNT: upnp:rootdevice\r\nNTS: " + nts
                                  + "\r\nSERVER: Linux/6 UPnP/1.0 fake/1\r\nUSN: uuid:" + m_uuid
                                  + "::upnp:rootdevice\r\n\r\n";
        // Sent to the SSDP multicast group and port; the netns setup routes multicast over lo.
        m_udp.writeDatagram(notify, QHostAddress(QStringLiteral("239.255.255.250")), 1900);
    }

    QByteArray m_body;
    QByteArray m_uuid;
    int m_maxAge;
    int m_fetches = 0;
    QTcpServer m_server;
    QUdpSocket m_udp;
    QTimer m_timer;
    QString m_location;
};

// before goes between the XML declaration and root, e.g. a DOCTYPE. inside goes after the UDN in
// device, e.g. a large comment. The serial is always 555001.
QByteArray zelmorDescription(const QByteArray &uuid, const QByteArray &before = {}, const QByteArray &inside = {})
{
    return "<?xml version=\"1.0\"?>\n" + before
           + "<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major><minor>0</minor>"
             "</specVersion><device><deviceType>urn:schemas-zelmor-com:device:Camera:1</deviceType>"
             "<friendlyName>Zelmor</friendlyName><serialNumber>555001</serialNumber><UDN>uuid:"
           + uuid + "</UDN>" + inside + "</device></root>\n";
}

} // namespace

class TestUpnpControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsOnlyTheBrandAndLooksUp();
    void passwordOnlyOnRequest();
    void actionsAreInvokedAndReported();
    void refusesUnsafeDescriptions_data();
    void refusesUnsafeDescriptions();
    void descriptionChecks_data();
    void descriptionChecks();
    void documentTypeIsNeverKept();
    void goneDevicesAreForgotten_data();
    void goneDevicesAreForgotten();
};

// Fails the whole case at once outside the network namespace, instead of timing out in every test.
void TestUpnpControl::initTestCase()
{
    QVERIFY2(qEnvironmentVariable("ORVANE_IN_NETNS") == QLatin1String("1"),
             "run in the private network namespace of tests/support/with-netns");
}

void TestUpnpControl::keepsOnlyTheBrandAndLooksUp()
{
    UpnpControl control(k_lo);
    QSignalSpy kept(&control, &UpnpControl::deviceKept);
    // Its friendly name differs from the default only in case, and it must not be kept.
    auto other = startCamera(QStringLiteral("100200"), QStringLiteral("zelmor"));
    auto first = startCamera(QStringLiteral("100201"));
    auto second = startCamera(QStringLiteral("100202"));
    // Serials come back in ascending order and without the excluded camera.
    QTRY_COMPARE_WITH_TIMEOUT(control.serials(), (QStringList{"100201", "100202"}), 15000);
    // The camera of another name was announced as well, and stays out.
    QVERIFY(!control.lookUp(QStringLiteral("100200@orvane.test")));
    QVERIFY(!control.lookUp(QStringLiteral("999999@orvane.test")));
    // No lookup has succeeded yet, so no address is held.
    QVERIFY(control.lanAddress().isEmpty());

    // The part before "@" is taken as the serial.
    QVERIFY(control.lookUp(QStringLiteral("100201@orvane.test")));
    QCOMPARE(control.lanAddress(), QStringLiteral("127.0.0.1"));
    QStringList actions = control.actions();
    // Sorted because the order of the actions is not asserted.
    actions.sort();
    QCOMPARE(actions, (QStringList{"GetPassword", "Reset", "ResetWifiCfg", "Seek"}));
    // A JID without "@" is its serial whole; a second camera replaces the first.
    QVERIFY(control.lookUp(QStringLiteral("100202")));
    QCOMPARE(control.lanAddress(), QStringLiteral("127.0.0.1"));
    // (A camera's first words are a bye-bye and then its announcement: it
    // may be kept twice.)
    QSet<QString> keptSerials;
    // A set, because the same serial may be kept twice.
    for (const QList<QVariant> &k : kept)
        keptSerials << k.at(0).toString();
    QCOMPARE(keptSerials, (QSet<QString>{"100201", "100202"}));
}

void TestUpnpControl::passwordOnlyOnRequest()
{
    auto camera = startCamera(QStringLiteral("100300"));
    Invocations asked(*camera);
    UpnpControl control(k_lo);
    QSignalSpy password(&control, &UpnpControl::sig_password);
    QTRY_VERIFY_WITH_TIMEOUT(control.lookUp(QStringLiteral("100300@orvane.test")), 15000);
    // Looking up asks the camera nothing: its password stays on it (the
    // whole list of calls is compared after the request below as well).
    QVERIFY(asked.calls.isEmpty());
    // No password is held until one is requested.
    QVERIFY(control.password().isEmpty());

    // (A camera's first words are a bye-bye and then its announcement: a
    // call may find it gone for a moment.)
    QVERIFY(QTest::qWaitFor([&] { return control.lookUp(QStringLiteral("100300@orvane.test")) && control.requestPassword(); }));
    // sig_password fires once, with the value that password() then returns.
    QTRY_COMPARE(password.count(), 1);
    QCOMPARE(password.at(0).at(0).toString(), k_password);
    QCOMPARE(control.password(), k_password);
    // The only call the camera saw is the one requestPassword made.
    QCOMPARE(asked.calls, QStringList{"GetPassword 0"});
}

void TestUpnpControl::actionsAreInvokedAndReported()
{
    auto camera = startCamera(QStringLiteral("100400"));
    Invocations asked(*camera);
    UpnpControl control(k_lo);
    QSignalSpy finished(&control, &UpnpControl::actionFinished);
    // Without a looked-up camera there is nothing to call, so the call returns false.
    QVERIFY(!control.resetWifi()); // nothing looked up yet
    QTRY_VERIFY_WITH_TIMEOUT(control.lookUp(QStringLiteral("100400@orvane.test")), 15000);
    // (QTRY_* evaluates again after success: a call is made once, by qWaitFor.)
    QVERIFY(QTest::qWaitFor(
        [&] { return control.lookUp(QStringLiteral("100400")) && control.seek(QStringLiteral("2026/01/01 08:30:00")); }));
    QVERIFY(QTest::qWaitFor([&] { return control.lookUp(QStringLiteral("100400")) && control.resetWifi(); }));
    QTRY_COMPARE(finished.count(), 2);
    // The two calls run side by side.
    asked.calls.sort();
    // Sorted before comparing, because the two calls may reach the camera in either order.
    QCOMPARE(asked.calls, (QStringList{"ResetWifiCfg 0", "Seek 0 2026/01/01 08:30:00"}));
    // Argument 1 is success, argument 2 the message printed if it is false.
    for (const QList<QVariant> &f : finished)
        QVERIFY2(f.at(1).toBool(), qPrintable(f.at(2).toString()));

}

void TestUpnpControl::refusesUnsafeDescriptions_data()
{
    QTest::addColumn<QString>("httpHost");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("inside");
    QTest::addColumn<QString>("reason");
    QTest::newRow("location on another host") << "127.0.0.2" << QByteArray() << QByteArray() << "another host";
    // A 70 KiB comment inside device makes the description exceed the 64 KiB limit.
    QTest::newRow("over 64 KiB") << "127.0.0.1" << QByteArray()
                                 << QByteArray("<!--") + QByteArray(70 * 1024, 'x') + QByteArray("-->")
                                 << "64 KiB";
}

void TestUpnpControl::refusesUnsafeDescriptions()
{
    QFETCH(QString, httpHost);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, inside);
    QFETCH(QString, reason);
    UpnpControl control(k_lo);
    QSignalSpy refused(&control, &UpnpControl::deviceRefused);
    const QByteArray uuid = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    FakeDevice fake(QHostAddress(httpHost), k_lo, uuid, zelmorDescription(uuid, before, inside));
    QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty(), 15000);
    QCOMPARE(refused.at(0).at(0).toString(), fake.location());
    QVERIFY2(refused.at(0).at(1).toString().contains(reason), qPrintable(refused.at(0).at(1).toString()));
    // A refused device stays unknown under its description's serial.
    QVERIFY(!control.lookUp(QStringLiteral("555001")));
}

// Pure parsing checks with no network. An empty fault means the description must pass.
void TestUpnpControl::descriptionChecks_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("fault");
    const QByteArray uuid("00000000-0000-0000-0000-000000000001");
    QTest::newRow("plain") << zelmorDescription(uuid) << QString();
    QTest::newRow("internal subset") << zelmorDescription(uuid, "<!DOCTYPE root [<!ENTITY a \"b\">]>\n")
                                     << "document type";
    QTest::newRow("external subset") << zelmorDescription(uuid, "<!DOCTYPE root SYSTEM \"root.dtd\">\n")
                                     << "document type";
    // device is never closed before root ends.
    QTest::newRow("not well formed") << QByteArray("<root><device></root>") << "not well formed";
}

void TestUpnpControl::descriptionChecks()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, fault);
    const QString found = UpnpControl::descriptionFault(description);
    // A clean description must give an empty result; otherwise the result must contain the
    // expected phrase.
    QVERIFY2(fault.isEmpty() ? found.isEmpty() : found.contains(fault), qPrintable(found));
}

void TestUpnpControl::documentTypeIsNeverKept()
{
    // The UPnP library itself drops such a description; whatever does, the
    // device must not be kept while an honest camera announced after it is.
    UpnpControl control(k_lo);
    const QByteArray uuid = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    FakeDevice fake(k_lo, k_lo, uuid, zelmorDescription(uuid, "<!DOCTYPE root [<!ENTITY a \"b\">]>\n"));
    // Ensures the control point has fetched the hostile description before the honest camera
    // appears.
    QTRY_VERIFY_WITH_TIMEOUT(fake.fetches() > 0, 15000);
    auto camera = startCamera(QStringLiteral("100600"));
    QTRY_VERIFY_WITH_TIMEOUT(control.lookUp(QStringLiteral("100600")), 15000);
    // Only the honest camera is listed; 555001 from the hostile description is absent.
    QCOMPARE(control.serials(), QStringList{"100600"});
}

void TestUpnpControl::goneDevicesAreForgotten_data()
{
    QTest::addColumn<bool>("byeBye");
    QTest::newRow("bye-bye") << true;
    QTest::newRow("max-age passed") << false;
}

void TestUpnpControl::goneDevicesAreForgotten()
{
    QFETCH(bool, byeBye);
    UpnpControl control(k_lo);
    QSignalSpy forgotten(&control, &UpnpControl::deviceForgotten);
    const QByteArray uuid = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // A max-age of 2 s, so the silent case expires well within the 10 s wait below.
    FakeDevice fake(k_lo, k_lo, uuid, zelmorDescription(uuid), 2);
    QTRY_VERIFY_WITH_TIMEOUT(control.lookUp(QStringLiteral("555001@orvane.test")), 15000);
    QCOMPARE(control.lanAddress(), QStringLiteral("127.0.0.1"));
    byeBye ? fake.sayByeBye() : fake.goSilent();
    QTRY_COMPARE_WITH_TIMEOUT(forgotten.count(), 1, 10000);
    // deviceForgotten carries the serial, not the full JID.
    QCOMPARE(forgotten.at(0).at(0).toString(), QStringLiteral("555001"));
    QVERIFY(!control.lookUp(QStringLiteral("555001@orvane.test")));
    QVERIFY(control.lanAddress().isEmpty());
    // Forgetting the device also drops its address and its action list.
    QVERIFY(control.actions().isEmpty());
}

QTEST_GUILESS_MAIN(TestUpnpControl)
#include "tst_upnpcontrol.moc"
