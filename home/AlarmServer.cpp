/*
 * Cuts the alarm log into entries and builds and reads the picture server's addresses.
 * pictureNumber() reads back the stem and number that pictureUrl() puts into a picture address,
 * which lets each reply be matched to the entry that asked for it.
 */
#include "AlarmServer.h"

#include <QRegularExpression>
#include <QSet>

namespace AlarmServer {

QStringList entries(const QByteArray &log)
{
    QStringList out;
    QSet<QString> seen;
    // Records start at offset 4 and step by 256. The last one may be shorter, since mid() returns
    // only what is left: a log of 4 + 300 bytes gives records at 4 and 260.
    for (qint64 at = k_headBytes; at < log.size(); at += k_recordBytes) {
        const QByteArray record = log.mid(int(at), k_recordBytes);
        int end = record.size();
        for (int i = 0; i < record.size(); ++i) {
            const char c = record.at(i);
            if (c == '\0' || c == '\n' || c == '\r') {
                end = i;
                break;
            }
        }
        // A record whose text ends before its second byte, such as one starting with NUL, is
        // skipped.
        if (end < 2)
            continue;
        const QString entry = QString::fromUtf8(record.constData(), end);
        if (seen.contains(entry))
            continue;
        seen.insert(entry);
        out << entry;
    }
    return out;
}

QString stemOf(const QString &entry)
{
    return entry.section(QLatin1Char('/'), 0, 0);
}

bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return plain.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

namespace {

QUrl address(const QString &host, const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(host);
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

} // namespace

QUrl logUrl(const QString &host, const QString &cameraId)
{
    return address(host, QStringLiteral("/camera_image/%1/alarm.log").arg(cameraId));
}

QUrl pictureUrl(const QString &host, const QString &cameraId, const QString &stem, int number)
{
    return address(host, QStringLiteral("/camera_image/%1/%2_%3.jpg").arg(cameraId, stem).arg(number));
}

int pictureNumber(const QUrl &url, QString *stem)
{
    // The stem match is greedy up to the last underscore, so "a_b_3.jpg" gives stem "a_b" and
    // number 3; a two-digit number does not match at all.
    static const QRegularExpression picture(QStringLiteral("/([^/]+)_([0-9])\\.jpg$"));
    const QRegularExpressionMatch m = picture.match(url.path(QUrl::FullyDecoded));
    if (!m.hasMatch())
        return -1;
    if (stem)
        *stem = m.captured(1);
    return m.captured(2).toInt();
}

} // namespace AlarmServer
