/*
 * Runs the account tool as a separate process against a private XMPP stack and checks its exit
 * codes, its printed lines and what it sends. Every run goes through tool(), which moves the
 * passwords from the arguments to standard input and quiets the library's stanza dump. It then
 * checks that the process finished normally and printed none of the passwords gathered so far in
 * m_secrets. m_secrets only grows, so each later run must also keep every earlier test's passwords
 * out of its output. Tests that change trust, port or TLS pass an edited copy of the stack's
 * environment, with a recording proxy or a silent listener in the server's place. The last test
 * calls the library's background registration in the test process itself.
 */
#include <QtTest>

#include <QTcpServer>
#include <QTcpSocket>

#include "RecordingProxy.h"
#include "ServiceStack.h"
#include "ToolRun.h"
#include "bcp_xmpp.h"

// The three account operations of the real program against a private
// Prosody with STARTTLS and a certificate of the stack's own authority.
class TestAccountOperations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void registerNewThenAgain();
    void authenticate_data();
    void authenticate();
    void changePassword();
    void changePasswordWithWrongOldPassword();
    void wrongOldPasswordNeverRegistersTheName();
    void failedOpenPrintsTheStepsThatFollow_data();
    void failedOpenPrintsTheStepsThatFollow();
    void untrustedCertificateSendsNothing();
    void caFileAddsToSystemAuthorities();
    void registrationNeverCrossesInTheClear();
    void noTlsNoCredentials_data();
    void noTlsNoCredentials();
    void silentServerFailsWithinTimeOut();
    void backgroundRegistration();

private:
    // Runs the tool with the given environment and records any failed check as a test failure, yet
    // always returns the run so the caller can keep checking.
    ToolRun tool(const QStringList &args, const QProcessEnvironment &env);
    ToolRun tool(const QStringList &args) { return tool(args, m_stack.processEnvironment()); }
    QString jid(const QString &user) const { return user + QLatin1Char('@') + m_stack.domain(); }

    // Started once in initTestCase and shared by all tests, so account names created here stay
    // taken for the rest of the run.
    ServiceStack m_stack;
    // Every password handed to the tool; none may show up in its output.
    QStringList m_secrets;
};

static const QString k_server = QStringLiteral("127.0.0.1");

void TestAccountOperations::initTestCase()
{
    QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
    // The account of the authentication rows: added once, as the server
    // refuses to add a name twice.
    QVERIFY(m_stack.addUser(QStringLiteral("123456"), QStringLiteral("Cam-pw-8812")));
}

// The tool's arguments with every non-empty password replaced by "-" and
// the passwords as lines of standard input, in order: no password of a test
// appears on a command line.
static QStringList passwordsToInput(QStringList args, QByteArray *input)
{
    // Example: {"-p", s, j, "Old", "New", "viewer"} gives last = 4, input "Old\nNew\n" and
    // arguments {"-p", s, j, "-", "-", "viewer"}. For "-r" and "-a" only index 3 is a password, so
    // an e-mail or user agent at index 4 stays on the command line.
    const int last = args.value(0) == QLatin1String("-p") ? 4 : 3;
    // The size check keeps a short argument list from being indexed past its end.
    for (int i = 3; i <= last && i < args.size(); ++i) {
        // An empty password stays an empty argument and adds no input line, so the tool sees it as
        // given.
        if (args[i].isEmpty())
            continue;
        *input += args[i].toUtf8() + '\n';
        args[i] = QStringLiteral("-");
    }
    return args;
}

ToolRun TestAccountOperations::tool(const QStringList &args, const QProcessEnvironment &base)
{
    QProcessEnvironment env = base;
    // Loudmouth's own stanza dump would print passwords; it must stay quiet.
    env.insert(QStringLiteral("LM_DEBUG"), QStringLiteral("net"));
    QByteArray input;
    const QStringList toolArgs = passwordsToInput(args, &input);
    const ToolRun run = ToolRun::run(toolArgs, env, input);
    // QVERIFY and QCOMPARE return from the function they are in, which cannot compile in a
    // function returning ToolRun; the void lambda takes that return, so a failure is recorded and
    // the run is still handed back.
    [&] {
        QVERIFY2(run.finished, qPrintable(run.output));
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        // Each secret from earlier tests is checked as well, not just this run's own passwords.
        for (const QString &secret : qAsConst(m_secrets))
            QVERIFY2(!run.output.contains(secret), qPrintable(run.output));
    }();
    return run;
}

