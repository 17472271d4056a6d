#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// When a camera went offline and came back, as the viewer saw it: the
// alarm record lists these beside the camera's alarms.
//
// One file per camera in the data root, "<id>_presence.log", readable by
// the user alone: one line per change, oldest first,
//   "<stem>/<yyyy-MM-dd hh:mm:ss> online" or "... offline"
// where the stem is the time in UTC as the alarms' stems are
// ("yyyyMMdd_hhmmss_zzz"), so that both sort together. The newest
// k_maxEntries are kept; the file is replaced whole on every change.
namespace PresenceLog {

constexpr int k_maxEntries = 100;

QString path(const QString &cameraId);
// Adds a change; false (with a warning) when the camera id is not a plain
// name or the file cannot be written.
bool record(const QString &cameraId, bool online, const QDateTime &when = QDateTime::currentDateTime());
// The entries, oldest first; lines that are not entries are skipped.
QStringList entries(const QString &cameraId);
// Whether an entry says the camera came online (else it went offline).
bool isOnline(const QString &entry);

} // namespace PresenceLog
