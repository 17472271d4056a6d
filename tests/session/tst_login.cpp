// Sign-in against a real Prosody on 127.0.0.1: the four error codes, the
// refusals of an untrusted certificate and of a server without STARTTLS,
// log-out (also while the server query is out), reconnection after a lost
// session, and that no log line gives a password away.
#include "FakeQueryServer.h"
#include "OxaClient.h"
#include "ServerQuery.h"
#include "ServiceStack.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <QProcess>
#include <QTimer>

#include <QXmppClient.h>
#include <QXmppPresence.h>

#include <csignal>

namespace {

const QString k_camera = QStringLiteral("123456");
const QString k_password = QStringLiteral("Secr3t-pw");

int countOf(const QString &file, const QString &needle)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromUtf8(f.readAll()).count(needle);
}

// Every form in which a password could leak into a log line.
QStringList passwordForms(const QString &user, const QString &password)
{
    const QByteArray plain = QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
    return {password, QString::fromLatin1(plain.toBase64()), QString::fromLatin1(password.toUtf8().toBase64())};
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void loginThroughQuery();
    void wrongPassword();
    void closedPort();
    void frozenServerTimesOut();
    void serverShutdownMidSession();
    void logoutSendsUnavailable();
    void untrustedCertificateRefusedOnce();
    void serverWithoutTlsRefused();
    void logoutDuringQuery();
    void deletedDuringQuery();
    void secondLoginWhileQueryingIgnored();
    void untrustedQueryServerNamesNothing();
    void serverRestartSignsInAgain();
    void noRetryAfterAccountRefused();
    void plainExchangeNeverLogged();

private:
    // One stack for the functions that leave the server as they found it
    // (each of them counts only what its own sign-ins wrote to the log);
    // those that stop, freeze or change the server, or need another kind of
    // server, start their own.
    ServiceStack m_shared{ServiceStack::withService()};

    // The shared stack, in the environment again (an earlier function may
    // have pointed it elsewhere). Without `query` the server query is
    // refused at once, and the defaults apply.
    ServiceStack &sharedStack(bool query = false)
    {
        m_shared.exportToEnvironment();
        if (!query)
            qputenv("ORVANE_QUERY_URL", "http://127.0.0.1:9/query");
        return m_shared;
    }

    // Times of the reconnection, shortened so that tests run in moments.
    static ReconnectSchedule::Policy quickPolicy()
    {
        ReconnectSchedule::Policy p;
        p.firstDelayMs = 50;
        p.maxDelayMs = 400;
        return p;
    }

    // Makes `query` the endpoint, answering the stack's server and domain
    // only when released.
    static bool holdQueries(FakeQueryServer &query)
    {
        if (!query.listen())
            return false;
        query.setMode(FakeQueryServer::Mode::Hold);
        query.setBody("<server>127.0.0.1</server><domain>orvane.test</domain>");
        qputenv("ORVANE_QUERY_URL", query.endpoint().toUtf8());
        return true;
    }

    // Starts the stack with the camera account and points the viewer's
    // settings (server, domain, port, CA) at it.
    bool startStack(ServiceStack &stack)
    {
        if (!stack.start() || !stack.addUser(k_camera, k_password))
            return false;
        stack.exportToEnvironment();
        return true;
    }

    static bool signIn(OxaClient &client, const QString &resource = QString())
    {
        QSignalSpy connected(&client, &OxaClient::OnConnected);
        client.login(k_camera, k_password, resource);
        return connected.wait(15000);
    }
};

void TestLogin::initTestCase()
{
    QVERIFY2(m_shared.start() && m_shared.addUser(k_camera, k_password), qPrintable(m_shared.errorString()));
}

void TestLogin::init()
{
    qputenv("ORVANE_QUERY_URL", "http://127.0.0.1:9/query");   // refused at once: defaults apply
}

