/* Quaternions (x, y, z imaginary, w real). */
#ifndef PEL2D_KMATH_QUATERNION_H
#define PEL2D_KMATH_QUATERNION_H

#include "utility.h"
#include "vec3.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A rotation by an angle about a unit axis is the axis times the sine of half the angle in x, y, z
   and the cosine in w. Negating all four gives the same rotation. */
typedef struct kmQuaternion {
    kmScalar x;
    kmScalar y;
    kmScalar z;
    kmScalar w;
} kmQuaternion;

kmQuaternion* kmQuaternionIdentity(kmQuaternion* pOut);
kmBool kmQuaternionIsIdentity(const kmQuaternion* pIn);
/* For a unit quaternion this is the opposite rotation. */
kmQuaternion* kmQuaternionConjugate(kmQuaternion* pOut, const kmQuaternion* pIn);
kmScalar kmQuaternionDot(const kmQuaternion* q1, const kmQuaternion* q2);
kmScalar kmQuaternionLength(const kmQuaternion* pIn);
kmScalar kmQuaternionLengthSq(const kmQuaternion* pIn);
kmQuaternion* kmQuaternionScale(kmQuaternion* pOut, const kmQuaternion* pIn, kmScalar s);
kmQuaternion* kmQuaternionAdd(kmQuaternion* pOut, const kmQuaternion* pQ1, const kmQuaternion* pQ2);
kmQuaternion* kmQuaternionAssign(kmQuaternion* pOut, const kmQuaternion* pIn);
/* A quaternion of length epsilon or less is copied unchanged (it has no direction to keep). */
kmQuaternion* kmQuaternionNormalize(kmQuaternion* pOut, const kmQuaternion* pIn);
kmQuaternion* kmQuaternionInverse(kmQuaternion* pOut, const kmQuaternion* pIn);
/* pOut must differ from both inputs. */
kmQuaternion* kmQuaternionMultiply(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2);
/* The angle is in radians, unlike the yaw, pitch and roll version. */
kmQuaternion* kmQuaternionRotationAxis(kmQuaternion* pOut, const kmVec3* pV, kmScalar radians);
/* NULL when pIn is NULL. */
kmQuaternion* kmQuaternionRotationMatrix(kmQuaternion* pOut, const kmMat3* pIn);
/* Angles in degrees. */
kmQuaternion* kmQuaternionRotationYawPitchRoll(kmQuaternion* pOut, kmScalar yaw, kmScalar pitch, kmScalar roll);
/* t = 0 gives q1 and t = 1 gives q2; t is not clamped. */
kmQuaternion* kmQuaternionSlerp(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2, kmScalar t);
/* The angle comes back in radians; both output pointers are always written. */
void kmQuaternionToAxisAngle(const kmQuaternion* pIn, kmVec3* pAxis, kmScalar* pAngle);
/* fallback is read only when the two directions are nearly opposite; a zero vector there lets the
   function choose the axis. */
kmQuaternion* kmQuaternionRotationBetweenVec3(kmQuaternion* pOut, const kmVec3* vec1, const kmVec3* vec2,
                                              const kmVec3* fallback);
kmVec3* kmQuaternionMultiplyVec3(kmVec3* pOut, const kmQuaternion* q, const kmVec3* v);

#ifdef __cplusplus
}
#endif

#endif
