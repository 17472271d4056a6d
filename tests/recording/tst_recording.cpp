// Recordings of real x264 video and G.726 sound, checked with ffprobe and
// ffmpeg: they play, keep stream gaps out, carry the audio marker, keep times
// strictly increasing and survive the recording process being killed.
#include "MediaPackager.h"
#include "QMkv.h"
#include "RecordingFixture.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace RecordingFixture;

namespace {

QByteArray firstSps(const QByteArray &packet)
{
    for (const auto &u : MediaPackager::findNalUnits(packet.constData(), packet.size())) {
        if ((packet.at(u.offset) & 0x1F) == 7)
            return packet.mid(u.offset, u.length);
    }
    return QByteArray();
}

QVector<qint64> times(const QVector<ProbedPacket> &packets, const QString &type)
{
    QVector<qint64> out;
    for (const auto &p : packets) {
        if (p.codecType == type)
            out.append(p.ptsMs);
    }
    return out;
}

// Starts a recording the way the decoder does: 1280 x 720 configured, G.726.
bool openRecorder(QMkv &recorder, const QString &path)
{
    if (recorder.open(path) != 0)
        return false;
    recorder.setVideo(1280, 720, 15);
    recorder.setAudio(1);
    return true;
}

// Video and 100 ms audio packets interleaved by stream time, as they arrive.
void recordStream(QMkv &recorder, const QVector<VideoPacket> &video, const QVector<QByteArray> &audio,
                  qint64 offsetMs = 0)
{
    int nextAudio = 0;
    for (const auto &v : video) {
        recorder.recordVideo(v.data.constData(), v.data.size(), v.keyFrame, v.ts + offsetMs);
        while (nextAudio < audio.size() && nextAudio * 100 <= v.ts) {
            const QByteArray &a = audio.at(nextAudio++);
            recorder.recordAudio(a.constData(), a.size());
        }
    }
}

void verifyPlays(const QString &path)
{
    int code = 0;
    const QByteArray errors = decodeErrors(path, &code);
    QVERIFY2(errors.isEmpty(), errors.constData());
    QCOMPARE(code, 0);
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT
private slots:
    void realVideoPlays_data();
    void realVideoPlays();
    void audioMarkerAndTrack();
    void pauseIsCutOut();
    void timesStrictlyIncrease_data();
    void timesStrictlyIncrease();
    void waitsForParameterSets();
    void unwritablePathFails();
    void garbagePacketsAreRefusedSafely();
    void killedRecordingStillPlays();

private:
    QTemporaryDir m_dir;
};

// The configuration record comes from the stream's own SPS and PPS, of any
// length, and the picture size from the SPS.
void TestRecording::realVideoPlays_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("profile");
    QTest::newRow("baseline 320x240") << 320 << 240 << QByteArray("baseline");
    QTest::newRow("high 640x360") << 640 << 360 << QByteArray("high");
    QTest::newRow("main 176x144") << 176 << 144 << QByteArray("main");
}

void TestRecording::realVideoPlays()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, profile);
    VideoOptions options;
    options.width = width;
    options.height = height;
    options.profile = profile;
    options.frames = 45;
    const auto video = encodeH264(options);
    QCOMPARE(video.size(), 45);
    const QByteArray sps = firstSps(video.first().data);
    QVERIFY(!sps.isEmpty());
    if (profile == "high")
        QVERIFY2(sps.size() != 21 && sps.size() != 22, QByteArray::number(sps.size()).constData());

    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".mkv");
    QMkv recorder;
    QVERIFY(openRecorder(recorder, path));
    recordStream(recorder, video, encodeG726(30), 123456);
    recorder.close();

    bool ok = false;
    const auto packets = probePackets(path, &ok);
    QVERIFY(ok);
    verifyPlays(path);
    QCOMPARE(probeStreamField(path, "v:0", "codec_name"), QStringLiteral("h264"));
    QCOMPARE(probeStreamField(path, "v:0", "width"), QString::number(width));
    QCOMPARE(probeStreamField(path, "v:0", "height"), QString::number(height));
    QCOMPARE(decodedPictureCount(path), 45);
    const auto videoTimes = times(packets, "video");
    QCOMPARE(videoTimes.size(), 45);
    QCOMPARE(videoTimes.first(), 0);
    QCOMPARE(videoTimes.last(), video.last().ts - video.first().ts);
    // Duration: the last block's time, in seconds.
    QByteArray format;
    runTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path},
            &format);
    QVERIFY2(qAbs(format.trimmed().toDouble() * 1000 - videoTimes.last()) < 150, format.constData());
}

