// One frame of a transform drag on a 2048 x 2048 layer, on the software rasteriser, as the canvas
// view makes it: the frame dragged by a corner handle (the new parallelogram and the transform
// from the layer's frame to it), the handles and the preview transform handed to the library,
// then ZPD_CanvasDisplayPrepare + ZPD_CanvasDisplay2 of the 2048 x 2048 display. Next to it, in
// the same iterations, one full-size blended quad: the counter quads is the drag frame's time in
// such quads.
#include <benchmark/benchmark.h>

#include "BenchCanvas.h"

#include <chrono>
#include <vector>

#include "TransformGeometry.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSide = 2048;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_TransformDragFrame(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return;
    bench::Canvas canvas("drag.qvdb");
    std::vector<unsigned char> rgba(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            unsigned char* p = &rgba[(size_t(y) * kSide + x) * 4];
            p[0] = (unsigned char)(x * 7);
            p[1] = (unsigned char)(y * 3);
            p[2] = (unsigned char)((x ^ y) & 0xFF);
            p[3] = 255;
        }
    const int layer = ZPD_Layer_GetActive(canvas.h);
    ZPD_LayerPaint_ImportImageData(canvas.h, layer, rgba.data(), kSide, kSide, -kSide / 2, -kSide / 2);
    ZPD_StartRefreshingActiveLayer(canvas.h);
    canvas.Idle();

    const pel2d::CCPoint origin[kTransformFramePoints] = {pel2d::CCPoint(-1024, -1024), pel2d::CCPoint(-1024, 1024),
                                                          pel2d::CCPoint(1024, 1024), pel2d::CCPoint(1024, -1024),
                                                          pel2d::CCPoint(0, 0)};
    bench::Canvas* c = &canvas;
    CDisplayTexture source(bench::kDisplay, bench::kDisplay), target(bench::kDisplay, bench::kDisplay);
    source.ClearFBO(40, 80, 120, 200, nullptr);
    double frames = 0.0;
    double quads = 0.0;
    int step = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const float d = float(step++ % 200);
        pel2d::CCPoint frame[kTransformFramePoints];
        DragTransformFrame(origin, 0, d, d / 2, frame);
        pel2d::CCAffineTransform t;
        GetTransformPoints3(origin, frame, &t);
        qvpoint corners[4];
        for (int i = 0; i < 4; ++i) corners[i] = qvpoint{frame[i].x + 1024, 1024 - frame[i].y};
        qvpoint centre{frame[4].x + 1024, 1024 - frame[4].y};
        ZPD_SetTransformContorllerPoints(c->h, true, corners, &centre, 0);
        ZPD_Layer_PreviewMovingTransform(c->h, layer, t.a, t.b, t.c, t.d, t.tx, t.ty);
        c->Frame();
        glFinish();
        frames += Ms(Clock::now() - t0);
        state.PauseTiming();
        t0 = Clock::now();
        target.UpdateTextureToFBOInRect(&source, 0, 0, bench::kDisplay, bench::kDisplay, 1.0f, 1.0f, true, nullptr);
        glFinish();
        quads += Ms(Clock::now() - t0);
        state.ResumeTiming();
    }
    state.counters["quad_ms"] = quads / double(state.iterations());
    state.counters["quads"] = quads > 0.0 ? frames / quads : 0.0;
    ZPD_Layer_CancelPreviewTransform(canvas.h, layer);
    ZPD_SetTransformContorllerPoints(canvas.h, false, nullptr, nullptr, -1);
}
BENCHMARK(BM_TransformDragFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
