// The web engine behind the Weibo sign-in page, loaded by the viewer only
// when a page is first made (see WeiboWebPage::create), so that starting the
// viewer does not map QtWebEngine.
#include "WeiboBrowser.h"

#include <QObject>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

namespace {

class HookedPage : public QWebEnginePage
{
public:
    HookedPage(QWebEngineProfile *profile, const WeiboBrowserHooks &hooks, QObject *parent)
        : QWebEnginePage(profile, parent), m_hooks(hooks)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        return !(isMainFrame && m_hooks.stopNavigation(url));
    }

    bool certificateError(const QWebEngineCertificateError &error) override
    {
        return m_hooks.acceptCertificate(error.url(), error.certificateChain());
    }

private:
    WeiboBrowserHooks m_hooks;
};

class EngineBrowser : public WeiboBrowser
{
public:
    EngineBrowser(QWidget *parent, const WeiboBrowserHooks &hooks)
        // An off-the-record profile: the sign-in's cookies and cache stay in
        // memory and end with the page.
        : m_profile(new QWebEngineProfile), m_page(new HookedPage(m_profile, hooks, nullptr)),
          m_view(new QWebEngineView(parent))
    {
        m_view->setPage(m_page);
        QObject::connect(m_page, &QWebEnginePage::loadStarted, m_view, [hooks] { hooks.loadStarted(); });
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view, [hooks](bool ok) { hooks.loadFinished(ok); });
        QObject::connect(m_page, &QWebEnginePage::urlChanged, m_view, [hooks](const QUrl &u) { hooks.urlChanged(u); });
        if (parent) {
            auto *layout = new QVBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(m_view);
        }
    }

    ~EngineBrowser() override
    {
        // The view, then its page, then the profile: a page that outlives
        // its profile is an error of the engine.
        delete m_view;
        delete m_page;
        delete m_profile;
    }

    QWidget *widget() override { return m_view; }
    void load(const QUrl &url) override { m_view->load(url); }
    void runJavaScript(const QString &script) override { m_page->runJavaScript(script); }
    QUrl url() const override { return m_page->url(); }

private:
    QWebEngineProfile *m_profile; // owned
    HookedPage *m_page;           // owned
    QWebEngineView *m_view;       // owned, a child of the page's host widget
};

} // namespace

class WeiboBrowserPlugin : public QObject, public WeiboBrowserFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WeiboBrowserFactory_iid)
    Q_INTERFACES(WeiboBrowserFactory)

public:
    WeiboBrowser *create(QWidget *parent, const WeiboBrowserHooks &hooks) override
    {
        return new EngineBrowser(parent, hooks);
    }
};

#include "WeiboBrowserPlugin.moc"
