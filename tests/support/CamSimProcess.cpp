/*
 * Runs a simulator child process for tests and reads back what it leaves on disk. start writes the
 * password to an owner-only file, builds the arguments from a ServiceStack and launches the child
 * with its output merged. waitOnline watches that output for new "camsim: online" markers, and
 * stop ends the child. writeState, stateSection and commands work on the JSON state file at
 * statePath() and the line-per-object log at logPath().
 */
#include "CamSimProcess.h"

#include "ServiceStack.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

CamSimProcess::CamSimProcess()
{
    // Merging stderr into stdout puts both streams into the one buffer that output() and
    // waitOnline read.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

CamSimProcess::~CamSimProcess()
{
    stop();
}

QString CamSimProcess::program()
{
    return QStringLiteral(ORVANE_BIN_DIR "/orvane-camsim");
}

bool CamSimProcess::start(const ServiceStack &stack, const QString &user, const QString &password,
                          const QStringList &extraArguments)
{
    // The password goes in a file only this user may read, not on the
    // command line.
    QFile passwordFile(passwordPath());
    // If the file cannot be opened, restricted or written, start returns false before any process
    // is launched.
    if (!passwordFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !passwordFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || passwordFile.write(password.toUtf8() + '\n') < 0)
        return false;
    passwordFile.close();
    m_process.setProcessEnvironment(stack.processEnvironment());
    // With the service running, the preview relay writes where it serves.
    QStringList arguments = extraArguments;
    const QString pictureDir = stack.value(QStringLiteral("ORVANE_PICTURE_DIR"));
    // When the stack has no picture directory the argument is left out; otherwise it is placed
    // ahead of the caller's extra arguments.
    if (!pictureDir.isEmpty())
        arguments.prepend(QStringLiteral("--picture-dir=") + pictureDir);
    m_process.start(program(), QStringList{QStringLiteral("--server"), QStringLiteral("127.0.0.1"),
                                           QStringLiteral("--port"), QString::number(stack.xmppPort()),
                                           QStringLiteral("--jid"), user + QLatin1Char('@') + stack.domain(),
                                           QStringLiteral("--password-file"), passwordPath(),
                                           QStringLiteral("--ca"), stack.caFile(),
                                           QStringLiteral("--state"), statePath(),
                                           QStringLiteral("--log"), logPath()}
                                   + arguments);
    // Returns false if the child has not started within 5 seconds.
    return m_process.waitForStarted(5000);
}

QString CamSimProcess::describe(const QJsonObject &command)
{
    const QString url = command.value(QStringLiteral("params")).toObject().value(QStringLiteral("url")).toString();
    // trimmed removes the joining space when there is no url, so action "x" with no url gives "x".
    return (command.value(QStringLiteral("action")).toString() + QLatin1Char(' ') + url).trimmed();
}

QString CamSimProcess::output()
{
    // readAll drains the pipe, so each read is appended to m_output and every call returns the
    // whole history so far.
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}

bool CamSimProcess::waitOnline(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Comparing the count with m_onlineSeen reports only markers not seen before. With one
        // marker already consumed and two now present, it returns true and stores 2, so a later
        // reconnect is caught.
        const int seen = output().count(QLatin1String("camsim: online"));
        if (seen > m_onlineSeen) {
            m_onlineSeen = seen;
            return true;
        }
        if (m_process.state() == QProcess::NotRunning)
            return false;
        // The wait is clamped to between 1 and 200 ms, so the deadline and the process state are
        // rechecked often.
        m_process.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(200, deadline.remainingTime()))));
    }
    return false;
}

void CamSimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // terminate asks the child to exit; kill is used only if it has not finished within 3 seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool CamSimProcess::writeState(const QJsonObject &state) const
{
    QFile f(statePath());
    const QByteArray bytes = QJsonDocument(state).toJson();
    // Succeeds only if the whole serialized document is written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QJsonValue CamSimProcess::stateSection(const QString &name) const
{
    QFile f(statePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A missing file, invalid JSON or an absent key all give an undefined value.
    return QJsonDocument::fromJson(f.readAll()).object().value(name);
}

QVector<QJsonObject> CamSimProcess::commands() const
{
    QVector<QJsonObject> out;
    QFile f(logPath());
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        // Each line is parsed on its own, and lines that are not JSON objects, such as blank or
        // partial ones, are skipped.
        const QJsonDocument line = QJsonDocument::fromJson(f.readLine());
        if (line.isObject())
            out.append(line.object());
    }
    return out;
}
