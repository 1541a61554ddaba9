// The store writing a drawing where others may put files beside it (a folder all may write, sticky
// or not), whose journal it therefore holds in memory, next to the same drawing in a folder of the
// painter's own, whose journal is a file beside it; each a cell written and committed on its own,
// as strokes are. Next to them, the plain baselines measured in the same run: the same rows
// inserted by SQLite alone, one transaction each, with a rollback journal on the disk
// (plain_journal_file) and in memory (plain_journal_memory). Also what believing the findings a
// working copy holds costs: an open's reading of them (proved by their keyed digest under the
// user's key) next to a plain SELECT of the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchCells.h"
#include "Elapsed.h"
#include "ProgramFolder.h"
#include "kestrum/store/Database.h"
#include "kestrum/opening/Findings.h"

namespace {

const int kCells = 200;

using bench::Clock;
using bench::MsSince;

// A folder of the program's, made once, with the mode given.
std::string Folder(const char* name, mode_t mode) {
    const std::string folder = bench::ProgramFolder().file(name);
    std::filesystem::create_directories(folder);
    chmod(folder.c_str(), mode);
    return folder;
}

void Report(benchmark::State& state, double best) {
    state.counters["ms"] = best;
    state.counters["cells"] = kCells;
}

// kCells cells written through the store into a new drawing in folder, each committed.
void StoreWrites(benchmark::State& state, const std::string& folder) {
    double best = 1e30;
    int round = 0;
    for (auto _ : state) {
        const std::string path = folder + "/drawing-" + std::to_string(++round) + ".qvdb";
        CDatabase db(path.c_str(), 8000);
        if (!db.IsOpen()) state.SkipWithError("the drawing does not open");
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kCells; ++i) {
            std::vector<unsigned char> cell = bench::PaintedCell(i);
            db.SaveCellInfo(cell.data(), i % 40, i / 40, i + 1, 1);
            db.WaitFinfishSaving();
        }
        best = std::min(best, MsSince(start));
        if (!db.Writable()) state.SkipWithError("a write failed");
    }
    Report(state, best);
}

void BM_StoreOwnFolder(benchmark::State& state) { StoreWrites(state, Folder("own", 0700)); }
void BM_StoreStickyFolder(benchmark::State& state) { StoreWrites(state, Folder("sticky", 01777)); }

// The same rows inserted by SQLite alone, one transaction each, with the journal mode given.
void PlainWrites(benchmark::State& state, const char* journalMode) {
    const std::string folder = Folder("plain", 0700);
    double best = 1e30;
    int round = 0;
    for (auto _ : state) {
        const std::string path = folder + "/plain-" + std::to_string(++round) + ".db";
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, (std::string("PRAGMA journal_mode = ") + journalMode).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE cells(x INTEGER, y INTEGER, stroke INTEGER, layer INTEGER, data BLOB)", nullptr,
                     nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO cells VALUES(?, ?, ?, 1, ?)", -1, &insert, nullptr);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kCells; ++i) {
            const std::vector<unsigned char> cell = bench::PaintedCell(i);
            sqlite3_bind_int(insert, 1, i % 40);
            sqlite3_bind_int(insert, 2, i / 40);
            sqlite3_bind_int(insert, 3, i + 1);
            sqlite3_bind_blob(insert, 4, cell.data(), int(cell.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(insert);
        }
        best = std::min(best, MsSince(start));
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    Report(state, best);
}

void BM_PlainJournalFile(benchmark::State& state) { PlainWrites(state, "delete"); }
void BM_PlainJournalMemory(benchmark::State& state) { PlainWrites(state, "memory"); }

// A file holding the findings of a check that left many objects out, stored by the library.
const std::string& FindingsFile() {
    static const std::string path = [] {
        const std::string p = Folder("findings", 0700) + "/copy.qvdb";
        kestrum_opening::CheckFindings found;
        found.fileDamaged = true;
        found.rowsLost = 12;
        for (int i = 0; i < 500; ++i) found.leftOut.push_back({"trigger", "trigger" + std::to_string(i)});
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        kestrum_opening::StoreFindings(db, found);
        sqlite3_close(db);
        return p;
    }();
    return path;
}

void BM_FindingsBelieved(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(FindingsFile().c_str(), &db);
    size_t said = 0;
    for (auto _ : state) {
        kestrum_opening::CheckFindings found;
        kestrum_opening::ReadStoredFindings(db, found);
        // (the first few named, the rest counted)
        said = found.leftOut.size() + size_t(found.leftOutUnnamed);
    }
    sqlite3_close(db);
    if (said != 500) state.SkipWithError("the findings were not believed");
}

void BM_PlainFindingsSelect(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(FindingsFile().c_str(), &db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT finding, type, name, number FROM FileCheckFindings", -1, &select, nullptr);
    for (auto _ : state) {
        size_t bytes = 0;
        while (sqlite3_step(select) == SQLITE_ROW) bytes += size_t(sqlite3_column_bytes(select, 2));
        sqlite3_reset(select);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(BM_StoreOwnFolder)->Name("store_own_folder")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreStickyFolder)->Name("store_sticky_folder")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainJournalFile)->Name("plain_journal_file")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainJournalMemory)->Name("plain_journal_memory")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindingsBelieved)->Name("findings_believed")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFindingsSelect)->Name("plain_findings_select")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
