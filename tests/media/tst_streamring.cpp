// The ring and the demuxer input: buffering mode, fill percentage, the wrap,
// the framed reader's key-frame wait and magic search, the format probe.
#include "LogCounter.h"
#include "MediaFrame.h"
#include "MediaStreams.h"
#include "PacketAssembler.h"
#include "StreamIOContext.h"
#include "StreamRing.h"

#include <QtTest>

#include <cstring>

using namespace MediaStreams;

namespace {

void put(StreamRing &ring, const QByteArray &bytes)
{
    QMutexLocker lock(ring.mutex());
    QCOMPARE(ring.write(bytes.constData(), bytes.size()), bytes.size());
}

struct Frame
{
    QByteArray payload;
    quint32 kind = 0;
    qint64 ts = 0;
    qint64 arrivalMs = 0;
};

// Every frame the reader gives for what the ring holds now.
QVector<Frame> readAll(StreamIOContext &io)
{
    QVector<Frame> frames;
    // A call that drops a frame also returns nothing: allow a few in a row.
    for (int idle = 0; idle < 20;) {
        int length = 0;
        Frame f;
        const char *data = io.nextFrame(&length, &f.kind, &f.ts);
        if (!data) {
            ++idle;
            continue;
        }
        f.payload = QByteArray(data, length);
        f.arrivalMs = io.frameArrivalMs();
        frames.append(f);
    }
    return frames;
}

QByteArray video(int i, bool key) { return mediaFrame(videoKind(key), 1000 + i, QByteArray(50 + i, char('A' + i))); }

} // namespace

class tst_StreamRing : public QObject
{
    Q_OBJECT
private slots:
    void bufferingThresholds()
    {
        StreamRing ring;
        ring.setBufferingMode(true);
        QByteArray sink(StreamRing::k_capacity, '\0');
        put(ring, QByteArray(StreamRing::k_startThreshold, 'x'));
        QCOMPARE(ring.read(sink.data(), 10), 0); // exactly 1 MiB: still waiting
        put(ring, QByteArray(1, 'x'));
        QCOMPARE(ring.read(sink.data(), 10), 10); // past it: delivers
        // Delivers down to the stop threshold...
        const int toStop = ring.used() - StreamRing::k_stopThreshold;
        QCOMPARE(ring.read(sink.data(), toStop), toStop);
        QCOMPARE(ring.read(sink.data(), 1), 1); // 102,400 held: between the thresholds, still ready
        QCOMPARE(ring.read(sink.data(), 1), 0); // below: waits again
        put(ring, QByteArray(500000, 'x'));
        QCOMPARE(ring.read(sink.data(), 1), 0); // between the thresholds and not ready
        QVERIFY(!ring.isReady());
    }

    void fillPercent_data()
    {
        QTest::addColumn<int>("used");
        QTest::addColumn<int>("percent");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("at the stop threshold") << 102400 << 0;
        QTest::newRow("half way") << 102400 + 946176 / 2 << 50;
        QTest::newRow("at the start threshold") << 1048576 << 100;
        QTest::newRow("full") << StreamRing::k_capacity << 100;
    }
    void fillPercent()
    {
        QFETCH(int, used);
        QFETCH(int, percent);
        StreamRing ring;
        put(ring, QByteArray(used, 'f'));
        QCOMPARE(ring.fillPercent(), percent);
    }

    void readsAcrossTheWrap()
    {
        StreamRing ring(QString(), 64);
        QByteArray sink(100, '\0');
        put(ring, QByteArray(50, 'a'));
        QCOMPARE(ring.read(sink.data(), 40), 40);
        const QByteArray wrapped = QByteArray("0123456789abcdefghijklmnopqrstuvwxyz+-*/");
        {
            QMutexLocker lock(ring.mutex());
            QCOMPARE(ring.write(wrapped.constData(), wrapped.size()), 40);
            QCOMPARE(ring.write("more", 4), 4);
            QCOMPARE(ring.write("fullness!!and more", 18), 10); // as much as fits
            QCOMPARE(ring.write("x", 1), 0); // full
        }
        // Asking more than is held returns what is held, in order.
        QCOMPARE(ring.read(sink.data(), 100), 64);
        QCOMPARE(sink.left(64), QByteArray(10, 'a') + wrapped + "morefullness!!");
    }

