// The camera's stream through the real helpers, end to end: the viewer's
// session asks the simulated camera for the stream, jv (or the relay
// receiver) signs in to a private Prosody, negotiates ICE with the camera
// over XMPP, and offers the stream on a local port where orvane-probe plays
// it with the viewer's own player. The relay receiver's stream must cross
// the stack's coturn.
#include "CJingleView.h"
#include "CVaraView.h"
#include "CamSimProcess.h"
#include "FreePorts.h"
#include "OxaClient.h"
#include "ServiceStack.h"

#include <QJsonDocument>
#include <QTcpSocket>

#include <csignal>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString k_user = QStringLiteral("123456");
const QString k_password = QStringLiteral("cam-pass-1");
constexpr int k_waitMs = 20000;

struct ProbeResult
{
    int exitCode = -1;
    QJsonObject summary;
    QString output;
};

// orvane-probe on the helper pair PORT/PORT+1 until it has seen pictures;
// keys: the helpers' session keys, "KEY,KEY".
ProbeResult runProbe(quint16 port, int pictures, const QByteArray &keys)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_HELPER_SESSION_KEYS"), QString::fromLatin1(keys));
    probe.setProcessEnvironment(environment);
    QStringList args{QStringLiteral("--helper"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--pictures"),
                     QString::number(pictures), QStringLiteral("--seconds"), QStringLiteral("30"),
                     QStringLiteral("--no-sound")};
    probe.start(QStringLiteral(ORVANE_BIN_DIR "/orvane-probe"), args);
    ProbeResult result;
    if (!probe.waitForStarted() || !QTest::qWaitFor([&] { return probe.state() == QProcess::NotRunning; }, 60000)) {
        probe.kill();
        probe.waitForFinished();
        return result;
    }
    result.exitCode = probe.exitCode();
    result.output = QString::fromUtf8(probe.readAllStandardOutput());
    for (const QString &line : result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (o.value(QStringLiteral("event")).toString() == QLatin1String("summary"))
            result.summary = o;
    }
    return result;
}

