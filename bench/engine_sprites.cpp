// Speed of the rendering nodes on llvmpipe, each next to a plain baseline in the same run:
// a frame of 10,000 sprites in one batch node (one draw call) against one textured quad of the
// same total area, still and with every sprite moving; and making a 2048 x 2048 texture from
// decoded pixels against a plain glTexImage2D of the same bytes.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "EngineStage.h"
#include "CCDirector.h"
#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCEGLViewProtocol.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"

using namespace pel2d;

namespace {

const int kSide = 800;      // target side in pixels
const int kSpriteSide = 8;  // 100 x 100 sprites of 8 x 8 cover the target once
const int kSprites = 10000;

using bench::Stage;

void batchFrame(benchmark::State& state, bool moving) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    CCTexture2D* tex = Stage::texture(64);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(tex, kSprites);
    std::vector<CCSprite*> sprites;
    for (int i = 0; i < kSprites; ++i) {
        CCSprite* sprite =
            CCSprite::createWithTexture(tex, CCRect(float(i % 8) * 8, float(i / 8 % 8) * 8, kSpriteSide, kSpriteSide));
        sprite->setPosition(ccp(float(i % 100) * kSpriteSide + 4, float(i / 100) * kSpriteSide + 4));
        batch->addChild(sprite);
        sprites.push_back(sprite);
    }
    batch->visit();
    glFinish();

    unsigned int draws = 0;
    float angle = 0;
    for (auto _ : state) {
        if (moving) {
            angle += 1.0f;
            for (CCSprite* sprite : sprites) {
                sprite->setRotation(angle);
            }
        }
        g_uNumberOfDraws = 0;
        glClear(GL_COLOR_BUFFER_BIT);
        batch->visit();
        glFinish();
        draws = g_uNumberOfDraws;
    }
    state.counters["draws_per_frame"] = draws;
    state.counters["sprites"] = kSprites;
}

void BM_BatchOf10000Sprites_Still(benchmark::State& state) { batchFrame(state, false); }

void BM_BatchOf10000Sprites_AllMoving(benchmark::State& state) { batchFrame(state, true); }

// The baseline: one quad of the same total area (800 x 800) from the same texture.
void BM_OneTexturedQuadOfTheSameArea(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    CCTexture2D* tex = Stage::texture(64);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        tex->drawInRect(CCRect(0, 0, kSide, kSide));
        glFinish();
    }
}

std::vector<unsigned char> decodedPixels() {
    std::vector<unsigned char> pixels(2048u * 2048u * 4u);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<unsigned char>((i * 13) >> 3);
    }
    return pixels;
}

void BM_TextureFromDecoded2048Pixels(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    std::vector<unsigned char> pixels = decodedPixels();
    for (auto _ : state) {
        CCTexture2D* tex = new CCTexture2D();
        tex->initWithDecodedPixels(pixels.data(), kCCPixelLayoutRGBA8888, 2048, 2048, 8, true);
        glFinish();
        tex->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

// The baseline: a plain texture of the same bytes.
void BM_PlainTexImage2DOf2048Pixels(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    std::vector<unsigned char> pixels = decodedPixels();
    for (auto _ : state) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2048, 2048, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glFinish();
        glDeleteTextures(1, &name);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

// The same texture repacked to RGBA4444 on the way (one pass over the pixels).
void BM_TextureFromDecoded2048PixelsAsRGBA4444(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    std::vector<unsigned char> pixels = decodedPixels();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);
    for (auto _ : state) {
        CCTexture2D* tex = new CCTexture2D();
        tex->initWithDecodedPixels(pixels.data(), kCCPixelLayoutRGBA8888, 2048, 2048, 8, true);
        glFinish();
        tex->release();
    }
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

}  // namespace

BENCHMARK(BM_BatchOf10000Sprites_Still)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchOf10000Sprites_AllMoving)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneTexturedQuadOfTheSameArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureFromDecoded2048Pixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTexImage2DOf2048Pixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureFromDecoded2048PixelsAsRGBA4444)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
