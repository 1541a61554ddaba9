// Vector, matrix and quaternion arithmetic against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kmath.h"

namespace {

// Lets a test write a matrix as it looks on paper, while mat is stored column by column: row r,
// column c goes to mat[4 * c + r]. So rows[0][3], the x translation, ends up in mat[12], and
// rows[3][0] in mat[3].
kmMat4 fromRows(const float rows[4][4]) {
    kmMat4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.mat[4 * c + r] = rows[r][c];
    return m;
}

// Compares all sixteen entries and names the stored index of each mismatch. A tolerance of 0
// demands equal values, but 0 and -0 still match because their difference is 0.
void expectMatNear(const kmMat4& a, const kmMat4& b, float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.mat[i], b.mat[i], tol) << "entry " << i;
}

}  // namespace

TEST(KmathUtility, RoundedConstantsAndComparisons) {
    // The library's own rounded degree factor, not pi / 180.
    EXPECT_FLOAT_EQ(kmDegreesToRadians(180.0f), 180.0f * 0.017453f);
    // 180 * 0.017453 is 3.14154, about 5e-5 below pi. The tolerance of 1e-5 is tighter than that
    // gap, so switching the library to an exact factor would fail here.
    EXPECT_NEAR(kmDegreesToRadians(180.0f), 3.14154f, 1e-5f);
    EXPECT_FLOAT_EQ(kmRadiansToDegrees(1.0f), 57.29578f);
    EXPECT_FLOAT_EQ(kmSQR(-3.0f), 9.0f);
    EXPECT_FLOAT_EQ(kmMin(2.0f, -1.0f), -1.0f);
    EXPECT_FLOAT_EQ(kmMax(2.0f, -1.0f), 2.0f);
    // These two checks bracket the library's comparison tolerance: a difference of 0.015 counts as
    // equal and 0.016 does not.
    EXPECT_TRUE(kmAlmostEqual(1.0f, 1.0f + 0.015f));
    EXPECT_FALSE(kmAlmostEqual(1.0f, 1.0f + 0.016f));
}

