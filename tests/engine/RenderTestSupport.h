// Shared set-up of the rendering-node tests: a director with a 2D projection over an off-screen
// target on the headless GL context, solid and patterned textures made from pixels, and pixel
// comparison with a tolerance for the rasteriser's rounding.
#ifndef PELORIN_TESTS_ENGINE_RENDER_TEST_SUPPORT_H
#define PELORIN_TESTS_ENGINE_RENDER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "GLFixture.h"
#include "textures/CCTexture2D.h"

namespace pel2d_test {

class RenderTest : public DirectorGLTest {
protected:
    static const int kWidth = 64;
    static const int kHeight = 64;

    void SetUp() override {
        DirectorGLTest::SetUp();
        target.reset(new pelorin_test::OffscreenTarget(kWidth, kHeight));
        ASSERT_TRUE(target->complete());
        bindView(kWidth, kHeight);
        director->setProjection(pel2d::kCCDirectorProjection2D);
        clear();
        pel2d::g_uNumberOfDraws = 0;
    }

    void TearDown() override {
        DirectorGLTest::TearDown();
        target.reset();
    }

    static void clear() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A texture of w x h RGBA8888 pixels, each from the function of its column and row (row 0 is
    // the top of the picture); not premultiplied. Autoreleased.
    static pel2d::CCTexture2D* texture(unsigned int w, unsigned int h,
                                       const std::function<uint32_t(unsigned int, unsigned int)>& rgbaAt) {
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
        for (unsigned int y = 0; y < h; ++y) {
            for (unsigned int x = 0; x < w; ++x) {
                uint32_t c = rgbaAt(x, y);
                unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<unsigned char>(c >> 24);
                p[1] = static_cast<unsigned char>(c >> 16);
                p[2] = static_cast<unsigned char>(c >> 8);
                p[3] = static_cast<unsigned char>(c);
            }
        }
        pel2d::CCTexture2D* tex = new pel2d::CCTexture2D();
        tex->initWithData(pixels.data(), pel2d::kCCTexture2DPixelFormat_RGBA8888, w, h,
                          pel2d::CCSize(static_cast<float>(w), static_cast<float>(h)));
        tex->setAliasTexParameters();
        tex->autorelease();
        return tex;
    }

    static pel2d::CCTexture2D* solidTexture(unsigned int w, unsigned int h, uint32_t rgba) {
        return texture(w, h, [rgba](unsigned int, unsigned int) { return rgba; });
    }

    // 0xRRGGBBAA of a pixel of the target, from the bottom left.
    uint32_t pixel(int x, int y) const { return target->pixel(x, y); }

    static bool near(uint32_t rgba, uint32_t expected, int tolerance = 2) {
        for (int shift = 0; shift < 32; shift += 8) {
            int a = static_cast<int>((rgba >> shift) & 0xff);
            int b = static_cast<int>((expected >> shift) & 0xff);
            if (std::abs(a - b) > tolerance) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<pelorin_test::OffscreenTarget> target;
};

}  // namespace pel2d_test

#define EXPECT_PIXEL_NEAR(actual, expected)                           \
    EXPECT_TRUE(::pel2d_test::RenderTest::near((actual), (expected))) \
        << std::hex << "0x" << (actual) << " expected 0x" << (expected)

#endif
