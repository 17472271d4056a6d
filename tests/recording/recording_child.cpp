// Records real H.264 and G.726 at the pace of a live camera (15 pictures and
// 10 audio packets a second) until it is killed. After each video packet it
// prints "written <ms>\n" with the recording time now on disk, so that the
// test knows what the file must still hold after a SIGKILL.
//
// Usage: recording_child <file.mkv>
#include "QMkv.h"
#include "RecordingFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: recording_child <file.mkv>\n");
        return 2;
    }
    RecordingFixture::VideoOptions options;
    options.frames = 15 * 60;
    const auto video = RecordingFixture::encodeH264(options);
    const auto audio = RecordingFixture::encodeG726(10 * 60);
    if (video.isEmpty() || audio.isEmpty())
        return 1;

    QMkv recorder;
    if (recorder.open(QString::fromLocal8Bit(argv[1])) != 0)
        return 1;
    recorder.setVideo(1280, 720, 15);
    recorder.setAudio(1);
    QElapsedTimer clock;
    clock.start();
    int nextAudio = 0;
    for (const auto &packet : video) {
        while (clock.elapsed() < packet.ts)
            QThread::msleep(2);
        while (nextAudio < audio.size() && nextAudio * 100 <= packet.ts) {
            const QByteArray &a = audio.at(nextAudio++);
            recorder.recordAudio(a.constData(), a.size());
        }
        if (!recorder.recordVideo(packet.data.constData(), packet.data.size(), packet.keyFrame,
                                  packet.ts))
            return 1;
        std::printf("written %lld\n", static_cast<long long>(packet.ts));
        std::fflush(stdout);
    }
    return 0;
}
