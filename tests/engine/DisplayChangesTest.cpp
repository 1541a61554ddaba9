// Frames drawn only when they would differ: with unchanged frames skipped, the director draws a
// frame after a change of what it shows (a node's property, its children, a sprite's texture or
// colour, a label's text, an action's step, a display source) and leaves the others undrawn,
// while the scheduler still steps and every tick still counts; setting a property to the value
// it has changes nothing; what cannot be seen waits, still due.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "EngineTestSupport.h"
#include "actions/CCActionTransform.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using pel2d_test::DirectorGLTest;

namespace {

// A node that counts its draws.
class CountingNode : public CCNode {
public:
    static CountingNode* create() {
        auto* node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void draw() override { ++draws; }
    void tick(float) { ++ticks; }
    int draws = 0;
    int ticks = 0;
};

// A display source whose answer the test sets.
struct FakeSource : CCDisplaySource {
    bool changed = false;
    bool displayChanged() override { return changed; }
};

// A running scene with a counting node, a sprite, a label and a colour layer, unchanged frames
// skipped.
class SkippedFrames : public DirectorGLTest {
public:
    CCDirector* theDirector() { return director; }

    int presents = 0;
    CountingNode* counter = nullptr;
    CCSprite* sprite = nullptr;
    CCLabelTTF* label = nullptr;
    CCLayerColor* layer = nullptr;

protected:
    void SetUp() override {
        DirectorGLTest::SetUp();
        bindView(320, 240, &presents);
        CCDisplayChanges::setSkipsUnchangedFrames(true);
        CCScene* scene = CCScene::create();
        counter = CountingNode::create();
        scene->addChild(counter);
        sprite = CCSprite::create();
        sprite->setTextureRect(CCRect(0, 0, 10, 10));
        scene->addChild(sprite);
        label = CCLabelTTF::create("text", "Arial", 12);
        scene->addChild(label);
        layer = CCLayerColor::create(ccc4(10, 20, 30, 255), 50, 50);
        scene->addChild(layer);
        director->runWithScene(scene);
        frame(0.1);
        ASSERT_EQ(counter->draws, 1);
    }
    void TearDown() override {
        CCDisplayChanges::setShowing(true);
        DirectorGLTest::TearDown();
    }
    // One tick; whether it drew.
    bool drawnFrame() {
        const int before = counter->draws;
        frame(1.0 / 30);
        return counter->draws > before;
    }
};

struct Change {
    const char* name;
    std::function<void(SkippedFrames&)> apply;
};

class EachChange : public SkippedFrames, public ::testing::WithParamInterface<Change> {};
class EachSameValue : public SkippedFrames, public ::testing::WithParamInterface<Change> {};

std::string nameOf(const ::testing::TestParamInfo<Change>& info) { return info.param.name; }

}  // namespace

TEST_F(SkippedFrames, AnUnchangedFrameIsNotDrawnButTheTickCountsAndTheSchedulerSteps) {
    counter->schedule(schedule_selector(CountingNode::tick));
    const unsigned ticks = director->getTotalFrames();
    const int presented = presents;
    const unsigned long long drawn = CCDisplayChanges::drawnFrames();
    drawnFrame();  // the first step of a timer is not a firing
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(drawnFrame());
    EXPECT_EQ(director->getTotalFrames(), ticks + 6);
    EXPECT_EQ(counter->ticks, 5);
    EXPECT_EQ(presents, presented);
    EXPECT_EQ(CCDisplayChanges::drawnFrames(), drawn);
}

TEST_F(SkippedFrames, ADisplaySourceThatChangedHasTheFrameDrawn) {
    FakeSource source;
    CCDisplayChanges::addSource(&source);
    EXPECT_TRUE(drawnFrame());  // a new source is drawn
    EXPECT_FALSE(drawnFrame());
    source.changed = true;
    EXPECT_TRUE(drawnFrame());
    EXPECT_TRUE(drawnFrame());
    source.changed = false;
    EXPECT_FALSE(drawnFrame());
    CCDisplayChanges::removeSource(&source);
}

TEST_F(SkippedFrames, WhatCannotBeSeenWaitsStillDue) {
    CCDisplayChanges::setShowing(false);
    counter->setPosition(ccp(5, 5));
    EXPECT_FALSE(drawnFrame());
    EXPECT_FALSE(drawnFrame());
    CCDisplayChanges::setShowing(true);
    EXPECT_TRUE(drawnFrame());
    EXPECT_FALSE(drawnFrame());
}

TEST_F(SkippedFrames, AChangeDuringTheVisitIsDrawnInTheNextFrame) {
    struct MovingNode : CountingNode {
        void draw() override {
            CountingNode::draw();
            if (draws == 1) setPosition(ccp(1, 1));
        }
    };
    auto* node = new MovingNode();
    node->init();
    node->autorelease();
    director->getRunningScene()->addChild(node);
    EXPECT_TRUE(drawnFrame());
    EXPECT_TRUE(drawnFrame());
    EXPECT_FALSE(drawnFrame());
}

TEST_F(SkippedFrames, WithoutSkippingEveryFrameIsDrawn) {
    CCDisplayChanges::setSkipsUnchangedFrames(false);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(drawnFrame());
}

TEST_P(EachChange, HasTheNextFrameDrawnAndOnlyThatOne) {
    ASSERT_FALSE(drawnFrame());
    GetParam().apply(*this);
    EXPECT_TRUE(drawnFrame());
    EXPECT_FALSE(drawnFrame());
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, EachChange,
    ::testing::Values(Change{"Position", [](SkippedFrames& t) { t.sprite->setPosition(ccp(3, 4)); }},
                      Change{"Scale", [](SkippedFrames& t) { t.sprite->setScale(2.0f); }},
                      Change{"Rotation", [](SkippedFrames& t) { t.sprite->setRotation(30.0f); }},
                      Change{"Skew", [](SkippedFrames& t) { t.layer->setSkewX(10.0f); }},
                      Change{"AnchorPoint", [](SkippedFrames& t) { t.layer->setAnchorPoint(ccp(0.25f, 0.75f)); }},
                      Change{"ContentSize", [](SkippedFrames& t) { t.layer->setContentSize(CCSize(80, 20)); }},
                      Change{"Hidden", [](SkippedFrames& t) { t.sprite->setVisible(false); }},
                      Change{"ZOrder", [](SkippedFrames& t) { t.layer->setZOrder(-5); }},
                      Change{"ChildAdded", [](SkippedFrames& t) { t.layer->addChild(CCNode::create()); }},
                      Change{"ChildRemoved", [](SkippedFrames& t) { t.label->removeFromParent(); }},
                      Change{"SpriteColour", [](SkippedFrames& t) { t.sprite->setColor(ccc3(255, 0, 0)); }},
                      Change{"SpriteOpacity", [](SkippedFrames& t) { t.sprite->setOpacity(100); }},
                      Change{"SpriteTextureRect",
                             [](SkippedFrames& t) { t.sprite->setTextureRect(CCRect(0, 0, 20, 5)); }},
                      Change{"SpriteFlip", [](SkippedFrames& t) { t.sprite->setFlipX(true); }},
                      Change{"LabelText", [](SkippedFrames& t) { t.label->setString("other"); }},
                      Change{"LayerColour", [](SkippedFrames& t) { t.layer->setColor(ccc3(200, 0, 0)); }},
                      Change{"LayerOpacity", [](SkippedFrames& t) { t.layer->setOpacity(10); }},
                      Change{"ActionStep",
                             [](SkippedFrames& t) {
                                 t.sprite->runAction(CCMoveBy::create(0.01f, ccp(50, 0)));
                                 t.theDirector()->getScheduler()->update(0.0f);  // the action's first step
                             }},
                      Change{"WindowResized",
                             [](SkippedFrames& t) {
                                 t.theDirector()->getOpenGLView()->setFrameSize(400, 300);
                                 t.theDirector()->getOpenGLView()->setDesignResolutionSize(400, 300,
                                                                                           kResolutionNoBorder);
                             }}),
    nameOf);

TEST_P(EachSameValue, LeavesTheNextFrameUndrawn) {
    ASSERT_FALSE(drawnFrame());
    GetParam().apply(*this);
    EXPECT_FALSE(drawnFrame());
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, EachSameValue,
    ::testing::Values(Change{"Position", [](SkippedFrames& t) { t.sprite->setPosition(t.sprite->getPosition()); }},
                      Change{"Scale", [](SkippedFrames& t) { t.sprite->setScale(t.sprite->getScale()); }},
                      Change{"Visible", [](SkippedFrames& t) { t.sprite->setVisible(true); }},
                      Change{"ContentSize",
                             [](SkippedFrames& t) { t.layer->setContentSize(t.layer->getContentSize()); }},
                      Change{"LayerColour", [](SkippedFrames& t) { t.layer->setColor(t.layer->getColor()); }},
                      Change{"SpriteOpacity", [](SkippedFrames& t) { t.sprite->setOpacity(t.sprite->getOpacity()); }}),
    nameOf);
