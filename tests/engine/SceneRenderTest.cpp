// A scene drawn by the director on the headless GL context: the colour layer's pixels, the clear
// and the present of every frame, and the draw-call counter.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using pel2d_test::DirectorGLTest;
using pelorin_test::OffscreenTarget;

namespace {

class SceneRenderTest : public DirectorGLTest {
protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        target.reset(new OffscreenTarget(64, 48));
        ASSERT_TRUE(target->complete());
        bindView(64, 48, &presents);
        director->setProjection(kCCDirectorProjection2D);
    }
    void TearDown() override {
        DirectorGLTest::TearDown();
        target.reset();
    }

    // rgb of a pixel as 0xRRGGBB
    uint32_t rgb(int x, int y) const { return target->pixel(x, y) >> 8; }

    std::unique_ptr<OffscreenTarget> target;
    int presents = 0;
};

bool near(uint32_t rgb, int r, int g, int b, int tolerance = 2) {
    int pr = (rgb >> 16) & 0xff, pg = (rgb >> 8) & 0xff, pb = rgb & 0xff;
    return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
}

}  // namespace

TEST_F(SceneRenderTest, AColourLayerSceneDrawsItsPixelsAndBlendsTheLayersAbove) {
    CCScene* scene = CCScene::create();
    scene->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255)));
    CCLayerColor* inset = CCLayerColor::create(ccc4(0, 255, 0, 128), 16, 12);
    inset->setPosition(ccp(16, 12));
    scene->addChild(inset);
    director->runWithScene(scene);

    unsigned int drawsBefore = g_uNumberOfDraws;
    frame(1.0 / 30);
    EXPECT_EQ(g_uNumberOfDraws - drawsBefore, 2u);
    EXPECT_EQ(presents, 1);

    EXPECT_EQ(rgb(0, 0), 0xff0000u);
    EXPECT_EQ(rgb(63, 47), 0xff0000u);
    EXPECT_EQ(rgb(15, 11), 0xff0000u);
    // straight alpha: 128/255 green over red
    EXPECT_TRUE(near(rgb(16, 12), 127, 128, 0)) << std::hex << rgb(16, 12);
    EXPECT_TRUE(near(rgb(31, 23), 127, 128, 0)) << std::hex << rgb(31, 23);
    EXPECT_EQ(rgb(32, 24), 0xff0000u);

    // the director draws into whatever framebuffer was bound and leaves it bound
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), target->framebuffer());
}

TEST_F(SceneRenderTest, EveryFrameClearsToOpaqueBlackAndPresentsOnce) {
    CCScene* scene = CCScene::create();
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 255, 255));
    scene->addChild(layer);
    director->runWithScene(scene);
    frame(0.1);
    EXPECT_EQ(rgb(10, 10), 0x0000ffu);

    layer->setVisible(false);
    frame(0.1);
    EXPECT_EQ(target->pixel(10, 10), 0x000000ffu);
    EXPECT_EQ(presents, 2);

    // a stopped animation neither draws nor presents
    director->stopAnimation();
    layer->setVisible(true);
    frame(0.1);
    EXPECT_EQ(target->pixel(10, 10), 0x000000ffu);
    EXPECT_EQ(presents, 2);
}

TEST_F(SceneRenderTest, AColourLayerFollowsItsColourOpacityAndTransform) {
    CCScene* scene = CCScene::create();
    CCLayerColor* layer = CCLayerColor::create(ccc4(255, 255, 255, 255), 32, 48);
    scene->addChild(layer);
    director->runWithScene(scene);
    layer->setColor(ccc3(0, 255, 255));
    layer->setOpacity(255);
    layer->setPosition(ccp(32, 0));
    frame(0.1);
    EXPECT_EQ(rgb(31, 20), 0x000000u);
    EXPECT_EQ(rgb(32, 20), 0x00ffffu);

    // rotated half a turn about its centre it covers the same half
    layer->setRotation(180);
    layer->ignoreAnchorPointForPosition(false);
    layer->setAnchorPoint(ccp(0.5f, 0.5f));
    layer->setPosition(ccp(48, 24));
    frame(0.1);
    EXPECT_EQ(rgb(31, 20), 0x000000u);
    EXPECT_EQ(rgb(40, 20), 0x00ffffu);
}
