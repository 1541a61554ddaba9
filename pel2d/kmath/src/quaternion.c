/*
 * Handles rotations as quaternions: builds them from an axis, a matrix, Euler angles or a pair of
 * directions, then combines, blends and applies them to vectors. Most results go through one small
 * store helper and come back as pOut. The rotation functions assume unit length, and only some
 * builders normalise their result, so callers normalise where needed.
 */
#include "quaternion.h"

#include <math.h>
#include <stddef.h>

/* The arguments are evaluated before the first store, so callers may pass components of pOut
   itself. */
static kmQuaternion* fill(kmQuaternion* pOut, kmScalar x, kmScalar y, kmScalar z, kmScalar w) {
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    pOut->w = w;
    return pOut;
}

kmQuaternion* kmQuaternionIdentity(kmQuaternion* pOut) { return fill(pOut, 0.0f, 0.0f, 0.0f, 1.0f); }

/* The match is exact, and (0, 0, 0, -1) fails although it stands for the same rotation. */
kmBool kmQuaternionIsIdentity(const kmQuaternion* pIn) {
    return (pIn->x == 0.0f && pIn->y == 0.0f && pIn->z == 0.0f && pIn->w == 1.0f) ? KM_TRUE : KM_FALSE;
}

kmQuaternion* kmQuaternionConjugate(kmQuaternion* pOut, const kmQuaternion* pIn) {
    return fill(pOut, -pIn->x, -pIn->y, -pIn->z, pIn->w);
}

kmScalar kmQuaternionDot(const kmQuaternion* q1, const kmQuaternion* q2) {
    return q1->w * q2->w + q1->x * q2->x + q1->y * q2->y + q1->z * q2->z;
}

kmScalar kmQuaternionLength(const kmQuaternion* pIn) { return sqrtf(kmQuaternionLengthSq(pIn)); }

kmScalar kmQuaternionLengthSq(const kmQuaternion* pIn) {
    return pIn->x * pIn->x + pIn->y * pIn->y + pIn->z * pIn->z + pIn->w * pIn->w;
}

kmQuaternion* kmQuaternionScale(kmQuaternion* pOut, const kmQuaternion* pIn, kmScalar s) {
    return fill(pOut, pIn->x * s, pIn->y * s, pIn->z * s, pIn->w * s);
}

kmQuaternion* kmQuaternionAdd(kmQuaternion* pOut, const kmQuaternion* pQ1, const kmQuaternion* pQ2) {
    return fill(pOut, pQ1->x + pQ2->x, pQ1->y + pQ2->y, pQ1->z + pQ2->z, pQ1->w + pQ2->w);
}

kmQuaternion* kmQuaternionAssign(kmQuaternion* pOut, const kmQuaternion* pIn) {
    if (pOut != pIn) *pOut = *pIn;
    return pOut;
}

kmQuaternion* kmQuaternionNormalize(kmQuaternion* pOut, const kmQuaternion* pIn) {
    kmScalar length = kmQuaternionLength(pIn);
    /* Written as a negated > so that a NaN length also takes the copy path. */
    if (!(fabsf(length) > kmEpsilon)) return kmQuaternionAssign(pOut, pIn);
    return fill(pOut, pIn->x / length, pIn->y / length, pIn->z / length, pIn->w / length);
}

kmQuaternion* kmQuaternionInverse(kmQuaternion* pOut, const kmQuaternion* pIn) {
    kmScalar l = kmQuaternionLength(pIn);
    kmQuaternion conj;
    /* With hardly any length there is nothing to divide by, so the result is all zeros and not the
       identity. */
    if (!(fabsf(l) > kmEpsilon)) return fill(pOut, 0.0f, 0.0f, 0.0f, 0.0f);
    kmQuaternionConjugate(&conj, pIn);
    return kmQuaternionScale(pOut, &conj, 1.0f / l);
}

kmQuaternion* kmQuaternionMultiply(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2) {
    /* Computed into a temporary all the same, so an aliased call is merely unusual, not harmful. */
    kmQuaternion r;
    /* Hamilton product: applied to a vector, the result turns it by q2 first and then by q1. */
    r.w = q1->w * q2->w - q1->x * q2->x - q1->y * q2->y - q1->z * q2->z;
    r.x = q1->w * q2->x + q1->x * q2->w + q1->y * q2->z - q1->z * q2->y;
    r.y = q1->w * q2->y + q1->y * q2->w + q1->z * q2->x - q1->x * q2->z;
    r.z = q1->w * q2->z + q1->z * q2->w + q1->x * q2->y - q1->y * q2->x;
    *pOut = r;
    return pOut;
}

