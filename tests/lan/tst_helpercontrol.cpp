// The stream helper controllers: command lines and standard input, the
// EXIT stop and the kill after 1 s, start failures, and the status
// datagrams on the helper's standard output.
#include "CJingleView.h"
#include "CVaraView.h"
#include "FakeHelperDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString k_password = QStringLiteral("s3cret-pw");

// Starts the view with a fixed account and host, varying only the camera JID.
// startReplacesRunningHelper passes a second JID to start a new helper over a running one.
void startJv(CJingleView &view, const QString &camera = QStringLiteral("c@b"))
{
    view.start(QStringLiteral("a@b"), k_password, QStringLiteral("h"), camera, QString(), 36184, 0, false);
}

// The status signals carry references, which QSignalSpy cannot copy.
struct StatusRecorder
{
    QList<QStringList> sessions;  // jid, status
    QList<QStringList> downloads; // jid, status, position, range end, file name
    QList<QStringList> finished;  // jid, file name
    // The connections have no receiver object, so they last as long as the view does. Each test
    // declares its recorder after the view, in the same scope. The status enum is stored through
    // QString::number, so rows can be compared with plain string lists such as {"first@x", "3"}.
    explicit StatusRecorder(CJingleView &view)
    {
        QObject::connect(&view, &CJingleView::s_JVSessionStatusChanged, [this](QString &jid, JID_SESSION_ST &st) {
            sessions << QStringList{jid, QString::number(st)};
        });
        QObject::connect(&view, &CJingleView::s_JVDownloadingStatus,
                         [this](QString &jid, JID_SESSION_ST &st, QString &a, QString &b, QString &file) {
                             // The file column is compared in datagrams against the name without
                             // its directory: "/sd/rec_a.mkv" in the datagram is expected here as
                             // "rec_a.mkv".
                             downloads << QStringList{jid, QString::number(st), a, b, file};
                         });
        QObject::connect(&view, &CJingleView::s_JVDownloadingFileFinished, [this](QString &jid, QString &file) {
            finished << QStringList{jid, file};
        });
    }
};

} // namespace

// Qt Test runs these private slots in declaration order. Each slot ending in _data fills the rows
// for the slot of the same name after it, and the slot is run once per row.
class TestHelperControl : public QObject
{
    Q_OBJECT

private slots:
    void jingleArguments_data();
    void jingleArguments();
    void passwordTravelsOnStandardInput();
    void varaArgumentsAndAccountInput();
    void stopWritesExit();
    void helperIgnoringExitIsKilledAfterOneSecond();
    void stopWithNothingRunningDoesNothing();
    void startReplacesRunningHelper();
    void failuresAreReported_data();
    void failuresAreReported();
    void datagrams_data();
    void datagrams();
    void fileFinishedOnNameChange();
    void eachViewHearsOnlyItsOwnHelper();
};

// The base list always holds "-p -" instead of the password. Optional pairs are appended after "-P
// 0": "-s text" when the session text is non-empty, then the debug pair, so the "both" row checks
// that order.
void TestHelperControl::jingleArguments_data()
{
    QTest::addColumn<QString>("sessionText");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QStringList>("expected");
    const QStringList base{"-j", "user@orvane.test", "-p", "-", "-S", "xmpp.host", "-c", "123456@orvane.test",
                           "-H", "36184", "-P", "0"};
    QTest::newRow("plain") << QString() << false << base;
    QTest::newRow("session text") << QStringLiteral("extra") << false << (base + QStringList{"-s", "extra"});
    // The escaped backslash makes the expected argument the four characters ".\" followed by
    // "debug.log".
    QTest::newRow("debug") << QString() << true << (base + QStringList{"-D", ".\\debug.log"});
    QTest::newRow("both") << QStringLiteral("x") << true << (base + QStringList{"-s", "x", "-D", ".\\debug.log"});
}

// QCOMPARE on QStringList checks order and length too, so an extra, missing or reordered argument
// fails.
void TestHelperControl::jingleArguments()
{
    QFETCH(QString, sessionText);
    QFETCH(bool, debug);
    QFETCH(QStringList, expected);
    QCOMPARE(CJingleView::arguments(QStringLiteral("user@orvane.test"), QStringLiteral("xmpp.host"),
                                    QStringLiteral("123456@orvane.test"), sessionText, 36184, 0, debug),
             expected);
}