void TestAccountOperations::registerNewThenAgain()
{
    const QString password = QStringLiteral("Reg-pw-41x");
    m_secrets << password;
    // Register arguments: operation, server, JID, password, e-mail and resource.
    const QStringList args{"-r", k_server, jid("newuser"), password, "new@example.org", "viewer"};

    ToolRun run = tool(args);
    QCOMPARE(run.exitCode, 0);
    // The expected text spells the JID with the server address, which matches jid() only while the
    // stack's domain is that address.
    QVERIFY(run.lines().contains(QStringLiteral("Succeeded in register account 'newuser@127.0.0.1'")));
    QCOMPARE(run.lastLine(), QStringLiteral("SUCCEED"));
    // The echoed request masks the password as ******.
    QVERIFY(run.lines().contains(
        QStringLiteral("server:127.0.0.1,username:%1,password:******,email:new@example.org,resource:viewer")
            .arg(jid("newuser"))));

    // The same name a second time: the server's refusal must come through as its own text, with
    // exit code 255.
    run = tool(args);
    QCOMPARE(run.exitCode, 255);
    QVERIFY2(run.lines().contains(QStringLiteral("Failed to register account 'newuser@127.0.0.1' due to: "
                                                 "The requested username already exists.")),
             qPrintable(run.output));
    QCOMPARE(run.lastLine(), QStringLiteral("FAILED"));

    // The first registration made a working account.
    QCOMPARE(tool({"-a", k_server, jid("newuser"), password, "useragent"}).exitCode, 0);
}

void TestAccountOperations::authenticate_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("failureLine");

    QTest::newRow("right password") << QStringLiteral("Cam-pw-8812") << 0 << QString();
    QTest::newRow("wrong password") << QStringLiteral("Cam-pw-8813") << 255
                                    << QStringLiteral("Failed to authenticate: ");
}

void TestAccountOperations::authenticate()
{
    QFETCH(QString, password);
    QFETCH(int, exitCode);
    QFETCH(QString, failureLine);
    // Both rows' passwords are added on every row; a duplicate in m_secrets only means the same
    // text is checked twice.
    m_secrets << QStringLiteral("Cam-pw-8812") << QStringLiteral("Cam-pw-8813");

    const ToolRun run = tool({"-a", k_server, jid("123456"), password, "useragent"});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.lastLine(), exitCode == 0 ? QStringLiteral("SUCCEED") : QStringLiteral("FAILED"));
    // The test of a name and password prints no registration lines.
    QVERIFY(!run.output.contains(QStringLiteral("Registering account")));
    // Only the prefix is fixed, as the reason after it comes from the server.
    if (!failureLine.isEmpty())
        QVERIFY2(run.output.contains(failureLine), qPrintable(run.output));
}