void TestLogin::loginThroughQuery()
{
    sharedStack(true);
    // The query endpoint names the server and domain; the typed domain is ignored.
    qputenv("ORVANE_DEFAULT_SERVER", "nowhere.invalid");
    qputenv("ORVANE_SERVICE_DOMAIN", "nowhere.invalid");

    OxaClient client;
    QStringList log;
    connect(&client, &OxaClient::OnMessageLog, this, [&](MESSAGE_TYPE, const QString &t) { log << t; });
    QSignalSpy connected(&client, &OxaClient::OnConnected);
    QSignalSpy errors(&client, &OxaClient::OnError);
    client.login(k_camera + QStringLiteral("@elsewhere.example"), k_password, QStringLiteral("viewer_42"));
    QVERIFY(connected.wait(15000));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(client.jid(), QStringLiteral("123456@orvane.test"));
    QCOMPARE(client.server(), QStringLiteral("127.0.0.1"));
    QCOMPARE(client.domain(), QStringLiteral("orvane.test"));
    QCOMPARE(client.update(), QStringLiteral("0"));
    QCOMPARE(client.xmppClient()->configuration().resource(), QStringLiteral("viewer_42"));

    // A camera command carrying passwords goes out; its log line must not show them.
    client.bcp()->sendChangePassword(client.jid(), k_camera, k_password, QStringLiteral("N3w-pw-x"), QString());
    QTRY_VERIFY(std::any_of(log.cbegin(), log.cend(),
                            [](const QString &l) { return l.contains(QLatin1String("change_password")); }));
    for (const QString &line : qAsConst(log)) {
        for (const QString &secret : passwordForms(k_camera, k_password) + QStringList{QStringLiteral("N3w-pw-x")})
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
    client.logout();
}

void TestLogin::wrongPassword()
{
    sharedStack();

    OxaClient client;
    QSignalSpy errors(&client, &OxaClient::OnError);
    client.login(k_camera, QStringLiteral("not-the-password"), QString());
    QVERIFY(errors.wait(15000));
    QCOMPARE(errors.at(0).at(0).value<ERROR_TYPE_CODE>(), ERROR_NOT_AUTHORIZED);
    // An empty resource becomes "viewer".
    QCOMPARE(client.xmppClient()->configuration().resource(), QStringLiteral("viewer"));
    QVERIFY(!client.xmppClient()->configuration().autoReconnectionEnabled());

    // The person tries again at once, with the right password, while the
    // refused session's socket is still closing: that sign-in happens.
    QSignalSpy connected(&client, &OxaClient::OnConnected);
    connect(&client, &OxaClient::OnError, &client, [&client] {
        QTimer::singleShot(0, &client, [&client] {
            client.loginWithHost(k_camera + QStringLiteral("@127.0.0.1"), k_password, QString(),
                                 QStringLiteral("orvane.test"));
        });
    });
    client.login(k_camera, QStringLiteral("not-the-password"), QString());
    QVERIFY(connected.wait(15000));
    QCOMPARE(errors.size(), 2);
    client.logout();
}

void TestLogin::closedPort()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();   // nothing listens there now
    qputenv("ORVANE_XMPP_PORT", QByteArray::number(port));
    qputenv("ORVANE_DEFAULT_SERVER", "127.0.0.1");
    qputenv("ORVANE_SERVICE_DOMAIN", "orvane.test");

    OxaClient client;
    QSignalSpy errors(&client, &OxaClient::OnError);
    client.login(k_camera, k_password, QString());
    QVERIFY(errors.wait(15000));
    QCOMPARE(errors.at(0).at(0).value<ERROR_TYPE_CODE>(), ERROR_SOCKET);
    client.logout();
}

void TestLogin::frozenServerTimesOut()
{
    ServiceStack stack;
    QVERIFY2(startStack(stack), qPrintable(stack.errorString()));

    OxaClient client;
    // The answer must be due before the next ping, as with the real 30 s / 20 s.
    client.setKeepAlive(3, 2);
    QSignalSpy errors(&client, &OxaClient::OnError);
    QVERIFY(signIn(client));

    const qint64 pid = stack.prosodyPid();
    QVERIFY(pid > 0);
    ::kill(pid_t(pid), SIGSTOP);
    const bool got = errors.wait(20000);
    ::kill(pid_t(pid), SIGCONT);
    QVERIFY(got);
    QCOMPARE(errors.at(0).at(0).value<ERROR_TYPE_CODE>(), ERROR_KEEPALIVE);
    client.logout();
}

