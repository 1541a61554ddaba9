// What the watch over an open drawing's file costs a write transaction. The store checks, inside
// every write transaction, that no other program committed to the drawing and that it holds only
// its own tables: it reads the count of others' commits (data_version) and the schema cookie, and
// the list of objects and their definitions only when either moved. Measured on a drawing the
// store made: the check alone inside a transaction (as last checked, and the list read again),
// beside a plain prepared statement stepped in the same transaction; and a layer row written
// through the store (a transaction of its own, checked, what it wrote settled for copies), beside
// the same row written on a plain connection in a transaction of its own, unchecked, and with the
// two counts read in it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "TempDir.h"
#include "kestrum/Database.h"
#include "kestrum/DatabaseInternal.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/opening/SchemaWatch.h"

namespace {

qv_layer_info Row(int id, int alpha) { return {id, 0, double(id), 1, 0, 0, alpha, 0, id == 1, 0, 0, 0, 0, 0}; }

// A drawing the store made, of a few layers and cells, closed.
std::string MakeDrawing(const pelorin_test::TempDir& dir) {
    const std::string path = dir.file("watched.qvdb");
    CDatabase db(path.c_str(), 8000);
    for (int id = 1; id <= 8; ++id) {
        qv_layer_info row = Row(id, 255);
        db.UpdateOrCreateLayer(&row);
    }
    std::vector<unsigned char> cell(CELL_BYTES, 7);
    for (int x = 0; x < 64; ++x) db.SaveCellInfo(cell.data(), x, 0, 1, 1);
    db.WaitFinfishSaving();
    return path;
}

// The drawing open as the store opens it (its connection hardened as the store's), in a write
// transaction.
struct OpenInATransaction {
    explicit OpenInATransaction(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        kestrum_opening::HardenConnection(db, kestrum_opening::ConnectionRole::Store);
        sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~OpenInATransaction() {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    sqlite3* db = nullptr;
};

void BM_WatchCookieAsLastChecked(benchmark::State& state) {
    pelorin_test::TempDir dir;
    OpenInATransaction open(MakeDrawing(dir));
    kestrum_opening::SchemaWatch watch(open.db);
    std::string why;
    if (!watch.OnlyOwn(why)) state.SkipWithError(why.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(watch.OnlyOwn(why));
}

void BM_WatchListReadAgain(benchmark::State& state) {
    pelorin_test::TempDir dir;
    OpenInATransaction open(MakeDrawing(dir));
    kestrum_opening::SchemaWatch watch(open.db);
    std::string why;
    for (auto _ : state) {
        watch.Forget();
        benchmark::DoNotOptimize(watch.OnlyOwn(why));
    }
    if (!why.empty()) state.SkipWithError(why.c_str());
}

void BM_WatchBaselinePlainStatementStep(benchmark::State& state) {
    pelorin_test::TempDir dir;
    OpenInATransaction open(MakeDrawing(dir));
    kestrum_store::Statement st(open.db, "PRAGMA user_version");
    for (auto _ : state) {
        benchmark::DoNotOptimize(st.step());
        sqlite3_reset(st.get());
    }
}

void BM_LayerRowThroughTheStoreWatched(benchmark::State& state) {
    pelorin_test::TempDir dir;
    CDatabase db(MakeDrawing(dir).c_str(), 8000);
    int alpha = 0;
    for (auto _ : state) {
        qv_layer_info row = Row(3, alpha++ % 256);
        benchmark::DoNotOptimize(db.UpdateOrCreateLayer(&row));
    }
    if (!db.Writable()) state.SkipWithError("the store stopped writing");
}

// A layer row written on a plain connection in a transaction of its own; with readVersions, the
// count of others' commits and the schema cookie read in it first, as the watch reads them.
void LayerRowPlain(benchmark::State& state, bool readVersions) {
    pelorin_test::TempDir dir;
    const std::string path = MakeDrawing(dir);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    int alpha = 0;
    std::unique_ptr<kestrum_store::Statement> versions[2] = {
        std::make_unique<kestrum_store::Statement>(db, "PRAGMA data_version"),
        std::make_unique<kestrum_store::Statement>(db, "PRAGMA schema_version")};
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; readVersions && i < 2; ++i) {
            benchmark::DoNotOptimize(versions[i]->step());
            sqlite3_reset(versions[i]->get());
        }
        {
            // (prepared for each write, as the store's direct writes are)
            kestrum_store::Statement st(db, kestrum_store::kInsertLayerRow);
            const qv_layer_info row = Row(3, alpha++ % 256);
            st.bindInts({row.layerID, row.layerType});
            st.bindDouble(3, row.dOrder);
            const int rest[] = {row.bVisible, row.nOffsetX, row.nOffsetY, row.nAlpha, row.nMethod, row.bActive,
                                row.bDelete,  row.nLeft,    row.nTop,     row.nWidth, row.nHeight};
            for (int i = 0; i < 11; ++i) st.bindInt(4 + i, rest[i]);
            benchmark::DoNotOptimize(st.step());
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (auto& v : versions) v.reset();
    sqlite3_close_v2(db);
}

void BM_LayerRowPlainTransactionBaseline(benchmark::State& state) { LayerRowPlain(state, false); }

void BM_LayerRowPlainTransactionReadingTheVersions(benchmark::State& state) { LayerRowPlain(state, true); }

}  // namespace

BENCHMARK(BM_WatchCookieAsLastChecked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WatchListReadAgain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WatchBaselinePlainStatementStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerRowThroughTheStoreWatched)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerRowPlainTransactionBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerRowPlainTransactionReadingTheVersions)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
