// Small value types for positions and areas, and 2D affine transforms.
//
// ZP_RECT is an integer rectangle in canvas pixels (y grows downward): views, limit rectangles,
// cell rectangles and export areas. qvpoint and QV_RECT carry screen and texture geometry.
// QVAffineTransform maps (x, y) to (a * x + c * y + tx, b * x + d * y + ty).
//
// The records are plain C structs so that they can cross the library interface by value.
#ifndef KESTRUM_GEOMETRY_H
#define KESTRUM_GEOMETRY_H

#include <stdint.h>

typedef struct ZP_RECT {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} ZP_RECT;

typedef struct qvpoint {
    float x;
    float y;
} qvpoint;

typedef struct QV_RECT {
    float x;
    float y;
    float width;
    float height;
} QV_RECT;

typedef struct QVAffineTransform {
    float a, b, c, d;
    float tx, ty;
} QVAffineTransform;

#ifdef __cplusplus
#include <algorithm>
#include <cmath>

// The helpers are inline so that the library and its hosts compute exactly the same values.

inline qvpoint QVPointMake(float x, float y) {
    qvpoint p;
    p.x = x;
    p.y = y;
    return p;
}

inline QV_RECT QVRectMake(float x, float y, float width, float height) {
    QV_RECT r;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    return r;
}

inline QVAffineTransform QVAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    QVAffineTransform t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.d = d;
    t.tx = tx;
    t.ty = ty;
    return t;
}

inline QVAffineTransform QVAffineTransformMakeIdentity() {
    return QVAffineTransformMake(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

// Products and sums in double precision, rounded to float once at the end.
inline qvpoint QVPointApplyAffineTransform(const qvpoint& p, const QVAffineTransform& t) {
    const double x = p.x, y = p.y;
    return QVPointMake(float(double(t.a) * x + double(t.c) * y + double(t.tx)),
                       float(double(t.b) * x + double(t.d) * y + double(t.ty)));
}

// The bounding box of the transformed rectangle.
inline QV_RECT QVRectApplyAffineTransform(const QV_RECT& r, const QVAffineTransform& t) {
    const qvpoint corners[4] = {
        QVPointApplyAffineTransform(QVPointMake(r.x, r.y), t),
        QVPointApplyAffineTransform(QVPointMake(r.x + r.width, r.y), t),
        QVPointApplyAffineTransform(QVPointMake(r.x, r.y + r.height), t),
        QVPointApplyAffineTransform(QVPointMake(r.x + r.width, r.y + r.height), t),
    };
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    return QVRectMake(minX, minY, maxX - minX, maxY - minY);
}

// t preceded by the translation (tx, ty).
inline QVAffineTransform QVAffineTransformTranslate(const QVAffineTransform& t, float tx, float ty) {
    return QVAffineTransformMake(t.a, t.b, t.c, t.d, t.a * tx + t.c * ty + t.tx, t.b * tx + t.d * ty + t.ty);
}

// t preceded by the scaling (sx, sy).
inline QVAffineTransform QVAffineTransformScale(const QVAffineTransform& t, float sx, float sy) {
    return QVAffineTransformMake(t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty);
}

// t preceded by the rotation by angle (radians).
inline QVAffineTransform QVAffineTransformRotate(const QVAffineTransform& t, float angle) {
    const float s = float(std::sin(double(angle)));
    const float k = float(std::cos(double(angle)));
    return QVAffineTransformMake(t.a * k + t.c * s, t.b * k + t.d * s, t.c * k - t.a * s, t.d * k - t.b * s, t.tx,
                                 t.ty);
}

// t1 followed by t2.
inline QVAffineTransform QVAffineTransformConcat(const QVAffineTransform& t1, const QVAffineTransform& t2) {
    return QVAffineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
                                 t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                                 t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

// The inverse of t. A transform whose determinant is 0 has none: the result then holds
// infinities or NaNs, so callers invert only transforms built from a non-zero scale.
inline QVAffineTransform QVAffineTransformInvert(const QVAffineTransform& t) {
    const float g = 1.0f / (t.a * t.d - t.b * t.c);
    return QVAffineTransformMake(t.d * g, -t.b * g, -t.c * g, t.a * g, (t.c * t.ty - t.d * t.tx) * g,
                                 (t.b * t.tx - t.a * t.ty) * g);
}
#endif  // __cplusplus

#endif  // KESTRUM_GEOMETRY_H
