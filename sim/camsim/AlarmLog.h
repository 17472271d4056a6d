#pragma once

#include <QDateTime>
#include <QString>

// The camera's alarm record on the service's picture server, below
//   <pictureDir>/camera_image/<id>/
// "alarm.log": a 4-byte head (the number of records, big-endian), then one
// 256-byte record per alarm, oldest first: UTF-8 text "<stem>/<time> <device>"
// padded with NUL bytes. Beside it ten JPEG pictures per alarm,
// "<stem>_0.jpg" to "<stem>_9.jpg".
namespace AlarmLog {

constexpr int k_headBytes = 4;
constexpr int k_recordBytes = 256;
constexpr int k_pictures = 10;
constexpr int k_maxRecords = 100;   // older alarms and their pictures go

// The stem of an alarm raised at `when`: "yyyyMMdd_hhmmss_zzz" in UTC, so
// that stems sort as the alarms happened.
QString stem(const QDateTime &when);

// Writes the ten pictures of an alarm (frames of the test picture with the
// time), then appends its record to the log; the log is replaced by a
// rename, so a reader gets a whole log. False with the reason otherwise.
bool record(const QString &pictureDir, const QString &cameraId, const QString &device, const QDateTime &when,
            QString *error);

} // namespace AlarmLog