// The fake helper records the first standard-input line as "in" when it runs as jv. That line must
// be the password, while no argument may contain it.
void TestHelperControl::passwordTravelsOnStandardInput()
{
    FakeHelperDir helpers;
    CJingleView view;
    helpers.prepare(view.helper());
    view.start(QStringLiteral("user@orvane.test"), k_password, QStringLiteral("127.0.0.1"),
               QStringLiteral("123456@orvane.test"), QString(), 36184, 0, false);
    // QTRY_COMPARE polls because the helper writes its record asynchronously. value(0) yields an
    // empty string while nothing has arrived, instead of indexing past the end.
    QTRY_COMPARE(helpers.values(QStringLiteral("in")).value(0), k_password);
    const QStringList argv = helpers.values(QStringLiteral("arg"));
    // Indices 2 and 3 follow from the order checked in jingleArguments: "-j", the JID, "-p", "-".
    QCOMPARE(argv.value(2), QStringLiteral("-p"));
    QCOMPARE(argv.value(3), QStringLiteral("-"));
    for (const QString &arg : argv)
        QVERIFY2(!arg.contains(k_password), qPrintable(arg));
    // And what the system shows every local user.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(view.helper().processId()));
    // /proc/<pid>/cmdline holds the running process's arguments separated by NUL bytes. It is read
    // before stop(), while the helper still exists.
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    QVERIFY(!cmdline.readAll().contains(k_password.toUtf8()));
    view.stop();
    // Waits for the helper to leave, so the view is not destroyed with a live child.
    QTRY_VERIFY(!view.isRunning());
}

// Only the port passed in appears after "-l"; "-p 1465" is fixed by arguments() itself.
void TestHelperControl::varaArgumentsAndAccountInput()
{
    QCOMPARE(CVaraView::arguments(QStringLiteral("xmpp.host"), QStringLiteral("123456@orvane.test"), 36185),
             (QStringList{"-id", "xmpp.host", "-p", "1465", "-s", "123456@orvane.test", "-l", "36185"}));
    FakeHelperDir helpers;
    CVaraView vara;
    helpers.prepare(vara.receiver());
    helpers.prepare(vara.sender());
    vara.setAccount(QStringLiteral("user@orvane.test"), k_password);
    vara.startReceiver(QStringLiteral("xmpp.host"), QStringLiteral("123456@orvane.test"));
    // Not being named jv, the fake reads two account lines (user, then password) before the key
    // line. Both lines land under "in".
    QTRY_COMPARE(helpers.values(QStringLiteral("in")),
                 (QStringList{QStringLiteral("user@orvane.test"), k_password}));
    // The line after the account lines is recorded as "key" and must equal the receiver's session
    // key, read as Latin-1.
    QCOMPARE(helpers.values(QStringLiteral("key")), QStringList{QString::fromLatin1(vara.receiver().sessionKey())});
    QVERIFY(!helpers.values(QStringLiteral("arg")).contains(k_password));
    vara.startSender(QStringLiteral("xmpp.host"), QStringLiteral("123456@orvane.test"));
    // Both helpers append to the one record of this FakeHelperDir, so the sender's "36186" shows
    // up among all recorded arguments.
    QTRY_VERIFY(helpers.values(QStringLiteral("arg")).contains(QStringLiteral("36186")));
    // The spy watches only the receiver. stopped's argument is false when the helper left by
    // itself and true when it was killed, as the next test shows.
    QSignalSpy stopped(&vara.receiver(), &HelperProcess::stopped);
    vara.stop();
    QTRY_COMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).toBool(), false);
    // One "in EXIT" per helper, receiver and sender, in the shared record.
    QTRY_COMPARE(helpers.values(QStringLiteral("in")).count(QStringLiteral("EXIT")), 2);
}

void TestHelperControl::stopWritesExit()
{
    FakeHelperDir helpers;
    CJingleView view;
    helpers.prepare(view.helper());
    QSignalSpy stopped(&view.helper(), &HelperProcess::stopped);
    QSignalSpy failed(&view, &CJingleView::s_HelperFailed);
    startJv(view);
    // Waits for "started", so the helper is up and reading its standard input before the EXIT line
    // is sent.
    QTRY_VERIFY(view.isRunning() && helpers.lines().contains(QStringLiteral("started")));
    view.stop();
    QTRY_COMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).toBool(), false); // it left by itself
    // For jv the fake consumes one line as password and the next as "key". EXIT can be recorded as
    // "in" only if the view wrote a key line before it.
    QCOMPARE(helpers.values(QStringLiteral("in")).last(), QStringLiteral("EXIT"));
    QVERIFY(helpers.lines().contains(QStringLiteral("exit")));
    QCOMPARE(failed.count(), 0); // an ordered stop is no failure
}

