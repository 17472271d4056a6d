#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

class ServiceStack;

// orvane-camsim as a child process of one test, signed in to a
// ServiceStack as a camera account, with its state file and command log
// in a temporary folder.
class CamSimProcess
{
public:
    CamSimProcess();
    ~CamSimProcess();

    CamSimProcess(const CamSimProcess &) = delete;
    CamSimProcess &operator=(const CamSimProcess &) = delete;

    // Starts the simulator for user@stack-domain; extra arguments follow
    // the connection options.
    bool start(const ServiceStack &stack, const QString &user, const QString &password,
               const QStringList &extraArguments = {});
    // Waits until the simulator has signed in (again) since the last call.
    bool waitOnline(int timeoutMs = 30000);
    void stop();
    qint64 pid() const { return m_process.processId(); }

    QString statePath() const { return m_dir.path() + QStringLiteral("/state.json"); }
    QString passwordPath() const { return m_dir.path() + QStringLiteral("/password"); }
    QString logPath() const { return m_dir.path() + QStringLiteral("/commands.jsonl"); }
    // Writes the state the simulator starts from; call before start().
    bool writeState(const QJsonObject &state) const;
    // One section of the simulator's state file as it is now (undefined
    // when the file or the section is missing).
    QJsonValue stateSection(const QString &name) const;
    // The command log so far, one object per command.
    QVector<QJsonObject> commands() const;
    // One logged command as "action url" ("action" alone without a url).
    static QString describe(const QJsonObject &command);
    // Everything it printed (its diagnostics go to standard error).
    QString output();

    static QString program();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
    int m_onlineSeen = 0;
};
