#pragma once

#include <QByteArray>
#include <QVector>

// Real H.264 for tests: a moving picture encoded by libx264 through
// libavcodec, Annex B, SPS and PPS in front of every key frame, no B-frames.
struct H264Packet
{
    QByteArray data;
    bool keyFrame = false;
    int index = 0; // picture number, 0-based
};

class H264Fixture
{
public:
    // count pictures of width x height; a key frame every gop pictures.
    static QVector<H264Packet> encode(int width, int height, int count, int gop = 30);
    // The planes of picture number index as the encoder got them (YUV 4:2:0).
    static void fillPicture(int index, int width, int height, uchar *y, int strideY, uchar *u, int strideU,
                            uchar *v, int strideV);
};
