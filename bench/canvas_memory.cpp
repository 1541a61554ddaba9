// The memory a canvas keeps for a drawing of 4000 x 3000 pixels of 1, 20 and 100 layers (the
// bottom one a picture over the whole drawing, each other one 8 painted rows across it), opened
// as the window opens a drawing (a 2048 x 2048 display of the view from -1024 to 1024) and then
// painted on: 10 strokes down across the whole drawing on the top layer and 10 on the bottom one.
// Timed: the open, the strokes, the wait for them and the close. Measured in this process, its
// freed memory given back to the system first (malloc_trim), from before the open: the resident
// set's growth (rss_) and the heap's (heap_: what malloc holds in use, mallinfo2) once the
// drawing is shown (open_MiB), right after the strokes while their commits may be in flight
// (painted_MiB), once they are kept (kept_MiB: ZPD_WaitForWrites returned) and after the close
// (closed_MiB); the store's own count of the cells the layers hold in memory (cached_cells,
// cached_MiB at 16 KiB a cell) once kept.
// Baselines in the same run: the same strokes on a blank drawing of one layer, measured the same
// way (blank_rss_kept_MiB, blank_heap_kept_MiB); the drawing's pixels uncompressed (pixels_MiB,
// 4 bytes a pixel of each layer) and its file's size (file_MiB).
// In a folder on this machine's disk (place:0) and on a tmpfs (place:1), each sync as the disk
// makes it (sync_ms:0) and 50 ms slower (sync_ms:50, bench/SlowSync.h). Each drawing is made
// once a program and copied for every case.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "BenchCanvas.h"
#include "BenchPlace.h"
#include "Elapsed.h"
#include "Resident.h"
#include "SlowSync.h"
#include "kestrum/PaintLayer.h"
#include "kestrum/store/CellBufferCache.h"

