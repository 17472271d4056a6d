/*
 * Manages a private stack by running the sim/stack script through run(), which captures stdout,
 * fails on a timeout, crash or nonzero exit, and keeps stderr in m_error. start() passes the
 * options as flags, then reads the env file of NAME=VALUE lines into m_env, which feeds every
 * accessor and the environment exports; those return empty until start() has succeeded. stop()
 * runs only while started, and the destructor calls it. restartProsody() replaces the Prosody
 * process recorded in prosody.job with a new one and waits for its port.
 */
#include "ServiceStack.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QTextStream>

#include <csignal>

ServiceStack::ServiceStack() : ServiceStack(Options()) {}

ServiceStack::ServiceStack(const Options &options)
    : m_options(options), m_tmp(QDir::tempPath() + QStringLiteral("/orvane-stack-XXXXXX"))
{
}

ServiceStack::~ServiceStack()
{
    // Runs before m_tmp is destroyed, so the script still finds the folder.
    stop();
}

QString ServiceStack::script()
{
    return QStringLiteral(ORVANE_SOURCE_DIR "/sim/stack");
}

bool ServiceStack::run(const QStringList &args, QString *out, const QByteArray &input)
{
    QProcess p;
    // Run through bash, so the script needs no execute permission.
    p.start(QStringLiteral("bash"), QStringList{script()} + args);
    p.write(input);
    // Closing stdin gives the script end of input after the optional password line.
    p.closeWriteChannel();
    // Waits up to 60 s; a hung script is killed and reaped before returning false.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        m_error = QStringLiteral("sim/stack %1 timed out").arg(args.value(0));
        return false;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

bool ServiceStack::start()
{
    if (m_running)
        return true;
    if (!m_tmp.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList args{QStringLiteral("start"), m_tmp.path()};
    if (!m_options.tls)
        args << QStringLiteral("--no-tls");
    if (m_options.saslPlainOnly)
        args << QStringLiteral("--sasl-plain");
    if (m_options.withService)
        args << QStringLiteral("--service") << QStringLiteral(ORVANE_BIN_DIR "/orvane-service");
    if (!run(args))
        return false;

    QFile f(m_tmp.path() + QStringLiteral("/env"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = QStringLiteral("stack wrote no env file");
        return false;
    }
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without '=' or with an empty name; only the first '=' splits, so "A=b=c"
        // stores A as "b=c".
        if (eq > 0)
            m_env.insert(line.left(eq), line.mid(eq + 1));
    }
    m_running = true;
    return true;
}

void ServiceStack::stop()
{
    if (!m_running)
        return;
    // The script's result is ignored: the stack counts as stopped either way.
    run({QStringLiteral("stop"), m_tmp.path()});
    m_running = false;
}

bool ServiceStack::addUser(const QString &user, const QString &password)
{
    // On standard input: a password on a command line is readable by all.
    return run({QStringLiteral("adduser"), m_tmp.path(), user}, nullptr, password.toUtf8() + '\n');
}

bool ServiceStack::addContacts(const QString &user, const QStringList &cameras)
{
    return run(QStringList{QStringLiteral("contacts"), m_tmp.path(), user} + cameras);
}

QString ServiceStack::value(const QString &name) const
{
    return m_env.value(name);
}

quint16 ServiceStack::xmppPort() const
{
    // A missing or non-numeric value gives 0.
    return quint16(value(QStringLiteral("ORVANE_XMPP_PORT")).toUInt());
}

QString ServiceStack::domain() const
{
    return value(QStringLiteral("ORVANE_SERVICE_DOMAIN"));
}

QString ServiceStack::dir() const
{
    return m_tmp.path();
}

QString ServiceStack::untrustedCaFile() const
{
    return m_tmp.path() + QStringLiteral("/other-ca.pem");
}

QString ServiceStack::prosodyLog() const
{
    return m_tmp.path() + QStringLiteral("/prosody.log");
}

void ServiceStack::exportToEnvironment() const
{
    for (const QString &key : m_env.keys())
        qputenv(key.toUtf8().constData(), m_env.value(key).toUtf8());
}

QProcessEnvironment ServiceStack::processEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Stack values replace system values of the same name.
    env.insert(m_env);
    return env;
}

qint64 ServiceStack::prosodyPid() const
{
    QFile f(m_tmp.path() + QStringLiteral("/prosody.job"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Content that is not a number also gives 0, which restartProsody treats like a missing file.
    return f.readAll().trimmed().toLongLong();
}

bool ServiceStack::restartProsody(int downMs, qint64 *acceptingAt)
{
    const qint64 pid = prosodyPid();
    if (pid <= 0)
        return false;
    ::kill(pid_t(pid), SIGTERM);
    // Signal 0 only probes: kill fails once the process is gone; events keep being processed for
    // up to 10 s.
    if (!QTest::qWaitFor([pid] { return ::kill(pid_t(pid), 0) != 0; }, 10000))
        return false;
    if (downMs > 0)
        QTest::qWait(downMs);
    QProcess prosody;
    prosody.setProgram(QStringLiteral("prosody"));
    prosody.setArguments({QStringLiteral("--config"), dir() + QStringLiteral("/prosody.cfg.lua"), QStringLiteral("-F")});
    prosody.setWorkingDirectory(dir());
    // Both streams append to one file, so earlier output stays.
    prosody.setStandardOutputFile(dir() + QStringLiteral("/prosody.out"), QIODevice::Append);
    prosody.setStandardErrorFile(dir() + QStringLiteral("/prosody.out"), QIODevice::Append);
    qint64 restarted = 0;
    if (!prosody.startDetached(&restarted))
        return false;
    // So that stop() ends this one.
    QFile job(dir() + QStringLiteral("/prosody.job"));
    if (!job.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    job.write(QByteArray::number(restarted));
    job.close();
    const quint16 port = xmppPort();
    // Each probe waits at most 100 ms to connect; acceptingAt takes the time of the first probe
    // that succeeds.
    return QTest::qWaitFor(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (!probe.waitForConnected(100))
                return false;
            if (acceptingAt)
                *acceptingAt = QDateTime::currentMSecsSinceEpoch();
            return true;
        },
        10000);
}

QString ServiceStack::serviceOutput() const
{
    QFile f(m_tmp.path() + QStringLiteral("/service.out"));
    // Empty when the service wrote no output file.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