void TestRecording::audioMarkerAndTrack()
{
    VideoOptions options;
    options.frames = 15;
    const auto video = encodeH264(options);
    const auto audio = encodeG726(10);
    QCOMPARE(audio.size(), 10);
    const QString path = m_dir.filePath("audio.mkv");
    QMkv recorder;
    QVERIFY(openRecorder(recorder, path));
    // Audio before the first picture has no track to go to yet.
    QVERIFY(!recorder.recordAudio(audio.first().constData(), audio.first().size()));
    recordStream(recorder, video, audio);
    recorder.close();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Track 2 at 1 ms (20 ticks) after the first key frame at 0.
    const QByteArray markerBlock = QByteArray::fromHex("A3A4820014 00") + QMkv::audioMarker();
    QVERIFY(bytes.contains(markerBlock));
    QCOMPARE(QMkv::audioMarker().toHex(),
             QByteArray("52494646be6679e1e001e7aff000000080") + QByteArray(30, '0'));

    QCOMPARE(probeStreamField(path, "a:0", "codec_name"), QStringLiteral("adpcm_g726"));
    QCOMPARE(probeStreamField(path, "a:0", "sample_rate"), QStringLiteral("8000"));
    QCOMPARE(probeStreamField(path, "a:0", "channels"), QStringLiteral("1"));
    bool ok = false;
    const auto packets = probePackets(path, &ok);
    QVERIFY(ok);
    QVector<int> sizes;
    for (const auto &p : packets) {
        if (p.codecType == "audio")
            sizes.append(p.size);
    }
    QCOMPARE(sizes.size(), 11);
    QCOMPARE(sizes.first(), 32);
    QCOMPARE(sizes.last(), 200);
    // Marker at 1, then the audio clock (0, 100, ...) kept after it.
    const auto audioTimes = times(packets, "audio");
    QCOMPARE(audioTimes.mid(0, 3), (QVector<qint64>{1, 2, 100}));
    QCOMPARE(audioTimes.last(), 900);
    verifyPlays(path);
}

void TestRecording::pauseIsCutOut()
{
    VideoOptions options;
    options.frames = 30;
    const auto video = encodeH264(options);
    const QString path = m_dir.filePath("pause.mkv");
    QMkv recorder;
    QVERIFY(openRecorder(recorder, path));
    // 5 seconds without pictures after the 15th packet.
    for (int i = 0; i < video.size(); ++i) {
        const auto &v = video.at(i);
        recorder.recordVideo(v.data.constData(), v.data.size(), v.keyFrame,
                             1000000 + v.ts + (i >= 15 ? 5000 : 0));
    }
    recorder.close();
    bool ok = false;
    const auto t = times(probePackets(path, &ok), "video");
    QVERIFY(ok);
    QCOMPARE(t.size(), 30);
    for (int i = 1; i < t.size(); ++i)
        QVERIFY2(t.at(i) > t.at(i - 1) && t.at(i) - t.at(i - 1) <= 67,
                 qPrintable(QStringLiteral("%1 -> %2").arg(t.at(i - 1)).arg(t.at(i))));
    // The packet after the pause follows one picture interval later.
    QCOMPARE(t.at(15) - t.at(14), t.at(14) - t.at(13));
    verifyPlays(path);
}

void TestRecording::timesStrictlyIncrease_data()
{
    QTest::addColumn<QVector<qint64>>("in");
    QTest::addColumn<QVector<qint64>>("out");
    QTest::newRow("equal times") << QVector<qint64>{0, 66, 66, 133, 133, 133, 200}
                                 << QVector<qint64>{0, 66, 67, 133, 134, 135, 200};
    QTest::newRow("step back") << QVector<qint64>{0, 66, 133, 100, 166, 300}
                               << QVector<qint64>{0, 66, 133, 134, 166, 300};
    QTest::newRow("late first packet") << QVector<qint64>{500, 566, 566, 633}
                                       << QVector<qint64>{0, 66, 67, 133};
}

void TestRecording::timesStrictlyIncrease()
{
    QFETCH(QVector<qint64>, in);
    QFETCH(QVector<qint64>, out);
    VideoOptions options;
    options.frames = in.size();
    const auto video = encodeH264(options);
    QCOMPARE(video.size(), in.size());
    const QString path = m_dir.filePath("times.mkv");
    QMkv recorder;
    QVERIFY(openRecorder(recorder, path));
    for (int i = 0; i < in.size(); ++i) {
        const auto &v = video.at(i);
        QVERIFY(recorder.writeVideo(v.data.constData(), v.data.size(), v.keyFrame, in.at(i)));
    }
    recorder.close();
    bool ok = false;
    QCOMPARE(times(probePackets(path, &ok), "video"), out);
    QVERIFY(ok);
}

// A recording started between key frames begins at the next packet that
// carries SPS and PPS; what came before cannot be decoded anyway.
void TestRecording::waitsForParameterSets()
{
    VideoOptions options;
    options.frames = 40;
    options.keyInterval = 15;
    const auto video = encodeH264(options);
    const QString path = m_dir.filePath("midstream.mkv");
    QMkv recorder;
    QVERIFY(openRecorder(recorder, path));
    for (int i = 5; i < video.size(); ++i) {
        const auto &v = video.at(i);
        const bool written = recorder.recordVideo(v.data.constData(), v.data.size(), v.keyFrame, v.ts);
        QCOMPARE(written, i >= 15);
    }
    recorder.close();
    bool ok = false;
    const auto packets = probePackets(path, &ok);
    QVERIFY(ok);
    QCOMPARE(times(packets, "video").size(), 25);
    QVERIFY(packets.first().keyFrame);
    QCOMPARE(decodedPictureCount(path), 25);
    verifyPlays(path);
}

