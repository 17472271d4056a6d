#include "ServerQuery.h"

#include "AbandonReply.h"
#include "ServiceConfig.h"
#include "TrustStore.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

ServerQuery::ServerQuery(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    qRegisterMetaType<QueryReply>("QueryReply");
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("no whole answer within %1 ms").arg(m_timeLimitMs)); });
}

ServerQuery::~ServerQuery()
{
    abort();
}

QUrl ServerQuery::address(const QString &endpoint, const QString &user)
{
    QUrl url(endpoint + QStringLiteral("/"));
    QUrlQuery query;
    // QUrlQuery keeps '%' and '+' as they are (read by servers as an escape
    // and a space): the name goes in percent-encoded whole.
    query.addQueryItem(QStringLiteral("jid"), QString::fromLatin1(QUrl::toPercentEncoding(user)));
    url.setQuery(query);
    return url;
}

bool ServerQuery::endpointAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    // Only an address literal counts: a name could resolve anywhere.
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

void ServerQuery::start(const QString &user)
{
    abort();
    m_error.clear();
    m_body.clear();

    const QUrl url = address(ServiceConfig::queryUrl(), user);
    if (!endpointAllowed(url)) {
        m_refusalPending = true;
        const QString why = QStringLiteral("refused to query %1: plain HTTP is allowed only to a loopback address")
                                .arg(url.toString(QUrl::RemoveQuery));
        // Reported on the next turn of the event loop, as any other outcome.
        QTimer::singleShot(0, this, [this, why] {
            if (m_refusalPending)
                fail(why);
        });
        return;
    }

    QNetworkRequest request(url);
    // A redirect could lead to a plain address: none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(TrustStore::verifyingConfiguration());

    // Each query starts from nothing: no connection or TLS session that an
    // earlier query (under another trust setting) left behind.
    m_manager->clearConnectionCache();
    m_reply = m_manager->get(request);
    // Holds what arrives between two reads; the body itself is bounded below.
    m_reply->setReadBufferSize(k_maxReplyBytes + 1);
    connect(m_reply, &QNetworkReply::readyRead, this, &ServerQuery::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ServerQuery::onFinished);
    m_deadline.start(m_timeLimitMs);
}

void ServerQuery::abort()
{
    m_refusalPending = false;
    m_deadline.stop();
    abandonReply(m_reply, this);
}

void ServerQuery::onReadyRead()
{
    m_body += m_reply->read(k_maxReplyBytes + 1 - m_body.size());
    if (m_body.size() > k_maxReplyBytes)
        fail(QStringLiteral("the answer is larger than %1 bytes").arg(k_maxReplyBytes));
}

void ServerQuery::onFinished()
{
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    onReadyRead();
    if (m_reply)
        finish(m_body);
}

void ServerQuery::fail(const QString &why)
{
    m_error = why.isEmpty() ? QStringLiteral("query failed") : why;
    finish(QByteArray());
}

void ServerQuery::finish(QByteArray body)
{
    const QString error = m_error;
    abort();
    m_error = error;
    m_body.clear();
    // Last: a receiver may delete this object.
    emit finished(body.isEmpty() ? QueryReply() : QueryReply::parse(QString::fromUtf8(body)));
}
