// Opening a drawing whose layer table holds many rows (range(0): 1,000, 10,000 or 100,000 rows of
// empty, visible paint layers added to the file above one painted layer, as anyone can make one),
// through the exports as the application calls them at a 2048 x 2048 display:
//   open_ms      ZPD_OpenDatabaseAndTable2 until it returns;
//   shown_ms     from the start of the open until the first refresh has completed (frames
//                pumped as fast as they come), when the canvas shows the drawing;
//   close_ms     ZPD_CloseDatabase;
//   resident_MB  how much the process grew from before the open to the shown canvas;
// next to the plain baselines measured in the same run:
//   plain_select  the same layer rows read with a bare SQLite SELECT on a connection of its own;
//   one_layer     the same drawing before its rows were added (one layer) opened and shown.
// The program builds from this tree and from earlier ones (it uses the exports alone): running
// the programs back to back on one machine gives the figures before and after. One iteration
// each; every figure is of that iteration.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "BenchCanvas.h"
#include "Elapsed.h"
#include "ProgramFolder.h"
#include "Resident.h"

namespace {

using bench::Clock;
using bench::MsSince;

// The drawing of one painted layer (a few strokes across the view), made once per program.
const std::string& OneLayerDrawing() {
    static const std::string path = [] {
        const std::string p = bench::ProgramFolder().file("one.qvdb");
        bench::Canvas canvas("painted.qvdb");
        for (int s = 0; s < 4; ++s) canvas.Stroke(-900 + 100 * s, -800 + 400 * s, 900 - 150 * s, -600 + 380 * s, 40);
        canvas.Idle();
        canvas.Close();
        std::filesystem::copy_file(canvas.path, p);
        return p;
    }();
    return path;
}

// The same drawing with `rows` layer rows added above its layer, made once per count.
const std::string& ManyLayerDrawing(int rows) {
    static std::map<int, std::string> made;
    auto found = made.find(rows);
    if (found != made.end()) return found->second;
    const std::string p = bench::ProgramFolder().file("layers" + std::to_string(rows) + ".qvdb");
    std::filesystem::copy_file(OneLayerDrawing(), p);
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Layer VALUES(?,0,?,1,0,0,255,0,0,0,0,0,0,0)", -1, &insert, nullptr);
    for (int id = 2; id <= rows + 1; ++id) {
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_int(insert, 2, id);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return made[rows] = p;
}

void Values(CanvasHandle h) {
    float mvp[16];
    cMat4OrthographicProjection(mvp, 0, bench::kDisplay, 0, bench::kDisplay, -1, 1);
    for (int k = 0; k < 3; ++k) ZPD_Set_GLShaderMatrix(h, k, mvp);
    ZPD_Set_ViewWindowSize(h, bench::kDisplay, bench::kDisplay);
}

// Opens a copy of the drawing (so that every open finds the file as it was made), shows it and
// closes it, reporting the figures of the file header.
void OpenShowClose(benchmark::State& state, const std::string& drawing) {
    const std::string path = drawing + ".open";
    pelorin_test::OffscreenTarget screen(bench::kDisplay, bench::kDisplay);
    // The first canvas of the program builds the GL programs and pages in the driver: once,
    // untimed, before the first figure.
    static bool warm = false;
    if (!warm) {
        warm = true;
        const std::string warmPath = OneLayerDrawing() + ".warm";
        std::filesystem::copy_file(OneLayerDrawing(), warmPath);
        CanvasHandle h = ZPD_OpenDatabaseAndTable2(warmPath.c_str(), nullptr, -1024, -1024, 2048, 2048, bench::kDisplay,
                                                   bench::kDisplay);
        if (h != nullptr) ZPD_CloseDatabase(h);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        std::filesystem::copy_file(drawing, path);
        state.ResumeTiming();
        const double resident = bench::ResidentMiB();
        const Clock::time_point start = Clock::now();
        CanvasHandle h = ZPD_OpenDatabaseAndTable2(path.c_str(), nullptr, -1024, -1024, 2048, 2048, bench::kDisplay,
                                                   bench::kDisplay);
        const double open = MsSince(start);
        if (h == nullptr) {
            state.SkipWithError("the drawing does not open");
            return;
        }
        const CPaintCanvas* canvas = static_cast<CPaintCanvas*>(h->canvas);
        do {
            Values(h);
            ZPD_CanvasDisplayPrepare(h);
            const qvpoint a{0, 0}, b{float(bench::kDisplay), float(bench::kDisplay)};
            ZPD_CanvasDisplay2(h, a, b, a, b);
        } while (canvas->GetRefreshStatus() != REFRESH_STATUS_IDLE);
        glFinish();
        const double shown = MsSince(start);
        const double grown = bench::ResidentMiB() - resident;
        state.counters["layers"] = ZPD_Layer_GetCount(h);
        const Clock::time_point closing = Clock::now();
        ZPD_CloseDatabase(h);
        state.counters["open_ms"] = open;
        state.counters["shown_ms"] = shown;
        state.counters["close_ms"] = MsSince(closing);
        state.counters["resident_MB"] = grown;
    }
}

// The drawings' numbers of layer rows, the same for the open and its baseline.
void LayerRowCounts(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("rows"); }

void BM_ManyLayersOpen(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return;
    OpenShowClose(state, ManyLayerDrawing(int(state.range(0))));
}
BENCHMARK(BM_ManyLayersOpen)->Apply(LayerRowCounts)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OneLayerOpen(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return;
    OpenShowClose(state, OneLayerDrawing());
}
BENCHMARK(BM_OneLayerOpen)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainSelectRows(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return;
    const std::string& drawing = ManyLayerDrawing(int(state.range(0)));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        sqlite3* db = nullptr;
        sqlite3_open_v2(drawing.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Layer WHERE bDelete = 0 ORDER BY dOrder", -1, &st, nullptr);
        long long sum = 0;
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) sum += sqlite3_column_int64(st, c);
            ++rows;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        benchmark::DoNotOptimize(sum);
        state.counters["layers"] = rows;
        state.counters["plain_select_ms"] = MsSince(start);
    }
}
BENCHMARK(BM_PlainSelectRows)->Apply(LayerRowCounts)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
