#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStringList>

#include <sys/resource.h>

// The process of one run. With a limit, the child caps its own address
// space before it starts the tool, so that an allocation without bound
// fails inside the tool instead of taking the machine's memory.
class ToolProcess : public QProcess
{
public:
    explicit ToolProcess(rlim_t addressSpaceLimitBytes)
        : m_addressSpaceLimitBytes(addressSpaceLimitBytes)
    {}

protected:
    void setupChildProcess() override
    {
        if (m_addressSpaceLimitBytes == 0)
            return;
        const struct rlimit limit = {m_addressSpaceLimitBytes, m_addressSpaceLimitBytes};
        setrlimit(RLIMIT_AS, &limit);
    }

private:
    const rlim_t m_addressSpaceLimitBytes;
};

// One run of the real inbandreg program. The test's event loop keeps turning
// while it runs, so fixtures on that loop (a proxy, a silent server) work.
struct ToolRun
{
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    bool finished = false;
    QString output; // standard output and standard error, merged
    qint64 elapsedMs = 0;

    QStringList lines() const { return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QString lastLine() const { return lines().value(lines().size() - 1); }

    static QString program() { return QStringLiteral(ORVANE_BIN_DIR "/inbandreg"); }

    // input is the tool's whole standard input (its passwords when an
    // argument is "-"); the channel is closed after it. A non-zero
    // addressSpaceLimitBytes caps the tool's address space (RLIMIT_AS).
    static ToolRun run(const QStringList &args, const QProcessEnvironment &env,
                       const QByteArray &input = QByteArray(), int timeoutMs = 60000,
                       rlim_t addressSpaceLimitBytes = 0)
    {
        ToolRun result;
        qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
        ToolProcess process(addressSpaceLimitBytes);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        QElapsedTimer clock;
        clock.start();
        process.start(program(), args);
        process.write(input);
        process.closeWriteChannel();
        result.finished = finished.wait(timeoutMs);
        result.elapsedMs = clock.elapsed();
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
        }
        result.exitCode = process.exitCode();
        result.exitStatus = process.exitStatus();
        result.output = QString::fromUtf8(process.readAll());
        return result;
    }
};
