// OxaClient's stream requests against a private Prosody and the camera
// simulator, with the stand-in helper program: what is sent, in which
// order against the helper's start and stop, and what a failed check does.
#include "CJingleView.h"
#include "CamSimProcess.h"
#include "FakeHelperDir.h"
#include "OxaClient.h"
#include "ServiceStack.h"

#include <QRegularExpression>
#include <QtTest>

#include <QXmppLogger.h>

#include <functional>

namespace {

// The simulated camera and each viewer sign in with this one account, told apart by their
// resources.
const QString k_user = QStringLiteral("123456");
const QString k_password = QStringLiteral("cam-pass-1");
// Used for every wait on the stack, the simulator and the viewers.
constexpr int k_waitMs = 10000;

} // namespace

class tst_StreamRequests : public QObject
{
    Q_OBJECT

private:
    // One stack and one simulator serve all the tests. Their command log accumulates across tests,
    // so each viewer records the entry where its own commands start.
    ServiceStack m_stack;
    CamSimProcess m_cam;
    QString m_camJid;

    // Stream commands the viewer sent, each with whether the helper was
    // running at that moment.
    struct Sent
    {
        QString action;
        // Taken when the outgoing stanza is logged, so it shows whether a command went out before
        // or after the helper started or stopped.
        bool helperRunning;
    };

    // A signed-in viewer whose jv is the stand-in, and what it sends.
    struct Viewer
    {
        FakeHelperDir helpers;
        QVector<Sent> sent;
        std::unique_ptr<OxaClient> client;
        int from = 0; // first command log entry of this viewer
    };

    bool signIn(Viewer &viewer)
    {
        viewer.client = std::make_unique<OxaClient>();
        OxaClient *v = viewer.client.get();
        // Prepared before login, so every helper start and its standard input are recorded.
        viewer.helpers.prepare(v->jingleView()->helper());
        QVector<Sent> *sent = &viewer.sent;
        connect(v->xmppClient()->logger(), &QXmppLogger::message, v,
                [v, sent](QXmppLogger::MessageType type, const QString &text) {
                    // Only outgoing message stanzas can carry stream commands.
                    if (type != QXmppLogger::SentMessage || !text.startsWith(QLatin1String("<message")))
                        return;
                    for (const char *action : {"stream_start", "stream_stop", "stream_recording_dl_start",
                                               "stream_recording_dl_stop"}) {
                        // The action is matched both escaped, as XML carried inside the body's
                        // text, and raw.
                        if (text.contains(QStringLiteral("&lt;action&gt;%1&lt;").arg(QLatin1String(action)))
                            || text.contains(QStringLiteral("<action>%1<").arg(QLatin1String(action))))
                            sent->append({QString::fromLatin1(action), v->jingleView()->isRunning()});
                    }
                });
        QSignalSpy connected(v, &OxaClient::OnConnected);
        v->login(k_user, k_password, QStringLiteral("viewer_7"));
        // Read before the connection completes, so nothing this viewer sends can land before it,
        // and entries from earlier tests are skipped.
        viewer.from = m_cam.commands().size();
        // Returns false if the viewer is not connected within k_waitMs.
        return connected.wait(k_waitMs);
    }

    // The simulator's command log from the given entry on, as
    // "action url" texts, once the marker command has arrived after them.
    QStringList cameraLog(OxaClient &viewer, int from)
    {
        // A marker command sent after this viewer's commands. Once it is the last entry in the
        // log, the entries before it are complete.
        viewer.command(&BCP::sendRecordSearchValidTimes, m_camJid);
        QStringList out;
        const bool marked = QTest::qWaitFor([&] {
            const QVector<QJsonObject> log = m_cam.commands();
            // The marker sent now is the only one from `from` on.
            if (log.size() <= from || log.last().value(QStringLiteral("action")).toString()
                                          != QLatin1String("stream_record_search_valid_times"))
                return false;
            out.clear();
            // Stops before the last entry, which keeps the marker out of the result.
            for (int i = from; i < log.size() - 1; ++i)
                out << CamSimProcess::describe(log[i]);
            return true;
        }, k_waitMs);
        // This one-item list matches no expected list, so the failing QCOMPARE shows why.
        return marked ? out : QStringList{QStringLiteral("marker missing")};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
        QVERIFY(m_stack.addUser(k_user, k_password));
        // Viewers created later read the stack's settings from the environment.
        m_stack.exportToEnvironment();
        m_camJid = k_user + QLatin1Char('@') + m_stack.domain();
        QVERIFY(m_cam.start(m_stack, k_user, k_password));
        // The simulator's output is printed if it never comes online.
        QVERIFY2(m_cam.waitOnline(), qPrintable(m_cam.output()));
    }

