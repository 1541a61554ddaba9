/* 4 x 4 matrices, column-major as GL expects: element (row r, column c) is mat[4 * c + r] and the
 * translation sits in mat[12], mat[13], mat[14]. */
#ifndef PEL2D_KMATH_MAT4_H
#define PEL2D_KMATH_MAT4_H

#include "utility.h"
#include "vec3.h"

#ifdef __cplusplus
extern "C" {
#endif

struct kmQuaternion;

typedef struct kmMat4 {
    kmScalar mat[16];
} kmMat4;

/* A plane a x + b y + c z + d = 0. */
typedef struct kmPlane {
    kmScalar a;
    kmScalar b;
    kmScalar c;
    kmScalar d;
} kmPlane;

/* Planes of the view frustum, for kmMat4ExtractPlane. */
#define KM_PLANE_LEFT 0
#define KM_PLANE_RIGHT 1
#define KM_PLANE_BOTTOM 2
#define KM_PLANE_TOP 3
#define KM_PLANE_NEAR 4
#define KM_PLANE_FAR 5

kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat);
kmMat4* kmMat4Identity(kmMat4* pOut);
kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn);
/* Bit-exact comparison with the identity (a negative zero does not count as zero). */
kmBool kmMat4IsIdentity(const kmMat4* pIn);
/* pOut must not be pIn. */
kmMat4* kmMat4Transpose(kmMat4* pOut, const kmMat4* pIn);
/* pOut = pM1 x pM2; pOut may be either input. */
kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2);
/* Returns NULL and leaves pOut untouched when pM is singular. */
kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM);
kmBool kmMat4AreEqual(const kmMat4* pM1, const kmMat4* pM2);

kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians);
kmMat4* kmMat4RotationX(kmMat4* pOut, kmScalar radians);
kmMat4* kmMat4RotationY(kmMat4* pOut, kmScalar radians);
kmMat4* kmMat4RotationZ(kmMat4* pOut, kmScalar radians);
kmMat4* kmMat4RotationPitchYawRoll(kmMat4* pOut, kmScalar pitch, kmScalar yaw, kmScalar roll);
kmMat4* kmMat4RotationQuaternion(kmMat4* pOut, const struct kmQuaternion* pQ);
kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);
kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);

kmVec3* kmMat4GetUpVec3(kmVec3* pOut, const kmMat4* pIn);
kmVec3* kmMat4GetRightVec3(kmVec3* pOut, const kmMat4* pIn);
kmVec3* kmMat4GetForwardVec3(kmVec3* pOut, const kmMat4* pIn);

/* fovY in degrees; NULL (pOut untouched) for zFar == zNear, aspect 0 or a zero half-angle sine. */
kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear, kmScalar zFar);
kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom, kmScalar top,
                                     kmScalar nearVal, kmScalar farVal);
kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp);

kmMat3* kmMat4ExtractRotation(kmMat3* pOut, const kmMat4* pIn);
kmMat4* kmMat4RotationTranslation(kmMat4* pOut, const kmMat3* rotation, const kmVec3* translation);
kmVec3* kmMat4RotationToAxisAngle(kmVec3* pAxis, kmScalar* radians, const kmMat4* pIn);
/* which is one of KM_PLANE_*; any other value leaves pOut untouched. */
kmPlane* kmMat4ExtractPlane(kmPlane* pOut, const kmMat4* pIn, int which);

#ifdef __cplusplus
}
#endif

#endif
