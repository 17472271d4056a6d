#pragma once

#include <QtGlobal>

#include <memory>

// A decoded picture in packed YUV 4:2:0 planes: rows of exactly width bytes
// (Y) and (width + 1) / 2 bytes (U, V), without the codec's padding. Odd sizes
// round the chroma planes up, so that the last column and row have chroma.
// Made by the decoder thread, handed to the player's thread through the
// decoder's video queue.
struct YuvPicture
{
    YuvPicture(int w, int h)
        : width(w)
        , height(h)
        , strideY(w)
        , strideU((w + 1) / 2)
        , strideV((w + 1) / 2)
        , y(new uchar[size_t(w) * size_t(h)])
        , u(new uchar[size_t(strideU) * size_t((h + 1) / 2)])
        , v(new uchar[size_t(strideV) * size_t((h + 1) / 2)])
    {
    }
    int width;
    int height;
    int strideY;
    int strideU;
    int strideV;
    std::unique_ptr<uchar[]> y;
    std::unique_ptr<uchar[]> u;
    std::unique_ptr<uchar[]> v;
    // Steady-clock ms at which the decoder took the frame's bytes from the
    // ring: the start of the arrival-to-picture delay that the probe reports.
    qint64 arrivalMs = 0;
};
