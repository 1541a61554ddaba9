/* Scalar helpers and shared types of the engine's vector and matrix library. */
#ifndef PEL2D_KMATH_UTILITY_H
#define PEL2D_KMATH_UTILITY_H

#ifdef __cplusplus
extern "C" {
#endif

typedef float kmScalar;
typedef unsigned char kmBool;

#define KM_TRUE 1
#define KM_FALSE 0

/* Tolerance of every "almost equal" comparison in the library. */
#define kmEpsilon (1.0f / 64.0f)
/* The library's own rounded constants; results elsewhere in the engine depend on these exact values. */
#define kmPI 3.141592f
#define kmPIOver180 0.017453f
#define kmPIUnder180 57.29578f

/* A 3 x 3 rotation matrix, column by column. */
typedef struct kmMat3 {
    kmScalar mat[9];
} kmMat3;

kmScalar kmSQR(kmScalar s);
kmScalar kmDegreesToRadians(kmScalar degrees);
kmScalar kmRadiansToDegrees(kmScalar radians);
kmScalar kmMin(kmScalar lhs, kmScalar rhs);
kmScalar kmMax(kmScalar lhs, kmScalar rhs);
kmBool kmAlmostEqual(kmScalar lhs, kmScalar rhs);

#ifdef __cplusplus
}
#endif

#endif
