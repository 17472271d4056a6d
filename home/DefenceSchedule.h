#pragma once

#include <QString>
#include <QVector>

// The weekly defence schedule: 8 rows of {start, end, scene choice}; rows
// 0-3 apply to the weekday set, rows 4-7 to the weekend set. A day set is a
// text of day digits, 0 = Sunday to 6 = Saturday.
//
// Wire text (both ways): entries joined by "/", each
//   week-begin-end-situation-id      e.g. "12345-08:00-18:00-9-0"
// with begin and end as "HH:MM" and situation the scene choice, "Go Out"
// being 9 on the wire.
struct DefenceRow
{
    int start = 0;    // minute of the day, 0-1439
    int end = 0;
    int choice = 0;   // 0 Cancel, 1 Custom, 2 Sleep, 3 At Home, 4 Go Out
};

namespace DefenceSchedule {

constexpr int k_rows = 8;
constexpr int k_groupRows = 4;
constexpr int k_minutesPerDay = 1440;
constexpr int k_goOutChoice = 4;
constexpr int k_goOutSituation = 9;

enum class Fault { None, StartAfterEnd, Collision };
struct Verdict
{
    Fault fault = Fault::None;
    int row = -1;   // the first row at fault
};

// A row claims the minutes start .. end - 1 of its group's day, so a row
// whose start equals its end claims nothing, and a row ending at "23:59"
// cannot claim that last minute (23:59 is the latest end the editor has).
// Rows of one group may not claim a minute twice; weekday and weekend rows
// do not meet.
Verdict validate(const QVector<DefenceRow> &rows);
QString build(const QVector<DefenceRow> &rows, const QString &weekdays, const QString &weekends);
// Fills the rows named by the entries' ids and the day sets of their
// groups. An entry that is not five fields, has an id outside 0-7, a time
// that is not "HH:MM" of one day or an unknown situation changes nothing.
void parse(const QString &text, QVector<DefenceRow> *rows, QString *weekdays, QString *weekends);

int situationOf(int choice);
// -1 for a situation the schedule does not know.
int choiceOf(int situation);
// The days of a day-set text: digits 0-6, each once, in order.
QString cleanDays(const QString &text);
QString timeText(int minute);

} // namespace DefenceSchedule
