// The local service stack: Prosody and the service web server come up on
// free ports, answer, and go away again.
#include "ServiceStack.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>

namespace {

// `caFile`: the authority of an HTTPS address (the stack's own).
QByteArray get(const QString &url, int *status = nullptr, const QString &caFile = QString())
{
    // Blocks in a local event loop until the reply finishes and returns its body; the status, when
    // asked for, is the HTTP status code, or 0 for a reply that has none. For HTTPS the stack's
    // certificate file replaces the default authorities, so its own certificate verifies.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    if (!caFile.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(caFile));
        request.setSslConfiguration(tls);
    }
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// True when a TCP connection to that port on the local host is made within two seconds.
bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

} // namespace

class TestStack : public QObject
{
    Q_OBJECT

private slots:
    void startQueryServeStop();
    void twoStacksSideBySide();
};

void TestStack::startQueryServeStop()
{
    ServiceStack::Options options;
    options.withService = true;
    ServiceStack stack(options);
    QVERIFY2(stack.start(), qPrintable(stack.errorString()));
    QVERIFY(stack.addUser(QStringLiteral("123456"), QStringLiteral("pw")));

    const QString query = stack.value(QStringLiteral("ORVANE_QUERY_URL"));
    QVERIFY(query.startsWith(QLatin1String("https://127.0.0.1:")));
    QVERIFY(query.endsWith(QLatin1String("/query")));
    QCOMPARE(get(query + QStringLiteral("/?jid=123456"), nullptr, stack.caFile()),
             QByteArray("<server>127.0.0.1</server>\n<domain>orvane.test</domain>\n<update>0</update>\n"));

    // Files below the stack's www folder are served; nothing above it.
    const QString picDir = stack.dir() + QStringLiteral("/www/camera_image/123456");
    QVERIFY(QDir().mkpath(picDir));
    QFile pic(picDir + QStringLiteral("/show.jpg"));
    QVERIFY(pic.open(QIODevice::WriteOnly));
    pic.write("JPEGDATA");
    pic.close();
    const QString host = stack.value(QStringLiteral("ORVANE_PICTURE_HOST"));
    QCOMPARE(get(QStringLiteral("http://%1/camera_image/123456/show.jpg").arg(host)), QByteArray("JPEGDATA"));
    // status starts at 0, so a request that gets no HTTP reply at all also fails the comparison
    // with 404.
    int status = 0;
    get(QStringLiteral("http://%1/../env").arg(host), &status);
    QCOMPARE(status, 404);

    const quint16 xmpp = stack.xmppPort();
    const quint16 http = quint16(stack.value(QStringLiteral("ORVANE_HTTP_PORT")).toUInt());
    QVERIFY(accepts(xmpp));
    stack.stop();
    QVERIFY(!accepts(xmpp));
    QVERIFY(!accepts(http));
}

// Two default stacks started at once must pick different XMPP ports, and both must accept
// connections.
void TestStack::twoStacksSideBySide()
{
    ServiceStack a;
    ServiceStack b;
    QVERIFY2(a.start(), qPrintable(a.errorString()));
    QVERIFY2(b.start(), qPrintable(b.errorString()));
    QVERIFY(a.xmppPort() != b.xmppPort());
    QVERIFY(accepts(a.xmppPort()));
    QVERIFY(accepts(b.xmppPort()));
}

QTEST_GUILESS_MAIN(TestStack)
#include "tst_stack.moc"
