// The weekly defence schedule: the minute-map check of the rows, the wire
// text built from them, and the camera's text read back into them.
#include "DefenceSchedule.h"

#include <QtTest>

// Declared so that Fault and DefenceRow can serve as QTest data columns.
Q_DECLARE_METATYPE(DefenceSchedule::Fault)
Q_DECLARE_METATYPE(DefenceRow)

namespace {

// Minutes since midnight. For example, at(8, 5) is 485 and at(23, 59) is 1439.
int at(int hour, int minute)
{
    return hour * 60 + minute;
}

// Eight rows, all empty (00:00-00:00, "Cancel"), with some set.
QVector<DefenceRow> rowsWith(const QMap<int, DefenceRow> &set)
{
    // Starts from k_rows default rows; each key of set then replaces the row at that index.
    QVector<DefenceRow> rows(DefenceSchedule::k_rows);
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        rows[it.key()] = it.value();
    return rows;
}

} // namespace

class TestDefenceSchedule : public QObject
{
    Q_OBJECT

private slots:
    void validate_data()
    {
        using F = DefenceSchedule::Fault;
        QTest::addColumn<QVector<DefenceRow>>("rows");
        QTest::addColumn<F>("fault");
        QTest::addColumn<int>("row");
        QTest::newRow("all empty") << rowsWith({}) << F::None << -1;
        // Rows 0 to 3 take the weekday set and rows 4 to 7 the weekend set. Only rows in the same
        // set are checked against each other.
        QTest::newRow("weekday rows apart") << rowsWith({{0, {at(8, 0), at(12, 0), 1}}, {1, {at(12, 0), at(18, 0), 2}}})
                                            << F::None << -1;
        // An end of 12:01 and a start of 12:00 share one minute. The collision is reported at the
        // later row, 2.
        QTest::newRow("weekday rows overlap by a minute")
            << rowsWith({{0, {at(8, 0), at(12, 1), 1}}, {2, {at(12, 0), at(18, 0), 2}}}) << F::Collision << 2;
        QTest::newRow("weekend rows overlap")
            << rowsWith({{4, {at(22, 0), at(23, 59), 2}}, {7, {at(23, 0), at(23, 30), 1}}}) << F::Collision << 7;
        QTest::newRow("weekday and weekend may overlap")
            << rowsWith({{0, {at(8, 0), at(18, 0), 4}}, {4, {at(8, 0), at(18, 0), 3}}}) << F::None << -1;
        // A row whose start equals its end claims no minutes, so it may lie inside another row.
        QTest::newRow("start equal to end claims nothing")
            << rowsWith({{0, {at(8, 0), at(18, 0), 4}}, {1, {at(9, 0), at(9, 0), 1}}}) << F::None << -1;
        QTest::newRow("start after end") << rowsWith({{3, {at(18, 0), at(8, 0), 1}}}) << F::StartAfterEnd << 3;
        // Rows 0 and 2 also collide, but row 1's fault comes first in row order and is the one
        // reported.
        QTest::newRow("the first fault in row order")
            << rowsWith({{1, {at(10, 0), at(9, 0), 1}}, {0, {at(8, 0), at(12, 0), 1}}, {2, {at(8, 0), at(9, 0), 1}}})
            << F::StartAfterEnd << 1;
        // An end of 23:59 claims up to 23:58: a row from 23:59 to 23:59 meets it.
        QTest::newRow("23:59 keeps its last minute free")
            << rowsWith({{0, {at(0, 0), at(23, 59), 1}}, {1, {at(23, 59), at(23, 59), 2}}}) << F::None << -1;
    }
    void validate()
    {
        QFETCH(QVector<DefenceRow>, rows);
        QFETCH(DefenceSchedule::Fault, fault);
        QFETCH(int, row);
        const DefenceSchedule::Verdict verdict = DefenceSchedule::validate(rows);
        QCOMPARE(verdict.fault, fault);
        // When there is no fault, row is -1.
        QCOMPARE(verdict.row, row);
    }

    void buildsTheWireText()
    {
        const QVector<DefenceRow> rows =
            rowsWith({{0, {at(8, 5), at(18, 0), 4}}, {1, {at(0, 0), at(7, 30), 3}}, {4, {at(22, 0), at(23, 59), 2}}});
        // Each row is written as set-start-end-situation-index, and rows are joined by '/' with
        // none at the end. The "Go Out" choice 4 goes out as 9; choices 3 and 2 and the empty
        // rows' 0 go out unchanged.
        QCOMPARE(DefenceSchedule::build(rows, QStringLiteral("12345"), QStringLiteral("06")),
                 QStringLiteral("12345-08:05-18:00-9-0/12345-00:00-07:30-3-1/12345-00:00-00:00-0-2/"
                                "12345-00:00-00:00-0-3/06-22:00-23:59-2-4/06-00:00-00:00-0-5/"
                                "06-00:00-00:00-0-6/06-00:00-00:00-0-7"));
    }