// The player connects once and never again: it may start only when the
// helper listens.
bool listening(quint16 port)
{
    return QTest::qWaitFor([port] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(200);
    }, 20000);
}

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class tst_HelperStream : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack;
    CamSimProcess m_cam;
    OxaClient *m_viewer = nullptr;
    QString m_camJid;
    QTemporaryDir m_work;
    quint16 m_port = 0; // helper pair: jv on it, the relay receiver on the next
    int m_camOutputMark = 0;

    // Session statuses and download statuses seen on the status port.
    QList<int> m_sessionStatus;
    QList<QStringList> m_downloads;

    void watch(CJingleView &view)
    {
        connect(&view, &CJingleView::s_JVSessionStatusChanged, this,
                [this](QString &, JID_SESSION_ST &status) { m_sessionStatus << status; });
        connect(&view, &CJingleView::s_JVDownloadingStatus, this,
                [this](QString &, JID_SESSION_ST &status, QString &position, QString &end, QString &file) {
                    m_downloads << QStringList{QString::number(status), position, end, file};
                });
    }

    // stream_start, then jv, as the viewer's session does it.
    void startLiveThroughJv(CJingleView &view)
    {
        watch(view);
        m_sessionStatus.clear();
        m_viewer->command(&BCP::sendStreamStart, m_camJid, QStringLiteral("jv://127.0.0.1"), m_viewer->jid());
        startJv(view);
    }

    void startJv(CJingleView &view)
    {
        view.helper().setWorkingDirectory(m_work.path());
        view.start(m_viewer->jid(), k_password, QStringLiteral("127.0.0.1"), m_camJid, QString(), m_port, 0, true);
    }

    // What the camera printed since init(): one function's sessions only.
    QString camOutput() { return m_cam.output().mid(m_camOutputMark); }
    bool iceConnectedSince(int mark)
    {
        static const QRegularExpression connected(QStringLiteral("ICE session \\S+ connected"));
        return m_cam.output().mid(mark).contains(connected);
    }

    QString jvLog() const { return readFile(m_work.filePath(QStringLiteral(".\\debug.log").replace('\\', '/'))); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(CamSimProcess::program()), "orvane-camsim is not built");
        QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
        QVERIFY2(!m_stack.value(QStringLiteral("ORVANE_TURN_SERVER")).isEmpty(), "the stack runs no TURN relay");
        QVERIFY(m_stack.addUser(k_user, k_password));
        m_stack.exportToEnvironment();
        m_camJid = k_user + QLatin1Char('@') + m_stack.domain();
        m_port = freePortRun(3); // jv, the relay receiver, the talk port
        QVERIFY(m_port > 0);
        // A short recording: a playback reaches its end within the test.
        QFile state(m_cam.statePath());
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write(R"({"recordings": [{"start": "2026/01/01 08:59:45", "end": "2026/01/01 09:00:15"}]})");
        state.close();
        QVERIFY(m_cam.start(m_stack, k_user, k_password));
        QVERIFY2(m_cam.waitOnline(), qPrintable(m_cam.output()));
        m_viewer = new OxaClient(this);
        QSignalSpy connected(m_viewer, &OxaClient::OnConnected);
        m_viewer->login(k_user, k_password, QStringLiteral("viewer_1"));
        QVERIFY(connected.wait(k_waitMs));
    }

    void init()
    {
        // A function that ended early may have left the camera away.
        if (m_cam.pid() <= 0) {
            QVERIFY(m_cam.start(m_stack, k_user, k_password));
            QVERIFY2(m_cam.waitOnline(), qPrintable(m_cam.output()));
        }
        m_camOutputMark = m_cam.output().size();
        m_sessionStatus.clear();
        m_downloads.clear();
    }

    void cleanupTestCase()
    {
        delete m_viewer;
        m_cam.stop();
    }

    void liveThroughJvOverIce()
    {
        CJingleView view;
        startLiveThroughJv(view);
        QVERIFY(listening(m_port));
        const ProbeResult probe = runProbe(m_port, 30, view.helper().sessionKey());
        QVERIFY2(probe.exitCode == 0, qPrintable(probe.output + camOutput() + jvLog()));
        QVERIFY(probe.summary.value(QStringLiteral("pictures")).toInt() >= 30);
        QTRY_VERIFY_WITH_TIMEOUT(m_sessionStatus.contains(HelperStatus::Connected), k_waitMs);
        QCOMPARE(m_sessionStatus.first(), int(HelperStatus::SigningIn));
        QVERIFY2(jvLog().contains(QStringLiteral("selected pair local host remote host")), qPrintable(jvLog()));

        QSignalSpy stopped(&view.helper(), &HelperProcess::stopped);
        view.stop();
        m_viewer->command(&BCP::sendStreamStop, m_camJid, QStringLiteral("jv://127.0.0.1"));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, k_waitMs);
        QCOMPARE(stopped.at(0).at(0).toBool(), false); // left on EXIT, not killed
        QTRY_VERIFY(m_sessionStatus.contains(HelperStatus::Closed));
        // The camera let go of the session (on the helper's close or on stream_stop, whichever came first).
        QTRY_VERIFY_WITH_TIMEOUT(camOutput().contains(QStringLiteral("closed:")), k_waitMs);
    }

    void liveThroughTheTurnRelay()
    {
        CVaraView vara;
        vara.setAccount(m_viewer->jid(), k_password);
        vara.setLocalPorts(m_port + 1, m_port + 2);
        m_viewer->command(&BCP::sendStreamStart, m_camJid, QStringLiteral("jv://127.0.0.1"), m_viewer->jid());
        vara.startReceiver(QStringLiteral("127.0.0.1"), m_camJid);
        QVERIFY(listening(m_port + 1));
        // Only the relay receiver runs: the probe's receiver on PORT finds
        // nobody, the one on PORT+1 gets everything.
        const ProbeResult probe = runProbe(m_port, 30, ',' + vara.receiver().sessionKey());
        QVERIFY2(probe.exitCode == 0, qPrintable(probe.output + camOutput()));
        QVERIFY2(camOutput().contains(QStringLiteral("pair local host remote relay")), qPrintable(camOutput()));
        // coturn relayed the stream: an allocation for this run's user and bytes through it.
        const QString turnLog = readFile(m_stack.dir() + QStringLiteral("/turn/turn.log"));
        QVERIFY2(turnLog.contains(QStringLiteral("ALLOCATE processed, success")), qPrintable(turnLog.right(2000)));
        QSignalSpy stopped(&vara.receiver(), &HelperProcess::stopped);
        vara.stop();
        m_viewer->command(&BCP::sendStreamStop, m_camJid, QStringLiteral("jv://127.0.0.1"));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, k_waitMs);
        QCOMPARE(stopped.at(0).at(0).toBool(), false);
    }

    void playbackThroughJvWithDownloadStatus()
    {
        CJingleView view;
        watch(view);
        m_downloads.clear();
        m_viewer->command(&BCP::sendRecordingDlStart, m_camJid, m_viewer->jid(), 0,
                          QStringLiteral("2026/01/01 08:59:45"), QStringLiteral("2026/01/01 09:00:15"));
        startJv(view);
        QVERIFY(listening(m_port));
        // The probe plays it as a live stream: its playback mode shows no
        // pictures of a recorded range even straight from the streaming camera.
        const ProbeResult probe = runProbe(m_port, 20, view.helper().sessionKey());
        QVERIFY2(probe.exitCode == 0, qPrintable(probe.output + camOutput() + jvLog()));
        // Progress while it runs, the hour's file changing at 09:00, then the end of the range.
        QTRY_VERIFY_WITH_TIMEOUT(!m_downloads.isEmpty() && m_downloads.last().value(0) == QLatin1String("6"), k_waitMs);
        QCOMPARE(m_downloads.first().value(1), QStringLiteral("2026/01/01 08:59:45"));
        QCOMPARE(m_downloads.first().value(2), QStringLiteral("2026/01/01 09:00:15"));
        QCOMPARE(m_downloads.first().value(3), QStringLiteral("080000.mkv"));
        QCOMPARE(m_downloads.last().value(3), QStringLiteral("090000.mkv"));
        view.stop();
        m_viewer->command(&BCP::sendRecordingDlStop, m_camJid, m_viewer->jid());
        QTRY_VERIFY(!view.isRunning());
    }

    void senderCarriesBytesToTheCamera()
    {
        CVaraView vara;
        vara.setAccount(m_viewer->jid(), k_password);
        vara.setLocalPorts(m_port + 1, m_port + 2);
        vara.startSender(QStringLiteral("127.0.0.1"), m_camJid);
        QTRY_VERIFY_WITH_TIMEOUT(camOutput().contains(QStringLiteral("send\n")) || camOutput().contains(QStringLiteral(" send")), k_waitMs);
        QTcpSocket talk;
        QTRY_VERIFY_WITH_TIMEOUT((talk.connectToHost(QHostAddress::LocalHost, m_port + 2), talk.waitForConnected(500)),
                                 k_waitMs);
        // Sent in pieces, half of them from before the ICE stream is up (if
        // it is not up already) and half once the camera has it: nothing is lost.
        const int outputBefore = m_cam.output().size();
        auto sendPieces = [&](int first, int last) {
            for (int i = first; i < last; ++i) {
                talk.write(QByteArray(100, char('a' + i)));
                QVERIFY(talk.waitForBytesWritten(k_waitMs));
            }
        };
        sendPieces(0, 5);
        QTRY_VERIFY_WITH_TIMEOUT(iceConnectedSince(outputBefore), k_waitMs);
        sendPieces(5, 10);
        QTRY_VERIFY_WITH_TIMEOUT(camOutput().contains(QStringLiteral("camsim: talk from")), k_waitMs);
        // All of it in before the stop, which may drop what is still on its way.
        QTRY_VERIFY2_WITH_TIMEOUT(camOutput().contains(QStringLiteral("camsim: talk 1000 bytes so far")),
                                  qPrintable(camOutput()), k_waitMs);
        QSignalSpy stopped(&vara.sender(), &HelperProcess::stopped);
        vara.stop();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, k_waitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(camOutput().contains(QStringLiteral("(1000 talk bytes)")), qPrintable(camOutput()), k_waitMs);
    }

    void helperSurvivesTheCameraGoingAway()
    {
        CJingleView view;
        startLiveThroughJv(view);
        // The helper asks the camera for the stream once a player is there.
        QTcpSocket player;
        QTRY_VERIFY((player.connectToHost(QHostAddress::LocalHost, m_port), player.waitForConnected(500)));
        player.write("GET /xxx.mkv HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: STREAMIO 1.0\r\nAuthorization: Bearer "
                     + view.helper().sessionKey() + "\r\n\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(m_sessionStatus.contains(HelperStatus::Connected), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player.bytesAvailable() > 0, k_waitMs);
        const int from = m_sessionStatus.size();
        m_cam.stop();
        QTRY_VERIFY_WITH_TIMEOUT(m_sessionStatus.mid(from).contains(HelperStatus::Failed), k_waitMs);
        QVERIFY(view.isRunning()); // it waits for the viewer's word
        QSignalSpy stopped(&view.helper(), &HelperProcess::stopped);
        view.stop();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, k_waitMs);
        QCOMPARE(stopped.at(0).at(0).toBool(), false);
        QCOMPARE(m_sessionStatus.last(), int(HelperStatus::Closed));
        // Back, as the viewer sees it: only then does it ask for a stream.
        QTRY_COMPARE_WITH_TIMEOUT(m_viewer->presences(m_camJid).value(QStringLiteral("useragent")).statusType, 0, k_waitMs);
        QVERIFY(m_cam.start(m_stack, k_user, k_password));
        QVERIFY2(m_cam.waitOnline(), qPrintable(m_cam.output()));
        QTRY_COMPARE_WITH_TIMEOUT(m_viewer->presences(m_camJid).value(QStringLiteral("useragent")).statusType, 1, k_waitMs);
    }

    // Last: it stops the XMPP server for a while.
    void streamOutlivesALostXmppConnection()
    {
        CJingleView view;
        startLiveThroughJv(view);
        QVERIFY(listening(m_port));
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANE_HELPER_SESSION_KEYS"), QString::fromLatin1(view.helper().sessionKey()));
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(ORVANE_BIN_DIR "/orvane-probe"),
                    {QStringLiteral("--helper"), QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("--seconds"),
                     QStringLiteral("60"), QStringLiteral("--no-sound")});
        QByteArray shown;
        auto pictures = [&] {
            shown += probe.readAllStandardOutput();
            return shown.count("\"picture\"");
        };
        QTRY_VERIFY2_WITH_TIMEOUT(m_sessionStatus.contains(HelperStatus::Connected),
                                  qPrintable(camOutput().right(3000) + jvLog()), k_waitMs);
        const qint64 prosody = m_stack.prosodyPid();
        QVERIFY(prosody > 0);
        const int from = m_sessionStatus.size();
        ::kill(pid_t(prosody), SIGSTOP);
        // The helper's keep-alive gives up within 15 s; the ICE stream does not need the server.
        const bool lost = QTest::qWaitFor([&] { return m_sessionStatus.mid(from).contains(HelperStatus::SignallingLost); },
                                          4 * k_waitMs);
        const int before = pictures();
        const bool flowing = lost && QTest::qWaitFor([&] { return pictures() >= before + 30; }, k_waitMs);
        ::kill(pid_t(prosody), SIGCONT);
        QVERIFY(lost);
        QVERIFY2(flowing, qPrintable(jvLog()));
        // Signed in again, the helper reports the running stream once more.
        QTRY_VERIFY_WITH_TIMEOUT(m_sessionStatus.last() == HelperStatus::Connected, 60000);
        probe.kill();
        probe.waitForFinished();
        QSignalSpy stopped(&view.helper(), &HelperProcess::stopped);
        view.stop();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, k_waitMs);
        QCOMPARE(stopped.at(0).at(0).toBool(), false);
    }
};

QTEST_GUILESS_MAIN(tst_HelperStream)
#include "tst_helperstream.moc"
