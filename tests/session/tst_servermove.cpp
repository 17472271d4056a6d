// A camera moved to another XMPP server, end to end: two private Prosody
// servers with the same certificates (one service, two hosts), the real
// account tool and the camera simulator. The viewer signed in at the old
// server moves the camera; the camera restarts, signs in at the new server,
// and a viewer there finds it online.
#include "CamSimProcess.h"
#include "FreePorts.h"
#include "OxaClient.h"
#include "ServiceStack.h"

#include <QtTest>

#include <memory>

namespace {

const QString k_password = QStringLiteral("cam-pass-1");
constexpr int k_waitMs = 20000;

bool copyCertificates(const QString &from, const QString &to)
{
    for (const char *name : {"ca.pem", "ca.key", "other-ca.pem", "other-ca.key", "server.key", "server.csr",
                             "server.ext", "server.pem"}) {
        const QString file = QString::fromLatin1(name);
        if (QFile::exists(from + QLatin1Char('/') + file)
            && !QFile::copy(from + QLatin1Char('/') + file, to + QLatin1Char('/') + file))
            return false;
    }
    return true;
}

} // namespace

class tst_ServerMove : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_old;   // where the camera signs in first
    ServiceStack m_new;   // where it is moved to
    std::unique_ptr<CamSimProcess> m_cam;
    QString m_user;
    QString m_camJid;
    int m_accounts = 0;

    // The XMPP port the next sign-in of this process uses.
    void useServer(const ServiceStack &stack) { qputenv("ORVANE_XMPP_PORT", QByteArray::number(stack.xmppPort())); }

    static bool signIn(OxaClient &client, const QString &user)
    {
        QSignalSpy connected(&client, &OxaClient::OnConnected);
        QSignalSpy failed(&client, &OxaClient::OnError);
        client.login(user, k_password, QStringLiteral("viewer_1"));
        return QTest::qWaitFor([&] { return !connected.isEmpty() || !failed.isEmpty(); }, k_waitMs)
            && !connected.isEmpty();
    }
    bool cameraOnline(OxaClient &client) const
    {
        return client.presences(m_camJid).value(QStringLiteral("useragent")).statusType == 1;
    }
    QStringList cameraWasAsked() const
    {
        QStringList out;
        for (const QJsonObject &c : m_cam->commands())
            out << c.value(QStringLiteral("action")).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(CamSimProcess::program()), "orvane-camsim is not built");
        QVERIFY2(m_old.start(), qPrintable(m_old.errorString()));
        // The same certificates: one service's servers, trusted alike.
        QVERIFY(copyCertificates(m_old.dir(), m_new.dir()));
        QVERIFY2(m_new.start(), qPrintable(m_new.errorString()));
        QVERIFY(m_new.xmppPort() != m_old.xmppPort());
        m_old.exportToEnvironment();
    }

    // A camera account at the old server only, its simulator online there.
    void init()
    {
        m_user = QString::number(230000 + ++m_accounts);
        m_camJid = m_user + QLatin1Char('@') + m_old.domain();
        useServer(m_old);
        QVERIFY(m_old.addUser(m_user, k_password));
        m_cam = std::make_unique<CamSimProcess>();
        QVERIFY(m_cam->start(m_old, m_user, k_password, {QStringLiteral("--reboot-ms"), QStringLiteral("300")}));
        QVERIFY2(m_cam->waitOnline(), qPrintable(m_cam->output()));
    }

    void cleanup() { m_cam.reset(); }

    void movedCameraIsFoundAtTheNewServer()
    {
        OxaClient viewer;
        QVERIFY(signIn(viewer, m_user));
        QTRY_VERIFY_WITH_TIMEOUT(cameraOnline(viewer), k_waitMs);

        QSignalSpy finished(&viewer, &OxaClient::OnServerChangeProcessFinished);
        const QString newServer = QStringLiteral("127.0.0.1:%1").arg(m_new.xmppPort());
        viewer.changeCameraServer(m_camJid, newServer, k_password);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, k_waitMs);
        QCOMPARE(finished.first().first().toInt(), 0);

        // Told its server, then restarted; it leaves the old server ...
        QTRY_VERIFY_WITH_TIMEOUT(cameraWasAsked().contains(QStringLiteral("device_reboot")), k_waitMs);
        const QStringList asked = cameraWasAsked();
        QVERIFY(asked.indexOf(QStringLiteral("set_device_server")) >= 0);
        QVERIFY(asked.indexOf(QStringLiteral("set_device_server")) < asked.indexOf(QStringLiteral("device_reboot")));
        QVector<QJsonObject> log = m_cam->commands();
        const auto named = std::find_if(log.cbegin(), log.cend(), [](const QJsonObject &c) {
            return c.value(QStringLiteral("action")).toString() == QLatin1String("set_device_server");
        });
        QCOMPARE(named->value(QStringLiteral("params")).toObject().value(QStringLiteral("device_server")).toString(),
                 newServer);
        QTRY_VERIFY_WITH_TIMEOUT(!cameraOnline(viewer), k_waitMs);

        // ... and signs in at the new one, where a viewer finds it.
        QVERIFY2(m_cam->waitOnline(k_waitMs), qPrintable(m_cam->output()));
        useServer(m_new);
        OxaClient there;
        QVERIFY(signIn(there, m_user));
        QTRY_VERIFY_WITH_TIMEOUT(cameraOnline(there), k_waitMs);
        // It answers there.
        QSignalSpy status(&there, &OxaClient::OnDeviceStatusChanged);
        there.cameraInfoOnArrival(m_camJid);
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), k_waitMs);
        // And it is gone from the old one.
        QVERIFY(!cameraOnline(viewer));
    }

    // A server where the camera's account can neither sign in nor be made:
    // -1, and the camera is not told anything.
    void unreachableServerLeavesTheCameraAlone_data()
    {
        QTest::addColumn<QString>("server");
        const quint16 closed = freePortPair();
        QTest::newRow("nothing listens") << QStringLiteral("127.0.0.1:%1").arg(closed);
        QTest::newRow("no host") << QStringLiteral(":5222");
        QTest::newRow("bad port") << QStringLiteral("127.0.0.1:70000");
    }

    void unreachableServerLeavesTheCameraAlone()
    {
        QFETCH(QString, server);
        OxaClient viewer;
        QVERIFY(signIn(viewer, m_user));
        QTRY_VERIFY_WITH_TIMEOUT(cameraOnline(viewer), k_waitMs);
        QSignalSpy finished(&viewer, &OxaClient::OnServerChangeProcessFinished);
        viewer.changeCameraServer(m_camJid, server, k_password);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, k_waitMs);
        QCOMPARE(finished.first().first().toInt(), -1);
        // A command sent after the refusal arrives after anything the move
        // could have sent: the log up to it holds no move.
        viewer.cameraInfoOnArrival(m_camJid);
        QTRY_VERIFY_WITH_TIMEOUT(cameraWasAsked().contains(QStringLiteral("get_device_cap")), k_waitMs);
        QVERIFY(!cameraWasAsked().contains(QStringLiteral("set_device_server")));
        QVERIFY(!cameraWasAsked().contains(QStringLiteral("device_reboot")));
        QVERIFY(cameraOnline(viewer));
    }
};

QTEST_MAIN(tst_ServerMove)
#include "tst_servermove.moc"
