// What it costs the store to have its writes on the disk: document strokes (bench/BenchCanvas.h,
// mixed:0 one colour at full pressure, mixed:1 random colours at a mouse's pressure) painted and
// waited for through the exports, as a host paints them, in a folder on this machine's disk
// (place:0) and in one on a tmpfs (place:1; bench/BenchPlace.h), each sync made as the disk makes
// it (sync_ms:0) or, where the case has the argument, sync_ms milliseconds slower, as on a slow
// disk (bench/SlowSync.h). The label names the folder and its file system.
//  - BM_StrokeWrites: strokes painted back to back, then ZPD_WaitForWrites: cell rows and strokes
//    per second from the first stroke to the wait's return (and wait_ms, from the last stroke's end
//    to the wait's return: what the writes add after the painting);
//  - BM_StrokeConfirmed: one stroke at a time (the first document stroke again and again), from
//    ZPD_EndOneStroke's return to ZPD_WaitForWrites's return: median, 90th percentile and worst,
//    and the syncs a stroke made;
//  - BM_Close: ZPD_CloseDatabase of a canvas whose strokes were painted and waited for, and the
//    syncs it made.
// Baseline in the same iteration and the same folder: the rows the canvas left in its document
// (every cell version and event, read back once it is closed, with the tables, indexes and page size
// they are in) written again into a fresh file by the plainest SQLite loop (prepared statements,
// one transaction per stroke), with a rollback journal (journal_mode = DELETE) and exclusive
// locking, as the store holds its drawing: once with synchronous = OFF (plain_off_), once with
// synchronous = FULL (plain_full_); its figures are the loop's own (rows per second from the first
// BEGIN to the last COMMIT, one stroke's BEGIN to its COMMIT and the syncs it made, sqlite3_close),
// its syncs as slow as the canvas's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchCanvas.h"
#include "BenchPlace.h"
#include "Elapsed.h"
#include "SlowSync.h"