    // The arrival of a byte is that of the write that brought it, however
    // long it then waits in the ring.
    void arrivalMarksByOffset()
    {
        StreamRing ring(QString(), 64);
        {
            QMutexLocker lock(ring.mutex());
            ring.write("aaaa", 4, 5000);
            ring.write("bbbb", 4, 5000); // the same millisecond: one mark
            ring.write("cccc", 4, 5100);
        }
        QByteArray sink(64, '\0');
        QCOMPARE(ring.read(sink.data(), 64), 12);
        QCOMPARE(ring.readOffset(), qint64(12));
        QCOMPARE(ring.arrivalAt(0), qint64(5000));
        QCOMPARE(ring.arrivalAt(7), qint64(5000));
        QCOMPARE(ring.arrivalAt(8), qint64(5100));
        QCOMPARE(ring.arrivalAt(11), qint64(5100));
        // Past the wrap of the 64-byte ring the offsets keep counting.
        for (int i = 0; i < 10; ++i) {
            {
                QMutexLocker lock(ring.mutex());
                ring.write("0123456789", 10, 6000 + i);
            }
            QCOMPARE(ring.read(sink.data(), 64), 10);
        }
        QCOMPARE(ring.arrivalAt(12 + 9 * 10), qint64(6009));
    }

    // Each frame is dated to the receive that brought its first byte, through
    // the transport framing, the ring and the framed reader.
    void frameArrivalIsTheSocketsTime_data()
    {
        QTest::addColumn<int>("framing");
        QTest::newRow("Net_Packet") << int(PacketAssembler::NetPacket);
        QTest::newRow("StampedPacket") << int(PacketAssembler::StampedPacket);
        QTest::newRow("unframed") << int(PacketAssembler::Unframed);
    }
    void frameArrivalIsTheSocketsTime()
    {
        QFETCH(int, framing);
        const QByteArray frames[3] = { video(0, true), video(1, false), video(2, false) };
        quint32 index = 1;
        auto wire = [&](const QByteArray &record) {
            QByteArray out;
            for (int at = 0; at < record.size(); at += 40) {
                const QByteArray piece = record.mid(at, 40);
                out += framing == PacketAssembler::NetPacket       ? netPacket(index++, piece)
                    : framing == PacketAssembler::StampedPacket ? stampedPacket(piece)
                                                                  : piece;
            }
            return out;
        };
        const QByteArray a = wire(frames[0]), b = wire(frames[1]), c = wire(frames[2]);
        StreamRing ring;
        PacketAssembler assembler(&ring, true);
        // Receive 1: frame A and the start of B; 2: the rest of B; 3: C.
        auto receive = [&](const QByteArray &bytes, qint64 arrivalMs) {
            int window = 0;
            char *target = assembler.writeWindow(&window);
            QVERIFY(window >= bytes.size());
            std::memcpy(target, bytes.constData(), size_t(bytes.size()));
            assembler.feed(bytes.size(), arrivalMs);
        };
        receive(a + b.left(30), 7000);
        receive(b.mid(30), 7100);
        receive(c, 7200);
        StreamIOContext io;
        QCOMPARE(io.open(&ring, QString()), int(StreamIOContext::Framed));
        const QVector<Frame> read = readAll(io);
        QCOMPARE(read.size(), 3);
        QCOMPARE(read[1].payload, frames[1].mid(MediaFrameHead::k_size));
        QVector<qint64> arrivals;
        for (const Frame &f : read)
            arrivals.append(f.arrivalMs);
        QCOMPARE(arrivals, (QVector<qint64> { 7000, 7000, 7200 }));
    }

