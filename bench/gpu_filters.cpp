// Cost of each image filter drawn over a 2048 x 2048 texture on the software rasteriser, next to
// a plain copy shader in the same run (BM_PlainCopy): the filters' own work is the difference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

namespace {

constexpr int kSize = 2048;

pelorin_test::HeadlessGL& context() {
    static pelorin_test::HeadlessGL gl;
    return gl;
}

// Needs a working context from construction to destruction, so the benchmarks make it only after
// Ready has returned true.
struct Scene {
    pelorin_test::OffscreenTarget target{kSize, kSize};
    GLuint texture = 0;

    Scene() {
        std::vector<uint8_t> texels(size_t(kSize) * kSize * 4);
        for (size_t i = 0; i < texels.size(); i += 4) {
            const size_t p = i / 4;
            // Each channel wraps at 256: texel 2049 is x 1, y 1 and gets red 1, green 1 and blue
            // 14343 mod 256 = 7. Alpha stays opaque, so a plain copy replaces what the blend finds
            // in the target.
            texels[i] = uint8_t(p % kSize);
            texels[i + 1] = uint8_t(p / kSize);
            texels[i + 2] = uint8_t(p * 7);
            texels[i + 3] = 255;
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    ~Scene() { glDeleteTextures(1, &texture); }

    // One full-size quad through the program that is current, blended as the library draws.
    void Draw() {
        // Corners are in pixels and rely on the matrix from OwnProjection. Their order makes a
        // strip of two triangles that share the diagonal from (2048, 0) to (0, 2048).
        static const GLfloat vertices[] = {0, 0, kSize, 0, 0, kSize, kSize, kSize};
        static const GLfloat coords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        glViewport(0, 0, kSize, kSize);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindVertexArray(0);
        // With a buffer bound, the last argument of glVertexAttribPointer would be taken as an
        // offset into it and not as the address of these arrays.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coords);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
    }
};

// Maps pixels 0 to 2048 onto clip space -1 to 1 on both axes, so pixel 1024 lands at 0 and the
// quad from Draw fills the viewport.
void OwnProjection(CGLProgram* program) {
    float projection[16];
    cMat4OrthographicProjection(projection, 0.0f, float(kSize), 0.0f, float(kSize), -1.0f, 1.0f);
    program->SetOwnMatrix(projection);
    program->SetOwnMatrixFlag(1);
}

bool Ready(benchmark::State& state) {
    if (!context().ok()) {
        state.SkipWithError(context().error().c_str());
        return false;
    }
    SetResourceDirectory(PELORIN_RESOURCE_DIR);
    return true;
}

void BM_PlainCopy(benchmark::State& state) {
    if (!Ready(state)) return;
    const std::string vertex = getContentOfFile(getFullPathForResource("normal.vsh"));
    CGLProgram program;
    const bool built =
        program.initWithVertexShaderByteArray(vertex.c_str(),
                                              "uniform sampler2D CC_Texture0;\nvarying vec2 v_texCoord;\n"
                                              "void main() { gl_FragColor = texture2D(CC_Texture0, v_texCoord); }\n");
    // Attribute locations take effect at linking, so they are set before link(). 0 and 2 must
    // match the indices that Draw feeds.
    program.addAttribute("a_position", 0);
    program.addAttribute("a_texCoord", 2);
    if (!built || !program.link()) {
        state.SkipWithError("copy shader");
        return;
    }
    // Uniform locations exist only once the program is linked.
    program.updateUniforms();
    OwnProjection(&program);
    Scene scene;
    // The rasteriser compiles a shader variant at its first draw: keep that out of the figures.
    program.use();
    program.setUniformsForBuiltins();
    scene.Draw();
    for (auto _ : state) {
        // GL sets uniforms on the current program, so use() comes first. Both calls stay in the
        // timed loop, as filter.Use() does in BM_Filter.
        program.use();
        program.setUniformsForBuiltins();
        scene.Draw();
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Filter(benchmark::State& state) {
    if (!Ready(state)) return;
    // The benchmark argument is an index into the filter table, and the name found there both
    // builds the filter and labels the result.
    const _structAlgorithmItem* item = CImageFilterInfo::GetImageFilterInfoInstance()->GetItemAt(int(state.range(0)));
    CImageFilter filter(0, item->Name);
    if (!filter.IsValid()) {
        state.SkipWithError(item->Name.c_str());
        return;
    }
    state.SetLabel(item->Name);
    OwnProjection(filter.GetProgram());
    Scene scene;
    // One untimed draw first, for the same reason as in BM_PlainCopy.
    filter.Use();
    scene.Draw();
    for (auto _ : state) {
        filter.Use();
        scene.Draw();
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
// DenseRange includes both ends, so this registers twenty runs, and indices 0 to 19 must all exist
// in the filter table.
BENCHMARK(BM_Filter)->DenseRange(0, 19)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
