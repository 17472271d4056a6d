// The five-table conversion (the widest vector path, AVX2, scalar) against libswscale's
// yuv420p -> bgra on one thread, and against a memcpy of the RGB32 output.
#include "RatioReporter.h"
#include "YuvConverter.h"
#include "YuvPicture.h"

#include <QImage>

#include <cstring>
#include <memory>

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/pixfmt.h>
}

namespace {

std::unique_ptr<YuvPicture> picture(int w, int h)
{
    auto p = std::make_unique<YuvPicture>(w, h);
    for (int i = 0; i < w * h; ++i)
        p->y[i] = uchar((i * 7) ^ (i >> 5));
    for (int i = 0; i < p->strideU * ((h + 1) / 2); ++i) {
        p->u[i] = uchar(i * 3);
        p->v[i] = uchar(255 - i);
    }
    return p;
}

void convert(benchmark::State &state, YuvConverter::Path path)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto p = picture(w, h);
    YuvConverter converter;
    converter.setPath(path);
    if (path == YuvConverter::Avx2 && converter.activePath() != YuvConverter::Avx2) {
        state.SkipWithError("no AVX2");
        return;
    }
    QImage out(w, h, QImage::Format_RGB32);
    for (auto _ : state) {
        converter.convert(p->y, p->strideY, p->u, p->strideU, p->v, p->strideV, w, h, out.bits(),
                          out.bytesPerLine());
        benchmark::ClobberMemory();
    }
}

void tables(benchmark::State &state) { convert(state, YuvConverter::Auto); }
void tablesAvx2(benchmark::State &state) { convert(state, YuvConverter::Avx2); }
void tablesScalar(benchmark::State &state) { convert(state, YuvConverter::Scalar); }

void swscale(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto p = picture(w, h);
    SwsContext *sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                     nullptr);
    QImage out(w, h, QImage::Format_RGB32);
    const uint8_t *src[3] = { p->y, p->u, p->v };
    const int srcStride[3] = { p->strideY, p->strideU, p->strideV };
    uint8_t *dst[1] = { out.bits() };
    const int dstStride[1] = { int(out.bytesPerLine()) };
    for (auto _ : state) {
        sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
        benchmark::ClobberMemory();
    }
    sws_freeContext(sws);
}

void copyOutput(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    QImage from(w, h, QImage::Format_RGB32), to(w, h, QImage::Format_RGB32);
    from.fill(Qt::gray);
    for (auto _ : state) {
        std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(tables)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond);
BENCHMARK(tablesAvx2)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond);
BENCHMARK(tablesScalar)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond);
BENCHMARK(swscale)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond);
BENCHMARK(copyOutput)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char *size : { "1280/720", "1920/1080" }) {
        const std::string s = std::string("/") + size;
        pairs.push_back({ "tables" + s, "swscale" + s });
        pairs.push_back({ "tables" + s, "copyOutput" + s });
        pairs.push_back({ "tables" + s, "tablesScalar" + s });
        pairs.push_back({ "tablesAvx2" + s, "copyOutput" + s });
    }
    return runWithRatios(argc, argv, pairs);
}
