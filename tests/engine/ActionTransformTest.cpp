// Transform actions reach their values at given times: rotations the short way round, stacked
// moves, jumps on the parabola, Bezier curves, skews and scales.

#include <gtest/gtest.h>

#include <vector>

#include "ActionTestSupport.h"
#include "actions/CCActionTransform.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

// Runs 1-second actions on a node in quarter-second frames; at(t) advances to progress t.
class TransformTest : public ActionTest {
protected:
    // Resets the progress counter after the tick at 0, so a second action can be started in the
    // same test and followed with at() from its own beginning.
    void start(CCAction* action) {
        node->runAction(action);
        frame(0.25f);  // first tick: t = 0
        now = 0.0f;
    }
    // Moves forward in whole quarters, which floats hold exactly. A t between two quarters is
    // overshot: at(0.3f) stops at 0.5. A t already passed does nothing.
    void at(float t) {
        while (now < t) {
            frame(0.25f);
            now += 0.25f;
        }
    }
    void expectAt(float x, float y) {
        EXPECT_NEAR(node->getPositionX(), x, 1e-4f);
        EXPECT_NEAR(node->getPositionY(), y, 1e-4f);
    }

    // Keeps an action alive past its run, for a later reverse or copy.
    template <typename T>
    T* keep(T* action) {
        // The manager lets go of a finished action, so calling reverse() or copy() on it later
        // needs this extra reference. TearDown returns it.
        action->retain();
        kept.push_back(action);
        return action;
    }

    void SetUp() override {
        // The base must come first, because addNode() needs the running scene that it creates.
        ActionTest::SetUp();
        node = addNode();
    }
    void TearDown() override {
        for (CCObject* action : kept) {
            action->release();
        }
        ActionTest::TearDown();
    }

    std::vector<CCObject*> kept;
    CCNode* node = nullptr;
    float now = 0.0f;
};

// halfway and end are the unreduced angles the node reports, so they may lie outside 0 to 360.
struct RotateCase {
    const char* name;
    float from;
    float to;
    float halfway;
    float end;
};

class RotateToTest : public TransformTest, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(RotateToTest, TurnsTheShortWayRound) {
    const RotateCase& c = GetParam();
    node->setRotation(c.from);
    start(CCRotateTo::create(1.0f, c.to));
    at(0.5f);
    EXPECT_FLOAT_EQ(node->getRotationX(), c.halfway);
    at(1.0f);
    EXPECT_FLOAT_EQ(node->getRotationX(), c.end);
    EXPECT_FLOAT_EQ(node->getRotationY(), c.end);
}

// From 350 to 10 the difference is -340, which becomes +20, so the node passes 360 and ends at
// 370. From -350 the difference of 360 becomes 0. From 0 to 270 it becomes -90. A start of 720 is
// first reduced to 0, so halfway to 90 is 45.
INSTANTIATE_TEST_SUITE_P(Angles, RotateToTest,
                         ::testing::Values(RotateCase{"forwardThroughAFullTurn", 350, 10, 360, 370},
                                           RotateCase{"wholeTurnApartStaysPut", -350, 10, -350, -350},
                                           RotateCase{"threeQuartersBecomesAQuarterBack", 0, 270, -45, -90},
                                           RotateCase{"startReducedByWholeTurns", 720, 90, 45, 90}),
                         [](const ::testing::TestParamInfo<RotateCase>& info) { return info.param.name; });

TEST_F(TransformTest, RotateByAddsToTheUnreducedAngleAndReversesByTheNegatedAngle) {
    node->setRotation(720);
    CCRotateBy* by = keep(CCRotateBy::create(1.0f, 90));
    start(by);
    at(1.0f);
    // 720 + 90. The relative rotation leaves the start as it is, where the absolute one would have
    // reduced it to 0.
    EXPECT_FLOAT_EQ(node->getRotation(), 810);

    node->runAction(by->reverse());
    // One frame for the tick at 0 and four for the second the action lasts.
    frames(5, 0.25f);
    EXPECT_FLOAT_EQ(node->getRotation(), 720);
}

TEST_F(TransformTest, TwoMovesOnOneNodeAddUp) {
    node->setPosition(ccp(10, 10));
    // Added without a frame of its own, so both moves get their first tick in the frame inside
    // start() and stay in step.
    node->runAction(CCMoveBy::create(1.0f, ccp(100, 0)));
    start(CCMoveBy::create(1.0f, ccp(0, 50)));
    at(0.5f);
    // Half of each move on top of the start: 10 + 50 and 10 + 25. If one move wrote its own
    // absolute position, it would wipe out the other's part.
    expectAt(60, 35);
    at(1.0f);
    expectAt(110, 60);
}

TEST_F(TransformTest, MoveToKeepsAnOffsetGivenByOthersToTheEnd) {
    start(CCMoveTo::create(1.0f, ccp(100, 100)));
    at(0.5f);
    node->setPosition(ccp(node->getPositionX() + 20, node->getPositionY()));  // a drag
    at(1.0f);
    // The node was dragged from 50 to 70 at half time, and the remaining 50 is added to that, so
    // it ends 20 beyond the target.
    expectAt(120, 100);
}

