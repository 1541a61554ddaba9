/*
 * Does arithmetic on three-component vectors and carries them through 4 x 4 matrices. The
 * transforms differ in how they treat the missing fourth component: points pick up the
 * translation, directions don't, and the coordinate version also divides by w. Results are worked
 * out before they are stored, so pOut may be one of the input vectors.
 */
#include "vec3.h"

#include <math.h>

#include "mat4.h"
#include "vec4.h"

kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z) {
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    return pOut;
}

kmScalar kmVec3Length(const kmVec3* pIn) { return sqrtf(kmVec3LengthSq(pIn)); }

kmScalar kmVec3LengthSq(const kmVec3* pIn) { return kmSQR(pIn->x) + kmSQR(pIn->y) + kmSQR(pIn->z); }

kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn) {
    /* A zero vector divides by zero on purpose: callers get non-finite components, not a guess. */
    kmScalar l = 1.0f / kmVec3Length(pIn);
    kmVec3 v;
    v.x = pIn->x * l;
    v.y = pIn->y * l;
    v.z = pIn->z * l;
    *pOut = v;
    return pOut;
}

/* Right-handed: x cross y gives +z. The local is needed because each component reads the other two
   of both inputs. */
kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2) {
    kmVec3 v;
    v.x = pV1->y * pV2->z - pV1->z * pV2->y;
    v.y = pV1->z * pV2->x - pV1->x * pV2->z;
    v.z = pV1->x * pV2->y - pV1->y * pV2->x;
    *pOut = v;
    return pOut;
}

kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2) { return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z; }

kmVec3* kmVec3Add(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2) {
    return kmVec3Fill(pOut, pV1->x + pV2->x, pV1->y + pV2->y, pV1->z + pV2->z);
}

kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2) {
    return kmVec3Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y, pV1->z - pV2->z);
}

kmVec3* kmVec3Scale(kmVec3* pOut, const kmVec3* pIn, kmScalar s) {
    return kmVec3Fill(pOut, pIn->x * s, pIn->y * s, pIn->z * s);
}

/* Treats pV as a point with w = 1 and ignores the matrix's fourth row, so it suits affine matrices
   but not a perspective projection. */
kmVec3* kmVec3Transform(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM) {
    const kmScalar* m = pM->mat;
    kmScalar x = pV->x, y = pV->y, z = pV->z;
    return kmVec3Fill(pOut, x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                      x * m[2] + y * m[6] + z * m[10] + m[14]);
}

/* Leaves out the translation, as suits a direction. The result isn't renormalised, so scale in the
   matrix changes its length. */
kmVec3* kmVec3TransformNormal(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM) {
    const kmScalar* m = pM->mat;
    kmScalar x = pV->x, y = pV->y, z = pV->z;
    return kmVec3Fill(pOut, x * m[0] + y * m[4] + z * m[8], x * m[1] + y * m[5] + z * m[9],
                      x * m[2] + y * m[6] + z * m[10]);
}

/* Takes the full four-component path and divides by w, as a projection needs. A point that ends
   with w = 0 gives non-finite components. */
kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM) {
    kmVec4 in, out;
    kmVec4Fill(&in, pV->x, pV->y, pV->z, 1.0f);
    kmVec4Transform(&out, &in, pM);
    return kmVec3Fill(pOut, out.x / out.w, out.y / out.w, out.z / out.w);
}

/* Subtracts the translation, then takes dot products with the columns, which multiplies by the
   transposed rotation. This undoes kmVec3Transform only while the columns are unit length and
   perpendicular; for scaled matrices use kmMat4Inverse. */
kmVec3* kmVec3InverseTransform(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM) {
    const kmScalar* m = pM->mat;
    kmVec3 d, c0, c1, c2;
    kmVec3Fill(&d, pV->x - m[12], pV->y - m[13], pV->z - m[14]);
    kmVec3Fill(&c0, m[0], m[1], m[2]);
    kmVec3Fill(&c1, m[4], m[5], m[6]);
    kmVec3Fill(&c2, m[8], m[9], m[10]);
    return kmVec3Fill(pOut, kmVec3Dot(&d, &c0), kmVec3Dot(&d, &c1), kmVec3Dot(&d, &c2));
}

/* The same transposed rotation with no translation to remove, for directions. */
kmVec3* kmVec3InverseTransformNormal(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM) {
    const kmScalar* m = pM->mat;
    kmVec3 v = *pV, c0, c1, c2;
    kmVec3Fill(&c0, m[0], m[1], m[2]);
    kmVec3Fill(&c1, m[4], m[5], m[6]);
    kmVec3Fill(&c2, m[8], m[9], m[10]);
    return kmVec3Fill(pOut, kmVec3Dot(&v, &c0), kmVec3Dot(&v, &c1), kmVec3Dot(&v, &c2));
}

/* Each component is tested separately against the 1/64 tolerance, and a NaN makes the vectors
   unequal. */
kmBool kmVec3AreEqual(const kmVec3* p1, const kmVec3* p2) {
    return (fabsf(p1->x - p2->x) < kmEpsilon && fabsf(p1->y - p2->y) < kmEpsilon && fabsf(p1->z - p2->z) < kmEpsilon)
               ? KM_TRUE
               : KM_FALSE;
}

kmVec3* kmVec3Assign(kmVec3* pOut, const kmVec3* pIn) {
    if (pOut != pIn) *pOut = *pIn;
    return pOut;
}

kmVec3* kmVec3Zero(kmVec3* pOut) { return kmVec3Fill(pOut, 0.0f, 0.0f, 0.0f); }