TEST(KmathVec, TransformsAndProducts) {
    // Rotation by 90 degrees about z followed by a translation (1, 2, 3).
    const float rows[4][4] = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}};
    kmMat4 m = fromRows(rows);
    kmVec3 v, out;
    kmVec3Fill(&v, 1, 0, 0);

    // The point is rotated first and moved second: (1, 0, 0) turns into (0, 1, 0), and adding (1,
    // 2, 3) gives (1, 3, 3).
    kmVec3Transform(&out, &v, &m);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 3.0f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);

    // A direction ignores the translation column, so only the rotated (0, 1, 0) remains.
    kmVec3TransformNormal(&out, &v, &m);
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    EXPECT_FLOAT_EQ(out.y, 1.0f);

    // The inverse transform undoes the rigid transform.
    kmVec3 back;
    // The point is transformed again because the direction result has overwritten out. Each
    // inverse must be fed the output of its own forward form, as only the point form includes the
    // translation.
    kmVec3Transform(&out, &v, &m);
    kmVec3InverseTransform(&back, &out, &m);
    EXPECT_TRUE(kmVec3AreEqual(&back, &v));
    kmVec3TransformNormal(&out, &v, &m);
    kmVec3InverseTransformNormal(&back, &out, &m);
    EXPECT_TRUE(kmVec3AreEqual(&back, &v));

    // Projective division by w.
    kmMat4 p;
    kmMat4Identity(&p);
    // With this entry at 2, a point with an implied w of 1 comes out with w = 2, so (2, 4, 6) is
    // halved to (1, 2, 3).
    p.mat[15] = 2.0f;
    kmVec3Fill(&v, 2, 4, 6);
    kmVec3TransformCoord(&out, &v, &p);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);

    kmVec3 a, b, c;
    kmVec3Fill(&a, 1, 2, 3);
    kmVec3Fill(&b, 4, 5, 6);
    // The expected values are 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
    kmVec3Cross(&c, &a, &b);
    EXPECT_FLOAT_EQ(c.x, -3.0f);
    EXPECT_FLOAT_EQ(c.y, 6.0f);
    EXPECT_FLOAT_EQ(c.z, -3.0f);
    kmVec3Cross(&a, &a, &b);  // output aliasing an input
    EXPECT_TRUE(kmVec3AreEqual(&a, &c));
    // The aliased cross product replaced a, so it is refilled before the dot product 1*4 + 2*5 +
    // 3*6 = 32.
    kmVec3Fill(&a, 1, 2, 3);
    EXPECT_FLOAT_EQ(kmVec3Dot(&a, &b), 32.0f);

    kmVec3Fill(&a, 3, 0, 4);
    EXPECT_FLOAT_EQ(kmVec3Length(&a), 5.0f);
    kmVec3Normalize(&a, &a);
    EXPECT_FLOAT_EQ(a.x, 0.6f);
    EXPECT_FLOAT_EQ(a.z, 0.8f);
    kmVec3Zero(&a);
    // Pins the result for a zero vector: x is not finite, rather than 0. A caller that may hold a
    // zero vector has to test its length first.
    kmVec3Normalize(&out, &a);
    EXPECT_FALSE(std::isfinite(out.x));

    // kmVec4Scale scales the normalised vector.
    kmVec4 v4, s4;
    kmVec4Fill(&v4, 3, 0, 4, 0);
    // (3, 0, 4, 0) has length 5, so it becomes (0.6, 0, 0.8, 0) before doubling. A plain scale
    // would give 6 and 8 instead.
    kmVec4Scale(&s4, &v4, 2.0f);
    EXPECT_FLOAT_EQ(s4.x, 1.2f);
    EXPECT_FLOAT_EQ(s4.y, 0.0f);
    EXPECT_FLOAT_EQ(s4.z, 1.6f);
    EXPECT_FLOAT_EQ(s4.w, 0.0f);

    kmVec4 in[3], res[3];
    for (int i = 0; i < 3; ++i) kmVec4Fill(&in[i], float(i), 0, 0, 1);
    // Both strides are 1 for tightly packed arrays, so they count whole vectors, not bytes or
    // floats. Input i is the point (i, 0, 0), which the rotation turns into (0, i, 0) and the
    // translation moves to (1, 2 + i, 3).
    kmVec4TransformArray(res, 1, in, 1, &m, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(res[i].x, 1.0f);
        EXPECT_FLOAT_EQ(res[i].y, 2.0f + float(i));
        EXPECT_FLOAT_EQ(res[i].w, 1.0f);
    }
}

