// Replay costs on the software rasteriser, on a recorded document of 1,000 strokes of 12 points
// over 5 layers (about 15,000 events), replayed at the application's view and display size
// (2048 x 2048):
//  - one ZPD_PB_PlayBackNextEvent in live mode (strokes painted again point by point), with the
//    median, 99th percentile and slowest step over a whole replay;
//  - the whole document sought through in fast mode (ZPD_PB_PlayBackSeekTo to the end);
//  - opening a playback canvas on that document;
//  - a whole live replay of a document of about 1,000 events whose active layer is moved,
//    rotated or scaled (an applied transform) after every fifth stroke, next to the replay of the
//    same strokes without the transforms as its baseline.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "TempDir.h"
#include "kestrum/PlayBackPaintCanvas.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"
#include "zarvolib/brushsettings.h"

namespace {

constexpr int kDisplay = 2048;
constexpr int kStrokes = 1000;
constexpr int kLayers = 5;
constexpr int kPoints = 12;
using Clock = std::chrono::steady_clock;

bool Ready(benchmark::State& state) { return bench::LibraryReady(state); }

void Values(CanvasHandle h) {
    float mvp[16];
    cMat4OrthographicProjection(mvp, 0, kDisplay, 0, kDisplay, -1, 1);
    for (int k = 0; k < 3; ++k) ZPD_Set_GLShaderMatrix(h, k, mvp);
    ZPD_Set_ViewWindowSize(h, kDisplay, kDisplay);
}

void PumpIdle(CanvasHandle h) {
    for (int i = 0; i < 20000; ++i) {
        Values(h);
        ZPD_CanvasDisplayPrepare(h);
        if (static_cast<CPaintCanvas*>(h->canvas)->GetRefreshStatus() == 4) return;
        MySleep(0.001);
    }
}

// The recorded document, made once: strokes spread over the view, the active layer changing
// every 200 strokes.
// One stroke of kPoints points from (x0, y0), in a colour of its own.
void PaintStroke(CanvasHandle h, void* brush, int s, int x0, int y0) {
    ZPD_BeginOneStroke(h);
    for (int i = 0; i < kPoints; ++i)
        ZPD_StrokeTo(h, brush, 0x0000FFu + unsigned(s), x0 + 8 * i, y0 + 5 * i, 0.5f, i == 0 ? 5.1f : 0.02f);
    ZPD_StrokeTo(h, brush, 0x0000FFu + unsigned(s), x0 + 8 * kPoints, y0 + 5 * kPoints, 0.5f, -1.0f);
    ZPD_EndOneStroke(h);
}

struct Recorded {
    pelorin_test::TempDir dir;
    std::string path;
    int events = 0;

    Recorded() {
        path = dir.file("recorded.qvdb");
        CanvasHandle h = ZPD_OpenDatabaseAndTable2(path.c_str(), nullptr, -1024, -1024, 2048, 2048, 1024, 1024);
        Values(h);
        PumpIdle(h);
        void* brush = ZPD_CreateBrushFromPackage(h, "brush_1.bru");
        ZPD_SetBrushParam(h, brush, BRUSH_RADIUS_LOGARITHMIC, std::log(8.0f));
        for (int s = 0; s < kStrokes; ++s) {
            if (s % (kStrokes / kLayers) == 0 && s > 0) {
                ZPD_Layer_Add(h, s / (kStrokes / kLayers));
                PumpIdle(h);
            }
            PaintStroke(h, brush, s, -900 + (s * 137) % 1700, -900 + (s * 311) % 1700);
        }
        ZPD_DestroyBursh(h, brush);
        CPaintCanvas* c = static_cast<CPaintCanvas*>(h->canvas);
        c->GetDatabase()->WaitFinfishSaving();
        events = c->GetDatabase()->GetMaxEventIndex();
        ZPD_CloseDatabase(h);
    }
};

Recorded& Document() {
    static Recorded recorded;
    return recorded;
}

struct Player {
    pelorin_test::TempDir dir;
    CanvasHandle h = nullptr;
    explicit Player(const std::string& recorded) {
        h = ZPD_PB_OpenDatabaseAndTable2(dir.file("scratch.qvdb").c_str(), recorded.c_str(), nullptr,
                                         ZP_RECT{-1024, -1024, 2048, 2048});
        if (h != nullptr) Values(h);
    }
    ~Player() {
        if (h != nullptr) ZPD_PB_Close_Database(h);
    }
};

// A document of kReplayStrokes strokes on one layer, with or without a transform of that layer
// after every kTransformEvery-th stroke: a move, a rotation and a scaling in turn.
constexpr int kReplayStrokes = 66;
constexpr int kTransformEvery = 5;
// {a, b, c, d, tx, ty}: a move, a rotation by 0.2 about the origin and a scaling, in turn.
const float kTransforms[3][6] = {
    {1, 0, 0, 1, 40, -25}, {0.980067f, 0.198669f, -0.198669f, 0.980067f, 0, 0}, {1.05f, 0, 0, 0.95f, 0, 0}};

struct StrokesDocument {
    pelorin_test::TempDir dir;
    std::string path;
    int events = 0;
    int transforms = 0;
    double applying = 0;            // milliseconds the transforms took to apply, with the refresh after them
    std::set<int> transformBegins;  // the event indices of the transforms' begin events

