// Undo and redo as a host drawing frames sees them, on the software rasteriser at a 2048 x 2048
// display: the call, then frames back to back (each finished before the next) until the canvas
// shows the result, for
//  - just_painted: a 100-cell stroke painted right before the frame ahead of the undo;
//  - saved_earlier: a 100-cell stroke saved long before, undone and redone in turn;
//  - last_of_1000, last_of_10000: the last of bench_canvas_document's strokes (solid strokes of
//    300 to 1,100 pixels with a 30-pixel brush over the view);
//  - full_painting: a 100-cell stroke on a layer that also holds a picture over the whole view.
// Baselines in the same iterations: an idle frame of the same canvas (idle_frame_ms) and the
// frame budget of a host at 30 frames a second (budget_ms, 33.3). Counters, medians unless
// said: undo_shown_ms and redo_shown_ms (from the call to the end of the first frame that shows
// the result), their p90, the worst number of frames until shown, and the calls alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchCanvas.h"
#include "Elapsed.h"

namespace {

using bench::At;
using bench::Canvas;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr double kFrameBudgetMs = 1000.0 / 30.0;

enum Case { kJustPainted, kSavedEarlier, kLastOf1000, kLastOf10000, kFullPainting };

// Ten rows of ten cells: a zigzag whose dabs cover a 640 x 640 square's cells.
void PaintZigzag(Canvas& canvas) {
    ZPD_BeginOneStroke(canvas.h);
    bool first = true;
    for (int row = 0; row < 10; ++row)
        for (int i = 0; i <= 20; ++i) {
            const int x = (row % 2 ? 620 - i * 30 : 20 + i * 30);
            ZPD_StrokeTo(canvas.h, canvas.brush, 0x3060C0, x, 32 + row * 64, 0.5f, first ? 5.1f : 0.01f);
            first = false;
        }
    ZPD_StrokeTo(canvas.h, canvas.brush, 0x3060C0, 20, 32 + 9 * 64, 0.5f, -1.0f);
    ZPD_EndOneStroke(canvas.h);
}

// A picture over the whole view on the active layer, shown.
void ImportFullPainting(Canvas& canvas) {
    std::vector<unsigned char> rgba(size_t(bench::kDisplay) * bench::kDisplay * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 200;
        rgba[i + 1] = uint8_t(i / 4 % 2048 / 8);
        rgba[i + 2] = 90;
        rgba[i + 3] = 255;
    }
    ZPD_LayerPaint_ImportImageData(canvas.h, ZPD_Layer_GetActive(canvas.h), rgba.data(), bench::kDisplay,
                                   bench::kDisplay, -1024, -1024);
    ZPD_StartRefreshing(canvas.h);
    canvas.Idle();
}

void BM_UndoRedoUntilShown(benchmark::State& state, Case kind) {
    if (!bench::LibraryReady(state)) return;
    Canvas canvas("undo.qvdb");
    switch (kind) {
    case kLastOf1000:
        bench::PaintDocumentStrokes(canvas, 1000, false);
        break;
    case kLastOf10000:
        bench::PaintDocumentStrokes(canvas, 10000, false);
        break;
    case kFullPainting:
        ImportFullPainting(canvas);
        PaintZigzag(canvas);
        break;
    case kSavedEarlier:
        PaintZigzag(canvas);
        break;
    case kJustPainted:
        break;
    }
    canvas.Idle();
    canvas.c()->GetDatabase()->WaitFinfishSaving();

    auto presented = [&] {
        canvas.Frame();
        glFinish();
    };
    // Frames until the canvas is idle again: the first of them that shows the result.
    auto untilShown = [&](Clock::time_point t0, std::vector<double>& shown, std::vector<double>& frames) {
        int n = 0;
        do {
            presented();
            ++n;
        } while (canvas.c()->GetRefreshStatus() != REFRESH_STATUS_IDLE && n < 1000);
        shown.push_back(Ms(Clock::now() - t0));
        frames.push_back(n);
    };
    std::vector<double> idle, undoCall, redoCall, undoShown, redoShown, undoFrames, redoFrames;
    for (auto _ : state) {
        if (kind == kJustPainted) PaintZigzag(canvas);
        presented();  // the canvas as it is before the undo is on the screen
        auto t0 = Clock::now();
        presented();
        idle.push_back(Ms(Clock::now() - t0));

        t0 = Clock::now();
        ZPD_UndoStroke(canvas.h);
        undoCall.push_back(Ms(Clock::now() - t0));
        untilShown(t0, undoShown, undoFrames);
        presented();

        t0 = Clock::now();
        ZPD_RedoStroke(canvas.h);
        redoCall.push_back(Ms(Clock::now() - t0));
        untilShown(t0, redoShown, redoFrames);
    }
    state.counters["budget_ms"] = kFrameBudgetMs;
    state.counters["idle_frame_ms"] = At(idle, 0.5);
    state.counters["undo_shown_ms"] = At(undoShown, 0.5);
    state.counters["undo_shown_p90_ms"] = At(undoShown, 0.9);
    state.counters["undo_frames_max"] = At(undoFrames, 1.0);
    state.counters["undo_call_ms"] = At(undoCall, 0.5);
    state.counters["redo_shown_ms"] = At(redoShown, 0.5);
    state.counters["redo_shown_p90_ms"] = At(redoShown, 0.9);
    state.counters["redo_frames_max"] = At(redoFrames, 1.0);
    state.counters["redo_call_ms"] = At(redoCall, 0.5);
}
#define UNDO_CASE(name, kind) \
    BENCHMARK_CAPTURE(BM_UndoRedoUntilShown, name, kind)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)
UNDO_CASE(just_painted, kJustPainted);
UNDO_CASE(saved_earlier, kSavedEarlier);
UNDO_CASE(last_of_1000, kLastOf1000);
UNDO_CASE(last_of_10000, kLastOf10000);
UNDO_CASE(full_painting, kFullPainting);

}  // namespace

BENCHMARK_MAIN();
