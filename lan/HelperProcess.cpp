/*
 * Runs one helper program at a time as a child QProcess and reads its status lines. start() first
 * stops the current helper and waits for stopping ones to release their ports. It then launches a
 * new QProcess, which gets the caller's input plus a fresh session key once it runs; startOnPort()
 * adds a port chosen by choosePort(). Replaced helpers stay children of this object, marked by the
 * stopping property, until they end. Their lines and their end still reach lineReceived() and
 * stopped(), while failed() is only emitted for the current helper.
 */
#include "HelperProcess.h"

#include "AppPaths.h"

#include <QDebug>
#include <QDir>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTimer>

namespace {
// Dynamic properties set on a QProcess: stopping marks one told to EXIT, and killed marks one that
// had to be killed; onFinished() reads both.
const char k_stopping[] = "orvaneStopping";
const char k_killed[] = "orvaneKilled";
constexpr int k_handoverMs = 500;
// Longest status line kept while its end has not come (bytes).
constexpr int k_maxLine = 4096;
constexpr int k_sessionKeyBytes = 16;

QByteArray newSessionKey()
{
    // Sixteen random bytes from the system generator, filled as four 32-bit words, give the 32 hex
    // digits of the key line.
    QByteArray key(k_sessionKeyBytes, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(key.data()),
                                         reinterpret_cast<quint32 *>(key.data() + key.size()));
    return key.toHex();
}
} // namespace

HelperProcess::HelperProcess(const QString &name, QObject *parent) : QObject(parent), m_name(name)
{
}

HelperProcess::~HelperProcess()
{
    // The viewer is going away: nothing is left behind, and nobody is told.
    for (QProcess *process : findChildren<QProcess *>()) {
        // Disconnected first, so the kill below reaches no slot of this object while it is being
        // destroyed.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->write("EXIT\n");
            process->kill();
            // Blocks for at most 1000 ms per running helper.
            process->waitForFinished(1000);
        }
    }
}

QString HelperProcess::program() const
{
    const QString dir = m_dir.isEmpty() ? AppPaths::applicationDir() : m_dir;
    return QStringLiteral("%1/%2").arg(dir, m_name);
}

void HelperProcess::start(const QStringList &arguments, const QByteArray &input)
{
    stop();
    // stop() only asks the helper to exit. Waiting here lets a helper that ignores EXIT be killed
    // before the new one is launched.
    waitForStopped();
    auto *process = new QProcess(this);
    m_process = process;
    process->setProcessEnvironment(m_environment);
    process->setProgram(program());
    process->setArguments(arguments);
    if (!m_workingDir.isEmpty())
        process->setWorkingDirectory(m_workingDir);
    // The helper's own diagnostics join the viewer's; its standard output
    // carries its status.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sessionKey = newSessionKey();
    // The caller's lines, each ending in '\n', come first, then the key line; all are written once
    // the process has started.
    const QByteArray secrets = input + m_sessionKey + '\n';
    connect(process, &QProcess::started, this, [this, process, secrets] {
        process->write(secrets);
        // A helper already replaced by a later start() still gets its secrets, but it does not
        // report started().
        if (process == m_process)
            emit started();
    });
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { readLines(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash is reported by finished()
        const QString reason = process->errorString();
        // Only the current helper's failure is reported; the process object is released either
        // way.
        const bool current = process == m_process;
        process->deleteLater();
        if (current)
            emit failed(m_name, reason);
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process](int exitCode, QProcess::ExitStatus status) { onFinished(process, exitCode, status); });
    // The timer is parented to the process, so it dies with it. A helper still in Starting after
    // m_startTimeoutMs is cut loose from this object, killed, and deleted once it finishes.
    QTimer::singleShot(m_startTimeoutMs, process, [this, process] {
        if (process->state() != QProcess::Starting)
            return;
        process->disconnect(this);
        process->kill();
        connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process, &QObject::deleteLater);
        if (process == m_process)
            emit failed(m_name, tr("the helper did not start within %1 ms").arg(m_startTimeoutMs));
    });
    process->start(QIODevice::ReadWrite);
}

