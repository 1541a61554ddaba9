// The affine-transform helpers against transforms worked out by hand.
#include "kestrum/kestrum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares the six fields separately with non-fatal checks, so one wrong transform reports every
// field that is off. The default tolerance absorbs float rounding; a caller can pass 0 to demand
// equal values, or a looser bound after several chained operations.
void ExpectTransform(const QVAffineTransform& t, float a, float b, float c, float d, float tx, float ty,
                     float tolerance = 1e-6f) {
    EXPECT_NEAR(t.a, a, tolerance);
    EXPECT_NEAR(t.b, b, tolerance);
    EXPECT_NEAR(t.c, c, tolerance);
    EXPECT_NEAR(t.d, d, tolerance);
    EXPECT_NEAR(t.tx, tx, tolerance);
    EXPECT_NEAR(t.ty, ty, tolerance);
}

TEST(Geometry, ValueTypesKeepTheirFieldOrderAndSize) {
    EXPECT_EQ(sizeof(ZP_RECT), 16u);
    EXPECT_EQ(sizeof(qvpoint), 8u);
    EXPECT_EQ(sizeof(QV_RECT), 16u);
    EXPECT_EQ(sizeof(QVAffineTransform), 24u);
    // Six different values, so two swapped fields would show up in the loop below.
    const QVAffineTransform t = QVAffineTransformMake(1, 2, 3, 4, 5, 6);
    const float* raw = &t.a;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(raw[i], float(i + 1));
    ExpectTransform(QVAffineTransformMakeIdentity(), 1, 0, 0, 1, 0, 0, 0);
}

struct PointCase {
    const char* name;
    QVAffineTransform t;
    qvpoint in;
    qvpoint out;
};

// Points map as x' = a*x + c*y + tx and y' = b*x + d*y + ty. The general case shows it: (1, 1)
// gives 1 + 3 + 5 = 9 and 2 + 4 + 6 = 12.
TEST(Geometry, PointApplicationAndComposition) {
    const QVAffineTransform scale2 = QVAffineTransformMake(2, 0, 0, 2, 0, 0);
    const QVAffineTransform move5 = QVAffineTransformMake(1, 0, 0, 1, 5, 0);
    // Concat applies its first argument first: scale then move takes (1, 1) to (2, 2) to (7, 2),
    // while the reverse goes through (6, 1) to (12, 2). Translate and Scale act before the
    // transform they are given, so (1, 1) scaled by (3, 4) and then moved by 5 is (8, 4).
    const PointCase cases[] = {
        {"flip y", QVAffineTransformMake(1, 0, 0, -1, 0, 100), {10, 20}, {10, 80}},
        {"scale then translate", QVAffineTransformConcat(scale2, move5), {1, 1}, {7, 2}},
        {"translate then scale", QVAffineTransformConcat(move5, scale2), {1, 1}, {12, 2}},
        {"general", QVAffineTransformMake(1, 2, 3, 4, 5, 6), {1, 1}, {9, 12}},
        {"translate preceding", QVAffineTransformTranslate(scale2, 1, 1), {0, 0}, {2, 2}},
        {"scale preceding", QVAffineTransformScale(move5, 3, 4), {1, 1}, {8, 4}},
    };
    for (const PointCase& c : cases) {
        const qvpoint p = QVPointApplyAffineTransform(c.in, c.t);
        EXPECT_FLOAT_EQ(p.x, c.out.x) << c.name;
        EXPECT_FLOAT_EQ(p.y, c.out.y) << c.name;
    }
}

TEST(Geometry, TranslateScaleRotatePrecedeTheTransform) {
    // The offset (3, 4) passes through the doubling and ends up as (6, 8).
    ExpectTransform(QVAffineTransformTranslate(QVAffineTransformMake(2, 0, 0, 2, 0, 0), 3, 4), 2, 0, 0, 2, 6, 8);
    // The x factor multiplies a and b, the y factor c and d; tx and ty stay as they were.
    ExpectTransform(QVAffineTransformScale(QVAffineTransformMake(1, 2, 3, 4, 5, 6), 2, 3), 2, 4, 9, 12, 5, 6);

    const QVAffineTransform r = QVAffineTransformRotate(QVAffineTransformMakeIdentity(), float(M_PI / 2));
    // Rounds pi / 2 to float before taking the cosine in double, so that the exact comparisons
    // below meet the same rounding.
    const float k = float(std::cos(double(float(M_PI / 2))));
    EXPECT_EQ(r.a, k);
    EXPECT_NE(r.a, 0.0f);  // the rounding of cos(pi / 2) is tiny, not 0
    EXPECT_EQ(r.b, 1.0f);
    EXPECT_EQ(r.c, -1.0f);
    EXPECT_EQ(r.d, k);
    // A quarter turn of (1, 0) lands on (0, 1).
    const qvpoint p = QVPointApplyAffineTransform(QVPointMake(1, 0), r);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
}

