/*
 * Converts a decoded YUV picture into an RGB32 image of exactly the requested size. PictureShrink
 * first halves it for as long as it stays at least as large as that size. The four Axis tables
 * then give each output column and row its two source samples and a weight out of 256; they are
 * rebuilt only when a size changes. Each pair of output rows is made by blending two source rows,
 * resampling across either eight outputs at a time with SSSE3 or one by one, and passing two luma
 * rows with one U and one V row to the converter. Scratch planes, rows and tables persist between
 * calls.
 */
#include "PictureScaler.h"

#include "PictureShrink.h"
#include "YuvConverter.h"
#include "YuvPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <tmmintrin.h>
#endif

namespace {

#ifdef __x86_64__
// Checked at run time because resampleBlocks is built for SSSE3 even when the rest is not;
// Axis::set turns block mode on only when this holds. __builtin_cpu_init must come first when this
// runs during static initialisation.
const bool k_haveShuffles = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#else
const bool k_haveShuffles = false;
#endif

// out[i] = a[i] and b[i] weighted (256 - weight) : weight, rounded. The
// weighted sum is at most 255 * 256, so 16-bit lanes hold it.
void blendRows(const uchar *a, const uchar *b, int weight, int n, uchar *out)
{
    // Weight 0 is a plain copy, so `b` is not read at all.
    if (weight == 0) {
        std::memcpy(out, a, size_t(n));
        return;
    }
    const int other = 256 - weight;
    int i = 0;
#ifdef __SSE2__
    // Example: weight 64 gives other 192; for a = 100 and b = 200 the sum is (19200 + 12800 + 128)
    // >> 8 = 125. The unsigned shift keeps sums above 32767 correct.
    const __m128i wa = _mm_set1_epi16(short(other));
    const __m128i wb = _mm_set1_epi16(short(weight));
    const __m128i half = _mm_set1_epi16(128);
    const __m128i zero = _mm_setzero_si128();
    // Sixteen bytes per turn: each half is widened to 16-bit lanes, weighted, rounded, shifted and
    // packed back to bytes.
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), wa),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), wb));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), wa),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), wb));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, half), 8),
                                          _mm_srli_epi16(_mm_add_epi16(hi, half), 8)));
    }
#endif
    // Finishes the last n % 16 bytes, or every byte when SSE2 is absent.
    for (; i < n; ++i)
        out[i] = uchar((a[i] * other + b[i] * weight + 128) >> 8);
}

} // namespace

// Example: picture 1920x1080 in area 800x600 gives 1152000 >= 864000, so width 800 and height
// 800*1080/1920 = 450. The products are 64-bit so large sizes cannot overflow, and std::max keeps
// a very thin result at least one pixel across.
QSize PictureScaler::fitted(const QSize &picture, const QSize &area)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    // Wider than the area in proportion: as wide as the area.
    if (qint64(picture.width()) * area.height() >= qint64(picture.height()) * area.width())
        return QSize(area.width(),
                     std::max(1, int(std::lround(double(area.width()) * picture.height() / picture.width()))));
    return QSize(std::max(1, int(std::lround(double(area.height()) * picture.width() / picture.height()))),
                 area.height());
}

// Recomputed only when a size changes, because the same view keeps asking for the same sizes.
void PictureScaler::Axis::set(int fromSize, int toSize)
{
    if (from == fromSize && to == toSize)
        return;
    from = fromSize;
    to = toSize;
    index.resize(size_t(toSize));
    weight.resize(size_t(toSize));
    // Sample centres line up: output i covers source (i + 0.5) * from / to.
    const double step = double(fromSize) / toSize;
    for (int i = 0; i < toSize; ++i) {
        // Example: from 4 to 2 gives a step of 2, so output 0 samples 0.5 (index 0, weight 128)
        // and output 1 samples 2.5 (index 2, weight 128). When upscaling, the positions before the
        // first sample clamp to 0 with weight 0.
        const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, double(fromSize - 1));
        const int first = std::min(int(at), fromSize - 1);
        index[size_t(i)] = first;
        weight[size_t(i)] = quint16(std::lround((at - first) * 256));
    }
    const int count = toSize / 8;
    blocks = k_haveShuffles;
    // 0x80 in a byte shuffle writes zero, so the odd bytes left at 0x80 become the high bytes of
    // each 16-bit lane.
    firstPick.assign(size_t(count) * 16, 0x80);
    secondPick.assign(size_t(count) * 16, 0x80);
    firstWeight.resize(size_t(count) * 8);
    secondWeight.resize(size_t(count) * 8);
    // The first block that fails turns block mode off for the whole axis, so the remaining blocks
    // are not filled.
    for (int b = 0; blocks && b < count; ++b) {
        const int base = index[size_t(8 * b)];
        for (int j = 0; j < 8; ++j) {
            const size_t i = size_t(8 * b + j);
            const int offset = index[i] - base;
            if (offset + 1 > 15) {
                blocks = false;   // a block reads past one load: sample by sample
                break;
            }
            firstPick[size_t(16 * b + 2 * j)] = uchar(offset);
            secondPick[size_t(16 * b + 2 * j)] = uchar(offset + 1);
            firstWeight[size_t(8 * b + j)] = quint16(256 - weight[i]);
            secondWeight[size_t(8 * b + j)] = weight[i];
        }
    }
}

