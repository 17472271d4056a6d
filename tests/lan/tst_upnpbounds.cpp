// The control point against hostile devices: announcements naming other
// hosts, descriptions that never end or never finish, action lists kept
// elsewhere. Everything is on 127.0.0.x inside the private network
// namespace that tests/support/with-netns makes (multicast on lo).
#include "UpnpControl.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QUuid>

namespace {

const QHostAddress k_lo(QHostAddress::LocalHost);
const QHostAddress k_otherHost(QStringLiteral("127.0.0.2"));
constexpr int k_waitMs = 30000; // the control point gives up a read after 10 s

// A web server that answers every request in one way and records what it
// was asked and how much it wrote.
class WebServer
{
public:
    enum Mode {
        Normal,   // the body, whole
        Endless,  // no length, data for ever
        Huge,     // a length of 10 GB, data for ever
        Stalled,  // the start of the body, then silence with the connection open
    };

    // Normal: each path answered with its body, others with 404.
    WebServer(const QHostAddress &address, Mode mode, const QHash<QString, QByteArray> &bodies = {})
        : m_mode(mode), m_bodies(bodies)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket *s = m_server.nextPendingConnection();
            ++m_open;
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { onRequest(s); });
            QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, s](qint64 n) {
                m_written += n;
                feed(s);
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
                --m_open;
                s->deleteLater();
            });
        });
        QVERIFY(m_server.listen(address));
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(m_server.serverAddress().toString()).arg(m_server.serverPort()).arg(path);
    }
    QStringList requests() const { return m_requests; }
    qint64 written() const { return m_written; }
    int open() const { return m_open; }

private:
    void onRequest(QTcpSocket *s)
    {
        s->setProperty("request", s->property("request").toByteArray() + s->readAll());
        const QByteArray request = s->property("request").toByteArray();
        if (!request.contains("\r\n\r\n") || s->property("answered").toBool())
            return;
        s->setProperty("answered", true);
        const QString line = QString::fromLatin1(request.left(request.indexOf("\r\n")));
        m_requests << line;
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n";
        if (m_mode == Normal) {
            const QString path = line.section(QLatin1Char(' '), 1, 1);
            const QByteArray body = m_bodies.value(path);
            if (!m_bodies.contains(path))
                head.replace("200 OK", "404 Not Found");
            s->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            s->disconnectFromHost();
        } else if (m_mode == Stalled) {
            s->write(head + "Content-Length: 1000\r\n\r\n<?xml version=\"1.0\"?>\n<root>");
        } else {
            s->write(head + (m_mode == Huge ? "Content-Length: 10000000000\r\n" : "") + "\r\n<?xml version=\"1.0\"?>\n<root>");
            feed(s);
        }
    }
    // Endless bodies: more whenever the last piece has gone out.
    void feed(QTcpSocket *s)
    {
        if ((m_mode == Endless || m_mode == Huge) && s->property("answered").toBool() && s->bytesToWrite() < 64 * 1024)
            s->write(QByteArray(64 * 1024, ' '));
    }

    Mode m_mode;
    QHash<QString, QByteArray> m_bodies;
    QTcpServer m_server;
    QStringList m_requests;
    qint64 m_written = 0;
    int m_open = 0;
};

// SSDP announcements of one root device from 127.0.0.1, every 300 ms.
class Announcer
{
public:
    Announcer(const QString &location, const QByteArray &uuid) : m_location(location.toUtf8()), m_uuid(uuid)
    {
        m_udp.bind(k_lo, 0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const QByteArray notify = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800"
                                      "\r\nLOCATION: " + m_location + "\r\nNT: upnp:rootdevice\r\nNTS: ssdp:alive"
                                      "\r\nSERVER: Linux/6 UPnP/1.0 fake/1\r\nUSN: uuid:" + m_uuid + "::upnp:rootdevice\r\n\r\n";
            if (m_udp.writeDatagram(notify, QHostAddress(QStringLiteral("239.255.255.250")), 1900) > 0)
                ++m_sent;
        });
        m_timer.start(300);
    }
    int sent() const { return m_sent; }

private:
    QByteArray m_location;
    QByteArray m_uuid;
    QUdpSocket m_udp;
    QTimer m_timer;
    int m_sent = 0;
};

