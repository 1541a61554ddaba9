/*
 * Builds, combines and takes apart 4 x 4 column-major matrices for column vectors, so in a product
 * the right-hand matrix acts first. Builders write through the caller's pOut and hand the same
 * pointer back so calls can be nested; a NULL return marks an inverse or perspective that can't be
 * formed. Rotation builders start from angles, an axis or a quaternion, while the extractors read
 * axes, frustum planes or a 3 x 3 rotation back out. Nothing is allocated and no state is kept
 * between calls.
 */
#include "mat4.h"

#include <math.h>
#include <string.h>

#include "quaternion.h"

kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat) {
    memcpy(pOut->mat, pMat, sizeof(kmScalar) * 16);
    return pOut;
}

kmMat4* kmMat4Identity(kmMat4* pOut) {
    memset(pOut->mat, 0, sizeof(kmScalar) * 16);
    pOut->mat[0] = pOut->mat[5] = pOut->mat[10] = pOut->mat[15] = 1.0f;
    return pOut;
}

/* The pointer test keeps memcpy from being handed the same block as source and destination, which
   the C standard leaves undefined. */
kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn) {
    if (pOut != pIn) memcpy(pOut->mat, pIn->mat, sizeof(kmScalar) * 16);
    return pOut;
}

/* There is no tolerance here, so a matrix turned and turned back may fail through rounding.
   Compare with kmMat4AreEqual against an identity when a near match is enough. */
kmBool kmMat4IsIdentity(const kmMat4* pIn) {
    kmMat4 id;
    kmMat4Identity(&id);
    return memcmp(id.mat, pIn->mat, sizeof(kmScalar) * 16) == 0 ? KM_TRUE : KM_FALSE;
}

kmMat4* kmMat4Transpose(kmMat4* pOut, const kmMat4* pIn) {
    int r, c;
    for (c = 0; c < 4; ++c)
        for (r = 0; r < 4; ++r) pOut->mat[4 * c + r] = pIn->mat[4 * r + c];
    return pOut;
}

/* The product sends a point through pM2 first and pM1 second. With a translation by 5 in x as pM1
   and a scaling by 2 as pM2, the point x = 1 becomes 2 and then 7. */
kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2) {
    const kmScalar* a = pM1->mat;
    const kmScalar* b = pM2->mat;
    /* Results collect here because a and b may point into pOut; storing directly would overwrite
       elements that later columns still read. */
    kmScalar t[16];
    int r, c, k;
    for (c = 0; c < 4; ++c) {
        for (r = 0; r < 4; ++r) {
            kmScalar s = 0.0f;
            for (k = 0; k < 4; ++k) s += a[4 * k + r] * b[4 * c + k];
            t[4 * c + r] = s;
        }
    }
    memcpy(pOut->mat, t, sizeof(t));
    return pOut;
}

/* Gauss-Jordan elimination with full pivoting; a(r, c) addresses row r, column c. */
#define KM_A(r, c) a[4 * (c) + (r)]

/* Inverts in place on a copy: each of the four rounds picks the largest element left, moves it to
   the diagonal, and clears the rest of its column. The same 16 scalars gradually turn from the
   matrix into its inverse, so no second identity matrix is carried along. */
kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM) {
    kmScalar a[16];
    int indxc[4], indxr[4], ipiv[4] = {0, 0, 0, 0};
    int i, j, k, l, ll;
    int irow = 0, icol = 0;

    memcpy(a, pM->mat, sizeof(a));

    for (i = 0; i < 4; ++i) {
        kmScalar big = 0.0f;
        for (j = 0; j < 4; ++j) {
            /* Rows and columns whose pivot is already done are marked 1 in ipiv and stay out of
               the search. */
            if (ipiv[j] == 1) continue;
            for (k = 0; k < 4; ++k) {
                /* The test is >= so that a remainder of zeros still selects an unused column. With
                   a plain > irow and icol would keep the previous round's values, and the
                   zero-pivot test below would look at the wrong element. */
                if (ipiv[k] == 0 && fabsf(KM_A(j, k)) >= big) {
                    big = fabsf(KM_A(j, k));
                    irow = j;
                    icol = k;
                }
            }
        }
        ++ipiv[icol];
        if (irow != icol) {
            for (l = 0; l < 4; ++l) {
                kmScalar tmp = KM_A(irow, l);
                KM_A(irow, l) = KM_A(icol, l);
                KM_A(icol, l) = tmp;
            }
        }
        /* The swap is recorded because exchanging rows here leaves the columns of the inverse out
           of order until the final loop. */
        indxr[i] = irow;
        indxc[i] = icol;
        /* Only an exact zero counts as singular; a tiny pivot left by rounding passes and yields
           very large elements. */
        if (KM_A(icol, icol) == 0.0f) return NULL;

        {
            kmScalar pivinv = 1.0f / KM_A(icol, icol);
            /* Writing 1 before the scaling leaves the reciprocal in the pivot's place, which is
               the inverse's own entry. A pivot of 2 becomes 1 and then 0.5. */
            KM_A(icol, icol) = 1.0f;
            for (l = 0; l < 4; ++l) KM_A(icol, l) *= pivinv;
        }
        for (ll = 0; ll < 4; ++ll) {
            if (ll == icol) continue;
            {
                kmScalar dum = KM_A(ll, icol);
                /* The factor is saved in dum first, then the element is zeroed so that the
                   subtraction leaves the inverse's entry here rather than a plain 0. */
                KM_A(ll, icol) = 0.0f;
                for (l = 0; l < 4; ++l) KM_A(ll, l) -= KM_A(icol, l) * dum;
            }
        }
    }

    /* Column swaps undo the row swaps, and must run from the last to the first because later swaps
       were made on top of earlier ones. */
    for (l = 3; l >= 0; --l) {
        if (indxr[l] == indxc[l]) continue;
        for (k = 0; k < 4; ++k) {
            kmScalar tmp = KM_A(k, indxr[l]);
            KM_A(k, indxr[l]) = KM_A(k, indxc[l]);
            KM_A(k, indxc[l]) = tmp;
        }
    }

    memcpy(pOut->mat, a, sizeof(a));
    return pOut;
}

#undef KM_A

/* Elements are compared one by one with an absolute tolerance of 1/64, which is coarse for small
   values: 0.001 and 0.01 count as equal. */
kmBool kmMat4AreEqual(const kmMat4* pM1, const kmMat4* pM2) {
    int i;
    if (pM1 == pM2) return KM_TRUE;
    for (i = 0; i < 16; ++i) {
        /* The negated test makes a NaN difference count as unequal; comparing a matrix with itself
           by pointer has already returned true. */
        if (!(fabsf(pM1->mat[i] - pM2->mat[i]) < kmEpsilon)) return KM_FALSE;
    }
    return KM_TRUE;
}

/* Applies Rodrigues' formula: c keeps the part across the axis, t restores the part along it, and
   s adds the sideways turn. The axis may have any length except zero, which would give non-finite
   elements. */
kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians) {
    kmScalar c = cosf(radians), s = sinf(radians), t = 1.0f - c;
    kmVec3 n;
    kmScalar* m = pOut->mat;
    kmVec3Normalize(&n, axis);

    m[0] = c + n.x * n.x * t;
    m[1] = n.z * s + n.y * n.x * t;
    m[2] = -n.y * s + n.z * n.x * t;
    m[3] = 0.0f;

    m[4] = -n.z * s + n.x * n.y * t;
    m[5] = c + n.y * n.y * t;
    m[6] = n.x * s + n.z * n.y * t;
    m[7] = 0.0f;

    m[8] = n.y * s + n.x * n.z * t;
    m[9] = -n.x * s + n.y * n.z * t;
    m[10] = c + n.z * n.z * t;
    m[11] = 0.0f;

    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return pOut;
}