void TestHelperControl::helperIgnoringExitIsKilledAfterOneSecond()
{
    FakeHelperDir helpers;
    CJingleView view;
    // With ignoreExit the fake logs EXIT but keeps reading, then sleeps in pause() until it is
    // killed.
    helpers.prepare(view.helper(), /*ignoreExit=*/true);
    QSignalSpy stopped(&view.helper(), &HelperProcess::stopped);
    startJv(view);
    QTRY_VERIFY(helpers.lines().contains(QStringLiteral("started")));
    // Taken before stop(), to look for the process in /proc afterwards.
    const qint64 pid = view.helper().processId();
    QElapsedTimer clock;
    clock.start();
    view.stop();
    // Well inside the second the helper is given, on a loaded machine too.
    QVERIFY2(clock.elapsed() < 500, "stop() must not wait for the helper");
    QTRY_VERIFY(helpers.values(QStringLiteral("in")).contains(QStringLiteral("EXIT")));
    // A longer timeout than QTRY's default, so the one-second grace period plus the kill fit on a
    // slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 15000);
    QVERIFY(stopped.at(0).at(0).toBool()); // killed
    // Proves that the kill waited out the grace period rather than coming at once.
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
    // Passes if the process entry is gone or the view no longer reports a running helper.
    QVERIFY(!QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(pid)) || !view.isRunning());
}

// Neither view was started. Calling stop() twice shows that repeated stops stay silent.
void TestHelperControl::stopWithNothingRunningDoesNothing()
{
    CJingleView view;
    CVaraView vara;
    QSignalSpy failed(&view, &CJingleView::s_HelperFailed);
    QSignalSpy stopped(&view.helper(), &HelperProcess::stopped);
    view.stop();
    view.stop();
    vara.stop();
    // qWait(0) processes pending events, so a queued emission would be counted before the checks.
    QTest::qWait(0);
    QVERIFY(!view.isRunning());
    QCOMPARE(failed.count(), 0);
    QCOMPARE(stopped.count(), 0);
}

void TestHelperControl::startReplacesRunningHelper()
{
    FakeHelperDir helpers;
    CJingleView view;
    helpers.prepare(view.helper());
    QSignalSpy stopped(&view.helper(), &HelperProcess::stopped);
    QSignalSpy failed(&view, &CJingleView::s_HelperFailed);
    startJv(view);
    QTRY_VERIFY(view.isRunning());
    // A different camera JID; the first helper must be stopped before the second is launched.
    startJv(view, QStringLiteral("d@b"));
    QTRY_COMPARE(stopped.count(), 1);
    // The shared record gets a second "started" line from the new helper.
    QTRY_COMPARE(helpers.lines().count(QStringLiteral("started")), 2);
    QVERIFY(view.isRunning());
    QCOMPARE(failed.count(), 0);
    view.stop();
    // The same HelperProcess object serves the second helper, so its spy now counts two stops.
    QTRY_COMPARE(stopped.count(), 2);
}

void TestHelperControl::failuresAreReported_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<int>("die");
    // The program directory is pointed at a missing path below; the die value is unused in this
    // row.
    QTest::newRow("no program") << true << -1;
    // FAKE_HELPER_DIE makes the fake exit with this status right after recording its start.
    QTest::newRow("dies at start") << false << 3;
}

void TestHelperControl::failuresAreReported()
{
    QFETCH(bool, missing);
    QFETCH(int, die);
    FakeHelperDir helpers;
    CJingleView view;
    helpers.prepare(view.helper(), false, die);
    if (missing)
        view.helper().setProgramDirectory(helpers.dir.filePath(QStringLiteral("nowhere")));
    QSignalSpy failed(&view, &CJingleView::s_HelperFailed);
    startJv(view);
    QTRY_COMPARE(failed.count(), 1);
    // The first argument names the helper, "jv". The second is a message that must not be empty.
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("jv"));
    QVERIFY(!failed.at(0).at(1).toString().isEmpty());
    QVERIFY(!view.isRunning());
    view.stop(); // nothing left to stop
    QTest::qWait(0);
    // After a failure, stop() finds nothing to stop and reports no second failure.
    QCOMPARE(failed.count(), 1);
}