void TestAccountOperations::changePassword()
{
    const QString oldPassword = QStringLiteral("Old-pw-3301");
    const QString newPassword = QStringLiteral("New-pw-3302");
    m_secrets << oldPassword << newPassword;
    // "changer" is used by no other test, since the server refuses to add a name twice.
    QVERIFY(m_stack.addUser(QStringLiteral("changer"), oldPassword));

    ToolRun run = tool({"-p", k_server, jid("changer"), oldPassword, newPassword, "viewer"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.lines().contains(
        QStringLiteral("server:127.0.0.1,username:%1,old password:******, new password:******,resource:viewer")
            .arg(jid("changer"))));
    QVERIFY(!run.output.contains(QStringLiteral("Failed")));

    // After the change the old password is refused and the new one accepted, which shows that the
    // server, not just the tool, changed it.
    QCOMPARE(tool({"-a", k_server, jid("changer"), oldPassword, "x"}).exitCode, 255);
    QCOMPARE(tool({"-a", k_server, jid("changer"), newPassword, "x"}).exitCode, 0);
}

void TestAccountOperations::changePasswordWithWrongOldPassword()
{
    const QString password = QStringLiteral("Keep-pw-5501");
    m_secrets << password << QStringLiteral("Wrong-pw-5502") << QStringLiteral("New-pw-5503");
    QVERIFY(m_stack.addUser(QStringLiteral("keeper"), password));

    const ToolRun run = tool({"-p", k_server, jid("keeper"), "Wrong-pw-5502", "New-pw-5503", "viewer"});
    QCOMPARE(run.exitCode, 255);
    const QStringList lines = run.lines();
    // indexOf with a pattern gives -1 when no line matches, which the next check turns into a
    // failure with the whole output.
    const int authLine = lines.indexOf(QRegularExpression(QStringLiteral("^Failed to authenticate: .+")));
    QVERIFY2(authLine >= 0, qPrintable(run.output));
    // Nothing goes out on a stream that is not signed in.
    QVERIFY2(lines.indexOf(QStringLiteral("Failed to send registration request: not signed in with the old password"))
                 > authLine,
             qPrintable(run.output));

    // The original password still works, so nothing was changed.
    QCOMPARE(tool({"-a", k_server, jid("keeper"), password, "x"}).exitCode, 0);
}

// A password change on a name the server does not know: refused at the
// sign-in, and the name stays free (sent unauthenticated, the request
// would have registered it with the "new" password).
void TestAccountOperations::wrongOldPasswordNeverRegistersTheName()
{
    m_secrets << QStringLiteral("Ghost-pw-6601") << QStringLiteral("Ghost-pw-6602");
    const ToolRun run = tool({"-p", k_server, jid("ghost"), "Ghost-pw-6601", "Ghost-pw-6602", "viewer"});
    QCOMPARE(run.exitCode, 255);
    const QStringList lines = run.lines();
    const int authLine = lines.indexOf(QRegularExpression(QStringLiteral("^Failed to authenticate: .+")));
    QVERIFY2(authLine >= 0, qPrintable(run.output));
    // The exact tail after the sign-in failure, in order, with "FAILED" last.
    QCOMPARE(lines.mid(authLine + 1),
             (QStringList{QStringLiteral("Failed to send registration request: not signed in with the old password"),
                          QStringLiteral("Failed to register account 'ghost@127.0.0.1' due to: Unknown error"),
                          QStringLiteral("FAILED")}));
    QVERIFY(!run.output.contains(QStringLiteral("Succeeded")));

    // No account of that name came to be.
    QCOMPARE(tool({"-a", k_server, jid("ghost"), "Ghost-pw-6602", "x"}).exitCode, 255);
    // Registering the name now succeeds, which proves the change attempt left it free.
    QCOMPARE(tool({"-r", k_server, jid("ghost"), "Ghost-pw-6601", "", "viewer"}).exitCode, 0);
}

void TestAccountOperations::failedOpenPrintsTheStepsThatFollow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("linesAfterOpen");
    const QString notOpen = QStringLiteral("the connection is not open");
    const QString sendLine = QStringLiteral("Failed to send registration request: ") + notOpen;
    const QString registerLine = QStringLiteral("Failed to register account 'opener@127.0.0.1' due to: Unknown error");
    // Registration has no sign-in step, so after the failed open only the send, the register and
    // "FAILED" lines follow; "opener" is never created.
    QTest::newRow("register") << QStringList{"-r", k_server, jid("opener"), "Open-pw-1", "", "viewer"}
                              << QStringList{sendLine, registerLine, QStringLiteral("FAILED")};
    QTest::newRow("change password")
        << QStringList{"-p", k_server, jid("opener"), "Open-pw-1", "Open-pw-2", "viewer"}
        << QStringList{QStringLiteral("Failed to authenticate: ") + notOpen, sendLine, registerLine,
                       QStringLiteral("FAILED")};
    // The authentication is tried on the closed connection and names its
    // own reason.
    QTest::newRow("authenticate") << QStringList{"-a", k_server, jid("opener"), "Open-pw-1", "useragent"}
                                  << QStringList{QStringLiteral("Failed to authenticate: *"), QStringLiteral("FAILED")};
}

// The server cannot be trusted, so the connection never opens: each step
// that would have followed says that it failed, before "FAILED".
void TestAccountOperations::failedOpenPrintsTheStepsThatFollow()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, linesAfterOpen);
    // No row reaches the server, but the passwords are still kept out of the output.
    m_secrets << QStringLiteral("Open-pw-1") << QStringLiteral("Open-pw-2");
    QProcessEnvironment untrusted = m_stack.processEnvironment();
    // The stack's untrusted authority file makes the certificate check fail, so the open fails for
    // each of the three operations.
    untrusted.insert(QStringLiteral("ORVANE_CA_FILE"), m_stack.untrustedCaFile());

    const ToolRun run = tool(args, untrusted);
    QCOMPARE(run.exitCode, 255);
    const QStringList lines = run.lines();
    const int openLine = lines.indexOf(QRegularExpression(QStringLiteral("^Failed to open: .+")));
    QVERIFY2(openLine >= 0, qPrintable(run.output));
    const QStringList after = lines.mid(openLine + 1);
    // Comparing the counts first keeps the loop's at() calls inside both lists.
    QCOMPARE(after.size(), linesAfterOpen.size());
    // A pattern ending in "*" stands for any reason behind its text.
    for (int i = 0; i < after.size(); ++i) {
        const QString &expected = linesAfterOpen.at(i);
        // Example: "Failed to authenticate: *" is chopped to "Failed to authenticate: "; the line
        // must start with that and be longer, so an empty reason fails.
        if (expected.endsWith(QLatin1Char('*')))
            QVERIFY2(after.at(i).startsWith(expected.chopped(1)) && after.at(i).size() > expected.size() - 1,
                     qPrintable(after.at(i)));
        else
            QCOMPARE(after.at(i), expected);
    }
}

