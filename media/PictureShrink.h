#pragma once

#include <QSize>

#include <memory>

struct YuvPicture;

// Halving of decoded pictures for a view smaller than the stream: a 1080p
// camera in a window a third as wide. Every halving averages 2x2 blocks of
// each plane; converting the smaller picture and letting the painter scale
// the rest costs a fraction of converting and scaling the whole one.
namespace PictureShrink {

// How many times a picture of `picture` pixels can be halved and still be
// at least as large as it is shown inside `area` (aspect kept): 0 when it
// is shown at about its own size or larger.
int halvings(const QSize &picture, const QSize &area);

// The picture at half its width and height (odd sizes round down, at least
// 2x2) into `out`, whose planes are kept when they have that size already
// (a view halves every frame); the source is untouched.
void half(const YuvPicture &picture, std::unique_ptr<YuvPicture> &out);
std::unique_ptr<YuvPicture> half(const YuvPicture &picture);

} // namespace PictureShrink