int HelperProcess::startOnPort(int wantedPort, const std::function<QStringList(int)> &makeArguments,
                               const QByteArray &input)
{
    // Our own helper that is stopping may still hold the wanted port.
    stop();
    waitForStopped();
    QString error;
    // 0 means neither the wanted port nor any other was free; failed() carries the reason and
    // nothing is started.
    const int port = choosePort(m_name, wantedPort, &error);
    if (port == 0) {
        emit failed(m_name, error);
        return 0;
    }
    start(makeArguments(port), input);
    return port;
}

void HelperProcess::waitForStopped()
{
    // A helper told to stop may still hold its local port: the new one
    // could not listen there. EXIT ends a helper within milliseconds.
    for (QProcess *old : findChildren<QProcess *>()) {
        // Only helpers told to stop that still run are waited for. Each gets 500 ms, then a kill
        // and another 500 ms, so one call blocks about a second at most per such helper.
        if (old->state() == QProcess::NotRunning || !old->property(k_stopping).toBool())
            continue;
        if (!old->waitForFinished(k_handoverMs)) {
            old->setProperty(k_killed, true);
            old->kill();
            old->waitForFinished(k_handoverMs);
        }
    }
}

void HelperProcess::readLines(QProcess *process)
{
    while (process->canReadLine()) {
        // Reads at most 4097 bytes, so a line of up to 4096 bytes plus its '\n' arrives whole. A
        // longer line comes in pieces, and a piece that does not end in '\n' is dropped.
        QByteArray line = process->readLine(k_maxLine + 1);
        if (!line.endsWith('\n'))
            continue; // the piece of an overlong line
        line.chop(1);
        emit lineReceived(line);
    }
    // Unterminated output beyond 4096 bytes is thrown away, so a helper printing without line ends
    // cannot grow the buffer.
    if (process->bytesAvailable() > k_maxLine)
        process->read(process->bytesAvailable()); // no end in sight
}

int HelperProcess::choosePort(const QString &program, int wanted, QString *error)
{
    // The probe listens only long enough to test the port and gives it up when it goes out of
    // scope, so the helper can bind the port right after.
    QTcpServer probe;
    if (wanted != 0 && probe.listen(QHostAddress::LocalHost, quint16(wanted)))
        return wanted;
    // Kept before the second listen() replaces the probe's error.
    const QString taken = probe.errorString();
    // Port 0 lets the system pick a free port. For example, a taken 36184 yields some free port,
    // logged together with the reason 36184 was refused.
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        *error = wanted != 0 ? tr("no local port for the stream: %1 is taken (%2), and no other is free (%3)")
                                   .arg(wanted).arg(taken, probe.errorString())
                             : tr("no local port for the stream is free (%1)").arg(probe.errorString());
        return 0;
    }
    const int port = probe.serverPort();
    if (wanted != 0)
        qWarning("%s: local port %d is taken (%s; another viewer?); using %d instead", qPrintable(program), wanted,
                 qPrintable(taken), port);
    return port;
}

void HelperProcess::stop()
{
    QProcess *process = m_process;
    // Cleared first: from here on the old process is no longer current, so its end is reported
    // through stopped() and never through failed().
    m_process = nullptr;
    if (!process)
        return;
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    process->setProperty(k_stopping, true);
    process->write("EXIT\n");
    // The timer is parented to the process, so no kill is attempted on a helper that has already
    // finished and been deleted.
    QTimer::singleShot(m_stopGraceMs, process, [process] {
        if (process->state() == QProcess::NotRunning)
            return;
        process->setProperty(k_killed, true);
        process->kill();
    });
}

void HelperProcess::onFinished(QProcess *process, int exitCode, QProcess::ExitStatus status)
{
    // The QProcess is deleted in every case once control returns to the event loop.
    process->deleteLater();
    // A helper told to stop reports stopped(), killed or not, even when it is no longer the
    // current one.
    if (process->property(k_stopping).toBool()) {
        emit stopped(process->property(k_killed).toBool());
        return;
    }
    // A helper that is not current and was not told to stop ends silently.
    if (process != m_process)
        return;
    m_process = nullptr;
    // An unrequested end of the current helper is a failure: a crash, or any exit code, 0
    // included.
    const QString reason = status == QProcess::CrashExit
                               ? tr("the helper ended abnormally")
                               : tr("the helper ended with exit code %1").arg(exitCode);
    emit failed(m_name, reason);
}