void TestLogin::serverShutdownMidSession()
{
    // Prosody sends <system-shutdown/> and closes the TCP connection at
    // once; under load the TLS layer can report the close before the last
    // records are read, and then the client only knows the socket went away
    // (code 0). A run that saw the stream error must say 1, and the stream
    // error must come through in one of a few runs.
    bool sawStreamError = false;
    for (int attempt = 0; attempt < 5 && !sawStreamError; ++attempt) {
        ServiceStack stack;
        QVERIFY2(startStack(stack), qPrintable(stack.errorString()));

        OxaClient client;
        QSignalSpy errors(&client, &OxaClient::OnError);
        QSignalSpy disconnected(&client, &OxaClient::OnDisconnected);
        QVERIFY(signIn(client));
        bool streamErrorRead = false;
        connect(client.xmppClient(), &QXmppClient::error, this,
                [&](QXmppClient::Error e) { streamErrorRead |= e == QXmppClient::XmppStreamError; });

        ::kill(pid_t(stack.prosodyPid()), SIGTERM);
        QVERIFY(errors.wait(15000));
        const int code = int(errors.at(0).at(0).value<ERROR_TYPE_CODE>());
        QCOMPARE(code, streamErrorRead ? int(ERROR_XML_STREAM) : int(ERROR_SOCKET));
        QTRY_VERIFY_WITH_TIMEOUT(disconnected.count() >= 1, 10000);
        sawStreamError = streamErrorRead;
        client.logout();
    }
    QVERIFY(sawStreamError);
}

