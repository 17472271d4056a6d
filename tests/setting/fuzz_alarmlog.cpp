// The alarm log and the defence schedule text on arbitrary bytes.
#include "AlarmServer.h"
#include "DefenceSchedule.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    // Every entry fits one record and has at least two bytes.
    for (const QString &entry : AlarmServer::entries(bytes)) {
        if (entry.toUtf8().size() > AlarmServer::k_recordBytes * 3 || entry.isEmpty())
            __builtin_trap();
        const QString stem = AlarmServer::stemOf(entry);
        if (AlarmServer::isPlainName(stem) && (stem.contains(QLatin1Char('/')) || stem.contains(QLatin1String(".."))))
            __builtin_trap();
    }
    // Whatever the text, eight rows of one day come out.
    QVector<DefenceRow> rows;
    QString weekdays;
    QString weekends;
    DefenceSchedule::parse(QString::fromUtf8(bytes), &rows, &weekdays, &weekends);
    if (rows.size() != DefenceSchedule::k_rows)
        __builtin_trap();
    for (const DefenceRow &row : rows)
        if (row.start < 0 || row.end >= DefenceSchedule::k_minutesPerDay || row.choice < 0 || row.choice > 4)
            __builtin_trap();
    return 0;
}