// ORVANE_CA_FILE adds one authority to the system's, as for the viewer: a
// server signed by a system authority is still trusted with it set.
void TestAccountOperations::caFileAddsToSystemAuthorities()
{
    QProcessEnvironment env = m_stack.processEnvironment();
    // SSL_CERT_FILE points the TLS library's default authorities at the stack's authority,
    // standing in for the system set.
    env.insert(QStringLiteral("SSL_CERT_FILE"), m_stack.caFile());
    env.insert(QStringLiteral("ORVANE_CA_FILE"), m_stack.untrustedCaFile());
    // Success with the untrusted file also set shows that ORVANE_CA_FILE adds to the default
    // authorities and does not replace them.
    const ToolRun run = tool({"-a", k_server, jid("123456"), "Cam-pw-8812", "useragent"}, env);
    QCOMPARE(run.lastLine(), QStringLiteral("SUCCEED"));
    QCOMPARE(run.exitCode, 0);
}

void TestAccountOperations::untrustedCertificateSendsNothing()
{
    const QString password = QStringLiteral("Untr-pw-7701");
    m_secrets << password;
    QProcessEnvironment untrusted = m_stack.processEnvironment();
    untrusted.insert(QStringLiteral("ORVANE_CA_FILE"), m_stack.untrustedCaFile());

    // Registration over an untrusted certificate must stop at the open, with exit code 255.
    ToolRun run = tool({"-r", k_server, jid("wary"), password, "", "viewer"}, untrusted);
    QCOMPARE(run.exitCode, 255);
    QVERIFY2(run.lines().contains(QStringLiteral("Failed to open: the server certificate is not signed "
                                                 "by a trusted authority, connection refused")),
             qPrintable(run.output));

    // Sign-in is refused at the same step.
    run = tool({"-a", k_server, jid("wary"), password, "useragent"}, untrusted);
    QCOMPARE(run.exitCode, 255);
    QVERIFY(run.output.contains(QStringLiteral("Failed to open: ")));

    // Nothing reached the server: the name is still free.
    QCOMPARE(tool({"-r", k_server, jid("wary"), password, "", "viewer"}).exitCode, 0);
}

void TestAccountOperations::registrationNeverCrossesInTheClear()
{
    // The proxy forwards to the stack's XMPP port and keeps every byte the client sends.
    RecordingProxy proxy(m_stack.xmppPort());
    QVERIFY(proxy.listen());
    QProcessEnvironment env = m_stack.processEnvironment();
    // The tool connects to the proxy instead of the server.
    env.insert(QStringLiteral("ORVANE_XMPP_PORT"), QString::number(proxy.port()));
    const QString password = QStringLiteral("Wire-pw-9911");
    m_secrets << password;

    const ToolRun run = tool({"-r", k_server, jid("wired"), password, "w@example.org", "viewer"}, env);
    QCOMPARE(run.exitCode, 0);
    const QByteArray wire = proxy.clientBytes();
    // STARTTLS goes out in the clear; everything after it is encrypted, so neither the
    // registration namespace nor the password may show up in the raw bytes.
    QVERIFY(wire.contains("<starttls"));
    QVERIFY(!wire.contains("jabber:iq:register"));
    QVERIFY(!wire.contains(password.toUtf8()));
}

void TestAccountOperations::noTlsNoCredentials_data()
{
    QTest::addColumn<bool>("serverTls");
    QTest::addColumn<bool>("stripStartTls");
    // A stack without TLS, so no STARTTLS is offered.
    QTest::newRow("server without TLS") << false << false;
    // A stack with TLS whose offer the proxy removes on the way to the client.
    QTest::newRow("relay strips STARTTLS") << true << true;
}

