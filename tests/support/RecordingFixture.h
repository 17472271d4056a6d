#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Real coded media for recorder tests: H.264 from libx264 through libavcodec
// (Annex B, SPS and PPS before every key frame, no B-frames) and G.726 at
// 16 kbit/s cut into 100 ms packets, plus readers of a written file through
// the installed ffprobe and ffmpeg.
namespace RecordingFixture {

struct VideoPacket {
    QByteArray data; // Annex B, start codes included
    bool keyFrame = false;
    qint64 ts = 0; // ms
};

struct VideoOptions {
    int width = 320;
    int height = 240;
    int fps = 15;
    int frames = 30;
    QByteArray profile = "baseline"; // libx264 profile name
    int keyInterval = 30;            // frames between key frames
};

// Empty on any encoder failure (the failure is printed).
QVector<VideoPacket> encodeH264(const VideoOptions &options);

// count packets of 200 bytes (100 ms at 8 kHz, 2 bits a sample) of a tone.
QVector<QByteArray> encodeG726(int count);

// One packet as ffprobe reports it.
struct ProbedPacket {
    QString codecType; // "video" or "audio"
    qint64 ptsMs = 0;
    bool keyFrame = false;
    int size = 0;
};

// Runs a program and returns its exit code (-1 when it could not run or
// crashed); stdout and stderr are returned through the pointers.
int runTool(const QString &program, const QStringList &arguments, QByteArray *out = nullptr,
            QByteArray *err = nullptr);

// ffprobe's packets of a file in file order; ok false when ffprobe failed.
QVector<ProbedPacket> probePackets(const QString &path, bool *ok);

// Stream fields ffprobe reads ("codec_name", "width", ...) of one stream.
QString probeStreamField(const QString &path, const QString &stream, const QString &field);

// What "ffmpeg -v error -i path -f null -" prints; *exitCode gets its status.
QByteArray decodeErrors(const QString &path, int *exitCode);

// Number of pictures ffmpeg decodes from the file's video.
int decodedPictureCount(const QString &path);

} // namespace RecordingFixture
