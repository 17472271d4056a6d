// Bad input never crashes: random and cut bytes into the assembler, the
// framed reader, the decoder and the Matroska path.
#include "MediaFrame.h"
#include "MediaStreams.h"
#include "PacketAssembler.h"
#include "StreamIOContext.h"
#include "StreamRing.h"
#include "StreamThread.h"
#include "YuvPicture.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace MediaStreams;

namespace {

// Bytes drawn one by one from the seeded generator, so each row repeats between runs.
QByteArray randomBytes(QRandomGenerator &random, int size)
{
    QByteArray out(size, '\0');
    for (char &c : out)
        c = char(random.bounded(256));
    return out;
}

// Flips a few bytes of a real stream at random places.
QByteArray corrupt(QRandomGenerator &random, QByteArray bytes, int flips)
{
    // A flip may land on the same place twice or write the same value back, so up to flips bytes
    // change; an empty input is returned as is.
    for (int i = 0; i < flips && !bytes.isEmpty(); ++i)
        bytes[random.bounded(bytes.size())] = char(random.bounded(256));
    return bytes;
}

void put(StreamRing &ring, const QByteArray &bytes)
{
    // The ring's mutex is held for the write.
    QMutexLocker lock(ring.mutex());
    ring.write(bytes.constData(), bytes.size());
}

// Runs a decoder on what the ring holds until it has taken everything.
void decodeToEnd(const QByteArray &stream)
{
    StreamRing ring;
    put(ring, stream);
    StreamThread thread(&ring);
    thread.start();
    // The loop waits until the ring is empty or the thread has ended. After a short settle,
    // closing the ring lets the thread see the end of the stream before wait() is called.
    QTRY_VERIFY_WITH_TIMEOUT(ring.used() == 0 || thread.isFinished(), 10000);
    QTest::qWait(50);
    ring.close();
    QVERIFY(thread.wait(5000));
    StreamThread::VideoEntry entry;
    while (thread.popVideo(&entry)) {
        // Each decoded picture must have a positive size, and the caller deletes it.
        QVERIFY(entry.picture->width > 0 && entry.picture->height > 0);
        delete entry.picture;
    }
}

} // namespace

class tst_BadInput : public QObject
{
    Q_OBJECT
private slots:
    void assemblerTakesAnything_data()
    {
        QTest::addColumn<QByteArray>("stream");
        // The fixed seeds (7, 11, 13) make every data row the same on each run.
        QRandomGenerator random(7);
        QByteArray framed;
        for (int i = 0; i < 50; ++i)
            framed += netPacket(quint32(i + 1), randomBytes(random, random.bounded(1, 3000)));
        QByteArray stamped;
        for (int i = 0; i < 50; ++i)
            stamped += stampedPacket(randomBytes(random, random.bounded(1, 3000)));
        for (int i = 0; i < 4; ++i) {
            QTest::addRow("random %d", i) << randomBytes(random, 200000);
            QTest::addRow("net packets corrupted %d", i) << corrupt(random, framed, 40);
            QTest::addRow("stamped packets corrupted %d", i) << corrupt(random, stamped, 40);
        }
        // Half the stream plus three bytes, so the stream ends inside a packet.
        QTest::newRow("net packets cut") << framed.left(framed.size() / 2 + 3);
        QByteArray huge = stampedPacket(QByteArray(10, 'x'));
        // The stamped length field at offset 4 is overwritten with the largest 32-bit value, with
        // valid stamped packets behind it.
        qToLittleEndian<quint32>(0xFFFFFFFFu, reinterpret_cast<uchar *>(huge.data()) + 4);
        QTest::newRow("stamped length 4 GiB") << huge + stamped;
    }
    void assemblerTakesAnything()
    {
        QFETCH(QByteArray, stream);
        // Seeding from the stream size repeats the same block sizes for a given row.
        QRandomGenerator random(quint32(stream.size()));
        for (bool passThrough : { true, false }) {
            StreamRing ring(QString(), 1 << 20);
            PacketAssembler assembler(&ring, passThrough);
            for (int at = 0; at < stream.size();) {
                const int block = random.bounded(1, 9000);
                const int taken = assembler.feedBytes(stream.constData() + at, qMin(block, stream.size() - at));
                // When the assembler takes nothing, the ring is emptied, and the same bytes are
                // offered again because at only moves by taken.
                if (taken == 0)
                    drain(ring); // the decoder catching up
                at += taken;
                QVERIFY(assembler.fill() >= 0 && assembler.fill() <= PacketAssembler::k_capacity);
                QVERIFY(ring.used() <= ring.capacity());
            }
        }
    }

    void framedReaderTakesAnything_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QRandomGenerator random(11);
        QByteArray frames;
        for (int i = 0; i < 60; ++i)
            frames += mediaFrame(i % 5 == 0 ? 0 : 2, 1000 + i * 66, randomBytes(random, random.bounded(0, 5000)));
        for (int i = 0; i < 4; ++i)
            QTest::addRow("corrupted %d", i) << corrupt(random, frames, 30);
        QTest::newRow("cut") << frames.left(frames.size() - 77);
        // A valid empty head, then 300000 random bytes.
        QTest::newRow("head then random") << mediaFrame(0, 0, QByteArray()) + randomBytes(random, 300000);
    }
    void framedReaderTakesAnything()
    {
        QFETCH(QByteArray, stream);
        StreamRing ring;
        put(ring, stream);
        StreamIOContext io;
        // Every row begins with the MediaFrame magic, so opening must choose the framed reader.
        QCOMPARE(io.open(&ring, QString()), int(StreamIOContext::Framed));
        for (int idle = 0; idle < 50;) {
            int length = -1;
            quint32 kind = 0;
            qint64 ts = 0;
            const char *data = io.nextFrame(&length, &kind, &ts);
            if (!data) {
                ++idle;
                continue;
            }
            QVERIFY(length >= 0 && length <= StreamIOContext::k_framedBuffer - MediaFrameHead::k_size);
        }
    }

    void decoderTakesAnything_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QRandomGenerator random(13);
        const QVector<H264Packet> video = H264Fixture::encode(96, 64, 20, 10);
        const QByteArray framed = framedStream(video, 1000, 10, k_amrKind);
        const QByteArray mkv = matroska(video, 96, 64);
        QTest::newRow("framed, cut") << framed.left(framed.size() * 2 / 3);
        QTest::newRow("framed, corrupted") << corrupt(random, framed, 60);
        QByteArray noise;
        for (int i = 0; i < 30; ++i)
            noise += mediaFrame(quint32(i % 2 == 0 ? 0 : random.bounded(1u, 0x80u) | 1u), 1000 + i * 50,
                                randomBytes(random, random.bounded(1, 4000)));
        QTest::newRow("framed, random payloads") << noise;
        QTest::newRow("matroska, cut") << mkv.left(mkv.size() / 2);
        QTest::newRow("matroska, corrupted") << corrupt(random, mkv, 40);
        // The first 200 bytes of a real Matroska stream, then noise.
        QTest::newRow("matroska head, then random") << mkv.left(200) + randomBytes(random, 20000);
    }
    void decoderTakesAnything()
    {
        QFETCH(QByteArray, stream);
        decodeToEnd(stream);
    }
};

QTEST_GUILESS_MAIN(tst_BadInput)
#include "tst_badinput.moc"
