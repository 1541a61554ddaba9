// Documents in the running application (in this process, through the test harness, under Xvfb
// when there is no display).
//
// Save: the controller's Save (Ctrl+S) of a drawing of 1,000 strokes (a 30-pixel round brush
// over the 2048 x 2048 view) called right after a burst of 20 more strokes, so that their rows
// are still being written when the save starts: waiting for them, the consistent copy into a
// temporary file beside the target, its sync, the rename and the folder's sync. Baseline in the
// same run: a plain sqlite3_backup of the same document, closed, into a new file.
//
// Open: the same document opened as a file handed to the application (copied over the working
// file, the canvas reopened, the workspace brought up to date) until the next frame is drawn,
// against the same plain backup (the floor of copying the document in).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>

#include "AppDelegate.h"
#include "DrawView.h"
#include "GLContextScope.h"
#include "PelorinHarness.h"
#include "PlainBackup.h"
#include "zarvolib/brushsettings.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kStrokes = 1000;
constexpr int kBurst = 20;
constexpr int kRounds = 5;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void paintStrokes(CanvasHandle canvas, void* brush, std::mt19937& rng, int count) {
    for (int i = 0; i < count; ++i) {
        const int x0 = -1000 + static_cast<int>(rng() % 2000);
        const int y0 = -1000 + static_cast<int>(rng() % 2000);
        const double angle = static_cast<double>(rng() % 6283) / 1000.0;
        const double length = 300.0 + static_cast<double>(rng() % 800);
        const int x1 = x0 + static_cast<int>(length * std::cos(angle));
        const int y1 = y0 + static_cast<int>(length * std::sin(angle));
        const int steps = 2 + static_cast<int>(length / 20.0);
        const unsigned colour = static_cast<unsigned>(rng() & 0xFFFFFF);
        ZPD_BeginOneStroke(canvas);
        for (int s = 0; s <= steps; ++s) {
            ZPD_StrokeTo(canvas, brush, colour, x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps, 0.5f,
                         s == steps ? -1.0f : 0.01f);
        }
        ZPD_EndOneStroke(canvas);
    }
}

void BM_SaveAndOpenDocument(benchmark::State& state) {
    pelorin_test::PelorinHarness harness;
    if (harness.start() != AppController::StartStatus::Running) {
        state.SkipWithError("the application did not start (no display?)");
        return;
    }
    AppController& controller = harness.controller();
    const std::string target = (harness.documentsFolder() / "strokes.qvdb").string();
    const std::string plain = (harness.documentsFolder() / "plain.qvdb").string();
    for (auto _ : state) {
        std::mt19937 rng(2024);
        double save = 1e9;
        {
            GLContextScope context;
            CanvasHandle canvas = harness.drawView()->getCanvas();
            void* brush = ZPD_CreateBrushFromPackage(canvas, "brush_1.bru");
            // the radius is stored as its logarithm: a 30-pixel brush
            ZPD_SetBrushParam(canvas, brush, BRUSH_RADIUS_LOGARITHMIC, std::log(15.0f));
            paintStrokes(canvas, brush, rng, kStrokes);
            if (ZPD_SaveCopyTo(canvas, target.c_str()) != ZPD_COPY_OK) {
                state.SkipWithError("the first save failed");
                return;
            }
            harness.delegate().setSaveFilePath(target.c_str());
            for (int round = 0; round < kRounds; ++round) {
                paintStrokes(canvas, brush, rng, kBurst);
                harness.drawView()->setNeedSave(true);
                const auto start = Clock::now();
                controller.saveButtonPressed();
                save = std::min(save, msSince(start));
                if (harness.drawView()->doesNeedSave()) state.SkipWithError("the save failed");
            }
            ZPD_DestroyBursh(canvas, brush);
        }
        double plainMs = 1e9;
        for (int round = 0; round < kRounds; ++round) plainMs = std::min(plainMs, bench::PlainBackupMs(target, plain));

        double open = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            const auto start = Clock::now();
            if (!controller.openFile(QString::fromStdString(target))) state.SkipWithError("the open failed");
            harness.pumpFrames(1);
            open = std::min(open, msSince(start));
        }
        state.counters["document_MB"] = static_cast<double>(std::filesystem::file_size(target)) / (1024.0 * 1024.0);
        state.counters["save_ms"] = save;
        state.counters["open_to_frame_ms"] = open;
        state.counters["plain_backup_ms"] = plainMs;
        state.counters["save_over_plain"] = save / plainMs;
        state.counters["open_over_plain"] = open / plainMs;
    }
}
BENCHMARK(BM_SaveAndOpenDocument)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