TEST_F(TransformTest, JumpFollowsTheParabolaAndLandsOnTheLine) {
    // Two jumps of height 50 take half the time each. The first is at its top at t = 0.25 and back
    // on the line at t = 0.5, while x advances evenly.
    start(CCJumpBy::create(1.0f, ccp(100, 0), 50, 2));
    at(0.25f);
    expectAt(25, 50);
    at(0.5f);
    expectAt(50, 0);
    at(1.0f);
    expectAt(100, 0);
}

TEST_F(TransformTest, JumpToRepeatedLandsOnItsEndBothTimes) {
    node->setPosition(ccp(0, 0));
    // The target is absolute, so the second run starts on it and has no distance left to cover.
    // Reusing the distance of the first run would carry the node to 80.
    node->runAction(CCRepeat::create(CCJumpTo::create(1.0f, ccp(40, 0), 10, 1), 2));
    frame(0.25f);
    frames(4, 0.25f);
    expectAt(40, 0);
    frames(4, 0.25f);
    expectAt(40, 0);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(TransformTest, BezierEndsAtItsEndAndItsReverseReturnsAlongTheCurve) {
    ccBezierConfig c;
    c.controlPoint_1 = ccp(0, 100);
    c.controlPoint_2 = ccp(100, 100);
    c.endPosition = ccp(100, 0);
    node->setPosition(ccp(10, 20));
    CCBezierBy* curve = keep(CCBezierBy::create(1.0f, c));
    start(curve);
    at(0.5f);
    expectAt(60, 95);  // (1/8 x 0 + 3/8 x 0 + 3/8 x 100 + 1/8 x 100, 3/8 x 100 + 3/8 x 100) + start
    at(1.0f);
    expectAt(110, 20);

    start(curve->reverse());
    at(0.5f);
    // The curve is the same from both ends, so halfway back is the same point as halfway there.
    expectAt(60, 95);
    at(1.0f);
    expectAt(10, 20);
}

TEST_F(TransformTest, BezierToReachesItsAbsoluteEndFromAnywhereAndSoDoesItsCopy) {
    ccBezierConfig c;
    c.controlPoint_1 = ccp(50, 50);
    c.controlPoint_2 = ccp(60, 60);
    c.endPosition = ccp(200, 100);
    CCBezierTo* to = CCBezierTo::create(1.0f, c);
    // Copied before the original runs, so it holds the configuration as given and nothing worked
    // out from a start position.
    CCBezierTo* copy = static_cast<CCBezierTo*>(to->copy());
    node->setPosition(ccp(-30, 7));
    start(to);
    at(1.0f);
    expectAt(200, 100);

    // A different start for the copy, so that reaching (200, 100) again shows the end does not
    // depend on where the node was.
    node->setPosition(ccp(500, -40));
    start(copy);
    copy->release();
    at(1.0f);
    expectAt(200, 100);
}

TEST_F(TransformTest, SkewToReducesTheStartByHalfATurn) {
    node->setSkewX(190);
    start(CCSkewTo::create(1.0f, 0, 0));
    at(0.5f);
    // 190 is reduced to 10 before the skew begins, so halfway to 0 is 5. Without the reduction it
    // would be 95.
    EXPECT_FLOAT_EQ(node->getSkewX(), 5);
    at(1.0f);
    EXPECT_FLOAT_EQ(node->getSkewX(), 0);
}

TEST_F(TransformTest, SkewByStartsFromTheReducedSkewAndItsCopyKeepsTheAmounts) {
    node->setSkewX(200);
    CCSkewBy* by = keep(CCSkewBy::create(1.0f, 10, 0));
    start(by);
    at(1.0f);
    // 200 is reduced by 180 to 20, and the 10 is added to that.
    EXPECT_FLOAT_EQ(node->getSkewX(), 30);

    // Copied after the run, so the copy must hold the amount of 10 and nothing left over from the
    // first run: 30 + 10 = 40.
    CCSkewBy* copy = static_cast<CCSkewBy*>(by->copy());
    start(copy);
    copy->release();
    at(1.0f);
    EXPECT_FLOAT_EQ(node->getSkewX(), 40);
}

TEST_F(TransformTest, ScaleByMultipliesAndItsReverseDivides) {
    node->setScale(1.5f);
    CCScaleBy* by = keep(CCScaleBy::create(1.0f, 2.0f));
    start(by);
    at(0.5f);
    // The factor is applied evenly over time: the scale goes from 1.5 to 1.5 x 2 = 3, and 2.25 is
    // midway.
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.25f);
    at(1.0f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f);

    // The reverse multiplies by 1 / 2 from the scale it finds, so 3 goes back to 1.5.
    start(by->reverse());
    at(1.0f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);
}

TEST_F(TransformTest, ScaleToReachesItsFactorsFromTheStartScale) {
    node->setScale(3.0f);
    start(CCScaleTo::create(1.0f, 1.0f, 2.0f));
    at(0.5f);
    // Each axis has its own target: 3 to 1 is 2 at half time, and 3 to 2 is 2.5.
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2.5f);
}

}  // namespace