    void cleanupTestCase() { m_cam.stop(); }

    void failedChecksSendNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("text");
        // Each check logs its own wording, which ignoreMessage must match exactly.
        const QString emptyJid = QStringLiteral("error, a empty or null jid is detected");
        const QString cam = QStringLiteral("123456@orvane.test");
        // Before login the own JID is empty: everything that needs it refuses.
        QTest::newRow("live view") << "RequestLiveViewStream" << cam << emptyJid;
        QTest::newRow("playback") << "RequestRemotePlaybackStream" << cam << emptyJid;
        QTest::newRow("relay") << "RequestLiveMsrsRelayStream" << cam << emptyJid;
        QTest::newRow("vara") << "RequestVaraStart" << cam << emptyJid;
        QTest::newRow("vara sender") << "RequestVaraSenderStart" << cam << emptyJid;
        QTest::newRow("zwave") << "RequestZwaveSend" << cam << emptyJid;
        // Unlike the other stops, stopping playback also needs the viewer's own JID.
        QTest::newRow("stop playback") << "StopRemotePlaybackStream" << cam
                                       << QStringLiteral("error, empty/null jid is detected");
        // The other stops need only the camera.
        QTest::newRow("stop live, no camera") << "StopLiveViewStream" << QString()
                                              << QStringLiteral("error, is null jid is detected");
        QTest::newRow("stop relay, no camera") << "StopLiveMsrsRelayStream" << QString()
                                               << QStringLiteral("error,a null or empty jid is detected");
    }

    void failedChecksSendNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, camera);
        QFETCH(QString, text);
        OxaClient viewer; // never signed in
        FakeHelperDir helpers;
        helpers.prepare(viewer.jingleView()->helper());
        // Maps each row's operation to its call. Each call returns the operation's status, and -1
        // is expected when the check fails.
        const QHash<QString, std::function<int()>> calls{
            {"RequestLiveViewStream", [&] { return viewer.RequestLiveViewStream(camera, QString(), false); }},
            {"RequestRemotePlaybackStream",
             [&] { return viewer.RequestRemotePlaybackStream(camera, "2026/01/01 08:00:00", "2026/01/01 09:00:00"); }},
            {"RequestLiveMsrsRelayStream", [&] { return viewer.RequestLiveMsrsRelayStream(camera); }},
            {"RequestVaraStart", [&] { return viewer.RequestVaraStart(camera); }},
            {"RequestVaraSenderStart", [&] { return viewer.RequestVaraSenderStart(camera); }},
            {"RequestZwaveSend", [&] { return viewer.RequestZwaveSend(camera, "device", "x"); }},
            {"StopRemotePlaybackStream", [&] { return viewer.StopRemotePlaybackStream(camera); }},
            {"StopLiveViewStream", [&] { return viewer.StopLiveViewStream(camera); }},
            {"StopLiveMsrsRelayStream", [&] { return viewer.StopLiveMsrsRelayStream(camera); }},
        };
        // The debug line "[operation][text]" must appear, and escape() makes the text match
        // literally. If the line is not emitted, the test fails.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("\\[%1\\]\\[%2\\]")
                                                                .arg(operation, QRegularExpression::escape(text))));
        QCOMPARE(calls.value(operation)(), -1);
        // A helper starts within the call or not at all.
        QVERIFY(!viewer.jingleView()->isRunning());
        QVERIFY(helpers.lines().isEmpty()); // no helper was started
    }

    void commandFirstHelperAfterAndStopInReverse()
    {
        Viewer v;
        QVERIFY(signIn(v));
        // The call returns 0 with the helper already running, so the helper starts inside the
        // call.
        QCOMPARE(v.client->RequestLiveViewStream(m_camJid, QString(), false), 0);
        QVERIFY(v.client->jingleView()->isRunning());
        QCOMPARE(v.client->streamingCamera(), m_camJid);
        QTRY_VERIFY(v.helpers.lines().contains(QStringLiteral("started")));
        const QStringList argv = v.helpers.values(QStringLiteral("arg"));
        // The password argument is "-": the helper gets it on standard input instead, which is
        // checked next.
        QCOMPARE(argv.mid(0, 12), (QStringList{"-j", v.client->jid(), "-p", "-", "-S", v.client->server(), "-c", m_camJid,
                                               "-H", "36184", "-P", "0"}));
        // The first line the helper reads is the account password.
        QTRY_COMPARE(v.helpers.values(QStringLiteral("in")).value(0), k_password);

        QCOMPARE(v.client->StopLiveViewStream(m_camJid), 0);
        // The second stop returns 0 and sends nothing, which the count of two sent commands below
        // confirms.
        QCOMPARE(v.client->StopLiveViewStream(m_camJid), 0); // nothing more to stop
        // The helper is told to go by an EXIT line on its standard input.
        QTRY_VERIFY(v.helpers.values(QStringLiteral("in")).contains(QStringLiteral("EXIT")));
        QCOMPARE(cameraLog(*v.client, v.from), (QStringList{"stream_start jv://127.0.0.1", "stream_stop jv://127.0.0.1"}));
        // The command went out before the helper started; the helper was
        // told to go before stream_stop went out.
        QCOMPARE(v.sent.size(), 2);
        QCOMPARE(v.sent[0].action, QStringLiteral("stream_start"));
        QVERIFY(!v.sent[0].helperRunning);
        QCOMPARE(v.sent[1].action, QStringLiteral("stream_stop"));
        QVERIFY(!v.sent[1].helperRunning);
    }

    void playbackWhileRelayRunsStopsTheRelayFirst()
    {
        Viewer v;
        QVERIFY(signIn(v));
        QCOMPARE(v.client->RequestLiveMsrsRelayStream(m_camJid), 0);
        QCOMPARE(v.client->RequestRemotePlaybackStream(m_camJid, QStringLiteral("2026/12/12 08:00:00"),
                                                     QStringLiteral("2026/12/12 08:10:00")),
                 0);
        QVERIFY(v.client->jingleView()->isRunning());
        // The relay's stream_start and stream_stop reach the camera before the playback download
        // starts.
        QCOMPARE(cameraLog(*v.client, v.from), (QStringList{"stream_start mob://127.0.0.1", "stream_stop mob://127.0.0.1",
                                                        "stream_recording_dl_start"}));
        QCOMPARE(v.client->StopRemotePlaybackStream(m_camJid), 0);
        QVERIFY(!v.sent.isEmpty() && v.sent.last().action == QLatin1String("stream_recording_dl_stop"));
        // The helper was already stopped when the download stop went out.
        QVERIFY(!v.sent.last().helperRunning);
        QTRY_VERIFY(v.helpers.values(QStringLiteral("in")).contains(QStringLiteral("EXIT")));
    }

    void logoutStopsTheStreams()
    {
        Viewer v;
        QVERIFY(signIn(v));
        QCOMPARE(v.client->RequestLiveViewStream(m_camJid, QString(), false), 0);
        QTRY_VERIFY(v.helpers.lines().contains(QStringLiteral("started")));
        v.client->logout();
        QVERIFY(!v.client->jingleView()->isRunning());
        QTRY_VERIFY(v.helpers.values(QStringLiteral("in")).contains(QStringLiteral("EXIT")));
        // Waits for at least this viewer's start and the stop that logout sends.
        QTRY_VERIFY_WITH_TIMEOUT(m_cam.commands().size() >= v.from + 2, k_waitMs);
        // The entry after stream_start must be stream_stop.
        QCOMPARE(m_cam.commands().at(v.from + 1).value(QStringLiteral("action")).toString(), QStringLiteral("stream_stop"));
    }
};

QTEST_GUILESS_MAIN(tst_StreamRequests)
#include "tst_streamrequests.moc"
