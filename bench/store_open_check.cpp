// Opening a sound drawing of about 150 MB (9,000 cell versions of noise, which does not compress,
// and 150,000 events, as 3,000 strokes of 50 points leave them), the way each route opens it:
//   library_open   the store opening the file it is given (CDatabase), check included;
//   app_open       the application's route: the drawing copied into a working file, then that
//                  opened (the copy checks the drawing; the working copy is not read again);
// next to the plain baselines measured in the same run:
//   plain_read     one read of the whole file (pread in 1 MB pieces, from the page cache);
//   plain_quick_check  SQLite's quick check of the file, on a connection of its own;
//   plain_integrity_check  SQLite's integrity check, which also compares every index with its
//                  rows (what a check that trusts no index of a file opened in place would cost);
//   plain_backup   SQLite's own online backup of the file into a new one;
//   plain_reindex  the store's indexes dropped and made again from the rows in a copy (what the
//                  working copy adds to a backup, and what an open in place would add that made
//                  them again every time).
// The program builds from this tree and from earlier ones: where the check's working copy is
// declared elsewhere (kestrum/DocumentCheck.h) it is called there, and a tree without the check
// copies as the application did then: the online backup, then SQLite's quick check of the copy.
// Running the programs back to back on one machine gives the figures before and after. Each
// figure is the best of its iterations (the page cache is warm after the first).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Elapsed.h"
#include "BenchCells.h"
#include "PlainBackup.h"
#include "PlainRead.h"
#include "ProgramFolder.h"
#include "kestrum/store/Database.h"

#if __has_include("kestrum/opening/WorkingCopy.h")
#include "kestrum/opening/WorkingCopy.h"
#define PELORIN_BENCH_CHECKED_COPY 1
namespace checked_copy = kestrum_opening;
#elif __has_include("kestrum/DocumentCheck.h")
#include "kestrum/DocumentCheck.h"
#define PELORIN_BENCH_CHECKED_COPY 1
namespace checked_copy = kestrum_store;
#endif

namespace {

const int kStrokes = 3000;
const int kCellsPerStroke = 3;
const int kPointsPerStroke = 50;

using bench::Clock;
using bench::MsSince;

// The drawing, made once per program.
const std::string& Drawing() {
    static const std::string path = [] {
        const std::string p = bench::ProgramFolder().file("drawing.qvdb");
        CDatabase db(p.c_str(), 8000);
        int index = 0;
        for (int s = 1; s <= kStrokes; ++s) {
            auto event = [&](int eventClass, float x, float y) {
                myeventinfo ev;
                ev.EventIndex = ++index;
                ev.EventClass = eventClass;
                ev.StrokeID = s;
                ev.Para1 = 1;
                ev.Para3 = x;
                ev.Para4 = y;
                db.SaveEventInfo(&ev);
            };
            event(10, 0, 0);
            for (int p = 0; p < kPointsPerStroke; ++p) event(5, float(p), float(s % 97));
            event(11, 0, 0);
            for (int c = 0; c < kCellsPerStroke; ++c) {
                std::vector<unsigned char> cell = bench::PaintedCell(2 + 16 * (s * kCellsPerStroke + c));
                db.SaveCellInfo(cell.data(), c + (s % 40) * 3, s / 40, s, 1);
            }
        }
        qv_layer_info row = {1, 0, 1.0, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0};
        db.UpdateOrCreateLayer(&row);
        db.WaitFinfishSaving();
        return p;
    }();
    return path;
}

double FileMB(const std::string& path) { return double(std::filesystem::file_size(path)) / (1024.0 * 1024.0); }

// Copies the drawing into a working file as the application does.
bool CopyForOpening(const std::string& from, const std::string& to) {
    std::filesystem::remove(to);
#ifdef PELORIN_BENCH_CHECKED_COPY
    checked_copy::CheckFindings findings;
    std::string why;
    return checked_copy::MakeCheckedCopy(from.c_str(), to.c_str(), findings, why) == 0;
#else
    bench::PlainBackupMs(from, to);
    sqlite3* copy = nullptr;
    sqlite3_open(to.c_str(), &copy);
    sqlite3_stmt* check = nullptr;
    bool ok = sqlite3_prepare_v2(copy, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
              sqlite3_step(check) == SQLITE_ROW;
    sqlite3_finalize(check);
    sqlite3_close(copy);
    return ok;
#endif
}

void Report(benchmark::State& state, double best) {
    state.counters["ms"] = best;
    state.counters["document_MB"] = FileMB(Drawing());
}

void BM_LibraryOpen(benchmark::State& state) {
    // A copy, so that each opening finds the file as the user left it.
    const std::string path = Drawing() + ".library";
    double best = 1e30;
    for (auto _ : state) {
        state.PauseTiming();
        bench::PlainBackupMs(Drawing(), path);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        {
            CDatabase db(path.c_str(), 8000);
            if (!db.IsOpen()) state.SkipWithError("the drawing does not open");
        }
        best = std::min(best, MsSince(start));
    }
    Report(state, best);
}

void BM_AppOpen(benchmark::State& state) {
    const std::string working = Drawing() + ".working";
    double best = 1e30;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!CopyForOpening(Drawing(), working)) state.SkipWithError("the drawing cannot be copied");
        {
            CDatabase db(working.c_str(), 8000);
            if (!db.IsOpen()) state.SkipWithError("the working copy does not open");
        }
        best = std::min(best, MsSince(start));
    }
    Report(state, best);
}

