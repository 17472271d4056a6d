/*
 * Draws each test picture into an AVFrame's three 8-bit planes, with chroma at half width and half
 * height. The picture holds eight colour bars, a white square that crosses the lower third every
 * four seconds of media time, optional luma grain, a clock line at the top left and an optional
 * label. render() paints in that order, so the clock and label sit over the grain. Every rectangle
 * goes through fillRect(), which clips to the picture and greys the chroma under it. Text comes
 * from a 5-by-7 dot font whose dot size scales with the picture.
 */
#include "TestPattern.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// 75 % colour bars in BT.601 limited range: white, yellow, cyan, green,
// magenta, red, blue, black.
struct Bar
{
    quint8 y, u, v;
};
constexpr Bar k_bars[8] = {
    {180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
    {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128},
};

// Rows of 5 bits, top row first, most significant bit on the left.
struct Glyph
{
    char ch;
    quint8 rows[7];
};
constexpr Glyph k_font[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
};

const quint8 *glyphRows(QChar c)
{
    // Linear search of the font; a character not in the table leaves a blank cell of full width.
    for (const Glyph &g : k_font) {
        if (c == QLatin1Char(g.ch))
            return g.rows;
    }
    return nullptr; // space and anything unknown stay blank
}

constexpr int k_cellWidth = 6; // 5 dots and one of spacing
constexpr int k_cellHeight = 9; // 7 dots and a margin above and below
constexpr qint64 k_boxPeriodMs = 4000;

} // namespace

TestPattern::TestPattern(int width, int height, int noise)
    : m_width(width)
    , m_height(height)
    , m_noise(std::clamp(noise, 0, 64))
{
}

QString TestPattern::clockText(qint64 clockMs)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(clockMs);
    // Appends tenths of a second: 789 ms adds the digit 7.
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.")) + QString::number(t.time().msec() / 100);
}

int TestPattern::dotSize(int characters) const
{
    // The dot is the largest size that fits both ways: a 1280x720 picture with the 21-character
    // clock gives 720/90 = 8 and 1280/(21*6+2) = 10, so 8; tiny pictures still get 1.
    const int byHeight = m_height / 90;
    const int byWidth = m_width / (characters * k_cellWidth + 2);
    return std::max(1, std::min(byHeight, byWidth));
}

void TestPattern::fillRect(AVFrame *frame, int x, int y, int w, int h, int luma) const
{
    // Clipping keeps every memset inside the planes; a rectangle wholly outside ends with zero
    // width or height and writes nothing.
    x = std::clamp(x, 0, m_width);
    y = std::clamp(y, 0, m_height);
    w = std::min(w, m_width - x);
    h = std::min(h, m_height - y);
    for (int row = y; row < y + h; ++row)
        std::memset(frame->data[0] + row * frame->linesize[0] + x, luma, size_t(std::max(0, w)));
    // Chroma rows and columns are halved, so an odd x or y rounds down and the chroma area can be
    // a row or column off the luma one; 128 leaves the area colourless.
    for (int row = y / 2; row < (y + h) / 2; ++row) {
        std::memset(frame->data[1] + row * frame->linesize[1] + x / 2, 128, size_t(std::max(0, w / 2)));
        std::memset(frame->data[2] + row * frame->linesize[2] + x / 2, 128, size_t(std::max(0, w / 2)));
    }
}

void TestPattern::drawText(AVFrame *frame, int x, int y, int dot, const QString &text) const
{
    // A black box covers the whole line, one dot wider than its cells, so the text reads over any
    // background.
    fillRect(frame, x, y, (text.size() * k_cellWidth + 1) * dot, k_cellHeight * dot, 16);
    for (int i = 0; i < text.size(); ++i) {
        const quint8 *rows = glyphRows(text.at(i));
        if (!rows)
            continue;
        // Each glyph starts one dot into its cell and is drawn one dot down, leaving the cell's
        // margins.
        const int cx = x + (i * k_cellWidth + 1) * dot;
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 5; ++c) {
                // Bit 4 is the left column and is tested first: row 0x11 lights columns 0 and 4.
                if (rows[r] & (0x10 >> c))
                    fillRect(frame, cx + c * dot, y + (r + 1) * dot, dot, dot, 235);
            }
        }
    }
}

