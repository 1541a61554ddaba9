// Canvas costs on the software rasteriser, through the exports as a host calls them:
//  - stroke latency: every ZPD_StrokeTo of a 200-point stroke with a 30-pixel brush (p50, p99),
//    and the time from the last point until the stroke is on the screen;
//  - frame cost: ZPD_CanvasDisplayPrepare + ZPD_CanvasDisplay2 at a 2048 x 2048 display for 1, 5
//    and 20 layers, idle and while refreshing, next to one full-size blended quad;
//  - undo of a 100-cell stroke, and of the last of 1,000 strokes (each with its refresh).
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
    for (auto _ : state) {
        if (refreshing && canvas.c()->GetRefreshStatus() == REFRESH_STATUS_IDLE) {
            state.PauseTiming();
            ZPD_StartRefreshing(canvas.h);
            state.ResumeTiming();
        }
        canvas.Frame();
        glFinish();
    }
    canvas.Idle();
}
BENCHMARK(BM_Frame)
    ->ArgsProduct({{1, 5, 20}, {0, 1}})
    ->ArgNames({"layers", "refreshing"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Undo of one stroke over 100 cells, until the undone layer is shown again.
void BM_Undo100CellStroke(benchmark::State& state) {
    if (!Ready(state)) return;
    Canvas canvas("undo100.qvdb");
    // Ten rows of ten cells: a zigzag whose dabs cover exactly a 640 x 640 square's cells.
    ZPD_BeginOneStroke(canvas.h);
    int first = 1;
    for (int row = 0; row < 10; ++row)
        for (int i = 0; i <= 20; ++i) {
            const int x = (row % 2 ? 620 - i * 30 : 20 + i * 30);
            ZPD_StrokeTo(canvas.h, canvas.brush, 0x3060C0, x, 32 + row * 64, 0.5f, first ? 5.1f : 0.01f);
            first = 0;
        }
    ZPD_StrokeTo(canvas.h, canvas.brush, 0x3060C0, 20, 32 + 9 * 64, 0.5f, -1.0f);
    ZPD_EndOneStroke(canvas.h);
    canvas.c()->GetDatabase()->WaitFinfishSaving();
    STROKE_POSXY_MAP cells;
    canvas.c()->GetDatabase()->GetMaxStrokesInfo(canvas.c()->GetStrokeID() - 1, cells, 1);
    std::vector<double> calls;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ZPD_UndoStroke(canvas.h);
        calls.push_back(Ms(Clock::now() - t0));
        canvas.Idle();
        state.PauseTiming();
        ZPD_RedoStroke(canvas.h);
        canvas.Idle();
        state.ResumeTiming();
    }
    std::sort(calls.begin(), calls.end());
    state.counters["undo_call_ms"] = calls[calls.size() / 2];
    state.counters["cells"] = double(cells.size());
}
BENCHMARK(BM_Undo100CellStroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// Undo of the newest of 1,000 strokes, until it is shown undone.
void BM_UndoLastOf1000Strokes(benchmark::State& state) {
    if (!Ready(state)) return;
    Canvas canvas("undo1000.qvdb");
    for (int i = 0; i < 1000; ++i) canvas.Stroke(-1000 + (i % 40) * 50, -1000 + (i / 40) * 80, -980 + (i % 40) * 50,
                                                 -990 + (i / 40) * 80, 4);
    canvas.Idle();
    canvas.c()->GetDatabase()->WaitFinfishSaving();
    std::vector<double> calls;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ZPD_UndoStroke(canvas.h);
        calls.push_back(Ms(Clock::now() - t0));
        canvas.Idle();
        state.PauseTiming();
        ZPD_RedoStroke(canvas.h);
        canvas.Idle();
        state.ResumeTiming();
    }
    std::sort(calls.begin(), calls.end());
    state.counters["undo_call_ms"] = calls[calls.size() / 2];
}
BENCHMARK(BM_UndoLastOf1000Strokes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
