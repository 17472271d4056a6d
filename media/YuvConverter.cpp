/*
 * Converts YUV 4:2:0 planes to B, G, R, 255 pixels through a scalar path or one of two vector
 * paths that give identical bytes. The constructor builds the five lookup tables and fits each one
 * to a 16-bit fixed-point multiply. It enables AVX2 and AVX-512 only when every fit succeeded and
 * the processor reports the instructions, and setPath() then chooses among the enabled paths.
 * convert() dispatches on that choice. Both vector paths run through forEachRow(), which computes
 * the chroma terms once per pair of rows and hands each row's leftover columns to the scalar row
 * routine.
 */
#include "YuvConverter.h"

#include "YuvPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined only on x86 builds and gates both the processor checks in the constructor and all vector
// code, so elsewhere the usable flags stay false.
#define ORVANE_HAVE_X86 1
#endif

namespace {

std::array<qint16, 256> makeTable(double factor, int offset)
{
    std::array<qint16, 256> table {};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = static_cast<qint16>(factor * (i - offset)); // truncates toward zero
    return table;
}

// Searches mulHigh, mulLow and shift so that the 16-bit lane arithmetic of the
// vector path gives every entry of the table exactly.
YuvConverter::FixedPoint fitTable(const std::array<qint16, 256> &table, double factor, int offset)
{
    // Tries shifts from 16 to 22 bits and, for each shift, the nine multipliers within 4 of factor
    // × 2^bits; the first multiplier that reproduces all 256 entries wins, so smaller shifts are
    // preferred.
    for (int bits = 16; bits <= 22; ++bits) {
        const double base = factor * double(1 << bits);
        for (qint64 m = qint64(base) - 4; m <= qint64(base) + 4; ++m) {
            if (m < 0)
                continue;
            // The vector code multiplies by m in two 16-bit halves: a × high keeps its low 16 bits
            // and a × low keeps its high 16 bits, so their sum equals (a × m) >> 16 as long as
            // nothing wraps.
            const qint64 high = m >> 16;
            const qint64 low = m & 0xFFFF;
            // Rejects a high half for which a × high could pass 16 bits for some a up to 255,
            // because the 16-bit lane multiply would drop the excess.
            if (high > 0xFFFF || high * 255 + 255 > 0xFFFF)
                continue;
            bool fits = true;
            for (int i = 0; i < 256 && fits; ++i) {
                const int x = i - offset;
                const qint64 a = std::abs(x);
                // Worked: with bits = 16 and m = 76283 (1.164 × 65536 truncated), high = 1 and low
                // = 10747; for Y = 255, a = 239, and the sum is 239 + (239 × 10747 >> 16) = 239 +
                // 39 = 278, matching yTab[255].
                const qint64 sum = ((a * high) & 0xFFFF) + ((a * low) >> 16);
                // A sum above 16 bits would wrap in the vector add, so such a multiplier cannot be
                // used for this table.
                if (sum > 0xFFFF) {
                    fits = false;
                    break;
                }
                // Shifting by bits − 16 completes the division by 2^bits, so g = floor(a × m /
                // 2^bits).
                const qint64 g = sum >> (bits - 16);
                // Shifting the magnitude and then restoring the sign rounds toward zero, the same
                // rounding the table's truncation uses.
                const qint64 value = x < 0 ? -g : g;
                fits = value == table[size_t(i)];
            }
            if (fits) {
                YuvConverter::FixedPoint f;
                f.mulHigh = quint16(high);
                f.mulLow = quint16(low);
                f.shift = bits - 16;
                f.valid = true;
                return f;
            }
        }
    }
    // No multiplier fits: valid stays false, which keeps both vector paths off.
    return {};
}

inline uchar clampByte(int v)
{
    return static_cast<uchar>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace

// The tables come first, then their fits; the vector flags depend on every fit, and setPath()
// depends on the flags, so this order is required.
YuvConverter::YuvConverter()
    : m_yTab(makeTable(1.164, 16))
    , m_rvTab(makeTable(1.596, 128))
    , m_guTab(makeTable(0.391, 128))
    , m_gvTab(makeTable(0.813, 128))
    , m_buTab(makeTable(2.018, 128))
{
    m_yFix = fitTable(m_yTab, 1.164, 16);
    m_rvFix = fitTable(m_rvTab, 1.596, 128);
    m_guFix = fitTable(m_guTab, 0.391, 128);
    m_gvFix = fitTable(m_gvTab, 0.813, 128);
    m_buFix = fitTable(m_buTab, 2.018, 128);
#ifdef ORVANE_HAVE_X86
    // One table without a fixed-point form disables both vector paths, because they convert all
    // five tables through the same fixed-point routine.
    const bool fits = m_yFix.valid && m_rvFix.valid && m_guFix.valid && m_gvFix.valid && m_buFix.valid;
    m_avx2Usable = fits && __builtin_cpu_supports("avx2");
    // AVX-512 is enabled only on top of the AVX2 conditions, that is all fits plus AVX2 support,
    // and it also needs AVX512F and AVX512BW for the 16-bit lane operations.
    m_avx512Usable = m_avx2Usable && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
    // Starts on the widest usable path; without the x86 code both flags stay false, so this yields
    // Scalar.
    setPath(Auto);
}

void YuvConverter::setPath(Path path)
{
    // A request falls back rather than fails: Avx512 on an AVX2-only processor yields Avx2, Avx2
    // never yields Avx512, and Scalar is always honoured.
    if ((path == Auto || path == Avx512) && m_avx512Usable)
        m_active = Avx512;
    else if (path != Scalar && m_avx2Usable)
        m_active = Avx2;
    else
        m_active = Scalar;
}

QImage YuvConverter::convert(const YuvPicture &picture) const
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    // If allocation fails, for example because of a zero size, the image is null and is returned
    // unfilled.
    if (image.isNull())
        return image;
    convert(picture.y, picture.strideY, picture.u, picture.strideU, picture.v,
        picture.strideV, picture.width, picture.height, image.bits(), image.bytesPerLine());
    return image;
}

void YuvConverter::convert(const uchar *y, int strideY, const uchar *u, int strideU, const uchar *v,
    int strideV, int width, int height, uchar *dst, int dstStride) const
{
    // An empty size writes nothing; after this check width and height are positive.
    if (width <= 0 || height <= 0)
        return;
#ifdef ORVANE_HAVE_X86
    if (m_active == Avx512) {
        convertAvx512(y, strideY, u, strideU, v, strideV, width, height, dst, dstStride);
        return;
    }
    if (m_active == Avx2) {
        convertAvx2(y, strideY, u, strideU, v, strideV, width, height, dst, dstStride);
        return;
    }
#endif
    // Without the x86 code this is the only call, since m_active can then only be Scalar.
    convertScalar(y, strideY, u, strideU, v, strideV, width, height, dst, dstStride);
}

// Converts columns from to to − 1 of one row, reading chroma at x / 2 because each U and V sample
// covers two columns (columns 4 and 5 share uRow[2]). Example: Y = 235 with U = V = 128 gives yTab
// 254 and zero chroma terms, so B = G = R = 254.
void YuvConverter::convertRowScalar(
    const uchar *yRow, const uchar *uRow, const uchar *vRow, int from, int to, uchar *out) const
{
    for (int x = from; x < to; ++x) {
        const int yy = m_yTab[yRow[x]];
        const int uu = uRow[x / 2];
        const int vv = vRow[x / 2];
        out[4 * x + 0] = clampByte(yy + m_buTab[size_t(uu)]);
        out[4 * x + 1] = clampByte(yy - m_guTab[size_t(uu)] - m_gvTab[size_t(vv)]);
        out[4 * x + 2] = clampByte(yy + m_rvTab[size_t(vv)]);
        out[4 * x + 3] = 255;
    }
}

void YuvConverter::convertScalar(const uchar *y, int strideY, const uchar *u, int strideU, const uchar *v,
    int strideV, int width, int height, uchar *dst, int dstStride) const
{
    for (int row = 0; row < height; ++row) {
        const uchar *yRow = y + size_t(row) * size_t(strideY);
        // Two picture rows share one chroma row (row / 2); the size_t products keep large offsets
        // from overflowing int.
        const uchar *uRow = u + size_t(row / 2) * size_t(strideU);
        const uchar *vRow = v + size_t(row / 2) * size_t(strideV);
        uchar *out = dst + size_t(row) * size_t(dstStride);
        convertRowScalar(yRow, uRow, vRow, 0, width, out);
    }
}

// The row loop shared by the vector paths. The chroma terms of one chroma row
// are computed once, already duplicated per pixel, into a per-thread scratch
// and used by the two picture rows that share it; the columns past the last
// whole vector go through the tables.
template <typename ChromaRow, typename LumaRow>
void YuvConverter::forEachRow(const uchar *y, int strideY, const uchar *u, int strideU, const uchar *v,
    int strideV, int width, int height, uchar *dst, int dstStride, int vectorWidth, ChromaRow chromaRow,
    LumaRow lumaRow) const
{
    // Thread-local, so that concurrent convert() calls on one converter never share scratch; the
    // vector is reused from call to call and grows only when a wider row needs it.
    thread_local std::vector<qint16> scratch;
    scratch.resize(size_t(vectorWidth) * 3 + 64);
    // Three consecutive blocks of vectorWidth 16-bit values hold the red term from V, the summed
    // green terms and the blue term from U, each already doubled to one value per pixel.
    qint16 *rvRow = scratch.data();
    qint16 *gRow = rvRow + vectorWidth;
    qint16 *buRow = gRow + vectorWidth;
    for (int row = 0; row < height; ++row) {
        const uchar *uRow = u + size_t(row / 2) * size_t(strideU);
        const uchar *vRow = v + size_t(row / 2) * size_t(strideV);
        // An even row fills the scratch and the following odd row reuses it, since both map to the
        // same chroma row; row 0 is even, so the scratch is always filled before it is first read.
        if ((row & 1) == 0)
            chromaRow(uRow, vRow, rvRow, gRow, buRow);
        const uchar *yRow = y + size_t(row) * size_t(strideY);
        uchar *out = dst + size_t(row) * size_t(dstStride);
        // The vector lambda covers columns 0 to vectorWidth − 1 and the scalar routine covers the
        // rest: width 1000 on AVX2 gives vectorWidth 992, so columns 992 to 999 go through the
        // tables. A row narrower than one vector gets vectorWidth 0 and is converted entirely by
        // the scalar routine.
        lumaRow(yRow, out, rvRow, gRow, buRow);
        convertRowScalar(yRow, uRow, vRow, vectorWidth, width, out);
    }
}

#ifdef ORVANE_HAVE_X86

namespace {

// Fixed-point constants broadcast to every 16-bit lane; the shift sits in a 128-bit register
// because _mm256_srl_epi16 takes its count from one.
struct FixVec {
    __m256i high, low;
    __m128i shift;
};

__attribute__((target("avx2"))) inline FixVec fixVec(const YuvConverter::FixedPoint &f)
{
    return { _mm256_set1_epi16(short(f.mulHigh)), _mm256_set1_epi16(short(f.mulLow)),
        _mm_cvtsi32_si128(f.shift) };
}

// The table value for x (16 signed lanes), exactly as the table holds it.
__attribute__((target("avx2"))) inline __m256i applyFix(__m256i x, const FixVec &f)
{
    const __m256i a = _mm256_abs_epi16(x);
    // mullo keeps the low 16 bits of a × high and mulhi_epu16 the high 16 bits of a × low, the
    // exact lane arithmetic that fitTable verified, so every lane matches its table entry.
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, f.high), _mm256_mulhi_epu16(a, f.low));
    const __m256i g = _mm256_srl_epi16(sum, f.shift);
    // sign_epi16 negates lanes where x is negative and zeroes lanes where x is zero, where g is
    // already 0, restoring the sign as fitTable does.
    return _mm256_sign_epi16(g, x);
}

