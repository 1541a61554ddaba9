// The sprite-only actions: flips on sprites, and on nodes of another kind.

#include <gtest/gtest.h>

#include <string>

#include "ActionTestSupport.h"
#include "actions/CCActionSprite.h"
#include "sprite_nodes/CCSprite.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

using SpriteActionTest = ActionGLTest;

TEST_F(SpriteActionTest, FlipsSetTheSpritesFlagsAndReverseIntoTheOppositeFlip) {
    CCSprite* sprite = CCSprite::create();
    // An assertion that ends the test, because everything below uses the sprite.
    ASSERT_NE(sprite, nullptr);
    scene->addChild(sprite);
    sprite->runAction(CCSequence::create(CCFlipX::create(true), CCFlipY::create(true), NULL));
    frames(2, 0.1);
    EXPECT_TRUE(sprite->isFlipX());
    EXPECT_TRUE(sprite->isFlipY());

    // The reverse of a flip to true is a flip to false. It acts on a sprite that is already
    // flipped, so doing nothing would be noticed.
    CCFlipX* undo = static_cast<CCFlipX*>(CCFlipX::create(true)->reverse());
    CCFlipY* copy = static_cast<CCFlipY*>(CCFlipY::create(false)->copy());
    sprite->runAction(undo);
    sprite->runAction(copy);
    // Just the copy is released: copy() leaves the caller with a reference, while reverse()
    // returns an autoreleased action.
    copy->release();
    frame(0.1);
    EXPECT_FALSE(sprite->isFlipX());
    EXPECT_FALSE(sprite->isFlipY());
}

TEST_F(SpriteActionTest, FlipOnANodeThatIsNotASpriteDoesNothingAndSaysSo) {
    CCNodeRGBA* node = addColourNode();
    // Capturing has to begin before the actions are stepped, as the message is written when they
    // find no sprite to flip.
    testing::internal::CaptureStderr();
    node->runAction(CCFlipX::create(true));
    node->runAction(CCFlipY::create(true));
    frame(0.1);
    std::string said = testing::internal::GetCapturedStderr();

    EXPECT_NE(said.find("CCFlipX needs a sprite"), std::string::npos) << said;
    EXPECT_NE(said.find("CCFlipY needs a sprite"), std::string::npos) << said;
    // The actions finish in spite of the wrong kind of node, so the message is not repeated in
    // later frames.
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

}  // namespace
