// Dab throughput of the brush engine at radius 2, 20 and 400, against what the bytes alone cost:
// a plain blend loop over the same number of pixels and a memcpy of them. Every loop is timed by
// the processor time of its own thread (the Time column, MP/s and dabs/s alike), so that the
// ratio counters are exactly the ratios of the throughputs shown: vs_blend compares a run with
// the plain blend of the same radius (1.0 = as fast as the loop), vs_kernel the whole engine with
// its own kernel (the tiled surface alone) painting the very same dabs in the same iterations.
//
// Also the cost of one input point of a 30-pixel brush through the whole internal interface
// (smoothing, dab engine, tiles borrowed from a layer cell cache).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/Database.h"
#include "zarvolib/BrushFileParse.h"
#include "zarvolib/brush.h"
#include "zarvolib/tiledsurface.h"
#include "zarvolib/zarvoapi.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

int DabsFor(int radius) { return radius <= 2 ? 100000 : radius <= 20 ? 10000 : 100; }

double DabPixels(int radius) { return kPi * radius * radius; }

// Processor seconds the calling thread has used.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Measured megapixels per second of the plain blend, by radius, for the ratio counters.
std::map<int, double>& PlainRate() {
    static std::map<int, double> rates;
    return rates;
}

// Sets the counters of a run whose passes took `seconds` in all, each pass `pixels` pixels in
// `dabs` dabs (none for the loops without dabs), and its ratio to the plain blend of the same
// radius; the megapixels per second.
double Report(benchmark::State& state, int radius, double seconds, double pixels, double dabs) {
    const double passes = static_cast<double>(state.iterations());
    const double rate = seconds > 0.0 ? pixels * passes / seconds / 1e6 : 0.0;
    state.counters["MP/s"] = rate;
    if (dabs > 0.0) state.counters["dabs/s"] = seconds > 0.0 ? dabs * passes / seconds : 0.0;
    auto plain = PlainRate().find(radius);
    if (plain != PlainRate().end() && plain->second > 0.0) state.counters["vs_blend"] = rate / plain->second;
    return rate;
}

// The counters of the plain blend itself, the baseline of vs_blend.
double ReportPlain(benchmark::State& state, double seconds, double pixels) {
    const double rate = seconds > 0.0 ? pixels * static_cast<double>(state.iterations()) / seconds / 1e6 : 0.0;
    state.counters["MP/s"] = rate;
    return rate;
}

// A layer cell cache in a private document; cells stay cached once touched.
struct Layer {
    pelorin_test::TempDir dir;
    std::unique_ptr<CDatabase> db;
    std::unique_ptr<CCellBufferCache> cache;
    Layer() {
        db = std::make_unique<CDatabase>(dir.file("bench.pel").c_str(), 8000);
        cache = std::make_unique<CCellBufferCache>(db.get(), 1, 1, 256, 0, 0);
    }
};

// Dab centres for n dabs of a radius: rows across a 2048-pixel square, half a radius apart.
std::vector<std::pair<float, float>> DabCentres(int radius, int n) {
    std::vector<std::pair<float, float>> out;
    const float step = std::max(0.5f, radius / 2.0f);
    float x = 0.0f, y = 0.0f;
    for (int i = 0; i < n; i++) {
        out.push_back({x, y});
        x += step;
        if (x > 2048.0f) {
            x = 0.0f;
            y += std::max(1.0f, static_cast<float>(radius));
            if (y > 2048.0f) y = 0.0f;
        }
    }
    return out;
}

void BlendRow(unsigned char* p, size_t pixels, uint32_t keep, uint32_t a2, const uint32_t col[3]) {
    for (size_t i = 0; i < pixels; i++, p += 4) {
        uint32_t r = (a2 * col[0] + p[0] * keep) / 256u;
        uint32_t g = (a2 * col[1] + p[1] * keep) / 256u;
        uint32_t b = (a2 * col[2] + p[2] * keep) / 256u;
        uint32_t a = (p[3] * keep) / 256u + a2;
        p[0] = static_cast<unsigned char>(r > 255u ? 255u : r);
        p[1] = static_cast<unsigned char>(g > 255u ? 255u : g);
        p[2] = static_cast<unsigned char>(b > 255u ? 255u : b);
        p[3] = static_cast<unsigned char>(a > 255u ? 255u : a);
    }
}

