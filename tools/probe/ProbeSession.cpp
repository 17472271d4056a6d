/*
 * Runs one OxaPlayer without a window for a probe run and turns its signals into JSON lines on the
 * output stream, ending in a summary. start() creates the player, connects each signal to a line
 * writer, reaches either a LAN camera or a helper pair, and arms a single-shot deadline.
 * onPicture() records each picture's delay and the first and last timestamps. onImage() keeps the
 * last frame and starts recording or the picture limit. The ways a run can stop (deadline, error,
 * stream end, picture count) all go through finish(), which runs once, stops the player, writes
 * the summary and emits finished() with the exit code.
 */
#include "ProbeSession.h"

#include "MediaClock.h"
#include "OxaPlayer.h"
#include "StreamThread.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numeric>

namespace {

// CPU time used by the whole process so far, in seconds; finish() subtracts the value taken in
// start() to get the run's cost. For example, 2 s plus 500000000 ns gives 2.5.
double processCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Serialises one object as compact JSON, so each event fits on a single output line with no inner
// newlines.
QString line(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

ProbeSession::ProbeSession(const ProbeOptions &options, std::FILE *out, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_out(out)
{
    m_deadline.setSingleShot(true);
    // The deadline calls finish() with the default code, so a timed-out run exits 0 or 1 depending
    // on whether pictures came.
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(); });
}

ProbeSession::~ProbeSession()
{
    // The player is owned here and created only in start(); if start() never ran, the pointer is
    // still null and deleting it does nothing.
    delete m_player;
}

void ProbeSession::emitLine(const QString &json)
{
    std::fprintf(m_out, "%s\n", json.toUtf8().constData());
    // Flushed after every line, so a reader on a pipe sees each event as it happens rather than
    // when a buffer fills.
    std::fflush(m_out);
}

bool ProbeSession::start()
{
    // Both the wall clock and the CPU reference are taken before the player exists, so
    // first_picture_ms and cpu_seconds include player setup.
    m_clock.start();
    m_cpuAtStart = processCpuSeconds();
    m_player = new OxaPlayer;
    m_player->setAudioEnabled(m_options.sound);
    if (m_options.playback)
        m_player->setMode(QStringLiteral("play_back"));
    connect(m_player, &OxaPlayer::pictureShown, this, &ProbeSession::onPicture);
    connect(m_player, &OxaPlayer::update_display, this, &ProbeSession::onImage);
    connect(m_player, &OxaPlayer::initBufferingDone, this,
            [this] { emitLine(line({ { QStringLiteral("event"), QStringLiteral("buffering_done") } })); });
    connect(m_player, &OxaPlayer::audioCodecDetected, this, [this](int kind) {
        // The kind is clamped into 0..2 before indexing, so an out-of-range kind takes the name at
        // the nearest end (5 reports g726, -1 reports stream), while the raw kind is still
        // written.
        static const char *const names[] = { "stream", "amr", "g726" };
        emitLine(line({ { QStringLiteral("event"), QStringLiteral("audio_codec") },
                        { QStringLiteral("kind"), kind },
                        { QStringLiteral("name"), QLatin1String(names[qBound(0, kind, 2)]) } }));
    });
    connect(m_player, &OxaPlayer::rp_time_break, this, [this](int seconds) {
        emitLine(line({ { QStringLiteral("event"), QStringLiteral("time_break") },
                        { QStringLiteral("seconds"), seconds } }));
    });
    connect(m_player, &OxaPlayer::player_error, this, [this] {
        emitLine(line({ { QStringLiteral("event"), QStringLiteral("error") },
                        { QStringLiteral("message"), QStringLiteral("the stream cannot be decoded") } }));
        // A decode error ends the run with the default exit code, so it still exits 0 if pictures
        // had already been shown.
        finish();
    });
    connect(m_player, &OxaPlayer::streamEnded, this, [this](int reason) {
        // Stopped writes nothing and does not finish. Any other reason finishes after half a
        // second, and only EndOfStream also writes an ended line.
        if (reason == StreamThread::Stopped)
            return;
        if (reason == StreamThread::EndOfStream)
            emitLine(line({ { QStringLiteral("event"), QStringLiteral("ended") } }));
        // Pictures still queued are shown before the summary.
        QTimer::singleShot(500, this, [this] { finish(); });
    });

    if (m_options.source == ProbeOptions::Lan) {
        const QString address = QStringLiteral("%1:%2").arg(m_options.host).arg(m_options.port);
        connect(m_player, &OxaPlayer::lanFailed, this, [this](const QString &reason) {
            emitLine(line({ { QStringLiteral("event"), QStringLiteral("error") },
                { QStringLiteral("message"), reason } }));
            // A later LAN failure forces exit code 2, the same status main() returns when the
            // connection fails at once.
            finish(2);
        });
        // A nonzero result means the camera could not be reached right away; start() then returns
        // false without starting decoding or the deadline.
        if (m_player->connectLan(address) != 0) {
            emitLine(line({ { QStringLiteral("event"), QStringLiteral("error") },
                            { QStringLiteral("message"), QStringLiteral("cannot connect to %1").arg(address) } }));
            return false;
        }
    } else {
        // The helper pair uses consecutive ports, each with its own key: port 9000 pairs 9000 with
        // the first key and 9001 with the second.
        m_player->connectHelpers(m_options.host,
                                 { { m_options.port, m_options.sessionKeys[0] },
                                   { m_options.port + 1, m_options.sessionKeys[1] } },
                                 m_options.path);
    }
    m_player->startDecoding();
    // Seconds become whole milliseconds, so 2.5 gives 2500.
    m_deadline.start(int(m_options.seconds * 1000));
    return true;
}

void ProbeSession::onPicture(qint64 timestampMs, qint64 arrivalMs)
{
    // The delay is now on steadyNowMs() minus arrivalMs, so arrivalMs has to come from the same
    // clock.
    const qint64 delay = steadyNowMs() - arrivalMs;
    m_delays.append(delay);
    // Only the first picture sets m_firstTs and the time to first picture; m_lastTs follows every
    // picture, so finish() can compute the span.
    if (m_firstTs < 0) {
        m_firstTs = timestampMs;
        m_firstPictureMs = m_clock.elapsed();
    }
    m_lastTs = timestampMs;
    const QSize size = m_player->pictureSize();
    emitLine(line({ { QStringLiteral("event"), QStringLiteral("picture") },
                    { QStringLiteral("ts"), timestampMs },
                    { QStringLiteral("width"), size.width() },
                    { QStringLiteral("height"), size.height() },
                    { QStringLiteral("wall_ms"), m_clock.elapsed() },
                    { QStringLiteral("delay_ms"), delay } }));
}

void ProbeSession::onImage(const QImage &image)
{
    m_lastImage = image;
    // Recording is tried only once, on the first image delivered; if it fails, an error line is
    // written and the run goes on.
    if (!m_options.record.isEmpty() && !m_recordStarted) {
        m_recordStarted = true;
        if (m_player->startRecord(m_options.record) != 0)
            emitLine(line({ { QStringLiteral("event"), QStringLiteral("error") },
                            { QStringLiteral("message"), QStringLiteral("cannot record to %1").arg(m_options.record) } }));
    }
    // The count comes from onPicture's delays. finish() is queued rather than called, so this slot
    // returns to the player first. Extra queued calls do no harm because finish() runs only once.
    if (m_options.pictures > 0 && m_delays.size() >= m_options.pictures)
        QTimer::singleShot(0, this, [this] { finish(); });
}

void ProbeSession::finish(int exitCode)
{
    // Several paths can reach this point: the deadline, errors, stream end, the picture limit and
    // queued timers.
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    // The recording is stopped only if it was started, and before the player itself stops.
    if (m_recordStarted)
        m_player->stopRecord();
    m_player->stop();
    // A snapshot is written only when a path was given and a picture arrived; a failed save adds
    // an error line before the summary.
    if (!m_options.snapshot.isEmpty() && !m_lastImage.isNull() && !m_lastImage.save(m_options.snapshot, "JPG"))
        emitLine(line({ { QStringLiteral("event"), QStringLiteral("error") },
                        { QStringLiteral("message"), QStringLiteral("cannot save %1").arg(m_options.snapshot) } }));

    QVector<qint64> sorted = m_delays;
    std::sort(sorted.begin(), sorted.end());
    auto percentile = [&](double p) -> qint64 {
        if (sorted.isEmpty())
            return 0;
        // Nearest-rank percentile: the index is ceil(p*n)-1, clamped to the array. With 10 delays,
        // p=0.5 takes index 4 and p=0.99 takes index 9, the largest.
        const int at = qBound(0, int(std::ceil(p * sorted.size())) - 1, sorted.size() - 1);
        return sorted.at(at);
    };
    const double mean
        = sorted.isEmpty() ? 0.0 : double(std::accumulate(sorted.begin(), sorted.end(), qint64(0))) / sorted.size();
    // The span from the first to the last timestamp, in seconds: 1000 to 6000 ms gives 5.0. It is
    // zero when no later timestamp exceeded the first.
    const double videoSeconds = m_lastTs > m_firstTs ? double(m_lastTs - m_firstTs) / 1000.0 : 0.0;
    const double cpu = processCpuSeconds() - m_cpuAtStart;
    QJsonObject summary { { QStringLiteral("event"), QStringLiteral("summary") },
                          { QStringLiteral("pictures"), m_delays.size() },
                          { QStringLiteral("dropped"), m_player->droppedPictures() },
                          { QStringLiteral("first_picture_ms"), double(m_firstPictureMs) },
                          { QStringLiteral("delay_mean_ms"), std::round(mean * 10) / 10 },
                          { QStringLiteral("delay_median_ms"), double(percentile(0.5)) },
                          { QStringLiteral("delay_p99_ms"), double(percentile(0.99)) },
                          { QStringLiteral("video_seconds"), videoSeconds },
                          { QStringLiteral("cpu_seconds"), cpu } };
    // cpu_per_video_second is left out when the span is zero, which avoids a division by zero.
    if (videoSeconds > 0)
        summary.insert(QStringLiteral("cpu_per_video_second"), cpu / videoSeconds);
    emitLine(line(summary));
    // An explicit code wins; the default -1 maps to 0 when any picture was shown and to 1
    // otherwise.
    emit finished(exitCode >= 0 ? exitCode : m_delays.isEmpty() ? 1 : 0);
}
