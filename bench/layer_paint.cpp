// A paint layer's two hot paths on the software rasteriser: a whole refresh of 1,024 stored cells
// through the refresh thread's queue into a 2048 x 2048 target (the GL thread draining as fast
// as it can), and the points of a brush stroke painted into the cells, drawn and queued.
#include <benchmark/benchmark.h>

#include "kestrum/Database.h"
#include "kestrum/PaintLayer.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"
#include "zarvolib/zarvoapi.h"

#include "GLFixture.h"
#include "TempDir.h"

#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kSize = 2048;
int g_canvas = 0;

bool Ready(benchmark::State& state) {
    static pelorin_test::HeadlessGL gl;
    if (!gl.ok()) {
        state.SkipWithError(gl.error().c_str());
        return false;
    }
    gl.makeCurrent();
    static bool once = [] {
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        CQVContextInfo::GetCQVContextInfo()->SetCurrentContext(&g_canvas);
        InitMyProgram();
        float mvp[16];
        cMat4OrthographicProjection(mvp, 0, kSize, 0, kSize, -1, 1);
        QVSetShaderMatrix(2, mvp);
        QVSetViewWindowSize(kSize, kSize);
        return true;
    }();
    (void)once;
    return true;
}

qv_layer_info Row(int layerID) {
    qv_layer_info row{};
    row.layerID = layerID;
    row.dOrder = layerID;
    row.bVisible = 1;
    row.nAlpha = 255;
    row.bActive = 1;
    return row;
}

void BM_RefreshOfStoredCells(benchmark::State& state) {
    if (!Ready(state)) return;
    pelorin_test::TempDir dir;
    CDatabase db(dir.file("bench.qvdb").c_str(), 8000);
    std::vector<unsigned char> cell(CELL_BYTES);
    for (int cy = 0; cy < 32; ++cy)
        for (int cx = 0; cx < 32; ++cx) {
            for (int p = 0; p < CELL_BYTES; p += 4) {
                cell[p] = static_cast<unsigned char>(cx * 8);
                cell[p + 1] = static_cast<unsigned char>(cy * 8);
                cell[p + 3] = 255;
            }
            db.SaveCellInfo(cell.data(), cx, cy, 1, 1);
        }
    db.WaitFinfishSaving();
    CDisplayTexture target(kSize, kSize);
    qv_layer_info row = Row(1);
    const ZP_RECT view{0, 0, kSize, kSize};
    CPaintLayer layer(&row, view, &db, nullptr, nullptr, -1);
    for (auto _ : state) {
        layer.SetViewPos(view);
        layer.StartRefresh(true);
        while (layer.UpdateInfoToTexture(&target, true) != LAYER_STATUS_JUST_FINISHED) std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RefreshOfStoredCells)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StrokePoints(benchmark::State& state) {
    if (!Ready(state)) return;
    pelorin_test::TempDir dir;
    CDatabase db(dir.file("bench.qvdb").c_str(), 8000);
    const std::string brushPath = dir.file("round.bru");
    {
        std::ofstream f(brushPath);
        f << "opaque 1.0\nopaque_multiply 1.0\nhardness 0.8\nradius_logarithmic 2.5\ndabs_per_actual_radius 3.0\n";
    }
    Brush* brush = ZP_CreateBrush(nullptr, brushPath.c_str());
    if (brush == nullptr) {
        state.SkipWithError("brush");
        return;
    }
    CDisplayTexture target(kSize, kSize);
    qv_layer_info row = Row(1);
    CPaintLayer layer(&row, ZP_RECT{0, 0, kSize, kSize}, &db, nullptr, nullptr, 0);
    int stroke = 0;
    for (auto _ : state) {
        STROKE_POS_MAP touched;
        layer.BeginOneStroke(++stroke);
        layer.StrokeTo(&target, brush, 0x3050D0, 100, 100 + stroke % 1000, 0.5f, 5.1f, touched);
        for (int i = 1; i <= 100; ++i)
            layer.StrokeTo(&target, brush, 0x3050D0, 100 + 15 * i, 100 + stroke % 1000, 0.5f, 0.008f, touched);
        layer.StrokeTo(&target, brush, 0x3050D0, 1600, 100 + stroke % 1000, 0.5f, -1.0f, touched);
        layer.EndOneStroke();
    }
    db.WaitFinfishSaving();
    state.SetItemsProcessed(state.iterations() * 102);
    ZP_DestroyBursh(nullptr, brush);
}
BENCHMARK(BM_StrokePoints)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
