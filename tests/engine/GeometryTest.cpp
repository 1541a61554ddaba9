// Points, sizes, rectangles, affine transforms and the geometry text parsers.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCGeometry.h"

using namespace pel2d;

namespace {

::testing::AssertionResult rectNear(const CCRect& r, float x, float y, float w, float h, float tol = 1e-4f) {
    // The tolerance includes its own end. A NaN in any field fails its comparison, so it ends in
    // the failure below, which prints the actual rectangle.
    if (std::fabs(r.origin.x - x) <= tol && std::fabs(r.origin.y - y) <= tol && std::fabs(r.size.width - w) <= tol &&
        std::fabs(r.size.height - h) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "rect (" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", "
                                         << r.size.height << ")";
}

TEST(GeometryTest, EqualityNeedsADifferenceBelowFloatEpsilon) {
    struct Case {
        CCPoint a, b;
        bool equal;
    };
    // FLT_EPSILON is 2^-23, and the difference has to be strictly below it. 1 + FLT_EPSILON is
    // exactly that far from 1 and so counts as different, while 1 - 2^-24 is half as far and
    // counts as equal. Just under 1 floats lie 2^-24 apart, so that value is exact.
    const Case cases[] = {
        {CCPoint(0.5f, 0), CCPoint(0.5f + std::ldexp(1.0f, -24), 0), true},
        {CCPoint(1, 0), CCPoint(1 + FLT_EPSILON, 0), false},
        {CCPoint(1, 0), CCPoint(1 - std::ldexp(1.0f, -24), 0), true},
        {CCPoint(1, 1), CCPoint(1.001f, 1), false},
        {CCPoint(3, -4), CCPoint(3, -4), true},
        {CCPoint(0, 1), CCPoint(0, 1.5f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y);
        EXPECT_EQ(c.a.equals(c.b), c.equal);
        // The same pairs go through sizes and rectangles, so all three types have to keep to one
        // tolerance.
        EXPECT_EQ(CCSize(c.a.x, c.a.y).equals(CCSize(c.b.x, c.b.y)), c.equal);
        EXPECT_EQ(CCRect(c.a.x, c.a.y, 2, 2).equals(CCRect(c.b.x, c.b.y, 2, 2)), c.equal);
    }
}

TEST(GeometryTest, RectangleBoundsContainmentAndIntersection) {
    CCRect r(1, 2, 4, 6);
    EXPECT_FLOAT_EQ(r.getMinX(), 1);
    EXPECT_FLOAT_EQ(r.getMaxX(), 5);
    EXPECT_FLOAT_EQ(r.getMinY(), 2);
    EXPECT_FLOAT_EQ(r.getMaxY(), 8);
    EXPECT_FLOAT_EQ(CCRect(1, 0, 3, 0).getMidX(), 2.5f);
    EXPECT_FLOAT_EQ(r.getMidY(), 5);

    // The edges belong to the rectangle: the far corner (1 + 4, 2 + 6) = (5, 8) is still inside.
    for (const CCPoint& corner : {CCPoint(1, 2), CCPoint(5, 2), CCPoint(1, 8), CCPoint(5, 8)}) {
        EXPECT_TRUE(r.containsPoint(corner));
    }
    EXPECT_FALSE(r.containsPoint(CCPoint(5.001f, 3)));
    // Rectangles are not normalised. With width -5 the right end, -5, lies below the left end, 0,
    // and no x can be between them.
    CCRect negative(0, 0, -5, 5);
    for (const CCPoint& p : {CCPoint(0, 0), CCPoint(-2, 2), CCPoint(-5, 5)}) {
        EXPECT_FALSE(negative.containsPoint(p));
    }

    // Sharing an edge, or just a corner as in the next line, counts as an intersection; a gap of
    // 0.001 does not.
    EXPECT_TRUE(CCRect(0, 0, 1, 1).intersectsRect(CCRect(1, 0, 1, 1)));
    EXPECT_TRUE(CCRect(0, 0, 1, 1).intersectsRect(CCRect(1, 1, 1, 1)));
    EXPECT_FALSE(CCRect(0, 0, 1, 1).intersectsRect(CCRect(1.001f, 0, 1, 1)));
    EXPECT_FALSE(CCRect(0, 0, 1, 1).intersectsRect(CCRect(0, -1.001f, 1, 1)));

    CCRect set;
    set.setRect(1, 2, 3, 4);
    EXPECT_TRUE(set.equals(CCRect(1, 2, 3, 4)));
    EXPECT_TRUE(CCRectZero.equals(CCRect()));
    EXPECT_TRUE(CCPointZero.equals(CCPoint()));
}

TEST(GeometryTest, AffineTransforms) {
    CCAffineTransform rotated = CCAffineTransformRotate(CCAffineTransformIdentity, static_cast<float>(M_PI / 2));
    // A quarter turn takes (x, y) to (-y, x), so the corner (10, 20) goes to (-20, 10), and the
    // result is the box around the turned corners. The cosine of a float pi / 2 is not exactly 0,
    // hence the tolerance.
    EXPECT_TRUE(rectNear(CCRectApplyAffineTransform(CCRect(0, 0, 10, 20), rotated), -20, 0, 20, 10));

    CCAffineTransform translate = CCAffineTransformTranslate(CCAffineTransformMakeIdentity(), 5, 0);
    CCAffineTransform scale = CCAffineTransformScale(CCAffineTransformMakeIdentity(), 2, 2);
    // The first argument is applied first: (1 + 5) * 2 = 12 here, and 1 * 2 + 5 = 7 in the other
    // order.
    CCPoint p1 = CCPointApplyAffineTransform(CCPoint(1, 0), CCAffineTransformConcat(translate, scale));
    CCPoint p2 = CCPointApplyAffineTransform(CCPoint(1, 0), CCAffineTransformConcat(scale, translate));
    EXPECT_FLOAT_EQ(p1.x, 12);
    EXPECT_FLOAT_EQ(p1.y, 0);
    EXPECT_FLOAT_EQ(p2.x, 7);

    CCAffineTransform inverse = CCAffineTransformInvert(CCAffineTransformMake(2, 0, 0, 4, 6, 8));
    // x' = 2x + 6 turns round to x = 0.5x' - 3, and y' = 4y + 8 to y = 0.25y' - 2.
    EXPECT_TRUE(CCAffineTransformEqualToTransform(inverse, CCAffineTransformMake(0.5f, 0, 0, 0.25f, -3, -2)));

    // A translation is applied in the transform's own space.
    CCAffineTransform scaledThenMoved = CCAffineTransformTranslate(scale, 1, 1);
    EXPECT_FLOAT_EQ(scaledThenMoved.tx, 2);
    EXPECT_FLOAT_EQ(scaledThenMoved.ty, 2);

    // A size has no position, so the translation of 100 is left out and only the linear part
    // counts: 3 * 1 and 4 * 2.
    CCSize s = CCSizeApplyAffineTransform(CCSize(3, 4), CCAffineTransformMake(1, 0, 0, 2, 100, 100));
    EXPECT_FLOAT_EQ(s.width, 3);
    EXPECT_FLOAT_EQ(s.height, 8);
    EXPECT_FALSE(CCAffineTransformEqualToTransform(translate, scale));
}

TEST(GeometryTest, GLMatrixConversionRoundTrips) {
    float m[16];
    // Filled with a value that belongs nowhere in the result, so an element the conversion forgot
    // to write shows up.
    for (float& v : m) {
        v = 42;
    }
    CGAffineToGL(&CCAffineTransformIdentity, m);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
    }
    CCAffineTransform t = CCAffineTransformMake(1, 2, 3, 4, 5, 6);
    // The GL matrix is stored by columns: the linear part goes to 0, 1, 4 and 5, and the
    // translation to the last column, 12 and 13.
    CGAffineToGL(&t, m);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[1], 2);
    EXPECT_EQ(m[4], 3);
    EXPECT_EQ(m[5], 4);
    EXPECT_EQ(m[12], 5);
    EXPECT_EQ(m[13], 6);
    CCAffineTransform back;
    GLToCGAffine(m, &back);
    EXPECT_TRUE(CCAffineTransformEqualToTransform(back, t));
}

TEST(GeometryTest, PointAndSizeTexts) {
    struct Case {
        const char* text;
        float x, y;
    };
    // Text around the braces is ignored, but there must be exactly two parts and no nested brace,
    // and one bad part turns both values to zero. Numbers are read as far as they go: "2e1" is 20
    // and "7x" is 7.
    const Case cases[] = {
        {"{1,2}", 1, 2},       {"{ 1.5 , -2 }", 1.5f, -2},
        {"abc{3,4}def", 3, 4}, {"{1,2,3}", 0, 0},
        {"{1}", 0, 0},         {"{,2}", 0, 0},
        {"{1,}", 0, 0},        {"{1,2", 0, 0},
        {"1,2", 0, 0},         {"}{1,2}", 0, 0},
        {"{{1,2}", 0, 0},      {"{a,b}", 0, 0},
        {"{}", 0, 0},          {"", 0, 0},
        {"{2e1,7x}", 20, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCPoint p = CCPointFromString(c.text);
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
        CCSize s = CCSizeFromString(c.text);
        EXPECT_FLOAT_EQ(s.width, c.x);
        EXPECT_FLOAT_EQ(s.height, c.y);
    }
    EXPECT_TRUE(CCPointFromString(nullptr).equals(CCPointZero));
    EXPECT_TRUE(CCSizeFromString(nullptr).equals(CCSizeZero));
}

TEST(GeometryTest, RectangleTexts) {
    struct Case {
        const char* text;
        CCRect expected;
    };
    // Two points inside an outer pair of braces, with a comma between them. A mistake in either
    // voids the whole rectangle: "{{1,2},{3}}" does not keep its valid origin.
    const Case cases[] = {
        {"{{1,2},{3,4}}", CCRect(1, 2, 3, 4)},
        {"{ {1,2} , {3,4} }", CCRect(1, 2, 3, 4)},
        {"{{-1.5,0},{10,20}} trailing", CCRect(-1.5f, 0, 10, 20)},
        {"{{1,2},{3,4}", CCRectZero},
        {"{{1,2}{3,4}}", CCRectZero},
        {"{{1,2},{3}}", CCRectZero},
        {"{{1,2,5},{3,4}}", CCRectZero},
        {"{1,2,3,4}", CCRectZero},
        {"", CCRectZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(CCRectFromString(c.text).equals(c.expected));
    }
    EXPECT_TRUE(CCRectFromString(nullptr).equals(CCRectZero));
}

}  // namespace
