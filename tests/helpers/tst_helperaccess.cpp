// What another local user can do to a viewer's jv: ask it for the stream,
// feed the viewer status, or hold its local port. The helper runs for real
// (no XMPP server answers; it listens all the same), started as the viewer
// starts it.
#include "CJingleView.h"
#include "FreePorts.h"
#include "StreamReceiver.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

namespace {

constexpr int k_waitMs = 30000;
const QString k_camera = QStringLiteral("helperaccess@orvane.test");

// A local client's request head and the helper's first reply line.
QByteArray ask(int port, const QByteArray &head)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(k_waitMs))
        return "no connection";
    socket.write(head);
    QByteArray reply;
    while (!reply.contains("\r\n") && socket.waitForReadyRead(k_waitMs))
        reply += socket.readAll();
    return reply.left(reply.indexOf("\r\n"));
}

} // namespace

class TestHelperAccess : public QObject
{
    Q_OBJECT

    QList<int> m_status; // session statuses in the order they came

    // Starts jv as the viewer does, on the wanted port, and waits until it
    // reported signing in (it listens before that).
    bool startJv(CJingleView &view, int port)
    {
        connect(&view, &CJingleView::s_JVSessionStatusChanged, this,
                [this](QString &, JID_SESSION_ST &status) { m_status << status; });
        m_status.clear();
        view.start(QStringLiteral("viewer@orvane.test"), QStringLiteral("pw"), QStringLiteral("127.0.0.1"), k_camera,
                   QString(), port, 0, false);
        return QTest::qWaitFor([&] { return m_status.contains(HelperStatus::SigningIn); }, k_waitMs);
    }

private slots:
    void initTestCase()
    {
        // No XMPP server: the helper keeps trying to sign in, and serves its port meanwhile.
        qputenv("ORVANE_XMPP_PORT", QByteArray::number(freePortPair()));
    }

    void streamOnlyWithTheSessionKey_data()
    {
        QTest::addColumn<int>("who");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("the viewer") << 0 << QByteArray("HTTP/1.0 200 OK");
        QTest::newRow("no key") << 1 << QByteArray("HTTP/1.0 403 Forbidden");
        QTest::newRow("another key") << 2 << QByteArray("HTTP/1.0 403 Forbidden");
        QTest::newRow("the key cut short") << 3 << QByteArray("HTTP/1.0 403 Forbidden");
        QTest::newRow("the key elsewhere in the head") << 4 << QByteArray("HTTP/1.0 403 Forbidden");
    }
    void streamOnlyWithTheSessionKey()
    {
        QFETCH(int, who);
        QFETCH(QByteArray, reply);
        CJingleView view;
        QVERIFY(startJv(view, freePortPair()));
        const QByteArray key = view.helper().sessionKey();
        QCOMPARE(key.size(), 32);
        const QString host = QStringLiteral("127.0.0.1");
        const QByteArray heads[] = {
            StreamReceiver::httpRequest(host, QStringLiteral("xxx.mkv"), key),
            StreamReceiver::httpRequest(host, QStringLiteral("xxx.mkv")),
            StreamReceiver::httpRequest(host, QStringLiteral("xxx.mkv"), QByteArray(32, 'a')),
            StreamReceiver::httpRequest(host, QStringLiteral("xxx.mkv"), key.left(31)),
            StreamReceiver::httpRequest(host, QStringLiteral("/") + QString::fromLatin1(key)),
        };
        QCOMPARE(ask(view.localPort(), heads[who]), reply);
        view.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isRunning(), k_waitMs);
    }

    void spoofedStatusDatagramIsIgnored()
    {
        // Any local user can send to the status port the viewer used to read.
        CJingleView view;
        QVERIFY(startJv(view, freePortPair()));
        QUdpSocket spoofer;
        for (int i = 0; i < 3; ++i)
            spoofer.writeDatagram(k_camera.toUtf8() + "::0::4", QHostAddress::LocalHost, 45454);
        // The helper's own word still comes: its stop ends with "closed".
        view.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isRunning(), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_status.contains(HelperStatus::Closed), k_waitMs);
        QVERIFY2(!m_status.contains(HelperStatus::Failed), qPrintable(QString::number(m_status.size())));
    }

    void takenPortIsReplacedAndSaid()
    {
        // Another user (or viewer) holds the port the helper should use.
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        const int taken = other.serverPort();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^jv: local port %1 is taken .*; using \\d+ instead$")
                                                    .arg(taken)));
        CJingleView view;
        QSignalSpy failed(&view, &CJingleView::s_HelperFailed);
        QVERIFY(startJv(view, taken));
        QVERIFY(view.localPort() != taken);
        QCOMPARE(ask(view.localPort(), StreamReceiver::httpRequest(QStringLiteral("127.0.0.1"), QStringLiteral("x"),
                                                                 view.helper().sessionKey())),
                 QByteArray("HTTP/1.0 200 OK"));
        QVERIFY(!other.hasPendingConnections());
        QCOMPARE(failed.count(), 0);
        view.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isRunning(), k_waitMs);
    }
};

QTEST_GUILESS_MAIN(TestHelperAccess)
#include "tst_helperaccess.moc"