/* A positive angle turns +y towards +z. */
kmMat4* kmMat4RotationX(kmMat4* pOut, kmScalar radians) {
    kmMat4Identity(pOut);
    pOut->mat[5] = cosf(radians);
    pOut->mat[6] = sinf(radians);
    pOut->mat[9] = -sinf(radians);
    pOut->mat[10] = cosf(radians);
    return pOut;
}

/* A positive angle turns +z towards +x, which is why the minus sign sits at mat[2] here and not
   above the diagonal as in the X and Z versions. */
kmMat4* kmMat4RotationY(kmMat4* pOut, kmScalar radians) {
    kmMat4Identity(pOut);
    pOut->mat[0] = cosf(radians);
    pOut->mat[2] = -sinf(radians);
    pOut->mat[8] = sinf(radians);
    pOut->mat[10] = cosf(radians);
    return pOut;
}

/* A positive angle turns +x towards +y; a quarter turn gives mat[1] = 1 and mat[4] = -1. */
kmMat4* kmMat4RotationZ(kmMat4* pOut, kmScalar radians) {
    kmMat4Identity(pOut);
    pOut->mat[0] = cosf(radians);
    pOut->mat[1] = sinf(radians);
    pOut->mat[4] = -sinf(radians);
    pOut->mat[5] = cosf(radians);
    return pOut;
}

/* Angles are in radians. The sines and cosines are multiplied in double and narrowed to kmScalar
   only when stored. */
kmMat4* kmMat4RotationPitchYawRoll(kmMat4* pOut, kmScalar pitch, kmScalar yaw, kmScalar roll) {
    double cr = cos(pitch), sr = sin(pitch);
    double cp = cos(yaw), sp = sin(yaw);
    double cy = cos(roll), sy = sin(roll);
    kmScalar* m = pOut->mat;

    m[0] = (kmScalar)(cp * cy);
    m[4] = (kmScalar)(cp * sy);
    m[8] = (kmScalar)(-sp);

    m[1] = (kmScalar)(sr * sp * cy - cr * sy);
    m[5] = (kmScalar)(sr * sp * sy + cr * cy);
    m[9] = (kmScalar)(sr * cp);

    m[2] = (kmScalar)(cr * sp * cy + sr * sy);
    m[6] = (kmScalar)(cr * sp * sy - sr * cy);
    m[10] = (kmScalar)(cr * cp);

    m[3] = m[7] = m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return pOut;
}

/* Expects a unit quaternion, as nothing is normalised here and another length would distort the
   result. For (0, 0, 0.7071, 0.7071) mat[0] is 0, mat[1] is 1 and mat[4] is -1, the same quarter
   turn as kmMat4RotationZ. */
kmMat4* kmMat4RotationQuaternion(kmMat4* pOut, const kmQuaternion* pQ) {
    kmScalar x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
    kmScalar* m = pOut->mat;

    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y + z * w);
    m[2] = 2.0f * (x * z - y * w);
    m[3] = 0.0f;

    m[4] = 2.0f * (x * y - z * w);
    m[5] = 1.0f - 2.0f * (x * x + z * z);
    m[6] = 2.0f * (y * z + x * w);
    m[7] = 0.0f;

    m[8] = 2.0f * (x * z + y * w);
    m[9] = 2.0f * (y * z - x * w);
    m[10] = 1.0f - 2.0f * (x * x + y * y);
    m[11] = 0.0f;

    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return pOut;
}

kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z) {
    memset(pOut->mat, 0, sizeof(kmScalar) * 16);
    pOut->mat[0] = x;
    pOut->mat[5] = y;
    pOut->mat[10] = z;
    pOut->mat[15] = 1.0f;
    return pOut;
}

kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z) {
    kmMat4Identity(pOut);
    pOut->mat[12] = x;
    pOut->mat[13] = y;
    pOut->mat[14] = z;
    return pOut;
}

/* Reads the second column, the direction +y is sent to, and normalises it to remove scale. A
   column of zeros gives non-finite components. */
