/*
 * Decodes network pictures in two steps. First, the reader's header-only size check refuses a
 * picture with no usable size, or with a side above k_maxSide, before any pixel memory is
 * allocated. Only then does the full decode run. Every refusal returns a null image and, when
 * asked, a reason for the log.
 */
#include "NetworkPicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

namespace NetworkPicture {

QImage decode(const QByteArray &data, const char *format, QString *why)
{
    QByteArray copy = data;   // QBuffer needs a non-const array; shares the data
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    const QSize size = reader.size();
    // An empty or invalid size, such as 0 x 480 or an unreadable header, is refused before
    // decoding.
    if (!size.isValid() || size.isEmpty()) {
        if (why)
            *why = QStringLiteral("the picture's header names no size (%1)").arg(reader.errorString());
        return QImage();
    }
    // Each side is checked on its own, so 8192 x 8192 passes while 8193 x 1 is refused.
    if (size.width() > k_maxSide || size.height() > k_maxSide) {
        if (why)
            *why = QStringLiteral("the picture claims %1 x %2 pixels, more than %3 per side")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(k_maxSide);
        return QImage();
    }
    QImage image;
    if (!reader.read(&image)) {
        if (why)
            *why = QStringLiteral("the picture cannot be decoded (%1)").arg(reader.errorString());
        return QImage();
    }
    return image;
}

QString unavailableText()
{
    return QCoreApplication::translate("NetworkPicture", "picture unavailable");
}

} // namespace NetworkPicture