    void framedWaitsForFirstKeyFrame()
    {
        StreamRing ring;
        put(ring, video(0, false) + video(1, false) + mediaFrame(k_g726Kind, 1002, "sound")
                      + video(3, true) + video(4, false));
        StreamIOContext io;
        QCOMPARE(io.open(&ring, QString()), int(StreamIOContext::Framed));
        const QVector<Frame> frames = readAll(io);
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames[0].payload, QByteArray(53, 'D'));
        QCOMPARE(frames[0].ts, 1003);
        QCOMPARE(frames[1].kind, 2u);
    }

    void framedMagicLostAndFound()
    {
        LogCounter log;
        StreamRing ring;
        put(ring, video(0, true) + video(1, false) + QByteArray("lost bytes without a head")
                      + video(2, false));
        StreamIOContext io;
        QCOMPARE(io.open(&ring, QString()), int(StreamIOContext::Framed));
        QVector<Frame> frames = readAll(io);
        // The garbage arrives in pieces: the search goes on across calls.
        put(ring, QByteArray("more garbage"));
        frames += readAll(io);
        put(ring, video(3, false));
        frames += readAll(io);
        QCOMPARE(frames.size(), 4);
        QCOMPARE(frames[2].payload, QByteArray(52, 'C'));
        QCOMPARE(frames[3].payload, QByteArray(53, 'D'));
        QCOMPARE(log.count(QStringLiteral("Magic not sync")), 2);
        QCOMPARE(log.count(QStringLiteral("Magic sync again")), 2);
    }

    void framedOversizedHeadRecovered()
    {
        StreamRing ring;
        QByteArray oversized = mediaFrame(videoKind(true), 1500, QByteArray(16, 'z'));
        qToLittleEndian<quint32>(0x100000u, reinterpret_cast<uchar *>(oversized.data()) + 4);
        put(ring, video(0, true) + oversized + video(1, false) + video(2, true) + video(3, false));
        StreamIOContext io;
        QCOMPARE(io.open(&ring, QString()), int(StreamIOContext::Framed));
        const QVector<Frame> frames = readAll(io);
        // Behind the dropped head the reader waits for a key frame again.
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames[0].payload, QByteArray(50, 'A'));
        QCOMPARE(frames[1].payload, QByteArray(52, 'C'));
        QCOMPARE(frames[2].payload, QByteArray(53, 'D'));
    }

    void probe_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("mode");
        const QVector<H264Packet> packets = H264Fixture::encode(64, 48, 3);
        QTest::newRow("matroska") << matroska(packets, 64, 48) << int(StreamIOContext::Demuxer);
        QTest::newRow("framed") << framedStream(packets, 0) << int(StreamIOContext::Framed);
        QByteArray wav("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
        wav += QByteArray::fromHex("10000000010001401f0000803e0000020010006461746100000000");
        wav += QByteArray(200, '\0');
        QTest::newRow("another format") << wav << int(StreamIOContext::Failed);
        QTest::newRow("noise") << QByteArray(300, '\x55') << int(StreamIOContext::Failed);
    }
    void probe()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, mode);
        StreamRing ring;
        // The probe waits for its whole window even when the bytes come in
        // small pieces.
        put(ring, stream.left(10));
        QThread *late = QThread::create([&] {
            QThread::msleep(30);
            put(ring, stream.mid(10));
        });
        late->start();
        StreamIOContext io;
        QCOMPARE(io.open(&ring, QString()), mode);
        late->wait();
        delete late;
    }

    void closedRingReleasesTheProbe()
    {
        StreamRing ring;
        QThread *closer = QThread::create([&] {
            QThread::msleep(30);
            ring.close();
        });
        closer->start();
        StreamIOContext io;
        QCOMPARE(io.open(&ring, QString()), int(StreamIOContext::Failed));
        closer->wait();
        delete closer;
    }
};

QTEST_GUILESS_MAIN(tst_StreamRing)
#include "tst_streamring.moc"