namespace {

const int kWidth = 4000, kHeight = 3000;  // the drawing, centred on the canvas's origin
const int kLeft = -kWidth / 2, kTop = -kHeight / 2;
const int kRowsPerLayer = 8;
const int kStrokesPerLayer = 10;  // painted on the top and the bottom layer once opened
const double kMiB = 1024.0 * 1024.0;

// What this process holds, in MiB: its resident set, and the heap malloc has in use.
struct Held {
    double rss = 0, heap = 0;
};

Held HeldNow() {
    const struct mallinfo2 m = mallinfo2();
    return Held{bench::ResidentMiB(), double(m.uordblks + m.hblkhd) / kMiB};
}

// What is held now beyond `from`.
Held GrowthSince(const Held& from) {
    const Held now = HeldNow();
    return Held{now.rss - from.rss, now.heap - from.heap};
}

// The bottom layer's picture: a smooth gradient over the whole drawing.
void ImportPicture(bench::Canvas& canvas) {
    std::vector<unsigned char> rgba(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = &rgba[(size_t(y) * kWidth + x) * 4];
            p[0] = uint8_t(x * 255 / kWidth);
            p[1] = uint8_t(y * 255 / kHeight);
            p[2] = uint8_t(128 + (x + y) % 64);
            p[3] = 255;
        }
    ZPD_LayerPaint_ImportImageData(canvas.h, ZPD_Layer_GetActive(canvas.h), rgba.data(), kWidth, kHeight, kLeft, kTop);
}

// Makes the drawing of `layers` layers in the canvas, and closes it.
void MakeDrawing(bench::Canvas& canvas, int layers) {
    ImportPicture(canvas);
    for (int layer = 1; layer < layers; ++layer) {
        ZPD_Layer_Add(canvas.h, ZPD_Layer_GetOrder(canvas.h, ZPD_Layer_GetActive(canvas.h)) + 1);
        for (int row = 0; row < kRowsPerLayer; ++row) {
            const int y = kTop + 100 + row * (kHeight - 200) / kRowsPerLayer + layer * 3;
            canvas.Stroke(kLeft, y, kLeft + kWidth, y, 200, 0x102030u * unsigned(layer % 8 + 1));
        }
    }
    canvas.Close();
}

// The drawing of `layers` layers in a place (the one entered), made once a program: its file,
// closed.
const std::string& MadeDrawing(int layers, bench::Place place) {
    static std::map<std::pair<int, bench::Place>, std::unique_ptr<bench::Canvas>> made;
    std::unique_ptr<bench::Canvas>& drawing = made[{layers, place}];
    if (!drawing) {
        drawing = std::make_unique<bench::Canvas>("made.qvdb");
        MakeDrawing(*drawing, layers);
    }
    return drawing->path;
}

// Strokes down across the whole drawing on the active layer.
void PaintAcross(bench::Canvas& canvas) {
    for (int i = 0; i < kStrokesPerLayer; ++i) {
        const int x = kLeft + 150 + i * (kWidth - 300) / (kStrokesPerLayer - 1);
        canvas.Stroke(x, kTop, x + 300, kTop + kHeight, 150, 0x3060C0u);
    }
}

// The cells the layers' caches hold.
double CachedCells(bench::Canvas& canvas) {
    double cells = 0;
    for (CVirtualLayer* layer : canvas.c()->GetLayers())
        if (CPaintLayer* paint = layer->AsPaintLayer())
            if (paint->GetCellCache() != nullptr) cells += paint->GetCellCache()->CachedCellCount();
    return cells;
}

// The figures of one drawing, opened and painted on.
struct Measured {
    Held open, painted, kept, closed;
    double cachedCells = 0;
    bool opened = false;  // and found sound
};

Measured OpenAndPaint(bench::Canvas& canvas) {
    Measured m;
    malloc_trim(0);
    const Held before = HeldNow();
    canvas.Open();
    if (canvas.h == nullptr) return m;
    m.opened = ZPD_GetDocumentDamage(canvas.h) == 0;
    m.open = GrowthSince(before);
    const int bottom = ZPD_Layer_GetIDWithOrder(canvas.h, 0);
    PaintAcross(canvas);
    ZPD_Layer_SetActive(canvas.h, bottom);
    PaintAcross(canvas);
    canvas.Idle();
    m.painted = GrowthSince(before);
    ZPD_WaitForWrites(canvas.h);
    canvas.Idle();
    m.kept = GrowthSince(before);
    m.cachedCells = CachedCells(canvas);
    canvas.Close();
    malloc_trim(0);
    m.closed = GrowthSince(before);
    return m;
}

void BM_MemoryKept(benchmark::State& state) {
    if (!bench::LibraryReady(state)) return;
    const auto place = bench::EnterPlace(state, bench::Place(state.range(1)));
    if (!place) return;
    const int layers = int(state.range(0));
    const std::string& made = MadeDrawing(layers, bench::Place(state.range(1)));
    bench::Canvas drawing("memory.qvdb");
    drawing.Close();
    std::filesystem::copy_file(made, drawing.path, std::filesystem::copy_options::overwrite_existing);
    bench::Canvas blank("blank.qvdb");
    blank.Close();
    const bench::SlowSyncs slow{std::chrono::milliseconds(state.range(2))};
    for (auto _ : state) {
        const Measured b = OpenAndPaint(blank);
        const auto start = bench::Clock::now();
        const Measured m = OpenAndPaint(drawing);
        state.SetIterationTime(bench::MsSince(start) / 1000.0);
        if (!m.opened || !b.opened) {
            state.SkipWithError("the drawing did not open, or opened damaged");
            break;
        }
        state.counters["rss_open_MiB"] = m.open.rss;
        state.counters["rss_painted_MiB"] = m.painted.rss;
        state.counters["rss_kept_MiB"] = m.kept.rss;
        state.counters["rss_closed_MiB"] = m.closed.rss;
        state.counters["heap_open_MiB"] = m.open.heap;
        state.counters["heap_painted_MiB"] = m.painted.heap;
        state.counters["heap_kept_MiB"] = m.kept.heap;
        state.counters["heap_closed_MiB"] = m.closed.heap;
        state.counters["cached_cells"] = m.cachedCells;
        state.counters["cached_MiB"] = m.cachedCells * CELL_BYTES / kMiB;
        state.counters["blank_rss_kept_MiB"] = b.kept.rss;
        state.counters["blank_heap_kept_MiB"] = b.kept.heap;
    }
    state.counters["pixels_MiB"] = double(layers) * kWidth * kHeight * 4 / kMiB;
    std::error_code ec;
    state.counters["file_MiB"] = double(std::filesystem::file_size(drawing.path, ec)) / kMiB;
}
BENCHMARK(BM_MemoryKept)
    ->ArgsProduct({{1, 20, 100}, {bench::kDisk, bench::kTmpfs}, {0, 50}})
    ->ArgNames({"layers", "place", "sync_ms"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
