// Colour and opacity cascade of RGBA nodes and layers.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "base_nodes/CCNode.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

using namespace pel2d;
using pel2d_test::DirectorTest;

namespace {

CCNodeRGBA* rgbaNode() {
    CCNodeRGBA* n = new CCNodeRGBA();
    n->init();
    n->autorelease();
    return n;
}

}  // namespace

TEST_F(DirectorTest, OpacityCascadesAsTruncatedProductsWhateverTheChildsFlag) {
    CCNode* grandparent = CCNode::create();  // not RGBA
    CCNodeRGBA* parent = rgbaNode();
    CCNodeRGBA* child = rgbaNode();
    CCNodeRGBA* grandchild = rgbaNode();
    grandparent->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);

    child->setOpacity(200);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedOpacity(), 100);  // 200 x 128 / 255 = 100.39
    EXPECT_EQ(child->getOpacity(), 200);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);  // the child's flag is off: no further

    // the child pulls from a cascading parent and pushes on with its own flag
    child->setCascadeOpacityEnabled(true);
    child->setOpacity(100);
    EXPECT_EQ(child->getDisplayedOpacity(), 50);  // 100 under 128
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 50);

    // the flag alone recomputes nothing
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 50);
    child->setOpacity(100);
    EXPECT_EQ(child->getDisplayedOpacity(), 100);
}

TEST_F(DirectorTest, ColourCascadesPerChannel) {
    CCNodeRGBA* parent = rgbaNode();
    CCNodeRGBA* child = rgbaNode();
    parent->addChild(child);
    child->setColor(ccc3(200, 100, 255));
    parent->setCascadeColorEnabled(true);
    parent->setColor(ccc3(128, 255, 0));
    const ccColor3B& shown = child->getDisplayedColor();
    EXPECT_EQ(shown.r, 100);
    EXPECT_EQ(shown.g, 100);
    EXPECT_EQ(shown.b, 0);
    EXPECT_EQ(child->getColor().r, 200);

    // under a parent that is not RGBA the displayed colour is the real one
    CCNode* plain = CCNode::create();
    CCNodeRGBA* lone = rgbaNode();
    plain->addChild(lone);
    lone->setCascadeColorEnabled(true);
    lone->setColor(ccc3(10, 20, 30));
    EXPECT_EQ(lone->getDisplayedColor().r, 10);
    EXPECT_EQ(lone->getDisplayedColor().b, 30);
    EXPECT_FALSE(lone->isOpacityModifyRGB());
    lone->setOpacityModifyRGB(true);
    EXPECT_FALSE(lone->isOpacityModifyRGB());
}

TEST_F(DirectorTest, LayersCascadeLikeNodesAndAcrossKinds) {
    CCLayerRGBA* layer = CCLayerRGBA::create();
    CCNodeRGBA* node = rgbaNode();
    CCLayerRGBA* inner = CCLayerRGBA::create();
    layer->addChild(node);
    node->addChild(inner);
    node->setCascadeOpacityEnabled(true);
    layer->setCascadeOpacityEnabled(true);
    inner->setOpacity(255);
    layer->setOpacity(51);
    EXPECT_EQ(node->getDisplayedOpacity(), 51);
    EXPECT_EQ(inner->getDisplayedOpacity(), 51);

    layer->setCascadeColorEnabled(true);
    layer->setColor(ccc3(0, 128, 255));
    EXPECT_EQ(node->getDisplayedColor().g, 128);
    EXPECT_EQ(inner->getDisplayedColor().g, 255);  // the node does not pass colour on
}
