#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QNetworkAccessManager;
class QProcessEnvironment;

// Weibo's implicit sign-in flow, shared by the login dialog and the share
// dialog: the authorisation page, the token carried back on the redirect to
// the portal host, and the screen name looked up with it.
//
// The token is a secret: it is never logged and never shown.

// What the redirect to the portal carries.
struct WeiboGrant
{
    QString token;
    QString uid;
    qint64 expiresAt = 0; // UTC seconds since 1970
};

namespace WeiboAuth {

// The authorisation page on the API host: client_id (ORVANE_WEIBO_CLIENT_ID),
// response_type "token", redirect_uri "http://" + the portal host, display
// "mobile", over HTTPS.
QUrl authorizeUrl();

// The grant of a navigation to `url`: only a URL on the configured portal
// host whose fragment holds a non-empty access_token and expires_in (and the
// uid) counts. A non-numeric expires_in gives a grant that has already
// expired (expiresAt = nowUtc), never a fresh one.
std::optional<WeiboGrant> grantFrom(const QUrl &url, qint64 nowUtc);

// Whether a navigation goes to the portal host at all (such a navigation is
// never loaded, token or not).
bool isPortal(const QUrl &url);

// "/2/users/show.json" on the API host with uid and access_token.
QUrl userShowUrl(const QString &uid, const QString &token);

// The "screen_name" of a users/show.json answer, empty when the document
// is not JSON or has none.
QString screenNameFrom(const QByteArray &json);

} // namespace WeiboAuth

// Looks up the screen name of a grant over HTTPS, verified against the
// system's authorities plus ORVANE_CA_FILE. Lives on the GUI thread.
class WeiboNameLookup : public QObject
{
    Q_OBJECT

public:
    explicit WeiboNameLookup(QObject *parent = nullptr);
    void lookUp(const WeiboGrant &grant);

signals:
    // The screen name; empty when the answer had none.
    void found(const QString &screenName);
    // The request failed (certificate refused, no answer, HTTP error).
    void failed(const QString &message);

private:
    QNetworkAccessManager *m_net = nullptr;
};

// The embedded authorisation page. The web engine is loaded only when the
// first page is made, so the viewer starts without it. The page catches the
// portal redirect before it loads (the token never travels to the portal
// over plain HTTP), and accepts a certificate error only when the chain
// verifies against ORVANE_CA_FILE.
class WeiboWebPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    // Loads WeiboAuth::authorizeUrl().
    virtual void start() = 0;
    virtual void load(const QUrl &url) = 0;
    // For tests and scripted demos: runs a script in the page.
    virtual void runJavaScript(const QString &script) = 0;
    virtual QUrl url() const = 0;

    // A page inside `parent`, or nullptr (with the reason in *error) when
    // the web engine cannot be loaded.
    static WeiboWebPage *create(QWidget *parent, QString *error = nullptr);
    // The same for a process of user `euid` with environment `env`. The
    // engine's sandbox cannot start for root, and the engine would then end
    // the whole process, so root is refused unless its sandbox is turned off.
    static WeiboWebPage *create(QWidget *parent, QString *error, uint euid, const QProcessEnvironment &env);

signals:
    // The portal redirect with a token, caught before navigation.
    void granted(const WeiboGrant &grant);
    // A page could not be shown (certificate refused, load failed): the
    // message says why, for the user.
    void failed(const QString &message);
    void loadStarted();
    void loadFinished(bool ok);
    void urlChanged(const QUrl &url);
};

Q_DECLARE_METATYPE(WeiboGrant)
