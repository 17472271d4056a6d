// The Weibo sign-in's rules without a network: which redirect carries a
// grant, the addresses built, and the screen name read from JSON.
#include "WeiboAuth.h"

#include <QUrlQuery>
#include <QtTest>

// Each slot named with `_data` fills a table of rows, and the slot of the same name without it
// runs once per row, reading the columns with QFETCH or QTEST.
class TestWeiboAuth : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void grantFromRedirect_data();
    void grantFromRedirect();
    void portalPortMatters_data();
    void portalPortMatters();
    void authorizeUrlIsEncoded();
    void userShowUrlEncodesValues();
    void screenNameFromJson_data();
    void screenNameFromJson();
};

namespace {
// A fixed clock is handed to grantFrom so that expiresAt can be checked exactly. For example,
// expires_in=3600 gives 1700000000 + 3600 = 1700003600. An unusable expires_in gives k_now itself,
// which reads as already expired.
constexpr qint64 k_now = 1700000000;
}

// This runs before each test. It puts the environment back, so the host that portalPortMatters
// sets and the client id that authorizeUrlIsEncoded sets do not carry into later tests.
void TestWeiboAuth::init()
{
    qputenv("ORVANE_PORTAL_HOST", "portal.orvane.test");
    qputenv("ORVANE_WEIBO_API_HOST", "127.0.0.1:4443");
    // With no client id setting, authorizeUrl falls back to the client id checked in
    // authorizeUrlIsEncoded.
    qunsetenv("ORVANE_WEIBO_CLIENT_ID");
}

void TestWeiboAuth::grantFromRedirect_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("portal");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<qint64>("expiresAt");

    // All the portal rows build on the host that init sets, with a trailing slash and the grant in
    // the fragment.
    const QString p = QStringLiteral("http://portal.orvane.test/");
    QTest::newRow("portal with token") << p + "#access_token=2.00abc&remind_in=3600&expires_in=3600&uid=1234"
                                       << true << true << "2.00abc" << "1234" << k_now + 3600;
    QTest::newRow("host without case") << "http://PORTAL.orvane.test/#access_token=t&expires_in=60&uid=1"
                                       << true << true << "t" << "1" << k_now + 60;
    QTest::newRow("encoded token") << p + "#access_token=a%2Bb%3D&expires_in=10&uid=7"
                                   << true << true << "a+b=" << "7" << k_now + 10;
    // A bad expires_in still yields a grant. Only its expiry collapses to k_now.
    QTest::newRow("non-numeric expires_in is expired") << p + "#access_token=t&expires_in=soon&uid=1"
                                                       << true << true << "t" << "1" << k_now;
    QTest::newRow("negative expires_in is expired") << p + "#access_token=t&expires_in=-5&uid=1"
                                                    << true << true << "t" << "1" << k_now;
    // These rows go to the portal but lack one of token, expires_in or uid, or carry them in the
    // query instead of the fragment. So isPortal is true while grantFrom gives nothing.
    QTest::newRow("no token") << p + "#expires_in=3600&uid=1" << true << false << "" << "" << qint64(0);
    QTest::newRow("empty token") << p + "#access_token=&expires_in=3600&uid=1" << true << false << "" << ""
                                 << qint64(0);
    QTest::newRow("no expires_in") << p + "#access_token=t&uid=1" << true << false << "" << "" << qint64(0);
    QTest::newRow("no uid") << p + "#access_token=t&expires_in=3600" << true << false << "" << "" << qint64(0);
    QTest::newRow("token in the query, not the fragment")
        << p + "?access_token=t&expires_in=3600&uid=1" << true << false << "" << "" << qint64(0);
    // The host must equal the setting, ignoring case. A suffix of a longer host or a user-info
    // prefix does not count.
    QTest::newRow("another host") << "http://evil.test/#access_token=t&expires_in=3600&uid=1"
                                  << false << false << "" << "" << qint64(0);
    QTest::newRow("portal as a subdomain of another host")
        << "http://portal.orvane.test.evil.test/#access_token=t&expires_in=3600&uid=1"
        << false << false << "" << "" << qint64(0);
    QTest::newRow("portal in the user part") << "http://portal.orvane.test@evil.test/#access_token=t&expires_in=1&uid=1"
                                             << false << false << "" << "" << qint64(0);
    QTest::newRow("the sign-in page itself") << "https://127.0.0.1:4443/oauth2/authorize?client_id=1"
                                             << false << false << "" << "" << qint64(0);
}

void TestWeiboAuth::grantFromRedirect()
{
    QFETCH(QString, url);
    QFETCH(bool, portal);
    QFETCH(bool, granted);
    // isPortal is checked apart from grantFrom. This keeps a portal redirect without a grant
    // distinct from a foreign address.
    QCOMPARE(WeiboAuth::isPortal(QUrl(url)), portal);
    const auto grant = WeiboAuth::grantFrom(QUrl(url), k_now);
    QCOMPARE(grant.has_value(), granted);
    // The expected token, uid and expiry in rows without a grant are never read.
    if (!granted)
        return;
    QTEST(grant->token, "token");
    QTEST(grant->uid, "uid");
    QTEST(grant->expiresAt, "expiresAt");
}

