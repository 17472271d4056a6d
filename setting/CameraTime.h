#pragma once

#include <QDateTime>
#include <QString>

// The camera's clock as the settings pages see it. The camera keeps UTC
// and a whole-hour zone ("GMT+8"); its local time is only ever compared by
// the hour, so half-hour and quarter-hour zones cannot be expressed and are
// rounded to the hour the camera shows.
namespace CameraTime {

// The DeviceRecord's dev_systime pattern.
inline QString pattern() { return QStringLiteral("MMddhhmmyyyy.ss"); }

// Hours between the camera's shown time and the current UTC time, by the
// hour field only, brought into -12 ... +12 (13 and above wrap to negative,
// below -12 wrap to positive).
int offsetHours(const QDateTime &cameraTime, const QDateTime &utcNow);

} // namespace CameraTime
