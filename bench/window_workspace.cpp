// The workspace in the real window under Xvfb (the whole application in this process, through
// the test harness):
//   - input to screen: a synthetic drag step of the mouse to the first frame that shows the
//     stroke's new dabs there, beside the same step handed to the library directly (ZPD_StrokeTo
//     on the canvas view's canvas), both counted in frames and milliseconds, each sync made as the
//     disk makes it (sync_ms:0) and 50 ms slower (sync_ms:50, bench/SlowSync.h: the strokes before
//     are still being committed), with the syncs a stroke made; the label names the file system
//     the application's files are on (the harness's folder, under $TMPDIR);
//   - a painting session on 20 layers (strokes, undo, zoom, pan) for a given time: the frames per
//     second held and the resident memory at its start and end;
//   - reloading the layer panel's table of 50 layers with their thumbnails, beside the library's
//     thumbnail calls for the same layers alone.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QElapsedTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "AppDelegate.h"
#include "BenchPlace.h"
#include "CCDirector.h"
#include "CIEAGLView.h"
#include "CITableView.h"
#include "DrawView.h"
#include "LayerPanel.h"
#include "MainView.h"
#include "PelorinHarness.h"
#include "Resident.h"
#include "ZoomBar.h"
#include "EngineWindow.h"
#include "Elapsed.h"
#include "SlowSync.h"
#include "GLContextScope.h"

using Clock = std::chrono::steady_clock;
using pel2d::CCPoint;
using pelorin_test::PelorinHarness;

