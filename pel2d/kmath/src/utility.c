/*
 * Provides stateless scalar helpers that the vector, matrix and quaternion code shares.
 */
#include "utility.h"

kmScalar kmSQR(kmScalar s) { return s * s; }

kmScalar kmDegreesToRadians(kmScalar degrees) { return degrees * kmPIOver180; }

kmScalar kmRadiansToDegrees(kmScalar radians) { return radians * kmPIUnder180; }

kmScalar kmMin(kmScalar lhs, kmScalar rhs) { return lhs < rhs ? lhs : rhs; }

kmScalar kmMax(kmScalar lhs, kmScalar rhs) { return lhs > rhs ? lhs : rhs; }

/* The bounds are strict, so 0 and exactly 1/64 count as different. */
kmBool kmAlmostEqual(kmScalar lhs, kmScalar rhs) {
    return (lhs + kmEpsilon > rhs && rhs > lhs - kmEpsilon) ? KM_TRUE : KM_FALSE;
}
