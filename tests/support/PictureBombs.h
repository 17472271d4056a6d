#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QSize>

// Pictures whose headers lie about their size: a few hundred bytes that
// claim tens of thousands of pixels per side, the shape of a decompression
// bomb. Needs Qt5::Gui.
namespace PictureBombs {

inline QByteArray encode(const QSize &size, const char *format, bool progressive = false)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return data;
}

// `jpeg` with the size in its frame header (SOF0 baseline, SOF2
// progressive) replaced; empty when it has no such header.
inline QByteArray claimSize(QByteArray jpeg, int width, int height)
{
    for (int at = 2; at + 9 < jpeg.size(); ++at) {
        if (uchar(jpeg.at(at)) == 0xff && (uchar(jpeg.at(at + 1)) == 0xc0 || uchar(jpeg.at(at + 1)) == 0xc2)) {
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width);
            return jpeg;
        }
    }
    return QByteArray();
}

// `png` with the size in its IHDR chunk replaced (right after the
// signature and the chunk's length and type).
inline QByteArray claimPngSize(QByteArray png, quint32 width, quint32 height)
{
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    return png;
}

// A 1 KB progressive JPEG claiming 30000 x 30000 pixels.
inline QByteArray jpegBomb()
{
    return claimSize(encode(QSize(64, 36), "jpeg", true), 30000, 30000);
}

} // namespace PictureBombs