/* Stores the axis times the sine of the half angle, so pV must be unit length for a unit result. A
   half turn about z gives about (0, 0, 1, 0). */
kmQuaternion* kmQuaternionRotationAxis(kmQuaternion* pOut, const kmVec3* pV, kmScalar radians) {
    kmScalar half = radians * 0.5f;
    kmScalar s = sinf(half);
    return fill(pOut, pV->x * s, pV->y * s, pV->z * s, cosf(half));
}

/* Picks one of four formulas so that the square root, and the division by S, rest on a component
   that isn't close to zero. The input must be a pure rotation. */
kmQuaternion* kmQuaternionRotationMatrix(kmQuaternion* pOut, const kmMat3* pIn) {
    kmScalar m[16];
    kmScalar x, y, z, w, S, diagonal;
    const kmScalar* p;

    if (pIn == NULL) return NULL;
    p = pIn->mat;

    /* Copies the column-by-column input into a row-by-row layout with four slots a row; the slots
       for the fourth row and column are neither set nor read. */
    m[0] = p[0];
    m[1] = p[3];
    m[2] = p[6];
    m[4] = p[1];
    m[5] = p[4];
    m[6] = p[7];
    m[8] = p[2];
    m[9] = p[5];
    m[10] = p[8];

    /* For a rotation this sum equals 4 w w. A quarter turn about z gives 2, so S is 2.828 and both
       z and w come out as 0.7071. */
    diagonal = m[0] + m[5] + m[10] + 1.0f;
    if (diagonal > kmEpsilon) {
        S = sqrtf(diagonal) * 2.0f;
        x = (m[9] - m[6]) / S;
        y = (m[2] - m[8]) / S;
        z = (m[4] - m[1]) / S;
        w = 0.25f * S;
    } else if (m[0] > m[5] && m[0] > m[10]) {
        /* Near a half turn w is almost zero, so the largest diagonal element chooses the component
           to solve first. A half turn about x has the diagonal 1, -1, -1, giving S = 4 and x = 1. */
        S = sqrtf(1.0f + m[0] - m[5] - m[10]) * 2.0f;
        x = 0.25f * S;
        y = (m[4] + m[1]) / S;
        z = (m[2] + m[8]) / S;
        w = (m[9] - m[6]) / S;
    } else if (m[5] > m[10]) {
        S = sqrtf(1.0f + m[5] - m[0] - m[10]) * 2.0f;
        x = (m[4] + m[1]) / S;
        y = 0.25f * S;
        z = (m[9] + m[6]) / S;
        w = (m[2] - m[8]) / S;
    } else {
        S = sqrtf(1.0f + m[10] - m[0] - m[5]) * 2.0f;
        x = (m[2] + m[8]) / S;
        y = (m[9] + m[6]) / S;
        z = 0.25f * S;
        w = (m[4] - m[1]) / S;
    }
    return fill(pOut, x, y, z, w);
}

kmQuaternion* kmQuaternionRotationYawPitchRoll(kmQuaternion* pOut, kmScalar yaw, kmScalar pitch, kmScalar roll) {
    kmScalar p = kmDegreesToRadians(pitch) / 2.0f;
    kmScalar q = kmDegreesToRadians(yaw) / 2.0f;
    kmScalar r = kmDegreesToRadians(roll) / 2.0f;
    kmScalar cp = cosf(p), sp = sinf(p);
    kmScalar cq = cosf(q), sq = sinf(q);
    kmScalar cr = cosf(r), sr = sinf(r);

    /* Equals roll about z times yaw about y times pitch about x, so a vector is pitched first,
       then yawed, then rolled. */
    fill(pOut, sp * cq * cr - cp * sq * sr, cp * sq * cr + sp * cq * sr, cp * cq * sr - sp * sq * cr,
         cp * cq * cr + sp * sq * sr);
    return kmQuaternionNormalize(pOut, pOut);
}

/* Moves along the arc between two unit quaternions at constant angular speed. For inputs with
   theta of 60 degrees and t = 0.5, both weights are 0.5 / 0.866 = 0.577. */
