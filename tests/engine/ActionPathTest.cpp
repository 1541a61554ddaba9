// Camera orbits, control-point arrays, the cardinal spline and the spline actions.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "ActionTestSupport.h"
#include "CCCamera.h"
#include "actions/CCActionCamera.h"
#include "actions/CCActionCatmullRom.h"
#include "actions/CCActionTransform.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

using PathTest = ActionTest;

// Keeps the order of the list. The array is autoreleased, so it must be handed to an action or
// retained before the next frame drains the pool.
CCPointArray* pointsOf(std::initializer_list<CCPoint> points) {
    CCPointArray* array = CCPointArray::create(static_cast<unsigned int>(points.size()));
    for (const CCPoint& p : points) {
        array->addControlPoint(p);
    }
    return array;
}

// The tolerance absorbs float rounding in the spline sums. A failure is reported at these lines
// and not at the caller's, so the values in the message have to identify the case.
void expectPoint(const CCPoint& actual, float x, float y) {
    EXPECT_NEAR(actual.x, x, 1e-3f);
    EXPECT_NEAR(actual.y, y, 1e-3f);
}

// camera ------------------------------------------------------------------------------------------

TEST_F(PathTest, OrbitTurnsTheEyeFromTheZAxisHalfwayAtHalfTime) {
    CCNode* node = addNode();
    // The radius is 1 and stays so, and the angle from the z axis goes from 0 to 90 degrees. At t
    // = 0.5 it is 45 degrees, which is the 0.25 x pi used below.
    node->runAction(CCOrbitCamera::create(1.0f, 1, 0, 0, 90, 0, 0));
    frames(3, 0.25f);  // t = 0.5

    float x, y, z;
    node->getCamera()->getEyeXYZ(&x, &y, &z);
    // The eye's distance is the radius times FLT_EPSILON, about 1.2e-7. The tolerance must be far
    // below that, or an eye at the origin would pass too.
    EXPECT_NEAR(x, sinf(0.25f * 3.14159265f) * FLT_EPSILON, 1e-12f);
    EXPECT_NEAR(y, 0.0f, 1e-12f);
    EXPECT_NEAR(z, cosf(0.25f * 3.14159265f) * FLT_EPSILON, 1e-12f);
}

TEST_F(PathTest, OrbitWithUnknownStartValuesContinuesFromTheEye) {
    CCNode* node = addNode();
    // This eye is 13 units from the origin, since 9 + 16 + 144 = 169, and lies on none of the
    // axes, so the radius and both angles matter.
    node->getCamera()->setEyeXYZ(3, 4, 12);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN for the radius and the two angles means that they are taken from the camera at the
    // start. The three changes are 0, so the orbit has to hold the eye where it is.
    node->runAction(CCOrbitCamera::create(1.0f, nan, 0, nan, 0, nan, 0));
    frame(0.25f);

    float x, y, z;
    node->getCamera()->getEyeXYZ(&x, &y, &z);
    // Looser than in the test above, because the position is turned into a radius and angles and
    // back again.
    EXPECT_NEAR(x, 3.0f, 1e-4f);
    EXPECT_NEAR(y, 4.0f, 1e-4f);
    EXPECT_NEAR(z, 12.0f, 1e-4f);
}

TEST_F(PathTest, OrbitReverseWrapsTheSameAction) {
    CCOrbitCamera* orbit = CCOrbitCamera::create(1.0f, 1, 0, 0, 90, 0, 0);
    // The orbit has no mirrored form of its own here; its reverse plays the same object from t = 1
    // down to 0.
    CCReverseTime* back = dynamic_cast<CCReverseTime*>(orbit->reverse());
    ASSERT_NE(back, nullptr);
    CCNode* node = addNode();
    node->runAction(back);
    frame(0.25f);  // t = 0: the orbit at its end

    float x, y, z;
    node->getCamera()->getEyeXYZ(&x, &y, &z);
    // At its end the orbit is at 90 degrees, so the whole distance lies along x and nothing is
    // left along z.
    EXPECT_NEAR(x, FLT_EPSILON, 1e-12f);
    EXPECT_NEAR(z, 0.0f, 1e-12f);
    EXPECT_EQ(orbit->getTarget(), node);  // the very object was started
}

// point arrays and the spline ---------------------------------------------------------------------

