#pragma once

#include <QDateTime>
#include <QString>

// Names and folders of snapshots and local recordings.
namespace CaptureFiles {

// The camera's folder below an account folder (native, ending in a
// separator), created with its parents when missing, each folder made
// private to the user (0700). Empty when it cannot be made.
QString cameraFolder(const QString &accountDir, const QString &cameraId);
// "LIVE_yyyy_MM_dd_hh_mm_ss" of a local time.
QString liveStem(const QDateTime &when);
// "Record_" and a playback position ("yyyy/MM/dd hh:mm:ss") with " ", "/"
// and ":" made "_".
QString playbackStem(const QString &position);
// folder + stem + suffix, or with "_2", "_3"... before the suffix when a
// file of that name exists already: two captures in one second keep both.
QString uniquePath(const QString &folder, const QString &stem, const QString &suffix);

} // namespace CaptureFiles
