// Canvas costs on the software rasteriser, through the exports as a host calls them:
//  - stroke latency: every ZPD_StrokeTo of a 200-point stroke with a 30-pixel brush (p50, p99),
//    and the time from the last point until the stroke is on the screen;
//  - frame cost: ZPD_CanvasDisplayPrepare + ZPD_CanvasDisplay2 at a 2048 x 2048 display for 1, 5
//    and 20 layers, idle and while refreshing, next to one full-size blended quad (the counter
//    quads is the frame's time in such quads, both timed in the same iterations);
//  - undo of a 100-cell stroke, and of the last of 1,000 strokes (each with its refresh);
//  - undo as a host at 30 frames a second sees it: the call, and how many frames and how long
//    until the undone pixels are on the screen.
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

// Ten rows of ten cells: a zigzag whose dabs cover exactly a 640 x 640 square's cells.
void PaintZigzag(Canvas& canvas) {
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
}

// Undo of one stroke over 100 cells, until the undone layer is shown again.
void BM_Undo100CellStroke(benchmark::State& state) {
    if (!Ready(state)) return;
    Canvas canvas("undo100.qvdb");
    PaintZigzag(canvas);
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

// Undo of the 100-cell stroke as a host sees it: every frame is finished (presented) before
// the next input, the undo comes right after a frame, and frames follow until the canvas shows
// the undone pixels. range(0): 0 the stroke was saved long ago (undone and redone in turn);
// 1 the stroke was painted just before the frame ahead of the undo (its cells still being
// saved); 2 as 0 on a layer that also holds a painting over the whole view (1,024 cells).
// Counters: the call (median), frames until shown (median and worst), from the call until
// shown (median, p90), and how many undos were shown by the first frame.
void BM_UndoAsTheHostSeesIt(benchmark::State& state) {
    if (!Ready(state)) return;
    Canvas canvas("undohost.qvdb");
    const int kind = int(state.range(0));
    if (kind == 2) {
        std::vector<unsigned char> rgba(size_t(2048) * 2048 * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = 200;
            rgba[i + 1] = uint8_t(i / 4 % 2048 / 8);
            rgba[i + 2] = 90;
            rgba[i + 3] = 255;
        }
        ZPD_LayerPaint_ImportImageData(canvas.h, ZPD_Layer_GetActive(canvas.h), rgba.data(), 2048, 2048, -1024, -1024);
        ZPD_StartRefreshing(canvas.h);
        canvas.Idle();
    }
    const bool fresh = kind == 1 || kind == 3;
    if (!fresh) {
        PaintZigzag(canvas);
        canvas.Idle();
        canvas.c()->GetDatabase()->WaitFinfishSaving();
    }
    auto presented = [&] {
        canvas.Frame();
        glFinish();
    };
    std::vector<double> calls, shown, frames;
    int firstFrame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (kind == 3) {
            presented();
            PaintZigzag(canvas);
        } else {
            if (kind == 1) PaintZigzag(canvas);
            presented();
            presented();
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        ZPD_UndoStroke(canvas.h);
        calls.push_back(Ms(Clock::now() - t0));
        int n = 0;
        do {
            presented();
            ++n;
        } while (canvas.c()->GetRefreshStatus() != REFRESH_STATUS_IDLE && n < 1000);
        shown.push_back(Ms(Clock::now() - t0));
        frames.push_back(n);
        firstFrame += n == 1;
        state.PauseTiming();
        if (!fresh) {
            ZPD_RedoStroke(canvas.h);
            canvas.Idle();
        }
        state.ResumeTiming();
    }
    auto at = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
    };
    state.counters["undo_call_ms"] = at(calls, 0.5);
    state.counters["frames"] = at(frames, 0.5);
    state.counters["frames_max"] = at(frames, 1.0);
    state.counters["shown_ms"] = at(shown, 0.5);
    state.counters["shown_p90_ms"] = at(shown, 0.9);
    state.counters["first_frame"] = double(firstFrame) / double(calls.size());
}
BENCHMARK(BM_UndoAsTheHostSeesIt)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// Undo of the newest of 1,000 strokes, until it is shown undone.
void BM_UndoLastOf1000Strokes(benchmark::State& state) {
    if (!Ready(state)) return;
    Canvas canvas("undo1000.qvdb");
    for (int i = 0; i < 1000; ++i)
        canvas.Stroke(-1000 + (i % 40) * 50, -1000 + (i / 40) * 80, -980 + (i % 40) * 50, -990 + (i / 40) * 80, 4);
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
