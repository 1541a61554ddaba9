/*
 * Computes angles between vectors, intersections of lines and segments, and the next power of two.
 * The segment and point functions both build on ccpLineIntersect, which reports where the lines
 * meet as fractions S along AB and T along CD.
 */
#include "CCPointExtension.h"

#include <cfloat>
#include <cstdint>

NS_CC_BEGIN

float ccpAngleSigned(const CCPoint& a, const CCPoint& b) {
    CCPoint a2 = ccpNormalize(a);
    CCPoint b2 = ccpNormalize(b);
    // The cross product gives the sign: from (1,0) to (0,1) the angle is +pi/2, the other way
    // round -pi/2.
    float angle = atan2f(a2.x * b2.y - a2.y * b2.x, ccpDot(a2, b2));
    if (fabs(static_cast<double>(angle)) < FLT_EPSILON) {
        return 0.0f;
    }
    return angle;
}

float ccpAngle(const CCPoint& a, const CCPoint& b) {
    float angle = acosf(ccpDot(ccpNormalize(a), ccpNormalize(b)));
    if (fabs(static_cast<double>(angle)) < FLT_EPSILON) {
        return 0.0f;
    }
    return angle;
}

bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S, float* T) {
    // A line needs two distinct points; S and T are left unset in this case.
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) {
        return false;
    }
    const float BAx = B.x - A.x;
    const float BAy = B.y - A.y;
    const float DCx = D.x - C.x;
    const float DCy = D.y - C.y;
    const float ACx = A.x - C.x;
    const float ACy = A.y - C.y;

    // For A(0,0), B(4,0), C(1,-1), D(1,1) this is 8, with S = 2/8 = 0.25 and T = 4/8 = 0.5, so the
    // lines meet at (1,0).
    const float denom = DCy * BAx - DCx * BAy;

    *S = DCx * ACy - DCy * ACx;
    *T = BAx * ACy - BAy * ACx;

    if (denom == 0) {
        // Parallel: the lines meet only when they coincide.
        return *S == 0 || *T == 0;
    }

    *S = *S / denom;
    *T = *T / denom;
    return true;
}

bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D) {
    float S, T;
    return ccpLineIntersect(A, B, C, D, &S, &T) && (S >= 0.0f && S <= 1.0f && T >= 0.0f && T <= 1.0f);
}

CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D) {
    float S, T;
    if (ccpLineIntersect(A, B, C, D, &S, &T)) {
        return CCPoint(A.x + S * (B.x - A.x), A.y + S * (B.y - A.y));
    }
    return CCPointZero;
}

unsigned long ccNextPOT(unsigned long x) {
    uint32_t y = static_cast<uint32_t>(x);
    // Subtracting first lets a power of two map to itself. The shifts then fill every bit below
    // the highest: 5 becomes 4, then 7, and the final +1 gives 8. An input of 0 wraps round and
    // gives 0.
    y = y - 1;
    y = y | (y >> 1);
    y = y | (y >> 2);
    y = y | (y >> 4);
    y = y | (y >> 8);
    y = y | (y >> 16);
    return static_cast<uint32_t>(y + 1);
}

NS_CC_END
