// Speed of labels and render textures on llvmpipe, each next to a plain baseline in the same run:
// making a 100-character system-font label and changing its text against rendering the same
// text into an image alone; laying out a 1,000-character bitmap-font label against a batch node
// of 1,000 sprites made directly; and one render-texture begin / draw / end cycle at 2048 x 2048
// against the same full-size quad drawn into a plain framebuffer.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "EngineStage.h"
#include "ImageFiles.h"
#include "TempDir.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCImage.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"

using namespace pel2d;
using bench::Stage;

namespace {

const int kSide = 256;

std::string text(size_t length, char first) {
    std::string s;
    for (size_t i = 0; i < length; ++i) {
        s += (i % 11 == 10) ? ' ' : static_cast<char>(first + i % 26);
    }
    return s;
}

// A bitmap font of the 95 printable ASCII characters on a 256 x 256 page, in a private folder.
struct BitmapFont {
    BitmapFont() {
        std::vector<uint8_t> page(256 * 256 * 4, 255);
        pelorin_test::WritePng(dir.file("page.png"), page, 256, 256);
        std::ofstream fnt(dir.file("font.fnt"));
        fnt << "info face=\"Bench\" size=14 padding=0,0,0,0\ncommon lineHeight=16 base=13 scaleW=256 scaleH=256 "
               "pages=1\n"
            << "page id=0 file=\"page.png\"\nchars count=95\n";
        for (int c = 32; c < 127; ++c) {
            int i = c - 32;
            fnt << "char id=" << c << " x=" << (i % 16) * 16 << " y=" << (i / 16) * 16
                << " width=12 height=14 xoffset=0 yoffset=1 xadvance=13 page=0 chnl=15\n";
        }
        fnt << "kernings count=2\nkerning first=65 second=86 amount=-2\nkerning first=84 second=111 amount=-1\n";
        path = dir.file("font.fnt");
    }
    pelorin_test::TempDir dir;
    std::string path;
};

void BM_SystemFontLabel100Characters_Make(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    const std::string s = text(100, 'a');
    for (auto _ : state) {
        CCLabelTTF* label = new CCLabelTTF();
        label->initWithString(s.c_str(), "Arial", 16);
        glFinish();
        label->release();
    }
}

void BM_SystemFontLabel100Characters_ChangeText(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    const std::string texts[2] = {text(100, 'a'), text(100, 'A')};
    CCLabelTTF* label = new CCLabelTTF();
    label->initWithString(texts[0].c_str(), "Arial", 16);
    int i = 0;
    for (auto _ : state) {
        label->setString(texts[++i % 2].c_str());
        glFinish();
    }
    label->release();
}

// The baseline: the same text rendered into an image, without a texture or a node.
void BM_ImageOfTheSame100Characters(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    const std::string s = text(100, 'a');
    for (auto _ : state) {
        CCImage* image = new CCImage();
        image->initWithString(s.c_str(), 0, 0, CCImage::kAlignTopLeft, "Arial", 16);
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
}

void BM_BitmapFontLabel1000Characters(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    BitmapFont font;
    const std::string texts[2] = {text(1000, 'A'), text(1000, 'a')};
    const bool wrapped = state.range(0) != 0;
    CCLabelBMFont* label =
        CCLabelBMFont::create(texts[0].c_str(), font.path.c_str(), wrapped ? 400.0f : -1.0f, kCCTextAlignmentCenter);
    label->retain();
    int i = 0;
    for (auto _ : state) {
        label->setString(texts[++i % 2].c_str());
    }
    state.counters["sprites"] = label->getChildrenCount();
    label->release();
    CCLabelBMFont::purgeCachedData();
}

// The baseline: 1,000 sprites of the same page placed in a batch node by hand.
void BM_BatchOf1000SpritesMadeDirectly(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(kSide);
    CCTexture2D* page = Stage::texture(256);
    for (auto _ : state) {
        CCSpriteBatchNode* batch = new CCSpriteBatchNode();
        batch->initWithTexture(page, 1000);
        for (int k = 0; k < 1000; ++k) {
            CCSprite* sprite = new CCSprite();
            sprite->initWithTexture(page, CCRect(float(k % 16) * 16, float(k / 16 % 16) * 16, 12, 14));
            batch->addChild(sprite, k, k);
            sprite->release();
            sprite->setPosition(CCPoint(float(k % 80) * 13 + 6, float(k / 80) * 16 + 8));
        }
        batch->release();
    }
}

void BM_RenderTexture2048_BeginDrawEnd(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(2048);
    CCTexture2D* quad = Stage::texture(64);
    CCRenderTexture* rt = CCRenderTexture::create(2048, 2048);
    for (auto _ : state) {
        rt->begin();
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        quad->drawInRect(CCRect(0, 0, 2048, 2048));
        rt->end();
        glFinish();
    }
}

// The baseline: the same quad drawn into a plain 2048 x 2048 framebuffer already bound.
void BM_OneFullSizeQuadInAPlainFramebuffer(benchmark::State& state) {
    if (!bench::GLReady(state)) return;
    Stage stage(2048);
    CCTexture2D* quad = Stage::texture(64);
    for (auto _ : state) {
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        quad->drawInRect(CCRect(0, 0, 2048, 2048));
        glFinish();
    }
}

}  // namespace

BENCHMARK(BM_SystemFontLabel100Characters_Make)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SystemFontLabel100Characters_ChangeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageOfTheSame100Characters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitmapFontLabel1000Characters)->Arg(0)->Arg(1)->ArgName("wrapped")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchOf1000SpritesMadeDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderTexture2048_BeginDrawEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFullSizeQuadInAPlainFramebuffer)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
