/*
 * Reads each service setting from its environment variable on every call, and falls back to a
 * compiled-in default when the variable is unset or empty. The numeric settings also fall back
 * when the text is not a whole number or lies outside their range, so callers never see an
 * out-of-range value.
 */
#include "ServiceConfig.h"

#include <QByteArray>

#include <limits>

namespace {

// An override is decoded as UTF-8, while the fallback is Latin-1 text.
QString setting(const char *name, const char *fallback)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString::fromLatin1(fallback) : QString::fromUtf8(v);
}

// A whole number from `low` to `high`; anything else gives the fallback.
qint64 number(const char *name, qint64 low, qint64 high, qint64 fallback)
{
    bool ok = false;
    // Text that is not a whole number, such as "3.5" or "12ms", fails toLongLong and gives the
    // fallback, as an unset variable does.
    const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && v >= low && v <= high ? v : fallback;
}

} // namespace

namespace ServiceConfig {

QString queryUrl() { return setting("ORVANE_QUERY_URL", "https://query.orvane.net/query"); }
QString serviceDomain() { return setting("ORVANE_SERVICE_DOMAIN", "orvane.net"); }
QString defaultServer() { return setting("ORVANE_DEFAULT_SERVER", "xmpp.orvane.net"); }
QString pictureHost() { return setting("ORVANE_PICTURE_HOST", "pic.orvane.net"); }
QString downloadBase() { return setting("ORVANE_DOWNLOAD_BASE", "https://download.orvane.net/dl/tolvex/"); }
QString portalHost() { return setting("ORVANE_PORTAL_HOST", "www.orvane.net"); }
QString weiboApiHost() { return setting("ORVANE_WEIBO_API_HOST", "api.weibo.com"); }
QString weiboClientId() { return setting("ORVANE_WEIBO_CLIENT_ID", "4837261950"); }
QString caFile() { return setting("ORVANE_CA_FILE", ""); }
QString demoAccount() { return setting("ORVANE_DEMO_ACCOUNT", ""); }
QString demoPassword() { return setting("ORVANE_DEMO_PASSWORD", ""); }
// Only the exact text "1" turns it on; "true" or "yes" leave it off.
bool demoWall() { return setting("ORVANE_DEMO_WALL", "") == QLatin1String("1"); }
QString lanAddress() { return setting("ORVANE_LAN_ADDRESS", ""); }

QByteArray upgradeKey()
{
    // The release key's public half; its private half never leaves the
    // release machine.
    static const char builtIn[] = "F7hPRlXwUMX6o47gDlWqmjLxftw0PpPizm2Z4or1x0o=";
    // An override has its surrounding whitespace trimmed before it is decoded; the built-in text
    // goes to fromBase64 as it stands.
    const QByteArray v = qgetenv("ORVANE_UPGRADE_KEY");
    return QByteArray::fromBase64(v.isEmpty() ? QByteArray(builtIn) : v.trimmed());
}

qint64 upgradeMaxBytes()
{
    // The default is 1 << 30 bytes; zero or a negative value gives that default.
    return number("ORVANE_UPGRADE_MAX_BYTES", 1, std::numeric_limits<qint64>::max(), qint64(1) << 30);
}

// Unlike the port, 0 is accepted here; values above 60000 or unreadable text give 3500.
int lanSearchMs()
{
    // Answers to a search come within its MX of a few seconds.
    return int(number("ORVANE_LAN_SEARCH_MS", 0, 60000, 3500));
}

quint16 xmppPort()
{
    // The range 1..65535 keeps the quint16 cast from wrapping: 70000 or 0 gives 5222.
    return quint16(number("ORVANE_XMPP_PORT", 1, 65535, 5222));
}

} // namespace ServiceConfig