kmVec3* kmMat4GetUpVec3(kmVec3* pOut, const kmMat4* pIn) {
    kmVec3Fill(pOut, pIn->mat[4], pIn->mat[5], pIn->mat[6]);
    return kmVec3Normalize(pOut, pOut);
}

kmVec3* kmMat4GetRightVec3(kmVec3* pOut, const kmMat4* pIn) {
    kmVec3Fill(pOut, pIn->mat[0], pIn->mat[1], pIn->mat[2]);
    return kmVec3Normalize(pOut, pOut);
}

/* This is where +z is sent. A matrix from kmMat4LookAt looks down -z and keeps its camera axes in
   rows, so its columns are not the camera's directions. */
kmVec3* kmMat4GetForwardVec3(kmVec3* pOut, const kmMat4* pIn) {
    kmVec3Fill(pOut, pIn->mat[8], pIn->mat[9], pIn->mat[10]);
    return kmVec3Normalize(pOut, pOut);
}

/* Maps the view volume to the -1 to 1 cube once x, y and z are divided by w. With zNear 1 and zFar
   3, mat[10] is -2 and mat[14] is -3: z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1. */
kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear, kmScalar zFar) {
    kmScalar r = kmDegreesToRadians(fovY / 2.0f);
    kmScalar deltaZ = zFar - zNear;
    kmScalar s = sinf(r);
    kmScalar cotangent;

    if (deltaZ == 0.0f || s == 0.0f || aspect == 0.0f) return NULL;

    cotangent = cosf(r) / s;
    kmMat4Identity(pOut);
    pOut->mat[0] = cotangent / aspect;
    pOut->mat[5] = cotangent;
    pOut->mat[10] = -(zFar + zNear) / deltaZ;
    /* Copies -z into w, so the later division shrinks distant points; mat[15] must be 0 for w to
       be exactly that. */
    pOut->mat[11] = -1.0f;
    pOut->mat[14] = -2.0f * zNear * zFar / deltaZ;
    pOut->mat[15] = 0.0f;
    return pOut;
}

/* Each pair of bounds must differ because its difference is a divisor. With left 0 and right 800,
   mat[0] is 0.0025 and mat[12] is -1, so x = 0 lands on -1 and x = 800 on 1. */
kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom, kmScalar top,
                                     kmScalar nearVal, kmScalar farVal) {
    kmMat4Identity(pOut);
    pOut->mat[0] = 2.0f / (right - left);
    pOut->mat[5] = 2.0f / (top - bottom);
    pOut->mat[10] = -2.0f / (farVal - nearVal);
    pOut->mat[12] = -((right + left) / (right - left));
    pOut->mat[13] = -((top + bottom) / (top - bottom));
    pOut->mat[14] = -((farVal + nearVal) / (farVal - nearVal));
    return pOut;
}

/* Builds the camera's side, up and backward axes as rows, then moves the eye to the origin. For an
   eye at (0, 0, 5) looking at the origin with +y up, the rotation is the identity and the origin
   lands at z = -5. The eye must differ from the centre, and pUp must not be parallel to the view,
   or normalising divides by zero. */
kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp) {
    kmVec3 f, up, s, u;
    kmMat4 translate;

    kmVec3Subtract(&f, pCenter, pEye);
    kmVec3Normalize(&f, &f);
    kmVec3Assign(&up, pUp);
    kmVec3Normalize(&up, &up);
    kmVec3Cross(&s, &f, &up);
    kmVec3Normalize(&s, &s);
    /* Needs no normalising, since s and f are already unit length and perpendicular. */
    kmVec3Cross(&u, &s, &f);

    kmMat4Identity(pOut);
    pOut->mat[0] = s.x;
    pOut->mat[4] = s.y;
    pOut->mat[8] = s.z;

    pOut->mat[1] = u.x;
    pOut->mat[5] = u.y;
    pOut->mat[9] = u.z;

    pOut->mat[2] = -f.x;
    pOut->mat[6] = -f.y;
    pOut->mat[10] = -f.z;

    kmMat4Translation(&translate, -pEye->x, -pEye->y, -pEye->z);
    /* The translation stands on the right so that it acts before the rotation; pOut may be both
       input and output of this call. */
    return kmMat4Multiply(pOut, pOut, &translate);
}

