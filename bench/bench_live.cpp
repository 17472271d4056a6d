// A live session through orvane-probe against the streaming camera on
// 127.0.0.1: the live delay (from the frame's first byte leaving the socket
// to its picture being shown, start included) as a share of the frame
// interval, and the probe's CPU time per second of video.
// Usage: bench_live [SECONDS [FPS [WxH]]], default 15 s, 25 fps, 1280x720.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString bin = QStringLiteral(ORVANE_BIN_DIR);
    const int seconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 15;
    const int fps = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 25;
    const QString size = argc > 3 ? QString::fromLatin1(argv[3]) : QStringLiteral("1280x720");
    if (seconds <= 0 || fps <= 0) {
        std::fprintf(stderr, "usage: bench_live [SECONDS [FPS [WxH]]]\n");
        return 2;
    }
    QProcess camera;
    // The camera is given 10 s more than the probe so that it does not stop before the session
    // ends. Port 0 lets it choose a free port.
    camera.start(bin + QStringLiteral("/orvane-streamcam"),
                 { QStringLiteral("--mode"), QStringLiteral("helper"), QStringLiteral("--port"), QStringLiteral("0"),
                   QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--size"),
                   size, QStringLiteral("--fps"), QString::number(fps), QStringLiteral("--seconds"),
                   QString::number(seconds + 10) });
    int port = -1;
    QByteArray seen;
    // The whole output so far is matched, because the line with the port may come in pieces. The
    // loop gives up when 5 s pass with no new output.
    while (port < 0 && camera.waitForReadyRead(5000)) {
        seen += camera.readAllStandardOutput();
        const auto m = QRegularExpression(QStringLiteral("listening on [0-9.]+:(\\d+)")).match(QString::fromLatin1(seen));
        if (m.hasMatch())
            port = m.captured(1).toInt();
    }
    if (port < 0) {
        std::fprintf(stderr, "bench_live: the camera did not start\n");
        return 1;
    }
    QProcess probe;
    probe.start(bin + QStringLiteral("/orvane-probe"),
                { QStringLiteral("--helper"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--seconds"),
                  QString::number(seconds), QStringLiteral("--no-sound") });
    // Waits up to 20 s beyond the session. The output is read even if the probe has not finished
    // by then.
    probe.waitForFinished((seconds + 20) * 1000);
    camera.kill();
    camera.waitForFinished();
    QJsonObject summary;
    // Lines that are not JSON give empty objects and are passed over; when there are several
    // summary lines, the last one wins.
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("summary"))
            summary = e;
    }
    if (summary.isEmpty()) {
        std::fprintf(stderr, "bench_live: no summary from orvane-probe\n");
        return 1;
    }
    // At 25 fps the interval is 40 ms, so a median delay of 60 ms prints a ratio of 1.500.
    const double interval = 1000.0 / fps;
    std::printf("%s at %d fps, %d s, frame interval %.1f ms\n", qPrintable(size), fps, seconds, interval);
    const double median = summary.value(QStringLiteral("delay_median_ms")).toDouble();
    const double p99 = summary.value(QStringLiteral("delay_p99_ms")).toDouble();
    std::printf("pictures %d, dropped %d, video %.1f s\n", summary.value(QStringLiteral("pictures")).toInt(),
                summary.value(QStringLiteral("dropped")).toInt(), summary.value(QStringLiteral("video_seconds")).toDouble());
    std::printf("delay median %.0f ms, mean %.1f ms, p99 %.0f ms\n", median,
                summary.value(QStringLiteral("delay_mean_ms")).toDouble(), p99);
    std::printf("ratio delay median / frame interval = %.3f\n", median / interval);
    std::printf("ratio delay p99 / frame interval = %.3f\n", p99 / interval);
    // Taken from the probe's own summary; no CPU time is measured here.
    std::printf("cpu seconds per second of video = %.3f\n",
                summary.value(QStringLiteral("cpu_per_video_second")).toDouble());
    return 0;
}
