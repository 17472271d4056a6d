#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

struct YuvPicture;
class YuvConverter;

// A decoded picture made into the RGB32 picture a view shows, at exactly
// the size it is shown at, in one pass over the rows: each output row of
// each plane is blended from the two nearest source rows, resampled across
// (bilinear), and converted with the converter's tables. The painter then
// only copies it. A picture more than twice the size it is shown at is
// halved first (PictureShrink), so that every source pixel still counts.
//
// Keeps its scratch rows and sampling positions from frame to frame, so one
// scaler serves one view, on one thread.
class PictureScaler
{
public:
    // The largest size inside `area` with the aspect of `picture`; empty
    // when either is empty.
    static QSize fitted(const QSize &picture, const QSize &area);

    // `picture` at `size`; a null image when either is empty.
    QImage convert(const YuvPicture &picture, const QSize &size, const YuvConverter &converter);

private:
    // Where each output position samples its source line: the first of the
    // two source samples and the weight of the second, out of 256.
    struct Axis
    {
        int from = 0;
        int to = 0;
        std::vector<int> index;
        std::vector<quint16> weight;
        // Eight outputs at a time from one 16-byte load, when every block of
        // eight reads inside one (the source less than twice the output):
        // per block the byte shuffles that pick each output's two samples
        // as 16-bit lanes, and the lanes' weights.
        bool blocks = false;
        std::vector<uchar> firstPick, secondPick;   // 16 per block
        std::vector<quint16> firstWeight, secondWeight;   // 8 per block
        void set(int fromSize, int toSize);
    };
    static void resampleBlocks(const uchar *row, const Axis &across, uchar *out);
    // One output row of one plane: source rows `top` and `bottom` blended
    // by `weight`, then resampled along `across` into `out`.
    void scaleRow(const uchar *top, const uchar *bottom, int weight, const Axis &across, uchar *out);

    std::vector<std::unique_ptr<YuvPicture>> m_halves;   // planes kept from frame to frame
    Axis m_lumaX, m_lumaY, m_chromaX, m_chromaY;
    std::vector<uchar> m_blend;                          // one blended source row
    std::vector<uchar> m_rows;                           // two luma rows, a U and a V row, at the output size
};
