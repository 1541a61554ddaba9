// Many layers on the software rasteriser, through the exports as the application calls them, on
// a document of range(0) painted layers at a 2048 x 2048 display:
//  - adding, activating, hiding and reordering a layer, each until the canvas has settled, with
//    frames at the application's pace of 30 a second (ms_to_settle, and the frames it took), next
//    to an idle frame timed in the same iterations (idle_frame_ms) and the first frame after the
//    canvas settled (next_frame_ms), all medians;
//  - strokes on the active layer, 40 points with a frame after every fourth, until settled (the
//    time of the stroke's own calls in ms_in_stroke_calls).
// Compare the 20-layer figures with the 1-layer ones of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchCanvas.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

enum Op { kAdd, kActivate, kHide, kReorder };

// Every layer painted with a few strokes across the view, the top one active.
void PaintLayers(bench::Canvas& canvas, int layers) {
    for (int i = 1; i < layers; ++i) ZPD_Layer_Add(canvas.h, i);
    canvas.Idle();
    for (int i = 0; i < layers; ++i) {
        ZPD_Layer_SetActive(canvas.h, ZPD_Layer_GetIDWithOrder(canvas.h, i));
        canvas.Idle();
        for (int s = 0; s < 3; ++s)
            canvas.Stroke(-1000 + s * 300, -1000 + i * 95, 1000 - s * 200, -400 + i * 70, 40,
                          0x102030u * unsigned(i + 1));
        canvas.Idle();
    }
}

void BM_LayerOp(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return;
    const int layers = int(state.range(0));
    const Op op = Op(state.range(1));
    bench::Canvas canvas("layers.qvdb");
    PaintLayers(canvas, layers);
    const int bottom = ZPD_Layer_GetIDWithOrder(canvas.h, 0);
    const int middle = ZPD_Layer_GetIDWithOrder(canvas.h, layers / 2);
    const int top = ZPD_Layer_GetIDWithOrder(canvas.h, layers - 1);
    std::vector<double> ms, frames, idle, next;
    int n = 0;
    auto timedFrame = [&] {
        const auto t0 = Clock::now();
        canvas.Frame();
        glFinish();
        return Ms(Clock::now() - t0);
    };
    for (auto _ : state) {
        timedFrame();
        idle.push_back(timedFrame());
        const auto t0 = Clock::now();
        switch (op) {
        case kAdd:
            ZPD_Layer_Add(canvas.h, layers);
            break;
        case kActivate:
            ZPD_Layer_SetActive(canvas.h, n % 2 ? top : middle);
            break;
        case kHide:
            ZPD_Layer_SetVisible(canvas.h, bottom, n % 2 != 0);
            break;
        case kReorder:
            ZPD_Layer_ChangeOrder(canvas.h, bottom, n % 2 ? 0 : std::max(0, layers - 2));
            break;
        }
        frames.push_back(canvas.SettleAtFrameRate());
        ms.push_back(Ms(Clock::now() - t0));
        next.push_back(timedFrame());
        ++n;
        if (op == kAdd) {
            state.PauseTiming();
            ZPD_Layer_Delete(canvas.h, ZPD_Layer_GetActive(canvas.h), false);
            ZPD_Layer_SetActive(canvas.h, top);
            canvas.Idle();
            state.ResumeTiming();
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["ms_to_settle"] = median(ms);
    state.counters["frames"] = median(frames);
    state.counters["idle_frame_ms"] = median(idle);
    state.counters["next_frame_ms"] = median(next);
}
BENCHMARK(BM_LayerOp)
    ->ArgsProduct({{1, 20}, {kAdd, kActivate, kHide, kReorder}})
    ->ArgNames({"layers", "op"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

void BM_StrokeOnActiveLayer(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return;
    const int layers = int(state.range(0));
    bench::Canvas canvas("strokes.qvdb");
    PaintLayers(canvas, layers);
    std::vector<double> calls;
    int n = 0;
    for (auto _ : state) {
        const int y = -900 + (n++ % 30) * 60;
        double inCalls = 0.0;
        auto timed = [&](auto&& call) {
            const auto t0 = Clock::now();
            call();
            glFinish();
            inCalls += Ms(Clock::now() - t0);
        };
        timed([&] { ZPD_BeginOneStroke(canvas.h); });
        for (int i = 0; i < 40; ++i) {
            timed([&] {
                ZPD_StrokeTo(canvas.h, canvas.brush, 0x3060C0, -900 + i * 45, y + (i % 5) * 4, 0.5f,
                             i == 0 ? 5.1f : 0.01f);
            });
            if (i % 4 == 3) {
                canvas.Frame();
                glFinish();
            }
        }
        timed([&] {
            ZPD_StrokeTo(canvas.h, canvas.brush, 0x3060C0, 900, y, 0.5f, -1.0f);
            ZPD_EndOneStroke(canvas.h);
        });
        canvas.Frame();
        canvas.Idle();
        glFinish();
        calls.push_back(inCalls);
    }
    std::sort(calls.begin(), calls.end());
    state.counters["ms_in_stroke_calls"] = calls[calls.size() / 2];
}
BENCHMARK(BM_StrokeOnActiveLayer)
    ->Arg(1)
    ->Arg(20)
    ->ArgNames({"layers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
