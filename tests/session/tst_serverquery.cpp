// The server query decides where the password goes: only HTTPS with a
// verified certificate (plain HTTP to loopback for the local stack), a
// bounded reply, a total time limit, the typed name sent as one value.
#include "FakeQueryServer.h"
#include "ServerQuery.h"
#include "ServiceStack.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// The body every fake endpoint is given, so when a test here sees an invalid result, the cause is
// how the body was delivered and not what it says.
const QByteArray k_reply = "<server>127.0.0.1</server><domain>orvane.test</domain><update>0</update>";

// What a form-decoding server (such as the service's) reads as the jid.
QString decodedJid(const QString &target)
{
    // Everything after the first '?' is the query; a target with no '?' gives an empty string, and
    // no jid is found.
    const QString query = target.section(QLatin1Char('?'), 1);
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        if (pair.startsWith(QLatin1String("jid="))) {
            // Only the first jid= pair counts. Splitting on raw '&' before decoding keeps an
            // encoded %26 inside the value, while a raw '&' in the name would start a new pair.
            QByteArray raw = pair.mid(4).toLatin1();
            // Form decoding reads '+' as a space, so the swap comes before percent-decoding. For
            // example, "first+last%2Btag" becomes "first last+tag".
            raw.replace('+', ' ');
            return QUrl::fromPercentEncoding(raw);
        }
    }
    // The empty result never equals a row's name, so a target without jid fails the comparison.
    return QString();
}

// Makes `server` the endpoint, sending a valid reply in the given way.
bool serve(FakeQueryServer &server, FakeQueryServer::Mode mode)
{
    // A false return fails the caller's QVERIFY before any query starts.
    if (!server.listen())
        return false;
    server.setMode(mode);
    server.setBody(k_reply);
    // The query under test takes its endpoint from this variable, so it must be set before
    // start(). It stays set for the tests that follow in this process.
    qputenv("ORVANE_QUERY_URL", server.endpoint().toUtf8());
    return true;
}

} // namespace

class TestServerQuery : public QObject
{
    Q_OBJECT

private slots:
    void endpointAllowed_data();
    void endpointAllowed();
    void nameIsOneValue_data();
    void nameIsOneValue();
    void plainHttpToOtherHostsNeverSent();
    void oversizeReplyIsCut();
    void tricklingServerEndsAtTheLimit();
    void certificateVerified();
};

void TestServerQuery::endpointAllowed_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://query.orvane.net/query" << true;
    QTest::newRow("https loopback") << "https://127.0.0.1:4443/query" << true;
    QTest::newRow("http loopback v4") << "http://127.0.0.1:8080/query" << true;
    QTest::newRow("http loopback 127/8") << "http://127.3.2.1/query" << true;
    QTest::newRow("http loopback v6") << "http://[::1]:8080/query" << true;
    QTest::newRow("http service host") << "http://query.orvane.net/query" << false;
    QTest::newRow("http private address") << "http://10.0.0.5/query" << false;
    // A name that only begins with a loopback address is a host name and must be refused.
    QTest::newRow("http name that looks local") << "http://127.0.0.1.evil.example/query" << false;
    // Only a literal loopback address allows plain HTTP; a name that would resolve locally is
    // refused.
    QTest::newRow("http localhost by name") << "http://localhost:8080/query" << false;
    QTest::newRow("other scheme") << "ftp://127.0.0.1/query" << false;
    // This parses with an empty host.
    QTest::newRow("no host") << "https:///query" << false;
}

void TestServerQuery::endpointAllowed()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    // The check is static, so these rows need no server or network.
    QCOMPARE(ServerQuery::endpointAllowed(QUrl(url)), allowed);
}

void TestServerQuery::nameIsOneValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "123456";
    // Sent unencoded, these characters would give the server a second jid parameter.
    QTest::newRow("ampersand and equals") << "a&jid=evil";
    QTest::newRow("space and plus") << "first last+tag";
    QTest::newRow("hash, percent, slash") << "x#y%41/z?";
    // Decoding reads the percent-escapes as UTF-8, so the name must come back unchanged.
    QTest::newRow("non-ascii") << QStringLiteral("用户");
}

void TestServerQuery::nameIsOneValue()
{
    QFETCH(QString, name);
    FakeQueryServer server;
    QVERIFY(serve(server, FakeQueryServer::Mode::Answer));

    ServerQuery query;
    QSignalSpy finished(&query, &ServerQuery::finished);
    query.start(name);
    QVERIFY(finished.wait(5000));
    QVERIFY(finished.first().at(0).value<QueryReply>().valid);
    QCOMPARE(server.targets().size(), 1);
    // The name must be the first and only parameter on the path the client builds from the
    // endpoint.
    QVERIFY2(server.targets().first().startsWith(QLatin1String("/query/?jid=")), qPrintable(server.targets().first()));
    QCOMPARE(server.targets().first().count(QLatin1Char('&')), 0);
    QCOMPARE(decodedJid(server.targets().first()), name);
}

