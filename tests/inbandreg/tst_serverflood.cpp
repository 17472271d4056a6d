#include <QtTest>

#include <QTcpServer>
#include <QTcpSocket>

#include "ToolRun.h"

#include <sys/resource.h>

// A server that answers the tool's stream head with its own and then
// floods the stream: one text node that never ends, or empty stanzas one
// after another. It keeps k_pendingBytes queued for as long as the tool
// reads, up to k_floodBytesMax in all, far past any bound the tool keeps.
class FloodServer : public QObject {
public:
    enum Kind { TextNode, Stanzas };

    explicit FloodServer(Kind kind)
        : m_chunk(kind == TextNode ? QByteArray(64 * 1024, 'A') : QByteArray("<message/>").repeated(6 * 1024))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    qint64 bytesSent() const { return m_sent; }

private:
    static constexpr qint64 k_pendingBytes = 256 * 1024;
    static constexpr qint64 k_floodBytesMax = 256 * 1024 * 1024;

    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            socket->readAll();
            if (m_flooding.contains(socket))
                return;
            m_flooding.insert(socket);
            socket->write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                          "xmlns:stream='http://etherx.jabber.org/streams' id='flood' "
                          "from='127.0.0.1' version='1.0'>");
            topUp(socket);
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { topUp(socket); });
    }

    void topUp(QTcpSocket *socket)
    {
        while (socket->bytesToWrite() < k_pendingBytes && m_sent < k_floodBytesMax) {
            socket->write(m_chunk);
            m_sent += m_chunk.size();
        }
    }

    QTcpServer m_server;
    const QByteArray m_chunk;
    QSet<QTcpSocket *> m_flooding;
    qint64 m_sent = 0;
};

// The account operations against a server that floods them: each one ends
// in FAILED with the limit it hit, in bounded memory and within the step
// time-out. The connection to the server runs through the tool's relay,
// which also has to report a server it cannot reach.
class TestServerFlood : public QObject {
    Q_OBJECT
private slots:
    void floodEndsInBoundedFailure_data();
    void floodEndsInBoundedFailure();
    void unreachableServerFailsCleanly();
};

// The tool's whole address space may not pass this: a run that takes in
// the flood without bound fails to allocate and aborts. AddressSanitizer
// reserves terabytes of shadow memory, so a sanitizer build runs without the
// cap and relies on the peak-memory check below.
#if defined(__SANITIZE_ADDRESS__)
static constexpr rlim_t k_addressSpaceLimitBytes = 0;
#else
static constexpr rlim_t k_addressSpaceLimitBytes = 512 * 1024 * 1024;
#endif
// Peak resident memory of any tool run: far below the flood server's 256 MiB.
static constexpr long k_peakResidentLimitKiB = 128 * 1024;

// The largest peak resident size (KiB) of the children this test has reaped.
static long childrenPeakResidentKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

void TestServerFlood::floodEndsInBoundedFailure_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");

    const QList<QPair<FloodServer::Kind, const char *>> kinds { { FloodServer::TextNode, "text node" },
        { FloodServer::Stanzas, "stanzas" } };
    for (const auto &kind : kinds) {
        QTest::addRow("%s, register", kind.second)
            << int(kind.first) << QStringList { "-r", "127.0.0.1", "flooded@localhost", "-", "", "viewer" }
            << QByteArray("Flood-pw-1\n");
        QTest::addRow("%s, authenticate", kind.second)
            << int(kind.first) << QStringList { "-a", "127.0.0.1", "flooded@localhost", "-", "viewer" }
            << QByteArray("Flood-pw-1\n");
        QTest::addRow("%s, change password", kind.second)
            << int(kind.first) << QStringList { "-p", "127.0.0.1", "flooded@localhost", "-", "-", "viewer" }
            << QByteArray("Flood-pw-1\nFlood-pw-2\n");
    }
}

void TestServerFlood::floodEndsInBoundedFailure()
{
    QFETCH(int, kind);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    FloodServer server { FloodServer::Kind(kind) };
    QVERIFY(server.listen());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANE_XMPP_PORT"), QString::number(server.port()));
#if defined(__SANITIZE_ADDRESS__)
    // Freed memory waits in a 256 MiB quarantine by default, which would
    // count as the tool's own.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("quarantine_size_mb=16"));
#endif

    const ToolRun run = ToolRun::run(args, env, input, 60000, k_addressSpaceLimitBytes);
    QVERIFY2(run.finished, qPrintable(run.output.right(2000)));
    // An allocation that failed under the limit would have aborted the tool.
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 255);
    QCOMPARE(run.lastLine(), QStringLiteral("FAILED"));
    const QRegularExpression reason(
        QStringLiteral("^Failed to open: 127\\.0\\.0\\.1 port %1 sent more than 1024 KiB during the .+, "
                       "connection closed$")
            .arg(server.port()));
    QVERIFY2(run.lines().indexOf(reason) >= 0, qPrintable(run.output.right(2000)));
    QVERIFY2(run.elapsedMs < 25000, qPrintable(QString::number(run.elapsedMs)));
    QVERIFY(server.bytesSent() > 1024 * 1024);
    QVERIFY2(childrenPeakResidentKiB() < k_peakResidentLimitKiB, qPrintable(QString::number(childrenPeakResidentKiB())));
}

void TestServerFlood::unreachableServerFailsCleanly()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANE_XMPP_PORT"), QString::number(port));

    const ToolRun run
        = ToolRun::run({ "-a", "127.0.0.1", "nobody@localhost", "-", "viewer" }, env, "Unreach-pw-1\n");
    QVERIFY(run.finished);
    // Not ended by a signal: a write to the closed relay connection fails the step.
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 255);
    QVERIFY2(run.lines().contains(
                 QStringLiteral("Failed to open: could not connect to 127.0.0.1 port %1").arg(port)),
        qPrintable(run.output));
    QCOMPARE(run.lastLine(), QStringLiteral("FAILED"));
}

QTEST_GUILESS_MAIN(TestServerFlood)
#include "tst_serverflood.moc"
