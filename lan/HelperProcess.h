#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>

// One outside helper program, started from the application directory and
// stopped by "EXIT\n" on its standard input. Nothing here blocks: the start
// is reported by started() or failed(), a helper that ignores EXIT is killed
// from a timer, and a replaced helper finishes in the background. GUI
// thread.
//
// Each start makes a new session key, written to the helper's standard
// input after the caller's lines. The helper requires it from whoever asks
// it for the stream, so only this viewer can. The helper reports its status
// as lines on its standard output, a pipe nobody else can write to; its
// standard error joins the viewer's.
class HelperProcess : public QObject
{
    Q_OBJECT

public:
    // name: the program's file name in the application directory ("jv").
    explicit HelperProcess(const QString &name, QObject *parent = nullptr);
    ~HelperProcess() override;

    // Where the program is looked for; the application directory unless set.
    void setProgramDirectory(const QString &dir) { m_dir = dir; }
    QString program() const;
    QString name() const { return m_name; }
    // How long a helper may take to exit after EXIT before it is killed (ms).
    void setStopGraceMs(int ms) { m_stopGraceMs = ms; }
    // How long the process may take to start before that is an error (ms).
    void setStartTimeoutMs(int ms) { m_startTimeoutMs = ms; }
    void setEnvironment(const QProcessEnvironment &environment) { m_environment = environment; }
    // Where relative paths of the helper (its "-D" log) land; the viewer's own unless set.
    void setWorkingDirectory(const QString &dir) { m_workingDir = dir; }

    // Stops a running helper (as stop()) and starts a new one. input is
    // written to its standard input as soon as it runs, then the session
    // key on a line of its own: the secrets that must stay off the command
    // line.
    void start(const QStringList &arguments, const QByteArray &input = QByteArray());
    // start() for a helper that listens on a local port: wantedPort when it
    // is free, else a free one (see choosePort()); the port goes on the
    // command line through makeArguments. Returns the port, or 0 after
    // failed() when none could be had.
    int startOnPort(int wantedPort, const std::function<QStringList(int port)> &makeArguments,
                    const QByteArray &input);
    // The key of the latest start (32 hex digits); empty before the first.
    QByteArray sessionKey() const { return m_sessionKey; }

    // A local port for a helper to listen on: wanted when nobody holds it
    // on 127.0.0.1, else a free one (said in the log); wanted 0 asks for
    // any free one. 0 when none can be had, with the reason in *error.
    static int choosePort(const QString &program, int wanted, QString *error);
    // "EXIT\n" to a running helper, a kill after the grace time. Nothing
    // when none runs.
    void stop();

    bool isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }

signals:
    void started();
    // The helper could not be started, did not start in time, or ended
    // without being asked to. reason is for the log and the main window.
    void failed(const QString &program, const QString &reason);
    // A helper that was told to stop has ended (by itself or by the kill).
    void stopped(bool killed);
    // One line of a helper's standard output (without its end), from the
    // current helper or one still stopping.
    void lineReceived(const QByteArray &line);

private:
    void onFinished(QProcess *process, int exitCode, QProcess::ExitStatus status);
    void readLines(QProcess *process);
    // Gives helpers told to stop a moment (500 ms, then a kill) to let go
    // of their local ports.
    void waitForStopped();

    QString m_name;
    QString m_dir;
    QString m_workingDir;
    int m_stopGraceMs = 1000;
    int m_startTimeoutMs = 5000;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    QPointer<QProcess> m_process; // the current helper; stopped ones are parented here until they end
    QByteArray m_sessionKey;
};
