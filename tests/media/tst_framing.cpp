// Transport framing: detection, resynchronisation, merging of the two
// receivers of a pair, several packets per block.
#include "LogCounter.h"
#include "MediaStreams.h"
#include "PacketAssembler.h"
#include "StreamRing.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

using namespace MediaStreams;

namespace {

using Steps = IndexSteps;

QByteArray payload(int i, int size = 40)
{
    return QByteArray(size, char('a' + i % 26));
}

// Feeds data in blocks of the given size (0: all at once).
void feedInBlocks(PacketAssembler &assembler, const QByteArray &data, int block)
{
    if (block <= 0)
        block = data.size();
    for (int at = 0; at < data.size(); at += block)
        QCOMPARE(assembler.feedBytes(data.constData() + at, qMin(block, data.size() - at)),
                 qMin(block, data.size() - at));
}

} // namespace

class tst_Framing : public QObject
{
    Q_OBJECT
private slots:
    void detection_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("passThrough");
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray p0 = payload(0), p1 = payload(1);
        const QByteArray raw = QByteArray("\x1a\x45\xdf\xa3 plain matroska bytes that are not framed");
        QTest::newRow("net packet") << netPacket(1, p0) + netPacket(2, p1) << false
                                    << int(PacketAssembler::NetPacket) << p0 + p1;
        QTest::newRow("stamped packet") << stampedPacket(p0, 7) + stampedPacket(p1, 8) << false
                                        << int(PacketAssembler::StampedPacket) << p0 + p1;
        QTest::newRow("unframed, first of a pair") << raw << true << int(PacketAssembler::Unframed) << raw;
        QTest::newRow("unframed, second of a pair") << raw << false << int(PacketAssembler::Unframed)
                                                    << QByteArray();
    }
    void detection()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, passThrough);
        QFETCH(int, format);
        QFETCH(QByteArray, expected);
        StreamRing ring;
        PacketAssembler assembler(&ring, passThrough);
        // Fewer than 16 bytes decide nothing.
        feedInBlocks(assembler, stream.left(15), 0);
        QVERIFY(!assembler.formatKnown());
        feedInBlocks(assembler, stream.mid(15), 0);
        QVERIFY(assembler.formatKnown());
        QCOMPARE(int(assembler.format()), format);
        QCOMPARE(drain(ring), expected);
        // Detected once for the assembler's life: a later framed head does not
        // change the format.
        if (format == PacketAssembler::Unframed) {
            feedInBlocks(assembler, netPacket(1, payload(3)), 0);
            QCOMPARE(int(assembler.format()), format);
        }
    }

    void resynchronisation_data()
    {
        QTest::addColumn<bool>("stamped");
        QTest::addColumn<int>("block");
        for (int block : { 0, 5, 1 }) {
            QTest::addRow("net packet, blocks of %d", block) << false << block;
            QTest::addRow("stamped packet, blocks of %d", block) << true << block;
        }
    }
    void resynchronisation()
    {
        QFETCH(bool, stamped);
        QFETCH(int, block);
        auto frame = [&](int i) { return stamped ? stampedPacket(payload(i), i) : netPacket(quint32(i + 1), payload(i)); };
        const QByteArray garbage("garbage that carries no magic at all, 45 bytes");
        const QByteArray stream = frame(0) + garbage + frame(1) + frame(2);
        LogCounter log;
        StreamRing ring;
        PacketAssembler assembler(&ring, true);
        feedInBlocks(assembler, stream, block);
        QCOMPARE(drain(ring), payload(0) + payload(1) + payload(2));
        QCOMPARE(log.count(QStringLiteral("@@@@@@@@@@@@@!!!!!!!!!!!!!!!! error header!!!!!")), 1);
        QCOMPARE(log.count(stamped ? QStringLiteral("sync StampedPacket Head again")
                                   : QStringLiteral("sync Net_Packet Head again")),
                 1);
    }

    void oversizedStampedHeadIsSkipped()
    {
        // A head that claims more than the assembly buffer can hold would
        // never complete; the stream must go on behind it.
        QByteArray bad = stampedPacket(QByteArray(8, 'x'));
        qToLittleEndian<quint32>(0x7FFFFFF0u, reinterpret_cast<uchar *>(bad.data()) + 4);
        StreamRing ring;
        PacketAssembler assembler(&ring, true);
        feedInBlocks(assembler, stampedPacket(payload(0)) + bad + stampedPacket(payload(1)), 7);
        QCOMPARE(drain(ring), payload(0) + payload(1));
    }

    void pairWritesEachIndexOnce()
    {
        // Both connections of a pair carry the same packets, with different
        // timing; the shared expected index lets each through once.
        QByteArray stream;
        QByteArray expected;
        for (int i = 0; i < 12; ++i) {
            stream += netPacket(quint32(i + 1), payload(i, 30 + i));
            expected += payload(i, 30 + i);
        }
        StreamRing ring;
        PacketAssembler first(&ring, true);
        PacketAssembler second(&ring, false);
        auto chunk = [&](PacketAssembler &a, int at) {
            a.feedBytes(stream.constData() + at, qMin(23, stream.size() - at));
        };
        int secondAt = 0;
        for (int at = 0; at < stream.size(); at += 23) {
            chunk(first, at);
            if (at >= 46) {
                chunk(second, secondAt);
                secondAt += 23;
            }
        }
        for (; secondAt < stream.size(); secondAt += 23)
            chunk(second, secondAt);
        QCOMPARE(drain(ring), expected);
        QMutexLocker lock(ring.mutex());
        QCOMPARE(ring.expectedIndex(), 13u);
    }

    void indexAheadIsAcceptedAndLogged()
    {
        LogCounter log;
        StreamRing ring;
        PacketAssembler assembler(&ring, true);
        feedInBlocks(assembler, netPacket(1, payload(0)) + netPacket(5, payload(1)) + netPacket(3, payload(2)), 0);
        // 5 is ahead: taken, and the expected index moves past it (to 6), so
        // 3, which comes after it, is dropped.
        QCOMPARE(drain(ring), payload(0) + payload(1));
        QCOMPARE(log.count(QStringLiteral("unneed mkv index 5 , need 2")), 1);
        QMutexLocker lock(ring.mutex());
        QCOMPARE(ring.expectedIndex(), 6u);
    }

    // The two connections of a pair after one of them lost packets: what
    // reaches the ring may miss indices but is never out of order and never
    // has one twice. Each step is one whole packet on one connection.
    void pairMergeAfterAJump_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QVector<quint32>>("written"); // empty: only the order is checked
        Steps late;
        for (quint32 i : { 1, 2, 5, 6, 7 })
            late.append({ 0, i });
        for (quint32 i = 1; i <= 7; ++i)
            late.append({ 1, i });
        QTest::newRow("lost on the first, all of it late on the second") << late << QVector<quint32> { 1, 2, 5, 6, 7 };
        const Steps interleaved { { 0, 1 }, { 1, 1 }, { 0, 2 }, { 1, 2 }, { 0, 5 }, { 1, 3 }, { 0, 6 },
                                  { 1, 4 }, { 0, 7 }, { 1, 5 }, { 0, 8 }, { 1, 6 }, { 1, 7 }, { 1, 8 } };
        QTest::newRow("interleaved, the second behind") << interleaved << QVector<quint32> { 1, 2, 5, 6, 7, 8 };
        // Both connections lose packets at random and arrive in a random
        // interleaving.
        for (int seed = 1; seed <= 20; ++seed) {
            QRandomGenerator random { quint32(seed) };
            QVector<quint32> on[2];
            for (quint32 i = 1; i <= 200; ++i)
                for (auto &connection : on)
                    if (random.bounded(10) != 0)
                        connection.append(i);
            Steps steps;
            int at[2] = { 0, 0 };
            while (at[0] < on[0].size() || at[1] < on[1].size()) {
                int c = int(random.bounded(2));
                if (at[c] == on[c].size())
                    c = 1 - c;
                steps.append({ c, on[c].at(at[c]++) });
            }
            QTest::addRow("random losses, seed %d", seed) << steps << QVector<quint32>();
        }
    }
    void pairMergeAfterAJump()
    {
        QFETCH(Steps, steps);
        QFETCH(QVector<quint32>, written);
        const std::optional<QVector<quint32>> merged = mergePair(steps);
        QVERIFY(merged);
        const QVector<quint32> &indices = *merged;
        for (int i = 1; i < indices.size(); ++i)
            QVERIFY2(indices[i] > indices[i - 1],
                     qPrintable(QStringLiteral("%1 after %2").arg(indices[i]).arg(indices[i - 1])));
        if (!written.isEmpty())
            QCOMPARE(indices, written);
    }

    void severalPacketsInOneBlock()
    {
        QByteArray stream, expected;
        for (int i = 0; i < 40; ++i) {
            stream += netPacket(quint32(i + 1), payload(i, 10 + i * 7));
            expected += payload(i, 10 + i * 7);
        }
        StreamRing ring;
        PacketAssembler assembler(&ring, true);
        // One block ends inside a head, the next completes it.
        feedInBlocks(assembler, stream.left(stream.size() / 2 + 3), 0);
        feedInBlocks(assembler, stream.mid(stream.size() / 2 + 3), 0);
        QCOMPARE(drain(ring), expected);
        QCOMPARE(assembler.fill(), 0);
    }

    void fullRingTruncatesAndWindowShrinks()
    {
        StreamRing ring(QString(), 100);
        PacketAssembler assembler(&ring, true);
        int window = 0;
        assembler.writeWindow(&window);
        QCOMPARE(window, 100);
        const QByteArray raw(150, 'r');
        QCOMPARE(assembler.feedBytes(raw.constData(), raw.size()), 100);
        QCOMPARE(ring.used(), 100);
        assembler.writeWindow(&window);
        QVERIFY(window < 1);
    }
};

QTEST_GUILESS_MAIN(tst_Framing)
#include "tst_framing.moc"
