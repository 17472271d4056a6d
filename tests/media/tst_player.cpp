// The player: pacing with an injected clock, the live queue limit, time
// breaks, the loop buffer and the audio pass, the colour conversion.
#include "Audio.h"
#include "PictureScaler.h"
#include "PictureShrink.h"
#include "YuvPicture.h"
#include "LoopBuffer.h"
#include "OxaPlayer.h"
#include "PcmFrame.h"
#include "StreamRing.h"
#include "StreamThread.h"
#include "YuvConverter.h"
#include "YuvPicture.h"

#include "MediaStreams.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <cmath>

using namespace MediaStreams;

namespace {

void put(StreamRing &ring, const QByteArray &bytes)
{
    QMutexLocker lock(ring.mutex());
    ring.write(bytes.constData(), bytes.size());
}

// Listening sockets on neighbouring ports, PORT and PORT + 1, as a stream
// helper pair has them. They accept and say nothing unless told.
struct HelperPair
{
    QTcpServer servers[2];
    int port = 0;
    HelperPair()
    {
        for (int attempt = 0; attempt < 50 && port == 0; ++attempt) {
            if (!servers[0].listen(QHostAddress::LocalHost))
                continue;
            if (servers[1].listen(QHostAddress::LocalHost, servers[0].serverPort() + 1))
                port = servers[0].serverPort();
            else
                servers[0].close();
        }
    }
};

// A sound output that plays into its loop buffer only: the audio thread
// runs as with a device.
std::unique_ptr<audio> headlessAudio(StreamThread *decoder)
{
    auto out = std::make_unique<audio>(decoder);
    out->buffer()->reset(false);
    return out;
}

YuvPicture *picture(int w = 32, int h = 16)
{
    auto *p = new YuvPicture(w, h);
    memset(p->y, 100, size_t(w * h));
    memset(p->u, 128, size_t(p->strideU * ((h + 1) / 2)));
    memset(p->v, 128, size_t(p->strideV * ((h + 1) / 2)));
    return p;
}

// A player decoding an empty ring (its decoder waits in the probe), whose
// queue the test fills and whose clock the test sets.
struct PacedPlayer
{
    OxaPlayer player;
    qint64 now = 1'700'000'000'000;
    PacedPlayer(const QString &mode = QString())
    {
        player.setAudioEnabled(false);
        player.setMode(mode);
        player.setClock([this] { return now; });
        player.startDecoding();
    }
    void queue(qint64 ts) { player.decoder()->pushVideo(picture(), ts); }
    void tick() { player.on_timer_timeout(); }
};

} // namespace

class tst_Player : public QObject
{
    Q_OBJECT
private slots:
    void firstPictureAtOnceThenPacedInPlayback()
    {
        PacedPlayer p(QStringLiteral("play_back"));
        QSignalSpy shown(&p.player, &OxaPlayer::update_display);
        QSignalSpy done(&p.player, &OxaPlayer::initBufferingDone);
        QSignalSpy breaks(&p.player, &OxaPlayer::rp_time_break);
        QCOMPARE(p.player.startRecord(QStringLiteral("/tmp/never.mkv")), -1);
        const qint64 t0 = 1'700'000'123'456;
        p.queue(t0);
        p.queue(t0 + 66);
        p.tick();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(done.count(), 1);
        QCOMPARE(breaks.count(), 0);
        QCOMPARE(shown.at(0).at(0).value<QImage>().size(), QSize(32, 16));
        // Playback: due 66 ms after the last picture was shown.
        p.now += 65;
        p.tick();
        QCOMPARE(shown.count(), 1);
        p.now += 1;
        p.tick();
        QCOMPARE(shown.count(), 2);
        QCOMPARE(done.count(), 1);
    }

