// Point mathematics: clamping, angles, intersections, powers of two.

#include <gtest/gtest.h>

#include <cmath>

#include "support/CCPointExtension.h"

using namespace pel2d;

namespace {

// Checks the engine's free point functions against values worked out by hand, on inputs such as
// the 3-4-5 triangle and lines along the axes. The tests share no state but this constant,
// narrowed to float once so that expected angles have the precision of the results. Exact
// comparison is kept for results that must not be off even by rounding.
const float kPi = static_cast<float>(M_PI);

TEST(PointMathTest, Clamp) {
    struct Case {
        float value, lower, upper, expected;
    };
    // Bounds given the wrong way round are swapped: 5 in 10..0 stays 5, and -1 becomes 0.
    const Case cases[] = {
        {5, 0, 1, 1}, {5, 10, 0, 5}, {-1, 10, 0, 0}, {0.5f, 0, 1, 0.5f}, {0, 0, 1, 0}, {1, 0, 1, 1}, {-3, 0, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(clampf(c.value, c.lower, c.upper), c.expected)
            << c.value << " in " << c.lower << ".." << c.upper;
    }
    CCPoint p = ccpClamp(ccp(5, -5), ccp(0, 0), ccp(2, 2));
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 0);
}

TEST(PointMathTest, VectorArithmetic) {
    CCPoint a = ccp(3, 4);
    EXPECT_FLOAT_EQ(ccpLength(a), 5);
    EXPECT_FLOAT_EQ(ccpLengthSQ(a), 25);
    EXPECT_FLOAT_EQ(ccpDistance(a, ccp(0, 0)), 5);
    EXPECT_TRUE(ccpAdd(a, ccp(1, 1)).equals(ccp(4, 5)));
    EXPECT_TRUE(ccpSub(a, ccp(1, 1)).equals(ccp(2, 3)));
    EXPECT_TRUE(ccpNeg(a).equals(ccp(-3, -4)));
    EXPECT_TRUE(ccpMult(a, 2).equals(ccp(6, 8)));
    EXPECT_TRUE(ccpCompMult(a, ccp(2, 3)).equals(ccp(6, 12)));
    EXPECT_TRUE(ccpCompOp(ccp(-1, 2), fabsf).equals(ccp(1, 2)));
    EXPECT_TRUE(ccpFromSize(CCSize(7, 8)).equals(ccp(7, 8)));
    EXPECT_TRUE(ccpNormalize(a).equals(ccp(0.6f, 0.8f)));
    EXPECT_TRUE(ccpLerp(ccp(0, 0), ccp(10, 20), 0.25f).equals(ccp(2.5f, 5)));
    EXPECT_FLOAT_EQ(ccpToAngle(ccp(0, 1)), kPi / 2);
    EXPECT_TRUE(ccpFuzzyEqual(ccpForAngle(kPi), ccp(-1, 0), 1e-6f));
    // A zero vector has no direction, and normalising it gives a value that is not finite; callers
    // have to rule it out themselves.
    EXPECT_FALSE(std::isfinite(ccpNormalize(ccp(0, 0)).x));
}

TEST(PointMathTest, FuzzyEqualIsInclusive) {
    // 1, 1.5 and 0.5 are exact in binary, so the difference equals the tolerance without rounding.
    EXPECT_TRUE(ccpFuzzyEqual(ccp(1, 1), ccp(1.5f, 1), 0.5f));
    EXPECT_FALSE(ccpFuzzyEqual(ccp(1, 1), ccp(1.5f, 1), 0.4f));
    EXPECT_FALSE(ccpFuzzyEqual(ccp(1, 1), ccp(1, 0.4f), 0.5f));
}

TEST(PointMathTest, RotationAndAngles) {
    // The offset from the pivot (1,1) is (1,0); a quarter turn makes it (0,1), which lands on
    // (1,2).
    CCPoint r = ccpRotateByAngle(ccp(2, 1), ccp(1, 1), kPi / 2);
    EXPECT_NEAR(r.x, 1, 1e-6);
    EXPECT_NEAR(r.y, 2, 1e-6);

    // Counterclockwise from the first vector to the second is positive. ccpAngle below drops the
    // sign.
    EXPECT_FLOAT_EQ(ccpAngleSigned(ccp(1, 0), ccp(0, 1)), kPi / 2);
    EXPECT_FLOAT_EQ(ccpAngleSigned(ccp(0, 1), ccp(1, 0)), -kPi / 2);
    EXPECT_EQ(ccpAngleSigned(ccp(2, 2), ccp(5, 5)), 0.0f);
    EXPECT_EQ(ccpAngle(ccp(3, 0), ccp(7, 0)), 0.0f);
    EXPECT_FLOAT_EQ(ccpAngle(ccp(1, 0), ccp(0, -2)), kPi / 2);
}

TEST(PointMathTest, LineIntersection) {
    // S and T are fractions along the first and second line: 0.5 of the way from (0,0) to (2,0) is
    // the crossing (1,0). The start value -7 shows that both get written.
    float s = -7, t = -7;
    EXPECT_TRUE(ccpLineIntersect(ccp(0, 0), ccp(2, 0), ccp(1, -1), ccp(1, 1), &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    CCPoint hit = ccpIntersectPoint(ccp(0, 0), ccp(2, 0), ccp(1, -1), ccp(1, 1));
    EXPECT_TRUE(hit.equals(ccp(1, 0)));

    // Parallel distinct lines never meet; the same line given twice does.
    EXPECT_FALSE(ccpLineIntersect(ccp(0, 0), ccp(1, 0), ccp(0, 1), ccp(1, 1), &s, &t));
    // CCPointZero stands for no crossing but is also a possible crossing, so only ccpLineIntersect
    // tells the two apart.
    EXPECT_TRUE(ccpIntersectPoint(ccp(0, 0), ccp(1, 0), ccp(0, 1), ccp(1, 1)).equals(CCPointZero));
    EXPECT_TRUE(ccpLineIntersect(ccp(0, 0), ccp(1, 0), ccp(2, 0), ccp(3, 0), &s, &t));
    EXPECT_EQ(s, 0.0f);

    // A degenerate line: false, and S and T are left alone.
    s = 11;
    t = 12;
    EXPECT_FALSE(ccpLineIntersect(ccp(1, 1), ccp(1, 1), ccp(0, 0), ccp(1, 0), &s, &t));
    EXPECT_FALSE(ccpLineIntersect(ccp(0, 0), ccp(1, 0), ccp(3, 3), ccp(3, 3), &s, &t));
    EXPECT_EQ(s, 11);
    EXPECT_EQ(t, 12);

    // Both fractions must lie in 0..1. Here S is 2, past the end of the first segment; in the next
    // check it is exactly 1.
    EXPECT_FALSE(ccpSegmentIntersect(ccp(0, 0), ccp(1, 0), ccp(2, -1), ccp(2, 1)));
    EXPECT_TRUE(ccpSegmentIntersect(ccp(0, 0), ccp(2, 0), ccp(2, -1), ccp(2, 1)));  // end point counts
}

TEST(PointMathTest, NextPowerOfTwo) {
    // Powers of two stay as they are and other values round up. Past 2147483648 the next power no
    // longer fits in 32 bits and the result is 0.
    const unsigned long cases[][2] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {5, 8},
        {64, 64},
        {100, 128},
        {1024, 1024},
        {1025, 2048},
        {2147483648ul, 2147483648ul},
        {2147483649ul, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ccNextPOT(c[0]), c[1]) << c[0];
    }
}

}  // namespace