#ifdef __x86_64__
// Only reached when Axis::blocks is set, which needs k_haveShuffles, so the SSSE3 instructions run
// only on a CPU that has them.
__attribute__((target("ssse3")))
void PictureScaler::resampleBlocks(const uchar *row, const Axis &across, uchar *out)
{
    const __m128i half = _mm_set1_epi16(128);
    const int count = across.to / 8;
    for (int b = 0; b < count; ++b) {
        // One load covers all eight outputs of the block: Axis::set made every index in it at most
        // 14 above the block's first index.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + across.index[size_t(8 * b)]));
        const __m128i a = _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i *>(&across.firstPick[size_t(16 * b)])));
        const __m128i c = _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i *>(&across.secondPick[size_t(16 * b)])));
        const __m128i wa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&across.firstWeight[size_t(8 * b)]));
        const __m128i wc = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&across.secondWeight[size_t(8 * b)]));
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(c, wc)), half);
        // Only the eight low bytes are stored, one per output.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 8 * b),
                         _mm_packus_epi16(_mm_srli_epi16(sum, 8), _mm_setzero_si128()));
    }
}
#else
// Never called, because k_haveShuffles is false here and so no axis is in block mode.
void PictureScaler::resampleBlocks(const uchar *, const Axis &, uchar *) {}
#endif

void PictureScaler::scaleRow(const uchar *top, const uchar *bottom, int weight, const Axis &across, uchar *out)
{
    // The vertical blend comes first, so the horizontal pass reads one row instead of two.
    const int n = across.from;
    uchar *row = m_blend.data();
    blendRows(top, bottom, weight, n, row);
    // The second sample of the last position: the last one again.
    row[n] = row[n - 1];
    const int *index = across.index.data();
    const quint16 *w = across.weight.data();
    int x = 0;
    if (across.blocks) {
        resampleBlocks(row, across, out);
        // Example: to = 100 gives 96 outputs from blocks and 4 from the loop below.
        x = across.to / 8 * 8;
    }
    for (; x < across.to; ++x) {
        const uchar *s = row + index[x];
        out[x] = uchar((s[0] * (256 - w[x]) + s[1] * w[x] + 128) >> 8);
    }
}

QImage PictureScaler::convert(const YuvPicture &picture, const QSize &size, const YuvConverter &converter)
{
    if (size.isEmpty() || picture.width <= 0 || picture.height <= 0)
        return {};
    // Halved while still at least as large as shown.
    const int halvings = PictureShrink::halvings(QSize(picture.width, picture.height), size);
    // The list of halved pictures only grows, so the planes of each level are reused on later
    // frames.
    if (int(m_halves.size()) < halvings)
        m_halves.resize(size_t(halvings));
    const YuvPicture *src = &picture;
    for (int i = 0; i < halvings; ++i) {
        PictureShrink::half(*src, m_halves[size_t(i)]);
        src = m_halves[size_t(i)].get();
    }

    QImage image(size, QImage::Format_RGB32);
    // A null image, as when it cannot be allocated, gives a null result.
    if (image.isNull())
        return {};
    const int width = size.width();
    const int height = size.height();
    // Chroma planes are half size rounded up: 801 pixels across gives 401 chroma samples.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const int srcChromaWidth = (src->width + 1) / 2;
    const int srcChromaHeight = (src->height + 1) / 2;
    m_lumaX.set(src->width, width);
    m_lumaY.set(src->height, height);
    m_chromaX.set(srcChromaWidth, chromaWidth);
    m_chromaY.set(srcChromaHeight, chromaHeight);
    // A block's 16-byte load may start at the last sample.
    m_blend.resize(size_t(src->width) + 16);
    // Laid out as two luma rows of `width`, then a U row and a V row of `chromaWidth` each.
    m_rows.resize(size_t(2 * width + 2 * chromaWidth));
    uchar *luma = m_rows.data();
    uchar *u = luma + 2 * width;
    uchar *v = u + chromaWidth;

    const auto row = [](const uchar *plane, int stride, int number) { return plane + qsizetype(number) * stride; };
    // Two output rows share a chroma row, as in the source: each pair is
    // resampled, then converted as a picture two rows high.
    for (int pair = 0; pair < chromaHeight; ++pair) {
        // An odd height leaves one row in the last pair. Example: height 5 gives pairs of 2, 2 and
        // 1 rows.
        const int rows = std::min(2, height - 2 * pair);
        for (int r = 0; r < rows; ++r) {
            const int y = 2 * pair + r;
            const int first = m_lumaY.index[size_t(y)];
            // The lower source row is clamped to the last row; the table gives that position
            // weight 0 or clamps it anyway.
            scaleRow(row(src->y, src->strideY, first), row(src->y, src->strideY, std::min(first + 1, src->height - 1)),
                     m_lumaY.weight[size_t(y)], m_lumaX, luma + r * width);
        }
        // Each chroma row is blended once per pair and serves both luma rows of that pair.
        const int first = m_chromaY.index[size_t(pair)];
        const int second = std::min(first + 1, srcChromaHeight - 1);
        const int weight = m_chromaY.weight[size_t(pair)];
        scaleRow(row(src->u, src->strideU, first), row(src->u, src->strideU, second), weight, m_chromaX, u);
        scaleRow(row(src->v, src->strideV, first), row(src->v, src->strideV, second), weight, m_chromaX, v);
        // Writes the one or two rows of the pair starting at image row 2 * pair.
        converter.convert(luma, width, u, chromaWidth, v, chromaWidth, width, rows, image.scanLine(2 * pair),
                          int(image.bytesPerLine()));
    }
    return image;
}
