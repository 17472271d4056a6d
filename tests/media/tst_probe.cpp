// End to end over 127.0.0.1: the streaming camera serves real H.264 and
// sound in every framing and content, orvane-probe plays it through the real
// player, and recordings made on the way are checked with ffprobe and ffmpeg.
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Joins the compile-time ORVANE_BIN_DIR literal with a program name, so the camera and the probe
// are always taken from the build tree and never looked up on PATH.
QString program(const char *name)
{
    return QStringLiteral(ORVANE_BIN_DIR "/") + QLatin1String(name);
}

// The camera, started with its options; port() once it listens.
class Camera
{
public:
    explicit Camera(const QStringList &options)
    {
        m_process.setProgram(program("orvane-streamcam"));
        m_process.setArguments(QStringList { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--bind"),
                                             QStringLiteral("127.0.0.1") }
                               + options);
        m_process.start();
    }
    // Kills the camera and waits up to 2 s for it. This keeps a camera left running for 30 or 60 s
    // from outliving its test row.
    ~Camera()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    int port()
    {
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QByteArray seen;
        while (m_process.waitForReadyRead(5000)) {
            seen += m_process.readAllStandardOutput();
            const auto match = listening.match(QString::fromLatin1(seen));
            if (match.hasMatch())
                return match.captured(1).toInt();
        }
        return -1;
    }
    // Sends one command line to the camera's standard input; recordingKeepsAPauseOut uses it to
    // request a seek.
    void say(const QByteArray &line) { m_process.write(line + "\n"); }

private:
    QProcess m_process;
};

// exitCode stays -1 when the probe did not finish in time. events holds every JSON object line in
// output order. summary is the last event named "summary", or an empty object if none came.
struct ProbeRun
{
    int exitCode = -1;
    QVector<QJsonObject> events;
    QJsonObject summary;
    // Keeps the order of events and returns an empty vector when no event has that name, so tests
    // can compare sizes directly.
    QVector<QJsonObject> of(const QString &kind) const
    {
        QVector<QJsonObject> out;
        for (const QJsonObject &e : events)
            if (e.value(QStringLiteral("event")).toString() == kind)
                out.append(e);
        return out;
    }
};

// Always appends --no-sound. On timeout it returns at once with exitCode -1 and no events, so
// every later comparison in the test fails.
ProbeRun runProbe(const QStringList &arguments, int timeoutMs = 30000)
{
    QProcess probe;
    probe.start(program("orvane-probe"), arguments + QStringList { QStringLiteral("--no-sound") });
    ProbeRun run;
    if (!probe.waitForFinished(timeoutMs))
        return run;
    run.exitCode = probe.exitCode();
    // Stdout is read only after exit, so it holds the whole run. A blank or non-JSON line gives an
    // empty object and is skipped, which includes the empty piece after the final newline.
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        if (e.isEmpty())
            continue;
        run.events.append(e);
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("summary"))
            run.summary = e;
    }
    return run;
}