namespace {

bool isWhite(const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }

// A fresh untitled document, opened as the shell opens it: with the window's context current.
void newImage(PelorinHarness& harness) {
    {
        GLContextScope context;
        harness.delegate().newImage();
    }
    harness.pumpFrames(3);
}

unsigned frames() { return pel2d::CCDirector::sharedDirector()->getTotalFrames(); }

std::unique_ptr<PelorinHarness>& applicationHolder() {
    static std::unique_ptr<PelorinHarness> harness;
    return harness;
}

// The application, started once for the whole program.
PelorinHarness& application() {
    std::unique_ptr<PelorinHarness>& harness = applicationHolder();
    if (!harness) {
        harness = std::make_unique<PelorinHarness>();
        if (harness->start() != AppController::StartStatus::Running) {
            std::fprintf(stderr, "the application did not start (no display?)\n");
        }
    }
    return *harness;
}

// Waits for paint at the point; the frames drawn and the milliseconds passed until it showed.
bool waitForPaint(PelorinHarness& harness, const CCPoint& at, unsigned* frameCount, double* ms) {
    const unsigned first = frames();
    const auto start = Clock::now();
    const bool shown = harness.waitUntil([&] { return !isWhite(harness.pixel(at)); });
    *frameCount = frames() - first;
    *ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return shown;
}

// One drag step into fresh canvas per iteration, by mouse (the full road: Qt event, touch,
// canvas view, library) or by the library call alone.
void BM_InputToScreen(benchmark::State& state) {
    const bool throughInput = state.range(0) == 1;
    PelorinHarness& harness = application();
    if (!harness.running()) {
        state.SkipWithError("no application window");
        return;
    }
    state.SetLabel(harness.root().string() + " (" + bench::FileSystemOf(harness.root()) + ")");
    const bench::SlowSyncs slow{std::chrono::milliseconds(state.range(1))};
    const bench::SyncCount synced = bench::SyncsMade();
    newImage(harness);
    CanvasHandle canvas = harness.drawView()->getCanvas();
    const float midY = static_cast<float>(harness.viewHeight()) / 2;
    std::vector<double> ms;
    std::vector<double> frameCounts;
    float y = midY - 200;
    for (auto _ : state) {
        const CCPoint from(200, y), to(600, y);
        unsigned count = 0;
        double elapsed = 0;
        if (throughInput) {
            harness.press(from);
            harness.pumpFrames(1);
            harness.move(to);
            waitForPaint(harness, CCPoint(590, y), &count, &elapsed);
            harness.release(to);
        } else {
            // the same stroke handed to the library: the canvas view's own mapping at 100 %
            const float W = static_cast<float>(harness.view().width());
            const float H = static_cast<float>(harness.viewHeight());
            const int cy = static_cast<int>((H - y) - H / 2);
            void* brush = nullptr;
            {
                GLContextScope context;
                brush = ZPD_CreateBrushFromPackage(canvas, DrawView::kDefaultBrush);
                ZPD_BeginOneStroke(canvas);
                ZPD_StrokeTo(canvas, brush, 0, static_cast<int>(200 - W / 2), cy, 0.5f, 5.1f);
            }
            harness.pumpFrames(1);
            {
                GLContextScope context;
                ZPD_StrokeTo(canvas, brush, 0, static_cast<int>(600 - W / 2), cy, 0.5f, 0.05f);
            }
            waitForPaint(harness, CCPoint(590, y), &count, &elapsed);
            GLContextScope context;
            ZPD_StrokeTo(canvas, brush, 0, static_cast<int>(600 - W / 2), cy, 0.5f, -1.0f);
            ZPD_EndOneStroke(canvas);
            ZPD_DestroyBursh(canvas, brush);
        }
        ms.push_back(elapsed);
        frameCounts.push_back(count);
        state.SetIterationTime(elapsed / 1000);
        y += 12;
        if (y > midY + 200) {
            newImage(harness);
            canvas = harness.drawView()->getCanvas();
            y = midY - 200;
        }
    }
    state.counters["ms_median"] = bench::At(ms, 0.5);
    state.counters["ms_p95"] = bench::At(ms, 0.95);
    state.counters["frames_median"] = bench::At(frameCounts, 0.5);
    state.counters["frames_p95"] = bench::At(frameCounts, 0.95);
    state.counters["syncs_per_stroke"] = double(bench::SyncsSince(synced).all()) / double(state.iterations());
}
BENCHMARK(BM_InputToScreen)
    ->ArgsProduct({{0, 1}, {0, 50}})
    ->ArgNames({"through_input", "sync_ms"})
    ->UseManualTime()
    ->Iterations(40);

// Strokes, undo, zoom and pan on 20 layers for the given seconds.
void BM_PaintingSession(benchmark::State& state) {
    PelorinHarness& harness = application();
    if (!harness.running()) {
        state.SkipWithError("no application window");
        return;
    }
    const double seconds = static_cast<double>(state.range(0));
    newImage(harness);
    CanvasHandle canvas = harness.drawView()->getCanvas();
    while (ZPD_Layer_GetCount(canvas) < 20) {
        GLContextScope context;
        harness.drawView()->addLayer();
    }
    harness.pumpFrames(3);
    const double rssStart = bench::ResidentMiB();
    const float midY = static_cast<float>(harness.viewHeight()) / 2;
    ZoomBar* zoom = harness.mainView()->getZoomBar();
    double fps = 0;
    double slowestSecond = 1e9;
    for (auto _ : state) {
        const auto start = Clock::now();
        const unsigned firstFrame = frames();
        unsigned secondFrame = firstFrame;
        auto secondStart = start;
        int step = 0;
        while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
            const float dy = static_cast<float>((step * 37) % 300) - 150;
            switch (step % 6) {
            case 0:
            case 1:
            case 2:
                harness.drag(CCPoint(250, midY + dy), CCPoint(650, midY - dy), 12);
                break;
            case 3: {
                GLContextScope context;
                harness.delegate().undo();
            } break;
            case 4:
                if (zoom != nullptr) zoom->setZoomRatio(step % 12 < 6 ? 1.5f : 1.0f);
                break;
            case 5:
                harness.drag(CCPoint(500, midY), CCPoint(520, midY - 10), 6, Qt::RightButton);
                break;
            }
            harness.pumpFrames(1);
            ++step;
            const auto now = Clock::now();
            const double sinceSecond = std::chrono::duration<double>(now - secondStart).count();
            if (sinceSecond >= 1.0) {
                slowestSecond = std::min(slowestSecond, (frames() - secondFrame) / sinceSecond);
                secondFrame = frames();
                secondStart = now;
            }
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        fps = (frames() - firstFrame) / elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["frames_per_second"] = fps;
    state.counters["slowest_second_fps"] = slowestSecond;
    state.counters["rss_start_MiB"] = rssStart;
    state.counters["rss_end_MiB"] = bench::ResidentMiB();
}
BENCHMARK(BM_PaintingSession)->ArgName("seconds")->Arg(60)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The layer panel's table reloaded with 50 layers (each painted, so each has a thumbnail),
// against the library's thumbnail calls for the 50 layers alone.
void BM_LayerTableReload(benchmark::State& state) {
    const bool tableReload = state.range(0) == 1;
    PelorinHarness& harness = application();
    if (!harness.running()) {
        state.SkipWithError("no application window");
        return;
    }
    static bool prepared = false;
    CanvasHandle canvas = harness.drawView()->getCanvas();
    if (!prepared) {
        newImage(harness);
        canvas = harness.drawView()->getCanvas();
        const float midY = static_cast<float>(harness.viewHeight()) / 2;
        while (ZPD_Layer_GetCount(canvas) < 50) {
            {
                GLContextScope context;
                harness.drawView()->addLayer();
            }
            const float y = midY - 150 + static_cast<float>(ZPD_Layer_GetCount(canvas) * 6);
            harness.drag(CCPoint(300, y), CCPoint(600, y + 20), 6);
        }
        ZPD_WaitRefreshed2(canvas);
        prepared = true;
    }
    LayerPanel* panel = harness.mainView()->getLayerPanel();
    std::vector<unsigned char> pixels;
    GLContextScope context;
    for (auto _ : state) {
        if (tableReload) {
            panel->tableViewReload();
        } else {
            for (int order = 0; order < ZPD_Layer_GetCount(canvas); ++order) {
                const int layer = ZPD_Layer_GetIDWithOrder(canvas, order);
                int w = 0;
                int h = 0;
                if (ZPD_Layer_GetThumbSize(canvas, layer, &w, &h) != 0 || w <= 0 || h <= 0) continue;
                pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
                ZPD_Layer_GetThumbData(canvas, layer, pixels.data());
            }
        }
    }
    state.counters["layers"] = ZPD_Layer_GetCount(canvas);
}
BENCHMARK(BM_LayerTableReload)->ArgName("table")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    pelorin_test::qtApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    applicationHolder().reset();
    return 0;
}
