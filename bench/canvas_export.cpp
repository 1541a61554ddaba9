// Export of the whole drawing (background and three painted layers) on the software rasteriser,
// through ZPD_ExportAllToImageBuf as a host calls it, with a 2048 x 2048 display:
//  - a drawing of about 1800 pixels exported at 2048 x 2048 (one patch at full size);
//  - a drawing of about 7800 pixels exported at 8192 x 8192 (16 patches at full size);
//  - the same large drawing exported at 2048 x 2048 (one patch, scaled down).
// Counters: megapixels delivered per second and the number of display-sized patches rendered.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "GLFixture.h"
#include "TempDir.h"
#include "kestrum/PaintCanvas.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

namespace {

constexpr int kDisplay = 2048;
constexpr int kBlock = 256;

bool Ready(benchmark::State& state) {
    if (!bench::GLReady(state)) return false;
    static bool once = [] {
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        return true;
    }();
    (void)once;
    return true;
}

// A document with three paint layers, each holding a 4 x 4 grid of opaque 256-pixel blocks
// spread over span x span canvas pixels from the origin (shifted per layer).
struct Drawing {
    pelorin_test::TempDir dir;
    CanvasHandle h = nullptr;

    explicit Drawing(int span) {
        h = ZPD_OpenDatabaseAndTable2(dir.file("export.qvdb").c_str(), nullptr, -1024, -1024, 2048, 2048, kDisplay,
                                      kDisplay);
        std::vector<unsigned char> block(size_t(kBlock) * kBlock * 4);
        for (int layer = 0; layer < 3; ++layer) {
            if (layer > 0) ZPD_Layer_Add(h, layer);
            const int id = ZPD_Layer_GetActive(h);
            for (size_t i = 0; i < block.size(); i += 4) {
                block[i] = static_cast<unsigned char>(60 * layer + i / 4 % 200);
                block[i + 1] = static_cast<unsigned char>(i / 1024 % 256);
                block[i + 2] = static_cast<unsigned char>(200 - 50 * layer);
                block[i + 3] = 255;
            }
            const int step = (span - kBlock) / 3;
            for (int gy = 0; gy < 4; ++gy)
                for (int gx = 0; gx < 4; ++gx)
                    ZPD_LayerPaint_ImportImageData(h, id, block.data(), kBlock, kBlock, gx * step + layer * 17,
                                                   gy * step + layer * 23);
        }
        Idle();
    }
    ~Drawing() { ZPD_CloseDatabase(h); }
    CPaintCanvas* c() const { return static_cast<CPaintCanvas*>(h->canvas); }
    void Idle() {
        float mvp[16];
        cMat4OrthographicProjection(mvp, 0, kDisplay, 0, kDisplay, -1, 1);
        while (c()->GetRefreshStatus() != REFRESH_STATUS_IDLE) {
            for (int k = 0; k < 3; ++k) ZPD_Set_GLShaderMatrix(h, k, mvp);
            ZPD_Set_ViewWindowSize(h, kDisplay, kDisplay);
            ZPD_CanvasDisplayPrepare(h);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// range(0): the export's side; range(1): the drawing's span in canvas pixels.
void BM_ExportAll(benchmark::State& state) {
    if (!Ready(state)) return;
    const int side = int(state.range(0));
    Drawing drawing(int(state.range(1)));
    std::vector<unsigned char> out(size_t(side) * side * 4);
    int w = 0, h = 0;
    for (auto _ : state) {
        w = h = side;
        if (ZPD_ExportAllToImageBuf(drawing.h, out.data(), &w, &h) != 0) {
            state.SkipWithError("export refused");
            return;
        }
        state.PauseTiming();
        drawing.Idle();  // the refresh the export starts afterwards belongs to the screen
        state.ResumeTiming();
    }
    state.counters["width"] = w;
    state.counters["height"] = h;
    state.counters["patches"] = double((w + kDisplay - 1) / kDisplay) * double((h + kDisplay - 1) / kDisplay);
    state.counters["MPix_per_s"] =
        benchmark::Counter(double(w) * h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportAll)
    ->Args({2048, 1800})
    ->Args({8192, 7800})
    ->Args({2048, 7800})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