    void readsTheCameraText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("weekdays");
        QTest::addColumn<QString>("weekends");
        // Rows start as 01:00-02:00 "Custom"; the sets as "12345" and "06".
        QTest::newRow("go out reads back") << "135-08:00-18:00-9-0" << 0 << at(8, 0) << at(18, 0) << 4 << "135" << "06";
        // Row 5 is a weekend row, so its day field replaces the weekend set.
        QTest::newRow("weekend row") << "6-22:00-23:59-2-5" << 5 << at(22, 0) << at(23, 59) << 2 << "12345" << "6";
        // Ids outside 0 to 7 are ignored, and so is a negative id. The row and the sets keep their
        // starting values.
        QTest::newRow("id 8 changes nothing") << "0-08:00-09:00-1-8" << 0 << at(1, 0) << at(2, 0) << 1 << "12345"
                                              << "06";
        QTest::newRow("negative id") << "0-08:00-09:00-1--1" << 0 << at(1, 0) << at(2, 0) << 1 << "12345" << "06";
        // An entry with fewer than five fields, an unknown situation, hour 24 or an unreadable
        // time is ignored as a whole.
        QTest::newRow("four fields") << "0-08:00-09:00-1" << 0 << at(1, 0) << at(2, 0) << 1 << "12345" << "06";
        QTest::newRow("unknown situation") << "0-08:00-09:00-7-0" << 0 << at(1, 0) << at(2, 0) << 1 << "12345"
                                           << "06";
        QTest::newRow("hour 24") << "0-24:00-09:00-1-0" << 0 << at(1, 0) << at(2, 0) << 1 << "12345" << "06";
        QTest::newRow("not a time") << "0-8h-09:00-1-0" << 0 << at(1, 0) << at(2, 0) << 1 << "12345" << "06";
        // Days are cleaned: characters that are not a day from 0 to 6 are dropped and duplicates
        // removed. So "9x5531" becomes "135".
        QTest::newRow("days cleaned") << "9x5531-08:00-09:00-3-1" << 1 << at(8, 0) << at(9, 0) << 3 << "135" << "06";
        // The entry with id 9 is skipped, yet the next entry is still applied, and its day field
        // "0" sets the weekdays.
        QTest::newRow("a bad entry beside a good one")
            << "0-08:00-09:00-1-9/0-10:00-11:00-2-2" << 2 << at(10, 0) << at(11, 0) << 2 << "0" << "06";
    }
    void readsTheCameraText()
    {
        QFETCH(QString, text);
        QFETCH(int, row);
        // Rows start as 01:00-02:00 with choice 1, so an entry that is ignored leaves values that
        // differ from anything the entries carry.
        QVector<DefenceRow> rows(DefenceSchedule::k_rows, DefenceRow{at(1, 0), at(2, 0), 1});
        QString weekdays = QStringLiteral("12345");
        QString weekends = QStringLiteral("06");
        DefenceSchedule::parse(text, &rows, &weekdays, &weekends);
        QCOMPARE(rows.size(), DefenceSchedule::k_rows);
        QTEST(rows.at(row).start, "start");
        QTEST(rows.at(row).end, "end");
        QTEST(rows.at(row).choice, "choice");
        QTEST(weekdays, "weekdays");
        QTEST(weekends, "weekends");
    }

    void roundTrip()
    {
        const QVector<DefenceRow> rows = rowsWith({{0, {at(8, 0), at(18, 0), 4}}, {6, {at(6, 30), at(7, 0), 1}}});
        const QString text = DefenceSchedule::build(rows, QStringLiteral("0246"), QStringLiteral("35"));
        QVector<DefenceRow> back;
        QString weekdays;
        QString weekends;
        // Parsing into an empty vector still yields k_rows rows. Building from them again must
        // give the same text, with the 9 of "Go Out" read back as k_goOutChoice.
        DefenceSchedule::parse(text, &back, &weekdays, &weekends);
        QCOMPARE(DefenceSchedule::build(back, weekdays, weekends), text);
        QCOMPARE(back.at(0).choice, DefenceSchedule::k_goOutChoice);
    }
};

// Only schedule logic is tested, so no QApplication is created.
QTEST_APPLESS_MAIN(TestDefenceSchedule)
#include "tst_defenceschedule.moc"