namespace {

namespace fs = std::filesystem;
using bench::At;
using bench::Clock;
using bench::MsSince;

const int kWriteStrokes = 200;         // BM_StrokeWrites: strokes painted back to back
const int kConfirmedStrokes = 40;      // BM_StrokeConfirmed: strokes, one at a time
const int kCloseStrokes = 100;         // BM_Close: strokes painted before the close
const int kDocumentCachePages = 8000;  // the cache a canvas gives its document
const int kSlowSyncMs = 50;            // sync_ms of the slow disk's cases

// The case's place (its first argument) entered and named in its label; null, with the case
// skipped, where the machine has no such place or no library.
std::unique_ptr<bench::TemporaryFoldersIn> Enter(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return nullptr;
    // What the program's first canvas pays once (the brush package read, the shaders made) is paid
    // by one painted and closed before any case's.
    static const bool warm = [] {
        bench::Canvas canvas("warm-up.qvdb");
        bench::PaintDocumentStrokes(canvas, 20, false);
        bench::PaintDocumentStrokes(canvas, 20, true);
        return canvas.h != nullptr;
    }();
    benchmark::DoNotOptimize(warm);
    return bench::EnterPlace(state, bench::Place(state.range(0)));
}

// A canvas opened in the place entered; null, with the case skipped, when it does not open.
std::unique_ptr<bench::Canvas> OpenCanvas(benchmark::State& state) {
    auto canvas = std::make_unique<bench::Canvas>("durability.qvdb");
    if (canvas->h != nullptr) return canvas;
    char why[512] = "";
    ZPD_GetOpenError(why, sizeof why);
    state.SkipWithError((std::string("the canvas did not open: ") + why).c_str());
    return nullptr;
}

// The rows a canvas left in its closed document, for the plain loop to write again.
struct ValueFree {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using Value = std::unique_ptr<sqlite3_value, ValueFree>;
const char* const kTables[2] = {"StrokesDataInfo", "EventDataInfo"};  // cell versions, events
struct Row {
    int table;  // in kTables
    std::vector<Value> values;
};
struct Written {
    std::vector<std::string> schema;  // the CREATE statements of the two tables and their indexes
    int pageSize = 0;
    int columns[2] = {0, 0};
    std::vector<std::vector<Row>> strokes;  // the rows of each stroke number, cells first
    long long cellRows = 0, cellBytes = 0;
    std::string error;
};

Written ReadBack(const std::string& path) {
    Written w;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        w.error = "the document cannot be read back: " + std::string(sqlite3_errmsg(db));
        sqlite3_close(db);
        return w;
    }
    auto each = [&](const std::string& sql, auto&& row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            w.error = "the document cannot be read back: " + std::string(sqlite3_errmsg(db));
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW) row(st);
        sqlite3_finalize(st);
    };
    each(
        "SELECT sql FROM sqlite_master WHERE tbl_name IN ('StrokesDataInfo', 'EventDataInfo') AND sql NOT NULL "
        "ORDER BY type = 'index'",
        [&](sqlite3_stmt* st) { w.schema.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))); });
    each("PRAGMA page_size", [&](sqlite3_stmt* st) { w.pageSize = sqlite3_column_int(st, 0); });
    std::map<int, std::vector<Row>> byStroke;
    for (int t = 0; t < 2; ++t) {
        int strokeColumn = -1, dataColumn = -1;
        each(std::string("SELECT * FROM ") + kTables[t], [&](sqlite3_stmt* st) {
            const int n = sqlite3_column_count(st);
            if (strokeColumn < 0) {
                w.columns[t] = n;
                for (int c = 0; c < n; ++c) {
                    const std::string name = sqlite3_column_name(st, c);
                    if (name == "StrokeID") strokeColumn = c;
                    if (name == "getData") dataColumn = c;
                }
            }
            Row row{t, {}};
            for (int c = 0; c < n; ++c) row.values.emplace_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
            if (t == 0) {
                ++w.cellRows;
                w.cellBytes += dataColumn < 0 ? 0 : sqlite3_column_bytes(st, dataColumn);
            }
            byStroke[strokeColumn < 0 ? 0 : sqlite3_column_int(st, strokeColumn)].push_back(std::move(row));
        });
    }
    sqlite3_close(db);
    for (auto& stroke : byStroke) w.strokes.push_back(std::move(stroke.second));
    if (w.error.empty() && (w.schema.empty() || w.cellRows == 0)) w.error = "the document holds no cell rows";
    return w;
}

// The plain loop's figures: each stroke's transaction (its BEGIN to its COMMIT), the whole loop,
// and the close.
struct Plain {
    std::vector<double> transactionMs;
    long long syncs = 0;  // made by the transactions
    double seconds = 0.0;
    double closeMs = 0.0;
    std::string error;
};