void BM_PlainRead(benchmark::State& state) {
    double best = 1e30;
    for (auto _ : state) best = std::min(best, bench::PlainReadMs(Drawing()));
    Report(state, best);
}

void BM_PlainQuickCheck(benchmark::State& state) {
    double best = 1e30;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        sqlite3* db = nullptr;
        sqlite3_open_v2(Drawing().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
        while (sqlite3_step(check) == SQLITE_ROW) {
        }
        sqlite3_finalize(check);
        sqlite3_close(db);
        best = std::min(best, MsSince(start));
    }
    Report(state, best);
}

// The best time of a statement run on a connection of its own to the file at path, once each
// iteration; `prepare`, when given, makes the file to run it on first (untimed).
void BestOfStatement(benchmark::State& state, const std::string& path, const char* sql,
                     const std::function<void()>& prepare = {}) {
    double best = 1e30;
    for (auto _ : state) {
        if (prepare) {
            state.PauseTiming();
            prepare();
            state.ResumeTiming();
        }
        const Clock::time_point start = Clock::now();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        best = std::min(best, MsSince(start));
    }
    Report(state, best);
}

void BM_PlainIntegrityCheck(benchmark::State& state) { BestOfStatement(state, Drawing(), "PRAGMA integrity_check"); }

void BM_PlainReindex(benchmark::State& state) {
    const std::string copy = Drawing() + ".reindexed";
    BestOfStatement(state, copy,
                    "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -65536; "
                    "DROP INDEX StrokesDataInfoIndex1; DROP INDEX StrokesDataInfoIndex2; "
                    "DROP INDEX StrokesDataInfoIndex3; DROP INDEX StrokesDataInfoIndex4; REINDEX StrokesDataInfo; "
                    "CREATE INDEX StrokesDataInfoIndex1 ON StrokesDataInfo(StrokeID); "
                    "CREATE INDEX StrokesDataInfoIndex2 ON StrokesDataInfo(layerID); "
                    "CREATE INDEX StrokesDataInfoIndex3 ON StrokesDataInfo(posX, posY, layerID); "
                    "CREATE INDEX StrokesDataInfoIndex4 ON StrokesDataInfo(layerID, posX, posY, StrokeID);",
                    [&copy] { bench::PlainBackupMs(Drawing(), copy); });
}

void BM_PlainBackup(benchmark::State& state) {
    const std::string copy = Drawing() + ".plain";
    double best = 1e30;
    for (auto _ : state) best = std::min(best, bench::PlainBackupMs(Drawing(), copy));
    Report(state, best);
}

}  // namespace

BENCHMARK(BM_PlainRead)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQuickCheck)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainIntegrityCheck)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBackup)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReindex)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryOpen)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppOpen)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
