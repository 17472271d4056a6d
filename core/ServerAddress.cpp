/*
 * Turns a camera's device_server text into a host and an optional port. The text is trimmed first.
 * It accepts a bracketed IPv6 address with an optional port, a host with one colon and a port, or
 * a bare host. For example, "a::b" has two colons, so it is taken whole as a host with no port.
 */
#include "ServerAddress.h"

std::optional<ServerAddress> ServerAddress::parse(const QString &text)
{
    const QString t = text.trimmed();
    ServerAddress address;
    QString portText;
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        address.host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            portText = rest.mid(1);
        }
    } else if (t.count(QLatin1Char(':')) == 1) {
        address.host = t.section(QLatin1Char(':'), 0, 0);
        portText = t.section(QLatin1Char(':'), 1);
    } else {
        address.host = t;   // a name, an IPv4 address or a bare IPv6 address
    }
    if (address.host.isEmpty())
        return std::nullopt;
    // portText stays null when no separator gave a port, so the client's port applies; a port that
    // is given must read as 1..65535, e.g. "[fe80::1]:8080" gives host fe80::1 and port 8080.
    if (!portText.isNull()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        address.port = quint16(port);
    }
    return address;
}
