#pragma once

#include <QNetworkReply>

// Aborts `reply` once it has announced or received more than maxBytes, so
// that a server cannot make a download take memory without bound; the reply
// then finishes with OperationCanceledError.
inline void limitReplySize(QNetworkReply *reply, qint64 maxBytes)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
}
