#pragma once

#include <QtGlobal>

class QNetworkReply;

// Bounds what a server can make one download cost: the reply is aborted as
// soon as it announces (Content-Length) or has received more than maxBytes,
// and when it has not finished deadlineMs after this call, however steadily
// the bytes trickle in. An aborted reply finishes with
// OperationCanceledError; callers read a body only from a reply that
// finished without error, so at most maxBytes plus one network chunk are
// ever held.
//
// Used for everything the viewer fetches from the picture server (preview
// pictures, the alarm log, alarm pictures) and for the other small lookups.
// Runs on the reply's thread; the watch goes with the reply.
namespace BoundedDownload {

// A whole download of a small document or picture, in milliseconds.
constexpr int k_defaultDeadlineMs = 30000;

void bound(QNetworkReply *reply, qint64 maxBytes, int deadlineMs = k_defaultDeadlineMs);

} // namespace BoundedDownload
