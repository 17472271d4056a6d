/*
 * Works out a camera's zone offset from the hour fields alone.
 */
#include "CameraTime.h"

namespace CameraTime {

int offsetHours(const QDateTime &cameraTime, const QDateTime &utcNow)
{
    int offset = cameraTime.time().hour() - utcNow.toUTC().time().hour();
    // Example: camera at 02:xx and UTC at 22:xx give -20, which becomes +4.
    if (offset >= 13)
        offset -= 24;
    else if (offset < -12)
        offset += 24;
    return offset;
}

} // namespace CameraTime