// Runs a tool, returns its exit code and what it printed.
int tool(const QString &name, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess p;
    // With the channels merged, the captured output includes stderr. That is why the tests can
    // demand empty output from ffprobe and ffmpeg run with -v error.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(name, arguments);
    // A tool still running after 60 s gives -1 and leaves *output untouched.
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = p.readAll();
    // A crash also gives -1, so it can never pass a comparison with 0.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Video packet times (seconds) of a recording, as ffprobe reads them.
QVector<double> videoPacketTimes(const QString &file)
{
    QByteArray out;
    // The exit code is ignored here: a failed ffprobe gives an empty vector, and the caller's size
    // check catches that. csv=p=0 prints one bare number per packet.
    tool(QStringLiteral("ffprobe"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                      QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                      QStringLiteral("packet=pts_time"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file },
         &out);
    QVector<double> times;
    for (const QByteArray &line : out.split('\n')) {
        bool ok = false;
        const double t = line.trimmed().toDouble(&ok);
        // Lines that do not parse as numbers, such as blanks, are dropped.
        if (ok)
            times.append(t);
    }
    // Sorting puts the presentation times in order whatever order the packets are stored in, so
    // neighbouring differences are real gaps.
    std::sort(times.begin(), times.end());
    return times;
}

// A missing program is a failure: a skipped end-to-end test would count as
// passed and hide that nothing was tested.
void requireTools()
{
    for (const char *name : { "orvane-streamcam", "orvane-probe" })
        QVERIFY2(QFile::exists(program(name)), qPrintable(program(name) + QStringLiteral(" is not built")));
}

} // namespace

class tst_Probe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { requireTools(); }

    // Three framings times two contents gives six helper rows at 320x240 with g726. One 720p AMR
    // helper row and two lan-live rows bring the total to nine.
    void picturesForEveryFraming_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("framing");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("size");
        const char *framings[] = { "net", "stamped", "none" };
        const char *contents[] = { "mediaframe", "mkv" };
        for (const char *framing : framings)
            for (const char *content : contents)
                QTest::addRow("helper %s %s", framing, content)
                    << "helper" << framing << content << "g726" << "320x240";
        QTest::newRow("helper net mediaframe amr 720p") << "helper" << "net" << "mediaframe" << "amr" << "1280x720";
        QTest::newRow("lan net mediaframe") << "lan-live" << "net" << "mediaframe" << "g726" << "320x240";
        QTest::newRow("lan stamped mkv") << "lan-live" << "stamped" << "mkv" << "amr" << "320x240";
    }
    void picturesForEveryFraming()
    {
        QFETCH(QString, mode);
        QFETCH(QString, framing);
        QFETCH(QString, content);
        QFETCH(QString, audio);
        QFETCH(QString, size);
        // At 15 fps for 30 s the camera can make about 450 pictures, far more than the 20 the
        // probe is asked for within its 10 s.
        Camera camera({ QStringLiteral("--mode"), mode, QStringLiteral("--framing"), framing, QStringLiteral("--content"),
                        content, QStringLiteral("--audio"), audio, QStringLiteral("--size"), size,
                        QStringLiteral("--fps"), QStringLiteral("15"), QStringLiteral("--seconds"), QStringLiteral("30") });
        const int port = camera.port();
        QVERIFY(port > 0);
        // "helper" maps to --helper; any other mode, here lan-live, maps to --lan.
        const QString where = mode == QLatin1String("helper") ? QStringLiteral("--helper") : QStringLiteral("--lan");
        const ProbeRun run = runProbe({ where, QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--pictures"),
                                        QStringLiteral("20"), QStringLiteral("--seconds"), QStringLiteral("10") });
        QCOMPARE(run.exitCode, 0);
        const QVector<QJsonObject> pictures = run.of(QStringLiteral("picture"));
        QVERIFY(pictures.size() >= 20);
        // For example, "1280x720" splits into "1280" and "720".
        const QStringList wh = size.split(QLatin1Char('x'));
        qint64 previous = -1;
        for (const QJsonObject &p : pictures) {
            QCOMPARE(p.value(QStringLiteral("width")).toInt(), wh.at(0).toInt());
            QCOMPARE(p.value(QStringLiteral("height")).toInt(), wh.at(1).toInt());
            // The ts value is cut to an integer before the strict comparison. Two pictures whose
            // ts values differ by less than one unit after truncation therefore fail as not
            // increasing.
            const qint64 ts = qint64(p.value(QStringLiteral("ts")).toDouble());
            QVERIFY2(ts > previous, "timestamps increase");
            previous = ts;
        }
        QCOMPARE(run.of(QStringLiteral("buffering_done")).size(), 1);
        QCOMPARE(run.of(QStringLiteral("error")).size(), 0);
        // The summary must count exactly the picture events that were printed, no more and no
        // fewer.
        QCOMPARE(run.summary.value(QStringLiteral("pictures")).toInt(), pictures.size());
    }

    // The camera closes the stream after 2 s: the probe reports the end and
    // stops there, long before its --seconds.
    void endedWhenTheCameraCloses_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("content");
        QTest::newRow("helper mediaframe") << "helper" << "mediaframe";
        QTest::newRow("helper mkv") << "helper" << "mkv";
        QTest::newRow("lan mediaframe") << "lan-live" << "mediaframe";
    }
    void endedWhenTheCameraCloses()
    {
        QFETCH(QString, mode);
        QFETCH(QString, content);
        // --drop-after 2000 makes the camera close the stream after 2 s, although it is set to
        // serve for 60.
        Camera camera({ QStringLiteral("--mode"), mode, QStringLiteral("--content"), content, QStringLiteral("--size"),
                        QStringLiteral("320x240"), QStringLiteral("--drop-after"), QStringLiteral("2000"),
                        QStringLiteral("--seconds"), QStringLiteral("60") });
        const int port = camera.port();
        QVERIFY(port > 0);
        const QString where = mode == QLatin1String("helper") ? QStringLiteral("--helper") : QStringLiteral("--lan");
        QElapsedTimer timer;
        timer.start();
        const ProbeRun run = runProbe({ where, QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--seconds"),
                                        QStringLiteral("40") });
        QCOMPARE(run.exitCode, 0);
        // The timer includes the probe's start-up. A limit of 30 s, well under the probe's 40 s
        // --seconds, shows that the stop came from the closed stream and not from the time limit.
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        QCOMPARE(run.of(QStringLiteral("ended")).size(), 1);
        QCOMPARE(run.of(QStringLiteral("error")).size(), 0);
        // Pictures played before the end; how many the camera made in its
        // 2 s depends on the machine's load, so only a few are required.
        QVERIFY(run.summary.value(QStringLiteral("pictures")).toInt() >= 5);
        // The summary has to come after the "ended" event, as the very last line.
        QCOMPARE(run.events.last().value(QStringLiteral("event")).toString(), QStringLiteral("summary"));
    }

    // An unreachable LAN camera: an error line and exit status 2, at once.
    void lanUnreachable()
    {
        // Listening on a system-chosen port and then closing it gives a port where nothing
        // listens, so the connection is refused right away.
        QTcpServer nobody;
        QVERIFY(nobody.listen(QHostAddress::LocalHost));
        const quint16 port = nobody.serverPort();
        nobody.close();
        // The 5 s limit turns a hanging probe into a failure with exitCode -1, instead of letting
        // it wait out its 20 s.
        const ProbeRun run = runProbe({ QStringLiteral("--lan"), QStringLiteral("127.0.0.1:%1").arg(port),
                                        QStringLiteral("--seconds"), QStringLiteral("20") },
                                      5000);
        QCOMPARE(run.exitCode, 2);
        const QVector<QJsonObject> errors = run.of(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).value(QStringLiteral("message")).toString().contains(QLatin1String("cannot connect")));
    }

    void recordingPassesFfprobe_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("mediaframe") << "mediaframe";
        QTest::newRow("mkv") << "mkv";
    }
    void recordingPassesFfprobe()
    {
        QFETCH(QString, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("live.mkv"));
        // A key interval of 500 ms gives the 4 s recording frequent key frames to start from.
        Camera camera({ QStringLiteral("--mode"), QStringLiteral("helper"), QStringLiteral("--content"), content,
                        QStringLiteral("--size"), QStringLiteral("640x360"), QStringLiteral("--key-interval"),
                        QStringLiteral("500"), QStringLiteral("--seconds"), QStringLiteral("30") });
        const int port = camera.port();
        QVERIFY(port > 0);
        const ProbeRun run = runProbe({ QStringLiteral("--helper"), QStringLiteral("127.0.0.1:%1").arg(port),
                                        QStringLiteral("--seconds"), QStringLiteral("4"), QStringLiteral("--record"), file });
        QCOMPARE(run.exitCode, 0);
        QByteArray out;
        // ffprobe checks the container, and ffmpeg then decodes every packet into the null muxer.
        // Both must exit with 0 and print nothing at error level. out is overwritten by each call.
        QCOMPARE(tool(QStringLiteral("ffprobe"), { QStringLiteral("-v"), QStringLiteral("error"), file }, &out), 0);
        QCOMPARE(out, QByteArray());
        QCOMPARE(tool(QStringLiteral("ffmpeg"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-") },
                      &out),
                 0);
        QCOMPARE(out, QByteArray());
        const QVector<double> times = videoPacketTimes(file);
        // At least 30 video packets must be readable from the 4 s recording.
        QVERIFY(times.size() >= 30);
    }

    void recordingKeepsAPauseOut()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("seek.mkv"));
        // Playback mode at speed 1 starts at the range start, so camera time runs roughly
        // alongside real time until the seek.
        Camera camera({ QStringLiteral("--mode"), QStringLiteral("lan-playback"), QStringLiteral("--speed"),
                        QStringLiteral("1"), QStringLiteral("--range-start"), QStringLiteral("2026/01/01 00:00:00"),
                        QStringLiteral("--size"), QStringLiteral("320x240"), QStringLiteral("--key-interval"),
                        QStringLiteral("500"), QStringLiteral("--seconds"), QStringLiteral("30") });
        const int port = camera.port();
        QVERIFY(port > 0);
        // 1.5 s in, the camera jumps 5 s and more ahead.
        QTimer::singleShot(1500, [&camera] { camera.say("seek 2026/01/01 00:00:09"); });
        // The probe is started directly rather than through runProbe. runProbe blocks in
        // waitForFinished without running the event loop, so the seek timer would never fire.
        // QTRY_VERIFY_WITH_TIMEOUT spins the loop while it waits.
        QProcess probe;
        probe.start(program("orvane-probe"), { QStringLiteral("--lan"), QStringLiteral("127.0.0.1:%1").arg(port),
                                               QStringLiteral("--seconds"), QStringLiteral("4"),
                                               QStringLiteral("--record"), file, QStringLiteral("--no-sound") });
        QTRY_VERIFY_WITH_TIMEOUT(probe.state() == QProcess::NotRunning, 20000);
        QCOMPARE(probe.exitCode(), 0);
        // The probe must report that it noticed the jump.
        QVERIFY(probe.readAllStandardOutput().contains("\"time_break\""));
        const QVector<double> times = videoPacketTimes(file);
        QVERIFY(times.size() >= 30);
        double widest = 0;
        for (int i = 1; i < times.size(); ++i)
            widest = qMax(widest, times[i] - times[i - 1]);
        // The 1.1 s bound allows for ordinary spacing between pictures but not for the jump. A
        // recording that kept the 7.5 s jump would show a gap of about that size here.
        QVERIFY2(widest < 1.1, qPrintable(QStringLiteral("gap of %1 s").arg(widest)));
        // A recording that kept the camera's jump (7.5 s and more) as time
        // would end past it, however late the seek came on a busy machine.
        QVERIFY2(times.last() < 7.0, qPrintable(QStringLiteral("ends at %1 s").arg(times.last())));
    }

    void recordingSurvivesSigkill()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("killed.mkv"));
        Camera camera({ QStringLiteral("--mode"), QStringLiteral("helper"), QStringLiteral("--size"),
                        QStringLiteral("320x240"), QStringLiteral("--key-interval"), QStringLiteral("500"),
                        QStringLiteral("--seconds"), QStringLiteral("30") });
        const int port = camera.port();
        QVERIFY(port > 0);
        QProcess probe;
        probe.start(program("orvane-probe"), { QStringLiteral("--helper"), QStringLiteral("127.0.0.1:%1").arg(port),
                                               QStringLiteral("--seconds"), QStringLiteral("30"),
                                               QStringLiteral("--record"), file, QStringLiteral("--no-sound") });
        // Killed once it has shown 3.5 s of pictures (by their own clock).
        QByteArray shown;
        // ts values are treated as milliseconds here, since 3500 is compared against the 3.5 s in
        // the comment above.
        qint64 firstTs = -1, lastTs = -1;
        // qWaitFor processes events between polls. A line that has not ended yet stays in shown
        // until its newline arrives, and lines that are not picture events are skipped.
        const bool long_enough = QTest::qWaitFor([&] {
            shown += probe.readAllStandardOutput();
            int end;
            while ((end = shown.indexOf('\n')) >= 0) {
                const QJsonObject o = QJsonDocument::fromJson(shown.left(end)).object();
                shown.remove(0, end + 1);
                if (o.value(QStringLiteral("event")).toString() != QLatin1String("picture"))
                    continue;
                lastTs = qint64(o.value(QStringLiteral("ts")).toDouble());
                if (firstTs < 0)
                    firstTs = lastTs;
            }
            return firstTs >= 0 && lastTs - firstTs >= 3500;
        }, 60000);
        ::kill(pid_t(probe.processId()), SIGKILL);
        QVERIFY2(long_enough, qPrintable(QStringLiteral("pictures from %1 to %2 ms").arg(firstTs).arg(lastTs)));
        // Waits so the killed process is reaped before its file is read.
        probe.waitForFinished(5000);
        QByteArray out;
        // Only ffmpeg's exit status is checked. Its output is captured but not compared for this
        // cut-off file.
        QCOMPARE(tool(QStringLiteral("ffmpeg"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-") },
                      &out),
                 0);
        // Recording began at the first key frame after the first picture
        // (within 0.5 s); all but the last second must be there.
        const QVector<double> times = videoPacketTimes(file);
        // Worked bound: 3.5 s of pictures, less up to 0.5 s before the first key frame and the
        // final second that may be lost, leaves 2.0 s.
        QVERIFY2(!times.isEmpty() && times.last() >= 2.0,
                 qPrintable(QStringLiteral("last video time %1").arg(times.isEmpty() ? -1 : times.last())));
    }
};

// A GUI-less main still runs an event loop, which the single-shot timer, QTRY and qWaitFor depend
// on.
QTEST_GUILESS_MAIN(tst_Probe)
#include "tst_probe.moc"
