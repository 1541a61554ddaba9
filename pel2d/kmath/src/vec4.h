/* Four-component vectors. */
#ifndef PEL2D_KMATH_VEC4_H
#define PEL2D_KMATH_VEC4_H

#include "utility.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The functions below take the matrix only by pointer, so an incomplete type is enough here. Code
   that reads the matrix's elements needs the full definition as well. */
struct kmMat4;

typedef struct kmVec4 {
    kmScalar x;
    kmScalar y;
    kmScalar z;
    kmScalar w;
} kmVec4;

/* Each operation writes through pOut and takes its inputs as pointers to const. The block has C
   linkage for C++ callers, so these names cannot be overloaded and each variant needs a name of
   its own. */
kmVec4* kmVec4Fill(kmVec4* pOut, kmScalar x, kmScalar y, kmScalar z, kmScalar w);
kmVec4* kmVec4Add(kmVec4* pOut, const kmVec4* pV1, const kmVec4* pV2);
kmVec4* kmVec4Subtract(kmVec4* pOut, const kmVec4* pV1, const kmVec4* pV2);
kmScalar kmVec4Dot(const kmVec4* pV1, const kmVec4* pV2);
kmScalar kmVec4Length(const kmVec4* pIn);
kmScalar kmVec4LengthSq(const kmVec4* pIn);
kmVec4* kmVec4Normalize(kmVec4* pOut, const kmVec4* pIn);
/* Note: scales the normalised vector, so the result has length s. */
kmVec4* kmVec4Scale(kmVec4* pOut, const kmVec4* pIn, kmScalar s);
kmVec4* kmVec4Transform(kmVec4* pOut, const kmVec4* pV, const struct kmMat4* pM);
/* Strides count whole vectors. */
kmVec4* kmVec4TransformArray(kmVec4* pOut, unsigned int outStride, const kmVec4* pV, unsigned int vStride,
                             const struct kmMat4* pM, unsigned int count);
kmBool kmVec4AreEqual(const kmVec4* p1, const kmVec4* p2);
kmVec4* kmVec4Assign(kmVec4* pOut, const kmVec4* pIn);

#ifdef __cplusplus
}
#endif

#endif
