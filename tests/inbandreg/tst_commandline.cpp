/*
 * Runs the account tool as a child process with arguments that must fail before any network step.
 * Each test checks that the tool exits with code 255, prints exactly the expected lines and never
 * connects. A local QTcpServer, reopened in init, listens on the port the tool is told to use:
 * environment passes that port through ORVANE_XMPP_PORT, and connectionAttempted asks the server
 * afterwards whether anyone connected.
 */
#include <QtTest>

#include <QTcpServer>

#include "ToolRun.h"

// What the tool does before it talks to any server: the usage text, the
// echo line and the failures that need no server. A listening socket stands
// where the server would be, and must see no connection.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void usageErrors_data();
    void usageErrors();
    void failsBeforeConnecting_data();
    void failsBeforeConnecting();
    void passwordFromStandardInput_data();
    void passwordFromStandardInput();

private:
    QProcessEnvironment environment() const;
    bool connectionAttempted();

    // Listens on a port the system picks; nothing ever accepts from it, so a connection only shows
    // up as pending.
    QTcpServer m_watch;
};

void TestCommandLine::init()
{
    // Closing and listening again gives each row a new port and drops any connection an earlier
    // row left pending.
    m_watch.close();
    QVERIFY(m_watch.listen(QHostAddress::LocalHost, 0));
}

QProcessEnvironment TestCommandLine::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Starts from the system environment so the tool otherwise runs as usual; only the port is
    // changed.
    env.insert(QStringLiteral("ORVANE_XMPP_PORT"), QString::number(m_watch.serverPort()));
    return env;
}

// True if a connection is already queued or arrives within 200 ms.
bool TestCommandLine::connectionAttempted()
{
    // The kernel completes a connection without accept(); give a late one
    // a moment to show up.
    return m_watch.hasPendingConnections() || m_watch.waitForNewConnection(200);
}

void TestCommandLine::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    const QString s = QStringLiteral("127.0.0.1");
    const QString n = QStringLiteral("alice@orvane.test");
    const QString p = QStringLiteral("Sesame-7fq2");

    // Each row breaks the form. A flag must be exactly -r, -a or -p in lower case, followed by
    // five, four and five arguments respectively.
    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("flag in upper case") << QStringList{"-R", s, n, p, "e@x.org", "viewer"};
    QTest::newRow("flag with extra characters") << QStringList{"-aa", s, n, p, "useragent"};
    QTest::newRow("flag without dash") << QStringList{"a", s, n, p, "useragent"};
    QTest::newRow("-r with four") << QStringList{"-r", s, n, p, "e@x.org"};
    QTest::newRow("-r with six") << QStringList{"-r", s, n, p, "e@x.org", "viewer", "x"};
    QTest::newRow("-a with five") << QStringList{"-a", s, n, p, "useragent", "x"};
    QTest::newRow("-a with three") << QStringList{"-a", s, n, p};
    QTest::newRow("-p with four") << QStringList{"-p", s, n, p, "new"};
    // A 256-byte password is a usage error even though the number of arguments is right.
    QTest::newRow("argument of 256 bytes") << QStringList{"-a", s, n, QString(256, 'x'), "r"};
}

void TestCommandLine::usageErrors()
{
    QFETCH(QStringList, args);
    const ToolRun run = ToolRun::run(args, environment());
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    // Every usage error exits normally with code 255 and prints the usage text alone.
    QCOMPARE(run.exitCode, 255);

    const QString program = ToolRun::program();
    // Compared character for character, with the program path as the tool saw it, so any spacing
    // in the tool's usage text must match this string exactly.
    const QString expected = QStringLiteral("usage:\n"
                                            "to register: %1 -r server name password email resource\n"
                                            "to authorize:%1 -a server name password resource\n"
                                            "to change password:%1 -p server name oldpass  newpass resource\n")
                                 .arg(program);
    QCOMPARE(run.output, expected);
    QVERIFY(!connectionAttempted());
}

void TestCommandLine::failsBeforeConnecting_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected");

    // Each row fails on a check made before connecting. The first line echoes the arguments,
    // showing a given password as six stars and an empty one as nothing.
    QTest::newRow("-r name without at sign")
        << QStringList{"-r", "127.0.0.1", "alice.orvane.test", "Sesame-7fq2", "", "viewer"}
        << QStringList{"server:127.0.0.1,username:alice.orvane.test,password:******,email:,resource:viewer",
                       "alice.orvane.test is not a valid jid, it should like xxxx@yyyyy/zzzz or xxxx@yyyyy",
                       "FAILED"};
    // The jid_str line shows that -a and -p join name and resource before the empty-password
    // check, while for -r a name with no at sign fails first.
    QTest::newRow("-a empty password")
        << QStringList{"-a", "127.0.0.1", "123456@orvane.test", "", "useragent"}
        << QStringList{"server:127.0.0.1,username:123456@orvane.test,password:,resource:useragent",
                       "jid_str = 123456@orvane.test/useragent",
                       "****** Password can't be NULL or empty!", "FAILED"};
    QTest::newRow("-p empty old password")
        << QStringList{"-p", "127.0.0.1", "alice@orvane.test", "", "Sesame-7fq2", "viewer"}
        << QStringList{"server:127.0.0.1,username:alice@orvane.test,old password:, new password:******,resource:viewer",
                       "jid_str = alice@orvane.test/viewer",
                       "****** Password can't be NULL or empty!", "FAILED"};
}

void TestCommandLine::failsBeforeConnecting()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);
    const ToolRun run = ToolRun::run(args, environment());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 255);
    QCOMPARE(run.lines(), expected);
    // The password given in a row must never appear in the output.
    QVERIFY(!run.output.contains(QStringLiteral("Sesame-7fq2")));
    QVERIFY(!connectionAttempted());
}

void TestCommandLine::passwordFromStandardInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("reason");

    const QString s = QStringLiteral("127.0.0.1");
    const QString n = QStringLiteral("alice@orvane.test");
    // "-" in a password slot reads one line from standard input. A missing line, an empty first
    // line (even with a password after it) and a 300-byte line with no newline each fail.
    QTest::newRow("-a, nothing on stdin") << QStringList{"-a", s, n, "-", "useragent"} << QByteArray()
                                          << QStringLiteral("no password line on standard input");
    QTest::newRow("-a, empty line") << QStringList{"-a", s, n, "-", "useragent"} << QByteArray("\nSesame-7fq2\n")
                                    << QStringLiteral("the password line on standard input is empty");
    QTest::newRow("-r, line too long") << QStringList{"-r", s, n, "-", "", "viewer"} << QByteArray(300, 'x')
                                       << QStringLiteral("the password line on standard input is too long");
    // -p with two "-" reads two lines, so a single line of input leaves the second password
    // missing.
    QTest::newRow("-p, second line missing") << QStringList{"-p", s, n, "-", "-", "viewer"}
                                             << QByteArray("Sesame-7fq2\n")
                                             << QStringLiteral("no password line on standard input");
}

// A password of "-" is the next line of standard input; a line that is not
// there or is empty fails before any connection, and says why.
void TestCommandLine::passwordFromStandardInput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QString, reason);
    const ToolRun run = ToolRun::run(args, environment(), input);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 255);
    // The reason follows a fixed prefix and FAILED comes last, with nothing else printed.
    QCOMPARE(run.lines(), (QStringList{QStringLiteral("Failed to read the password: ") + reason,
                                       QStringLiteral("FAILED")}));
    QVERIFY(!connectionAttempted());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