TEST(KmathMat4, MultiplyMatchesHandComputedProductAndAllowsAliasing) {
    const float ra[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const float rb[4][4] = {{2, 0, 0, 1}, {0, 3, 0, 0}, {1, 0, 1, 0}, {0, 0, 0, 1}};
    // a x b, worked by hand row by column.
    const float rab[4][4] = {{5, 6, 3, 5}, {17, 18, 7, 13}, {29, 30, 11, 21}, {41, 42, 15, 29}};
    kmMat4 a = fromRows(ra), b = fromRows(rb), expected = fromRows(rab), out;

    kmMat4Multiply(&out, &a, &b);
    // The inputs are small integers, so each product and sum is exact in a float and no tolerance
    // is needed. The first entry is 1*2 + 2*0 + 3*1 + 4*0 = 5.
    expectMatNear(out, expected, 0.0f);

    kmMat4 alias = a;
    // The output is first the left operand, then the right. Writing results straight into it would
    // destroy entries that later sums still read.
    kmMat4Multiply(&alias, &alias, &b);
    expectMatNear(alias, expected, 0.0f);
    alias = b;
    kmMat4Multiply(&alias, &a, &alias);
    expectMatNear(alias, expected, 0.0f);

    kmMat4 t;
    kmMat4Transpose(&t, &a);
    // In a, mat[4] is row 0, column 1, and must move to row 1, column 0, which is mat[1]. Likewise
    // row 3, column 2 (mat[11]) moves to row 2, column 3 (mat[14]).
    EXPECT_EQ(t.mat[1], a.mat[4]);
    EXPECT_EQ(t.mat[14], a.mat[11]);
}

TEST(KmathMat4, InverseOfRotationTranslationAndSingular) {
    // 90 degrees about x: only 0 and +-1 entries; its inverse is its transpose.
    kmMat4 rx, inv, transposed;
    kmMat4Identity(&rx);
    // Indices 5 and 10 are on the diagonal. With zeros there, an elimination that takes its pivots
    // straight down the diagonal would divide by zero, so this matrix needs rows or columns to be
    // exchanged.
    rx.mat[5] = 0.0f;
    rx.mat[6] = 1.0f;
    rx.mat[9] = -1.0f;
    rx.mat[10] = 0.0f;
    ASSERT_NE(kmMat4Inverse(&inv, &rx), nullptr);
    kmMat4Transpose(&transposed, &rx);
    expectMatNear(inv, transposed, 0.0f);

    // A general matrix: m x inverse(m) is the identity.
    const float rows[4][4] = {{2, 0, 1, 3}, {1, 3, 0, -1}, {0, 1, 4, 2}, {0, 0, 0, 1}};
    kmMat4 m = fromRows(rows), product, id;
    ASSERT_NE(kmMat4Inverse(&inv, &m), nullptr);
    kmMat4Multiply(&product, &m, &inv);
    // kmMat4Identity returns the matrix it fills, so it can be used within the comparison. The
    // default tolerance absorbs the rounding of the divisions.
    expectMatNear(product, *kmMat4Identity(&id));

    // In place.
    kmMat4 copy = m;
    // The inverse must finish reading its input before it overwrites it. Exact equality with the
    // earlier out-of-place result shows that aliasing changes nothing.
    ASSERT_NE(kmMat4Inverse(&copy, &copy), nullptr);
    expectMatNear(copy, inv, 0.0f);

    // A zero row: NULL, output untouched.
    const float singularRows[4][4] = {{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 6, 7, 8}, {0, 0, 0, 1}};
    kmMat4 singular = fromRows(singularRows), untouched;
    // Filling the output with a known value makes a partial write visible: if the inverse stored
    // anything before finding the matrix singular, the byte comparison with the saved copy would
    // differ.
    for (int i = 0; i < 16; ++i) untouched.mat[i] = 42.0f;
    kmMat4 before = untouched;
    EXPECT_EQ(kmMat4Inverse(&untouched, &singular), nullptr);
    EXPECT_EQ(std::memcmp(&before, &untouched, sizeof before), 0);
}

TEST(KmathMat4, OrthographicProjectionAndItsInverse) {
    kmMat4 ortho, inv, product, id;
    // The arguments are left, right, bottom, top, near and far. Each scale is 2 divided by the
    // extent, negated for z. The x and y offsets are -1 because the box starts at 0, while near
    // and far are symmetric and leave the z offset at 0.
    kmMat4OrthographicProjection(&ortho, 0, 1024, 0, 768, -1024, 1024);
    EXPECT_FLOAT_EQ(ortho.mat[0], 2.0f / 1024);
    EXPECT_FLOAT_EQ(ortho.mat[5], 2.0f / 768);
    EXPECT_FLOAT_EQ(ortho.mat[10], -2.0f / 2048);
    EXPECT_FLOAT_EQ(ortho.mat[12], -1.0f);
    EXPECT_FLOAT_EQ(ortho.mat[13], -1.0f);
    EXPECT_FLOAT_EQ(ortho.mat[14], 0.0f);
    EXPECT_FLOAT_EQ(ortho.mat[15], 1.0f);

    // The window corner (1024, 768) lands on clip (1, 1).
    kmVec3 corner, clip;
    kmVec3Fill(&corner, 1024, 768, 0);
    // x becomes 1024 * 2/1024 - 1 = 1 and y becomes 768 * 2/768 - 1 = 1. The matrix keeps w at 1,
    // so the division changes nothing.
    kmVec3TransformCoord(&clip, &corner, &ortho);
    EXPECT_FLOAT_EQ(clip.x, 1.0f);
    EXPECT_FLOAT_EQ(clip.y, 1.0f);

    ASSERT_NE(kmMat4Inverse(&inv, &ortho), nullptr);
    kmMat4Multiply(&product, &ortho, &inv);
    EXPECT_TRUE(kmMat4AreEqual(&product, kmMat4Identity(&id)));
}

TEST(KmathMat4, PerspectiveProjection) {
    kmMat4 p;
    ASSERT_NE(kmMat4PerspectiveProjection(&p, 60.0f, 2.0f, 1.0f, 11.0f), nullptr);
    // The expected value uses half the 60 degree field of view and the library's rounded degree
    // factor, so both sides start from the same angle.
    const float r = 30.0f * 0.017453f;
    const float cot = std::cos(r) / std::sin(r);
    EXPECT_FLOAT_EQ(p.mat[0], cot / 2.0f);
    EXPECT_FLOAT_EQ(p.mat[5], cot);
    // With near 1 and far 11, the depth entries are -(11 + 1) / (11 - 1) and -2 * 11 * 1 / (11 -
    // 1). The -1 in mat[11] puts -z into w for the later division.
    EXPECT_FLOAT_EQ(p.mat[10], -12.0f / 10.0f);
    EXPECT_FLOAT_EQ(p.mat[11], -1.0f);
    EXPECT_FLOAT_EQ(p.mat[14], -22.0f / 10.0f);
    EXPECT_FLOAT_EQ(p.mat[15], 0.0f);

    // Each case would put a zero in a divisor: near equal to far, an aspect ratio of 0, and a
    // field of view of 0, whose sine is 0. All must return null and leave the output as it was.
    struct Bad {
        float fov, aspect, zNear, zFar;
    } bad[] = {{60, 2, 5, 5}, {60, 0, 1, 10}, {0, 1, 1, 10}};
    for (const Bad& b : bad) {
        kmMat4 out;
        for (float& f : out.mat) f = 7.0f;
        EXPECT_EQ(kmMat4PerspectiveProjection(&out, b.fov, b.aspect, b.zNear, b.zFar), nullptr);
        for (float f : out.mat) EXPECT_EQ(f, 7.0f);
    }
}

TEST(KmathMat4, LookAtMapsEyeToOriginAndCentreDownNegativeZ) {
    kmVec3 eye, centre, up, p, out;
    kmVec3Fill(&eye, 0, 0, 10);
    kmVec3Fill(&centre, 0, 0, 0);
    kmVec3Fill(&up, 0, 1, 0);
    kmMat4 view, expected;
    kmMat4LookAt(&view, &eye, &centre, &up);
    // The eye already looks down negative z with y up, so the view needs no rotation and only
    // moves the world by -10 along z.
    expectMatNear(view, *kmMat4Translation(&expected, 0, 0, -10));

    // Looking along +x from the origin: the centre lies straight ahead (negative z).
    kmVec3Fill(&eye, 1, 2, 3);
    // The centre is 5 units from the eye along +x. It must therefore map to (0, 0, -5), and the
    // eye itself to the origin.
    kmVec3Fill(&centre, 6, 2, 3);
    kmMat4LookAt(&view, &eye, &centre, &up);
    kmVec3Fill(&p, 6, 2, 3);
    kmVec3Transform(&out, &p, &view);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    EXPECT_NEAR(out.z, -5.0f, 1e-5f);
    kmVec3Transform(&out, &eye, &view);
    EXPECT_NEAR(kmVec3Length(&out), 0.0f, 1e-5f);
}

TEST(KmathMat4, RotationsAgree) {
    const float a = 0.7f;
    kmVec3 zAxis, xAxis, yAxis;
    kmVec3Fill(&zAxis, 0, 0, 5);  // not normalised on purpose
    kmVec3Fill(&xAxis, 1, 0, 0);
    kmVec3Fill(&yAxis, 0, 1, 0);
    kmMat4 m1, m2;
    // The two results need separate matrices: both calls finish before the comparison, so sharing
    // one would compare a matrix with itself. The z axis has length 5, which shows that the
    // axis-angle form normalises its axis.
    expectMatNear(*kmMat4RotationAxisAngle(&m1, &zAxis, a), *kmMat4RotationZ(&m2, a));
    expectMatNear(*kmMat4RotationAxisAngle(&m1, &xAxis, a), *kmMat4RotationX(&m2, a));
    expectMatNear(*kmMat4RotationAxisAngle(&m1, &yAxis, a), *kmMat4RotationY(&m2, a));

    // A quaternion about an axis gives the same matrix as the axis-angle form.
    kmVec3 axis, unit;
    kmVec3Fill(&axis, 1, 2, 2);
    kmVec3Normalize(&unit, &axis);
    kmQuaternion q;
    kmQuaternionRotationAxis(&q, &unit, a);
    // The quaternion gets the unit axis (1/3, 2/3, 2/3), the matrix the raw (1, 2, 2). The checks
    // below reuse m2, so it must keep this rotation until the end of the test.
    expectMatNear(*kmMat4RotationQuaternion(&m1, &q), *kmMat4RotationAxisAngle(&m2, &axis, a));

    // Back from the matrix to axis and angle.
    kmVec3 gotAxis;
    float gotAngle = 0.0f;
    kmMat4RotationToAxisAngle(&gotAxis, &gotAngle, &m2);
    EXPECT_NEAR(gotAngle, a, 1e-4f);
    EXPECT_TRUE(kmVec3AreEqual(&gotAxis, &unit));

    // Pitch, yaw, roll: a lone roll is a rotation of the frame about z (the transpose of RotationZ).
    kmMat4 pyr, rz, rzT;
    kmMat4RotationPitchYawRoll(&pyr, 0.0f, 0.0f, a);
    kmMat4RotationZ(&rz, a);
    kmMat4Transpose(&rzT, &rz);
    expectMatNear(pyr, rzT);

    kmMat3 r3;
    kmVec3 t;
    kmVec3Fill(&t, 4, 5, 6);
    kmMat4ExtractRotation(&r3, &m2);
    kmMat4RotationTranslation(&m1, &r3, &t);
    EXPECT_FLOAT_EQ(m1.mat[12], 4.0f);
    EXPECT_FLOAT_EQ(m1.mat[14], 6.0f);
    // Clearing the translation leaves the copied 3 x 3 part and the last row, which must equal m2
    // exactly because extraction and rebuilding only move values.
    m1.mat[12] = m1.mat[13] = m1.mat[14] = 0.0f;
    expectMatNear(m1, m2, 0.0f);
}

TEST(KmathMat4, IdentityIsBitExactAndScalingTranslation) {
    kmMat4 m;
    kmMat4Identity(&m);
    EXPECT_TRUE(kmMat4IsIdentity(&m));
    // -0 equals 0 as a number but differs in its sign bit, so the identity test rejects it while
    // kmMat4AreEqual still accepts the matrix.
    m.mat[4] = -0.0f;
    EXPECT_FALSE(kmMat4IsIdentity(&m));
    EXPECT_TRUE(kmMat4AreEqual(&m, &m));

    kmMat4 s, tr, st;
    kmMat4Scaling(&s, 2, 3, 4);
    kmMat4Translation(&tr, 10, 20, 30);
    kmMat4Multiply(&st, &tr, &s);  // scale first, then translate
    kmVec3 v, out;
    kmVec3Fill(&v, 1, 1, 1);
    // (1, 1, 1) is scaled to (2, 3, 4), then moved to (12, 23, 34). With the factors swapped, x
    // would be 2 * (1 + 10) = 22.
    kmVec3Transform(&out, &v, &st);
    EXPECT_FLOAT_EQ(out.x, 12.0f);
    EXPECT_FLOAT_EQ(out.y, 23.0f);
    EXPECT_FLOAT_EQ(out.z, 34.0f);

    kmVec3 up, right, fwd;
    // The axes come back with unit length although the matrix scales by 2, 3 and 4.
    EXPECT_FLOAT_EQ(kmMat4GetUpVec3(&up, &s)->y, 1.0f);
    EXPECT_FLOAT_EQ(kmMat4GetRightVec3(&right, &s)->x, 1.0f);
    EXPECT_FLOAT_EQ(kmMat4GetForwardVec3(&fwd, &s)->z, 1.0f);
}

TEST(KmathMat4, FrustumPlanesOfOrthographicBox) {
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, -2, 2, -1, 1, 0, 10);
    // The normals have unit length and point into the box, so a*x + b*y + c*z + d is at least 0
    // inside. The left plane is x + 2 >= 0. The view looks down negative z, so near is -z >= 0 and
    // far is z + 10 >= 0.
    struct Case {
        int which;
        float a, b, c, d;
    } cases[] = {
        {KM_PLANE_LEFT, 1, 0, 0, 2}, {KM_PLANE_RIGHT, -1, 0, 0, 2}, {KM_PLANE_BOTTOM, 0, 1, 0, 1},
        {KM_PLANE_TOP, 0, -1, 0, 1}, {KM_PLANE_NEAR, 0, 0, -1, 0},  {KM_PLANE_FAR, 0, 0, 1, 10},
    };
    for (const Case& c : cases) {
        kmPlane p;
        kmMat4ExtractPlane(&p, &ortho, c.which);
        EXPECT_NEAR(p.a, c.a, 1e-5f) << c.which;
        EXPECT_NEAR(p.b, c.b, 1e-5f) << c.which;
        EXPECT_NEAR(p.c, c.c, 1e-5f) << c.which;
        EXPECT_NEAR(p.d, c.d, 1e-5f) << c.which;
    }
}