TEST_F(PathTest, PointArrayClampsIndicesReversesAndCopiesIndependently) {
    CCPointArray* points = pointsOf({ccp(0.5f, 1.25f), ccp(2, 3)});
    // An index below 0 gives the first point and one past the end gives the last, so a spline can
    // ask for neighbours beyond its ends.
    expectPoint(points->getControlPointAtIndex(-1), 0.5f, 1.25f);
    expectPoint(points->getControlPointAtIndex(5), 2, 3);

    points->reverseInline();
    expectPoint(points->getControlPointAtIndex(0), 2, 3);
    expectPoint(points->getControlPointAtIndex(1), 0.5f, 1.25f);

    // With an odd count the middle point has no partner to swap with and must stay where it is.
    CCPointArray* three = pointsOf({ccp(1, 1), ccp(2, 2), ccp(3, 3)});
    three->reverseInline();
    expectPoint(three->getControlPointAtIndex(1), 2, 2);

    CCPointArray* copy = static_cast<CCPointArray*>(points->copy()->autorelease());
    CCPoint changed = ccp(9, 9);
    copy->replaceControlPoint(changed, 0);
    // The copy's first point is now (9, 9) while the original keeps (2, 3), so the two arrays do
    // not share their points.
    expectPoint(points->getControlPointAtIndex(0), 2, 3);

    CCPoint inserted = ccp(7, 7);
    copy->insertControlPoint(inserted, 1);
    // The copy went from (9, 9), (0.5, 1.25) to (9, 9), (7, 7), (0.5, 1.25) by the insertion.
    // Without its first point it has two left and begins with (7, 7).
    copy->removeControlPointAtIndex(0);
    EXPECT_EQ(copy->count(), 2u);
    expectPoint(copy->getControlPointAtIndex(0), 7, 7);
}

TEST_F(PathTest, CardinalSplineHitsItsInnerPointsAndWeighsTheFourPointsHalfway) {
    CCPoint p0 = ccp(0, 0), p1 = ccp(1, 0), p2 = ccp(0, 1), p3 = ccp(1, 1);
    // Tension shapes the curve between the inner points but must not move it off them: t = 0 gives
    // p1 and t = 1 gives p2 for every tension.
    for (float tension : {0.0f, 0.5f, 1.0f}) {
        expectPoint(ccCardinalSplineAt(p0, p1, p2, p3, tension, 0), 1, 0);
        expectPoint(ccCardinalSplineAt(p0, p1, p2, p3, tension, 1), 0, 1);
    }
    // weights -0.03125, 0.53125, 0.53125, -0.03125 at t = 0.5 with tension 0.5
    CCPoint a = ccp(1, 0), b = ccp(0, 0), c = ccp(0, 0), d = ccp(0, 0);
    // With (1, 0) in one slot and zeros in the others, x of the result is the weight of that slot.
    // The four weights sum to 1, and at t = 0.5 the outer two are equal, as are the inner two.
    expectPoint(ccCardinalSplineAt(a, b, c, d, 0.5f, 0.5f), -0.03125f, 0);
    expectPoint(ccCardinalSplineAt(b, a, c, d, 0.5f, 0.5f), 0.53125f, 0);
}

TEST_F(PathTest, CatmullRomToPassesThroughEveryPointAtItsTime) {
    CCNode* node = addNode();
    // Four points make three spans, so at 3 s in total each span takes 1 s and every fourth frame
    // lands on a point.
    node->runAction(CCCatmullRomTo::create(3.0f, pointsOf({ccp(0, 0), ccp(100, 0), ccp(100, 100), ccp(0, 100)})));
    // The first tick is t = 0 and uses up no time, so the frames after it count whole seconds.
    frame(0.25f);
    frames(4, 0.25f);  // 1 s: t = 1/3
    expectPoint(node->getPosition(), 100, 0);
    frames(4, 0.25f);
    expectPoint(node->getPosition(), 100, 100);
    frames(4, 0.25f);
    expectPoint(node->getPosition(), 0, 100);
}

