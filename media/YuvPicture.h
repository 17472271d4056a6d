#pragma once

#include <QtGlobal>

#include <memory>

struct AVFrame;

// A decoded picture in YUV 4:2:0 planes. Rows are strideY (Y) and strideU,
// strideV (U, V) bytes apart; odd sizes round the chroma planes up, so that
// the last column and row have chroma.
// Made by the decoder thread, handed to the player's thread through the
// decoder's video queue. A picture from the decoder holds a reference to the
// decoder's own frame buffers instead of a copy: the codec's buffer pool
// recycles them once the picture is deleted.
struct YuvPicture
{
    // Fresh planes of exactly width bytes per row (width + 1) / 2 for chroma.
    YuvPicture(int w, int h);
    // Takes over the reference held by frame (a YUV 4:2:0 picture) and leaves
    // frame empty.
    static YuvPicture *fromFrame(AVFrame *frame);
    ~YuvPicture();

    YuvPicture(const YuvPicture &) = delete;
    YuvPicture &operator=(const YuvPicture &) = delete;

    int width = 0;
    int height = 0;
    int strideY = 0;
    int strideU = 0;
    int strideV = 0;
    uchar *y = nullptr;
    uchar *u = nullptr;
    uchar *v = nullptr;
    // Steady-clock ms at which the first byte of the frame left the socket:
    // the start of the arrival-to-picture delay that the probe reports.
    qint64 arrivalMs = 0;

private:
    YuvPicture() = default;

    std::unique_ptr<uchar[]> m_planes;   // own planes, or
    AVFrame *m_frame = nullptr;          // a reference to the decoder's buffers
};
