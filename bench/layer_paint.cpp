// A paint layer's hot paths on the software rasteriser:
//  - drawing 1,024 cells into a 2048 x 2048 target and the thumbnail: batched:0 draws them one
//    at a time (each upload waiting for the previous draw; how every cell used to be drawn),
//    batched:1 collects them into one batch, as a refresh drain and a stroke point now do;
//  - a whole refresh of 1,024 stored cells through the refresh thread's queue (cells already
//    cached, the GL thread draining as fast as it can), and the same with the cells read from
//    the document;
//  - the points of brush strokes painted into the cells, drawn and queued to the store, with the
//    median and 90th percentile of one point.
// Counters: us_per_cell, ms_total, us_per_point_p50 and us_per_point_p90.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "kestrum/store/Database.h"
#include "kestrum/PaintLayer.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"
#include "zarvolib/zarvoapi.h"

#include "GLFixture.h"
#include "TempDir.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kSize = 2048;
int g_canvas = 0;

bool Ready(benchmark::State& state) {
    if (!bench::GLReady(state)) return false;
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

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

constexpr int kCellsPerSide = 32;  // 1,024 cells covering the 2048 x 2048 view
constexpr int kCells = kCellsPerSide * kCellsPerSide;

std::vector<unsigned char> PatternCell(int cx, int cy) {
    std::vector<unsigned char> cell(CELL_BYTES);
    for (int p = 0; p < CELL_BYTES; p += 4) {
        cell[p] = static_cast<unsigned char>(cx * 8);
        cell[p + 1] = static_cast<unsigned char>(cy * 8);
        cell[p + 3] = 255;
    }
    return cell;
}

void StoreCells(CDatabase& db) {
    for (int cy = 0; cy < kCellsPerSide; ++cy)
        for (int cx = 0; cx < kCellsPerSide; ++cx) db.SaveCellInfo(PatternCell(cx, cy).data(), cx, cy, 1, 1);
    db.WaitFinfishSaving();
}

// batched 0: every cell drawn at once (upload, draw into the thumbnail, draw into the target);
// batched 1: the same cells collected and drawn as one batch. alpha: the layer's opacity (a
// layer below 255, like the selection mask, draws through the opacity uniform).
void BM_CellDraws(benchmark::State& state) {
    if (!Ready(state)) return;
    const bool batched = state.range(0) != 0;
    pelorin_test::TempDir dir;
    CDatabase db(dir.file("bench.qvdb").c_str(), 8000);
    CDisplayTexture target(kSize, kSize);
    qv_layer_info row = Row(1);
    row.nAlpha = int(state.range(1));
    CPaintLayer layer(&row, ZP_RECT{0, 0, kSize, kSize}, &db, nullptr, nullptr, 0);
    std::vector<std::vector<unsigned char>> cells;
    for (int i = 0; i < kCells; ++i) cells.push_back(PatternCell(i % kCellsPerSide, i / kCellsPerSide));
    auto drawAll = [&] {
        if (batched) layer.BeginCellDraws();
        for (int i = 0; i < kCells; ++i)
            layer.UpdateCell(&target, i % kCellsPerSide, i / kCellsPerSide, cells[size_t(i)].data(), true);
        if (batched) layer.EndCellDraws();
        glFinish();
    };
    drawAll();  // first use: GL objects and buffers are made
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        drawAll();
        total += Micros(Clock::now() - t0);
    }
    state.SetItemsProcessed(state.iterations() * kCells);
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ms_total"] = total / n / 1000.0;
    state.counters["us_per_cell"] = total / n / kCells;
}
BENCHMARK(BM_CellDraws)
    ->Args({0, 255})
    ->Args({1, 255})
    ->Args({0, 128})
    ->Args({1, 128})
    ->ArgNames({"batched", "alpha"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arg 0: the cells are in the layer's cache (an active layer's refresh after the first);
// arg 1: every refresh reads them from the document.
void BM_RefreshOfStoredCells(benchmark::State& state) {
    if (!Ready(state)) return;
    const bool cold = state.range(0) != 0;
    pelorin_test::TempDir dir;
    CDatabase db(dir.file("bench.qvdb").c_str(), 8000);
    StoreCells(db);
    CDisplayTexture target(kSize, kSize);
    qv_layer_info row = Row(1);
    row.bActive = cold ? 0 : 1;  // only the active layer keeps its cells between refreshes
    const ZP_RECT view{0, 0, kSize, kSize};
    CPaintLayer layer(&row, view, &db, nullptr, nullptr, -1);
    auto refresh = [&] {
        layer.SetViewPos(view);
        layer.StartRefresh(true);
        while (layer.UpdateInfoToTexture(&target, true) != LAYER_STATUS_JUST_FINISHED) std::this_thread::yield();
    };
    refresh();  // fills the cache of the active layer
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        refresh();
        glFinish();
        total += Micros(Clock::now() - t0);
    }
    state.SetItemsProcessed(state.iterations() * kCells);
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ms_total"] = total / n / 1000.0;
    state.counters["us_per_cell"] = total / n / kCells;
}
BENCHMARK(BM_RefreshOfStoredCells)->Arg(0)->Arg(1)->ArgNames({"cold"})->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: the brush radius in pixels. Each stroke is 102 points, 15 px apart, on a fresh row.
void BM_StrokePoints(benchmark::State& state) {
    if (!Ready(state)) return;
    const int radius = int(state.range(0));
    pelorin_test::TempDir dir;
    CDatabase db(dir.file("bench.qvdb").c_str(), 8000);
    const std::string brushPath = dir.file("round.bru");
    {
        std::ofstream f(brushPath);
        f << "opaque 1.0\nopaque_multiply 1.0\nhardness 0.8\nradius_logarithmic " << std::log(double(radius))
          << "\ndabs_per_actual_radius 3.0\n";
    }
    Brush* brush = ZP_CreateBrush(nullptr, brushPath.c_str());
    if (brush == nullptr) {
        state.SkipWithError("brush");
        return;
    }
    CDisplayTexture target(kSize, kSize);
    qv_layer_info row = Row(1);
    CPaintLayer layer(&row, ZP_RECT{0, 0, kSize, kSize}, &db, nullptr, nullptr, 0);
    std::vector<double> points;
    int stroke = 0;
    for (auto _ : state) {
        STROKE_POS_MAP touched;
        const int y = 100 + (stroke * 37) % 1800;
        layer.BeginOneStroke(++stroke);
        for (int i = 0; i <= 101; ++i) {
            const float interval = i == 0 ? 5.1f : i == 101 ? -1.0f : 0.008f;
            const auto t0 = Clock::now();
            layer.StrokeTo(&target, brush, 0x3050D0, 100 + 15 * std::min(i, 100), y, 0.5f, interval, touched);
            points.push_back(Micros(Clock::now() - t0));
        }
        layer.EndOneStroke();
    }
    glFinish();
    db.WaitFinfishSaving();
    state.SetItemsProcessed(state.iterations() * 102);
    std::sort(points.begin(), points.end());
    if (!points.empty()) {
        state.counters["us_per_point_p50"] = points[points.size() / 2];
        state.counters["us_per_point_p90"] = points[points.size() * 9 / 10];
    }
    ZP_DestroyBursh(nullptr, brush);
}
BENCHMARK(BM_StrokePoints)->Arg(12)->Arg(30)->ArgNames({"radius"})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
