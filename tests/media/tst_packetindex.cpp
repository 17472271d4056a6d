// Net_Packet indices that jump far from the stream's: one connection of a
// view must not be able to make the other's genuine packets look old.
#include "MediaStreams.h"
#include "PacketAssembler.h"

#include <QtTest>

using namespace MediaStreams;

namespace {

using Steps = IndexSteps; // (connection, Net_Packet index)

constexpr quint32 k_far = 0xFFFFFF00u;

// count packets on one connection from index `first` on.
Steps run(int connection, quint32 first, int count)
{
    Steps steps;
    for (int i = 0; i < count; ++i)
        steps.append({ connection, first + quint32(i) });
    return steps;
}

// Interleaves two runs, one packet of each in turn.
Steps interleave(const Steps &a, const Steps &b)
{
    Steps out;
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        if (i < a.size())
            out.append(a[i]);
        if (i < b.size())
            out.append(b[i]);
    }
    return out;
}

QVector<quint32> indices(quint32 first, int count)
{
    QVector<quint32> out;
    for (int i = 0; i < count; ++i)
        out.append(first + quint32(i));
    return out;
}

} // namespace

class tst_PacketIndex : public QObject
{
    Q_OBJECT
private slots:
    void farIndices_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QVector<quint32>>("written");
        const int n = 3 * PacketAssembler::k_rebasePackets;

        QTest::newRow("one far packet on the other connection")
            << run(0, 1, 3) + Steps { { 1, k_far } } + run(0, 4, n) << indices(1, 3 + n);
        QTest::newRow("a far run on the other connection while the stream flows")
            << run(0, 1, 3) + interleave(run(1, k_far, n), run(0, 4, n)) << indices(1, 3 + n);
        QTest::newRow("a far run that starts first, then the stream")
            << Steps { { 0, 1 } } + interleave(run(1, k_far, n), run(0, 2, n)) << indices(1, 1 + n);
        QTest::newRow("a far packet behind")
            << run(0, 0x20000000u, 3) + Steps { { 1, 5 } } + run(0, 0x20000003u, 3) << indices(0x20000000u, 6);

        // Genuine changes of the count, with nobody else writing: the
        // stream follows them once they held for a while.
        const int k = PacketAssembler::k_rebasePackets;
        QTest::newRow("the sender restarts its count")
            << run(0, 0x30000000u, 4) + run(0, 1, n) << indices(0x30000000u, 4) + indices(k, n - k + 1);
        QTest::newRow("the only connection left jumps ahead")
            << run(0, 1, 4) + run(1, 0x40000000u, n) << indices(1, 4) + indices(0x40000000u + quint32(k) - 1, n - k + 1);
        QTest::newRow("the first packet sets the count")
            << run(0, 0x50000000u, 4) << indices(0x50000000u, 4);
        QTest::newRow("a near jump ahead is taken at once")
            << run(0, 1, 2) + run(0, 1000, 2) << QVector<quint32> { 1, 2, 1000, 1001 };
    }
    void farIndices()
    {
        QFETCH(Steps, steps);
        QFETCH(QVector<quint32>, written);
        const std::optional<QVector<quint32>> got = mergePair(steps);
        QVERIFY(got);
        QCOMPARE(*got, written);
    }
};

QTEST_GUILESS_MAIN(tst_PacketIndex)
#include "tst_packetindex.moc"