/* Drops the fourth row and column but keeps any scale, so the result is a pure rotation only if
   the input's upper block is one. */
kmMat3* kmMat4ExtractRotation(kmMat3* pOut, const kmMat4* pIn) {
    pOut->mat[0] = pIn->mat[0];
    pOut->mat[1] = pIn->mat[1];
    pOut->mat[2] = pIn->mat[2];
    pOut->mat[3] = pIn->mat[4];
    pOut->mat[4] = pIn->mat[5];
    pOut->mat[5] = pIn->mat[6];
    pOut->mat[6] = pIn->mat[8];
    pOut->mat[7] = pIn->mat[9];
    pOut->mat[8] = pIn->mat[10];
    return pOut;
}

kmMat4* kmMat4RotationTranslation(kmMat4* pOut, const kmMat3* rotation, const kmVec3* translation) {
    kmScalar* m = pOut->mat;
    m[0] = rotation->mat[0];
    m[1] = rotation->mat[1];
    m[2] = rotation->mat[2];
    m[3] = 0.0f;
    m[4] = rotation->mat[3];
    m[5] = rotation->mat[4];
    m[6] = rotation->mat[5];
    m[7] = 0.0f;
    m[8] = rotation->mat[6];
    m[9] = rotation->mat[7];
    m[10] = rotation->mat[8];
    m[11] = 0.0f;
    m[12] = translation->x;
    m[13] = translation->y;
    m[14] = translation->z;
    m[15] = 1.0f;
    return pOut;
}

/* Goes through a quaternion, so the upper 3 x 3 block must be free of scale for the angle to be
   right. */
kmVec3* kmMat4RotationToAxisAngle(kmVec3* pAxis, kmScalar* radians, const kmMat4* pIn) {
    kmQuaternion q;
    kmMat3 rotation;
    kmMat4ExtractRotation(&rotation, pIn);
    kmQuaternionRotationMatrix(&q, &rotation);
    kmQuaternionToAxisAngle(&q, pAxis, radians);
    return pAxis;
}

/* A point is inside when -w <= x, y, z <= w after projection, so each plane is the fourth row plus
   or minus one of the others. For the identity, the left plane is a = 1, d = 1, that is x = -1.
   Points on the inner side give positive values. */
kmPlane* kmMat4ExtractPlane(kmPlane* pOut, const kmMat4* pIn, int which) {
    const kmScalar* m = pIn->mat;
    int row;
    kmScalar sign, len;
    switch (which) {
    case KM_PLANE_LEFT:
        row = 0;
        sign = 1.0f;
        break;
    case KM_PLANE_RIGHT:
        row = 0;
        sign = -1.0f;
        break;
    case KM_PLANE_BOTTOM:
        row = 1;
        sign = 1.0f;
        break;
    case KM_PLANE_TOP:
        row = 1;
        sign = -1.0f;
        break;
    case KM_PLANE_NEAR:
        row = 2;
        sign = 1.0f;
        break;
    case KM_PLANE_FAR:
        row = 2;
        sign = -1.0f;
        break;
    default:
        return pOut;
    }
    pOut->a = m[3] + sign * m[row];
    pOut->b = m[7] + sign * m[4 + row];
    pOut->c = m[11] + sign * m[8 + row];
    pOut->d = m[15] + sign * m[12 + row];
    /* Dividing all four by the normal's length makes a x + b y + c z + d a true signed distance. */
    len = sqrtf(pOut->a * pOut->a + pOut->b * pOut->b + pOut->c * pOut->c);
    pOut->a /= len;
    pOut->b /= len;
    pOut->c /= len;
    pOut->d /= len;
    return pOut;
}