// 16 chroma samples duplicated to 32 pixels, in pixel order: lo = pixels 0..15.
__attribute__((target("avx2"))) inline void duplicate(__m256i c, __m256i *lo, __m256i *hi)
{
    // Qword order 0, 2, 1, 3 puts samples 0-3 and 8-11 in the low lane and samples 4-7 and 12-15
    // in the high lane, so the in-lane unpacks that double each sample put pixels 0-15 in lo and
    // pixels 16-31 in hi.
    const __m256i p = _mm256_permute4x64_epi64(c, 0xD8);
    *lo = _mm256_unpacklo_epi16(p, p);
    *hi = _mm256_unpackhi_epi16(p, p);
}

} // namespace

__attribute__((target("avx2"))) void YuvConverter::convertAvx2(const uchar *y, int strideY, const uchar *u,
    int strideU, const uchar *v, int strideV, int width, int height, uchar *dst, int dstStride) const
{
    const FixVec yFix = fixVec(m_yFix), rvFix = fixVec(m_rvFix), guFix = fixVec(m_guFix),
                 gvFix = fixVec(m_gvFix), buFix = fixVec(m_buFix);
    const __m256i yOffset = _mm256_set1_epi16(16);
    const __m256i cOffset = _mm256_set1_epi16(128);
    const __m256i alpha = _mm256_set1_epi8(char(0xFF));
    // The largest multiple of 32 not above width; each step covers 32 pixels, 16 chroma samples
    // and 128 output bytes.
    const int vectorWidth = width & ~31;

    forEachRow(
        y, strideY, u, strideU, v, strideV, width, height, dst, dstStride, vectorWidth,
        [&](const uchar *uRow, const uchar *vRow, qint16 *rvRow, qint16 *gRow,
            qint16 *buRow) __attribute__((target("avx2"))) {
            for (int x = 0; x < vectorWidth; x += 32) {
                // The 16 chroma bytes for this step's 32 pixels are widened to 16 bits and centred
                // on 128 before the fixed-point multiply.
                const __m256i uu = _mm256_sub_epi16(
                    _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(uRow + x / 2))),
                    cOffset);
                const __m256i vv = _mm256_sub_epi16(
                    _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(vRow + x / 2))),
                    cOffset);
                const __m256i rv = applyFix(vv, rvFix);
                // The two green terms are summed once here, so the luma loop subtracts a single
                // value, as G = Y − gu − gv requires.
                const __m256i g = _mm256_add_epi16(applyFix(uu, guFix), applyFix(vv, gvFix));
                const __m256i bu = applyFix(uu, buFix);
                __m256i lo, hi;
                duplicate(rv, &lo, &hi);
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(rvRow + x), lo);
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(rvRow + x + 16), hi);
                duplicate(g, &lo, &hi);
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(gRow + x), lo);
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(gRow + x + 16), hi);
                duplicate(bu, &lo, &hi);
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(buRow + x), lo);
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(buRow + x + 16), hi);
            }
        },
        [&](const uchar *yRow, uchar *out, const qint16 *rvRow, const qint16 *gRow,
            const qint16 *buRow) __attribute__((target("avx2"))) {
            for (int x = 0; x < vectorWidth; x += 32) {
                const __m256i y8 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(yRow + x));
                // ya holds pixels 0-15 and yb pixels 16-31, matching the scratch vectors at x and
                // x + 16.
                const __m256i ya = applyFix(
                    _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(y8)), yOffset), yFix);
                const __m256i yb = applyFix(
                    _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(y8, 1)), yOffset), yFix);
                const __m256i *rvp = reinterpret_cast<const __m256i *>(rvRow + x);
                const __m256i *gp = reinterpret_cast<const __m256i *>(gRow + x);
                const __m256i *bup = reinterpret_cast<const __m256i *>(buRow + x);
                // packus clamps to 0..255; its in-lane order is undone by the
                // final 128-bit permutes.
                const __m256i r8 = _mm256_packus_epi16(_mm256_add_epi16(ya, _mm256_loadu_si256(rvp)),
                    _mm256_add_epi16(yb, _mm256_loadu_si256(rvp + 1)));
                // Every lane sum stays within 16 bits before packus clamps it; the largest is 278
                // + 202 = 480 for Y = V = 255, which comes out as 255, just as clampByte gives.
                const __m256i g8 = _mm256_packus_epi16(_mm256_sub_epi16(ya, _mm256_loadu_si256(gp)),
                    _mm256_sub_epi16(yb, _mm256_loadu_si256(gp + 1)));
                const __m256i b8 = _mm256_packus_epi16(_mm256_add_epi16(ya, _mm256_loadu_si256(bup)),
                    _mm256_add_epi16(yb, _mm256_loadu_si256(bup + 1)));
                // B is interleaved with G and R with alpha byte by byte, and those pairs are then
                // interleaved 16 bits at a time into whole B, G, R, 255 pixels, still in the lane
                // order noted below.
                const __m256i bgLo = _mm256_unpacklo_epi8(b8, g8);
                const __m256i bgHi = _mm256_unpackhi_epi8(b8, g8);
                const __m256i raLo = _mm256_unpacklo_epi8(r8, alpha);
                const __m256i raHi = _mm256_unpackhi_epi8(r8, alpha);
                // lane 0 of b8 holds pixels 0..7 and 16..23, lane 1 pixels 8..15 and 24..31.
                const __m256i p0 = _mm256_unpacklo_epi16(bgLo, raLo); // px 0-3 | 8-11
                const __m256i p1 = _mm256_unpackhi_epi16(bgLo, raLo); // px 4-7 | 12-15
                const __m256i p2 = _mm256_unpacklo_epi16(bgHi, raHi); // px 16-19 | 24-27
                const __m256i p3 = _mm256_unpackhi_epi16(bgHi, raHi); // px 20-23 | 28-31
                __m256i *o = reinterpret_cast<__m256i *>(out + 4 * x);
                // 0x20 joins the low lanes of p0 and p1 (pixels 0-3 and 4-7) and 0x31 joins their
                // high lanes (pixels 8-11 and 12-15), so the four 32-byte stores write pixels 0-31
                // in order.
                _mm256_storeu_si256(o + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
                _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p0, p1, 0x31));
                _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p2, p3, 0x20));
                _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
            }
        });
}

