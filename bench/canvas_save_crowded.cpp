// Saves into a crowded folder: CDatabase::CopyTo of a small document (kSaves saves) into a
// sticky folder where another user has planted kPlanted entries named as the private folders of
// saves to the target are (".drawing.qvdb.<16 hex digits>.save", half of them empty folders of
// theirs, half files), against the same saves into an empty sticky folder in the same run: the
// milliseconds per save in each, and their ratio. A save's cost should not grow with what others
// put beside the target. Run as root, the entries are another user's; otherwise they are the
// process's own user's, which no save takes for its own leftovers either.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../tests/store/StoreTestUtil.h"
#include "Elapsed.h"
#include "EnvSetting.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPlanted = 150000;
constexpr int kSaves = 20;
constexpr int kDocumentCells = 64;
const char kTargetName[] = "drawing.qvdb";

// kPlanted entries named as private folders of saves to the target, in folder.
void Plant(const fs::path& folder) {
    const auto plant = [&] {
        for (int i = 0; i < kPlanted; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, ".%s.%016llx.save", kTargetName, 0x1000000000000000ULL + unsigned(i));
            const fs::path entry = folder / name;
            if (i % 2 == 0) {
                ::mkdir(entry.c_str(), 0700);
            } else {
                ::close(::open(entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            }
        }
    };
    if (pelorin_test::RunsAsRoot()) {
        pelorin_test::RunAsUser(pelorin_test::kAnotherUser, pelorin_test::kAnotherUser, plant);
    } else {
        plant();
    }
}

// Milliseconds per save of db into folder, on average over kSaves saves.
double MsPerSave(CDatabase& db, const fs::path& folder, benchmark::State& state) {
    const std::string target = (folder / kTargetName).string();
    const auto start = bench::Clock::now();
    for (int i = 0; i < kSaves; ++i)
        if (db.CopyTo(target.c_str()) != ZPD_COPY_OK) state.SkipWithError("a save failed");
    return bench::MsSince(start) / kSaves;
}

void BM_SavesBesidePlantedEntries(benchmark::State& state) {
    for (auto _ : state) {
        pelorin_test::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const pelorin_test::EnvSetting records("XDG_STATE_HOME", (dir.path() / "state").c_str());
        const fs::path crowded = dir.path() / "crowded";
        const fs::path empty = dir.path() / "empty";
        for (const fs::path& folder : {crowded, empty}) {
            fs::create_directory(folder);
            ::chmod(folder.c_str(), 01777);
        }
        Plant(crowded);
        CDatabase db((dir.path() / "doc.qvdb").c_str(), 8000);
        for (int i = 0; i < kDocumentCells; ++i) {
            auto cell = store_test::Cell(static_cast<unsigned char>(i));
            db.SaveCellInfo(cell.data(), i, 0, 1, 1);
        }
        db.WaitFinfishSaving();
        // (one save into each first, so that neither pays for what the first save makes)
        MsPerSave(db, empty, state);
        MsPerSave(db, crowded, state);
        const double plain = MsPerSave(db, empty, state);
        const double beside = MsPerSave(db, crowded, state);
        state.counters["planted"] = kPlanted;
        state.counters["saves"] = kSaves;
        state.counters["crowded_ms_per_save"] = beside;
        state.counters["empty_ms_per_save"] = plain;
        state.counters["crowded_over_empty"] = beside / plain;
    }
}
BENCHMARK(BM_SavesBesidePlantedEntries)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
