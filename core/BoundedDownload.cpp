#include "BoundedDownload.h"

#include <QNetworkReply>
#include <QTimer>

namespace BoundedDownload {

void bound(QNetworkReply *reply, qint64 maxBytes, int deadlineMs)
{
    if (!reply || reply->isFinished())
        return;
    // The announced length decides before the body is read: the headers
    // arrive with metaDataChanged(), before the first downloadProgress().
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > maxBytes)
            reply->abort();
    });
    // readyRead comes with every batch of data; downloadProgress is
    // throttled to a few a second, in which a fast server sends megabytes.
    // Unread bytes are what a reader that waits for finished() holds; the
    // progress count also covers one that reads as the data comes.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes] {
        if (reply->bytesAvailable() > maxBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
    // A transfer time-out restarts with every byte; this one does not.
    if (deadlineMs > 0) {
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        // A coarse timer may fire up to 5 % early; a deadline is a promise.
        deadline->setTimerType(Qt::PreciseTimer);
        QObject::connect(deadline, &QTimer::timeout, reply, [reply] {
            if (!reply->isFinished())
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
        deadline->start(deadlineMs);
    }
}

} // namespace BoundedDownload