kmQuaternion* kmQuaternionSlerp(kmQuaternion* pOut, const kmQuaternion* q1, const kmQuaternion* q2, kmScalar t) {
    kmScalar c, theta, s, a, b;
    kmQuaternion r;

    /* Identical unit inputs have a sine of zero, which the weights below would divide by. */
    if (q1->x == q2->x && q1->y == q2->y && q1->z == q2->z && q1->w == q2->w) {
        return kmQuaternionAssign(pOut, q1);
    }
    c = kmQuaternionDot(q1, q2);
    theta = acosf(c);
    s = sqrtf(1.0f - c * c);
    a = sinf((1.0f - t) * theta) / s;
    b = sinf(t * theta) / s;
    r.x = q1->x * a + q2->x * b;
    r.y = q1->y * a + q2->y * b;
    r.z = q1->z * a + q2->z * b;
    r.w = q1->w * a + q2->w * b;
    *pOut = r;
    return pOut;
}

/* Inverts kmQuaternionRotationAxis: w is the cosine of the half angle, so 0.7071 gives about
   1.5708 radians. pIn must be unit length to keep acosf in its domain. */
void kmQuaternionToAxisAngle(const kmQuaternion* pIn, kmVec3* pAxis, kmScalar* pAngle) {
    kmScalar scale = sqrtf(pIn->x * pIn->x + pIn->y * pIn->y + pIn->z * pIn->z);

    if (kmAlmostEqual(scale, 0.0f) || kmAlmostEqual(scale, 2.0f * kmPI)) {
        *pAngle = 0.0f;
        /* With almost no vector part the axis can't be recovered, so z serves as an arbitrary unit
           axis. */
        kmVec3Fill(pAxis, 0.0f, 0.0f, 1.0f);
        return;
    }
    *pAngle = 2.0f * acosf(pIn->w);
    kmVec3Fill(pAxis, pIn->x / scale, pIn->y / scale, pIn->z / scale);
    kmVec3Normalize(pAxis, pAxis);
}

kmQuaternion* kmQuaternionRotationBetweenVec3(kmQuaternion* pOut, const kmVec3* vec1, const kmVec3* vec2,
                                              const kmVec3* fallback) {
    kmVec3 v1, v2;
    kmScalar a;

    kmVec3Normalize(&v1, vec1);
    kmVec3Normalize(&v2, vec2);
    a = kmVec3Dot(&v1, &v2);

    if (a >= 1.0f) return kmQuaternionIdentity(pOut);

    /* For nearly opposite directions the cross product vanishes and any perpendicular axis will
       do, so a half turn is built about the fallback or a chosen axis. */
    if (a < (1e-6f - 1.0f)) {
        if (kmVec3LengthSq(fallback) >= kmEpsilon) {
            kmQuaternionRotationAxis(pOut, fallback, kmPI);
        } else {
            kmVec3 axis, x, y;
            kmVec3Fill(&x, 1.0f, 0.0f, 0.0f);
            kmVec3Cross(&axis, &x, vec1);
            /* A vec1 lying along x gives a cross product near zero, so y is tried instead. */
            if (kmVec3LengthSq(&axis) < kmEpsilon) {
                kmVec3Fill(&y, 0.0f, 1.0f, 0.0f);
                kmVec3Cross(&axis, &y, vec1);
            }
            kmVec3Normalize(&axis, &axis);
            kmQuaternionRotationAxis(pOut, &axis, kmPI);
        }
    } else {
        /* s is twice the cosine of the half angle, which saves calling acosf. For x to y, a is 0,
           s is 1.414 and the result is (0, 0, 0.7071, 0.7071). */
        kmScalar s = sqrtf((1.0f + a) * 2.0f);
        kmScalar invs = 1.0f / s;
        kmVec3 c;
        kmVec3Cross(&c, &v1, &v2);
        fill(pOut, c.x * invs, c.y * invs, c.z * invs, s * 0.5f);
        kmQuaternionNormalize(pOut, pOut);
    }
    return pOut;
}

/* Rotates without building a matrix, by v + 2w (q x v) + 2 q x (q x v), which holds for unit q.
   The copy of v lets pOut be v. */
kmVec3* kmQuaternionMultiplyVec3(kmVec3* pOut, const kmQuaternion* q, const kmVec3* v) {
    kmVec3 uv, uuv, qvec, in = *v;
    kmVec3Fill(&qvec, q->x, q->y, q->z);
    kmVec3Cross(&uv, &qvec, &in);
    kmVec3Cross(&uuv, &qvec, &uv);
    kmVec3Scale(&uv, &uv, 2.0f * q->w);
    kmVec3Scale(&uuv, &uuv, 2.0f);
    kmVec3Add(pOut, &in, &uv);
    return kmVec3Add(pOut, pOut, &uuv);
}
