/*
 * Works on four-component vectors, singly or in strided arrays, and multiplies them by
 * column-major matrices. It keeps w as an ordinary component throughout; dividing by it is left to
 * callers such as kmVec3TransformCoord.
 */
#include "vec4.h"

#include <math.h>
#include <stddef.h>

#include "mat4.h"

kmVec4* kmVec4Fill(kmVec4* pOut, kmScalar x, kmScalar y, kmScalar z, kmScalar w) {
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    pOut->w = w;
    return pOut;
}

kmVec4* kmVec4Add(kmVec4* pOut, const kmVec4* pV1, const kmVec4* pV2) {
    return kmVec4Fill(pOut, pV1->x + pV2->x, pV1->y + pV2->y, pV1->z + pV2->z, pV1->w + pV2->w);
}

kmVec4* kmVec4Subtract(kmVec4* pOut, const kmVec4* pV1, const kmVec4* pV2) {
    return kmVec4Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y, pV1->z - pV2->z, pV1->w - pV2->w);
}

kmScalar kmVec4Dot(const kmVec4* pV1, const kmVec4* pV2) {
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z + pV1->w * pV2->w;
}

kmScalar kmVec4Length(const kmVec4* pIn) { return sqrtf(kmVec4LengthSq(pIn)); }

kmScalar kmVec4LengthSq(const kmVec4* pIn) { return kmSQR(pIn->x) + kmSQR(pIn->y) + kmSQR(pIn->z) + kmSQR(pIn->w); }

/* A zero vector has no direction and comes out with non-finite components. */
kmVec4* kmVec4Normalize(kmVec4* pOut, const kmVec4* pIn) {
    kmScalar l = 1.0f / kmVec4Length(pIn);
    return kmVec4Fill(pOut, pIn->x * l, pIn->y * l, pIn->z * l, pIn->w * l);
}

kmVec4* kmVec4Scale(kmVec4* pOut, const kmVec4* pIn, kmScalar s) {
    kmVec4Normalize(pOut, pIn);
    return kmVec4Fill(pOut, pOut->x * s, pOut->y * s, pOut->z * s, pOut->w * s);
}

/* Uses all four rows, so w = 1 picks up the translation and w = 0 ignores it. */
kmVec4* kmVec4Transform(kmVec4* pOut, const kmVec4* pV, const kmMat4* pM) {
    const kmScalar* m = pM->mat;
    kmVec4 v = *pV;
    return kmVec4Fill(
        pOut, v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13],
        v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14], v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]);
}

/* Strides count whole kmVec4 elements, not bytes, so 1 means tightly packed; with a stride of 2
   the fourth vector is element 6. A count of 0 writes nothing. */
kmVec4* kmVec4TransformArray(kmVec4* pOut, unsigned int outStride, const kmVec4* pV, unsigned int vStride,
                             const kmMat4* pM, unsigned int count) {
    unsigned int i;
    for (i = 0; i < count; ++i) {
        /* Widening to size_t first keeps the index product from wrapping at unsigned int range
           where size_t is wider. */
        kmVec4Transform(pOut + (size_t)i * outStride, pV + (size_t)i * vStride, pM);
    }
    return pOut;
}

/* All four components, w included, must lie within 1/64 of each other. */
kmBool kmVec4AreEqual(const kmVec4* p1, const kmVec4* p2) {
    return (fabsf(p1->x - p2->x) < kmEpsilon && fabsf(p1->y - p2->y) < kmEpsilon && fabsf(p1->z - p2->z) < kmEpsilon &&
            fabsf(p1->w - p2->w) < kmEpsilon)
               ? KM_TRUE
               : KM_FALSE;
}

kmVec4* kmVec4Assign(kmVec4* pOut, const kmVec4* pIn) {
    if (pOut != pIn) *pOut = *pIn;
    return pOut;
}
