#pragma once

#include <QString>

extern "C" {
struct AVFrame;
}

// Draws the camera's test picture into a YUV 4:2:0 frame: colour bars, a box
// that slides one picture width every four seconds, and a clock text in the
// top left corner rendered from a built-in 5x7 dot font (digits, '-', ':',
// '.', '/' and space), and the camera's name if it has one.
class TestPattern
{
public:
    // noise: amplitude of the grain added to the luma (0 to 64), as a
    // camera sensor gives; it makes the encoder spend its bit rate.
    TestPattern(int width, int height, int noise = 0);

    // The clock text a camera draws for a wall-clock time in ms since the
    // epoch: "yyyy-MM-dd hh:mm:ss.t" (tenths of a second).
    static QString clockText(qint64 clockMs);

    // A name drawn large across the middle of the picture (the camera's
    // identifier, so that pictures of several cameras tell apart); the
    // font's characters only.
    void setLabel(const QString &label) { m_label = label; }

    // mediaMs moves the box; clockText is drawn as it stands.
    void render(AVFrame *frame, qint64 mediaMs, const QString &clockText) const;

    // Size of one font dot in pixels for a text of the given length.
    int dotSize(int characters) const;

private:
    void fillRect(AVFrame *frame, int x, int y, int w, int h, int luma) const;
    void drawText(AVFrame *frame, int x, int y, int dot, const QString &text) const;

    int m_width;
    int m_height;
    int m_noise;
    QString m_label;
    mutable quint32 m_seed = 0x9E3779B9u; // grain generator state (xorshift32)
};
