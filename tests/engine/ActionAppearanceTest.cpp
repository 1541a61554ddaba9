// Appearance actions: fades set the opacity, tints the colour (wrapping round as bytes), blinks
// hide and show and leave the node as they found it.

#include <gtest/gtest.h>

#include <vector>

#include "ActionTestSupport.h"
#include "actions/CCActionAppearance.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

// Runs 1-second actions in frames of 1/32 s (exact in binary, so the progress sums exactly) on a
// node with colour; at(n) advances to progress n/32.
class AppearanceTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        node = addColourNode();
    }
    // The first tick only puts the action at progress 0, so it is not counted. Resetting the
    // counter lets one test start a second action and use at from 0 again.
    void start(CCNode* target, CCAction* action) {
        target->runAction(action);
        frame(kFrame);  // first tick: t = 0
        ticks = 0;
    }
    // Goes forwards only: a number already reached runs no further frame.
    void at(int thirtySeconds) {
        while (ticks < thirtySeconds) {
            frame(kFrame);
            ++ticks;
        }
    }

    static constexpr float kFrame = 1.0f / 32;

    CCNodeRGBA* node = nullptr;
    int ticks = 0;
};

TEST_F(AppearanceTest, FadeInGoesFromZeroToFullTruncatingOnTheWay) {
    std::vector<int> seen;
    start(node, CCFadeIn::create(1.0f));
    seen.push_back(node->getOpacity());
    // Halfway the opacity would be 127.5; it is cut to 127, not rounded to 128.
    at(16);
    seen.push_back(node->getOpacity());
    at(32);
    seen.push_back(node->getOpacity());
    EXPECT_EQ(seen, (std::vector<int>{0, 127, 255}));
}

TEST_F(AppearanceTest, FadeOutGoesFromFullToZero) {
    // A value other than 255 shows that the fade sets full opacity at its start and does not begin
    // from what the node had.
    node->setOpacity(40);
    start(node, CCFadeOut::create(1.0f));
    EXPECT_EQ(node->getOpacity(), 255);
    at(32);
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(AppearanceTest, FadeToStartsFromTheNodesOpacity) {
    node->setOpacity(200);
    start(node, CCFadeTo::create(1.0f, 100));
    at(16);
    EXPECT_EQ(node->getOpacity(), 150);
    at(32);
    EXPECT_EQ(node->getOpacity(), 100);

    // The second run begins at 0 and reaches 50 halfway, so the start value is read anew from the
    // node for each run: the first went 200, 150, 100.
    node->setOpacity(0);
    start(node, CCFadeTo::create(1.0f, 100));
    at(16);
    EXPECT_EQ(node->getOpacity(), 50);
}

TEST_F(AppearanceTest, TintByWrapsChannelsThatLeaveTheByteRange) {
    node->setColor(ccc3(200, 10, 50));
    // Red ends at 200 + 100 = 300, which as a byte is 300 - 256 = 44. Blue ends at 50 - 100 = -50,
    // which becomes 206. Green has a change of 0 and must not move.
    start(node, CCTintBy::create(1.0f, 100, 0, -100));
    at(32);
    const ccColor3B& c = node->getColor();
    EXPECT_EQ(c.r, 44);
    EXPECT_EQ(c.g, 10);
    EXPECT_EQ(c.b, 206);
}

TEST_F(AppearanceTest, TintToMovesFromTheNodesOwnColour) {
    node->setColor(ccc3(0, 100, 200));
    start(node, CCTintTo::create(1.0f, 100, 100, 0));
    // Halfway red has gone from 0 to 50 and blue from 200 down to 100, so channels move in both
    // directions within one tint.
    at(16);
    EXPECT_EQ(node->getColor().r, 50);
    EXPECT_EQ(node->getColor().b, 100);
    at(32);
    EXPECT_EQ(node->getColor().r, 100);
    EXPECT_EQ(node->getColor().b, 0);
}

TEST_F(AppearanceTest, TintOnANodeWithoutColourChangesNothingAndStillRunsItsDuration) {
    CCNode* plain = addNode();
    start(plain, CCTintTo::create(1.0f, 1, 2, 3));
    // Checked on both sides of the end: one frame before it the action must still be there, so it
    // cannot have given up early on a node it has no effect on.
    at(31);
    EXPECT_EQ(plain->numberOfRunningActions(), 1u);
    at(32);
    EXPECT_EQ(plain->numberOfRunningActions(), 0u);
}

TEST_F(AppearanceTest, BlinkHidesThenShowsEachSliceAndRestoresTheStartVisibility) {
    // Five blinks in one second make slices of 0.2, hidden for the first 0.1 and shown for the
    // rest.
    start(node, CCBlink::create(1.0f, 5));
    at(2);  // t = 0.0625: first half of the first 0.2 slice
    EXPECT_FALSE(node->isVisible());
    at(5);  // t = 0.15625: its second half
    EXPECT_TRUE(node->isVisible());
    at(31);
    at(32);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // Starting hidden separates the two rules: the node is still shown in the second half of a
    // slice, but ends hidden because that is how it began.
    node->setVisible(false);
    start(node, CCBlink::create(1.0f, 5));
    at(5);
    EXPECT_TRUE(node->isVisible());
    at(32);
    EXPECT_FALSE(node->isVisible());
}

TEST_F(AppearanceTest, ReversesAndCopiesKeepTheirValues) {
    EXPECT_NE(dynamic_cast<CCFadeOut*>(CCFadeIn::create(1.0f)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<CCFadeIn*>(CCFadeOut::create(1.0f)->reverse()), nullptr);

    node->setColor(ccc3(10, 20, 30));
    // The reverse subtracts the changes: red 10 - 5 = 5 and blue 30 - 7 = 23.
    CCTintBy* back = static_cast<CCTintBy*>(CCTintBy::create(1.0f, 5, 6, 7)->reverse());
    CCFadeTo* fade = static_cast<CCFadeTo*>(CCFadeTo::create(1.0f, 9)->copy());
    node->runAction(back);
    node->runAction(fade);
    // The copy was owned by the test; once it runs, the node's action keeps it alive and this
    // reference can go.
    fade->release();
    // One tick to start at progress 0 and 32 more to fill the second.
    frames(33, kFrame);
    EXPECT_EQ(node->getColor().r, 5);
    EXPECT_EQ(node->getColor().b, 23);
    EXPECT_EQ(node->getOpacity(), 9);
}

}  // namespace
