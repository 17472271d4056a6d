#pragma once

#include <QNetworkReply>

// Stops a running reply that `receiver` listens to and forgets it:
// disconnected first (an aborted reply still emits finished(), which must
// not read as an answer), then aborted and deleted on the next turn.
// `reply` is a raw pointer or a QPointer; it is null afterwards.
template <typename ReplyPointer>
void abandonReply(ReplyPointer &reply, const QObject *receiver)
{
    if (!reply)
        return;
    QNetworkReply *running = reply;
    reply = nullptr;
    running->disconnect(receiver);
    running->abort();
    running->deleteLater();
}
