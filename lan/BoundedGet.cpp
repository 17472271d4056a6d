#include "BoundedGet.h"

#include "BoundedDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QElapsedTimer>
#include <QPointer>

#include <memory>

void boundedRequest(QNetworkAccessManager &net, QNetworkRequest request, const QByteArray &postBody, qint64 limit,
                    int timeoutMs, QObject *context, BoundedDone done)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = postBody.isNull() ? net.get(request) : net.post(request, postBody);
    // Qt stops reading the socket while this much is unread: the body is
    // taken in pieces below, never held by Qt whole.
    reply->setReadBufferSize(16 * 1024);
    struct State
    {
        QByteArray body;
        QString fault;
        QElapsedTimer clock;
    };
    auto state = std::make_shared<State>();
    state->clock.start();
    const QString tooLarge = QStringLiteral("the answer is larger than %1 KiB").arg(limit / 1024.0);
    // The announced length and the whole exchange's deadline are bounded as
    // for every other download; the body is read here as it comes.
    BoundedDownload::bound(reply, limit, timeoutMs);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, limit, tooLarge] {
        state->body += reply->read(limit + 1 - state->body.size());
        if (state->body.size() > limit) {
            state->fault = tooLarge;
            reply->abort();
        }
    });
    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state, limit, timeoutMs, tooLarge, guard, done] {
        reply->deleteLater();
        // Cut off by the bound: by its deadline, or by the announced length.
        if (state->fault.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError)
            state->fault = state->clock.elapsed() >= timeoutMs
                               ? QStringLiteral("no complete answer within %1 ms").arg(timeoutMs)
                               : tooLarge;
        if (state->fault.isEmpty()) {
            state->body += reply->read(limit + 1 - state->body.size());
            if (state->body.size() > limit)
                state->fault = tooLarge;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (state->fault.isEmpty() && reply->error() != QNetworkReply::NoError)
            state->fault = reply->errorString();
        if (state->fault.isEmpty() && (status < 200 || status > 299))
            state->fault = QStringLiteral("HTTP status %1").arg(status);
        if (guard)
            done(state->body, state->fault, status);
    });
}
