// What the GL itself costs on this machine's software rasteriser: a clear, a read-back and one
// blended full-size quad at 2048 x 2048. Compositing figures elsewhere are read against these.
#include <benchmark/benchmark.h>

#include "GLFixture.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr int kSize = 2048;

// The static is built on the first call, so all three benchmarks share one context and no GL work
// happens before one of them runs.
pelorin_test::HeadlessGL& context() {
    static pelorin_test::HeadlessGL gl;
    return gl;
}

// SkipWithError only marks the run as failed, so a caller has to return on false before it makes
// any GL object.
bool ready(benchmark::State& state) {
    if (!context().ok()) {
        state.SkipWithError(context().error().c_str());
        return false;
    }
    return true;
}

void BM_Clear(benchmark::State& state) {
    if (!ready(state)) return;
    pelorin_test::OffscreenTarget target(kSize, kSize);
    for (auto _ : state) {
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Without this wait the loop could time little more than the queuing of the clear.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBack(benchmark::State& state) {
    if (!ready(state)) return;
    pelorin_test::OffscreenTarget target(kSize, kSize);
    glClear(GL_COLOR_BUFFER_BIT);
    for (auto _ : state) {
        std::vector<uint8_t> pixels = target.readAll();
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * kSize * kSize * 4);
}
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlendedTexturedQuad(benchmark::State& state) {
    if (!ready(state)) return;
    pelorin_test::OffscreenTarget target(kSize, kSize);
    std::vector<uint8_t> texels(size_t(kSize) * kSize * 4, 0x80);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Only level 0 is uploaded and the default minifying filter needs mipmaps, so without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // The source colour is added unscaled, as for premultiplied texels: a channel at 0 becomes
    // 128, then 128 + 128 * 127 / 255, about 192.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (auto _ : state) {
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
        glFinish();
    }
    // The context is shared, so blending and texturing left on would carry over into a later
    // benchmark.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &tex);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_BlendedTexturedQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