// Every operation sends a password; without STARTTLS, offered by a server
// that has none or removed on the way, each one fails before sending any.
void TestAccountOperations::noTlsNoCredentials()
{
    QFETCH(bool, serverTls);
    QFETCH(bool, stripStartTls);
    ServiceStack::Options options;
    options.tls = serverTls;
    // Each row has its own stack, so the name and the domain come from it and not from m_stack.
    ServiceStack stack(options);
    QVERIFY2(stack.start(), qPrintable(stack.errorString()));
    QVERIFY(stack.addUser(QStringLiteral("plainuser"), QStringLiteral("Plain-pw-1")));
    RecordingProxy proxy(stack.xmppPort());
    if (stripStartTls) {
        proxy.setServerFilter([](const QByteArray &data) {
            // Removes both the self-closing offer and one with child elements; static, so it is
            // built only once.
            static const QRegularExpression offer(QStringLiteral("<starttls[^>]*(/>|>.*</starttls>)"));
            return QString::fromUtf8(data).remove(offer).toUtf8();
        });
    }
    QVERIFY(proxy.listen());
    QProcessEnvironment env = stack.processEnvironment();
    env.insert(QStringLiteral("ORVANE_XMPP_PORT"), QString::number(proxy.port()));
    m_secrets << QStringLiteral("Plain-pw-1") << QStringLiteral("Plain-pw-2");

    // The name uses this stack's domain, not the shared stack's.
    const QString name = QStringLiteral("plainuser@") + stack.domain();
    const QList<QStringList> operations{{"-r", k_server, name, "Plain-pw-1", "", "viewer"},
                                        {"-a", k_server, name, "Plain-pw-1", "x"},
                                        {"-p", k_server, name, "Plain-pw-1", "Plain-pw-2", "viewer"}};
    for (const QStringList &args : operations) {
        const ToolRun run = tool(args, env);
        QCOMPARE(run.exitCode, 255);
        QCOMPARE(run.lastLine(), QStringLiteral("FAILED"));
        QVERIFY2(run.output.contains(QStringLiteral("does not offer STARTTLS, refusing to send credentials "
                                                    "in the clear")),
                 qPrintable(run.output));
        // The refusal comes as soon as the features arrive, well within 10 s, not after a
        // time-out.
        QVERIFY(run.elapsedMs < 10000);
    }
    // One connection per operation: each one reached the proxy and refused only after seeing the
    // server's features.
    QCOMPARE(proxy.connectionCount(), operations.size());
    const QByteArray wire = proxy.clientBytes();
    QVERIFY2(!wire.contains("jabber:iq:register"), wire.constData());
    // No SASL element either, so no sign-in was tried without TLS.
    QVERIFY2(!wire.contains("<auth"), wire.constData());
    QVERIFY(!wire.contains("Plain-pw-1"));
    QVERIFY(!wire.contains("Plain-pw-2"));
}

void TestAccountOperations::silentServerFailsWithinTimeOut()
{
    // Accepts the connection and never says a word.
    QTcpServer silent;
    // Port 0 lets the system choose a free port; the server never accepts, so the client gets no
    // reply.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QProcessEnvironment env = m_stack.processEnvironment();
    env.insert(QStringLiteral("ORVANE_XMPP_PORT"), QString::number(silent.serverPort()));
    m_secrets << QStringLiteral("Silent-pw-1");

    const ToolRun run = tool({"-a", k_server, jid("nobody"), "Silent-pw-1", "useragent"}, env);
    QCOMPARE(run.exitCode, 255);
    QCOMPARE(run.lastLine(), QStringLiteral("FAILED"));
    // The tool names its time-out in its output.
    QVERIFY2(run.output.contains(QStringLiteral("within 20 s")), qPrintable(run.output));
    // The tool did connect, so the failure is the silence and not a refused connection.
    QVERIFY(silent.hasPendingConnections());
    // The run must end within 30 s, some way past its 20 s time-out.
    QVERIFY2(run.elapsedMs < 30000, qPrintable(QString::number(run.elapsedMs)));
}

void TestAccountOperations::backgroundRegistration()
{
    // The library runs in this process and reads the stack's settings from its environment.
    m_stack.exportToEnvironment();
    const QByteArray user = jid(QStringLiteral("background")).toUtf8();
    m_secrets << QStringLiteral("Bg-pw-2201");

    QVERIFY(bcp_is_registering()); // no registration has succeeded yet
    // A name without "@" is refused at once with 0; a valid one returns 1, and the registration
    // goes on in the background.
    QCOMPARE(bcp_register_xmpp("127.0.0.1", "no-at-sign", "Bg-pw-2201", "", "viewer"), 0);
    QCOMPARE(bcp_register_xmpp("127.0.0.1", user.constData(), "Bg-pw-2201", "", "viewer"), 1);
    // Waits up to 30 s for the background registration to end.
    QTRY_VERIFY_WITH_TIMEOUT(!bcp_is_registering(), 30000);

    // The background registration made a working account.
    QCOMPARE(tool({"-a", k_server, QString::fromUtf8(user), "Bg-pw-2201", "x"}).exitCode, 0);
}

QTEST_GUILESS_MAIN(TestAccountOperations)
#include "tst_accountoperations.moc"
