#include "WeiboAuth.h"

#include "BoundedDownload.h"
#include "ServiceConfig.h"
#include "TrustStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace {

// The configured host[:port] as a URL authority, so that the host compares
// without case and the port only when one is configured.
QUrl configuredHost(const QString &hostAndPort)
{
    return QUrl(QStringLiteral("http://") + hostAndPort + QLatin1Char('/'));
}

QUrl apiUrl(const QString &path)
{
    QUrl url = configuredHost(ServiceConfig::weiboApiHost());
    url.setScheme(QStringLiteral("https"));
    url.setPath(path);
    return url;
}

// The reply's body is bounded: a screen name answer is small.
constexpr qint64 k_maxLookupBytes = 64 * 1024;

} // namespace

namespace WeiboAuth {

QUrl authorizeUrl()
{
    QUrl url = apiUrl(QStringLiteral("/oauth2/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), ServiceConfig::weiboClientId());
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("token"));
    query.addQueryItem(QStringLiteral("redirect_uri"), QStringLiteral("http://") + ServiceConfig::portalHost());
    query.addQueryItem(QStringLiteral("display"), QStringLiteral("mobile"));
    url.setQuery(query);
    return url;
}

bool isPortal(const QUrl &url)
{
    const QUrl portal = configuredHost(ServiceConfig::portalHost());
    if (!url.isValid() || portal.host().isEmpty())
        return false;
    if (url.host().compare(portal.host(), Qt::CaseInsensitive) != 0)
        return false;
    // A port in the setting must match; without one any port of the host
    // is the portal (its page must not load either way).
    return portal.port() < 0 || url.port(url.scheme() == QLatin1String("https") ? 443 : 80) == portal.port();
}

std::optional<WeiboGrant> grantFrom(const QUrl &url, qint64 nowUtc)
{
    if (!isPortal(url))
        return std::nullopt;
    // The implicit flow puts its answer in the fragment, in query syntax.
    const QUrlQuery fragment(url.fragment(QUrl::FullyEncoded));
    WeiboGrant grant;
    grant.token = fragment.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    grant.uid = fragment.queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded);
    const QString expiresIn = fragment.queryItemValue(QStringLiteral("expires_in"), QUrl::FullyDecoded);
    if (grant.token.isEmpty() || expiresIn.isEmpty() || grant.uid.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = expiresIn.toLongLong(&ok);
    // Not a number, or a negative one: a token whose lifetime is unknown
    // counts as already expired.
    grant.expiresAt = ok && seconds > 0 ? nowUtc + seconds : nowUtc;
    return grant;
}

QUrl userShowUrl(const QString &uid, const QString &token)
{
    QUrl url = apiUrl(QStringLiteral("/2/users/show.json"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("uid"), QString::fromLatin1(QUrl::toPercentEncoding(uid)));
    query.addQueryItem(QStringLiteral("access_token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    url.setQuery(query);
    return url;
}

QString screenNameFrom(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    return doc.object().value(QStringLiteral("screen_name")).toString();
}

} // namespace WeiboAuth

WeiboNameLookup::WeiboNameLookup(QObject *parent) : QObject(parent), m_net(new QNetworkAccessManager(this))
{
}

void WeiboNameLookup::lookUp(const WeiboGrant &grant)
{
    QNetworkRequest request(WeiboAuth::userShowUrl(grant.uid, grant.token));
    request.setSslConfiguration(TrustStore::verifyingConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_net->get(request);
    // A certificate error is never ignored: the reply then finishes with
    // an SSL handshake error, reported below.
    BoundedDownload::bound(reply, k_maxLookupBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
            emit failed(tr("The microblog server's certificate is not trusted."));
            return;
        }
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            // Qt's error texts can quote the URL, which carries the token:
            // only the HTTP status (or the error's number) is shown.
            emit failed(tr("The microblog account could not be read (error %1).")
                            .arg(status ? status : int(reply->error())));
            return;
        }
        emit found(WeiboAuth::screenNameFrom(reply->read(k_maxLookupBytes)));
    });
}
