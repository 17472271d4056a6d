/*
 * Reads and writes the helper's status datagrams, each a line of UTF-8 text fields joined by "::".
 * parseDatagram() checks the kind and the status digit before filling a Datagram, and the two
 * writers build the same shape with line breaks blanked.
 */
#include "HelperStatus.h"

#include <QStringList>

namespace HelperStatus {

namespace {
const QString k_separator = QStringLiteral("::");
constexpr int k_downloadFields = 6;

// A datagram travels as one line: a line break inside a field (a path from
// the camera) would end it early and start a datagram nobody sent.
QByteArray join(QStringList fields)
{
    for (QString &field : fields) {
        field.replace(QLatin1Char('\n'), QLatin1Char(' '));
        field.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }
    return fields.join(k_separator).toUtf8();
}
} // namespace

std::optional<Datagram> parseDatagram(const QByteArray &bytes)
{
    // Example: "cam@x::0::3" gives a session datagram with status 3, and
    // "cam@x::1::6::p::e::/d/f.mp4" a finished download of f.mp4.
    const QStringList fields = QString::fromUtf8(bytes).split(k_separator);
    if (fields.size() < 3 || fields[2].size() != 1)
        return std::nullopt;
    const QChar digit = fields[2].at(0);
    if (digit < QLatin1Char('0') || digit > QLatin1Char('6'))
        return std::nullopt;
    Datagram d;
    d.jid = fields[0];
    // The digit has been checked to lie in 0..6, so the status is its value.
    d.status = digit.unicode() - '0';
    if (fields[1] == QLatin1String("0"))
        return d;
    // A session datagram needs only three fields, a download six; any further fields are ignored.
    if (fields[1] != QLatin1String("1") || fields.size() < k_downloadFields)
        return std::nullopt;
    d.download = true;
    d.position = fields[3];
    d.rangeEnd = fields[4];
    d.path = fields[5];
    return d;
}

QByteArray sessionDatagram(const QString &jid, JID_SESSION_ST status)
{
    return join({jid, QStringLiteral("0"), QString::number(status)});
}

QByteArray downloadDatagram(const QString &jid, JID_SESSION_ST status, const QString &position,
                            const QString &rangeEnd, const QString &path)
{
    return join({jid, QStringLiteral("1"), QString::number(status), position, rangeEnd, path});
}

} // namespace HelperStatus
