// Speed of the grid effects on llvmpipe, each next to a plain baseline in the same run: an 800 x
// 800 sprite drawn through a 16 x 12 tiled grid whose tiles a turn-off effect rewrites every
// frame, against the same sprite drawn directly; and one update of that effect alone against a
// plain loop copying the same tiles.

#include <benchmark/benchmark.h>

#include <vector>

#include "BenchSupport.h"
#include "EngineStage.h"
#include "actions/CCActionTiledGrid.h"
#include "effects/CCGrid.h"
#include "kmath.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"

using namespace pel2d;

namespace {

const int kSide = 800;
const CCSize kGridSize(16, 12);

using bench::Stage;

CCSprite* fullSprite() {
    CCSprite* sprite = CCSprite::createWithTexture(Stage::texture(64));
    sprite->setScale(float(kSide) / 64);
    sprite->setPosition(ccp(kSide / 2, kSide / 2));
    return sprite;
}

void drawFrame(CCNode* node) {
    glClear(GL_COLOR_BUFFER_BIT);
    kmGLPushMatrix();
    node->visit();
    kmGLPopMatrix();
    glFinish();
}

void BM_SpriteThroughATurnOffTilesGrid(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    CCNode* node = CCNode::create();
    node->addChild(fullSprite());
    CCTurnOffTiles* effect = CCTurnOffTiles::create(1, kGridSize);
    effect->retain();
    effect->startWithTarget(node);
    float t = 0;
    unsigned int draws = 0;
    for (auto _ : state) {
        t = t >= 1 ? 0 : t + 0.01f;
        effect->update(t);
        g_uNumberOfDraws = 0;
        drawFrame(node);
        draws = g_uNumberOfDraws;
    }
    effect->release();
    state.counters["draws_per_frame"] = draws;
}

// The baseline: the same sprite drawn directly.
void BM_SpriteDrawnDirectly(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    CCNode* node = CCNode::create();
    node->addChild(fullSprite());
    for (auto _ : state) {
        drawFrame(node);
    }
}

void BM_TurnOffTilesUpdate(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    CCNode* node = CCNode::create();
    CCTurnOffTiles* effect = CCTurnOffTiles::create(1, kGridSize);
    effect->retain();
    effect->startWithTarget(node);
    float t = 0;
    for (auto _ : state) {
        t = t >= 1 ? 0 : t + 0.01f;
        effect->update(t);
        benchmark::ClobberMemory();
    }
    effect->release();
    state.counters["tiles"] = kGridSize.width * kGridSize.height;
}

// The baseline: copying the same number of tiles from one array into another.
void BM_PlainTileCopyLoop(benchmark::State& state) {
    std::vector<ccQuad3> original(static_cast<size_t>(kGridSize.width * kGridSize.height));
    std::vector<ccQuad3> tiles(original.size());
    for (size_t i = 0; i < original.size(); ++i) {
        original[i].tr = vertex3(float(i), float(i), 0);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < tiles.size(); ++i) {
            tiles[i] = (i & 1) != 0 ? original[i] : ccQuad3();
        }
        benchmark::DoNotOptimize(tiles.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_SpriteThroughATurnOffTilesGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteDrawnDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnOffTilesUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTileCopyLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
