// The viewer's session and the camera simulator through a real Prosody:
// a camera login, the camera's presence, its record, settings round trips,
// the lists, and the camera password change. Each test function has a
// camera account, simulator and viewer of its own (init()), so any one of
// them runs alone.
#include "CamSimProcess.h"
#include "FreePorts.h"
#include "OxaClient.h"
#include "ServiceStack.h"

#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <memory>

#include <QXmppRosterManager.h>

namespace {

// Password of every camera account this run creates. It is used by the simulator and the viewer
// alike. passwordChange changes it only for its own account, and the next test function gets a new
// account.
const QString k_password = QStringLiteral("cam-pass-1");
// Limit for each spy wait and QTRY check in this file. The server restart in
// rebootAndServerRestart allows twice this for the viewer to reconnect.
constexpr int k_waitMs = 10000;

} // namespace

// QtTest runs initTestCase once, then init, one test function and cleanup for each private slot,
// so every test starts with a freshly added account, simulator and viewer.
class tst_CameraE2e : public QObject
{
    Q_OBJECT

private:
    // One server stack for the whole run, started in initTestCase; each init only adds a user to
    // it.
    ServiceStack m_stack;
    // Replaced in every init and reset in cleanup, so each test function drives a simulator of its
    // own.
    std::unique_ptr<CamSimProcess> m_camProcess;
    // Parented to the test object but deleted and nulled in cleanup, so no viewer outlives its
    // test function.
    OxaClient *m_viewer = nullptr;
    QString m_user;     // the camera account of the running test function
    QString m_camJid;
    // Chosen once in initTestCase and passed to every simulator as --stream-port; streamListening
    // probes this same port.
    quint16 m_streamPort = 0;
    // Counter behind unique account names: the first init makes "200001", the second "200002", and
    // so on.
    int m_accounts = 0;

    // Dereferences without a check, so it is only valid between init and cleanup.
    CamSimProcess &cam() { return *m_camProcess; }

    // True when something accepts a TCP connection on localhost at m_streamPort within one second;
    // settingsRoundTrip uses a false result to show the stream was closed.
    bool streamListening() const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_streamPort);
        return socket.waitForConnected(1000);
    }

    // The spies exist before login so no early signal is missed. The wait ends on whichever of
    // OnConnected or OnError comes first. The result is true only if OnConnected came, so an error
    // or a timeout both give false.
    bool signIn(OxaClient &client, const QString &password, const QString &resource)
    {
        QSignalSpy connected(&client, &OxaClient::OnConnected);
        QSignalSpy failed(&client, &OxaClient::OnError);
        client.login(m_user, password, resource);
        return QTest::qWaitFor([&] { return !connected.isEmpty() || !failed.isEmpty(); }, k_waitMs)
            && !connected.isEmpty();
    }

    // Drops the viewer's copy and asks again, so that what follows is the
    // camera's own word.
    DeviceRecord *freshRecord()
    {
        // Without this the viewer could answer from its cached record and the checks below would
        // not see the camera's reply.
        m_viewer->bcp()->removeDevice(m_camJid);
        QSignalSpy status(m_viewer, &OxaClient::OnDeviceStatusChanged);
        // Right after removal deviceRecord must return null and start a query. A record already
        // present, or no status change within k_waitMs, gives nullptr, which callers reject with
        // QVERIFY.
        if (m_viewer->deviceRecord(m_camJid) || !status.wait(k_waitMs))   // asks the camera
            return nullptr;
        return m_viewer->deviceRecord(m_camJid);
    }

