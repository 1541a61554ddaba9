/* Three-component vectors. */
#ifndef PEL2D_KMATH_VEC3_H
#define PEL2D_KMATH_VEC3_H

#include "utility.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A forward declaration is enough for the pointers below. Including mat4.h would be circular, as
   that header needs kmVec3 from this one. */
struct kmMat4;

typedef struct kmVec3 {
    kmScalar x;
    kmScalar y;
    kmScalar z;
} kmVec3;

kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z);
kmScalar kmVec3Length(const kmVec3* pIn);
kmScalar kmVec3LengthSq(const kmVec3* pIn);
kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn);
kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Add(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Scale(kmVec3* pOut, const kmVec3* pIn, kmScalar s);
/* Use this for points under affine matrices, kmVec3TransformNormal for directions and
   kmVec3TransformCoord when a projection is involved. */
kmVec3* kmVec3Transform(kmVec3* pOut, const kmVec3* pV, const struct kmMat4* pM);
kmVec3* kmVec3TransformNormal(kmVec3* pOut, const kmVec3* pV, const struct kmMat4* pM);
kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const struct kmMat4* pM);
/* This and the next function need a matrix made of rotation and translation only. */
kmVec3* kmVec3InverseTransform(kmVec3* pOut, const kmVec3* pV, const struct kmMat4* pM);
kmVec3* kmVec3InverseTransformNormal(kmVec3* pOut, const kmVec3* pV, const struct kmMat4* pM);
/* The tolerance is absolute, so it doesn't grow with the size of the vectors. */
kmBool kmVec3AreEqual(const kmVec3* p1, const kmVec3* p2);
kmVec3* kmVec3Assign(kmVec3* pOut, const kmVec3* pIn);
kmVec3* kmVec3Zero(kmVec3* pOut);

#ifdef __cplusplus
}
#endif

#endif
