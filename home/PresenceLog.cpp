/*
 * Keeps each camera's presence changes in a small text file. entries reads at most k_maxFileBytes
 * of it and keeps only the lines that fully match the entry pattern. record appends one new line
 * to those, drops the oldest beyond k_maxEntries and writes the whole list back through
 * PictureFile::writePrivate. Both turn away a camera id that AlarmServer::isPlainName refuses
 * before any path is built from it.
 */
#include "PresenceLog.h"

#include "AlarmServer.h"
#include "AppPaths.h"
#include "PictureFile.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString k_online = QStringLiteral("online");
const QString k_offline = QStringLiteral("offline");
// Enough for a few years of changes; a larger file is not ours.
constexpr qint64 k_maxFileBytes = 64 * 1024;

bool isEntry(const QString &line)
{
    static const QRegularExpression form(
        QStringLiteral("^\\d{8}_\\d{6}_\\d{3}/\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} (online|offline)$"));
    return form.match(line).hasMatch();
}

} // namespace

namespace PresenceLog {

QString path(const QString &cameraId)
{
    return QStringLiteral("%1/%2_presence.log").arg(AppPaths::dataRoot(), cameraId);
}

QStringList entries(const QString &cameraId)
{
    if (!AlarmServer::isPlainName(cameraId))
        return {};
    QFile file(path(cameraId));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // A file cut at the byte limit ends in a partial line, and the split also leaves an empty
    // piece after the final newline; neither matches the pattern, so both are dropped.
    const QStringList lines = QString::fromUtf8(file.read(k_maxFileBytes)).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (isEntry(line))
            out << line;
    return out;
}

bool record(const QString &cameraId, bool online, const QDateTime &when)
{
    if (!AlarmServer::isPlainName(cameraId)) {
        qWarning().noquote() << "presence log: not a plain camera id:" << cameraId;
        return false;
    }
    QStringList all = entries(cameraId);
    all << QStringLiteral("%1/%2 %3")
               .arg(when.toUTC().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz")),
                    when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), online ? k_online : k_offline);
    // With 100 entries kept and one added, the list holds 101 and only the single oldest is
    // erased.
    if (all.size() > k_maxEntries)
        all.erase(all.begin(), all.end() - k_maxEntries);
    const QString error = PictureFile::writePrivate((all.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                                                    path(cameraId));
    if (!error.isEmpty())
        qWarning().noquote() << "presence log: cannot write" << path(cameraId) << error;
    return error.isEmpty();
}

bool isOnline(const QString &entry)
{
    // The leading space keeps an "offline" entry from matching, since its "online" follows an 'f'.
    return entry.endsWith(QLatin1Char(' ') + k_online);
}

} // namespace PresenceLog
