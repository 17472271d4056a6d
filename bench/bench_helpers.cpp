// The live stream through the stream helpers against the direct route, on
// the same test stream (640x360, 15 fps, G.726, MediaFrame records in
// Net_Packet framing), all on 127.0.0.1:
//   direct   orvane-streamcam serves the helper pair itself
//   jv       camera simulator -> ICE (libnice, host pair) -> jv -> player
//   relay    camera simulator -> ICE through coturn -> VARA_Reciever -> player
// The delay of a picture is the wall clock when orvane-probe reports it
// shown minus its capture time (both from this machine's clock); the added
// delay of a route is its percentile minus the direct one. CPU: the
// helper's CPU seconds per second of video, and as a share of the viewer's
// (orvane-probe's).
// Usage: bench_helpers [SECONDS], default 20.
#include "CJingleView.h"
#include "CVaraView.h"
#include "CamSimProcess.h"
#include "FreePorts.h"
#include "OxaClient.h"
#include "ServiceStack.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

const QString k_bin = QStringLiteral(ORVANE_BIN_DIR);

struct Run
{
    QVector<qint64> delays; // ms, one per shown picture
    double viewerCpu = 0;   // s
    double videoSeconds = 0;
    double helperCpu = 0;   // s
};

double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name in parentheses; utime and stime are 14 and 15.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return f.size() > 13 ? (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK)) : 0;
}

// orvane-probe on the pair PORT/PORT+1 for a while; the helper's CPU over the same time.
Run probe(quint16 port, int seconds, qint64 helperPid)
{
    Run run;
    QProcess p;
    QByteArray pending;
    QJsonObject summary;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        pending += p.readAllStandardOutput();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QJsonObject e = QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
            const QString kind = e.value(QStringLiteral("event")).toString();
            if (kind == QLatin1String("picture"))
                run.delays << now - qint64(e.value(QStringLiteral("ts")).toDouble());
            else if (kind == QLatin1String("summary"))
                summary = e;
        }
    });
    const double helperBefore = processCpuSeconds(helperPid);
    p.start(k_bin + QStringLiteral("/orvane-probe"),
            {QStringLiteral("--helper"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--seconds"),
             QString::number(seconds), QStringLiteral("--no-sound")});
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, (seconds + 30) * 1000)) {
        p.kill();
        p.waitForFinished();
    }
    run.helperCpu = processCpuSeconds(helperPid) - helperBefore;
    run.viewerCpu = summary.value(QStringLiteral("cpu_seconds")).toDouble();
    run.videoSeconds = summary.value(QStringLiteral("video_seconds")).toDouble();
    // The first 3 s carry the start (connection, key frame, the player's
    // buffering); the steady state is what a route adds.
    run.delays.remove(0, std::min<int>(int(run.delays.size()), 3 * 15));
    std::sort(run.delays.begin(), run.delays.end());
    return run;
}

qint64 percentile(const QVector<qint64> &sorted, double p)
{
    if (sorted.isEmpty())
        return -1;
    return sorted.at(qBound(0, int(std::ceil(p * sorted.size())) - 1, int(sorted.size()) - 1));
}

void report(const char *name, const Run &run, const Run *direct)
{
    std::printf("%-7s pictures %4d  delay p50 %4lld ms  p99 %4lld ms", name, int(run.delays.size()),
                percentile(run.delays, 0.5), percentile(run.delays, 0.99));
    if (direct) {
        std::printf("  added p50 %+4lld ms  p99 %+4lld ms", percentile(run.delays, 0.5) - percentile(direct->delays, 0.5),
                    percentile(run.delays, 0.99) - percentile(direct->delays, 0.99));
    }
    std::printf("\n        viewer cpu %.3f s/s of video", run.videoSeconds > 0 ? run.viewerCpu / run.videoSeconds : 0);
    if (direct) {
        std::printf("  helper cpu %.3f s/s of video  ratio helper/viewer = %.3f",
                    run.videoSeconds > 0 ? run.helperCpu / run.videoSeconds : 0,
                    run.viewerCpu > 0 ? run.helperCpu / run.viewerCpu : 0);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_helpers [SECONDS]\n");
        return 2;
    }
    const quint16 port = freePortPair();

    // Direct: the streaming camera serves the pair itself.
    QProcess camera;
    camera.start(k_bin + QStringLiteral("/orvane-streamcam"),
                 {QStringLiteral("--mode"), QStringLiteral("helper"), QStringLiteral("--port"), QString::number(port)});
    if (!camera.waitForStarted()) {
        std::fprintf(stderr, "bench_helpers: orvane-streamcam did not start\n");
        return 1;
    }
    QTest::qWait(500);
    const Run direct = probe(port, seconds, 0);
    camera.kill();
    camera.waitForFinished();

    ServiceStack stack;
    if (!stack.start()) {
        std::fprintf(stderr, "bench_helpers: %s\n", qPrintable(stack.errorString()));
        return 1;
    }
    const QString user = QStringLiteral("123456"), password = QStringLiteral("bench-pass");
    stack.addUser(user, password);
    stack.exportToEnvironment();
    CamSimProcess cam;
    if (!cam.start(stack, user, password) || !cam.waitOnline()) {
        std::fprintf(stderr, "bench_helpers: the camera simulator did not sign in\n");
        return 1;
    }
    OxaClient viewer;
    viewer.login(user, password, QStringLiteral("viewer_bench"));
    const QString camJid = user + QLatin1Char('@') + stack.domain();
    if (!QTest::qWaitFor([&] { return viewer.presences(camJid).value(QStringLiteral("useragent")).statusType == 1; },
                         15000)) {
        std::fprintf(stderr, "bench_helpers: the viewer does not see the camera\n");
        return 1;
    }

    CJingleView jv;
    viewer.command(&BCP::sendStreamStart, camJid, QStringLiteral("jv://127.0.0.1"), viewer.jid());
    jv.start(viewer.jid(), password, QStringLiteral("127.0.0.1"), camJid, QString(), port, 0, false);
    QTest::qWait(1000);
    qputenv("ORVANE_HELPER_SESSION_KEYS", jv.helper().sessionKey()); // what the probe sends the helpers
    const Run throughJv = probe(port, seconds, jv.helper().processId());
    jv.stop();
    viewer.command(&BCP::sendStreamStop, camJid, QStringLiteral("jv://127.0.0.1"));
    QTest::qWait(1500);

    CVaraView vara;
    vara.setAccount(viewer.jid(), password);
    vara.setLocalPorts(port + 1, port + 2);
    viewer.command(&BCP::sendStreamStart, camJid, QStringLiteral("jv://127.0.0.1"), viewer.jid());
    vara.startReceiver(QStringLiteral("127.0.0.1"), camJid);
    QTest::qWait(1000);
    qputenv("ORVANE_HELPER_SESSION_KEYS", ',' + vara.receiver().sessionKey());
    const Run throughRelay = probe(port, seconds, vara.receiver().processId());
    vara.stop();
    viewer.command(&BCP::sendStreamStop, camJid, QStringLiteral("jv://127.0.0.1"));
    QTest::qWait(500);
    cam.stop();

    std::printf("640x360 at 15 fps, %d s per route, delays from capture to shown\n", seconds);
    report("direct", direct, nullptr);
    report("jv", throughJv, &direct);
    report("relay", throughRelay, &direct);
    return 0;
}