void TestLogin::logoutSendsUnavailable()
{
    sharedStack();

    // Another resource of the same account watches the viewer's presence.
    OxaClient observer;
    QVERIFY(signIn(observer, QStringLiteral("useragent")));
    QList<QXmppPresence> presences;
    connect(observer.xmppClient(), &QXmppClient::presenceReceived, this,
            [&](const QXmppPresence &p) { presences << p; });

    OxaClient client;
    QVERIFY(signIn(client, QStringLiteral("viewer_7")));

    auto sawFromViewer = [&](QXmppPresence::Type type) {
        for (const QXmppPresence &p : qAsConst(presences)) {
            if (p.from().endsWith(QLatin1String("/viewer_7")) && p.type() == type)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sawFromViewer(QXmppPresence::Available), 10000);
    client.logout();
    QTRY_VERIFY_WITH_TIMEOUT(sawFromViewer(QXmppPresence::Unavailable), 10000);
    observer.logout();
}

void TestLogin::untrustedCertificateRefusedOnce()
{
    ServiceStack &stack = sharedStack();
    const int negotiations = countOf(stack.prosodyLog(), QStringLiteral("TLS negotiation started"));
    const int auths = countOf(stack.prosodyLog(), QStringLiteral("<auth"));
    qputenv("ORVANE_CA_FILE", stack.untrustedCaFile().toUtf8());

    OxaClient client;
    // Shortened: a retry, were one scheduled, would come while the
    // trusted client below signs in.
    client.setReconnectPolicy(quickPolicy());
    QSignalSpy errors(&client, &OxaClient::OnError);
    QSignalSpy connected(&client, &OxaClient::OnConnected);
    QSignalSpy states(&client, &OxaClient::OnConnectionStateChanged);
    client.login(k_camera, k_password, QString());
    QVERIFY(errors.wait(15000));
    QCOMPARE(errors.at(0).at(0).value<ERROR_TYPE_CODE>(), ERROR_SOCKET);
    // No retry is scheduled: a retry only ever follows the Reconnecting state.
    QCOMPARE(client.connectionState(), ConnectionState::Offline);
    for (const QList<QVariant> &s : qAsConst(states))
        QVERIFY(s.at(0).value<ConnectionState>() != ConnectionState::Reconnecting);
    QCOMPARE(countOf(stack.prosodyLog(), QStringLiteral("<auth")), auths);

    // Trusting the stack's own CA lets the same login through.
    qputenv("ORVANE_CA_FILE", stack.caFile().toUtf8());
    OxaClient trusted;
    QVERIFY(signIn(trusted));
    trusted.logout();
    // Nothing came from the refused client meanwhile: one negotiation each.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(client.connectionState(), ConnectionState::Offline);
    QCOMPARE(countOf(stack.prosodyLog(), QStringLiteral("TLS negotiation started")), negotiations + 2);
}

void TestLogin::serverWithoutTlsRefused()
{
    ServiceStack::Options options;
    options.tls = false;
    ServiceStack stack(options);
    QVERIFY2(startStack(stack), qPrintable(stack.errorString()));

    OxaClient client;
    QSignalSpy errors(&client, &OxaClient::OnError);
    QSignalSpy connected(&client, &OxaClient::OnConnected);
    client.login(k_camera, k_password, QString());
    QVERIFY(errors.wait(15000));
    QCOMPARE(errors.at(0).at(0).value<ERROR_TYPE_CODE>(), ERROR_XML_STREAM);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(countOf(stack.prosodyLog(), QStringLiteral("<auth")), 0);
}

void TestLogin::logoutDuringQuery()
{
    ServiceStack &stack = sharedStack();
    const int auths = countOf(stack.prosodyLog(), QStringLiteral("<auth"));
    FakeQueryServer query;
    QVERIFY(holdQueries(query));

    OxaClient client;
    QSignalSpy states(&client, &OxaClient::OnConnectionStateChanged);
    QSignalSpy errors(&client, &OxaClient::OnError);
    QSignalSpy requested(&query, &FakeQueryServer::requestReceived);
    client.login(k_camera, k_password, QString());
    QVERIFY(requested.wait(5000));
    client.logout();
    QCOMPARE(client.connectionState(), ConnectionState::Offline);
    query.release();
    // The cancelled query's connection is closed, and no sign-in follows.
    QTRY_COMPARE(query.closedByClient(), 1);
    // With its connection closed by the client, the answer can start nothing.
    QCOMPARE(client.xmppClient()->state(), QXmppClient::DisconnectedState);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(countOf(stack.prosodyLog(), QStringLiteral("<auth")), auths);
    QCOMPARE(states.last().at(0).value<ConnectionState>(), ConnectionState::Offline);
}

void TestLogin::deletedDuringQuery()
{
    // The session is deleted from an event that arrives while the query is
    // out (the window closing); its answer must not reach freed memory.
    FakeQueryServer query;
    QVERIFY(holdQueries(query));

    QPointer<OxaClient> client = new OxaClient;
    connect(&query, &FakeQueryServer::requestReceived, this, [&] {
        QTimer::singleShot(0, this, [&] {
            delete client.data();
            query.release();
        });
    });
    client->login(k_camera, k_password, QString());
    QTRY_VERIFY_WITH_TIMEOUT(client.isNull(), 5000);
    QTRY_COMPARE(query.closedByClient(), 1);
}

void TestLogin::secondLoginWhileQueryingIgnored()
{
    sharedStack();
    FakeQueryServer query;
    QVERIFY(holdQueries(query));

    OxaClient client;
    QSignalSpy connected(&client, &OxaClient::OnConnected);
    // Return pressed twice: the second press comes while the first waits.
    bool pressedAgain = false;
    connect(&query, &FakeQueryServer::requestReceived, this, [&] {
        if (!pressedAgain) {
            pressedAgain = true;
            client.login(k_camera, k_password, QStringLiteral("second"));
            QTimer::singleShot(200, &query, &FakeQueryServer::release);
        }
    });
    client.login(k_camera, k_password, QStringLiteral("first"));
    QVERIFY(connected.wait(15000));
    QVERIFY(pressedAgain);
    QCOMPARE(query.targets().size(), 1);
    QCOMPARE(connected.count(), 1);
    QCOMPARE(client.xmppClient()->configuration().resource(), QStringLiteral("first"));
    client.logout();
}

void TestLogin::untrustedQueryServerNamesNothing()
{
    // Whoever answers the query without a certificate the viewer trusts
    // chooses nothing: the defaults apply, and the service is never asked.
    ServiceStack &stack = sharedStack(true);
    const int queries = stack.serviceOutput().count(QLatin1String("query jid="));
    const int auths = countOf(stack.prosodyLog(), QStringLiteral("<auth"));
    qputenv("ORVANE_CA_FILE", stack.untrustedCaFile().toUtf8());
    qputenv("ORVANE_SERVICE_DOMAIN", "fallback.test");
    qputenv("ORVANE_DEFAULT_SERVER", "127.0.0.1");

    OxaClient client;
    QSignalSpy errors(&client, &OxaClient::OnError);
    client.login(k_camera, k_password, QString());
    QVERIFY(errors.wait(15000));
    QCOMPARE(client.domain(), QStringLiteral("fallback.test"));
    QCOMPARE(stack.serviceOutput().count(QLatin1String("query jid=")), queries);
    QCOMPARE(countOf(stack.prosodyLog(), QStringLiteral("<auth")), auths);
}

void TestLogin::serverRestartSignsInAgain()
{
    ServiceStack stack;
    QVERIFY2(startStack(stack), qPrintable(stack.errorString()));
    OxaClient client;
    client.setReconnectPolicy(quickPolicy());
    QList<ConnectionState> states;
    QList<int> delays;
    connect(&client, &OxaClient::OnConnectionStateChanged, this, [&](ConnectionState s, int) {
        states << s;
        if (s == ConnectionState::Reconnecting)
            delays << client.reconnectDelayMs();
    });
    QSignalSpy connected(&client, &OxaClient::OnConnected);
    QVERIFY(signIn(client));
    QCOMPARE(states, (QList<ConnectionState>{ConnectionState::Connecting, ConnectionState::Online}));

    // Down long enough for several attempts, each wait at least as long as
    // the one before until the ceiling (jitter takes at most a quarter off).
    QVERIFY(stack.restartProsody(1500));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 5000);
    QCOMPARE(states.last(), ConnectionState::Online);
    QVERIFY2(delays.size() >= 3, qPrintable(QString::number(delays.size())));
    for (int i = 0; i < delays.size(); ++i) {
        const int base = qMin(50 << qMin(i, 10), 400);
        QVERIFY2(delays.at(i) <= base && delays.at(i) >= base * 3 / 4,
                 qPrintable(QStringLiteral("wait %1: %2 ms").arg(i).arg(delays.at(i))));
    }
    client.logout();
    QCOMPARE(states.last(), ConnectionState::Offline);
}