void TestServerQuery::plainHttpToOtherHostsNeverSent()
{
    // Whatever leaves the process goes to this proxy on 127.0.0.1.
    QTcpServer proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    int proxied = 0;
    connect(&proxy, &QTcpServer::newConnection, this, [&] { ++proxied; });
    // With an application-wide proxy, any connection the query opens, even to a name that cannot
    // be resolved, reaches this listener and is counted.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.serverPort()));
    qputenv("ORVANE_QUERY_URL", "http://query.orvane.net/query");

    ServerQuery query;
    QSignalSpy finished(&query, &ServerQuery::finished);
    query.start(QStringLiteral("123456"));
    QVERIFY(finished.wait(5000));
    // The proxy is reset before the checks, so a failing check does not leave it set for later
    // tests.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY(!finished.first().at(0).value<QueryReply>().valid);
    QVERIFY2(query.errorString().contains(QLatin1String("loopback")), qPrintable(query.errorString()));
    // Zero means the request was refused before any socket opened, not just answered badly.
    QCOMPARE(proxied, 0);
}

void TestServerQuery::oversizeReplyIsCut()
{
    FakeQueryServer server;
    QVERIFY(serve(server, FakeQueryServer::Mode::Flood));   // a valid reply, repeated without end

    ServerQuery query;
    // A 60 s limit, far beyond the 10 s wait, leaves only the size bound able to end this query in
    // time.
    query.setTimeLimit(60000);
    QSignalSpy finished(&query, &ServerQuery::finished);
    QElapsedTimer clock;
    clock.start();
    query.start(QStringLiteral("123456"));
    QVERIFY(finished.wait(10000));
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(!finished.first().at(0).value<QueryReply>().valid);
    QVERIFY2(query.errorString().contains(QLatin1String("larger")), qPrintable(query.errorString()));
    // The server sees the close after finished is emitted, so this polls. One close means the
    // client dropped the connection rather than reading on.
    QTRY_COMPARE(server.closedByClient(), 1);
}

void TestServerQuery::tricklingServerEndsAtTheLimit()
{
    FakeQueryServer server;
    QVERIFY(serve(server, FakeQueryServer::Mode::Trickle));

    ServerQuery query;
    // The trickling server never stops sending, so only this 600 ms limit can end the query.
    query.setTimeLimit(600);
    QSignalSpy finished(&query, &ServerQuery::finished);
    QElapsedTimer clock;
    clock.start();
    query.start(QStringLiteral("123456"));
    QVERIFY(finished.wait(10000));
    const qint64 took = clock.elapsed();
    // The lower bound leaves timer slack under 600 ms. Under 3000 ms shows the limit covers the
    // whole exchange: a limit restarted on each byte received would run on.
    QVERIFY2(took >= 550 && took < 3000, qPrintable(QString::number(took)));
    QVERIFY(!finished.first().at(0).value<QueryReply>().valid);
    QTRY_COMPARE(server.closedByClient(), 1);
}

void TestServerQuery::certificateVerified()
{
    ServiceStack::Options options;
    options.withService = true;
    ServiceStack stack(options);
    QVERIFY2(stack.start(), qPrintable(stack.errorString()));
    stack.exportToEnvironment();
    // The exported endpoint is HTTPS on loopback, so certificate checking applies to it.
    QVERIFY(qEnvironmentVariable("ORVANE_QUERY_URL").startsWith(QLatin1String("https://127.0.0.1:")));

    // The stack's certificate does not chain to this CA: nothing is asked.
    qputenv("ORVANE_CA_FILE", stack.untrustedCaFile().toUtf8());
    ServerQuery query;
    QSignalSpy finished(&query, &ServerQuery::finished);
    query.start(QStringLiteral("123456"));
    QVERIFY(finished.wait(10000));
    QVERIFY(!finished.last().at(0).value<QueryReply>().valid);
    // No "query jid=" line in the service's output means the exchange ended at the TLS handshake,
    // before the name was sent.
    QVERIFY(!stack.serviceOutput().contains(QLatin1String("query jid=")));

    // The stack's own CA, added to the system's, lets the same query through.
    qputenv("ORVANE_CA_FILE", stack.caFile().toUtf8());
    ServerQuery trusted;
    QSignalSpy answered(&trusted, &ServerQuery::finished);
    trusted.start(QStringLiteral("123456"));
    QVERIFY(answered.wait(10000));
    const QueryReply reply = answered.last().at(0).value<QueryReply>();
    QVERIFY2(reply.valid, qPrintable(trusted.errorString()));
    QCOMPARE(reply.domain, QStringLiteral("orvane.test"));
    // The service logged the name as a single jid value.
    QVERIFY(stack.serviceOutput().contains(QLatin1String("query jid=123456")));
}

QTEST_GUILESS_MAIN(TestServerQuery)
#include "tst_serverquery.moc"
