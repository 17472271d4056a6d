/*
 * Produces real H.264 from a synthetic moving picture. fillPicture draws each YUV 4:2:0 picture
 * straight into the frame's planes, and encode feeds those pictures through libx264 one at a time.
 * After each picture it collects every packet the encoder has ready, and it collects the rest
 * after a final flush. It returns an empty list when libx264 is missing or cannot be opened.
 */
#include "H264Fixture.h"

#include <QtGlobal>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

void H264Fixture::fillPicture(int index, int width, int height, uchar *y, int strideY, uchar *u, int strideU,
                              uchar *v, int strideV)
{
    // A diagonal ramp that moves with index, and a square that crosses the
    // picture: enough motion and detail for real P-frames.
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            y[row * strideY + x] = uchar((x + row + index * 3) & 0xFF);
    // With height 360 the square is 60 pixels on a side; at width 640 its left edge runs over
    // 0..579, so picture 100 puts it at 700 % 580 = 120.
    const int square = qMax(8, height / 6);
    const int left = (index * 7) % qMax(1, width - square);
    for (int row = height / 3; row < qMin(height, height / 3 + square); ++row)
        for (int x = left; x < left + square; ++x)
            y[row * strideY + x] = 235;
    // Chroma planes are half size, rounded up, and their values stay within 96..159 around the
    // neutral 128.
    for (int row = 0; row < (height + 1) / 2; ++row)
        for (int x = 0; x < (width + 1) / 2; ++x) {
            u[row * strideU + x] = uchar(128 + ((x + index) % 64) - 32);
            v[row * strideV + x] = uchar(128 + ((row + index) % 64) - 32);
        }
}

QVector<H264Packet> H264Fixture::encode(int width, int height, int count, int gop)
{
    QVector<H264Packet> packets;
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return packets;
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->width = width;
    context->height = height;
    context->time_base = AVRational { 1, 15 };
    context->framerate = AVRational { 15, 1 };
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->gop_size = gop;
    // With no B-frames, packets come out in picture order and each packet's pts is its picture
    // number.
    context->max_b_frames = 0;
    context->thread_count = 1;
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context->priv_data, "x264-params", "repeat-headers=1:keyint=30:scenecut=0", 0);
    av_opt_set_int(context->priv_data, "forced-idr", 1, 0);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return packets;
    }
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    AVPacket *packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(context, packet) == 0) {
            H264Packet p;
            p.data = QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
            p.keyFrame = packet->flags & AV_PKT_FLAG_KEY;
            p.index = int(packet->pts);
            packets.append(p);
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i < count; ++i) {
        av_frame_make_writable(frame);
        fillPicture(i, width, height, frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1],
                    frame->data[2], frame->linesize[2]);
        frame->pts = i;
        frame->pict_type = (i % gop == 0) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        avcodec_send_frame(context, frame);
        drain();
    }
    // A null frame flushes the encoder, so the pictures it still holds come out in this last
    // drain.
    avcodec_send_frame(context, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return packets;
}
