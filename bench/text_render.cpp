// Re-rendering a text layer of 500 characters on llvmpipe: along the path with outlined edges,
// with filled edges, and in straight wrapped lines.
#include "kestrum/store/Database.h"
#include "kestrum/common/DrawingTextFormat.h"
#include "kestrum/kestrum_gl/RenderFont.h"
#include "kestrum/TextLayer.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

#include "GLFixture.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string FiveHundredCharacters() {
    const std::string words = "The quick brown fox jumps over the lazy dog. ";
    std::string text;
    while (text.size() < 500) text += words;
    text.resize(500);
    return text;
}

// mode 0: path with outlined edges, 1: path with filled edges, 2: straight lines.
void BM_TextLayerRefresh(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    SetResourceDirectory(PELORIN_RESOURCE_DIR);
    int canvas = 0;
    CQVContextInfo::GetCQVContextInfo()->SetCurrentContext(&canvas);
    {
        pelorin_test::TempDir dir;
        CDatabase db(dir.file("bench.qvdb").c_str(), 8000);
        CDisplayTexture target(2048, 2048);
        const ZP_RECT view = {0, 0, 2048, 2048};
        qv_layer_info row = {5, 1, 1.0, 1, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
        CTextLayer layer(&row, view, &db, nullptr, nullptr, -1);
        layer.SetFont(kFont, 24, 0);
        layer.SetText(FiveHundredCharacters());

        DRAWING_TEXT_FORMAT f;
        InitTextFormat(&f);
        const int mode = int(state.range(0));
        f.TxtMode = mode == 2 ? 1 : 0;
        f.LineW = 1800;
        f.bEdge = mode == 2 ? 0 : 1;
        f.bEFilled = mode == 1 ? 1 : 0;
        f.EScale = 64.0f;
        // A wide S-curve, long enough for all 500 characters (parts of it run outside the target).
        f.BPx0 = 20, f.BPy0 = 1000, f.BPx1 = 6000, f.BPy1 = -3000, f.BPx2 = -4000, f.BPy2 = 5000;
        f.BPx3 = 2020, f.BPy3 = 1000;
        layer.SetDrawingTextFormat(&f, true);
        if (f.TxtMode != 1) {  // how many of the characters the path holds
            CRenderFont font;
            font.Init(kFont, 24, 0);
            qvpoint path[4] = {{f.BPx0, f.BPy0}, {f.BPx1, f.BPy1}, {f.BPx2, f.BPy2}, {f.BPx3, f.BPy3}};
            std::vector<CHARACTER_INFO> placed;
            GetPathPoints(path, UTF8toWchar(FiveHundredCharacters().c_str()), placed, TEXT_ALIGN_LEFT, f.Spacing,
                          font.GetTextureFont());
            state.counters["placed"] = double(placed.size());
        }

        // The first drawing builds the glyphs and their textures; the figure is for drawing again.
        layer.StartRefresh(false);
        layer.UpdateInfoToTexture(&target, true);
        glFinish();

        for (auto _ : state) {
            target.ClearFBO(0, 0, 0, 0, nullptr);
            layer.StartRefresh(false);
            layer.UpdateInfoToTexture(&target, true);
            glFinish();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * 500);
    }
    CQVContextInfo::GetCQVContextInfo()->FreeAll(&canvas);
}

BENCHMARK(BM_TextLayerRefresh)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
