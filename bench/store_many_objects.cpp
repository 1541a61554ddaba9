// Opening a drawing that carries many objects the store never makes: 10,000, 40,000 and 160,000
// triggers, views, indexes on its table of cells, or tables of names no drawing has, added to a
// small drawing the store wrote (its pages of 1 KiB, so that each index or table takes 1 KiB), the
// way each route opens it:
//   copy_export    the working copy a host opens (ZPD_CopyDocumentForOpening);
//   open_in_place  the store opening the file it is given (CDatabase), check and copy included
//                  (on a fresh copy of the file each time: the open replaces it);
// next to the plain baselines measured in the same run:
//   plain_read     one read of the whole file (pread in 1 MB pieces, from the page cache);
//   sound_copy_export, sound_open_in_place  the same route on a sound drawing of the same size
//                  (cells of noise in place of the objects);
//   list_count, sound_list_count  the count of the list of tables alone (ListOfTables.h), which
//                  every open of a drawing now makes before SQLite reads the file, on the drawing
//                  and on the sound one.
// The figures of one route over the three counts of a kind show whether its time grows with the
// file (a time per MB that stays the same) or faster. Each figure is the best of its iterations.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Elapsed.h"
#include "PlainRead.h"
#include "ProgramFolder.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"
#include "kestrum/opening/Examination.h"
#include "kestrum/opening/ListOfTables.h"
#include "tests/store/OpeningFixtures.h"
#include "tests/support/ManyObjects.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::MsSince;
using many_objects::Kind;

const long long kCounts[] = {10000, 40000, 160000};
const Kind kKinds[] = {Kind::Trigger, Kind::View, Kind::Index, Kind::Table};
const int kIterations = 3;

// The small drawing every fixture starts from, with pages of 1 KiB; made once per program.
const std::string& Base() {
    static const std::string path = [] {
        const std::string p = bench::ProgramFolder().file("base.qvdb");
        opening_test::MakeDrawing(p);
        store_test::RawDb(p).exec("PRAGMA page_size = 1024; VACUUM;");
        return p;
    }();
    return path;
}

std::string FixtureName(Kind kind, long long count) {
    return std::string(many_objects::KindName(kind)) + "-" + std::to_string(count);
}

// The drawing carrying `count` objects of the kind; made once per program.
const std::string& Hostile(Kind kind, long long count) {
    static std::map<std::pair<Kind, long long>, std::string> made;
    auto it = made.find({kind, count});
    if (it != made.end()) return it->second;
    const std::string p = bench::ProgramFolder().file(FixtureName(kind, count) + ".qvdb");
    fs::copy_file(Base(), p);
    many_objects::AddObjects(p, kind, count);
    return made[{kind, count}] = p;
}

// A sound drawing about as large as the file at like: the small drawing with cells of noise added
// (a transaction for each few rounds of measuring how much a cell takes); made once per program.
const std::string& Sound(const std::string& like) {
    static std::map<std::string, std::string> made;
    auto it = made.find(like);
    if (it != made.end()) return it->second;
    const std::string p = like + ".sound";
    fs::copy_file(Base(), p);
    const long long target = static_cast<long long>(fs::file_size(like));
    long long bytesPerCell = 4096, stroke = 1000;
    for (int round = 0; round < 4; ++round) {
        const long long before = static_cast<long long>(fs::file_size(p));
        const long long cells = (target - before) / bytesPerCell;
        if (cells <= target / bytesPerCell / 100) break;
        store_test::RawDb(p).exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                  std::to_string(cells) +
                                  ") INSERT INTO StrokesDataInfo(StrokeID, posX, posY, layerID, getData) "
                                  "SELECT " +
                                  std::to_string(stroke) + " + i, i % 64, i / 64, 1, randomblob(3000) FROM n");
        stroke += cells;
        bytesPerCell = std::max(1LL, (static_cast<long long>(fs::file_size(p)) - before) / cells);
    }
    return made[like] = p;
}

double FileMB(const std::string& path) { return double(fs::file_size(path)) / (1024.0 * 1024.0); }

void Report(benchmark::State& state, const std::string& path, double best) {
    state.counters["ms"] = best;
    state.counters["file_MB"] = FileMB(path);
    state.counters["ms_per_MB"] = best / FileMB(path);
}

void CopyExport(benchmark::State& state, const std::string& path) {
    const std::string copy = path + ".working";
    double best = 1e30;
    for (auto _ : state) {
        fs::remove(copy);
        const Clock::time_point start = Clock::now();
        if (ZPD_CopyDocumentForOpening(path.c_str(), copy.c_str()) != ZPD_COPY_OK)
            state.SkipWithError("the drawing cannot be copied");
        best = std::min(best, MsSince(start));
    }
    Report(state, path, best);
}

void OpenInPlace(benchmark::State& state, const std::string& path) {
    const std::string opened = path + ".opened";
    double best = 1e30;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(opened);
        fs::remove(opened + ".damaged");
        fs::copy_file(path, opened);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        {
            CDatabase db(opened.c_str(), 8000);
            if (!db.IsOpen()) state.SkipWithError("the drawing does not open");
        }
        best = std::min(best, MsSince(start));
    }
    Report(state, path, best);
}

void ListCount(benchmark::State& state, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    double best = 1e30;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(kestrum_opening::CountListOfTables(fd, kestrum_opening::kLongestListOfTables));
        best = std::min(best, MsSince(start));
    }
    ::close(fd);
    Report(state, path, best);
}

void PlainRead(benchmark::State& state, const std::string& path) {
    double best = 1e30;
    for (auto _ : state) best = std::min(best, bench::PlainReadMs(path));
    Report(state, path, best);
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& run) {
    benchmark::RegisterBenchmark(name.c_str(), run)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    for (Kind kind : kKinds)
        for (long long count : kCounts) {
            const std::string name = FixtureName(kind, count);
            const auto hostile = [kind, count] { return Hostile(kind, count); };
            Register("plain_read/" + name, [hostile](benchmark::State& s) { PlainRead(s, hostile()); });
            Register("list_count/" + name, [hostile](benchmark::State& s) { ListCount(s, hostile()); });
            Register("sound_list_count/" + name, [hostile](benchmark::State& s) { ListCount(s, Sound(hostile())); });
            Register("sound_copy_export/" + name, [hostile](benchmark::State& s) { CopyExport(s, Sound(hostile())); });
            Register("copy_export/" + name, [hostile](benchmark::State& s) { CopyExport(s, hostile()); });
            Register("sound_open_in_place/" + name,
                     [hostile](benchmark::State& s) { OpenInPlace(s, Sound(hostile())); });
            Register("open_in_place/" + name, [hostile](benchmark::State& s) { OpenInPlace(s, hostile()); });
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
