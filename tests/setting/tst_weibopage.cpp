// The embedded microblog sign-in page with the real web engine, against
// the local stack's fake Weibo over HTTPS: the form submitted through the
// page's JavaScript, the portal redirect caught before it loads, the screen
// name looked up, and every untrusted certificate refused.
#include "ServiceStack.h"
#include "ServiceConfig.h"
#include "WeiboAuth.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

// Waits on the web engine and the stack's server: generous, for a loaded
// machine and the sanitizer build.
constexpr int k_waitMs = 30000;

} // namespace

class TestWeiboPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void signInThroughTheForm();
    void portalWithoutTokenIsNotLoaded();
    void untrustedCertificateIsRefused();
    void fakeWeiboRefusesAnotherClient();
    void rootWithSandboxIsRefused_data();
    void rootWithSandboxIsRefused();

private:
    // A page in a shown window, or a failed test.
    WeiboWebPage *makePage();

    std::unique_ptr<ServiceStack> m_stack;
    std::unique_ptr<QWidget> m_window;
};

void TestWeiboPage::initTestCase()
{
    qRegisterMetaType<WeiboGrant>();
    m_stack = std::make_unique<ServiceStack>(ServiceStack::withService());
    QVERIFY2(m_stack->start(), qPrintable(m_stack->errorString()));
}

void TestWeiboPage::init()
{
    m_stack->exportToEnvironment();
    m_window = std::make_unique<QWidget>();
    m_window->resize(480, 640);
    m_window->show();
}

WeiboWebPage *TestWeiboPage::makePage()
{
    QString error;
    WeiboWebPage *page = WeiboWebPage::create(m_window.get(), &error);
    if (!page) {
        qWarning("no web page: %s", qPrintable(error));
        return nullptr;
    }
    page->resize(m_window->size());
    page->show();
    return page;
}

void TestWeiboPage::signInThroughTheForm()
{
    WeiboWebPage *page = makePage();
    QVERIFY(page);
    QSignalSpy granted(page, &WeiboWebPage::granted);
    QSignalSpy failed(page, &WeiboWebPage::failed);
    QSignalSpy finished(page, &WeiboWebPage::loadFinished);
    QSignalSpy urls(page, &WeiboWebPage::urlChanged);

    page->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, k_waitMs);
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(page->url().path(), QStringLiteral("/oauth2/authorize"));

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    page->runJavaScript(ServiceStack::fakeWeiboSignInScript(QStringLiteral("alice"), QStringLiteral("secret")));
    QTRY_COMPARE_WITH_TIMEOUT(granted.count(), 1, k_waitMs);
    const auto grant = granted.first().first().value<WeiboGrant>();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(grant.token).hasMatch());
    QVERIFY2(m_stack->serviceOutput().contains(QStringLiteral("weibo sign-in user=alice uid=%1\n").arg(grant.uid)),
             qPrintable(m_stack->serviceOutput()));
    QVERIFY(grant.expiresAt >= before + 2592000 && grant.expiresAt <= QDateTime::currentSecsSinceEpoch() + 2592000);

    // The screen name over HTTPS with the token; a token the fake never
    // gave out is refused.
    WeiboNameLookup lookup;
    QSignalSpy found(&lookup, &WeiboNameLookup::found);
    QSignalSpy lookupFailed(&lookup, &WeiboNameLookup::failed);
    lookup.lookUp(grant);
    QTRY_COMPARE_WITH_TIMEOUT(found.count(), 1, k_waitMs);
    QCOMPARE(found.first().first().toString(), QStringLiteral("alice"));
    WeiboGrant forged = grant;
    forged.token = QStringLiteral("0123456789abcdef0123456789abcdef");
    lookup.lookUp(forged);
    QTRY_COMPARE_WITH_TIMEOUT(lookupFailed.count(), 1, k_waitMs);
    QVERIFY2(lookupFailed.first().first().toString().contains(QLatin1String("401")),
             qPrintable(lookupFailed.first().first().toString()));

    // The portal was never loaded, and its stopped navigation was no failure.
    for (const QList<QVariant> &u : urls)
        QVERIFY2(!WeiboAuth::isPortal(u.first().toUrl()), qPrintable(u.first().toUrl().toString()));
    QVERIFY(!WeiboAuth::isPortal(page->url()));
    QCOMPARE(failed.count(), 0);
    for (const QList<QVariant> &f : finished)
        QVERIFY(f.first().toBool());
    QCOMPARE(granted.count(), 1);
}

