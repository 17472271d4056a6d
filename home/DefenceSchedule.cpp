/*
 * Checks, writes and reads the weekly defence schedule. validate() marks each row's minutes in one
 * bitmap per day group, build() and parse() turn rows to and from the wire text, and the small
 * helpers convert times, scene numbers and day sets for both.
 */
#include "DefenceSchedule.h"

#include <QBitArray>
#include <QStringList>

namespace DefenceSchedule {

namespace {

// "HH:MM" of one day, or -1.
int minuteOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2 || parts.at(0).size() != 2 || parts.at(1).size() != 2)
        return -1;
    bool okHour = false;
    bool okMinute = false;
    const int hour = parts.at(0).toInt(&okHour);
    const int minute = parts.at(1).toInt(&okMinute);
    if (!okHour || !okMinute || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return -1;
    // "08:30" gives 510; "8:30" fails because each part must be two characters.
    return hour * 60 + minute;
}

} // namespace

Verdict validate(const QVector<DefenceRow> &rows)
{
    QBitArray claimed[2] = {QBitArray(k_minutesPerDay), QBitArray(k_minutesPerDay)};
    for (int i = 0; i < rows.size() && i < k_rows; ++i) {
        const DefenceRow &row = rows.at(i);
        if (row.start > row.end)
            return {Fault::StartAfterEnd, i};
        // Rows 0-3 share the first bitmap and rows 4-7 the second. Row 0 at 480-720 and row 1 at
        // 660-780 meet at minute 660, so row 1 is the Collision.
        QBitArray &map = claimed[i / k_groupRows];
        for (int m = row.start; m < row.end; ++m) {
            if (map.testBit(m))
                return {Fault::Collision, i};
            map.setBit(m);
        }
    }
    return {};
}

QString timeText(int minute)
{
    // Minute 510 gives "08:30".
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

QString build(const QVector<DefenceRow> &rows, const QString &weekdays, const QString &weekends)
{
    QStringList entries;
    for (int i = 0; i < rows.size() && i < k_rows; ++i) {
        const DefenceRow &row = rows.at(i);
        // Row 0 with days "12345", from 480 to 1080 in Go Out, gives "12345-08:00-18:00-9-0".
        entries << QStringLiteral("%1-%2-%3-%4-%5")
                       .arg(i < k_groupRows ? weekdays : weekends, timeText(row.start), timeText(row.end))
                       .arg(situationOf(row.choice))
                       .arg(i);
    }
    return entries.join(QLatin1Char('/'));
}

void parse(const QString &text, QVector<DefenceRow> *rows, QString *weekdays, QString *weekends)
{
    // Rows are sized to 8 first so any valid id indexes them, and rows that no entry names keep
    // what they held. A later entry with the same id overwrites an earlier one, and each group's
    // day set comes from its last valid entry.
    rows->resize(k_rows);
    for (const QString &entry : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QStringList f = entry.split(QLatin1Char('-'));
        if (f.size() != 5)
            continue;
        bool okId = false;
        bool okSituation = false;
        const int id = f.at(4).toInt(&okId);
        const int choice = choiceOf(f.at(3).toInt(&okSituation));
        const int start = minuteOf(f.at(1));
        const int end = minuteOf(f.at(2));
        if (!okId || id < 0 || id >= k_rows || !okSituation || choice < 0 || start < 0 || end < 0)
            continue;
        (*rows)[id] = DefenceRow{start, end, choice};
        *(id < k_groupRows ? weekdays : weekends) = cleanDays(f.at(0));
    }
}

int situationOf(int choice)
{
    return choice == k_goOutChoice ? k_goOutSituation : choice;
}

int choiceOf(int situation)
{
    if (situation == k_goOutSituation)
        return k_goOutChoice;
    // Situations 0-4 pass through as they are and 9 becomes 4; any other, such as 5, gives -1.
    return situation >= 0 && situation <= k_goOutChoice ? situation : -1;
}

QString cleanDays(const QString &text)
{
    QString days;
    for (QChar d = QLatin1Char('0'); d <= QLatin1Char('6'); d = QChar(d.unicode() + 1))
        if (text.contains(d))
            days += d;
    return days;
}

} // namespace DefenceSchedule
