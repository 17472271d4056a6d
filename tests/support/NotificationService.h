#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// The desktop's notification service on the test's private session bus:
// dbusmock's notification daemon, logging every call to a file of its own.
// Stopped when it goes, so that the functions after see none.
class NotificationService
{
public:
    static QString name() { return QStringLiteral("org.freedesktop.Notifications"); }

    ~NotificationService() { stop(5000); }

    bool start(int waitMs)
    {
        QFile::remove(log());
        // dbusmock is Debian's package of the system's Python.
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                      QStringLiteral("notification_daemon"), QStringLiteral("-l"), log()});
        return m_mock.waitForStarted(5000) && QTest::qWaitFor([] { return registered(); }, waitMs);
    }

    bool stop(int waitMs)
    {
        if (m_mock.state() != QProcess::NotRunning) {
            m_mock.terminate();
            m_mock.waitForFinished(waitMs);
        }
        return QTest::qWaitFor([] { return !registered(); }, waitMs);
    }

    static bool registered()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(name()).value();
    }

    // The Notify calls so far, one line of dbusmock's log each.
    QStringList notifyCalls() const
    {
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList calls;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (line.contains(QLatin1String(" Notify ")))
                calls << line;
        return calls;
    }

private:
    QString log() const { return m_dir.filePath(QStringLiteral("notifications.log")); }

    QTemporaryDir m_dir;
    QProcess m_mock;
};