TEST(KmathQuaternion, Basics) {
    kmQuaternion id, q, r, inv, prod;
    kmQuaternionIdentity(&id);
    EXPECT_TRUE(kmQuaternionIsIdentity(&id));

    kmVec3 axis;
    float angle = -1.0f;
    // No rotation has no axis of its own, so the result is pinned to angle 0 about z. The angle
    // starts at -1 to show that it is really written.
    kmQuaternionToAxisAngle(&id, &axis, &angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis.x, 0.0f);
    EXPECT_EQ(axis.y, 0.0f);
    EXPECT_EQ(axis.z, 1.0f);

    // Two quarter turns about z make a half turn; q x inverse(q) is the identity.
    kmVec3 z;
    kmVec3Fill(&z, 0, 0, 1);
    kmQuaternionRotationAxis(&q, &z, kmPI / 2);
    // q is about (0, 0, 0.7071, 0.7071), so the product has z = 2 * 0.5 = 1 and w = 0.5 - 0.5 = 0.
    kmQuaternionMultiply(&r, &q, &q);
    EXPECT_NEAR(r.z, 1.0f, 1e-5f);
    EXPECT_NEAR(r.w, 0.0f, 1e-5f);
    kmQuaternionInverse(&inv, &q);
    kmQuaternionMultiply(&prod, &q, &inv);
    EXPECT_NEAR(prod.w, 1.0f, 1e-5f);
    EXPECT_NEAR(prod.z, 0.0f, 1e-5f);

    kmQuaternion zero = {0, 0, 0, 0};
    // A zero quaternion has no inverse; w must come back as 0, not as the result of dividing by a
    // zero length.
    kmQuaternionInverse(&inv, &zero);
    EXPECT_EQ(inv.w, 0.0f);

    // Rotating x by a quarter turn about z gives y.
    kmVec3 x, out;
    kmVec3Fill(&x, 1, 0, 0);
    kmQuaternionMultiplyVec3(&out, &q, &x);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 1.0f, 1e-5f);

    // Slerp halfway between identity and the quarter turn is the eighth turn.
    kmQuaternion half, eighth;
    kmQuaternionSlerp(&half, &id, &q, 0.5f);
    kmQuaternionRotationAxis(&eighth, &z, kmPI / 4);
    EXPECT_NEAR(half.z, eighth.z, 1e-4f);
    EXPECT_NEAR(half.w, eighth.w, 1e-4f);
    // Between equal inputs the angle is 0, and the usual slerp weights divide by its sine. The
    // result must instead be a bit-for-bit copy.
    kmQuaternionSlerp(&half, &q, &q, 0.3f);
    EXPECT_EQ(std::memcmp(&half, &q, sizeof q), 0);

    // Yaw only (degrees): rotation about y.
    kmQuaternion ypr;
    // This function takes degrees, unlike kmQuaternionRotationAxis, which is given radians above.
    kmQuaternionRotationYawPitchRoll(&ypr, 90.0f, 0.0f, 0.0f);
    EXPECT_NEAR(ypr.y, std::sin(90.0f * 0.017453f / 2), 1e-5f);
    EXPECT_NEAR(ypr.w, std::cos(90.0f * 0.017453f / 2), 1e-5f);
    EXPECT_NEAR(kmQuaternionLength(&ypr), 1.0f, 1e-5f);

    // Matrix round trip.
    kmMat4 m;
    kmMat3 m3;
    kmQuaternion back;
    kmMat4RotationQuaternion(&m, &q);
    kmMat4ExtractRotation(&m3, &m);
    ASSERT_NE(kmQuaternionRotationMatrix(&back, &m3), nullptr);
    // q and -q describe the same rotation, so the round trip may return either. The absolute dot
    // product accepts both.
    EXPECT_NEAR(std::fabs(kmQuaternionDot(&back, &q)), 1.0f, 1e-5f);
    EXPECT_EQ(kmQuaternionRotationMatrix(&back, nullptr), nullptr);
}

