#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A private local service stack for one test: Prosody (and optionally the
// service web server) on 127.0.0.1 under a temporary folder, started and
// stopped through sim/stack.
class ServiceStack
{
public:
    struct Options
    {
        bool tls = true;
        bool withService = false;   // start orvane-service for the query endpoint
        bool saslPlainOnly = false; // Prosody offers PLAIN as its only SASL mechanism
    };

    ServiceStack();
    explicit ServiceStack(const Options &options);
    // Prosody and orvane-service: the query endpoint, the picture server,
    // upgrade downloads and the fake Weibo.
    static Options withService()
    {
        Options options;
        options.withService = true;
        return options;
    }
    ~ServiceStack();

    // A script for a page showing the fake Weibo's sign-in form: fills it
    // for `user` and submits it (nothing when the form is not there yet).
    static QString fakeWeiboSignInScript(const QString &user, const QString &password)
    {
        return QStringLiteral("if (document.getElementById('userId')) {"
                              "document.getElementById('userId').value = '%1';"
                              "document.getElementById('passwd').value = '%2';"
                              "document.getElementById('submit').click(); }")
            .arg(user, password);
    }

    ServiceStack(const ServiceStack &) = delete;
    ServiceStack &operator=(const ServiceStack &) = delete;

    bool start();
    void stop();
    bool isRunning() const { return m_running; }
    QString errorString() const { return m_error; }

    bool addUser(const QString &user, const QString &password);
    // Makes the accounts contacts of each other (as a binding does); for
    // accounts not signed in yet.
    bool addContacts(const QString &user, const QStringList &cameras);

    // The ORVANE_... values the stack wrote, e.g. value("ORVANE_XMPP_PORT").
    QString value(const QString &name) const;
    quint16 xmppPort() const;
    QString domain() const;
    QString dir() const;
    QString caFile() const { return value(QStringLiteral("ORVANE_CA_FILE")); }
    QString untrustedCaFile() const;
    QString prosodyLog() const;

    // Puts every ORVANE_... value into this process's environment so that
    // the code under test reads them like the demo does.
    void exportToEnvironment() const;
    // The same values, for a child process.
    QProcessEnvironment processEnvironment() const;

    // Process id of the running Prosody, for SIGSTOP/SIGCONT tests.
    qint64 prosodyPid() const;
    // Stops Prosody (SIGTERM, as a shutdown), waits `downMs`, and starts it
    // again on the same port and data; returns once it accepts connections
    // (false when it does not within 10 s). `acceptingAt`, when given, gets
    // the QDateTime::currentMSecsSinceEpoch() of the first accepted probe.
    bool restartProsody(int downMs = 0, qint64 *acceptingAt = nullptr);
    // What orvane-service printed (one "query jid=..." line per query).
    QString serviceOutput() const;

    static QString script();

private:
    bool run(const QStringList &args, QString *out = nullptr, const QByteArray &input = QByteArray());

    Options m_options;
    QTemporaryDir m_tmp;
    QProcessEnvironment m_env;
    bool m_running = false;
    QString m_error;
};