// The datagram fields are split on "::": JID, kind (0 session, 1 download), one status digit, then
// for downloads the position, range end and path. A status of -1 marks rows that must produce no
// signal.
void TestHelperControl::datagrams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("sessions");
    QTest::addColumn<int>("downloads");
    QTest::addColumn<int>("status");
    QTest::newRow("session") << QByteArray("123456@orvane.test::0::3") << 1 << 0 << 3;
    QTest::newRow("download") << QByteArray("123456@orvane.test::1::3::2026/01/01 08:00:10::2026/01/01 09:00:00::/sd/rec_a.mkv")
                              << 0 << 1 << 3;
    // Only kinds 0 and 1 produce signals; 2 is dropped.
    QTest::newRow("unknown field 1") << QByteArray("123456@orvane.test::2::3") << 0 << 0 << -1;
    // Five fields where a download needs six, so it is dropped.
    QTest::newRow("short download") << QByteArray("123456@orvane.test::1::3::a::b") << 0 << 0 << -1;
    // 3 and 4 are accepted in other tests; 7 and the two-digit 33 are dropped.
    QTest::newRow("digit out of range") << QByteArray("123456@orvane.test::0::7") << 0 << 0 << -1;
    QTest::newRow("two digits") << QByteArray("123456@orvane.test::0::33") << 0 << 0 << -1;
    QTest::newRow("too few fields") << QByteArray("123456@orvane.test::0") << 0 << 0 << -1;
}

void TestHelperControl::datagrams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, sessions);
    QFETCH(int, downloads);
    QFETCH(int, status);
    FakeHelperDir helpers;
    // A well-formed marker after it: once that arrived, the first was handled.
    helpers.setStatusLines(bytes + "\nmarker@x::0::0\n");
    CJingleView view;
    helpers.prepare(view.helper());
    StatusRecorder status_(view);
    const auto &session = status_.sessions;
    const auto &download = status_.downloads;
    startJv(view);
    QTRY_VERIFY(!session.isEmpty() && session.last().at(0) == QLatin1String("marker@x"));
    // Subtracts the marker's own session row, leaving only what the tested bytes produced.
    QCOMPARE(session.count() - 1, sessions);
    QCOMPARE(download.count(), downloads);
    if (sessions)
        QCOMPARE(session.at(0).at(1).toInt(), status);
    if (downloads) {
        QCOMPARE(download.at(0), (QStringList{"123456@orvane.test", QString::number(status), "2026/01/01 08:00:10",
                                              "2026/01/01 09:00:00", "rec_a.mkv"}));
    }
    view.stop();
    QTRY_VERIFY(!view.isRunning());
}

// Five downloads for one JID with files a, a, b, b, c. A file is reported finished when the next
// datagram names another: a→b reports a, b→c reports b. c is never followed, so there are two
// finished rows.
void TestHelperControl::fileFinishedOnNameChange()
{
    FakeHelperDir helpers;
    QByteArray lines;
    for (const char *file : {"/sd/a.mkv", "/sd/a.mkv", "/sd/b.mkv", "/sd/b.mkv", "/sd/c.mkv"})
        lines += HelperStatus::downloadDatagram(QStringLiteral("cam@x"), HelperStatus::Connected, QStringLiteral("p"),
                                                QStringLiteral("e"), QString::fromLatin1(file))
                 + '\n';
    helpers.setStatusLines(lines);
    CJingleView view;
    helpers.prepare(view.helper());
    StatusRecorder status_(view);
    const auto &download = status_.downloads;
    const auto &finished = status_.finished;
    startJv(view);
    // Every download datagram is still reported, repeats included.
    QTRY_COMPARE(download.count(), 5);
    QCOMPARE(finished.count(), 2);
    QCOMPARE(finished.at(0), (QStringList{"cam@x", "a.mkv"}));
    QCOMPARE(finished.at(1), (QStringList{"cam@x", "b.mkv"}));
    view.stop();
    QTRY_VERIFY(!view.isRunning());
}

void TestHelperControl::eachViewHearsOnlyItsOwnHelper()
{
    // Two viewers on one computer: each gets its own helper's status.
    FakeHelperDir firstHelpers, secondHelpers;
    // Each FakeHelperDir has its own status file, so each fake helper prints a different session
    // line.
    firstHelpers.setStatusLines("first@x::0::3\n");
    secondHelpers.setStatusLines("second@x::0::4\n");
    CJingleView first, second;
    firstHelpers.prepare(first.helper());
    secondHelpers.prepare(second.helper());
    StatusRecorder firstStatus(first), secondStatus(second);
    startJv(first);
    startJv(second);
    QTRY_COMPARE(firstStatus.sessions.count(), 1);
    QTRY_COMPARE(secondStatus.sessions.count(), 1);
    // Each recorder holds only its own helper's line, with status 3 for the first and 4 for the
    // second.
    QCOMPARE(firstStatus.sessions.at(0), (QStringList{"first@x", "3"}));
    QCOMPARE(secondStatus.sessions.at(0), (QStringList{"second@x", "4"}));
    first.stop();
    second.stop();
    QTRY_VERIFY(!first.isRunning() && !second.isRunning());
}

QTEST_GUILESS_MAIN(TestHelperControl)
#include "tst_helpercontrol.moc"
