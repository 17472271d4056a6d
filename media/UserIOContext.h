#pragma once

struct AVIOContext;
struct AVInputFormat;

// The input that a demuxer is opened on: a byte I/O context and the probed
// format. Owned by the decoder thread.
class UserIOContext
{
public:
    virtual ~UserIOContext() = default;
    virtual AVIOContext *ioContext() = 0;
    virtual const AVInputFormat *inputFormat() = 0;
};
