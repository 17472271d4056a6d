#include "PictureFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSaveFile>

namespace PictureFile {

QString writePrivate(const QByteArray &data, const QString &path)
{
    // Unbuffered, so that a short write (a full disk, a file size limit)
    // shows in write()'s count: a buffered QSaveFile commits a cut-off file
    // as if all went well. The permissions are set on the temporary file
    // before a byte goes in; the rename keeps them.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(data) != data.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    return file.commit() ? QString() : file.errorString();
}

QString saveJpeg(const QImage &image, const QString &path)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG"))
        return QCoreApplication::translate("PictureFile", "The picture cannot be encoded.");
    return writePrivate(jpeg, path);
}

} // namespace PictureFile