void TestRecording::unwritablePathFails()
{
    QMkv recorder;
    QCOMPARE(recorder.open(m_dir.filePath("missing/dir/x.mkv")), -1);
    QVERIFY(!recorder.isOpen());
    QVERIFY(!recorder.recordVideo("\0\0\0\1\x67", 5, true, 0));
}

// Packets come from the network: random bytes, stray start codes and cut
// parameter sets must neither crash the recorder nor spoil the file.
void TestRecording::garbagePacketsAreRefusedSafely()
{
    VideoOptions options;
    options.frames = 20;
    const auto video = encodeH264(options);
    const QString path = m_dir.filePath("garbage.mkv");
    QMkv recorder;
    QVERIFY(openRecorder(recorder, path));
    QRandomGenerator random(42);
    auto garbage = [&random]() {
        QByteArray bytes(int(random.bounded(1, 600)), Qt::Uninitialized);
        for (auto &b : bytes)
            b = char(random.bounded(256));
        // Start codes in front of SPS/PPS headers followed by noise.
        for (int at = 0; at + 5 < bytes.size(); at += int(random.bounded(4, 80))) {
            bytes.replace(at, 5, QByteArray::fromHex("00000001").append(char(random.bounded(2) ? 0x67 : 0x68)));
        }
        return bytes;
    };
    // Cut packets and bad lengths before the first whole one: nothing is
    // taken before a cut holds the SPS and the PPS; the whole packet is.
    const QByteArray first = video.first().data;
    int ppsHeader = -1;
    for (const auto &unit : MediaPackager::findNalUnits(first.constData(), first.size())) {
        if ((first.at(unit.offset) & 0x1F) == 8) {
            ppsHeader = unit.offset;
            break;
        }
    }
    QVERIFY(ppsHeader > 0 && ppsHeader < 47);
    QVERIFY(!recorder.writeVideo(nullptr, 10, true, 0));
    QVERIFY(!recorder.writeVideo(first.constData(), -1, true, 0));
    for (int cut = 1; cut < 48 && cut < first.size(); ++cut) {
        const bool written = recorder.writeVideo(first.constData(), cut, true, cut);
        QVERIFY2(cut > ppsHeader || !written, qPrintable(QString::number(cut)));
    }
    QVERIFY(recorder.writeVideo(first.constData(), first.size(), true, 100));
    recorder.close();
    bool ok = false;
    probePackets(path, &ok);
    QVERIFY(ok);

    // Once started, garbage packets are written like any other (the camera's
    // data is not ours to judge), and nothing crashes.
    QVERIFY(openRecorder(recorder, path));
    recordStream(recorder, video, {});
    for (int i = 0; i < 200; ++i) {
        const QByteArray g = garbage();
        recorder.recordVideo(g.constData(), g.size(), false, 2000 + i * 66);
    }
    recorder.close();
    const auto packets = probePackets(path, &ok);
    QVERIFY(ok);
    QVERIFY(times(packets, "video").size() >= 20);

    // Whatever a garbage SPS says, a size it reports is a real picture size
    // (no wrap-around into huge or negative values).
    int parsed = 0;
    for (int i = 0; i < 2000; ++i) {
        QByteArray sps = garbage();
        sps[0] = 0x67;
        int w = -1, h = -1;
        if (!MediaPackager::spsPictureSize(sps, &w, &h)) {
            QCOMPARE(w, -1);
            continue;
        }
        ++parsed;
        QVERIFY2(w > 0 && w <= 1025 * 16 && h > 0 && h <= 2 * 1025 * 16,
                 qPrintable(QStringLiteral("%1x%2").arg(w).arg(h)));
    }
    QVERIFY(parsed > 0);
}

// A recording process killed with SIGKILL leaves a file that decodes without
// errors up to the last second it wrote.
void TestRecording::killedRecordingStillPlays()
{
    const QString path = m_dir.filePath("killed.mkv");
    QProcess child;
    child.start(QStringLiteral(RECORDING_CHILD), {path});
    QVERIFY(child.waitForStarted(10000));
    qint64 lastWritten = -1;
    while (lastWritten < 3000) {
        if (!child.canReadLine() && !child.waitForReadyRead(15000))
            break;
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("written "))
                lastWritten = line.mid(8).toLongLong();
        }
    }
    QVERIFY2(lastWritten >= 3000, child.readAllStandardError().constData());
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    verifyPlays(path);
    bool ok = false;
    const auto videoTimes = times(probePackets(path, &ok), "video");
    QVERIFY(ok);
    QVERIFY(!videoTimes.isEmpty());
    qInfo("killed at %lld ms reported, %lld ms in the file", lastWritten, videoTimes.last());
    QVERIFY(videoTimes.last() >= lastWritten - 1000);
    // Every picture up to there decodes.
    QCOMPARE(decodedPictureCount(path), videoTimes.size());
}

QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
