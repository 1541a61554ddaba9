// Applying a transform to a layer through the canvas, on the software rasteriser: a 30-degree
// rotation about the layer's centre of a paint layer of 1,024 full cells (2048 x 2048 pixels),
// resampled into new cell versions as one recorded stroke. Each iteration starts from the same
// layer: the transform is undone (and the redo branch dropped) outside the timed part, and one
// round runs untimed before the first.
//  - BM_ApplyTransformRotate30: the canvas operation itself (cells queued for saving);
//  - BM_ApplyTransformRotate30Saved: the same plus the wait until the document has written them.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "TempDir.h"
#include "kestrum/PaintCanvas.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

namespace {

constexpr int kDisplay = 1024;
constexpr int kSide = 2048;  // 32 x 32 cells

bool Ready(benchmark::State& state) { return bench::LibraryReady(state); }

void Run(benchmark::State& state, bool waitSaved) {
    if (!Ready(state)) return;
    pelorin_test::TempDir dir;
    CanvasHandle h =
        ZPD_OpenDatabaseAndTable2(dir.file("t.qvdb").c_str(), nullptr, -1024, -1024, 2048, 2048, kDisplay, kDisplay);
    CPaintCanvas* canvas = static_cast<CPaintCanvas*>(h->canvas);
    void* brush = ZPD_CreateBrushFromPackage(h, "brush_1.bru");

    // An opaque picture with structure in every cell, placed over cells (-16, -16) to (15, 15).
    std::vector<unsigned char> rgba(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            unsigned char* p = &rgba[(size_t(y) * kSide + x) * 4];
            p[0] = (unsigned char)(x * 7);
            p[1] = (unsigned char)(y * 3);
            p[2] = (unsigned char)((x ^ y) & 0xFF);
            p[3] = 255;
        }
    const int layer = ZPD_Layer_GetActive(h);
    ZPD_LayerPaint_ImportImageData(h, layer, rgba.data(), kSide, kSide, -kSide / 2, -kSide / 2);
    canvas->GetDatabase()->WaitFinfishSaving();
    canvas->WaitRefreshedOnly();

    const float angle = 30.0f * float(M_PI) / 180.0f;
    QVAffineTransform t =
        QVAffineTransformMake(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0.0f, 0.0f);
    auto undo = [&] {
        canvas->GetDatabase()->WaitFinfishSaving();
        canvas->WaitRefreshedOnly();
        ZPD_UndoStroke(h);
        canvas->setPaintingStatus(PAINTING_STATUS_PAINTING);  // drop the undone transform
        canvas->GetDatabase()->WaitFinfishSaving();
        canvas->WaitRefreshedOnly();
    };
    // One untimed round first: the canvas's first batched cell draw creates its atlas texture
    // and has the rasteriser compile the draw (some 150-250 ms once per canvas).
    canvas->setPaintingStatus(PAINTING_STATUS_PAINTING);
    canvas->Layer_ApplyTransform(layer, t);
    undo();
    for (auto _ : state) {
        canvas->setPaintingStatus(PAINTING_STATUS_PAINTING);  // the export's first step
        canvas->Layer_ApplyTransform(layer, t);
        if (waitSaved) canvas->GetDatabase()->WaitFinfishSaving();
        state.PauseTiming();
        undo();
        state.ResumeTiming();
    }
    ZPD_DestroyBursh(h, brush);
    ZPD_CloseDatabase(h);
}

void BM_ApplyTransformRotate30(benchmark::State& state) { Run(state, false); }
void BM_ApplyTransformRotate30Saved(benchmark::State& state) { Run(state, true); }

}  // namespace

BENCHMARK(BM_ApplyTransformRotate30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ApplyTransformRotate30Saved)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