    explicit StrokesDocument(bool withTransforms) {
        path = dir.file(withTransforms ? "transformed.qvdb" : "painted.qvdb");
        CanvasHandle h = ZPD_OpenDatabaseAndTable2(path.c_str(), nullptr, -1024, -1024, 2048, 2048, 1024, 1024);
        Values(h);
        PumpIdle(h);
        void* brush = ZPD_CreateBrushFromPackage(h, "brush_1.bru");
        ZPD_SetBrushParam(h, brush, BRUSH_RADIUS_LOGARITHMIC, std::log(8.0f));
        const int layer = ZPD_Layer_GetActive(h);
        for (int s = 0; s < kReplayStrokes; ++s) {
            PaintStroke(h, brush, s, -600 + (s * 137) % 1100, -600 + (s * 311) % 1100);
            if (!withTransforms || s % kTransformEvery != kTransformEvery - 1) continue;
            const float* t = kTransforms[transforms++ % 3];
            transformBegins.insert(static_cast<CPaintCanvas*>(h->canvas)->GetEventIndex() + 1);
            const auto t0 = Clock::now();
            ZPD_Layer_ApplyTransform(h, layer, t[0], t[1], t[2], t[3], t[4], t[5]);
            PumpIdle(h);
            applying += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }
        ZPD_DestroyBursh(h, brush);
        CPaintCanvas* c = static_cast<CPaintCanvas*>(h->canvas);
        c->GetDatabase()->WaitFinfishSaving();
        events = c->GetDatabase()->GetMaxEventIndex();
        ZPD_CloseDatabase(h);
    }
};

StrokesDocument& Strokes(bool withTransforms) {
    static StrokesDocument painted(false);
    static StrokesDocument transformed(true);
    return withTransforms ? transformed : painted;
}

// Argument 1: the document with transforms; 0: the same strokes without them (the baseline).
void BM_PlaybackLiveToEnd(benchmark::State& state) {
    if (!Ready(state)) return;
    StrokesDocument& doc = Strokes(state.range(0) != 0);
    double slowest = 0, transformSteps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto player = std::make_unique<Player>(doc.path);
        state.ResumeTiming();
        for (;;) {
            const auto t0 = Clock::now();
            const int cursor = ZPD_PB_PlayBackNextEvent(player->h, true);
            const double step = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            slowest = std::max(slowest, step);
            if (cursor < 0) break;
            // A transform's pixels are copied at its begin event.
            if (doc.transformBegins.count(cursor) != 0) transformSteps += step;
        }
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
    state.counters["recorded_events"] = doc.events;
    state.counters["transforms"] = doc.transforms;
    state.counters["applying_ms"] = doc.applying;
    state.counters["transform_steps_ms"] = transformSteps / double(state.iterations());
    state.counters["time_per_event"] = benchmark::Counter(double(state.iterations()) * doc.events,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["max_step_ms"] = slowest;
}
BENCHMARK(BM_PlaybackLiveToEnd)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaybackNextEventLive(benchmark::State& state) {
    if (!Ready(state)) return;
    Recorded& doc = Document();
    auto player = std::make_unique<Player>(doc.path);
    std::vector<double> steps;
    steps.reserve(size_t(doc.events));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int cursor = ZPD_PB_PlayBackNextEvent(player->h, true);
        steps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (cursor < 0) {
            state.PauseTiming();
            steps.pop_back();
            player = std::make_unique<Player>(doc.path);
            state.ResumeTiming();
        }
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        state.counters["p50_ms"] = steps[steps.size() / 2];
        state.counters["p99_ms"] = steps[steps.size() * 99 / 100];
        state.counters["max_ms"] = steps.back();
    }
    state.counters["events_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["recorded_events"] = doc.events;
}
BENCHMARK(BM_PlaybackNextEventLive)->Iterations(16000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlaybackSeekToEnd(benchmark::State& state) {
    if (!Ready(state)) return;
    Recorded& doc = Document();
    for (auto _ : state) {
        state.PauseTiming();
        auto player = std::make_unique<Player>(doc.path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ZPD_PB_PlayBackSeekTo(player->h, doc.events));
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
    state.counters["recorded_events"] = doc.events;
}
BENCHMARK(BM_PlaybackSeekToEnd)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaybackOpen(benchmark::State& state) {
    if (!Ready(state)) return;
    Recorded& doc = Document();
    for (auto _ : state) {
        pelorin_test::TempDir dir;
        CanvasHandle h = ZPD_PB_OpenDatabaseAndTable2(dir.file("scratch.qvdb").c_str(), doc.path.c_str(), nullptr,
                                                      ZP_RECT{-1024, -1024, 2048, 2048});
        state.PauseTiming();
        ZPD_PB_Close_Database(h);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlaybackOpen)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
