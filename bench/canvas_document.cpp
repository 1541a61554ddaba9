// Document size: 1,000 strokes of a 30-pixel round brush over a 2048 x 2048 view, painted through
// the exports as the application paints them, and the size of the document file once closed.
// Two pictures: mixed:0 strokes of one colour at full pressure (solid strokes with soft edges),
// mixed:1 strokes of random colours at the pressure of a mouse (translucent strokes, each showing
// its dabs, laid over each other many times: the hardest case for any lossless store).
// Baseline in the same run: the same cell versions written as plain 16,384-byte rows (how every
// cell was stored before documents compressed them) into a file of the same schema.
// Counters: document_MB, plain_MB, plain_over_document (how many times smaller the document is),
// versions (cell versions in the file) and KB_per_stroke.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <random>
#include <vector>

#include "BenchCanvas.h"
#include "kestrum/Database.h"

namespace {

const int kStrokes = 1000;

// Straight strokes of 300 to 1,100 pixels in random directions with random colours, every one
// starting inside the view; the same sequence every run.
void PaintStrokes(bench::Canvas& canvas, bool mixed) {
    std::mt19937 rng(2024);
    for (int i = 0; i < kStrokes; ++i) {
        const int x0 = -1000 + int(rng() % 2000), y0 = -1000 + int(rng() % 2000);
        const double angle = double(rng() % 6283) / 1000.0;
        const double length = 300.0 + double(rng() % 800);
        const int x1 = x0 + int(length * std::cos(angle)), y1 = y0 + int(length * std::sin(angle));
        const unsigned colour = unsigned(rng() & 0xFFFFFF);
        canvas.Stroke(x0, y0, x1, y1, 2 + int(length / 20.0), mixed ? colour : 0x3060C0u, mixed ? 0.5f : 1.0f);
    }
}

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

void BM_DocumentOf1000Strokes(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return;
    for (auto _ : state) {
        bench::Canvas canvas("strokes.qvdb");
        PaintStrokes(canvas, state.range(0) != 0);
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
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DocumentOf1000Strokes)->Arg(0)->Arg(1)->ArgNames({"mixed"})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
