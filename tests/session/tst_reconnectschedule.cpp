// The back-off of a lost session: doubling from 0.5 s to 30 s, shortened
// by jitter but never lengthened, and back to the start after a reset.
#include "ReconnectSchedule.h"

#include <QTest>

class TestReconnectSchedule : public QObject
{
    Q_OBJECT

private slots:
    void doublesToTheCeiling_data();
    void doublesToTheCeiling();
    void resetStartsOver();
};

void TestReconnectSchedule::doublesToTheCeiling_data()
{
    QTest::addColumn<double>("random");
    QTest::addColumn<QList<int>>("delays");
    QTest::newRow("no jitter") << 0.0
                               << QList<int>{500, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    QTest::newRow("most jitter") << 0.9999
                                 << QList<int>{375, 750, 1500, 3000, 6000, 12000, 22501, 22501, 22501};
    QTest::newRow("half") << 0.5 << QList<int>{438, 875, 1750, 3500, 7000, 14000, 26250, 26250, 26250};
}

void TestReconnectSchedule::doublesToTheCeiling()
{
    QFETCH(double, random);
    QFETCH(QList<int>, delays);
    ReconnectSchedule schedule(ReconnectSchedule::Policy(), [random] { return random; });
    QList<int> got;
    for (int i = 0; i < delays.size(); ++i)
        got << schedule.nextDelayMs();
    QCOMPARE(got, delays);
}

void TestReconnectSchedule::resetStartsOver()
{
    ReconnectSchedule schedule(ReconnectSchedule::Policy(), [] { return 0.0; });
    for (int i = 0; i < 100; ++i)
        schedule.nextDelayMs();   // far past the ceiling: no overflow
    QCOMPARE(schedule.nextDelayMs(), 30000);
    schedule.reset();
    QCOMPARE(schedule.nextDelayMs(), 500);
    QCOMPARE(schedule.attempts(), 1);
}

QTEST_GUILESS_MAIN(TestReconnectSchedule)
#include "tst_reconnectschedule.moc"