// Writes the rows into a fresh file at `path`, one transaction per stroke, with synchronous = FULL
// or OFF; the file and its journal are removed afterwards.
Plain WritePlain(const Written& w, const std::string& path, bool full) {
    Plain p;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    auto exec = [&](const std::string& sql) {
        if (p.error.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            p.error = "the plain loop failed: " + std::string(sqlite3_errmsg(db));
    };
    exec("PRAGMA page_size = " + std::to_string(w.pageSize));
    exec("PRAGMA journal_mode = DELETE");
    exec("PRAGMA locking_mode = EXCLUSIVE");
    exec(full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
    exec("PRAGMA cache_size = " + std::to_string(kDocumentCachePages));
    exec("BEGIN");
    for (const std::string& create : w.schema) exec(create);
    exec("COMMIT");
    sqlite3_stmt* insert[2] = {nullptr, nullptr};
    for (int t = 0; t < 2; ++t) {
        std::string sql = std::string("INSERT INTO ") + kTables[t] + " VALUES(?";
        for (int c = 1; c < w.columns[t]; ++c) sql += ",?";
        sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &insert[t], nullptr);
    }
    const auto start = Clock::now();
    const bench::SyncCount synced = bench::SyncsMade();
    for (const std::vector<Row>& stroke : w.strokes) {
        const auto begin = Clock::now();
        exec("BEGIN IMMEDIATE");
        for (const Row& row : stroke) {
            sqlite3_stmt* st = insert[row.table];
            for (size_t c = 0; c < row.values.size(); ++c) sqlite3_bind_value(st, int(c) + 1, row.values[c].get());
            if (sqlite3_step(st) != SQLITE_DONE && p.error.empty())
                p.error = "the plain loop failed: " + std::string(sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
        exec("COMMIT");
        p.transactionMs.push_back(MsSince(begin));
    }
    p.seconds = MsSince(start) / 1000.0;
    p.syncs = bench::SyncsSince(synced).all();
    for (sqlite3_stmt* st : insert) sqlite3_finalize(st);
    const auto closing = Clock::now();
    sqlite3_close(db);
    p.closeMs = MsSince(closing);
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(path + "-journal", ec);
    return p;
}

// The baseline of a canvas: its rows, and their plain writes with synchronous = OFF and FULL.
struct Baseline {
    Written rows;
    Plain off, full;
};

// Closes the canvas and writes its rows by the plain loop beside it; false, with the case
// skipped, when that fails.
bool MeasureBaseline(benchmark::State& state, bench::Canvas& canvas, Baseline& b) {
    canvas.Close();
    b.rows = ReadBack(canvas.path);
    // (a first write, not counted, pays for the rows' first reading and the file's first growth)
    const std::string off = canvas.dir.file("plain-off.db"), full = canvas.dir.file("plain-full.db");
    if (b.rows.error.empty()) b.off = WritePlain(b.rows, off, false);
    if (b.rows.error.empty() && b.off.error.empty()) b.off = WritePlain(b.rows, off, false);
    if (b.rows.error.empty() && b.off.error.empty()) b.full = WritePlain(b.rows, full, true);
    const std::string error = !b.rows.error.empty() ? b.rows.error : !b.off.error.empty() ? b.off.error : b.full.error;
    if (error.empty()) return true;
    state.SkipWithError(error.c_str());
    return false;
}

// A case of strokes in each place with each kind of stroke, one iteration each (a second or so).
void EachPlaceAndKind(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{bench::kDisk, bench::kTmpfs}, {0, 1}})
        ->ArgNames({"place", "mixed"})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

// The case's iterations, in its place (its first argument), each on a canvas of its own, every
// sync made syncMs slower: measure(canvas), which times what it does and may close the canvas,
// then the baseline of what the canvas left, handed to count.
template <class Measure, class Count>
void EachIteration(benchmark::State& state, long long syncMs, Measure&& measure, Count&& count) {
    const auto place = Enter(state);
    if (!place) return;
    const bench::SlowSyncs slow{std::chrono::milliseconds(syncMs)};
    for (auto _ : state) {
        auto canvas = OpenCanvas(state);
        if (!canvas) break;
        measure(*canvas);
        Baseline b;
        if (!MeasureBaseline(state, *canvas, b)) break;
        count(b);
    }
}

void BM_StrokeWrites(benchmark::State& state) {
    double seconds = 0.0, waitMs = 0.0;
    EachIteration(
        state, 0,
        [&](bench::Canvas& canvas) {
            const auto start = Clock::now();
            bench::PaintDocumentStrokes(canvas, kWriteStrokes, state.range(1) != 0);
            const auto painted = Clock::now();
            ZPD_WaitForWrites(canvas.h);
            seconds = MsSince(start) / 1000.0;
            waitMs = MsSince(painted);
            state.SetIterationTime(seconds);
        },
        [&](const Baseline& b) {
            const double rows = double(b.rows.cellRows);
            state.counters["cell_rows"] = rows;
            state.counters["KB_per_row"] = double(b.rows.cellBytes) / rows / 1024.0;
            state.counters["strokes_per_s"] = kWriteStrokes / seconds;
            state.counters["rows_per_s"] = rows / seconds;
            state.counters["wait_ms"] = waitMs;
            state.counters["plain_off_rows_per_s"] = rows / b.off.seconds;
            state.counters["plain_full_rows_per_s"] = rows / b.full.seconds;
        });
}
BENCHMARK(BM_StrokeWrites)->Apply(EachPlaceAndKind);

void BM_StrokeConfirmed(benchmark::State& state) {
    std::vector<double> confirmed;
    long long syncs = 0;
    EachIteration(
        state, state.range(2),
        [&](bench::Canvas& canvas) {
            double total = 0.0;
            const bench::SyncCount synced = bench::SyncsMade();
            for (int i = 0; i < kConfirmedStrokes; ++i) {
                bench::PaintDocumentStrokes(canvas, 1, state.range(1) != 0);
                const auto ended = Clock::now();
                ZPD_WaitForWrites(canvas.h);
                confirmed.push_back(MsSince(ended));
                total += confirmed.back();
            }
            syncs = bench::SyncsSince(synced).all();
            state.SetIterationTime(total / 1000.0);
        },
        [&](const Baseline& b) {
            state.counters["rows_per_stroke"] = double(b.rows.cellRows) / kConfirmedStrokes;
            state.counters["confirmed_ms"] = At(confirmed, 0.5);
            state.counters["confirmed_p90_ms"] = At(confirmed, 0.9);
            state.counters["confirmed_max_ms"] = At(confirmed, 1.0);
            state.counters["plain_off_ms"] = At(b.off.transactionMs, 0.5);
            state.counters["plain_off_p90_ms"] = At(b.off.transactionMs, 0.9);
            state.counters["plain_full_ms"] = At(b.full.transactionMs, 0.5);
            state.counters["plain_full_p90_ms"] = At(b.full.transactionMs, 0.9);
            state.counters["syncs_per_stroke"] = double(syncs) / kConfirmedStrokes;
            state.counters["plain_full_syncs_per_commit"] = double(b.full.syncs) / double(b.full.transactionMs.size());
        });
}
BENCHMARK(BM_StrokeConfirmed)
    ->ArgsProduct({{bench::kDisk, bench::kTmpfs}, {0, 1}, {0, kSlowSyncMs}})
    ->ArgNames({"place", "mixed", "sync_ms"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_Close(benchmark::State& state) {
    std::vector<double> closeMs, closeSyncs, offMs, fullMs;
    EachIteration(
        state, state.range(1),
        [&](bench::Canvas& canvas) {
            bench::PaintDocumentStrokes(canvas, kCloseStrokes, false);
            ZPD_WaitForWrites(canvas.h);
            // as bench::Canvas::Close closes it, the close alone timed
            ZPD_DestroyBursh(canvas.h, canvas.brush);
            canvas.screen.reset();
            const auto start = Clock::now();
            const bench::SyncCount synced = bench::SyncsMade();
            ZPD_CloseDatabase(canvas.h);
            closeMs.push_back(MsSince(start));
            closeSyncs.push_back(double(bench::SyncsSince(synced).all()));
            canvas.h = nullptr;
            state.SetIterationTime(closeMs.back() / 1000.0);
        },
        [&](const Baseline& b) {
            offMs.push_back(b.off.closeMs);
            fullMs.push_back(b.full.closeMs);
        });
    state.counters["close_ms"] = At(closeMs, 0.5);
    state.counters["close_max_ms"] = At(closeMs, 1.0);
    state.counters["close_syncs"] = At(closeSyncs, 0.5);
    state.counters["plain_off_close_ms"] = At(offMs, 0.5);
    state.counters["plain_full_close_ms"] = At(fullMs, 0.5);
}
// (fewer iterations on the slow disk, where each paints its strokes for half a minute)
BENCHMARK(BM_Close)
    ->ArgsProduct({{bench::kDisk, bench::kTmpfs}, {0}})
    ->ArgNames({"place", "sync_ms"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Close)
    ->ArgsProduct({{bench::kDisk, bench::kTmpfs}, {kSlowSyncMs}})
    ->ArgNames({"place", "sync_ms"})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
