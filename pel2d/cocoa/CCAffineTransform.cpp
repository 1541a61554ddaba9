/*
 * Does the 2-D affine arithmetic behind node geometry: building, applying, combining and inverting
 * transforms, and moving them into and out of 4 x 4 GL matrices. The functions that return a
 * transform build a new value through __CCAffineTransformMake and leave their inputs as they were,
 * so calls can be chained freely. Translate, Scale and Rotate insert their step before the given
 * transform, whereas Concat appends its second operand after the first; mixing up the two orders
 * moves things to the wrong place.
 */
#include "CCAffineTransform.h"

#include <algorithm>
#include <cmath>

NS_CC_BEGIN

constexpr CCAffineTransform CCAffineTransformIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    CCAffineTransform t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.d = d;
    t.tx = tx;
    t.ty = ty;
    return t;
}

// Products and sum are formed in double and rounded to float once at the end, which loses less
// precision than rounding after each step.
CCPoint __CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t) {
    CCPoint p;
    p.x = static_cast<float>(static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx);
    p.y = static_cast<float>(static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty);
    return p;
}

// A size has no location, so tx and ty are left out. The result can be negative: with a = -1 and c
// = 0, a width of 10 becomes -10.
CCSize __CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t) {
    CCSize s;
    s.width = static_cast<float>(static_cast<double>(t.a) * size.width + static_cast<double>(t.c) * size.height);
    s.height = static_cast<float>(static_cast<double>(t.b) * size.width + static_cast<double>(t.d) * size.height);
    return s;
}

CCAffineTransform CCAffineTransformMakeIdentity() {
    return __CCAffineTransformMake(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

// min and max that keep the first value on ties (and when the second is NaN).
static float minOf(float p, float q) { return q < p ? q : p; }
static float maxOf(float p, float q) { return p < q ? q : p; }

// All four corners are needed because rotation or skew can make any of them the extreme one. Under
// (x, y) to (-y, x), the rectangle (0, 0, 100, 50) becomes (-50, 0, 50, 100). Here "top" is the
// smaller y.
CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& anAffineTransform) {
    float top = rect.getMinY();
    float left = rect.getMinX();
    float right = rect.getMaxX();
    float bottom = rect.getMaxY();

    CCPoint topLeft = CCPointApplyAffineTransform(CCPoint(left, top), anAffineTransform);
    CCPoint topRight = CCPointApplyAffineTransform(CCPoint(right, top), anAffineTransform);
    CCPoint bottomLeft = CCPointApplyAffineTransform(CCPoint(left, bottom), anAffineTransform);
    CCPoint bottomRight = CCPointApplyAffineTransform(CCPoint(right, bottom), anAffineTransform);

    float minX = minOf(minOf(topLeft.x, topRight.x), minOf(bottomLeft.x, bottomRight.x));
    float maxX = maxOf(maxOf(topLeft.x, topRight.x), maxOf(bottomLeft.x, bottomRight.x));
    float minY = minOf(minOf(topLeft.y, topRight.y), minOf(bottomLeft.y, bottomRight.y));
    float maxY = maxOf(maxOf(topLeft.y, topRight.y), maxOf(bottomLeft.y, bottomRight.y));

    return CCRect(minX, minY, maxX - minX, maxY - minY);
}

// The offset passes through the linear part first: with a = 2, a tx of 10 moves the result by 20.
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty) {
    return __CCAffineTransformMake(t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty);
}

// The scale acts on points before t does, so t's own translation stays unscaled.
CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy) {
    return __CCAffineTransformMake(t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty);
}

// Positive angles turn the x axis towards the y axis: applied to the identity, a quarter turn maps
// (1, 0) to about (0, 1).
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& t, float anAngle) {
    float fSin = static_cast<float>(sin(static_cast<double>(anAngle)));
    float fCos = static_cast<float>(cos(static_cast<double>(anAngle)));

    return __CCAffineTransformMake(t.a * fCos + t.c * fSin, t.b * fCos + t.d * fSin, t.c * fCos - t.a * fSin,
                                   t.d * fCos - t.b * fSin, t.tx, t.ty);
}

// Order matters. Moving by 10 and then scaling by 2 gives tx = 20; the other way round gives 10.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    return __CCAffineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
                                   t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                                   t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

// Compares exactly, with no tolerance, so transforms that differ by rounding are unequal, and one
// holding a NaN does not even equal itself.
bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t) {
    // The variable holds the reciprocal of the determinant. For a = d = 2 and tx = 10 it is 0.25,
    // giving a scale of 0.5 and tx = -5, which takes 12 back to 1.
    float determinant = 1.0f / (t.a * t.d - t.b * t.c);
    return __CCAffineTransformMake(determinant * t.d, -determinant * t.b, -determinant * t.c, determinant * t.a,
                                   determinant * (t.c * t.ty - t.d * t.tx), determinant * (t.b * t.tx - t.a * t.ty));
}

void CGAffineToGL(const CCAffineTransform* t, float* m) {
    // | m[0] m[4] m[8]  m[12] |     | a c 0 tx |
    // | m[1] m[5] m[9]  m[13] |     | b d 0 ty |
    // | m[2] m[6] m[10] m[14] | <=> | 0 0 1  0 |
    // | m[3] m[7] m[11] m[15] |     | 0 0 0  1 |
    m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0.0f;
    // Ones on the diagonal let z and w pass through unchanged.
    m[10] = m[15] = 1.0f;
    m[0] = t->a;
    m[4] = t->c;
    m[12] = t->tx;
    m[1] = t->b;
    m[5] = t->d;
    m[13] = t->ty;
}

// Reads six of the sixteen elements, so a z translation in m[14] or any perspective part is
// dropped.
void GLToCGAffine(const float* m, CCAffineTransform* t) {
    t->a = m[0];
    t->c = m[4];
    t->tx = m[12];
    t->b = m[1];
    t->d = m[5];
    t->ty = m[13];
}

NS_CC_END
