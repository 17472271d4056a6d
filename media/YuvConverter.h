#pragma once

#include <QImage>
#include <QtGlobal>

#include <array>

struct YuvPicture;

// YUV 4:2:0 to 32-bit RGB (bytes B, G, R, 255 in memory) through five tables of
// signed 16-bit values, each the product truncated toward zero:
//   yTab[i] = 1.164 (i - 16), rvTab[i] = 1.596 (i - 128), guTab[i] = 0.391 (i - 128),
//   gvTab[i] = 0.813 (i - 128), buTab[i] = 2.018 (i - 128)
//   R = yTab[Y] + rvTab[V], G = yTab[Y] - guTab[U] - gvTab[V], B = yTab[Y] + buTab[U],
// each clamped to 0..255.
//
// The vector path reproduces every table entry exactly with a fixed-point
// multiply whose constants are searched and verified against the tables when
// the converter is made; where no constant fits, or the processor lacks AVX2,
// the scalar loop runs. All paths give the same bytes.
//
// Read-only after construction apart from setPath(); convert() may run on any
// thread (its row scratch is per thread).
class YuvConverter {
public:
    enum Path { Auto, Scalar, Avx2, Avx512 };

    YuvConverter();

    const std::array<qint16, 256> &yTab() const { return m_yTab; }
    const std::array<qint16, 256> &rvTab() const { return m_rvTab; }
    const std::array<qint16, 256> &guTab() const { return m_guTab; }
    const std::array<qint16, 256> &gvTab() const { return m_gvTab; }
    const std::array<qint16, 256> &buTab() const { return m_buTab; }

    // Chooses the path; a vector path the processor lacks falls back to the
    // next narrower one. Auto takes the widest.
    void setPath(Path path);
    Path activePath() const { return m_active; }
    bool avx2Available() const { return m_avx2Usable; }
    bool avx512Available() const { return m_avx512Usable; }

    // dst: rows of at least 4 * width bytes, dstStride bytes apart.
    void convert(const uchar *y, int strideY, const uchar *u, int strideU, const uchar *v, int strideV,
        int width, int height, uchar *dst, int dstStride) const;
    QImage convert(const YuvPicture &picture) const;

    // Fixed-point form of one table: g(a) = (a * mulHigh + (a * mulLow) >> 16) >> shift
    // for a = |i - offset|, sign restored after.
    struct FixedPoint {
        quint16 mulHigh = 0;
        quint16 mulLow = 0;
        int shift = 0;
        bool valid = false;
    };

private:
    void convertRowScalar(
        const uchar *yRow, const uchar *uRow, const uchar *vRow, int from, int to, uchar *out) const;
    template <typename ChromaRow, typename LumaRow>
    void forEachRow(const uchar *y, int strideY, const uchar *u, int strideU, const uchar *v, int strideV,
        int width, int height, uchar *dst, int dstStride, int vectorWidth, ChromaRow chromaRow,
        LumaRow lumaRow) const;
    void convertScalar(const uchar *y, int strideY, const uchar *u, int strideU, const uchar *v, int strideV,
        int width, int height, uchar *dst, int dstStride) const;
    void convertAvx2(const uchar *y, int strideY, const uchar *u, int strideU, const uchar *v, int strideV,
        int width, int height, uchar *dst, int dstStride) const;
    void convertAvx512(const uchar *y, int strideY, const uchar *u, int strideU, const uchar *v, int strideV,
        int width, int height, uchar *dst, int dstStride) const;

    std::array<qint16, 256> m_yTab {};
    std::array<qint16, 256> m_rvTab {};
    std::array<qint16, 256> m_guTab {};
    std::array<qint16, 256> m_gvTab {};
    std::array<qint16, 256> m_buTab {};
    FixedPoint m_yFix, m_rvFix, m_guFix, m_gvFix, m_buFix;
    bool m_avx2Usable = false;
    bool m_avx512Usable = false;
    Path m_active = Scalar;
};
