// Canvas costs on the software rasteriser, through the exports as a host calls them:
//  - stroke latency: every ZPD_StrokeTo of a 200-point stroke with a 30-pixel brush (p50, p99),
//    and the time from the last point until the stroke is on the screen;
//  - frame cost: ZPD_CanvasDisplayPrepare + ZPD_CanvasDisplay2 at a 2048 x 2048 display for 1, 5
//    and 20 layers, idle and while refreshing, next to one full-size blended quad (the counter
//    quads is the frame's time in such quads, both timed in the same iterations);
// (Undo and redo until shown: bench_canvas_undo.)
#include <benchmark/benchmark.h>

#include "BenchCanvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GLFixture.h"
#include "TempDir.h"
#include "kestrum/PaintCanvas.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"
#include "zarvolib/brushsettings.h"

namespace {

using bench::Canvas;
using bench::kDisplay;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool Ready(benchmark::State& state) { return bench::LibraryReady(state); }

void BM_StrokeTo200Points(benchmark::State& state) {
    if (!Ready(state)) return;
    Canvas canvas("stroke.qvdb");
    std::vector<double> samples;
    std::vector<double> toScreen;
    int n = 0;
    for (auto _ : state) {
        const int y = -900 + (n++ % 60) * 30;
        ZPD_BeginOneStroke(canvas.h);
        for (int i = 0; i < 200; ++i) {
            const auto t0 = Clock::now();
            ZPD_StrokeTo(canvas.h, canvas.brush, 0x3060C0, -900 + i * 9, y + (i % 7) * 3, 0.5f, i == 0 ? 5.1f : 0.01f);
            samples.push_back(Ms(Clock::now() - t0));
        }
        const auto t0 = Clock::now();
        ZPD_StrokeTo(canvas.h, canvas.brush, 0x3060C0, 900, y, 0.5f, -1.0f);
        ZPD_EndOneStroke(canvas.h);
        canvas.Frame();
        glFinish();
        toScreen.push_back(Ms(Clock::now() - t0));
    }
    std::sort(samples.begin(), samples.end());
    std::sort(toScreen.begin(), toScreen.end());
    state.counters["p50_ms"] = samples[samples.size() / 2];
    state.counters["p99_ms"] = samples[samples.size() * 99 / 100];
    state.counters["to_screen_ms"] = toScreen[toScreen.size() / 2];
}
BENCHMARK(BM_StrokeTo200Points)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// One full-size blended quad into a render target: the floor of any frame.
void BM_FullSizeBlendedQuad(benchmark::State& state) {
    if (!Ready(state)) return;
    Canvas canvas("quad.qvdb");
    CDisplayTexture source(kDisplay, kDisplay), target(kDisplay, kDisplay);
    source.ClearFBO(40, 80, 120, 200, nullptr);
    for (auto _ : state) {
        target.UpdateTextureToFBOInRect(&source, 0, 0, kDisplay, kDisplay, 1.0f, 1.0f, true, nullptr);
        glFinish();
    }
}
BENCHMARK(BM_FullSizeBlendedQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frame cost with range(0) layers, each painted; range(1) 0 idle, 1 while refreshing.
void BM_Frame(benchmark::State& state) {
    if (!Ready(state)) return;
    Canvas canvas("frame.qvdb");
    const int layers = int(state.range(0));
    const bool refreshing = state.range(1) != 0;
    for (int i = 1; i < layers; ++i) ZPD_Layer_Add(canvas.h, i);
    for (int i = 0; i < layers; ++i) {
        ZPD_Layer_SetActive(canvas.h, ZPD_Layer_GetIDWithOrder(canvas.h, i));
        canvas.Idle();
        canvas.Stroke(-1000, -1000 + i * 90, 1000, -500 + i * 90, 40);
        canvas.Idle();
    }
    // A full-size blended quad between frames, timed apart: the frame's cost in quads.
    CDisplayTexture source(kDisplay, kDisplay), target(kDisplay, kDisplay);
    source.ClearFBO(40, 80, 120, 200, nullptr);
    double frames = 0.0, quads = 0.0;
    for (auto _ : state) {
        if (refreshing && canvas.c()->GetRefreshStatus() == REFRESH_STATUS_IDLE) {
            state.PauseTiming();
            ZPD_StartRefreshing(canvas.h);
            state.ResumeTiming();
        }
        auto t0 = Clock::now();
        canvas.Frame();
        glFinish();
        frames += Ms(Clock::now() - t0);
        state.PauseTiming();
        t0 = Clock::now();
        target.UpdateTextureToFBOInRect(&source, 0, 0, kDisplay, kDisplay, 1.0f, 1.0f, true, nullptr);
        glFinish();
        quads += Ms(Clock::now() - t0);
        state.ResumeTiming();
    }
    state.counters["quads"] = quads > 0.0 ? frames / quads : 0.0;
    canvas.Idle();
}
BENCHMARK(BM_Frame)
    ->ArgsProduct({{1, 5, 20}, {0, 1}})
    ->ArgNames({"layers", "refreshing"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