QByteArray newUuid()
{
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

QByteArray description(const QByteArray &uuid, const QString &scpdUrl)
{
    return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
           "<minor>0</minor></specVersion><device><deviceType>urn:schemas-zelmor-com:device:Camera:1</deviceType>"
           "<friendlyName>Zelmor</friendlyName><serialNumber>777001</serialNumber><UDN>uuid:" + uuid
           + "</UDN><serviceList><service><serviceType>urn:schemas-zelmor-com:service:Control:1</serviceType>"
             "<serviceId>urn:zelmor-com:serviceId:Control</serviceId><SCPDURL>" + scpdUrl.toUtf8()
           + "</SCPDURL><controlURL>/control</controlURL><eventSubURL>/event</eventSubURL></service>"
             "</serviceList></device></root>\n";
}

const QByteArray k_scpd = "<?xml version=\"1.0\"?>\n<scpd xmlns=\"urn:schemas-upnp-org:service-1-0\"><specVersion>"
                          "<major>1</major><minor>0</minor></specVersion><actionList><action><name>Reset</name>"
                          "</action></actionList><serviceStateTable/></scpd>\n";

} // namespace

class TestUpnpBounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("ORVANE_IN_NETNS") == QLatin1String("1"),
                 "run in the private network namespace of tests/support/with-netns");
    }

    void hostileDescriptionsAreCutOff_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("reason");
        // Announced from 127.0.0.1, served from 127.0.0.2: never asked at all.
        QTest::newRow("another host") << true << int(WebServer::Endless) << "another host";
        QTest::newRow("never ends") << false << int(WebServer::Endless) << "64 KiB";
        QTest::newRow("declares 10 GB") << false << int(WebServer::Huge) << "64 KiB";
        QTest::newRow("never finishes") << false << int(WebServer::Stalled) << "within";
    }

    void hostileDescriptionsAreCutOff()
    {
        QFETCH(bool, elsewhere);
        QFETCH(int, mode);
        QFETCH(QString, reason);
        UpnpControl control(k_lo);
        QSignalSpy refused(&control, &UpnpControl::deviceRefused);
        WebServer server(elsewhere ? k_otherHost : k_lo, WebServer::Mode(mode));
        const QString location = server.url(QStringLiteral("/description.xml"));
        Announcer announcer(location, newUuid());
        QElapsedTimer took;
        took.start();
        QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty(), k_waitMs);
        QCOMPARE(refused.at(0).at(0).toString(), location);
        QVERIFY2(refused.at(0).at(1).toString().contains(reason), qPrintable(refused.at(0).at(1).toString()));
        QCOMPARE(server.requests(), elsewhere ? QStringList() : QStringList{"GET /description.xml HTTP/1.1"});
        // The connection is closed by the control point, not left to drain.
        QTRY_COMPARE_WITH_TIMEOUT(server.open(), 0, k_waitMs);
        // What went out before the cut is the limit plus what the kernel's
        // socket buffers took; without a bound it grows without end.
        QVERIFY2(server.written() < 32 * 1024 * 1024, qPrintable(QString::number(server.written())));
        // The device keeps announcing itself; it is not read again.
        const int sentAtRefusal = announcer.sent();
        QTRY_VERIFY_WITH_TIMEOUT(announcer.sent() >= sentAtRefusal + 4, k_waitMs);
        QCOMPARE(server.requests().size(), elsewhere ? 0 : 1);
        QCOMPARE(refused.size(), 1);
        QVERIFY(control.serials().isEmpty());
    }

    void actionListsOnlyFromTheDevice_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("on the device") << false;
        QTest::newRow("on another host") << true;
    }

    void actionListsOnlyFromTheDevice()
    {
        QFETCH(bool, elsewhere);
        UpnpControl control(k_lo);
        const QByteArray uuid = newUuid();
        WebServer other(k_otherHost, WebServer::Normal, {{QStringLiteral("/scpd.xml"), k_scpd}});
        const QString scpdUrl = elsewhere ? other.url(QStringLiteral("/scpd.xml")) : QStringLiteral("/scpd.xml");
        WebServer device(k_lo, WebServer::Normal,
                         {{QStringLiteral("/description.xml"), description(uuid, scpdUrl)},
                          {QStringLiteral("/scpd.xml"), k_scpd}});
        Announcer announcer(device.url(QStringLiteral("/description.xml")), uuid);
        QTRY_VERIFY_WITH_TIMEOUT(control.lookUp(QStringLiteral("777001")), k_waitMs);
        QCOMPARE(other.requests(), QStringList());
        QCOMPARE(control.actions(), elsewhere ? QStringList() : QStringList{"Reset"});
    }
};

QTEST_GUILESS_MAIN(TestUpnpBounds)
#include "tst_upnpbounds.moc"
