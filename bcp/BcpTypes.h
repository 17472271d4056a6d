#pragma once

#include <QMetaType>

// Connection error codes reported by the session.
enum ERROR_TYPE_CODE {
    ERROR_SOCKET = 0,        // server unreachable, connection refused or lost
    ERROR_XML_STREAM = 1,    // any other stream error
    ERROR_NOT_AUTHORIZED = 2, // wrong name or password
    ERROR_KEEPALIVE = 3,     // no answer to the keep-alive ping
};

// Protocol log line kinds; the numbers are those of the XMPP library's logger.
enum MESSAGE_TYPE {
    MESSAGE_NONE = 0,
    MESSAGE_DEBUG = 1,
    MESSAGE_INFORMATION = 2,
    MESSAGE_WARNING = 4,
    MESSAGE_RECEIVED = 8,
    MESSAGE_SENT = 16,
};

Q_DECLARE_METATYPE(ERROR_TYPE_CODE)
Q_DECLARE_METATYPE(MESSAGE_TYPE)