// The integer blend alone, over as many pixels as the dabs cover, in rows of one tile width.
void BM_PlainBlend(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    const double pixels = DabPixels(radius) * DabsFor(radius);
    std::vector<unsigned char> tiles(256 * TILE_BYTES, 7);
    const uint32_t col[3] = {200, 100, 50};
    double seconds = 0.0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        double left = pixels;
        size_t offset = 0;
        while (left > 0) {
            size_t n = left > TILE_SIZE ? TILE_SIZE : static_cast<size_t>(left);
            BlendRow(tiles.data() + offset, n, 128, 100, col);
            offset = (offset + TILE_SIZE * 4) % tiles.size();
            left -= TILE_SIZE;
        }
        benchmark::ClobberMemory();
        const double t = ThreadSeconds() - t0;
        state.SetIterationTime(t);
        seconds += t;
    }
    PlainRate()[radius] = ReportPlain(state, seconds, pixels);
}

void BM_Memcpy(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    const size_t bytes = static_cast<size_t>(DabPixels(radius) * DabsFor(radius)) * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes, 2);
    double seconds = 0.0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const double t = ThreadSeconds() - t0;
        state.SetIterationTime(t);
        seconds += t;
    }
    Report(state, radius, seconds, static_cast<double>(bytes / 4), 0.0);
}

// The tiled surface alone: TiledSurface::draw_dab with tiles from the cell cache, with the
// kernel that blends range(1) pixels a step (4 SSE2, 8 AVX2, 16 AVX-512).
void BM_SurfaceDabs(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    if (TiledSurface::UseKernelWidth(width) != width) {
        state.SkipWithError("the processor has no kernel of this width");
        return;
    }
    const int dabs = DabsFor(radius);
    Layer layer;
    TiledSurface surface;
    surface.SetTileSource(layer.cache.get());
    auto centres = DabCentres(radius, dabs);
    surface.begin_atomic();
    // Load every cell once first: the figures are for painting, not for creating cells.
    for (auto& c : centres)
        surface.draw_dab(c.first, c.second, static_cast<float>(radius), 0.8f, 0.4f, 0.2f, 0.7f, 0.8f, 1.0f, 1.0f, 0.0f);
    double seconds = 0.0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        for (auto& c : centres)
            surface.draw_dab(c.first, c.second, static_cast<float>(radius), 0.8f, 0.4f, 0.2f, 0.7f, 0.8f, 1.0f, 1.0f,
                             0.0f);
        const double t = ThreadSeconds() - t0;
        state.SetIterationTime(t);
        seconds += t;
        surface.ClearDirty();
        surface.ClearStrokeDirty();
    }
    surface.end_atomic();
    TiledSurface::UseKernelWidth(16);
    Report(state, radius, seconds, DabPixels(radius) * dabs, dabs);
}

// One dab as the engine hands it to the surface.
struct Dab {
    float x, y, radius, r, g, b, opaque, hardness, alpha, ratio, angle;
};

// Records the dabs the engine hands to the tiled surface; everything else goes to it as it is.
class RecordingSurface : public Surface {
public:
    explicit RecordingSurface(TiledSurface* target) : target_(target) {}
    bool draw_dab(float x, float y, float radius, float r, float g, float b, float opaque, float hardness, float alpha,
                  float ratio, float angle) override {
        dabs.push_back(Dab{x, y, radius, r, g, b, opaque, hardness, alpha, ratio, angle});
        return target_->draw_dab(x, y, radius, r, g, b, opaque, hardness, alpha, ratio, angle);
    }
    void get_color(float x, float y, float radius, float* r, float* g, float* b, float* a) override {
        target_->get_color(x, y, radius, r, g, b, a);
    }
    bool get_color_unless_costly(float x, float y, float radius, float* r, float* g, float* b, float* a) override {
        return target_->get_color_unless_costly(x, y, radius, r, g, b, a);
    }
    bool is_full() const override { return target_->is_full(); }
    std::vector<Dab> dabs;

private:
    TiledSurface* target_;
};

