/*
 * Holds one YUV 4:2:0 picture, either in its own single allocation or as a frame reference moved
 * in from the decoder, and frees it on deletion.
 */
#include "YuvPicture.h"

extern "C" {
#include <libavutil/frame.h>
}

YuvPicture::YuvPicture(int w, int h)
    : width(w)
    , height(h)
    , strideY(w)
    , strideU((w + 1) / 2)
    , strideV((w + 1) / 2)
{
    const size_t lumaBytes = size_t(w) * size_t(h);
    // For example, 5 × 3 gives 15 luma bytes and 3 × 2 = 6 bytes per chroma plane, 27 bytes in one
    // block laid out Y, U, V.
    const size_t chromaBytes = size_t(strideU) * size_t((h + 1) / 2);
    m_planes.reset(new uchar[lumaBytes + 2 * chromaBytes]);
    y = m_planes.get();
    u = y + lumaBytes;
    v = u + chromaBytes;
}

YuvPicture *YuvPicture::fromFrame(AVFrame *frame)
{
    auto *picture = new YuvPicture;
    picture->m_frame = av_frame_alloc();
    av_frame_move_ref(picture->m_frame, frame);
    const AVFrame *f = picture->m_frame;
    picture->width = f->width;
    picture->height = f->height;
    picture->strideY = f->linesize[0];
    picture->strideU = f->linesize[1];
    picture->strideV = f->linesize[2];
    picture->y = f->data[0];
    picture->u = f->data[1];
    picture->v = f->data[2];
    return picture;
}

YuvPicture::~YuvPicture()
{
    av_frame_free(&m_frame);
}
