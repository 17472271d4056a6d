#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>

#include "HelperStatus.h" // JID_SESSION_ST, the stream helper's session status

// One resource's presence, as the camera directory reports it.
struct PresenceEntry
{
    // offline 0, online 1, away 2, extended away 3, do not disturb 4,
    // chat 5, invisible 6
    int statusType = 0;
    int presenceType = 0;   // the XMPP presence type (available, unavailable, ...)
    QString statusText;
};

// Resource -> presence, for one bare JID.
using PresenceMap = QMap<QString, PresenceEntry>;

// The session's connection as the window shows it.
enum class ConnectionState {
    Offline,        // not signed in, and no attempt pending
    Connecting,     // a login or a reconnection attempt is under way
    Reconnecting,   // the session was lost; the next attempt is scheduled
    Online,
};
Q_DECLARE_METATYPE(ConnectionState)
