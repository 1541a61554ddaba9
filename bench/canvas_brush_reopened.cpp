// The brush over painted cells of a drawing opened again, while the strokes before it are being
// committed: a drawing of 8 painted rows (strokes across the left half of the view), closed and
// opened again, then 10 strokes painted down across the rows back to back (each stroke's commit
// runs while the next is painted), every ZPD_StrokeTo timed. Each stroke enters cells of the rows
// that no stroke read since the open. The first stroke, which warms the brush, is left out.
// Baseline in the same iterations: the same strokes over blank cells of the same drawing (the
// right half of the view), painted right after, back to back too, their first left out.
// In a folder on this machine's disk (place:0) and on a tmpfs (place:1), each sync as the disk
// makes it (sync_ms:0) and 50 ms slower (sync_ms:50, bench/SlowSync.h).
// Counters, over every timed call of the case: painted_max_ms and painted_p99_ms (the slowest
// call and the 99th percentile), painted_over_frame (calls longer than a frame at 60 frames a
// second, 16.7 ms, a run of strokes), painted_median_ms, the same of blank_, and syncs_per_stroke.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchCanvas.h"
#include "BenchPlace.h"
#include "Elapsed.h"
#include "SlowSync.h"

namespace {

using bench::At;
using bench::Clock;
using bench::MsSince;

const int kRows = 8;               // painted rows of the drawing
const int kStrokes = 10;           // strokes across them, the first a warm-up
const int kPointsPerStroke = 200;  // each stroke from the top of the view to its bottom
const int kBlankShift = 1040;      // from a stroke over the rows to the same stroke over blank cells
const double kFrameMs = 1000.0 / 60.0;

// The rows: strokes from x = -1000 to -40, 240 pixels apart from y = -840.
void PaintRows(bench::Canvas& canvas) {
    for (int row = 0; row < kRows; ++row) canvas.Stroke(-1000, -840 + row * 240, -40, -840 + row * 240, 100);
}

// Stroke number i down across the view (x from -980 to -116, 96 pixels apart: each in cells of
// its own), shifted right by dx; the time of every ZPD_StrokeTo appended to calls unless it is the
// warm-up.
void TimedStroke(bench::Canvas& canvas, int i, int dx, std::vector<double>& calls) {
    const int x = -980 + i * 96 + dx;
    ZPD_BeginOneStroke(canvas.h);
    for (int p = 0; p <= kPointsPerStroke; ++p) {
        const int y = -1000 + 2000 * p / kPointsPerStroke;
        const float interval = p == 0 ? 5.1f : p == kPointsPerStroke ? -1.0f : 0.01f;
        const auto start = Clock::now();
        ZPD_StrokeTo(canvas.h, canvas.brush, 0x3060C0, x, y, 0.5f, interval);
        if (i > 0) calls.push_back(MsSince(start));
    }
    ZPD_EndOneStroke(canvas.h);
}

double OverFrame(const std::vector<double>& calls) {
    double n = 0;
    for (const double ms : calls) n += ms > kFrameMs ? 1 : 0;
    return n;
}

void BM_BrushOverPaintedCells(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return;
    const auto place = bench::EnterPlace(state, bench::Place(state.range(0)));
    if (!place) return;
    const bench::SlowSyncs slow{std::chrono::milliseconds(state.range(1))};
    std::vector<double> painted, blank;
    double paintedOverFrame = 0, blankOverFrame = 0, syncs = 0;
    for (auto _ : state) {
        bench::Canvas canvas("rows.qvdb");
        PaintRows(canvas);
        canvas.Reopen();
        if (canvas.h == nullptr) {
            state.SkipWithError("the drawing did not open again");
            break;
        }
        std::vector<double> overRows, overBlank;
        const bench::SyncCount synced = bench::SyncsMade();
        for (int i = 0; i < kStrokes; ++i) TimedStroke(canvas, i, 0, overRows);
        for (int i = 0; i < kStrokes; ++i) TimedStroke(canvas, i, kBlankShift, overBlank);
        ZPD_WaitForWrites(canvas.h);
        syncs += double(bench::SyncsSince(synced).all()) / (2 * kStrokes);
        double total = 0;
        for (const double ms : overRows) total += ms;
        state.SetIterationTime(total / 1000.0);
        paintedOverFrame += OverFrame(overRows);
        blankOverFrame += OverFrame(overBlank);
        painted.insert(painted.end(), overRows.begin(), overRows.end());
        blank.insert(blank.end(), overBlank.begin(), overBlank.end());
    }
    const double runs = double(state.iterations());
    state.counters["painted_max_ms"] = At(painted, 1.0);
    state.counters["painted_p99_ms"] = At(painted, 0.99);
    state.counters["painted_median_ms"] = At(painted, 0.5);
    state.counters["painted_over_frame"] = paintedOverFrame / runs;
    state.counters["blank_max_ms"] = At(blank, 1.0);
    state.counters["blank_p99_ms"] = At(blank, 0.99);
    state.counters["blank_median_ms"] = At(blank, 0.5);
    state.counters["blank_over_frame"] = blankOverFrame / runs;
    state.counters["syncs_per_stroke"] = syncs / runs;
}
BENCHMARK(BM_BrushOverPaintedCells)
    ->ArgsProduct({{bench::kDisk, bench::kTmpfs}, {0, 50}})
    ->ArgNames({"place", "sync_ms"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
