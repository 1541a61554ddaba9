// Save: ZPD_SaveCopyTo of a document of 1,000 strokes (a 30-pixel round brush over a 2048 x 2048
// view) called right after a burst of 20 more strokes, so that their rows are still being written
// by the save thread when the copy starts: the time includes waiting for them, the private folder
// made beside the target, the backup into the copy there (opened through the folder's
// descriptor), its sync, the rename, the folder's sync and the private folder's removal.
// Baseline in the same run: a plain sqlite3_backup of the same document, closed, into a new file
// (SQLite's defaults: the copy synced by its commit), and the ratio save_over_plain.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>

#include "Elapsed.h"
#include "BenchCanvas.h"
#include "PlainBackup.h"

namespace {

const int kStrokes = 1000;
const int kBurst = 20;
const int kRounds = 5;

using bench::Clock;
using bench::MsSince;

void PaintStrokes(bench::Canvas& canvas, std::mt19937& rng, int count) {
    for (int i = 0; i < count; ++i) {
        const int x0 = -1000 + int(rng() % 2000), y0 = -1000 + int(rng() % 2000);
        const double angle = double(rng() % 6283) / 1000.0;
        const double length = 300.0 + double(rng() % 800);
        const int x1 = x0 + int(length * std::cos(angle)), y1 = y0 + int(length * std::sin(angle));
        canvas.Stroke(x0, y0, x1, y1, 2 + int(length / 20.0), unsigned(rng() & 0xFFFFFF), 0.5f);
    }
}

void BM_SaveWhileStrokesAreWritten(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return;
    for (auto _ : state) {
        std::mt19937 rng(2024);
        bench::Canvas canvas("strokes.qvdb");
        PaintStrokes(canvas, rng, kStrokes);
        const std::string target = canvas.dir.file("saved.qvdb");
        double save = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            PaintStrokes(canvas, rng, kBurst);
            const auto start = Clock::now();
            if (ZPD_SaveCopyTo(canvas.h, target.c_str()) != ZPD_COPY_OK) state.SkipWithError("the save failed");
            save = std::min(save, MsSince(start));
        }
        canvas.Close();
        double plain = 1e9;
        for (int round = 0; round < kRounds; ++round)
            plain = std::min(plain, bench::PlainBackupMs(canvas.path, canvas.dir.file("plain.qvdb")));
        state.counters["document_MB"] = double(std::filesystem::file_size(canvas.path)) / (1024.0 * 1024.0);
        state.counters["save_ms"] = save;
        state.counters["plain_backup_ms"] = plain;
        state.counters["save_over_plain"] = save / plain;
    }
}
BENCHMARK(BM_SaveWhileStrokesAreWritten)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