TEST_F(PathTest, CardinalSplineByIsRelativeAndItsReverseRetracesThePath) {
    CCNode* node = addNode();
    node->setPosition(ccp(10, 10));
    CCCardinalSplineBy* by = CCCardinalSplineBy::create(1.0f, pointsOf({ccp(0, 0), ccp(50, 0), ccp(50, 50)}), 0);
    CCCardinalSplineBy* back = static_cast<CCCardinalSplineBy*>(by->reverse());
    CCPointArray* reversed = back->getPoints();
    ASSERT_EQ(reversed->count(), 3u);
    // The reversed points are the old ones in reverse order, relative to the old end (50, 50):
    // (50, 50) becomes (0, 0), (50, 0) becomes (0, -50) and (0, 0) becomes (-50, -50).
    expectPoint(reversed->getControlPointAtIndex(0), 0, 0);
    expectPoint(reversed->getControlPointAtIndex(1), 0, -50);
    expectPoint(reversed->getControlPointAtIndex(2), -50, -50);

    node->runAction(CCSequence::create(by, back, NULL));
    frame(0.25f);
    frames(4, 0.25f);
    // The points are offsets from the start, so the first half ends at (10, 10) + (50, 50). The
    // reversed spline then starts from there and leads back to (10, 10).
    expectPoint(node->getPosition(), 60, 60);
    frames(4, 0.25f);
    expectPoint(node->getPosition(), 10, 10);
}

TEST_F(PathTest, SplineKeepsWhatOthersMovedTheNodeForTheRestOfItsRun) {
    CCNode* node = addNode();
    node->runAction(CCCatmullRomTo::create(2.0f, pointsOf({ccp(0, 0), ccp(100, 0), ccp(100, 100)})));
    // Pushes the node 20 to the right between 0.5 s and 1 s, while the spline is setting its
    // position too.
    node->runAction(CCSequence::create(CCDelayTime::create(0.5f), CCMoveBy::create(0.5f, ccp(20, 0)), NULL));
    frame(0.25f);
    frames(4, 0.25f);  // 1 s: the push is over; the spline is at its middle point
    // The spline alone would be at (100, 0), then at (100, 100). The 20 pushed in by the other
    // action is carried along in both places and not overwritten.
    expectPoint(node->getPosition(), 120, 0);
    frames(4, 0.25f);
    expectPoint(node->getPosition(), 120, 100);
}

// x and y are the position expected in every frame of the run, from the first tick on.
struct FewPointsCase {
    const char* name;
    std::vector<CCPoint> points;
    float x;
    float y;
};

class SplineWithFewPointsTest : public PathTest, public ::testing::WithParamInterface<FewPointsCase> {};

TEST_P(SplineWithFewPointsTest, HoldsItsOnePointOrStaysPutWithoutNotANumber) {
    const FewPointsCase& c = GetParam();
    CCNode* node = addNode();
    node->setPosition(ccp(5, 6));
    CCPointArray* points = CCPointArray::create(1);
    for (const CCPoint& p : c.points) {
        points->addControlPoint(p);
    }
    node->runAction(CCCardinalSplineTo::create(1.0f, points, 0.5f));

    // The 1 s action ends in the fifth frame, since the first one is the tick at 0. The sixth
    // checks that the node stays put afterwards.
    for (int i = 0; i < 6; ++i) {
        frame(0.25f);
        // A spline of n points has n - 1 spans, which is 0 for a single point, so a division by
        // the number of spans would put NaN into the position.
        EXPECT_FALSE(std::isnan(node->getPositionX()));
        expectPoint(node->getPosition(), c.x, c.y);
    }
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Counts, SplineWithFewPointsTest,
                         ::testing::Values(FewPointsCase{"onePoint", {ccp(40, 30)}, 40, 30},
                                           FewPointsCase{"noPoint", {}, 5, 6}),
                         [](const ::testing::TestParamInfo<FewPointsCase>& info) { return info.param.name; });

TEST_F(PathTest, SplineCopiesAreOfTheSameClassAndShareThePoints) {
    CCPointArray* points = pointsOf({ccp(0, 0), ccp(1, 1)});
    CCCatmullRomBy* by = CCCatmullRomBy::create(1.0f, points);
    CCObject* copy = by->copy()->autorelease();
    // The copy must be of the derived class itself. A cast to CCCatmullRomBy would fail if copying
    // produced the more general cardinal spline.
    ASSERT_NE(dynamic_cast<CCCatmullRomBy*>(copy), nullptr);
    // The same array object, unlike the separate points that copying a CCPointArray gives. A
    // change to the array therefore shows in both actions.
    EXPECT_EQ(static_cast<CCCatmullRomBy*>(copy)->getPoints(), points);
    EXPECT_NE(dynamic_cast<CCCatmullRomTo*>(CCCatmullRomTo::create(1.0f, points)->copy()->autorelease()), nullptr);
}

}  // namespace
