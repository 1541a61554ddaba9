// History queries on a layer with 20,000 cell versions (1,024 cells, 20 strokes over most of
// them: each stroke lays one more line of translucent dabs over the cell's previous version,
// bench/BenchCells.h), and loading the 1,024 cells into a layer cache, as a layer's refresh
// loads the cells in view (all at once) and as painting loads them (one by one), against a
// plain SELECT of the same cells stored as plain 16,384-byte blobs (how documents stored every
// cell before they were compressed) in a file of the same rows. The ratios of the two loads to
// the plain SELECT in the same run close the output.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "BenchCells.h"
#include "TempDir.h"
#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"

namespace {

const int kSide = 32;  // 32 x 32 = 1,024 cells
const int kStrokes = 20;

struct Document {
    pelorin_test::TempDir dir;
    std::string path;
    std::string plainPath;
    std::unique_ptr<CDatabase> db;
    int versions = 0;

    Document() : path(dir.file("history.pel")), plainPath(dir.file("plain.pel")) {
        db.reset(new CDatabase(path.c_str(), 8000));
        sqlite3* plain = nullptr;
        sqlite3_open(plainPath.c_str(), &plain);
        sqlite3_exec(plain,
                     "CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,layerID "
                     "INTEGER,getData BLOB,PRIMARY KEY(StrokeID,posX,posY)); BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(plain, "INSERT INTO StrokesDataInfo VALUES(?,?,?,1,?)", -1, &insert, nullptr);
        // Every stroke paints over all cells but a few, so that cells' newest strokes differ.
        std::vector<std::vector<unsigned char>> cells(kSide * kSide);
        for (int s = 1; s <= kStrokes; ++s) {
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    if ((x * 7 + y * 3 + s) % 43 == 0) continue;
                    std::vector<unsigned char>& cell = cells[size_t(y * kSide + x)];
                    if (cell.empty())
                        cell = bench::PaintedCell(x * 7 + y * 3);
                    else
                        bench::PaintOver(cell, x * 7 + y * 3 + s * 5);
                    db->SaveCellInfo(cell.data(), x, y, s, 1);
                    sqlite3_bind_int(insert, 1, s);
                    sqlite3_bind_int(insert, 2, x);
                    sqlite3_bind_int(insert, 3, y);
                    sqlite3_bind_blob(insert, 4, cell.data(), CELL_BYTES, SQLITE_TRANSIENT);
                    sqlite3_step(insert);
                    sqlite3_reset(insert);
                    ++versions;
                }
        }
        sqlite3_finalize(insert);
        sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(plain);
        db->WaitFinfishSaving();
    }
};

Document& Doc() {
    static Document doc;
    return doc;
}

void BM_GetCellInfo(benchmark::State& state) {
    Document& d = Doc();
    std::mt19937 rng(1);
    std::vector<unsigned char> out(CELL_BYTES);
    for (auto _ : state) {
        int x = static_cast<int>(rng() % kSide), y = static_cast<int>(rng() % kSide);
        int at = 1 + static_cast<int>(rng() % kStrokes);
        int found = 0;
        benchmark::DoNotOptimize(d.db->GetCellInfo(out.data(), x, y, at, 1, &found));
    }
    state.counters["versions"] = d.versions;
}

void BM_GetMaxStrokesInfo(benchmark::State& state) {
    Document& d = Doc();
    for (auto _ : state) {
        STROKE_POSXY_MAP map;
        d.db->GetMaxStrokesInfo(kStrokes / 2, map, 1);
        benchmark::DoNotOptimize(map.size());
    }
}

void BM_GetStrokesInfoFromBack4(benchmark::State& state) {
    Document& d = Doc();
    STROKE_POSXY_MAP from;
    d.db->GetMaxStrokesInfo(kStrokes, from, 1);
    for (auto _ : state) {
        STROKE_POSXY_MAP to;
        d.db->GetStrokesInfoFrom(kStrokes, &from, kStrokes - 4, &to, 1);
        benchmark::DoNotOptimize(to.size());
    }
}

// Milliseconds per iteration of the loads and of the plain SELECT, for the closing ratios.
double g_loadAllMs = 0.0, g_loadOneByOneMs = 0.0, g_plainMs = 0.0;

using Clock = std::chrono::steady_clock;

// Each side is timed from its first read to its last cell in memory: the history map the
// cache starts from (and the plain side's list of newest versions) and the freeing of the cells
// stay outside.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// all:1 as a refresh loads the cells in view, all:0 one by one as painting borrows them.
void BM_LoadCellsIntoCache(benchmark::State& state) {
    Document& d = Doc();
    const bool all = state.range(0) != 0;
    double seconds = 0.0;
    for (auto _ : state) {
        CCellBufferCache cache(d.db.get(), 1, kStrokes, 256, 0, 0);
        const auto start = Clock::now();
        if (all) cache.LoadCells(ZP_RECT{0, 0, kSide - 1, kSide - 1});
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) benchmark::DoNotOptimize(ZPD_GetTileMemory(&cache, x, y, 1));
        const double s = Seconds(start);
        state.SetIterationTime(s);
        seconds += s;
    }
    (all ? g_loadAllMs : g_loadOneByOneMs) = seconds * 1000.0 / double(state.iterations());
    state.counters["cells"] = kSide * kSide;
}

void BM_PlainSelectOfTheSameBlobs(benchmark::State& state) {
    Document& d = Doc();
    STROKE_POSXY_MAP newest;
    d.db->GetMaxStrokesInfo(kStrokes, newest, 1);
    sqlite3* db = nullptr;
    sqlite3_open(d.plainPath.c_str(), &db);
    sqlite3_exec(db, "PRAGMA cache_size = 8000", nullptr, nullptr, nullptr);
    std::vector<std::unique_ptr<unsigned char[]>> cells;
    double seconds = 0.0;
    for (auto _ : state) {
        cells.clear();
        const auto start = Clock::now();
        bench::PlainSelectNewestCells(
            db, newest, [](const STROKE_POSXY&) { return true; }, cells);
        const double s = Seconds(start);
        state.SetIterationTime(s);
        seconds += s;
    }
    sqlite3_close(db);
    g_plainMs = seconds * 1000.0 / double(state.iterations());
    state.counters["cells"] = static_cast<double>(newest.size());
}

}  // namespace

BENCHMARK(BM_GetCellInfo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetMaxStrokesInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetStrokesInfoFromBack4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCellsIntoCache)->Arg(1)->Arg(0)->ArgNames({"all"})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PlainSelectOfTheSameBlobs)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_plainMs > 0 && g_loadAllMs > 0 && g_loadOneByOneMs > 0)
        std::printf(
            "loading 1,024 cells: all at once %.2f ms (%.2fx the plain SELECT), one by one %.2f ms (%.2fx), "
            "plain SELECT %.2f ms\n",
            g_loadAllMs, g_loadAllMs / g_plainMs, g_loadOneByOneMs, g_loadOneByOneMs / g_plainMs, g_plainMs);
    return 0;
}
