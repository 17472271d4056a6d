/*
 * Loads libavformat, libavcodec and libavutil with dlopen on first need and defines C functions
 * under FFmpeg's own names that forward each call to the library's real one. libraries() holds the
 * single shared load result. It is filled once under std::call_once by whichever thread asks
 * first: the public load(), preload()'s pool task, or resolve() from a forwarder's first call.
 * Each forwarder caches the address resolve() finds in a function-local static, so dlsym runs once
 * per function and later calls are one indirect call. A failed load only makes load() and
 * preload() report it; resolve() ends the program with qFatal.
 */
#include "FfmpegLibraries.h"

#include <QThreadPool>
#include <QtGlobal>

#include <dlfcn.h>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Indexes both the handle array and the soname table; LibraryCount sizes them.
enum Library { Format, Codec, Util, LibraryCount };

struct Libraries
{
    // One dlopen handle per Library, null until opened, and left null for the failed library and
    // any after it.
    void *handles[LibraryCount] = {};
    // The loader's message for the first library that failed to open; empty when all three opened.
    QString error;
    bool loaded = false;
};

// Holds the one shared load result. std::call_once runs the loading lambda a single time and makes
// concurrent first callers wait for it. A failure is not retried, so every later call returns the
// same state.
Libraries &libraries()
{
    static Libraries libs;
    static std::once_flag once;
    std::call_once(once, [] {
        // The sonames of the headers this program was built against, so an
        // incompatible FFmpeg is never picked up.
        static const char *const names[LibraryCount] = {
            "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
            "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
            "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        };
        // Opens the libraries in enum order: format, codec, util. The first failure keeps
        // dlerror()'s text and returns with loaded still false, leaving any library already opened
        // open.
        for (int i = 0; i < LibraryCount; ++i) {
            // RTLD_NOW binds every symbol at open, so an unresolvable dependency fails here,
            // inside call_once, rather than at some later call. RTLD_LOCAL keeps the libraries'
            // symbols out of the global scope used by objects loaded later.
            libs.handles[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
            if (!libs.handles[i]) {
                libs.error = QString::fromLocal8Bit(dlerror());
                return;
            }
        }
        libs.loaded = true;
    });
    return libs;
}

// The real function `name` of `library`; a missing FFmpeg ends the program
// with the loader's reason, as a missing linked library would have.
void *resolve(Library library, const char *name)
{
    // The first forwarded call loads the libraries here if nothing has yet, and waits for a load
    // already in progress on another thread.
    const Libraries &libs = libraries();
    if (!libs.loaded)
        qFatal("FFmpeg cannot be loaded: %s", qPrintable(libs.error));
    // Searches through the chosen library's handle rather than the global scope, so the forwarder
    // of the same name in this program is not found again.
    void *function = dlsym(libs.handles[library], name);
    if (!function)
        qFatal("FFmpeg has no function %s: %s", name, dlerror());
    return function;
}

} // namespace

namespace FfmpegLibraries {

// Returns the shared result, loading first if nothing has. *error receives the message even on
// success, where it is empty.
bool load(QString *error)
{
    const Libraries &libs = libraries();
    if (error)
        *error = libs.error;
    return libs.loaded;
}

// A failure here only warns; the same failure ends the program through resolve() when the media
// code first calls an FFmpeg function.
void preload()
{
    QThreadPool::globalInstance()->start([] {
        QString error;
        if (!load(&error))
            qWarning("FFmpeg cannot be loaded: %s", qPrintable(error));
    });
}

} // namespace FfmpegLibraries

// Each function the media code calls, with FFmpeg's own declaration (the
// compiler refuses a signature that differs from the header's), resolved
// on its first call.
#define FORWARD(library, result, name, parameters, arguments)                                         \
    extern "C" result name parameters                                                                  \
    {                                                                                                  \
        static const auto real = reinterpret_cast<decltype(&::name)>(resolve(library, #name));         \
        return real arguments;                                                                         \
    }

// The first argument picks the handle resolve() searches. The function-local static is initialised
// once, thread-safely, on the first call, and every later call goes straight to the cached
// address.
FORWARD(Codec, int, av_bsf_alloc, (const AVBitStreamFilter *filter, AVBSFContext **ctx), (filter, ctx))
FORWARD(Codec, void, av_bsf_free, (AVBSFContext **ctx), (ctx))
FORWARD(Codec, const AVBitStreamFilter *, av_bsf_get_by_name, (const char *name), (name))
FORWARD(Codec, int, av_bsf_init, (AVBSFContext *ctx), (ctx))
FORWARD(Codec, int, av_bsf_receive_packet, (AVBSFContext *ctx, AVPacket *pkt), (ctx, pkt))
FORWARD(Codec, int, av_bsf_send_packet, (AVBSFContext *ctx, AVPacket *pkt), (ctx, pkt))
FORWARD(Codec, AVPacket *, av_packet_alloc, (void), ())
FORWARD(Codec, void, av_packet_free, (AVPacket **pkt), (pkt))
FORWARD(Codec, int, av_packet_ref, (AVPacket *dst, const AVPacket *src), (dst, src))
FORWARD(Codec, void, av_packet_unref, (AVPacket *pkt), (pkt))
FORWARD(Codec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
FORWARD(Codec, const AVCodec *, avcodec_find_decoder, (enum AVCodecID id), (id))
FORWARD(Codec, void, avcodec_free_context, (AVCodecContext **avctx), (avctx))
FORWARD(Codec, int, avcodec_open2, (AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options),
        (avctx, codec, options))
FORWARD(Codec, int, avcodec_parameters_copy, (AVCodecParameters *dst, const AVCodecParameters *src), (dst, src))
FORWARD(Codec, int, avcodec_parameters_to_context, (AVCodecContext *codec, const AVCodecParameters *par),
        (codec, par))
FORWARD(Codec, int, avcodec_receive_frame, (AVCodecContext *avctx, AVFrame *frame), (avctx, frame))
FORWARD(Codec, int, avcodec_send_packet, (AVCodecContext *avctx, const AVPacket *avpkt), (avctx, avpkt))

FORWARD(Format, const AVInputFormat *, av_probe_input_format, (const AVProbeData *pd, int is_opened),
        (pd, is_opened))
FORWARD(Format, int, av_read_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
FORWARD(Format, AVFormatContext *, avformat_alloc_context, (void), ())
FORWARD(Format, void, avformat_close_input, (AVFormatContext **s), (s))
FORWARD(Format, int, avformat_find_stream_info, (AVFormatContext *ic, AVDictionary **options), (ic, options))
FORWARD(Format, int, avformat_open_input,
        (AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options),
        (ps, url, fmt, options))
FORWARD(Format, AVIOContext *, avio_alloc_context,
        (unsigned char *buffer, int buffer_size, int write_flag, void *opaque,
         int (*read_packet)(void *opaque, uint8_t *buf, int buf_size),
         int (*write_packet)(void *opaque, uint8_t *buf, int buf_size),
         int64_t (*seek)(void *opaque, int64_t offset, int whence)),
        (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek))
FORWARD(Format, void, avio_context_free, (AVIOContext **s), (s))

FORWARD(Util, AVBufferRef *, av_buffer_alloc, (size_t size), (size))
FORWARD(Util, int, av_buffer_is_writable, (const AVBufferRef *buf), (buf))
FORWARD(Util, AVBufferRef *, av_buffer_ref, (const AVBufferRef *buf), (buf))
FORWARD(Util, void, av_buffer_unref, (AVBufferRef **buf), (buf))
FORWARD(Util, void, av_channel_layout_default, (AVChannelLayout *ch_layout, int nb_channels), (ch_layout, nb_channels))
FORWARD(Util, AVFrame *, av_frame_alloc, (void), ())
FORWARD(Util, void, av_frame_free, (AVFrame **frame), (frame))
FORWARD(Util, void, av_frame_move_ref, (AVFrame *dst, AVFrame *src), (dst, src))
FORWARD(Util, void, av_frame_unref, (AVFrame *frame), (frame))
FORWARD(Util, void, av_free, (void *ptr), (ptr))
FORWARD(Util, void, av_freep, (void *ptr), (ptr))
FORWARD(Util, enum AVSampleFormat, av_get_packed_sample_fmt, (enum AVSampleFormat sample_fmt), (sample_fmt))
FORWARD(Util, int, av_log_get_level, (void), ())
FORWARD(Util, void, av_log_set_callback, (void (*callback)(void *, int, const char *, va_list)), (callback))
FORWARD(Util, void *, av_malloc, (size_t size), (size))
FORWARD(Util, int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c))
FORWARD(Util, int, av_sample_fmt_is_planar, (enum AVSampleFormat sample_fmt), (sample_fmt))
