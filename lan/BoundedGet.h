#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkRequest;
class QObject;

// One HTTP exchange whose answer is read to at most `limit` bytes and
// which ends within `timeoutMs` whatever the peer does (a peer that drips
// a byte a second is cut off as well). Redirects are not followed: a
// device's own address is the only one asked. `done` runs once on the
// thread of `net`, unless `context` is destroyed first; `fault` is empty
// on a complete answer with a 2xx status. A POST when `postBody` is not
// null, else a GET.
using BoundedDone = std::function<void(const QByteArray &body, const QString &fault, int httpStatus)>;
void boundedRequest(QNetworkAccessManager &net, QNetworkRequest request, const QByteArray &postBody, qint64 limit,
                    int timeoutMs, QObject *context, BoundedDone done);
