// Moving the active flag from one layer row to another: the two row writes in one transaction
// (what the canvas does), against the same two rows written each on its own (what it did
// before, each write its own implicit transaction), on the same kind of document.
#include <benchmark/benchmark.h>

#include "TempDir.h"
#include "kestrum/store/Database.h"

namespace {

qv_layer_info Row(int id, int active) { return {id, 0, double(id), 1, 0, 0, 255, 0, active, 0, 0, 0, 0, 0}; }

void MoveActiveFlag(benchmark::State& state, bool oneTransaction) {
    pelorin_test::TempDir dir;
    CDatabase db(dir.file("layers.pel").c_str(), 8000);
    for (int id = 1; id <= 8; ++id) {
        qv_layer_info row = Row(id, id == 1);
        db.UpdateOrCreateLayer(&row);
    }
    int active = 1;
    for (auto _ : state) {
        const int next = active % 8 + 1;
        qv_layer_info from = Row(active, 0), to = Row(next, 1);
        if (oneTransaction) {
            CDatabase::LayerRowsTransaction rows(&db);
            db.UpdateOrCreateLayer(&from);
            db.UpdateOrCreateLayer(&to);
        } else {
            db.UpdateOrCreateLayer(&from);
            db.UpdateOrCreateLayer(&to);
        }
        active = next;
    }
}

void BM_ActiveFlagOneTransaction(benchmark::State& state) { MoveActiveFlag(state, true); }
void BM_ActiveFlagTwoWritesBaseline(benchmark::State& state) { MoveActiveFlag(state, false); }

}  // namespace

BENCHMARK(BM_ActiveFlagOneTransaction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActiveFlagTwoWritesBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
