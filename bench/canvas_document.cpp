// Document size: 1,000 strokes of a 30-pixel round brush over a 2048 x 2048 view, painted through
// the exports as the application paints them, and the size of the document file once closed.
// Two pictures: mixed:0 strokes of one colour at full pressure (solid strokes with soft edges),
// mixed:1 strokes of random colours at the pressure of a mouse (translucent strokes, each showing
// its dabs, laid over each other many times: the hardest case for any lossless store).
// Baseline in the same run: the same cell versions written as plain 16,384-byte rows (how every
// cell was stored before documents compressed them) into a file of the same schema.
// Counters: document_MB, plain_MB, plain_over_document (how many times smaller the document is),
// versions (cell versions in the file) and KB_per_stroke; and loading the 1,024 cells of the
// view into a layer cache from the closed document, all at once as a layer's refresh loads them
// (load_all_ms) and one by one as painting borrows them (load_one_by_one_ms), against a plain
// SELECT of the same versions from the plain copy (plain_select_ms), each the best of ten in
// turn, with the ratios load_all_over_plain and load_one_by_one_over_plain.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Elapsed.h"
#include "BenchCanvas.h"
#include "BenchCells.h"
#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/Database.h"

namespace {

const int kStrokes = 1000;

// Writes every cell version of the document at `from`, read back through the store, as plain
// 16,384-byte rows into a new file at `to`. The number of versions.
int WritePlainCopy(const std::string& from, const std::string& to) {
    std::vector<std::array<int, 4>> keys;  // stroke, x, y, layer
    {
        sqlite3* db = nullptr;
        sqlite3_open(from.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT StrokeID, posX, posY, layerID FROM StrokesDataInfo", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2),
                            sqlite3_column_int(st, 3)});
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    CDatabase store(from.c_str(), 8000);
    sqlite3* plain = nullptr;
    sqlite3_open(to.c_str(), &plain);
    sqlite3_exec(plain,
                 "PRAGMA synchronous = OFF;"
                 "CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,layerID INTEGER,getData "
                 "BLOB,PRIMARY KEY(StrokeID,posX,posY));"
                 "CREATE index StrokesDataInfoIndex1 on StrokesDataInfo(StrokeID);"
                 "CREATE index StrokesDataInfoIndex2 on StrokesDataInfo(layerID);"
                 "CREATE index StrokesDataInfoIndex3 on StrokesDataInfo(posX,posY,layerID);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(plain, "INSERT INTO StrokesDataInfo VALUES(?,?,?,?,?)", -1, &insert, nullptr);
    std::vector<unsigned char> cell(CELL_BYTES);
    for (const auto& k : keys) {
        if (store.GetCellInfoDirect(cell.data(), k[1], k[2], k[0]) != 0) continue;
        for (int i = 0; i < 4; ++i) sqlite3_bind_int(insert, i + 1, k[size_t(i)]);
        sqlite3_bind_blob(insert, 5, cell.data(), CELL_BYTES, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(plain);
    return int(keys.size());
}

double MB(const std::string& path) { return double(std::filesystem::file_size(path)) / (1024.0 * 1024.0); }

using bench::Clock;
using bench::MsSince;

// Loads the cells of the view (cells -16 to 15 both ways) of the document's layer as a cache
// does and as the plain SELECT does; the best milliseconds of each.
struct LoadTimes {
    double all = 1e9, oneByOne = 1e9, plain = 1e9;
};
LoadTimes TimeLoads(const std::string& path, const std::string& plainPath) {
    const ZP_RECT view{-16, -16, 31, 31};
    auto inView = [&](const STROKE_POSXY& p) { return p.posX >= -16 && p.posX <= 15 && p.posY >= -16 && p.posY <= 15; };
    CDatabase store(path.c_str(), 8000);
    std::vector<qv_layer_info> layers;
    store.GetLayerInfo(-1, layers);
    const int layer = layers.empty() ? 1 : layers.front().layerID;
    const int stroke = store.GetMaxStroke(layer);
    STROKE_POSXY_MAP newest;
    store.GetMaxStrokesInfo(stroke, newest, layer);
    sqlite3* plain = nullptr;
    sqlite3_open(plainPath.c_str(), &plain);
    sqlite3_exec(plain, "PRAGMA cache_size = 8000", nullptr, nullptr, nullptr);
    LoadTimes t;
    for (int round = 0; round < 10; ++round) {
        {
            CCellBufferCache cache(&store, layer, stroke, 256, 0, 0);
            const auto start = Clock::now();
            cache.LoadCells(view);
            t.all = std::min(t.all, MsSince(start));
        }
        {
            CCellBufferCache cache(&store, layer, stroke, 256, 0, 0);
            const auto start = Clock::now();
            for (const auto& e : newest)
                if (inView(e.first)) benchmark::DoNotOptimize(ZPD_GetTileMemory(&cache, e.first.posX, e.first.posY, 1));
            t.oneByOne = std::min(t.oneByOne, MsSince(start));
        }
        std::vector<std::unique_ptr<unsigned char[]>> cells;
        const auto start = Clock::now();
        bench::PlainSelectNewestCells(plain, newest, inView, cells);
        t.plain = std::min(t.plain, MsSince(start));
    }
    sqlite3_close(plain);
    return t;
}

void BM_DocumentOf1000Strokes(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return;
    for (auto _ : state) {
        bench::Canvas canvas("strokes.qvdb");
        bench::PaintDocumentStrokes(canvas, kStrokes, state.range(0) != 0);
        canvas.Close();
        state.PauseTiming();
        const std::string plain = canvas.dir.file("plain.qvdb");
        const int versions = WritePlainCopy(canvas.path, plain);
        const double document = MB(canvas.path), baseline = MB(plain);
        state.counters["document_MB"] = document;
        state.counters["plain_MB"] = baseline;
        state.counters["plain_over_document"] = baseline / document;
        state.counters["versions"] = versions;
        state.counters["KB_per_stroke"] = document * 1024.0 / kStrokes;
        const LoadTimes loads = TimeLoads(canvas.path, plain);
        state.counters["load_all_ms"] = loads.all;
        state.counters["load_one_by_one_ms"] = loads.oneByOne;
        state.counters["plain_select_ms"] = loads.plain;
        state.counters["load_all_over_plain"] = loads.all / loads.plain;
        state.counters["load_one_by_one_over_plain"] = loads.oneByOne / loads.plain;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DocumentOf1000Strokes)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"mixed"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