TEST(KmathQuaternion, RotationBetweenVectors) {
    kmVec3 from, to, fallback, out;
    kmQuaternion q;
    kmVec3Fill(&from, 2, 0, 0);
    kmVec3Fill(&to, 0, 3, 0);
    kmVec3Zero(&fallback);
    // The inputs have lengths 2 and 3, so only their directions may matter. A zero fallback means
    // that no axis is supplied.
    kmQuaternionRotationBetweenVec3(&q, &from, &to, &fallback);
    kmVec3 unitX;
    kmVec3Fill(&unitX, 1, 0, 0);
    kmQuaternionMultiplyVec3(&out, &q, &unitX);
    EXPECT_NEAR(out.y, 1.0f, 1e-5f);

    kmQuaternionRotationBetweenVec3(&q, &from, &from, &fallback);
    EXPECT_TRUE(kmQuaternionIsIdentity(&q));

    // Opposite directions: half turn about a perpendicular axis.
    kmVec3Fill(&to, -1, 0, 0);
    // Opposite vectors have a zero cross product, which gives no axis. Without a fallback the
    // choice is left to the function, so the test checks only that x lands on -x.
    kmQuaternionRotationBetweenVec3(&q, &from, &to, &fallback);
    kmQuaternionMultiplyVec3(&out, &q, &unitX);
    EXPECT_NEAR(out.x, -1.0f, 1e-5f);
    kmVec3Fill(&fallback, 0, 0, 1);
    kmQuaternionRotationBetweenVec3(&q, &from, &to, &fallback);
    // With a fallback, the half turn must use that axis: z is the sine of half of 180 degrees,
    // which is 1.
    EXPECT_NEAR(q.z, 1.0f, 1e-5f);
}