void TestPattern::render(AVFrame *frame, qint64 mediaMs, const QString &clockText) const
{
    // The last bar takes the rest of the width: 1278 pixels give bars of 159 and a last one of
    // 165.
    const int barWidth = std::max(1, m_width / 8);
    for (int row = 0; row < m_height; ++row) {
        quint8 *y = frame->data[0] + row * frame->linesize[0];
        for (int b = 0; b < 8; ++b) {
            const int x0 = b * barWidth;
            const int x1 = b == 7 ? m_width : x0 + barWidth;
            std::memset(y + x0, k_bars[b].y, size_t(x1 - x0));
        }
    }
    for (int row = 0; row < m_height / 2; ++row) {
        quint8 *u = frame->data[1] + row * frame->linesize[1];
        quint8 *v = frame->data[2] + row * frame->linesize[2];
        for (int b = 0; b < 8; ++b) {
            // Chroma bar edges are the luma edges halved.
            const int x0 = b * barWidth / 2;
            const int x1 = b == 7 ? m_width / 2 : x0 + barWidth / 2;
            std::memset(u + x0, k_bars[b].u, size_t(x1 - x0));
            std::memset(v + x0, k_bars[b].v, size_t(x1 - x0));
        }
    }

    // The box runs along the lower third so that it never covers the clock.
    const int box = std::max(8, m_height / 6) & ~1;
    // Adding the period before the second modulo keeps the phase within 0 to 3999 for a negative
    // media time.
    const qint64 phase = ((mediaMs % k_boxPeriodMs) + k_boxPeriodMs) % k_boxPeriodMs;
    // At phase 2000, a 1280-wide picture with a 120 box places it at 2000*1160/4000 = 580. The
    // even x and y, like the even box size, keep it aligned with the half-size chroma.
    const int boxX = int(phase * (m_width - box) / k_boxPeriodMs) & ~1;
    fillRect(frame, boxX, (m_height * 2 / 3) & ~1, box, box, 235);

    if (m_noise > 0) {
        for (int row = 0; row < m_height; ++row) {
            quint8 *y = frame->data[0] + row * frame->linesize[0];
            for (int x = 0; x < m_width; ++x) {
                // One xorshift step per pixel on m_seed, which carries over between calls, so the
                // grain changes from picture to picture.
                m_seed ^= m_seed << 13;
                m_seed ^= m_seed >> 17;
                m_seed ^= m_seed << 5;
                // Grain is spread evenly over -noise..noise, with noise at most 64 from the
                // constructor, and the sum is clamped to the 16..235 luma range.
                const int grain = int(m_seed % quint32(2 * m_noise + 1)) - m_noise;
                y[x] = quint8(std::clamp(int(y[x]) + grain, 16, 235));
            }
        }
    }

    // The clock goes on top of the grain so that it stays readable.
    const int dot = dotSize(clockText.size());
    // The clock sits one dot in from the top left corner.
    drawText(frame, dot, dot, dot, clockText);
    if (!m_label.isEmpty()) {
        // Four times the clock's size, centred, above the box's track.
        const int big = std::max(1, std::min(4 * dot, m_width / (int(m_label.size()) * k_cellWidth + 2)));
        const int width = (int(m_label.size()) * k_cellWidth + 1) * big;
        // The label's middle sits on the upper third line, clamped so it never starts above the
        // top row.
        drawText(frame, (m_width - width) / 2, std::max(0, m_height / 3 - k_cellHeight * big / 2), big, m_label);
    }
}