TEST(Geometry, ConcatMatchesApplyingOneAfterTheOther) {
    const QVAffineTransform t1 = QVAffineTransformMake(0.5f, 1.5f, -2.0f, 3.0f, 7.0f, -4.0f);
    const QVAffineTransform t2 = QVAffineTransformMake(2.0f, -1.0f, 0.25f, 1.0f, -3.0f, 9.0f);
    const QVAffineTransform both = QVAffineTransformConcat(t1, t2);
    // The origin isolates the translation; the other two points also exercise the linear part.
    for (const qvpoint in : {QVPointMake(0, 0), QVPointMake(1, 2), QVPointMake(-3.5f, 8)}) {
        const qvpoint stepwise = QVPointApplyAffineTransform(QVPointApplyAffineTransform(in, t1), t2);
        const qvpoint direct = QVPointApplyAffineTransform(in, both);
        EXPECT_NEAR(direct.x, stepwise.x, 1e-4f);
        EXPECT_NEAR(direct.y, stepwise.y, 1e-4f);
    }
}

TEST(Geometry, InvertUndoesTheTransform) {
    // Undoing x' = 2x + 6 gives x = 0.5x' - 3, and y' = 4y + 8 gives y = 0.25y' - 2.
    ExpectTransform(QVAffineTransformInvert(QVAffineTransformMake(2, 0, 0, 4, 6, 8)), 0.5f, 0, 0, 0.25f, -3, -2);

    const QVAffineTransform t = QVAffineTransformRotate(QVAffineTransformMake(1.5f, 0, 0, -2.0f, 12.0f, 40.0f), 0.3f);
    const QVAffineTransform identity = QVAffineTransformConcat(t, QVAffineTransformInvert(t));
    ExpectTransform(identity, 1, 0, 0, 1, 0, 0, 1e-5f);

    // A singular transform has no inverse: the result is not finite.
    const QVAffineTransform singular = QVAffineTransformInvert(QVAffineTransformMake(1, 2, 2, 4, 0, 0));
    // The determinant is 1 * 4 - 2 * 2 = 0. The check accepts infinity and NaN alike.
    EXPECT_FALSE(std::isfinite(singular.a));
}

TEST(Geometry, RectApplicationGivesTheBoundingBox) {
    const QV_RECT rotated = QVRectApplyAffineTransform(
        QVRectMake(0, 0, 10, 10), QVAffineTransformRotate(QVAffineTransformMakeIdentity(), float(M_PI / 4)));
    // The corners turn to (0, 0), (7.07, 7.07), (0, 14.14) and (-7.07, 7.07), so the box starts
    // left of the origin.
    EXPECT_NEAR(rotated.x, -7.0710678f, 1e-4f);
    EXPECT_NEAR(rotated.y, 0.0f, 1e-4f);
    EXPECT_NEAR(rotated.width, 14.142136f, 1e-4f);
    EXPECT_NEAR(rotated.height, 14.142136f, 1e-4f);

    const QV_RECT flipped =
        QVRectApplyAffineTransform(QVRectMake(10, 20, 30, 40), QVAffineTransformMake(1, 0, 0, -1, 0, 100));
    EXPECT_FLOAT_EQ(flipped.x, 10);
    // The y range 20 to 60 maps to 80 down to 40: the origin comes from the far edge and the
    // height stays positive.
    EXPECT_FLOAT_EQ(flipped.y, 40);
    EXPECT_FLOAT_EQ(flipped.width, 30);
    EXPECT_FLOAT_EQ(flipped.height, 40);
}

}  // namespace
