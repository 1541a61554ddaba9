// The replay in the application's window (run under Xvfb when there is no display), on a painted
// document of 1,000 strokes of 12 points over 5 layers (about 15,000 events) made through the
// library in the application's own working document:
//  - the replay view at 32x: the events per second it shows and the frames per second the window
//    holds while it plays, and the time from Play (the copy and the playback canvas opened) to the
//    first replayed frame drawn;
//  - baseline, in the same run: the library's playback canvas alone, stepping the same document
//    live as fast as it goes with the view's context current (events per second, and the time to
//    copy the document and open the playback canvas), and the frames per second the idle
//    application holds.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "AppDelegate.h"
#include "CCDirector.h"
#include "DrawView.h"
#include "EngineWindow.h"
#include "GLContextScope.h"
#include "MainView.h"
#include "PelorinHarness.h"
#include "PlayBar.h"
#include "PlayView.h"
#include "TempDir.h"
#include "kestrum/kestrum.h"
#include "support/CCNotificationCenter.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kStrokes = 1000;
constexpr int kLayers = 5;
constexpr int kPoints = 12;
// Seconds of replay measured per iteration.
constexpr double kSeconds = 5;
constexpr int kBrushRadius = 3;  // the brush's logarithmic radius setting

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
unsigned frames() { return pel2d::CCDirector::sharedDirector()->getTotalFrames(); }

// The application with the painted document open, made once for the whole run.
struct Application {
    pelorin_test::PelorinHarness harness;
    bool ready = false;

    Application() {
        pelorin_test::HarnessOptions options;
        options.screen = QSize(1280, 900);
        if (harness.start(options) != AppController::StartStatus::Running) return;
        GLContextScope context;
        CanvasHandle canvas = harness.drawView()->getCanvas();
        void* brush = ZPD_CreateBrushFromPackage(canvas, DrawView::kDefaultBrush);
        ZPD_SetBrushParam(canvas, brush, kBrushRadius, std::log(8.0f));
        for (int s = 0; s < kStrokes; ++s) {
            if (s % (kStrokes / kLayers) == 0 && s > 0) ZPD_Layer_Add(canvas, s / (kStrokes / kLayers));
            const int x0 = -900 + (s * 137) % 1700, y0 = -900 + (s * 311) % 1700;
            ZPD_BeginOneStroke(canvas);
            for (int i = 0; i < kPoints; ++i)
                ZPD_StrokeTo(canvas, brush, 0x0000FFu + unsigned(s), x0 + 8 * i, y0 + 5 * i, 0.5f,
                             i == 0 ? 5.1f : 0.02f);
            ZPD_StrokeTo(canvas, brush, 0x0000FFu + unsigned(s), x0 + 8 * kPoints, y0 + 5 * kPoints, 0.5f, -1.0f);
            ZPD_EndOneStroke(canvas);
        }
        ZPD_DestroyBursh(canvas, brush);
        ZPD_StartRefreshing(canvas);
        ZPD_WaitRefreshed2(canvas);
        ready = true;
    }
};

Application* g_app = nullptr;

bool readyOrSkip(benchmark::State& state) {
    if (g_app == nullptr || !g_app->ready) {
        state.SkipWithError("the application did not start (no display?)");
        return false;
    }
    return true;
}

// The replay view at its starting speed (32x).
void BM_ReplayViewAt32x(benchmark::State& state) {
    if (!readyOrSkip(state)) return;
    pelorin_test::PelorinHarness& harness = g_app->harness;
    MainView* main = harness.mainView();
    double events = 0, seconds = 0, drawn = 0, firstFrame = 0;
    int last = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            GLContextScope context;
            harness.delegate().play();
        }
        PlayView* replay = main->getPlayView();
        if (replay == nullptr) {
            state.SkipWithError("no replay opened");
            return;
        }
        last = replay->getLastEvent();
        // the first frame drawn after the first event was replayed
        harness.waitUntil([&] { return replay->getCurrentEvent() > 0; });
        const unsigned shown = frames();
        harness.waitUntil([&] { return frames() > shown; });
        const double toFirst = since(start);
        firstFrame += toFirst;

        const int firstEvent = replay->getCurrentEvent();
        const unsigned firstDrawn = frames();
        const auto playing = Clock::now();
        harness.waitUntil([&] { return since(playing) >= kSeconds; });
        const double elapsed = since(playing);
        events += replay->getCurrentEvent() - firstEvent;
        drawn += frames() - firstDrawn;
        seconds += elapsed;
        state.SetIterationTime(toFirst);
        GLContextScope context;
        pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPlayExit");
    }
    state.counters["events_per_s"] = events / seconds;
    state.counters["frames_per_s"] = drawn / seconds;
    state.counters["first_frame_ms"] = 1000 * firstFrame / static_cast<double>(state.iterations());
    state.counters["recorded_events"] = last;
}
BENCHMARK(BM_ReplayViewAt32x)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Baseline: the library's playback canvas alone on a copy of the same document, stepped live
// back to back; the copy and the opening timed as the replay view makes them.
void BM_PlaybackCanvasAlone(benchmark::State& state) {
    if (!readyOrSkip(state)) return;
    pelorin_test::PelorinHarness& harness = g_app->harness;
    pelorin_test::TempDir dir;
    const std::string copy = dir.file("copy.qvdb");
    double events = 0, seconds = 0, open = 0;
    for (auto _ : state) {
        GLContextScope context;
        const std::string scratch = dir.file("scratch" + std::to_string(state.iterations()) + ".qvdb");
        const auto start = Clock::now();
        if (ZPD_SaveCopyTo(harness.drawView()->getCanvas(), copy.c_str()) != ZPD_COPY_OK) {
            state.SkipWithError("the document could not be copied");
            return;
        }
        CanvasHandle playback =
            ZPD_PB_OpenDatabaseAndTable2(scratch.c_str(), copy.c_str(), nullptr, ZP_RECT{-1024, -1024, 2048, 2048});
        const double opened = since(start);
        open += opened;
        if (playback == nullptr) {
            state.SkipWithError("no playback canvas");
            return;
        }
        int stepped = 0;
        const auto playing = Clock::now();
        while (since(playing) < kSeconds && ZPD_PB_PlayBackNextEvent(playback, true) >= 0) ++stepped;
        const double elapsed = since(playing);
        events += stepped;
        seconds += elapsed;
        state.SetIterationTime(opened);
        ZPD_PB_Close_Database(playback);
    }
    state.counters["events_per_s"] = events / seconds;
    state.counters["open_ms"] = 1000 * open / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlaybackCanvasAlone)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Baseline: the frames per second the application holds with the same document open, idle.
void BM_IdleApplicationFrames(benchmark::State& state) {
    if (!readyOrSkip(state)) return;
    double drawn = 0, seconds = 0;
    for (auto _ : state) {
        const unsigned first = frames();
        const auto start = Clock::now();
        g_app->harness.waitUntil([&] { return since(start) >= kSeconds / 2; });
        const double elapsed = since(start);
        drawn += frames() - first;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["frames_per_s"] = drawn / seconds;
}
BENCHMARK(BM_IdleApplicationFrames)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    pelorin_test::qtApplication();
    benchmark::Initialize(&argc, argv);
    auto app = std::make_unique<Application>();
    g_app = app.get();
    benchmark::RunSpecifiedBenchmarks();
    g_app = nullptr;
    app.reset();
    benchmark::Shutdown();
    return 0;
}
