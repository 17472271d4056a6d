#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures that come from the network (preview pictures, alarm pictures).
//
// A compressed picture of a few kilobytes can claim any size in its header,
// and QImage allocates width x height x 4 bytes before it decodes a pixel:
// 30000 x 30000 is 3.6 GB. The header is read first (QImageReader::size())
// and a picture wider or taller than k_maxSide pixels, or whose size the
// header does not tell, is refused without being decoded.
namespace NetworkPicture {

// Pixels per side; a camera picture is at most a few megapixels.
constexpr int k_maxSide = 8192;

// The decoded picture, or a null image when `data` is not a picture of an
// allowed size; `why` (when given) then says which, for the log.
// `format` may be empty to let the data tell its format.
QImage decode(const QByteArray &data, const char *format = nullptr, QString *why = nullptr);

// The text shown in place of a picture that is refused or cannot be read.
QString unavailableText();

} // namespace NetworkPicture
