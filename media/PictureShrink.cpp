/*
 * Shrinks planar 4:2:0 YUV pictures by averaging 2x2 blocks. halvings counts how many such
 * halvings still leave a picture at least as large as it is shown. half sizes or reuses the output
 * picture, then runs halvePlane once on luma and once on each chroma plane at chroma size.
 * halvePlane works row pair by row pair with halveRows, which handles any odd last row or column
 * itself.
 */
#include "PictureShrink.h"

#include "YuvPicture.h"

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace PictureShrink {

namespace {

// dst[x] = average of the 2x2 block at (2x, 2 row) of src, rounded.
void halveRows(const uchar *top, const uchar *bottom, uchar *out, int outWidth)
{
    int x = 0;
#ifdef __SSE2__
    // Sixteen outputs a turn: the even and odd bytes of each row become
    // 16-bit lanes, the four of a block are added, rounded and packed.
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i two = _mm_set1_epi16(2);
    // The mask keeps the even bytes and the shift brings the odd bytes down, so each 16-bit lane
    // holds the sum of one horizontal pair. Thirty-two source bytes give sixteen outputs.
    const auto pairSums = [lowBytes](const uchar *p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        return _mm_add_epi16(_mm_and_si128(v, lowBytes), _mm_srli_epi16(v, 8));
    };
    for (; x + 16 <= outWidth; x += 16) {
        const __m128i a = _mm_add_epi16(pairSums(top + 2 * x), pairSums(bottom + 2 * x));
        const __m128i b = _mm_add_epi16(pairSums(top + 2 * x + 16), pairSums(bottom + 2 * x + 16));
        const __m128i packed = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(a, two), 2),
                                                _mm_srli_epi16(_mm_add_epi16(b, two), 2));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), packed);
    }
#endif
    for (; x < outWidth; ++x) {
        const int sum = top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1];
        // Example: 1 + 2 + 2 + 2 = 7, and (7 + 2) >> 2 = 2, which is 1.75 rounded.
        out[x] = uchar((sum + 2) >> 2);
    }
}

void halvePlane(const uchar *src, int srcStride, int srcWidth, int srcHeight, uchar *dst, int dstStride,
                int dstWidth, int dstHeight)
{
    for (int row = 0; row < dstHeight; ++row) {
        const uchar *top = src + size_t(2 * row) * size_t(srcStride);
        // A plane of odd height repeats its last row.
        const uchar *bottom = 2 * row + 1 < srcHeight ? top + srcStride : top;
        uchar *out = dst + size_t(row) * size_t(dstStride);
        // Example: a 10-pixel picture has 5 chroma columns but its half has 3, so the last output
        // of the chroma plane has only column 4 to average.
        if (2 * dstWidth <= srcWidth) {
            halveRows(top, bottom, out, dstWidth);
        } else {
            // An odd-width plane: the last output column takes its one column twice.
            halveRows(top, bottom, out, dstWidth - 1);
            const int last = srcWidth - 1;
            out[dstWidth - 1] = uchar((2 * top[last] + 2 * bottom[last] + 2) >> 2);
        }
    }
}

} // namespace

int halvings(const QSize &picture, const QSize &area)
{
    if (picture.isEmpty() || area.isEmpty())
        return 0;
    // Example: 1920x1080 in 640x360 is shown at 640x360. 960x540 still covers that, so n becomes
    // 1; 480 does not, so the loop stops.
    const QSize shown = picture.scaled(area, Qt::KeepAspectRatio);
    int n = 0;
    for (QSize s = picture; s.width() / 2 >= shown.width() && s.height() / 2 >= shown.height() && s.width() >= 4
                            && s.height() >= 4;
         s /= 2)
        ++n;
    return n;
}

std::unique_ptr<YuvPicture> half(const YuvPicture &picture)
{
    std::unique_ptr<YuvPicture> out;
    half(picture, out);
    return out;
}

void half(const YuvPicture &picture, std::unique_ptr<YuvPicture> &out)
{
    // Never smaller than 2x2, even when the source is narrower than 4.
    const int w = qMax(2, picture.width / 2);
    const int h = qMax(2, picture.height / 2);
    // New planes are made only when the size changed, so a view halving every frame allocates
    // once.
    if (!out || out->width != w || out->height != h)
        out = std::make_unique<YuvPicture>(w, h);
    halvePlane(picture.y, picture.strideY, picture.width, picture.height, out->y, out->strideY, w, h);
    const int srcChromaWidth = (picture.width + 1) / 2;
    const int srcChromaHeight = (picture.height + 1) / 2;
    const int chromaWidth = (w + 1) / 2;
    const int chromaHeight = (h + 1) / 2;
    halvePlane(picture.u, picture.strideU, srcChromaWidth, srcChromaHeight, out->u, out->strideU, chromaWidth,
               chromaHeight);
    halvePlane(picture.v, picture.strideV, srcChromaWidth, srcChromaHeight, out->v, out->strideV, chromaWidth,
               chromaHeight);
    out->arrivalMs = picture.arrivalMs;
}

} // namespace PictureShrink
