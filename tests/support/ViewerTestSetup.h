#pragma once

#include "CamSimProcess.h"
#include "FreePorts.h"
#include "ServiceStack.h"

#include <QDateTime>
#include <QFile>

// What a test of the viewer's window needs before its first window: the
// camera simulator built, the stack up and in this process's environment
// (without the demo's automatic sign-in), and ports of its own for the
// stream helper's pair. Returns the first port of the
// pair, or 0 with the reason in *error.
inline quint16 prepareViewerTest(ServiceStack &stack, QString *error)
{
    if (!QFile::exists(CamSimProcess::program())) {
        *error = QStringLiteral("orvane-camsim is not built");
        return 0;
    }
    if (!stack.start()) {
        *error = stack.errorString();
        return 0;
    }
    stack.exportToEnvironment();
    qunsetenv("ORVANE_DEMO_ACCOUNT");
    const quint16 pair = freePortPair();
    if (pair == 0) {
        *error = QStringLiteral("no free local ports");
        return 0;
    }
    return pair;
}

// The camera's name ("GMT+8", "GMT-5", "GMT+0") of the whole-hour zone
// `hoursAhead` hours ahead of this computer's, measured as the window does
// (local hour minus UTC hour) and wrapped into -12..+12.
inline QString zoneAheadOfComputer(int hoursAhead)
{
    const QDateTime now = QDateTime::currentDateTime();
    int hours = now.time().hour() - now.toUTC().time().hour() + hoursAhead;
    while (hours > 12)
        hours -= 24;
    while (hours < -12)
        hours += 24;
    return QStringLiteral("GMT%1%2").arg(hours >= 0 ? QStringLiteral("+") : QString()).arg(hours);
}