void TestWeiboAuth::portalPortMatters_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("portal");

    // With no port in the setting, any port matches. With a port, only that exact port matches.
    // Port 80 matches a URL with no port, because 80 is the http default.
    QTest::newRow("no port set: any port") << QByteArray("portal.orvane.test") << "http://portal.orvane.test:8080/#x"
                                           << true;
    QTest::newRow("port set and given") << QByteArray("127.0.0.1:8080") << "http://127.0.0.1:8080/#x" << true;
    QTest::newRow("port set, another given") << QByteArray("127.0.0.1:8080") << "http://127.0.0.1:8081/#x" << false;
    QTest::newRow("port set, default given") << QByteArray("127.0.0.1:8080") << "http://127.0.0.1/#x" << false;
    QTest::newRow("port 80 set, none given") << QByteArray("portal.orvane.test:80") << "http://portal.orvane.test/"
                                             << true;
}

void TestWeiboAuth::portalPortMatters()
{
    QFETCH(QByteArray, setting);
    QFETCH(QString, url);
    // This replaces the host from init for this row only.
    qputenv("ORVANE_PORTAL_HOST", setting);
    QTEST(WeiboAuth::isPortal(QUrl(url)), "portal");
}

void TestWeiboAuth::authorizeUrlIsEncoded()
{
    QUrl url = WeiboAuth::authorizeUrl();
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(url.port(), 4443);
    QCOMPARE(url.path(), QStringLiteral("/oauth2/authorize"));
    QUrlQuery q(url);
    QCOMPARE(q.queryItemValue(QStringLiteral("client_id")), QStringLiteral("4837261950"));
    QCOMPARE(q.queryItemValue(QStringLiteral("response_type")), QStringLiteral("token"));
    // FullyDecoded compares the redirect value itself rather than its percent-encoding. The
    // expected value has no trailing slash.
    QCOMPARE(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
             QStringLiteral("http://portal.orvane.test"));
    QCOMPARE(q.queryItemValue(QStringLiteral("display")), QStringLiteral("mobile"));

    // A client id from the setting, with characters that must not open a
    // second parameter.
    qputenv("ORVANE_WEIBO_CLIENT_ID", "12&response_type=code");
    q = QUrlQuery(WeiboAuth::authorizeUrl());
    QCOMPARE(q.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded), QStringLiteral("12&response_type=code"));
    // A single response_type value shows that the '&' and '=' in the client id stayed inside its
    // own parameter.
    QCOMPARE(q.allQueryItemValues(QStringLiteral("response_type")), QStringList{QStringLiteral("token")});
}

void TestWeiboAuth::userShowUrlEncodesValues()
{
    const QUrl url = WeiboAuth::userShowUrl(QStringLiteral("12 34"), QStringLiteral("a&b=c+d"));
    // RemoveQuery leaves scheme, host, port and path, so the base address is compared on its own.
    QCOMPARE(url.toString(QUrl::RemoveQuery), QStringLiteral("https://127.0.0.1:4443/2/users/show.json"));
    const QUrlQuery q(url);
    // Exactly two items means '&' and '=' in the token opened no extra parameter. The decoded '+'
    // stays a plus rather than a space.
    QCOMPARE(q.queryItems().size(), 2);
    QCOMPARE(q.queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded), QStringLiteral("12 34"));
    QCOMPARE(q.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded), QStringLiteral("a&b=c+d"));
}

void TestWeiboAuth::screenNameFromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QByteArray(R"({"id":1,"screen_name":"Bo"})") << "Bo";
    // Text-cutting at ':' and ',' mangled these.
    QTest::newRow("colon and comma") << QByteArray(R"({"screen_name":"a:b, c","id":1})") << "a:b, c";
    QTest::newRow("escaped quote") << QByteArray(R"({"screen_name":"say \"hi\""})") << "say \"hi\"";
    QTest::newRow("Chinese") << QByteArray("{\"screen_name\":\"\\u5c0f\\u660e\"}") << QString::fromUtf8("小明");
    // Only a screen_name at the top level of the object counts. A nested one yields an empty name.
    QTest::newRow("nested name is not the user's") << QByteArray(R"({"status":{"screen_name":"x"}})") << "";
    QTest::newRow("error document") << QByteArray(R"({"error":"invalid_access_token","error_code":21332})") << "";
    QTest::newRow("not JSON") << QByteArray("screen_name: Bo,") << "";
    // Empty input, like an error document or text that is not JSON, gives an empty name.
    QTest::newRow("empty") << QByteArray() << "";
}

void TestWeiboAuth::screenNameFromJson()
{
    QFETCH(QByteArray, json);
    QTEST(WeiboAuth::screenNameFrom(json), "name");
}

// This main uses QCoreApplication, since no test here needs a window.
QTEST_GUILESS_MAIN(TestWeiboAuth)
#include "tst_weiboauth.moc"
