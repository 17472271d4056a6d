// The viewer's side of the embedded sign-in page: the rules of which
// navigation and which certificate pass, over the browser of the web-engine
// plug-in (WeiboBrowser.h).
#include "WeiboAuth.h"
#include "WeiboBrowser.h"

#include "ServiceConfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QProcessEnvironment>
#include <QSslConfiguration>

#include <memory>

#include <unistd.h>

namespace {

// The CA certificates of ORVANE_CA_FILE alone.
QList<QSslCertificate> localAuthorities()
{
    const QString file = ServiceConfig::caFile();
    if (file.isEmpty())
        return {};
    return QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
}

// Whether `chain` (leaf first) leads to one of `authorities` and names
// `host`. QSslCertificate::verify() reads the authorities of the default
// configuration, so they are swapped in for the call and restored at once;
// GUI thread only, like every page.
bool chainVerifies(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &authorities,
                   const QString &host)
{
    if (chain.isEmpty() || authorities.isEmpty())
        return false;
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration only = saved;
    only.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(only);
    const bool trusted = QSslCertificate::verify(chain, host).isEmpty();
    QSslConfiguration::setDefaultConfiguration(saved);
    return trusted;
}

class PluginWebPage : public WeiboWebPage
{
public:
    PluginWebPage(WeiboBrowserFactory *factory, QWidget *parent) : WeiboWebPage(parent)
    {
        WeiboBrowserHooks hooks;
        hooks.stopNavigation = [this](const QUrl &url) { return stopNavigation(url); };
        hooks.acceptCertificate = [this](const QUrl &url, const QList<QSslCertificate> &chain) {
            return acceptCertificate(url, chain);
        };
        hooks.loadStarted = [this] {
            m_failureShown = false;
            emit loadStarted();
        };
        hooks.loadFinished = [this](bool ok) { onLoadFinished(ok); };
        hooks.urlChanged = [this](const QUrl &url) { emit urlChanged(url); };
        m_browser.reset(factory->create(this, hooks));
    }

    ~PluginWebPage() override
    {
        // The browser's view before this widget's children go.
        m_browser.reset();
    }

    void start() override { load(WeiboAuth::authorizeUrl()); }
    void load(const QUrl &url) override { m_browser->load(url); }
    void runJavaScript(const QString &script) override { m_browser->runJavaScript(script); }
    QUrl url() const override { return m_browser->url(); }

private:
    // Called by the engine before a navigation; nothing of it has been
    // requested yet. The portal is never loaded: its redirect carries the
    // token in the clear.
    bool stopNavigation(const QUrl &url)
    {
        if (!WeiboAuth::isPortal(url))
            return false;
        m_stopped = true;
        if (const auto grant = WeiboAuth::grantFrom(url, QDateTime::currentSecsSinceEpoch())) {
            // Queued: a receiver may close the dialog holding this page,
            // which must not happen inside the engine's callback.
            const WeiboGrant g = *grant;
            QMetaObject::invokeMethod(this, [this, g] { emit granted(g); }, Qt::QueuedConnection);
        }
        return true;
    }

    bool acceptCertificate(const QUrl &url, const QList<QSslCertificate> &chain)
    {
        if (chainVerifies(chain, localAuthorities(), url.host()))
            return true;
        const QString text = QCoreApplication::translate(
            "PluginWebPage", "The certificate of %1 is not trusted; the page was not loaded.");
        showFailure(text.arg(url.host()));
        return false;
    }

    void onLoadFinished(bool ok)
    {
        // The stopped portal navigation ends as a failed load: expected.
        if (!ok && m_stopped) {
            m_stopped = false;
            return;
        }
        m_stopped = false;
        if (!ok)
            showFailure(
                QCoreApplication::translate("PluginWebPage", "The microblog page could not be loaded."));
        emit loadFinished(ok);
    }

    // One message per load: a refused certificate also fails the load.
    void showFailure(const QString &message)
    {
        if (m_failureShown)
            return;
        m_failureShown = true;
        QMetaObject::invokeMethod(this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
    }

    std::unique_ptr<WeiboBrowser> m_browser;
    bool m_stopped = false;      // a portal navigation was stopped; its failed load follows
    bool m_failureShown = false; // failed() was sent for the current load
};

// Turning the sandbox off is the user's decision (as the tests' and the
// demo's scripts do), never the viewer's.
bool sandboxCannotStart(uint euid, const QProcessEnvironment &env)
{
    if (euid != 0 || env.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")))
        return false;
    return !env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")).contains(QLatin1String("--no-sandbox"));
}

QString pluginPath(const QString &folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("liborvane_weibobrowser.so"));
}

} // namespace

WeiboWebPage *WeiboWebPage::create(QWidget *parent, QString *error)
{
    return create(parent, error, ::geteuid(), QProcessEnvironment::systemEnvironment());
}

WeiboWebPage *WeiboWebPage::create(QWidget *parent, QString *error, uint euid, const QProcessEnvironment &env)
{
    if (sandboxCannotStart(euid, env)) {
        if (error)
            *error = QCoreApplication::translate("WeiboWebPage",
                                                 "The web page cannot run as the system administrator (root).");
        return nullptr;
    }
    // Next to the programs in a build tree, in the library folder once
    // installed.
    const QString appDir = QCoreApplication::applicationDirPath();
    QString why;
    for (const QString &folder : {appDir, QDir(appDir).absoluteFilePath(QStringLiteral(ORVANE_PLUGIN_RELDIR))}) {
        if (!QFileInfo::exists(pluginPath(folder)))
            continue;
        // The loader's instance stays loaded for the process once made.
        QPluginLoader loader(pluginPath(folder));
        if (auto *factory = qobject_cast<WeiboBrowserFactory *>(loader.instance()))
            return new PluginWebPage(factory, parent);
        why = loader.errorString();
    }
    if (why.isEmpty())
        why = QCoreApplication::translate("WeiboWebPage", "The web page component is not installed.");
    if (error)
        *error = why;
    return nullptr;
}
