// The decoder thread: codec announcement, sound decoded to the expected
// sizes, the carry, the resynchronisation states, opening failures.
#include "DecoderContext.h"
#include "MediaStreams.h"
#include "OxaPlayer.h"
#include "PcmFrame.h"
#include "StreamIOContext.h"
#include "StreamRing.h"
#include "StreamThread.h"
#include "YuvPicture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace MediaStreams;

namespace {

void put(StreamRing &ring, const QByteArray &bytes)
{
    QMutexLocker lock(ring.mutex());
    ring.write(bytes.constData(), bytes.size());
}

} // namespace

class tst_Decoder : public QObject
{
    Q_OBJECT
private slots:
    void framedStreamDecodes_data()
    {
        QTest::addColumn<quint32>("audioKind");
        QTest::addColumn<int>("announced");
        QTest::newRow("AMR") << k_amrKind << int(DecoderContext::Amr);
        QTest::newRow("G.726") << k_g726Kind << int(DecoderContext::G726);
    }
    void framedStreamDecodes()
    {
        QFETCH(quint32, audioKind);
        QFETCH(int, announced);
        const QVector<H264Packet> video = H264Fixture::encode(160, 120, 15, 15);
        StreamRing ring;
        put(ring, framedStream(video, 5000, 10, audioKind));
        StreamThread thread(&ring);
        QSignalSpy detected(&thread, &StreamThread::audio_encoder_detect);
        thread.start();
        QTRY_COMPARE(thread.queuedVideo(), 15);
        QCOMPARE(detected.count(), 1);
        QCOMPARE(detected.at(0).at(0).toInt(), announced);
        // Every 100 ms packet becomes one 1,600-byte frame of 16-bit samples.
        qint64 lastTs = -1;
        QTRY_VERIFY(thread.peekAudio(&lastTs));
        QList<int> sizes;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     while (PcmFrame *frame = thread.popAudio()) {
                                         sizes << frame->size();
                                         delete frame;
                                     }
                                     return sizes.size() >= 10;
                                 }()),
                                 10000);
        QCOMPARE(sizes, QVector<int>(10, 1600).toList());
        StreamThread::VideoEntry entry;
        QVERIFY(thread.popVideo(&entry));
        QCOMPARE(entry.timestampMs, 5000);
        QCOMPARE(entry.picture->width, 160);
        QCOMPARE(entry.picture->height, 120);
        delete entry.picture;
        ring.close();
        QVERIFY(thread.wait(2000));
    }

    void soundPacketSizes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("decoded");
        const QByteArray amr = amrPackets(1).value(0);
        QTest::newRow("AMR, five frames") << int(DecoderContext::Amr) << amr << 1600;
        QTest::newRow("AMR, one frame") << int(DecoderContext::Amr) << amr.left(32) << 320;
        QTest::newRow("AMR, cut frame") << int(DecoderContext::Amr) << amr.left(40) << -1;
        QTest::newRow("G.726, 100 ms") << int(DecoderContext::G726) << g726Packets(1).value(0) << 1600;
        QTest::newRow("G.726, 125 bytes") << int(DecoderContext::G726) << g726Packets(1).value(0).left(125) << 1000;
        QTest::newRow("no decoder for the stream's own codec") << int(DecoderContext::OwnCodec)
                                                               << QByteArray(100, 'x') << -1;
    }
    void soundPacketSizes()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, packet);
        QFETCH(int, decoded);
        DecoderContext decoder;
        QVERIFY(decoder.open(nullptr, StreamIOContext::Framed));
        QCOMPARE(decoder.decodeAudio(kind, packet.constData(), packet.size()), decoded);
    }

    void carry()
    {
        DecoderContext decoder;
        QVERIFY(decoder.open(nullptr, StreamIOContext::Framed));
        const QByteArray packet = g726Packets(1).value(0).left(125); // 1,000 bytes decoded
        QCOMPARE(decoder.decodeAudio(DecoderContext::G726, packet.constData(), packet.size()), 1000);
        std::unique_ptr<PcmFrame> first(decoder.makePcmFrame(1000, 10));
        QCOMPARE(first->size(), 960);
        QCOMPARE(decoder.carryLength(), 40);
        QCOMPARE(decoder.decodeAudio(DecoderContext::G726, packet.constData(), packet.size()), 1000);
        std::unique_ptr<PcmFrame> second(decoder.makePcmFrame(1000, 20));
        QCOMPARE(second->size(), 960); // 40 + 1,000 = 1,040: 960 out, 80 kept
        QCOMPARE(decoder.carryLength(), 80);
        QCOMPARE(second->timestampMs, 20);
        // The carry is per decoder: a second decoder starts without one.
        DecoderContext other;
        QCOMPARE(other.carryLength(), 0);
    }

    // Packets that decode to less than a block: the carry grows by exactly
    // the decoded bytes until a block forms, and a packet that yields
    // nothing leaves it as it was. Every decoded byte is accounted for.
    void carryBelowOneBlock()
    {
        DecoderContext decoder;
        QVERIFY(decoder.open(nullptr, StreamIOContext::Framed));
        const QByteArray packet = g726Packets(1).value(0).left(25); // 100 samples, 200 bytes
        QByteArray decoded; // every byte the decoder gave, in order
        int framed = 0; // bytes handed out in frames
        struct Step
        {
            bool decode; // false: a packet that yields no sound
            int frameSize; // 0: no frame
            int carry;
        };
        const Step steps[] = {
            { true, 0, 200 }, // 200 < 320: all of it is kept
            { false, 0, 200 }, // nothing decoded, the carry stays
            { true, 320, 80 }, // 400: one block, 80 kept
            { true, 0, 280 },
            { false, 0, 280 },
            { true, 320, 160 },
        };
        for (const Step &s : steps) {
            int n = 0;
            if (s.decode) {
                n = decoder.decodeAudio(DecoderContext::G726, packet.constData(), packet.size());
                QCOMPARE(n, 200);
                decoded.append(decoder.samples(), n);
            }
            std::unique_ptr<PcmFrame> frame(decoder.makePcmFrame(n, 0));
            QCOMPARE(frame ? frame->size() : 0, s.frameSize);
            framed += s.frameSize;
            QCOMPARE(decoder.carryLength(), s.carry);
            QCOMPARE(decoder.carry(), decoded.mid(framed));
        }
    }

    void resyncStates()
    {
        StreamRing ring;
        StreamThread thread(&ring);
        struct Step
        {
            bool video, key;
            qint64 ts;
            bool admitted;
            int state;
        };
        QVERIFY(thread.admitPacket(true, true, 1000));
        thread.resync();
        QCOMPARE(thread.syncState(), int(StreamThread::SkipUntilBreak));
        const Step steps[] = {
            { true, true, 1066, false, StreamThread::SkipUntilBreak }, // no break yet, even a key frame
            { false, false, 9000, false, StreamThread::SkipUntilBreak }, // audio never breaks
            { true, false, 1133, false, StreamThread::SkipUntilBreak },
            { true, false, 60000, false, StreamThread::WaitKeyFrame }, // > 1 s: the seek landed
            { false, false, 60010, false, StreamThread::WaitKeyFrame }, // audio waits for the key frame
            { true, false, 60066, false, StreamThread::WaitKeyFrame },
            { true, true, 60133, true, StreamThread::Normal },
            { false, false, 60140, true, StreamThread::Normal },
            { true, false, 60200, true, StreamThread::Normal },
        };
        for (const Step &s : steps) {
            QCOMPARE(thread.admitPacket(s.video, s.key, s.ts), s.admitted);
            QCOMPARE(thread.syncState(), s.state);
        }
        // A jump backwards counts as well.
        thread.resync();
        QVERIFY(!thread.admitPacket(true, false, 1000));
        QCOMPARE(thread.syncState(), int(StreamThread::WaitKeyFrame));
    }

    void openingFailures_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::newRow("matroska without video") << matroskaAudioOnly(10);
        QTest::newRow("neither format") << QByteArray(4096, '\x42');
    }
    void openingFailures()
    {
        QFETCH(QByteArray, stream);
        OxaPlayer player;
        player.setAudioEnabled(false);
        put(*player.ring(), stream);
        QSignalSpy error(&player, &OxaPlayer::player_error);
        player.startDecoding();
        QTRY_COMPARE(error.count(), 1);
        player.stop();
        QCOMPARE(error.count(), 1);
    }

    void matroskaStreamDecodes()
    {
        const QVector<H264Packet> video = H264Fixture::encode(176, 144, 20, 10);
        StreamRing ring;
        put(ring, matroska(video, 176, 144));
        StreamThread thread(&ring);
        QSignalSpy ended(&thread, &StreamThread::stream_ended);
        thread.start();
        // The demuxer holds its last packet until the stream ends.
        QTRY_VERIFY(thread.queuedVideo() >= 18);
        ring.close();
        QTRY_COMPARE(ended.count(), 1);
        StreamThread::VideoEntry entry;
        qint64 previous = -1;
        while (thread.popVideo(&entry)) {
            QCOMPARE(entry.picture->width, 176);
            QVERIFY(entry.timestampMs > previous);
            previous = entry.timestampMs;
            delete entry.picture;
        }
    }

    void stopReleasesAWaitingDecoder()
    {
        // Nothing ever arrives; the ring stays open. stop() must still end
        // the thread (the player replaces decoders this way), as stopped,
        // not as a stream that failed to open.
        StreamRing ring;
        StreamThread thread(&ring);
        QSignalSpy ended(&thread, &StreamThread::stream_ended);
        QSignalSpy error(&thread, &StreamThread::signal_error);
        thread.start();
        QTest::qWait(20);
        thread.stop();
        QVERIFY(thread.wait(1000));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), int(StreamThread::Stopped));
        QCOMPARE(error.count(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_Decoder)
#include "tst_decoder.moc"
