#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

// The seam between the viewer and the web-engine plug-in
// (liborvane_weibobrowser.so). The plug-in is only a browser: every decision
// (which navigation to stop, which certificate to trust) is a hook the viewer
// hands in, so the plug-in links nothing of the viewer and the rules live
// and are tested on the viewer's side. GUI thread only.

struct WeiboBrowserHooks
{
    // Asked before each navigation of the main frame; true stops it before
    // anything is requested.
    std::function<bool(const QUrl &url)> stopNavigation;
    // Asked on a certificate error with the server's chain (leaf first);
    // true accepts it.
    std::function<bool(const QUrl &url, const QList<QSslCertificate> &chain)> acceptCertificate;
    std::function<void()> loadStarted;
    std::function<void(bool ok)> loadFinished;
    std::function<void(const QUrl &url)> urlChanged;
};

class WeiboBrowser
{
public:
    virtual ~WeiboBrowser() = default;
    // The view, a child of the parent given at creation.
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    virtual void runJavaScript(const QString &script) = 0;
    virtual QUrl url() const = 0;
};

class WeiboBrowserFactory
{
public:
    virtual ~WeiboBrowserFactory() = default;
    virtual WeiboBrowser *create(QWidget *parent, const WeiboBrowserHooks &hooks) = 0;
};

#define WeiboBrowserFactory_iid "net.orvane.WeiboBrowserFactory/1"
Q_DECLARE_INTERFACE(WeiboBrowserFactory, WeiboBrowserFactory_iid)
