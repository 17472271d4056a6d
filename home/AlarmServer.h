#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>


// The camera's alarm record on the service's picture server:
//   http://<host>/camera_image/<cameraId>/alarm.log
//   http://<host>/camera_image/<cameraId>/<stem>_0.jpg ... <stem>_9.jpg
//
// alarm.log (and the viewer's local copies of it):
//   offset 0            4 bytes    head, not interpreted
//   offset 4 + 256 * k  256 bytes  record k: UTF-8 text ended by NUL (or a
//                                  line end); the rest of the record is ignored
// The text before the first "/" of an entry is the stem of its pictures.
namespace AlarmServer {

constexpr int k_headBytes = 4;
constexpr int k_recordBytes = 256;
constexpr int k_pictures = 10;
// Downloads larger than these are cut off: the log of a few thousand alarms,
// a camera picture of a few megapixels.
constexpr qint64 k_maxLogBytes = k_headBytes + 8192 * k_recordBytes;
constexpr qint64 k_maxPictureBytes = 8 << 20;

// The entries of a log, in file order; empty and one-byte entries are
// skipped and equal entries count once.
QStringList entries(const QByteArray &log);
// The text of an entry before its first "/".
QString stemOf(const QString &entry);
// A name the viewer may put into an address or a file name: letters,
// digits, "_", "-" and "."; no "..", nothing else.
bool isPlainName(const QString &name);

// The addresses; the host may carry a port ("127.0.0.1:8080"). The path is
// percent-encoded by QUrl, so no part can add a query or another folder.
QUrl logUrl(const QString &host, const QString &cameraId);
QUrl pictureUrl(const QString &host, const QString &cameraId, const QString &stem, int number);
// The picture number (0-9) and stem of a picture address, or -1.
int pictureNumber(const QUrl &url, QString *stem = nullptr);

} // namespace AlarmServer
