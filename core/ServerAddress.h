#pragma once

#include <QString>

#include <optional>

// An XMPP server as a camera's device_server names it: "host", or
// "host:port" for a server that does not listen on the client port
// ("[v6-address]:port" for an IPv6 address with a port).
struct ServerAddress
{
    QString host;
    quint16 port = 0; // 0: none named; the client's own port applies

    // Empty when the text names no host or a port outside 1..65535.
    static std::optional<ServerAddress> parse(const QString &text);
};
