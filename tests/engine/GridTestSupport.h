// Shared set-up of the grid, grid-action and transition tests: a director whose window is an
// off-screen target of a chosen size on the headless GL context, with a 2D projection, frames on
// the fake clock, and colour-layer scenes whose pixels are easy to tell apart.
#ifndef PELORIN_TESTS_ENGINE_GRID_TEST_SUPPORT_H
#define PELORIN_TESTS_ENGINE_GRID_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "EngineTestSupport.h"
#include "GLFixture.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"

namespace pel2d_test {

class WindowTest : public DirectorGLTest {
protected:
    // The window's size in pixels (and points).
    virtual int windowWidth() const { return 64; }
    virtual int windowHeight() const { return 64; }

    void SetUp() override {
        DirectorGLTest::SetUp();
        target.reset(new pelorin_test::OffscreenTarget(windowWidth(), windowHeight()));
        ASSERT_TRUE(target->complete());
        bindView(static_cast<float>(windowWidth()), static_cast<float>(windowHeight()));
        director->setProjection(pel2d::kCCDirectorProjection2D);
    }

    void TearDown() override {
        DirectorGLTest::TearDown();
        target.reset();
    }

    void frames(int count, double dt) {
        for (int i = 0; i < count; ++i) {
            frame(dt);
        }
    }

    // A scene filled with one opaque colour.
    static pel2d::CCScene* colourScene(GLubyte r, GLubyte g, GLubyte b) {
        pel2d::CCScene* scene = pel2d::CCScene::create();
        scene->addChild(pel2d::CCLayerColor::create(pel2d::ccc4(r, g, b, 255)));
        return scene;
    }

    // rgb of a pixel of the window as 0xRRGGBB, from the bottom left.
    uint32_t rgb(int x, int y) const { return target->pixel(x, y) >> 8; }

    static bool nearRgb(uint32_t rgb, int r, int g, int b, int tolerance = 3) {
        int pr = (rgb >> 16) & 0xff, pg = (rgb >> 8) & 0xff, pb = rgb & 0xff;
        return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
    }

    GLuint boundFramebuffer() const {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        return static_cast<GLuint>(bound);
    }

    std::unique_ptr<pelorin_test::OffscreenTarget> target;
};

}  // namespace pel2d_test

#define EXPECT_RGB_NEAR(actual, r, g, b) EXPECT_TRUE(nearRgb((actual), (r), (g), (b))) << std::hex << "0x" << (actual)

#endif
