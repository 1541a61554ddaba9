// Compositing cost of the display side on the software rasteriser: a full 2048 x 2048 blended
// quad through a render target and the default filter program, a clear, and a layer refresh of
// 1,024 cells (64 x 64 RGBA each) streamed one by one into a render target, against uploading
// the same bytes with one glTexSubImage2D.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/CellBatch.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

#include "GLFixture.h"

#include <memory>
#include <vector>

namespace {

constexpr int kSize = 2048;
constexpr int kCell = 64;
constexpr int kCells = (kSize / kCell) * (kSize / kCell);  // 1,024

int g_canvas = 0;

bool Ready(benchmark::State& state) {
    if (!bench::GLReady(state)) return false;
    static bool once = [] {
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        CQVContextInfo::GetCQVContextInfo()->SetCurrentContext(&g_canvas);
        float mvp[16];
        cMat4OrthographicProjection(mvp, 0, kSize, 0, kSize, -1, 1);
        QVSetShaderMatrix(2, mvp);
        QVSetViewWindowSize(kSize, kSize);
        return true;
    }();
    (void)once;
    return true;
}

std::vector<unsigned char> Pattern(size_t bytes) {
    std::vector<unsigned char> px(bytes);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = (unsigned char)(i >> 4);
        px[i + 1] = (unsigned char)(i >> 12);
        px[i + 2] = 0x40;
        px[i + 3] = 0xFF;
    }
    return px;
}

void BM_BlendedQuadThroughTarget(benchmark::State& state) {
    if (!Ready(state)) return;
    CDisplayTexture target(kSize, kSize);
    CDisplayTexture source(kSize, kSize);
    target.ClearFBO(0, 0, 0, 0, nullptr);
    source.ClearFBO(40, 20, 10, 128, nullptr);
    for (auto _ : state) {
        target.UpdateTextureToFBOInRect(&source, 0, 0, kSize, kSize, 1, 1, true, nullptr);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_BlendedQuadThroughTarget)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClearTarget(benchmark::State& state) {
    if (!Ready(state)) return;
    CDisplayTexture target(kSize, kSize);
    for (auto _ : state) {
        target.ClearFBO(0, 0, 0, 0, nullptr);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_ClearTarget)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a layer refresh does on the GL thread: each cell is uploaded into the 64 x 64 cell
// texture and drawn into its place in the layer's render target, replacing what was there.
void BM_StreamCellsIntoTarget(benchmark::State& state) {
    if (!Ready(state)) return;
    CDisplayTexture target(kSize, kSize);
    CTexture2D cell(kCell, kCell);
    std::vector<unsigned char> cells = Pattern(size_t(kCells) * kCell * kCell * 4);
    for (auto _ : state) {
        for (int i = 0; i < kCells; ++i) {
            const int cx = i % (kSize / kCell), cy = i / (kSize / kCell);
            cell.UpdateData(&cells[size_t(i) * kCell * kCell * 4], kCell, kCell);
            target.UpdateTextureToFBOInRect(&cell, float(cx * kCell), float(cy * kCell), kCell, kCell, 1, 1, false);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
    state.SetBytesProcessed(state.iterations() * int64_t(cells.size()));
    state.counters["us_per_cell"] =
        benchmark::Counter(double(state.iterations()) * kCells,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_StreamCellsIntoTarget)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same refresh through a cell batch: the cells packed into one atlas, one upload, one draw.
// state.range(0): the cell's side in the target, in pixels: 64 lands 1:1 (written straight into
// the target's texture), 48 is a zoomed-out view (packed into the atlas and drawn once).
void BM_StreamCellsBatched(benchmark::State& state) {
    if (!Ready(state)) return;
    const float side = float(state.range(0));
    CDisplayTexture target(kSize, kSize);
    CCellBatch batch;
    std::vector<unsigned char> cells = Pattern(size_t(kCells) * kCell * kCell * 4);
    for (auto _ : state) {
        for (int i = 0; i < kCells; ++i) {
            const int cx = i % (kSize / kCell), cy = i / (kSize / kCell);
            batch.Add(&cells[size_t(i) * kCell * kCell * 4], QVRectMake(cx * side, cy * side, side, side));
        }
        batch.Flush(&target, false);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
    state.SetBytesProcessed(state.iterations() * int64_t(cells.size()));
    state.counters["us_per_cell"] =
        benchmark::Counter(double(state.iterations()) * kCells,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_StreamCellsBatched)->Arg(64)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes in one upload: the floor a cell refresh is measured against.
void BM_SingleUploadOfTheSameBytes(benchmark::State& state) {
    if (!Ready(state)) return;
    CTexture2D texture(kSize, kSize);
    std::vector<unsigned char> bytes = Pattern(size_t(kSize) * kSize * 4);
    for (auto _ : state) {
        cGLBindTexture2D(texture.GetName());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_SingleUploadOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
