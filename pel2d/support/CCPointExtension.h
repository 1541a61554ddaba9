#ifndef PEL2D_CCPOINTEXTENSION_H
#define PEL2D_CCPOINTEXTENSION_H

#include <cmath>

#include "cocoa/CCGeometry.h"

// CCPoint as a 2-D vector. Single-precision arithmetic throughout; angles in radians.

NS_CC_BEGIN

#define ccp(__X__, __Y__) CCPointMake((float)(__X__), (float)(__Y__))

static inline CCPoint ccpNeg(const CCPoint& v) { return ccp(-v.x, -v.y); }
static inline CCPoint ccpAdd(const CCPoint& v1, const CCPoint& v2) { return ccp(v1.x + v2.x, v1.y + v2.y); }
static inline CCPoint ccpSub(const CCPoint& v1, const CCPoint& v2) { return ccp(v1.x - v2.x, v1.y - v2.y); }
static inline CCPoint ccpMult(const CCPoint& v, const float s) { return ccp(v.x * s, v.y * s); }
static inline CCPoint ccpMidpoint(const CCPoint& v1, const CCPoint& v2) { return ccpMult(ccpAdd(v1, v2), 0.5f); }
static inline float ccpDot(const CCPoint& v1, const CCPoint& v2) { return v1.x * v2.x + v1.y * v2.y; }
static inline float ccpCross(const CCPoint& v1, const CCPoint& v2) { return v1.x * v2.y - v1.y * v2.x; }
static inline CCPoint ccpPerp(const CCPoint& v) { return ccp(-v.y, v.x); }
static inline CCPoint ccpRPerp(const CCPoint& v) { return ccp(v.y, -v.x); }
static inline CCPoint ccpFromSize(const CCSize& s) { return ccp(s.width, s.height); }
static inline CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b) { return ccp(a.x * b.x, a.y * b.y); }
static inline CCPoint ccpCompOp(const CCPoint& p, float (*opFunc)(float)) { return ccp(opFunc(p.x), opFunc(p.y)); }

/// ccpDot(v, v).
static inline float ccpLengthSQ(const CCPoint& v) { return ccpDot(v, v); }
static inline float ccpLength(const CCPoint& v) { return sqrtf(ccpLengthSQ(v)); }
static inline float ccpDistance(const CCPoint& v1, const CCPoint& v2) { return ccpLength(ccpSub(v1, v2)); }
/// The zero vector gives non-finite components.
static inline CCPoint ccpNormalize(const CCPoint& v) { return ccpMult(v, 1.0f / ccpLength(v)); }
static inline CCPoint ccpForAngle(const float a) { return ccp(cosf(a), sinf(a)); }
/// atan2f(v.y, v.x), from -pi to pi.
static inline float ccpToAngle(const CCPoint& v) { return atan2f(v.y, v.x); }

/// The value limited to [min_inclusive, max_inclusive]; the bounds are swapped first
/// when given in the wrong order.
static inline float clampf(float value, float min_inclusive, float max_inclusive) {
    if (min_inclusive > max_inclusive) {
        float tmp = min_inclusive;
        min_inclusive = max_inclusive;
        max_inclusive = tmp;
    }
    return value < min_inclusive ? min_inclusive : value < max_inclusive ? value : max_inclusive;
}

static inline CCPoint ccpClamp(const CCPoint& p, const CCPoint& min_inclusive, const CCPoint& max_inclusive) {
    return ccp(clampf(p.x, min_inclusive.x, max_inclusive.x), clampf(p.y, min_inclusive.y, max_inclusive.y));
}

/// a at alpha 0, b at alpha 1.
static inline CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha) {
    return ccpAdd(ccpMult(a, 1.0f - alpha), ccpMult(b, alpha));
}

/// Each coordinate of b within variance of a's (inclusive).
static inline bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float variance) {
    return a.x - variance <= b.x && b.x <= a.x + variance && a.y - variance <= b.y && b.y <= a.y + variance;
}

/// v rotated counter-clockwise about pivot.
static inline CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle) {
    CCPoint r = ccpSub(v, pivot);
    float cosa = cosf(angle), sina = sinf(angle);
    float t = r.x;
    r.x = t * cosa - r.y * sina + pivot.x;
    r.y = t * sina + r.y * cosa + pivot.y;
    return r;
}

/// Signed angle from a to b (positive counter-clockwise); exactly 0 below FLT_EPSILON.
CC_DLL float ccpAngleSigned(const CCPoint& a, const CCPoint& b);
/// Unsigned angle between a and b; exactly 0 below FLT_EPSILON.
CC_DLL float ccpAngle(const CCPoint& a, const CCPoint& b);

/// Whether the lines AB and CD meet. S (along AB, 0 at A, 1 at B) and T (along CD) are
/// written unless a line is degenerate (A == B or C == D); for coinciding lines they are
/// left unscaled.
CC_DLL bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S,
                             float* T);
/// The segments AB and CD meet (end points included).
CC_DLL bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);
/// The meeting point of the lines AB and CD, CCPointZero when they do not meet.
CC_DLL CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);

/// The smallest power of two >= x in 32-bit arithmetic: 0 for 0 and for x above 2^31.
CC_DLL unsigned long ccNextPOT(unsigned long x);

NS_CC_END

#endif  // PEL2D_CCPOINTEXTENSION_H
