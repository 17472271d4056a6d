#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures the viewer keeps on disk (snapshots, saved and notified alarm
// pictures): readable by the user alone (0600), and written whole or not
// at all.
namespace PictureFile {

// Writes `data` to `path`, replacing it. Empty when all of it is in the
// file, otherwise why not (the file is then left as it was).
QString writePrivate(const QByteArray &data, const QString &path);
// `image` as JPEG at `path`, through writePrivate().
QString saveJpeg(const QImage &image, const QString &path);

} // namespace PictureFile