// The whole dab engine: input points along rows, every dab through the update step, with the
// kernel the processor offers. In the same iterations, the same dabs (recorded from the engine
// once) go straight into the tiled surface: the engine's own kernel on exactly the engine's
// work, timed beside it (kernel_MP/s; vs_kernel is the engine's throughput over that).
void BM_EngineDabs(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    Layer layer;
    TiledSurface surface;
    surface.SetTileSource(layer.cache.get());
    Brush brush;
    brush.set_base_value(BRUSH_OPAQUE, 0.7f);
    brush.set_base_value(BRUSH_OPAQUE_MULTIPLY, 1.0f);
    brush.set_base_value(BRUSH_HARDNESS, 0.8f);
    brush.set_base_value(BRUSH_RADIUS_LOGARITHMIC, std::log(static_cast<float>(radius)));
    brush.set_base_value(BRUSH_DABS_PER_ACTUAL_RADIUS, 2.0f);
    brush.set_base_value(BRUSH_COLOR_S, 0.5f);
    brush.set_base_value(BRUSH_COLOR_V, 0.8f);
    auto centres = DabCentres(radius, DabsFor(radius));
    // Points every few dabs along the rows; a new row starts a new stroke.
    auto pass = [&](Surface* target) {
        const size_t every = 4;
        brush.stroke_to(target, centres[0].first, centres[0].second, 1.0f, 5.1);
        for (size_t i = every; i < centres.size(); i += every) {
            bool newRow = centres[i].first < centres[i - every].first;
            brush.stroke_to(target, centres[i].first, centres[i].second, 1.0f, newRow ? 5.1 : 0.01);
        }
        surface.ClearDirty();
        surface.ClearStrokeDirty();
    };
    surface.begin_atomic();
    // A pass that records the dabs, which also loads every cell they reach.
    RecordingSurface recording(&surface);
    pass(&recording);
    const std::vector<Dab> dabs = recording.dabs;
    double seconds = 0.0, kernelSeconds = 0.0;
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        pass(&surface);
        const double t = ThreadSeconds() - t0;
        state.SetIterationTime(t);
        seconds += t;

        t0 = ThreadSeconds();
        for (const Dab& d : dabs)
            surface.draw_dab(d.x, d.y, d.radius, d.r, d.g, d.b, d.opaque, d.hardness, d.alpha, d.ratio, d.angle);
        surface.ClearDirty();
        surface.ClearStrokeDirty();
        kernelSeconds += ThreadSeconds() - t0;
    }
    surface.end_atomic();
    const double pixels = DabPixels(radius) * static_cast<double>(dabs.size());
    const double rate = Report(state, radius, seconds, pixels, static_cast<double>(dabs.size()));
    const double kernelRate =
        kernelSeconds > 0.0 ? pixels * static_cast<double>(state.iterations()) / kernelSeconds / 1e6 : 0.0;
    state.counters["kernel_MP/s"] = kernelRate;
    if (kernelRate > 0.0) state.counters["vs_kernel"] = rate / kernelRate;
}

// One input point of a 30-pixel package-style brush through ZP_StrokeTo.
void BM_StrokePoint30(benchmark::State& state) {
    Layer layer;
    PAINT_CANVAS* canvas = ZP_CreateCanvas();
    ZP_SetContext(canvas, layer.cache.get());
    Brush* brush = new Brush();
    const char* text =
        "opaque 1.0\nopaque_multiply 0 | pressure (0 0), (1 1)\nopaque_linearize 0.9\n"
        "radius_logarithmic 3.4 | pressure (0 -0.2), (1 0.2)\nhardness 0.7\n"
        "dabs_per_actual_radius 3.0\nspeed1_slowness 0.04\nspeed2_slowness 0.8\n"
        "speed1_gamma 4.0\nspeed2_gamma 4.0\n";
    ApplyBrushSettingText(brush, text, strlen(text));
    int i = 0;
    ZP_StrokeTo(canvas, brush, 0x3366cc, 500, 500, 0.6f, 5.1f);
    for (auto _ : state) {
        // A circle of radius 300 around (700, 700), 8 pixels a point.
        double a = i++ * 8.0 / 300.0;
        int x = 700 + static_cast<int>(300 * std::cos(a));
        int y = 700 + static_cast<int>(300 * std::sin(a));
        ZP_StrokeTo(canvas, brush, 0x3366cc, x, y, 0.6f, 0.008f);
        if (ZP_GetDirtyCellCount(canvas) > 0) ZP_ClearDirty(canvas);
    }
    ZP_DestroyBursh(nullptr, brush);
    ZP_DestroyCanvas(canvas);
}

}  // namespace

BENCHMARK(BM_PlainBlend)->Arg(2)->Arg(20)->Arg(400)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Memcpy)->Arg(2)->Arg(20)->Arg(400)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SurfaceDabs)->ArgsProduct({{2, 20, 400}, {4, 8, 16}})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_EngineDabs)->Arg(2)->Arg(20)->Arg(400)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StrokePoint30)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
