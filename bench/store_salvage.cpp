// Opening a damaged drawing of about 150 MB (two layers of 1,150 strokes, each stroke's four cells
// of noise, which does not compress, and its history), the way each route opens it:
//   library_open   the store opening the damaged file in its place (CDatabase): the check, the
//                  salvage of what can be read into a working copy, the copy taking the file's place;
//   copy_export    the copy export a host opens its working copy from (ZPD_CopyDocumentForOpening),
//                  then that copy opened;
// next to the plain baselines measured in the same run:
//   plain_read     one read of the whole damaged file (pread in 1 MB pieces, from the page cache);
//   plain_backup   SQLite's own online backup of the sound drawing into a new file (as many pages
//                  written as the salvage writes).
// The damage sends every route to the salvage: a payload fraction of the header changed (a field
// the check finds damaged) and a leaf of the cells' table in the middle of the file zeroed. Built
// in a tree whose salvage reads through SQLite, the same program gives the figures before the
// salvage read the pages itself. Each figure is the best of its iterations.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Elapsed.h"
#include "PlainBackup.h"
#include "PlainRead.h"
#include "ProgramFolder.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"
#include "tests/support/DrawingPages.h"
#include "tests/support/DrawingRows.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::MsSince;

const drawing_rows::DrawingShape kShape = {2, 1150};

// The sound drawing, made once per program.
const std::string& Drawing() {
    static const std::string path = [] {
        const std::string p = bench::ProgramFolder().file("drawing.qvdb");
        drawing_rows::WriteDrawing(p, kShape, drawing_rows::NoiseCell);
        return p;
    }();
    return path;
}

// The damaged drawing, made once per program from the sound one.
const std::string& Damaged() {
    static const std::string path = [] {
        const std::string p = bench::ProgramFolder().file("damaged.qvdb");
        const std::vector<long long> leaves = drawing_pages::PagesOf(Drawing(), "StrokesDataInfo", "leaf");
        fs::copy_file(Drawing(), p);
        drawing_pages::TurnOverHeaderByte(p, 21);
        drawing_pages::WritePage(p, leaves[leaves.size() / 2],
                                 std::vector<unsigned char>(drawing_pages::PageSize(p), 0));
        return p;
    }();
    return path;
}

// The copy export as this tree declares it: earlier trees take a buffer for the reason too.
template <typename Copy>
int CopyForOpening(Copy copy, const char* source, const char* destination) {
    if constexpr (std::is_invocable_v<Copy, const char*, const char*>) {
        return copy(source, destination);
    } else {
        char reason[256];
        return copy(source, destination, reason, int(sizeof reason));
    }
}

double FileMB(const std::string& path) { return double(fs::file_size(path)) / (1024.0 * 1024.0); }

void Report(benchmark::State& state, double best) {
    state.counters["ms"] = best;
    state.counters["document_MB"] = FileMB(Damaged());
}

// Removes what an open of the damaged file at path leaves beside it.
void RemoveLeftovers(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    for (const fs::directory_entry& e : fs::directory_iterator(bench::ProgramFolder().path())) {
        const std::string other = e.path().filename().string();
        if (other.rfind(name, 0) == 0 || other.rfind("." + name, 0) == 0) fs::remove(e.path());
    }
}

// Times open (the route's whole opening of the damaged drawing, false when it fails) after
// prepare, untimed; the best of the iterations.
void TimeOpens(benchmark::State& state, const std::function<void()>& prepare, const std::function<bool()>& open) {
    double best = 1e30;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        if (!open()) state.SkipWithError("the damaged drawing does not open");
        best = std::min(best, MsSince(start));
    }
    Report(state, best);
}

void BM_LibraryOpen(benchmark::State& state) {
    const std::string path = bench::ProgramFolder().file("library.qvdb");
    TimeOpens(
        state,
        [&] {
            RemoveLeftovers(path);
            fs::copy_file(Damaged(), path);
        },
        [&] { return CDatabase(path.c_str(), 8000).IsOpen(); });
}

void BM_CopyExport(benchmark::State& state) {
    const std::string working = bench::ProgramFolder().file("working.qvdb");
    TimeOpens(
        state, [&] { RemoveLeftovers(working); },
        [&] {
            return CopyForOpening(ZPD_CopyDocumentForOpening, Damaged().c_str(), working.c_str()) == ZPD_COPY_OK &&
                   CDatabase(working.c_str(), 8000).IsOpen();
        });
}

void BM_PlainRead(benchmark::State& state) {
    double best = 1e30;
    for (auto _ : state) best = std::min(best, bench::PlainReadMs(Damaged()));
    Report(state, best);
}

void BM_PlainBackup(benchmark::State& state) {
    const std::string copy = bench::ProgramFolder().file("plain.qvdb");
    double best = 1e30;
    for (auto _ : state) best = std::min(best, bench::PlainBackupMs(Drawing(), copy));
    Report(state, best);
}

}  // namespace

BENCHMARK(BM_PlainRead)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBackup)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryOpen)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyExport)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