// GCC 12's AVX-512 intrinsics start vectors from an undefined value, which it
// then reports as maybe uninitialised in our code; nothing here reads one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

struct FixVec512 {
    __m512i high, low;
    __m128i shift;
};

__attribute__((target("avx512f,avx512bw"))) inline FixVec512 fixVec512(const YuvConverter::FixedPoint &f)
{
    return { _mm512_set1_epi16(short(f.mulHigh)), _mm512_set1_epi16(short(f.mulLow)),
        _mm_cvtsi32_si128(f.shift) };
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i applyFix512(__m512i x, const FixVec512 &f)
{
    const __m512i a = _mm512_abs_epi16(x);
    const __m512i sum = _mm512_add_epi16(_mm512_mullo_epi16(a, f.high), _mm512_mulhi_epu16(a, f.low));
    const __m512i g = _mm512_srl_epi16(sum, f.shift);
    // Lanes whose x has the sign bit set become 0 − g and the others keep g; this matches
    // sign_epi16 because g is 0 whenever x is 0.
    return _mm512_mask_sub_epi16(g, _mm512_movepi16_mask(x), _mm512_setzero_si512(), g);
}

} // namespace

__attribute__((target("avx512f,avx512bw"))) void YuvConverter::convertAvx512(const uchar *y, int strideY,
    const uchar *u, int strideU, const uchar *v, int strideV, int width, int height, uchar *dst,
    int dstStride) const
{
    const FixVec512 yFix = fixVec512(m_yFix), rvFix = fixVec512(m_rvFix), guFix = fixVec512(m_guFix),
                    gvFix = fixVec512(m_gvFix), buFix = fixVec512(m_buFix);
    const __m512i yOffset = _mm512_set1_epi16(16);
    const __m512i cOffset = _mm512_set1_epi16(128);
    const __m512i alpha = _mm512_set1_epi8(char(0xFF));
    // 32 chroma samples to 64 pixels: each sample twice.
    alignas(64) static const short lowHalf[32] = { 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9,
        10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15 };
    alignas(64) static const short highHalf[32] = { 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22,
        23, 23, 24, 24, 25, 25, 26, 26, 27, 27, 28, 28, 29, 29, 30, 30, 31, 31 };
    // permutexvar crosses 128-bit lanes, so one permute per half puts the doubled samples in pixel
    // order without the regrouping the AVX2 path needs.
    const __m512i dupLow = _mm512_load_si512(lowHalf);
    const __m512i dupHigh = _mm512_load_si512(highHalf);
    // packus leaves 64-bit groups in lane order a0 b0 a1 b1 ...; this puts
    // them back in pixel order.
    const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    // A multiple of 64 not above width: width 1000 gives 960, leaving 40 columns to the scalar
    // routine.
    const int vectorWidth = width & ~63;

    forEachRow(
        y, strideY, u, strideU, v, strideV, width, height, dst, dstStride, vectorWidth,
        [&](const uchar *uRow, const uchar *vRow, qint16 *rvRow, qint16 *gRow,
            qint16 *buRow) __attribute__((target("avx512f,avx512bw"))) {
            for (int x = 0; x < vectorWidth; x += 64) {
                const __m512i uu = _mm512_sub_epi16(
                    _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(uRow + x / 2))),
                    cOffset);
                const __m512i vv = _mm512_sub_epi16(
                    _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(vRow + x / 2))),
                    cOffset);
                const __m512i rv = applyFix512(vv, rvFix);
                const __m512i g = _mm512_add_epi16(applyFix512(uu, guFix), applyFix512(vv, gvFix));
                const __m512i bu = applyFix512(uu, buFix);
                _mm512_storeu_si512(rvRow + x, _mm512_permutexvar_epi16(dupLow, rv));
                _mm512_storeu_si512(rvRow + x + 32, _mm512_permutexvar_epi16(dupHigh, rv));
                _mm512_storeu_si512(gRow + x, _mm512_permutexvar_epi16(dupLow, g));
                _mm512_storeu_si512(gRow + x + 32, _mm512_permutexvar_epi16(dupHigh, g));
                _mm512_storeu_si512(buRow + x, _mm512_permutexvar_epi16(dupLow, bu));
                _mm512_storeu_si512(buRow + x + 32, _mm512_permutexvar_epi16(dupHigh, bu));
            }
        },
        [&](const uchar *yRow, uchar *out, const qint16 *rvRow, const qint16 *gRow,
            const qint16 *buRow) __attribute__((target("avx512f,avx512bw"))) {
            for (int x = 0; x < vectorWidth; x += 64) {
                const __m512i y8 = _mm512_loadu_si512(yRow + x);
                // ya covers pixels 0-31 and yb pixels 32-63, matching the scratch at x and x + 32.
                const __m512i ya = applyFix512(
                    _mm512_sub_epi16(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(y8)), yOffset), yFix);
                const __m512i yb = applyFix512(
                    _mm512_sub_epi16(_mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(y8, 1)), yOffset), yFix);
                const __m512i r8 = _mm512_permutexvar_epi64(order,
                    _mm512_packus_epi16(_mm512_add_epi16(ya, _mm512_loadu_si512(rvRow + x)),
                        _mm512_add_epi16(yb, _mm512_loadu_si512(rvRow + x + 32))));
                const __m512i g8 = _mm512_permutexvar_epi64(order,
                    _mm512_packus_epi16(_mm512_sub_epi16(ya, _mm512_loadu_si512(gRow + x)),
                        _mm512_sub_epi16(yb, _mm512_loadu_si512(gRow + x + 32))));
                const __m512i b8 = _mm512_permutexvar_epi64(order,
                    _mm512_packus_epi16(_mm512_add_epi16(ya, _mm512_loadu_si512(buRow + x)),
                        _mm512_add_epi16(yb, _mm512_loadu_si512(buRow + x + 32))));
                const __m512i bgLo = _mm512_unpacklo_epi8(b8, g8);
                const __m512i bgHi = _mm512_unpackhi_epi8(b8, g8);
                const __m512i raLo = _mm512_unpacklo_epi8(r8, alpha);
                const __m512i raHi = _mm512_unpackhi_epi8(r8, alpha);
                // In 128-bit lane i: p0..p3 hold pixels 16i..16i+15 four at a time;
                // the shuffles transpose the lanes into pixel order.
                const __m512i p0 = _mm512_unpacklo_epi16(bgLo, raLo);
                const __m512i p1 = _mm512_unpackhi_epi16(bgLo, raLo);
                const __m512i p2 = _mm512_unpacklo_epi16(bgHi, raHi);
                const __m512i p3 = _mm512_unpackhi_epi16(bgHi, raHi);
                // Worked trace: t0 takes lanes 0 and 1 of p0 and of p1, which hold pixels 0-3,
                // 16-19, 4-7 and 20-23; t1 does the same from p2 and p3 for pixels 8-11, 24-27,
                // 12-15 and 28-31; t2 and t3 take lanes 2 and 3 for pixels 32-63.
                const __m512i t0 = _mm512_shuffle_i64x2(p0, p1, 0x44);
                const __m512i t1 = _mm512_shuffle_i64x2(p2, p3, 0x44);
                const __m512i t2 = _mm512_shuffle_i64x2(p0, p1, 0xEE);
                const __m512i t3 = _mm512_shuffle_i64x2(p2, p3, 0xEE);
                uchar *o = out + 4 * x;
                // 0x88 takes lanes 0 and 2 of each source, giving pixels 0-3, 4-7, 8-11 and 12-15,
                // and 0xDD takes lanes 1 and 3 for pixels 16-31; the stores from t2 and t3 repeat
                // this for pixels 32-63, at 64 bytes per store.
                _mm512_storeu_si512(o, _mm512_shuffle_i64x2(t0, t1, 0x88));
                _mm512_storeu_si512(o + 64, _mm512_shuffle_i64x2(t0, t1, 0xDD));
                _mm512_storeu_si512(o + 128, _mm512_shuffle_i64x2(t2, t3, 0x88));
                _mm512_storeu_si512(o + 192, _mm512_shuffle_i64x2(t2, t3, 0xDD));
            }
        });
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

// convert() does not call this on these builds; it runs the scalar loop so that the declared
// member still has a definition.
void YuvConverter::convertAvx2(const uchar *y, int strideY, const uchar *u, int strideU, const uchar *v,
    int strideV, int width, int height, uchar *dst, int dstStride) const
{
    convertScalar(y, strideY, u, strideU, v, strideV, width, height, dst, dstStride);
}

void YuvConverter::convertAvx512(const uchar *y, int strideY, const uchar *u, int strideU, const uchar *v,
    int strideV, int width, int height, uchar *dst, int dstStride) const
{
    convertScalar(y, strideY, u, strideU, v, strideV, width, height, dst, dstStride);
}

#endif