private slots:
    void initTestCase()
    {
        // Checked first, so a missing simulator binary fails the run with a plain message instead
        // of a start timeout.
        QVERIFY2(QFile::exists(CamSimProcess::program()), "orvane-camsim is not built");
        QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
        m_stack.exportToEnvironment();
        // A result of 0 means no port could be found, and every stream check would be meaningless.
        m_streamPort = freePortPair();
        QVERIFY(m_streamPort > 0);
    }

    // A fresh camera account with its simulator online, and the viewer
    // signed in to it and seeing the camera.
    void init()
    {
        m_user = QString::number(200000 + ++m_accounts);
        // The viewer signs in as this same account, so its own jid equals m_camJid.
        m_camJid = m_user + QLatin1Char('@') + m_stack.domain();
        QVERIFY(m_stack.addUser(m_user, k_password));
        m_camProcess = std::make_unique<CamSimProcess>();
        // A 300 ms reboot keeps the offline/online cycle in rebootAndServerRestart short.
        QVERIFY(cam().start(m_stack, m_user, k_password,
                            {QStringLiteral("--reboot-ms"), QStringLiteral("300"), QStringLiteral("--stream-port"),
                             QString::number(m_streamPort)}));
        QVERIFY2(cam().waitOnline(), qPrintable(cam().output()));

        m_viewer = new OxaClient(this);
        QVERIFY(signIn(*m_viewer, k_password, QStringLiteral("viewer_1")));
        QCOMPARE(m_viewer->jid(), m_camJid);
        // statusType 1 on the "useragent" resource is what cameraOnline treats as the camera being
        // online. Each test function starts only after the viewer sees it.
        QTRY_COMPARE_WITH_TIMEOUT(m_viewer->presences(m_camJid).value(QStringLiteral("useragent")).statusType, 1, k_waitMs);
    }

    void cleanup()
    {
        // The viewer goes before the simulator process is released.
        delete m_viewer;
        m_viewer = nullptr;
        m_camProcess.reset();
    }

    void cameraIsOnlineAndDescribed()
    {
        QSignalSpy status(m_viewer, &OxaClient::OnDeviceStatusChanged);
        m_viewer->cameraInfoOnArrival(m_camJid);
        // The info request is expected to produce exactly two status changes before the record is
        // read.
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 2, k_waitMs);
        const DeviceRecord *r = m_viewer->bcp()->deviceRecord(m_camJid);
        QVERIFY(r);
        QCOMPARE(r->ip, QStringLiteral("192.168.1.64"));
        QCOMPARE(r->fw_version, QStringLiteral("1.2.0"));
        // "MMddhhmmyyyy" is 12 characters and ".ss" adds 3, giving 15.
        QCOMPARE(r->dev_systime.size(), 15);   // MMddhhmmyyyy.ss
        QVERIFY(r->storage);
        QCOMPARE(r->freq, 50);
        QCOMPARE(r->resolution, 3);
        QCOMPARE(r->cap_state, QStringLiteral("online"));
        QCOMPARE(r->cap_model, QStringLiteral("OC-100"));
        QCOMPARE(r->cap_zwave, QStringLiteral("1"));
    }

    void settingsRoundTrip()
    {
        QSignalSpy control(m_viewer, &OxaClient::OnDeviceStreamControlResponse);
        m_viewer->command(&BCP::sendSetPrivMode, m_camJid, QStringLiteral("1"));
        m_viewer->command(&BCP::sendSetOsdState, m_camJid, QStringLiteral("0"));
        m_viewer->command(&BCP::sendMirrorFlip, m_camJid, 11);
        m_viewer->command(&BCP::sendVideoFreq, m_camJid, QStringLiteral("60"));
        m_viewer->command(&BCP::sendSetTimezone, m_camJid, 8);
        BCP *bcp = m_viewer->bcp();
        // Five commands go out, but only three OnDeviceStreamControlResponse signals are awaited.
        // Argument 1 of each must be 0.
        QTRY_COMPARE_WITH_TIMEOUT(control.size(), 3, k_waitMs);
        for (const QList<QVariant> &c : control)
            QCOMPARE(c.at(1).toInt(), 0);

        const DeviceRecord *r = freshRecord();
        QVERIFY(r);
        QVERIFY(r->priv_mode);
        QVERIFY(!r->osd_state);
        QCOMPARE(r->mirror_flip, 11);
        QCOMPARE(r->freq, 60);
        // Characters 4 and 5 of MMddhhmmyyyy.ss are the hour. For "061514302024.05" this gives 14,
        // which must match the current UTC hour shifted by the timezone of 8 set above.
        const int hour = r->dev_systime.mid(4, 2).toInt();
        QCOMPARE(hour, (QDateTime::currentDateTimeUtc().addSecs(8 * 3600).time().hour()));

        // Privacy mode refuses a stream; switching it off lets one start.
        control.clear();
        bcp->sendStreamStart(m_camJid, QStringLiteral("jv://127.0.0.1"), m_viewer->jid());
        QTRY_COMPARE_WITH_TIMEOUT(control.size(), 1, k_waitMs);
        // With privacy mode still on from the first step, the start is answered with -1.
        QCOMPARE(control.first().at(1).toInt(), -1);
        bcp->sendSetPrivMode(m_camJid, QStringLiteral("0"));
        bcp->sendStreamStart(m_camJid, QStringLiteral("jv://127.0.0.1"), m_viewer->jid());
        QTRY_COMPARE_WITH_TIMEOUT(control.size(), 2, k_waitMs);
        QCOMPARE(control.last().at(1).toInt(), 0);
        // The live flag in the viewer's own record follows the camera's state after the accepted
        // start.
        QTRY_VERIFY_WITH_TIMEOUT(bcp->deviceRecord(m_camJid)->live, k_waitMs);
#ifdef ORVANE_CAMSIM_STREAMCAM
        // The test stream is offered on the helper pair while live.
        QVERIFY(streamListening());
#endif
        bcp->sendStreamStop(m_camJid, QStringLiteral("jv://127.0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(!bcp->deviceRecord(m_camJid)->live, k_waitMs);
        // Whether or not the build offers a test stream, nothing may listen on the port once the
        // stream is stopped.
        QVERIFY(!streamListening());

        // The command log names every command, secrets masked.
        QTRY_VERIFY_WITH_TIMEOUT(cam().commands().size() >= 9, k_waitMs);
        QCOMPARE(cam().commands().at(0).value(QStringLiteral("action")).toString(), QStringLiteral("set_priv_mode"));
    }

    void lists()
    {
        QSignalSpy search(m_viewer, &OxaClient::OnRecordSearchValidTimeResponse);
        QSignalSpy sites(m_viewer, &OxaClient::OnWirelessSettingInfoResponse);
        QSignalSpy ftp(m_viewer, &OxaClient::OnFtpInfoResponse);
        QSignalSpy ftpSet(m_viewer, &OxaClient::OnFtpRecordSetResponse);
        QSignalSpy zwave(m_viewer, &OxaClient::OnZwaveResponse);
        BCP *bcp = m_viewer->bcp();
        bcp->sendRecordSearchValidTimes(m_camJid);
        bcp->sendGetWirelessSitelist(m_camJid);
        bcp->sendSetRecordingFtp(m_camJid, QStringLiteral("10.0.0.2"), QStringLiteral("cam"), QStringLiteral("ftp-secret"),
                                 QStringLiteral("1"));
        bcp->sendFtpInfoRequest(m_camJid);
        // Three Z-Wave queries; per the check below they answer with at least eleven responses in
        // all.
        for (const char *data : {"get_all_devices:", "get_time_range:", "get_scene_devices:"})
            bcp->sendZwave(m_camJid, m_viewer->jid(), QStringLiteral("device"), QString::fromLatin1(data));

        QTRY_VERIFY_WITH_TIMEOUT(!search.isEmpty() && !sites.isEmpty() && !ftp.isEmpty() && !ftpSet.isEmpty(), k_waitMs);
        QVERIFY(search.first().at(1).toString().contains(QLatin1String("<start_time value=")));
        QVERIFY(sites.first().at(1).toString().contains(QLatin1String("<ssid>HomeNet</ssid>")));
        // mid(1) drops argument 0, leaving server, user, password and mode exactly as they were
        // set.
        QCOMPARE(ftp.first().mid(1), (QVariantList{"10.0.0.2", "cam", "ftp-secret", "1"}));
        QCOMPARE(ftpSet.first().at(1).toInt(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(zwave.size() >= 11, k_waitMs);   // 9 pairs, defence, scenes
        QStringList got;
        for (const QList<QVariant> &z : zwave)
            got << z.at(1).toString() + QLatin1Char('|') + z.at(2).toString();
        QVERIFY(got.contains(QStringLiteral("device|Light2:on")));
        QVERIFY(got.contains(QStringLiteral("device|scene_current:1")));
        QVERIFY(got.contains(QStringLiteral("defense|12345-08:00-18:00-4-0/06-22:00-23:59-2-4")));
        QVERIFY(got.contains(QStringLiteral("scene|0#SensorD1:enable-Light1:off/1#SensorD1:disable-Light1:on")));

        // The FTP password is not in the command log.
        bool sawFtp = false;
        for (const QJsonObject &c : cam().commands()) {
            if (c.value(QStringLiteral("action")).toString() == QLatin1String("set_recording_ftp")) {
                sawFtp = true;
                QCOMPARE(c.value(QStringLiteral("params")).toObject().value(QStringLiteral("ftp_passwd")).toString(),
                         QStringLiteral("***"));
            }
        }
        QVERIFY(sawFtp);
    }

    void zwaveAddReportsProgress()
    {
        QSignalSpy zwave(m_viewer, &OxaClient::OnZwaveResponse);
        m_viewer->bcp()->sendZwave(m_camJid, m_viewer->jid(), QStringLiteral("device"), QStringLiteral("add_device:Light3"));
        QTRY_COMPARE_WITH_TIMEOUT(zwave.size(), 2, k_waitMs);
        QCOMPARE(zwave.at(0).at(2).toString(), QStringLiteral("result:add_or_del_in_process"));
        QCOMPARE(zwave.at(1).at(2).toString(), QStringLiteral("result:add_or_del_finish"));

        // Schedule and scene come back as the camera now holds them.
        zwave.clear();
        const QString schedule = QStringLiteral("12345-09:00-17:00-3-0/06-10:00-11:00-9-4");
        // "/bad-entry" is appended to the schedule, yet the echoed schedule must equal it without
        // that part: the camera keeps only well-formed entries.
        m_viewer->command(&BCP::sendZwave, m_camJid, m_viewer->jid(), QStringLiteral("defense"),
                          schedule + QStringLiteral("/bad-entry"));
        m_viewer->command(&BCP::sendZwave, m_camJid, m_viewer->jid(), QStringLiteral("scene"),
                          QStringLiteral("2#Light1:on-SensorD1:enable"));
        QTRY_COMPARE_WITH_TIMEOUT(zwave.size(), 2, k_waitMs);
        QCOMPARE(zwave.at(0).mid(1), (QVariantList{"defense", schedule}));
        QCOMPARE(zwave.at(1).at(1).toString(), QStringLiteral("scene"));
        // endsWith, because the new scene comes back after the scenes the camera already held.
        QVERIFY(zwave.at(1).at(2).toString().endsWith(QLatin1String("/2#Light1:on-SensorD1:enable")));
    }

    void alarmOnDemand()
    {
        // The camera raises its alarm to those that talked to it.
        QSignalSpy status(m_viewer, &OxaClient::OnDeviceStatusChanged);
        // The info request comes first, so the viewer counts as having talked to the camera before
        // the alarm is raised.
        m_viewer->cameraInfoOnArrival(m_camJid);
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), k_waitMs);
        QSignalSpy zwave(m_viewer, &OxaClient::OnZwaveResponse);
        ::kill(pid_t(cam().pid()), SIGUSR1);
        QTRY_COMPARE_WITH_TIMEOUT(zwave.size(), 2, k_waitMs);
        QCOMPARE(zwave.at(0).at(2).toString(), QStringLiteral("SensorIR1:on"));
        QCOMPARE(zwave.at(1).at(2).toString(), QStringLiteral("alarm:alarm_happened"));
    }

    void wirelessProfileReportsProgress()
    {
        QSignalSpy states(m_viewer, &OxaClient::OnWirelessSettingSetResponse);
        m_viewer->bcp()->sendAddWirelessProfile(m_camJid, QStringLiteral("Cafe"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), 3, k_waitMs);
        // Adding the profile reports three states in this order: 1, 3, then 4.
        QCOMPARE((QList<int>{states.at(0).at(1).toInt(), states.at(1).at(1).toInt(), states.at(2).at(1).toInt()}),
                 (QList<int>{1, 3, 4}));
    }

    void rebootAndServerRestart()
    {
        const auto cameraOnline = [this] {
            return m_viewer->presences(m_camJid).value(QStringLiteral("useragent")).statusType == 1;
        };
        // A reboot takes the camera offline and back: a short while, so
        // what the viewer saw is logged as it happens.
        QList<int> seen;
        // The connection's lifetime is bound to this local object, so the lambda, which captures
        // locals by reference, is disconnected when the function returns.
        QObject context;
        connect(m_viewer, &OxaClient::OnPresenceChanged, &context, [&](const QString &bareJid, const QString &resource) {
            if (bareJid == m_camJid && resource == QLatin1String("useragent"))
                seen << m_viewer->presences(m_camJid).value(resource).statusType;
        });
        m_viewer->bcp()->sendDeviceReboot(m_camJid);
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains(0), k_waitMs);
        QVERIFY2(cam().waitOnline(), qPrintable(cam().output()));
        // An online entry after the first offline one: seen {1, 0, 1} gives lastIndexOf(1) = 2 >
        // indexOf(0) = 1.
        QTRY_VERIFY_WITH_TIMEOUT(seen.lastIndexOf(1) > seen.indexOf(0), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(cameraOnline(), k_waitMs);

        // The server goes away and comes back on the same port: the camera
        // and the viewer sign in again by themselves.
        QSignalSpy connected(m_viewer, &OxaClient::OnConnected);
        QVERIFY(m_stack.restartProsody());
        // 30 s here because the camera must notice the lost server and sign in again by itself.
        QVERIFY2(cam().waitOnline(30000), qPrintable(cam().output()));
        // The spy was made before the restart, so any OnConnected now is the viewer's own
        // reconnection.
        QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), 2 * k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(cameraOnline(), k_waitMs);
    }

    void otherResourceChangesNothing()
    {
        // A second session of the same account, under another resource.
        OxaClient second;
        QSignalSpy presence(m_viewer, &OxaClient::OnPresenceChanged);
        QVERIFY(signIn(second, k_password, QStringLiteral("viewer_2")));
        QTRY_VERIFY_WITH_TIMEOUT(!presence.isEmpty(), k_waitMs);
        // Argument 1 of OnPresenceChanged is the resource, so the last presence seen must be the
        // new session's.
        QCOMPARE(presence.last().at(1).toString(), QStringLiteral("viewer_2"));
        second.logout();
        QTRY_COMPARE_WITH_TIMEOUT(m_viewer->presences(m_camJid).value(QStringLiteral("viewer_2")).statusType, 0, k_waitMs);
        // The second session's coming and going leaves the camera's presence as it was.
        QCOMPARE(m_viewer->presences(m_camJid).value(QStringLiteral("useragent")).statusType, 1);
    }

    void passwordChange()
    {
        // A wrong old password is refused without touching the account.
        QSignalSpy result(m_viewer, &OxaClient::OnPasswdChangeResult);
        m_viewer->bcp()->sendChangePassword(m_camJid, m_user, QStringLiteral("wrong"), QStringLiteral("x"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(result.size(), 1, k_waitMs);
        // One answer, "FAILED", and the old password still signs in for the rest of this test.
        QCOMPARE(result.first().at(1).toString(), QStringLiteral("FAILED"));

        // Two "OK"s, then the server drops the other sessions of the account.
        result.clear();
        QSignalSpy disconnected(m_viewer, &OxaClient::OnDisconnected);
        const QString newPassword = QStringLiteral("cam-pass-2");
        m_viewer->bcp()->sendChangePassword(m_camJid, m_user, k_password, newPassword, QString());
        // The simulator's output is shown on a timeout, since the change needs the camera to
        // answer twice.
        QTRY_VERIFY2_WITH_TIMEOUT(result.size() == 2, qPrintable(cam().output()), k_waitMs);
        QCOMPARE(result.at(0).at(1).toString(), QStringLiteral("OK"));
        QCOMPARE(result.at(1).at(1).toString(), QStringLiteral("OK"));
        QVERIFY(disconnected.wait(k_waitMs));
        // The server already dropped the session; logout brings the viewer's own state to offline
        // as well.
        m_viewer->logout();

        OxaClient old;
        QSignalSpy failed(&old, &OxaClient::OnError);
        // The old password is refused with ERROR_NOT_AUTHORIZED. The failed spy here is separate
        // from the one inside signIn.
        QVERIFY(!signIn(old, k_password, QStringLiteral("viewer_3")));
        QCOMPARE(failed.first().at(0).value<ERROR_TYPE_CODE>(), ERROR_NOT_AUTHORIZED);

        // The camera itself stays signed in with the new password.
        OxaClient fresh;
        QVERIFY(signIn(fresh, newPassword, QStringLiteral("viewer_4")));
        // Seeing the camera online from a fresh session shows the camera's own session survived
        // the change.
        QTRY_COMPARE_WITH_TIMEOUT(fresh.presences(m_camJid).value(QStringLiteral("useragent")).statusType, 1, k_waitMs);
        fresh.logout();
    }
};

// Creates the application object and runs the private slots in declaration order.
QTEST_MAIN(tst_CameraE2e)
#include "tst_camera_e2e.moc"
