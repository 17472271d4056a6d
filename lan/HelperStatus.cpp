#include "HelperStatus.h"

#include <QStringList>

namespace HelperStatus {

namespace {
const QString k_separator = QStringLiteral("::");
constexpr int k_downloadFields = 6;
} // namespace

std::optional<Datagram> parseDatagram(const QByteArray &bytes)
{
    const QStringList fields = QString::fromUtf8(bytes).split(k_separator);
    if (fields.size() < 3 || fields[2].size() != 1)
        return std::nullopt;
    const QChar digit = fields[2].at(0);
    if (digit < QLatin1Char('0') || digit > QLatin1Char('6'))
        return std::nullopt;
    Datagram d;
    d.jid = fields[0];
    d.status = digit.unicode() - '0';
    if (fields[1] == QLatin1String("0"))
        return d;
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
    return QStringList{jid, QStringLiteral("0"), QString::number(status)}.join(k_separator).toUtf8();
}

QByteArray downloadDatagram(const QString &jid, JID_SESSION_ST status, const QString &position,
                            const QString &rangeEnd, const QString &path)
{
    return QStringList{jid, QStringLiteral("1"), QString::number(status), position, rangeEnd, path}
        .join(k_separator)
        .toUtf8();
}

quint16 statusPortFromEnvironment()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(k_statusPortVariable, &ok);
    return ok && port > 0 && port < 65536 ? quint16(port) : k_statusPort;
}

} // namespace HelperStatus