void TestWeiboPage::portalWithoutTokenIsNotLoaded()
{
    WeiboWebPage *page = makePage();
    QVERIFY(page);
    QSignalSpy granted(page, &WeiboWebPage::granted);
    QSignalSpy failed(page, &WeiboWebPage::failed);
    QSignalSpy finished(page, &WeiboWebPage::loadFinished);
    page->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, k_waitMs);
    const QUrl signIn = page->url();
    QSignalSpy urls(page, &WeiboWebPage::urlChanged);

    // The portal's name does not resolve: loading it would fail visibly.
    page->load(QUrl(QStringLiteral("http://%1/#uid=1&expires_in=60").arg(ServiceConfig::portalHost())));
    // A later load shows the page stayed usable and settled in between.
    page->start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, k_waitMs);
    QCOMPARE(page->url(), signIn);
    for (const QList<QVariant> &u : urls)
        QVERIFY2(!WeiboAuth::isPortal(u.first().toUrl()), qPrintable(u.first().toUrl().toString()));
    QCOMPARE(granted.count(), 0);
    QCOMPARE(failed.count(), 0);
    for (const QList<QVariant> &f : finished)
        QVERIFY(f.first().toBool());
}

void TestWeiboPage::untrustedCertificateIsRefused()
{
    // The stack's server, checked against a CA that did not sign it.
    qputenv("ORVANE_CA_FILE", m_stack->untrustedCaFile().toUtf8());
    WeiboWebPage *page = makePage();
    QVERIFY(page);
    QSignalSpy failed(page, &WeiboWebPage::failed);
    QSignalSpy finished(page, &WeiboWebPage::loadFinished);
    page->start();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, k_waitMs);
    QVERIFY2(failed.first().first().toString().contains(QLatin1String("certificate")),
             qPrintable(failed.first().first().toString()));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, k_waitMs);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(failed.count(), 1);

    WeiboNameLookup lookup;
    QSignalSpy lookupFailed(&lookup, &WeiboNameLookup::failed);
    QSignalSpy found(&lookup, &WeiboNameLookup::found);
    lookup.lookUp(WeiboGrant{QStringLiteral("t"), QStringLiteral("1"), 0});
    QTRY_COMPARE_WITH_TIMEOUT(lookupFailed.count(), 1, k_waitMs);
    QVERIFY2(lookupFailed.first().first().toString().contains(QLatin1String("certificate")),
             qPrintable(lookupFailed.first().first().toString()));
    QCOMPARE(found.count(), 0);
}

void TestWeiboPage::fakeWeiboRefusesAnotherClient()
{
    QNetworkAccessManager net;
    auto get = [&net](const QUrl &url) {
        QNetworkRequest request(url);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable("ORVANE_CA_FILE")));
        request.setSslConfiguration(tls);
        QNetworkReply *reply = net.get(request);
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(k_waitMs);
        reply->deleteLater();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    QCOMPARE(get(WeiboAuth::authorizeUrl()), 200);
    qputenv("ORVANE_WEIBO_CLIENT_ID", "1111111111");
    QCOMPARE(get(WeiboAuth::authorizeUrl()), 400);
}

// Root's sandbox cannot start and the engine would end this process: the
// page is refused unless the sandbox was turned off, whoever runs the test.
void TestWeiboPage::rootWithSandboxIsRefused_data()
{
    QTest::addColumn<uint>("euid");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");
    QTest::newRow("root") << 0u << QString() << QString() << true;
    QTest::newRow("root, other engine flags") << 0u << "QTWEBENGINE_CHROMIUM_FLAGS" << "--disable-gpu" << true;
    QTest::newRow("root, sandbox off") << 0u << "QTWEBENGINE_DISABLE_SANDBOX" << "1" << false;
    QTest::newRow("root, --no-sandbox") << 0u << "QTWEBENGINE_CHROMIUM_FLAGS" << "--no-sandbox" << false;
    QTest::newRow("another user") << 1000u << QString() << QString() << false;
}

void TestWeiboPage::rootWithSandboxIsRefused()
{
    QFETCH(uint, euid);
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    if (!variable.isEmpty())
        env.insert(variable, value);
    QString error;
    std::unique_ptr<WeiboWebPage> page(WeiboWebPage::create(m_window.get(), &error, euid, env));
    QCOMPARE(!page, refused);
    QCOMPARE(error.contains(QLatin1String("root")), refused);
}

int main(int argc, char *argv[])
{
    // The web engine comes in late, from its plug-in, as in the viewer.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWeiboPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_weibopage.moc"
