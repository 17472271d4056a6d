#pragma once

#include "BoundedDownload.h"

// Aborts `reply` once it has announced or received more than maxBytes, or
// when it has run longer than BoundedDownload's default deadline; the reply
// then finishes with OperationCanceledError.
inline void limitReplySize(QNetworkReply *reply, qint64 maxBytes)
{
    BoundedDownload::bound(reply, maxBytes);
}