void TestLogin::noRetryAfterAccountRefused()
{
    ServiceStack stack;
    QVERIFY2(startStack(stack), qPrintable(stack.errorString()));
    OxaClient client;
    client.setReconnectPolicy(quickPolicy());
    QSignalSpy errors(&client, &OxaClient::OnError);
    QVERIFY(signIn(client));
    QList<ConnectionState> states;
    connect(&client, &OxaClient::OnConnectionStateChanged, this, [&](ConnectionState s, int) { states << s; });

    // The account goes away while the session is up: the next attempt is
    // refused, and that refusal is final.
    QProcess ctl;
    ctl.start(QStringLiteral("prosodyctl"), {QStringLiteral("--config"), stack.dir() + QStringLiteral("/prosody.cfg.lua"),
                                             QStringLiteral("deluser"), k_camera + QStringLiteral("@orvane.test")});
    QVERIFY(ctl.waitForFinished(30000));
    QVERIFY(stack.restartProsody());
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty()
                                 && errors.last().at(0).value<ERROR_TYPE_CODE>() == ERROR_NOT_AUTHORIZED,
                             10000);
    QCOMPARE(client.connectionState(), ConnectionState::Offline);
    // The refusal ended the retries: the state went Offline with no
    // Reconnecting after it (a retry only ever follows that state), and
    // the client's next event would come no other way.
    QVERIFY(!states.isEmpty());
    QCOMPARE(states.last(), ConnectionState::Offline);
    const int refusedAt = states.lastIndexOf(ConnectionState::Connecting);
    QVERIFY(refusedAt >= 0);
    QVERIFY2(!states.mid(refusedAt).contains(ConnectionState::Reconnecting),
             qPrintable(QString::number(states.size())));
}

namespace {
QStringList g_debugLines;
void collectDebug(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_debugLines << text;
}
} // namespace

void TestLogin::plainExchangeNeverLogged()
{
    // A server offering only PLAIN gets the password itself (Base64 of
    // "\0user\0password") inside TLS; neither the protocol log nor the
    // debug output may show it in any form.
    ServiceStack::Options options;
    options.saslPlainOnly = true;
    ServiceStack stack(options);
    const QString password = QStringLiteral("Pl&in<pw>+9");
    QVERIFY2(stack.start() && stack.addUser(k_camera, password), qPrintable(stack.errorString()));
    stack.exportToEnvironment();

    OxaClient client;
    QStringList log;
    connect(&client, &OxaClient::OnMessageLog, this, [&](MESSAGE_TYPE, const QString &t) { log << t; });
    QSignalSpy connected(&client, &OxaClient::OnConnected);
    g_debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    client.login(k_camera, password, QString());
    const bool signedIn = connected.wait(15000);
    client.logout();
    qInstallMessageHandler(previous);
    QVERIFY(signedIn);

    const QStringList lines = log + g_debugLines;
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [](const QString &l) { return l.contains(QLatin1String("mechanism=\"PLAIN\"")); }),
             "the exchange was not PLAIN");
    QString escaped = password;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    const QByteArray withAuthzid = k_camera.toUtf8() + "@orvane.test" + QByteArray(1, '\0') + k_camera.toUtf8()
        + QByteArray(1, '\0') + password.toUtf8();
    const QStringList forms = passwordForms(k_camera, password)
        + QStringList{escaped, QString::fromLatin1(withAuthzid.toBase64())};
    for (const QString &line : lines) {
        for (const QString &secret : forms)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