    // A backlog (the start of a view, or a stall): live shows the newest
    // picture at once and drops the rest; playback keeps 60 and its pace.
    void backlogAtStart_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("left");
        QTest::newRow("live, 20 queued") << QString() << 20 << 0;
        QTest::newRow("live, 12 queued") << QString() << 12 << 0;
        QTest::newRow("live, 2 queued") << QString() << 2 << 0;
        QTest::newRow("playback, 70 queued") << QStringLiteral("play_back") << 70 << 60;
        QTest::newRow("playback, 12 queued") << QStringLiteral("play_back") << 12 << 11;
    }
    void backlogAtStart()
    {
        QFETCH(QString, mode);
        QFETCH(int, queued);
        QFETCH(int, left);
        PacedPlayer p(mode);
        QSignalSpy shown(&p.player, &OxaPlayer::pictureShown);
        const qint64 t0 = 1'700'000'000'000;
        for (int i = 0; i < queued; ++i)
            p.queue(t0 + i * 66);
        p.tick();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(p.player.decoder()->queuedVideo(), left);
        // The one shown is the newest of those taken.
        QCOMPARE(shown.at(0).at(0).toLongLong(), t0 + (queued - left - 1) * 66);
        QCOMPARE(p.player.droppedPictures(), queued - left - 1);
    }

    // Live pictures are shown on the first tick after they are decoded, not
    // when their timestamp says.
    void liveShowsEachPictureAtOnce()
    {
        PacedPlayer p;
        QSignalSpy shown(&p.player, &OxaPlayer::pictureShown);
        const qint64 t0 = 1'700'000'000'000;
        p.queue(t0);
        p.tick();
        for (int i = 1; i <= 3; ++i) {
            p.now += 1;
            p.queue(t0 + i * 40);
            p.tick();
            QCOMPARE(shown.count(), i + 1);
            QCOMPARE(shown.last().at(0).toLongLong(), t0 + i * 40);
        }
        QCOMPARE(p.player.droppedPictures(), 0);
    }

    void timeBreaks_data()
    {
        QTest::addColumn<qint64>("jump");
        QTest::addColumn<int>("seconds");
        QTest::newRow("forward 2.5 s") << qint64(2500) << 3;
        QTest::newRow("forward 30 s") << qint64(30000) << 30;
        QTest::newRow("back 5 s") << qint64(-5000) << -4; // (-4,434 + 500) / 1000, toward zero
    }
    void timeBreaks()
    {
        QFETCH(qint64, jump);
        QFETCH(int, seconds);
        PacedPlayer p(QStringLiteral("play_back"));
        QSignalSpy breaks(&p.player, &OxaPlayer::rp_time_break);
        QSignalSpy shown(&p.player, &OxaPlayer::update_display);
        const qint64 t0 = 1'700'000'050'000;
        p.queue(t0);
        p.queue(t0 + 66);
        p.queue(t0 + 66 + jump);
        p.tick();
        p.now += 70;
        p.tick();
        QCOMPARE(breaks.count(), 0);
        // Shown on the very next tick, without waiting for its time.
        p.now += 1;
        p.tick();
        QCOMPARE(shown.count(), 3);
        QCOMPARE(breaks.count(), 1);
        QCOMPARE(breaks.at(0).at(0).toInt(), seconds);
    }

    // One player for several views in a row, as a window reuses it:
    // stop(), then startDecoding() and connectHelper() in either order. Each
    // view must decode what its new ring gets, with the audio thread reading
    // the decoder of that view (never one that was deleted under it).
    void reuseAfterStop()
    {
        HelperPair helpers;
        QVERIFY(helpers.port > 0);
        const QByteArray stream = framedStream(H264Fixture::encode(64, 48, 6, 15), 1000, 6);
        const qint64 lastTs = 1000 + 5 * 1000 / 15;
        OxaPlayer player;
        player.setAudioFactory(&headlessAudio);
        QSignalSpy shown(&player, &OxaPlayer::pictureShown);
        QSignalSpy errors(&player, &OxaPlayer::player_error);
        for (int view = 0; view < 6; ++view) {
            if (view % 2 == 0) {
                player.startDecoding();
                player.connectHelper(QStringLiteral("127.0.0.1"), helpers.port, QStringLiteral("x"));
            } else {
                player.connectHelper(QStringLiteral("127.0.0.1"), helpers.port, QStringLiteral("x"));
                player.startDecoding();
            }
            QVERIFY(player.hasAudioOutput());
            QVERIFY(player.decoder());
            const int before = shown.count();
            put(*player.ring(), stream);
            // Live: the backlog may be dropped, but the newest picture shows.
            QTRY_VERIFY2(shown.count() > before && shown.last().at(0).toLongLong() == lastTs,
                         qPrintable(QStringLiteral("view %1").arg(view)));
            player.stop();
        }
        QCOMPARE(errors.count(), 0);
    }

    // The sender sends a whole stream and closes (both connections of a
    // pair, or the LAN camera): the player decodes all of it and reports the
    // end once. Playback shows every picture (the last bytes are below the
    // buffering threshold and must come out all the same); live shows the
    // newest at once and may drop the backlog, but never the last picture.
    void endOfStreamReported_data()
    {
        QTest::addColumn<bool>("lan");
        QTest::addColumn<QString>("mode");
        QTest::newRow("helper pair, live") << false << QString();
        QTest::newRow("helper pair, playback") << false << QStringLiteral("play_back");
        QTest::newRow("lan, live") << true << QString();
        QTest::newRow("lan, playback") << true << QStringLiteral("play_back");
    }
    void endOfStreamReported()
    {
        QFETCH(bool, lan);
        QFETCH(QString, mode);
        const int pictures = 10;
        const QByteArray content = framedStream(H264Fixture::encode(64, 48, pictures, 15), 1000, pictures);
        QByteArray packets;
        for (int at = 0, index = 1; at < content.size(); at += 1000, ++index)
            packets += netPacket(quint32(index), content.mid(at, 1000));
        HelperPair helpers;
        QVERIFY(helpers.port > 0);
        for (QTcpServer &server : helpers.servers) {
            connect(&server, &QTcpServer::newConnection, this, [&server, &packets, lan] {
                QTcpSocket *peer = server.nextPendingConnection();
                if (!lan)
                    peer->write("HTTP/1.0 200 OK\r\n\r\n");
                peer->write(packets);
                peer->disconnectFromHost(); // after the bytes are out
            });
        }
        OxaPlayer player;
        player.setAudioEnabled(false);
        player.setMode(mode);
        QSignalSpy ended(&player, &OxaPlayer::streamEnded);
        QSignalSpy shown(&player, &OxaPlayer::pictureShown);
        QSignalSpy errors(&player, &OxaPlayer::player_error);
        if (lan)
            QCOMPARE(player.connectLan(QStringLiteral("127.0.0.1:%1").arg(helpers.port)), 0);
        else
            player.connectHelper(QStringLiteral("127.0.0.1"), helpers.port, QStringLiteral("x"));
        player.startDecoding();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(ended.at(0).at(0).toInt(), int(StreamThread::EndOfStream));
        if (mode.isEmpty()) {
            QTRY_VERIFY(!shown.isEmpty() && shown.last().at(0).toLongLong() == 1000 + (pictures - 1) * 1000 / 15);
            QVERIFY(shown.count() <= pictures);
        } else {
            QTRY_COMPARE(shown.count(), pictures);
        }
        player.stop();
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(errors.count(), 0);
    }

    // connectLan() does not wait for the camera: a camera that accepts and
    // says nothing is reported once, when the open limit has passed.
    void lanSilentCameraReported()
    {
        QTcpServer camera;
        QVERIFY(camera.listen(QHostAddress::LocalHost));
        OxaPlayer player;
        player.setAudioEnabled(false);
        player.setLanOpenLimit(200);
        QSignalSpy connected(&player, &OxaPlayer::lanConnected);
        QSignalSpy failed(&player, &OxaPlayer::lanFailed);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(player.connectLan(QStringLiteral("127.0.0.1:%1").arg(camera.serverPort())), 0);
        QVERIFY(timer.elapsed() < 100);
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(failed.at(0).at(0).toString().contains(QLatin1String("sent nothing")));
        QCOMPARE(player.connectLan(QStringLiteral("camera:1")), -1);
        player.stop();
        QCoreApplication::processEvents();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(connected.count(), 0);
    }

    // A view gets each picture at the largest size inside it with the
    // picture's proportions, smaller or larger than it came; the snapshot's
    // picture keeps the full size.
    void viewGetsPicturesAtItsSize()
    {
        PacedPlayer p;
        QSignalSpy shown(&p.player, &OxaPlayer::update_display);
        const auto show = [&p](qint64 ts) {
            p.player.decoder()->pushVideo(picture(1920, 1080), ts);
            p.now += 1;
            p.tick();
        };
        p.player.setDisplaySize(QSize(722, 400));
        show(1'700'000'000'000);
        show(1'700'000'000'040);   // the kept planes again
        p.player.setDisplaySize(QSize(300, 200));
        show(1'700'000'000'080);
        p.player.setDisplaySize(QSize(2560, 1600));
        show(1'700'000'000'120);
        QCOMPARE(shown.count(), 4);
        QCOMPARE(shown.at(0).at(0).value<QImage>().size(), QSize(711, 400));
        QCOMPARE(shown.at(1).at(0).value<QImage>().size(), QSize(711, 400));
        QCOMPARE(shown.at(2).at(0).value<QImage>().size(), QSize(300, 169));
        QCOMPARE(shown.at(3).at(0).value<QImage>().size(), QSize(2560, 1440));
        QCOMPARE(p.player.fullPicture().size(), QSize(1920, 1080));
    }

    // Scaled in one pass, every pixel is what sampling each plane at the
    // output pixel's centre (bilinear, in floating point) and converting
    // gives, within the rounding of the integer steps, on noise, where any
    // fault of place or weight shows; at its own size it is the converted
    // picture exactly. Pictures more than twice too large are halved first.
    void scalerMatchesSampling_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("same size") << QSize(64, 36) << QSize(64, 36);
        QTest::newRow("1080p to 720p") << QSize(1920, 1080) << QSize(1280, 720);
        QTest::newRow("1080p to a tile, halved first") << QSize(1920, 1080) << QSize(437, 246);
        QTest::newRow("360p to full screen") << QSize(640, 360) << QSize(1919, 1079);
        QTest::newRow("odd to odd") << QSize(33, 17) << QSize(21, 11);
        QTest::newRow("one row") << QSize(40, 1) << QSize(13, 1);
    }
    void scalerMatchesSampling()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        YuvPicture p(from.width(), from.height());
        QRandomGenerator random(from.width() * 31 + to.width());
        const int cw = (from.width() + 1) / 2, ch = (from.height() + 1) / 2;
        for (int y = 0; y < from.height(); ++y)
            for (int x = 0; x < from.width(); ++x)
                p.y[y * p.strideY + x] = uchar(random.bounded(256));
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                p.u[y * p.strideU + x] = uchar(random.bounded(256));
                p.v[y * p.strideV + x] = uchar(random.bounded(256));
            }
        YuvConverter converter;
        PictureScaler scaler;
        const QImage scaled = scaler.convert(p, to, converter);
        QCOMPARE(scaled.size(), to);
        if (from == to) {
            QCOMPARE(scaled, converter.convert(p));
            return;
        }
        std::unique_ptr<YuvPicture> halved;
        const YuvPicture *src = &p;
        for (int i = PictureShrink::halvings(from, to); i > 0; --i) {
            halved = PictureShrink::half(*src);
            src = halved.get();
        }
        // Plane value at source position (x, y), the edges repeated.
        const auto sample = [](const uchar *plane, int stride, int w, int h, double x, double y) {
            x = qBound(0.0, x, double(w - 1));
            y = qBound(0.0, y, double(h - 1));
            const int x0 = int(x), y0 = int(y), x1 = qMin(x0 + 1, w - 1), y1 = qMin(y0 + 1, h - 1);
            const double fx = x - x0, fy = y - y0;
            const auto at = [&](int cx, int cy) { return double(plane[cy * stride + cx]); };
            return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
        };
        const int w = src->width, h = src->height, scw = (w + 1) / 2, sch = (h + 1) / 2;
        const int tcw = (to.width() + 1) / 2, tch = (to.height() + 1) / 2;
        int worst = 0;
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x) {
                const int Y = qRound(sample(src->y, src->strideY, w, h, (x + 0.5) * w / to.width() - 0.5,
                                            (y + 0.5) * h / to.height() - 0.5));
                const double cx = (x / 2 + 0.5) * scw / tcw - 0.5, cy = (y / 2 + 0.5) * sch / tch - 0.5;
                const int U = qRound(sample(src->u, src->strideU, scw, sch, cx, cy));
                const int V = qRound(sample(src->v, src->strideV, scw, sch, cx, cy));
                const int r = qBound(0, converter.yTab()[Y] + converter.rvTab()[V], 255);
                const int g = qBound(0, converter.yTab()[Y] - converter.guTab()[U] - converter.gvTab()[V], 255);
                const int b = qBound(0, converter.yTab()[Y] + converter.buTab()[U], 255);
                const QRgb got = scaled.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(got) - r), std::abs(qGreen(got) - g), std::abs(qBlue(got) - b)});
            }
        // One level of each plane through the tables: at most about five.
        QVERIFY2(worst <= 5, qPrintable(QString::number(worst)));
        // The same scaler again: its kept sampling gives the same picture.
        QCOMPARE(scaler.convert(p, to, converter), scaled);
    }

    void fittedSizes_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("wider area") << QSize(1920, 1080) << QSize(722, 400) << QSize(711, 400);
        QTest::newRow("taller area") << QSize(1920, 1080) << QSize(300, 200) << QSize(300, 169);
        QTest::newRow("same proportions") << QSize(640, 360) << QSize(1280, 720) << QSize(1280, 720);
        QTest::newRow("a sliver stays a pixel") << QSize(1000, 1) << QSize(10, 10) << QSize(10, 1);
        QTest::newRow("no area") << QSize(640, 360) << QSize(0, 400) << QSize();
        QTest::newRow("no picture") << QSize() << QSize(640, 360) << QSize();
    }
    void fittedSizes()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, area);
        QFETCH(QSize, fitted);
        QCOMPARE(PictureScaler::fitted(picture, area), fitted);
    }

    void shrinkHalvings_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<int>("halvings");
        QTest::newRow("1080p in the window") << QSize(1920, 1080) << QSize(722, 400) << 1;
        QTest::newRow("1080p in a thumbnail") << QSize(1920, 1080) << QSize(200, 120) << 3;
        QTest::newRow("360p in the window") << QSize(640, 360) << QSize(722, 400) << 0;
        QTest::newRow("exactly half") << QSize(1280, 720) << QSize(640, 360) << 1;
        QTest::newRow("no area") << QSize(1920, 1080) << QSize() << 0;
        QTest::newRow("tall window, width decides") << QSize(1920, 1080) << QSize(900, 2000) << 1;
    }
    void shrinkHalvings()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, area);
        QFETCH(int, halvings);
        QCOMPARE(PictureShrink::halvings(picture, area), halvings);
    }

    // Each plane is averaged in 2x2 blocks, rounded; an odd last column or
    // row is taken twice. The 16-wide vector path and the tail must agree
    // with the plain sum.
    void shrinkAveragesBlocks()
    {
        for (const QSize size : {QSize(70, 38), QSize(35, 19), QSize(4, 4)}) {
            YuvPicture picture(size.width(), size.height());
            const int cw = (size.width() + 1) / 2, ch = (size.height() + 1) / 2;
            for (int i = 0; i < size.width() * size.height(); ++i)
                picture.y[i] = uchar((i * 37 + i / 7) & 0xff);
            for (int i = 0; i < cw * ch; ++i) {
                picture.u[i] = uchar((i * 13) & 0xff);
                picture.v[i] = uchar(255 - ((i * 29) & 0xff));
            }
            const std::unique_ptr<YuvPicture> half = PictureShrink::half(picture);
            QCOMPARE(QSize(half->width, half->height), QSize(qMax(2, size.width() / 2), qMax(2, size.height() / 2)));
            auto expect = [](const uchar *plane, int stride, int w, int h, int x, int y) {
                const int x1 = qMin(2 * x + 1, w - 1), y1 = qMin(2 * y + 1, h - 1);
                const int sum = plane[2 * y * stride + 2 * x] + plane[2 * y * stride + x1] + plane[y1 * stride + 2 * x]
                                + plane[y1 * stride + x1];
                return uchar((sum + 2) >> 2);
            };
            for (int y = 0; y < half->height; ++y)
                for (int x = 0; x < half->width; ++x)
                    QCOMPARE(half->y[y * half->strideY + x],
                             expect(picture.y, picture.strideY, size.width(), size.height(), x, y));
            for (int y = 0; y < (half->height + 1) / 2; ++y)
                for (int x = 0; x < (half->width + 1) / 2; ++x) {
                    QCOMPARE(half->u[y * half->strideU + x], expect(picture.u, picture.strideU, cw, ch, x, y));
                    QCOMPARE(half->v[y * half->strideV + x], expect(picture.v, picture.strideV, cw, ch, x, y));
                }
        }
    }

    void loopBufferReads()
    {
        loopBuffer buffer;
        buffer.reset(false);
        // Empty: a whole request of silence, never a short read (PulseAudio
        // would wait for the rest of its start-up buffer for ever).
        QByteArray out(64, 'x');
        QCOMPARE(buffer.readData(out.data(), 64), qint64(64));
        QCOMPARE(out, QByteArray(64, '\0'));
        // Writes and reads across the end of the 32 KiB buffer.
        const QByteArray a(30000, 'a'), b(5000, 'b');
        buffer.writeData(a.constData(), a.size());
        QByteArray sink(40000, '\0');
        QCOMPARE(buffer.readData(sink.data(), 30000), qint64(30000));
        buffer.writeData(b.constData(), b.size());
        QCOMPARE(buffer.bytesAvailable(), qint64(5000));
        QCOMPARE(buffer.readData(sink.data(), 40000), qint64(40000));
        QCOMPARE(sink.left(5000), b);
        QCOMPARE(sink.mid(5000), QByteArray(35000, '\0'));
        // Too much sound: only the newest 8,192 bytes stay.
        QByteArray ramp(32000, '\0');
        for (int i = 0; i < ramp.size(); ++i)
            ramp[i] = char(i / 256);
        buffer.writeData(ramp.constData(), ramp.size());
        buffer.dropOld();
        QCOMPARE(buffer.bytesAvailable(), qint64(8192));
        QCOMPARE(buffer.readData(sink.data(), 8192), qint64(8192));
        QCOMPARE(sink.left(8192), ramp.right(8192));
        QCOMPARE(buffer.bytesAvailable(), qint64(0));
    }

    void audioPlaysOnlyWholeFrames_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("played");
        QTest::newRow("1,600 bytes") << 1600 << qint64(1600);
        QTest::newRow("960 bytes") << 960 << qint64(0);
    }
    void audioPlaysOnlyWholeFrames()
    {
        QFETCH(int, size);
        QFETCH(qint64, played);
        StreamRing ring;
        StreamThread decoder(&ring);
        audio out(&decoder);
        out.buffer()->reset(false);
        auto *frame = new PcmFrame;
        frame->data = QByteArray(size, '\x11');
        decoder.pushAudio(frame);
        QVERIFY(out.pass());
        QVERIFY(!out.pass());
        QCOMPARE(out.buffer()->bytesAvailable(), played);
    }

    // Sound that nobody takes (no output device) stays bounded: the oldest
    // frames give way.
    void soundQueueIsBounded()
    {
        StreamRing ring;
        StreamThread decoder(&ring);
        for (int i = 0; i < 1000; ++i) {
            auto *frame = new PcmFrame;
            frame->timestampMs = i * 100;
            frame->data = QByteArray(1600, '\0');
            decoder.pushAudio(frame);
        }
        QCOMPARE(decoder.queuedAudio(), StreamThread::k_maxQueuedSound);
        qint64 oldest = 0;
        QVERIFY(decoder.peekAudio(&oldest));
        QCOMPARE(oldest, qint64(1000 - StreamThread::k_maxQueuedSound) * 100);
    }

    void audioThreadStopsOnItsFlag()
    {
        StreamRing ring;
        StreamThread decoder(&ring);
        audio out(&decoder);
        out.start();
        QTest::qWait(20);
        out.requestStop();
        QVERIFY(out.wait(1000));
    }

    void conversionTables()
    {
        YuvConverter c;
        QCOMPARE(c.yTab()[0], qint16(-18));
        QCOMPARE(c.yTab()[255], qint16(278));
        QCOMPARE(c.buTab()[0], qint16(-258));
        QCOMPARE(c.buTab()[255], qint16(256));
        QCOMPARE(c.rvTab()[0], qint16(-204));
        QCOMPARE(c.guTab()[129], qint16(0));
        QCOMPARE(c.gvTab()[127], qint16(0));
    }

    void conversionPathsAgree_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x720") << 1280 << 720;
        QTest::newRow("odd 33x17") << 33 << 17;
        QTest::newRow("narrow 31x4") << 31 << 4;
        QTest::newRow("100x3") << 100 << 3;
        QTest::newRow("130x9") << 130 << 9;
    }
    void conversionPathsAgree()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        YuvPicture p(width, height);
        QRandomGenerator random(width * 7919 + height);
        auto fill = [&](uchar *plane, int bytes) {
            for (int i = 0; i < bytes; ++i)
                plane[i] = uchar(random.bounded(256));
        };
        fill(p.y, width * height);
        fill(p.u, p.strideU * ((height + 1) / 2));
        fill(p.v, p.strideV * ((height + 1) / 2));
        // Saturating corners: black, white and the extreme chroma.
        p.y[0] = 0;
        p.y[1] = 255;
        p.u[0] = 0;
        p.v[0] = 255;
        YuvConverter c;
        // The formula itself, pixel by pixel.
        QImage expected(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int Y = p.y[y * width + x], U = p.u[(y / 2) * p.strideU + x / 2],
                          V = p.v[(y / 2) * p.strideV + x / 2];
                const int r = qBound(0, c.yTab()[Y] + c.rvTab()[V], 255);
                const int g = qBound(0, c.yTab()[Y] - c.guTab()[U] - c.gvTab()[V], 255);
                const int b = qBound(0, c.yTab()[Y] + c.buTab()[U], 255);
                expected.setPixel(x, y, qRgb(r, g, b));
            }
        c.setPath(YuvConverter::Scalar);
        QCOMPARE(c.convert(p), expected);
        if (!c.avx2Available())
            QSKIP("no AVX2 on this processor");
        c.setPath(YuvConverter::Avx2);
        QCOMPARE(int(c.activePath()), int(YuvConverter::Avx2));
        QCOMPARE(c.convert(p), expected);
        if (!c.avx512Available())
            QSKIP("no AVX-512 on this processor");
        c.setPath(YuvConverter::Avx512);
        QCOMPARE(int(c.activePath()), int(YuvConverter::Avx512));
        QCOMPARE(c.convert(p), expected);
    }
};

QTEST_GUILESS_MAIN(tst_Player)
#include "tst_player.moc"
