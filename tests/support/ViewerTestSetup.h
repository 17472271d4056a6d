#pragma once

#include "CamSimProcess.h"
#include "FreePorts.h"
#include "LocalDiscovery.h"
#include "ServiceStack.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// What a test of the viewer's window needs before its first window: the
// camera simulator built, the stack up and in this process's environment
// (without the demo's automatic sign-in, discovery kept local), and ports
// of its own for the stream helper's pair. Returns the first port of the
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
    keepDiscoveryLocal();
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

// One test function's own viewer data: the stack's settings in this
// process's environment (no automatic sign-in, a query endpoint that
// refuses at once so that the stack's defaults apply, discovery kept
// local), and a fresh data folder that is also the working folder until
// this goes.
class FreshViewerData
{
public:
    explicit FreshViewerData(const ServiceStack &stack) : m_previousDir(QDir::currentPath())
    {
        stack.exportToEnvironment();
        qunsetenv("ORVANE_DEMO_ACCOUNT");
        qputenv("ORVANE_QUERY_URL", "http://127.0.0.1:9/query");
        keepDiscoveryLocal();
        qputenv("ORVANE_DATA_DIR", m_dir.path().toUtf8());
        QDir::setCurrent(m_dir.path());
    }
    ~FreshViewerData() { QDir::setCurrent(m_previousDir); }
    FreshViewerData(const FreshViewerData &) = delete;
    FreshViewerData &operator=(const FreshViewerData &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QString m_previousDir;
    QTemporaryDir m_dir;
};
