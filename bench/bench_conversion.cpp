// The five-table conversion (the widest vector path, AVX2, scalar) against libswscale's
// yuv420p -> bgra on one thread, and against a memcpy of the RGB32 output.
// A decoded picture into a view of another size: made at the view's size in
// one pass and copied by the painter (the player's way), against halving,
// converting at that size and letting the painter scale it smoothly (what
// the player did before).
#include "PictureScaler.h"
#include "PictureShrink.h"
#include "RatioReporter.h"
#include "YuvConverter.h"
#include "YuvPicture.h"

#include <QImage>
#include <QPainter>

#include <cstring>
#include <memory>

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/pixfmt.h>
}

namespace {

// Fixed patterns give every run and every converter the same input. The luma loop fills w*h bytes.
// The chroma loops fill (h+1)/2 rows of strideU bytes, so an odd height rounds up: h = 1081 gives
// 541 rows.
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
    // A forced AVX2 path on a processor without it reports another active path. The run is then
    // skipped instead of timing the fallback under the AVX2 name.
    if (path == YuvConverter::Avx2 && converter.activePath() != YuvConverter::Avx2) {
        state.SkipWithError("no AVX2");
        return;
    }
    QImage out(w, h, QImage::Format_RGB32);
    for (auto _ : state) {
        converter.convert(p->y, p->strideY, p->u, p->strideU, p->v, p->strideV, w, h, out.bits(),
                          out.bytesPerLine());
        // Keeps the writes into out from being treated as unused and dropped.
        benchmark::ClobberMemory();
    }
}

// Auto leaves the choice of path to the converter, so this run measures the widest path the
// machine has.
void tables(benchmark::State &state) { convert(state, YuvConverter::Auto); }
void tablesAvx2(benchmark::State &state) { convert(state, YuvConverter::Avx2); }
void tablesScalar(benchmark::State &state) { convert(state, YuvConverter::Scalar); }

void swscale(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto p = picture(w, h);
    // Same size on both sides with SWS_POINT, so libswscale only converts and does not scale. On a
    // little-endian machine, BGRA bytes match the layout of Format_RGB32.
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

// The floor for any conversion: writing the RGB32 output once, with no reading of the planes.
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

// Picture (range 0, 1) into a view (range 2, 3) with its proportions.
QSize viewOf(benchmark::State &state, QSize *picture)
{
    *picture = QSize(int(state.range(0)), int(state.range(1)));
    return PictureScaler::fitted(*picture, QSize(int(state.range(2)), int(state.range(3))));
}

void scaledInOnePass(benchmark::State &state)
{
    QSize size;
    // size gets the picture size; view is the size actually drawn, which can be smaller than the
    // given view when the proportions differ.
    const QSize view = viewOf(state, &size);
    const auto p = picture(size.width(), size.height());
    YuvConverter converter;
    PictureScaler scaler;
    QImage screen(view, QImage::Format_RGB32);
    for (auto _ : state) {
        // Converting and scaling happen in one step at the view size. The painter then draws at
        // 1:1, so the smooth hint has nothing to scale.
        const QImage shown = scaler.convert(*p, view, converter);
        QPainter painter(&screen);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(0, 0, shown);
        benchmark::ClobberMemory();
    }
}

void scaledByThePainter(benchmark::State &state)
{
    QSize size;
    const QSize view = viewOf(state, &size);
    const auto p = picture(size.width(), size.height());
    YuvConverter converter;
    // The number of halvings is computed once outside the loop. Each pass halves the previous
    // result into the next slot, so the steps chain from the full picture down.
    std::vector<std::unique_ptr<YuvPicture>> halves(size_t(PictureShrink::halvings(size, view)));
    QImage screen(view, QImage::Format_RGB32);
    for (auto _ : state) {
        const YuvPicture *shown = p.get();
        for (auto &half : halves) {
            PictureShrink::half(*shown, half);
            shown = half.get();
        }
        const QImage image = converter.convert(*shown);
        QPainter painter(&screen);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The painter stretches the converted image to the view with smooth filtering. This is the
        // scaling the one-pass run does not need.
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(view)), image);
        benchmark::ClobberMemory();
    }
}

} // namespace

// The arguments are picture width and height, then view width and height; the last case enlarges a
// small picture.
BENCHMARK(scaledInOnePass)->Args({ 1920, 1080, 1280, 720 })->Args({ 1920, 1080, 722, 400 })
    ->Args({ 640, 360, 1280, 720 })->Unit(benchmark::kMicrosecond);
BENCHMARK(scaledByThePainter)->Args({ 1920, 1080, 1280, 720 })->Args({ 1920, 1080, 722, 400 })
    ->Args({ 640, 360, 1280, 720 })->Unit(benchmark::kMicrosecond);
BENCHMARK(tables)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond);
BENCHMARK(tablesAvx2)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond);
BENCHMARK(tablesScalar)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond);
BENCHMARK(swscale)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond);
BENCHMARK(copyOutput)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    // Each pair names two runs by function and arguments as the benchmark library prints them,
    // such as tables/1280/720, so the names must match the Args registered above.
    for (const char *size : { "1280/720", "1920/1080" }) {
        const std::string s = std::string("/") + size;
        pairs.push_back({ "tables" + s, "swscale" + s });
        pairs.push_back({ "tables" + s, "copyOutput" + s });
        pairs.push_back({ "tables" + s, "tablesScalar" + s });
        pairs.push_back({ "tablesAvx2" + s, "copyOutput" + s });
    }
    for (const char *sizes : { "/1920/1080/1280/720", "/1920/1080/722/400", "/640/360/1280/720" })
        pairs.push_back({ std::string("scaledInOnePass") + sizes, std::string("scaledByThePainter") + sizes });
    return runWithRatios(argc, argv, pairs);
}
