// Save thread throughput: 10,000 cell versions of 16 KB (painted cells, bench/BenchCells.h: 200
// cells written by 50 strokes, each painting over the cell's previous version) and 1,000 events
// from queueing until all are in the file, against the plainest fast SQLite loop writing the
// same rows (same pragmas, one transaction, prepared statements, each cell encoded by the store's
// encoder right before its insert, against the cell's previous version as the store stores it,
// which the loop keeps at hand) into a fresh file. strokes:1 queues the same rows as the canvas
// records strokes, each stroke's between its begin and end events (100 events more), which the
// store commits whole.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchCells.h"
#include "TempDir.h"
#include "kestrum/store/CellBlob.h"
#include "kestrum/store/Database.h"

namespace {

// Must stay a whole multiple of kCellsPerStroke, or the last stroke of strokes:1 gets no end
// event.
const int kCells = 10000;
// Used only to count rows: the loops write an event wherever i % 10 == 0, so 10,000 cells give
// 1,000. Change one and the other must follow, or the rates are wrong.
const int kEvents = 1000;

// Rows per second of each side, measured over the timed regions.
double g_storeRate[2] = {0.0, 0.0};
// Stays 0 when a filter leaves this benchmark out, which main takes as nothing to compare.
double g_plainRate = 0.0;

using Clock = std::chrono::steady_clock;

const int kCellsPerStroke = 200;

// The cells queued, row i the version of cell i % 200 (at (i % 20, i % 200 / 20)) that stroke
// 1 + i / 200 leaves.
std::vector<std::vector<unsigned char>> Cells() {
    // All versions are built before any timing and stay in memory, since each row also serves as
    // the base of the row 200 later.
    std::vector<std::vector<unsigned char>> cells;
    for (int i = 0; i < kCells; ++i) {
        if (i < kCellsPerStroke) {
            cells.push_back(bench::PaintedCell(i));
        } else {
            // A version starts as a copy of the same cell one stroke earlier: row 437 copies row
            // 237, then is painted over, so the two differ only by that paint.
            cells.push_back(cells[size_t(i - kCellsPerStroke)]);
            bench::PaintOver(cells.back(), i);
        }
    }
    return cells;
}
// Row 437 is stroke 3 at (17, 1): 437 / 200 = 2, 437 % 20 = 17, and 437 % 200 = 37, 37 / 20 = 1.
// XOf needs no % 200 because 200 is a multiple of 20.
int StrokeOf(int i) { return 1 + i / kCellsPerStroke; }
int XOf(int i) { return i % 20; }
int YOf(int i) { return i % kCellsPerStroke / 20; }

myeventinfo EventOf(int index, int eventClass, int stroke, float para1) {
    myeventinfo ev;
    ev.EventIndex = index;
    ev.EventClass = eventClass;
    ev.StrokeID = stroke;
    ev.Para1 = para1;
    ev.FileName = "";
    return ev;
}

void BM_SaveThread(benchmark::State& state) {
    const std::vector<std::vector<unsigned char>> cells = Cells();
    const bool strokes = state.range(0) != 0;
    // Two events for each of 50 strokes, 100 in all, counted as rows because the store writes them
    // too.
    const int strokeEvents = strokes ? 2 * kCells / kCellsPerStroke : 0;
    const double rows = kCells + kEvents + strokeEvents;
    // Sums only the stretch from the first queued row to the end of the wait, kept apart from the
    // library's own timer for the ratio main prints.
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        pelorin_test::TempDir dir;
        {
            // Scoped so that the store closes while timing is paused and before dir goes.
            CDatabase db(dir.file("bench.pel").c_str(), 8000);
            state.ResumeTiming();
            auto start = Clock::now();
            // One numbering for all events, from 1. With strokes on, each stroke takes 22 (begin,
            // 20 events, end), so stroke 2 begins at 23.
            int index = 0;
            for (int i = 0; i < kCells; ++i) {
                if (strokes && i % kCellsPerStroke == 0) {
                    myeventinfo begin = EventOf(++index, 10, StrokeOf(i), 1.0f);
                    db.SaveEventInfo(&begin);
                }
                // The cast is there because the parameter is not const. The buffers are queued
                // again in later iterations, so their bytes must stay as they are.
                db.SaveCellInfo(const_cast<unsigned char*>(cells[size_t(i)].data()), XOf(i), YOf(i), StrokeOf(i), 1);
                if (i % 10 == 0) {
                    myeventinfo ev = EventOf(++index, 5, StrokeOf(i), static_cast<float>(i));
                    db.SaveEventInfo(&ev);
                }
                // True at i = 199, 399 and so on up to 9999, after the stroke's last cell is
                // queued.
                if (strokes && i % kCellsPerStroke == kCellsPerStroke - 1) {
                    myeventinfo end = EventOf(++index, 11, StrokeOf(i), 1.0f);
                    db.SaveEventInfo(&end);
                }
            }
            // Queueing returns before the rows are written, so without this wait the time would
            // cover the queueing alone.
            db.WaitFinfishSaving();
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] = benchmark::Counter(rows * state.iterations(), benchmark::Counter::kIsRate);
    g_storeRate[strokes ? 1 : 0] = rows * state.iterations() / seconds;
}

void Exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

void BM_PlainSqliteLoop(benchmark::State& state) {
    const std::vector<std::vector<unsigned char>> cells = Cells();
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        pelorin_test::TempDir dir;
        sqlite3* db = nullptr;
        sqlite3_open(dir.file("plain.pel").c_str(), &db);
        Exec(db, "PRAGMA synchronous = OFF");
        Exec(db, "PRAGMA cache_size = 8000");
        // The tables are made untimed, but their upkeep is timed: each cell insert also updates
        // the three indexes and the primary key's own.
        Exec(db,
             "CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,layerID "
             "INTEGER,getData BLOB,PRIMARY KEY(StrokeID,posX,posY));"
             "CREATE index StrokesDataInfoIndex1 on StrokesDataInfo(StrokeID);"
             "CREATE index StrokesDataInfoIndex2 on StrokesDataInfo(layerID);"
             "CREATE index StrokesDataInfoIndex3 on StrokesDataInfo(posX,posY,layerID);"
             "CREATE TABLE EventDataInfo(EventIndex INTEGER,Time Double,EventClass "
             "INTEGER,StrokeID INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 "
             "Double,Para4 Double,Para5 Double,Para6 Double,Para7 Double,Para8 Double,Para9 "
             "Double, FileNameFrom VARCHAR, PRIMARY KEY(EventIndex));");
        sqlite3_stmt* cell = nullptr;
        sqlite3_stmt* event = nullptr;
        kestrum_store::CellEncoder encoder;
        std::vector<unsigned char> blob;
        // Where each cell's newest version stands in its chain.
        std::vector<kestrum_store::CellChainState> chains(kCellsPerStroke);
        state.ResumeTiming();
        auto start = Clock::now();
        // Preparing both statements counts in the time, though it happens once for all rows.
        sqlite3_prepare_v2(db,
                           "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID, "
                           "getData) VALUES(?,?,?,?,?);",
                           -1, &cell, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT OR REPLACE INTO EventDataInfo(EventIndex, Time, EventClass, "
                           "StrokeID , FileName, Para1, Para2, Para3, Para4, Para5, Para6, "
                           "Para7, Para8,Para9, FileNameFrom) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
                           -1, &event, nullptr);
        // One transaction spares a commit for each row.
        Exec(db, "BEGIN");
        for (int i = 0; i < kCells; ++i) {
            sqlite3_bind_int(cell, 1, StrokeOf(i));
            sqlite3_bind_int(cell, 2, XOf(i));
            sqlite3_bind_int(cell, 3, YOf(i));
            sqlite3_bind_int(cell, 4, 1);
            blob.clear();
            kestrum_store::CellChainLink base;
            // The first 200 rows have no earlier version and pass base as constructed. Later ones
            // copy the chain's figures into base before Encode gets the chain's address for the
            // new state.
            kestrum_store::CellChainState& chain = chains[size_t(i % kCellsPerStroke)];
            if (i >= kCellsPerStroke) {
                base.cell = cells[size_t(i - kCellsPerStroke)].data();
                // The previous version always belongs to the stroke just before: row 437 of stroke
                // 3 builds on row 237 of stroke 2.
                base.stroke = StrokeOf(i) - 1;
                base.depth = chain.depth;
                base.keyBytes = chain.keyBytes;
                base.deltaBytes = chain.deltaBytes;
            }
            encoder.Encode(kestrum_store::CellKey{StrokeOf(i), XOf(i), YOf(i)}, cells[size_t(i)].data(), base, blob,
                           &chain);
            // SQLITE_STATIC makes SQLite read blob in place, so blob must not change until the
            // step is done. The next row clears it only after the reset and binds it again before
            // stepping.
            sqlite3_bind_blob(cell, 5, blob.data(), int(blob.size()), SQLITE_STATIC);
            sqlite3_step(cell);
            sqlite3_reset(cell);
            if (i % 10 == 0) {
                sqlite3_bind_int(event, 1, 1 + i / 10);
                sqlite3_bind_double(event, 2, 0.0);
                sqlite3_bind_int(event, 3, 5);
                sqlite3_bind_int(event, 4, StrokeOf(i));
                sqlite3_bind_text(event, 5, "", -1, SQLITE_STATIC);
                sqlite3_bind_double(event, 6, i);
                // Parameters 7 to 14 are Para2 to Para9; Para1 at 6 carries the row number, as in
                // the store's run.
                for (int p = 7; p <= 14; ++p) sqlite3_bind_double(event, p, 0.0);
                sqlite3_bind_text(event, 15, "", -1, SQLITE_STATIC);
                sqlite3_step(event);
                sqlite3_reset(event);
            }
        }
        // Timed, since the rows are in the file only once this is done.
        Exec(db, "COMMIT");
        // Both statements must be finalized before sqlite3_close, which refuses to close a
        // connection that still has any.
        sqlite3_finalize(cell);
        sqlite3_finalize(event);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    const double rows = kCells + kEvents;
    state.counters["rows_per_s"] = benchmark::Counter(rows * state.iterations(), benchmark::Counter::kIsRate);
    g_plainRate = rows * state.iterations() / seconds;
}

}  // namespace

// The argument arrives as state.range(0). Real time is used because the store saves on another
// thread, whose work the calling thread's CPU time would miss.
BENCHMARK(BM_SaveThread)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"strokes"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_PlainSqliteLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A main of its own, because the ratio needs the rates of both benchmarks after they have run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int strokes = 0; strokes < 2; ++strokes)
        if (g_storeRate[strokes] > 0 && g_plainRate > 0)
            std::printf("save thread (strokes:%d) %.0f rows/s, plain loop %.0f rows/s, ratio %.2f\n", strokes,
                        g_storeRate[strokes], g_plainRate, g_storeRate[strokes] / g_plainRate);
    return 0;
}
