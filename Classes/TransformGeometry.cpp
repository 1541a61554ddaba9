// The transform frame's geometry: corner and edge drags, rotation, the affine transform between
// two frames and the test for a frame squashed flat.
#include "TransformGeometry.h"

#include <cmath>

using namespace pel2d;

namespace {

// Where a dragged corner's neighbour or a dragged edge's corner is taken as it is when its two
// lines are (nearly) parallel: the lines' directions' cross product below this.
constexpr double kParallel = 1e-9;
// A frame whose area is this small a part of the origin frame's is squashed flat.
constexpr double kCollapsedAreaRatio = 1e-4;
// Angles up to this size (degrees, either sign) are no rotation.
constexpr float kAngleEpsilon = 0.00001f;
// Degrees to radians, with the value of pi the frame has always rotated with.
constexpr float kRadiansPerDegree = 3.1415926f / 180;

struct Vec {
    double x;
    double y;
};

Vec vec(const CCPoint& p) { return {p.x, p.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

// The point where the line through p with direction u meets the line through q with direction v.
// With the lines parallel, fallback.
CCPoint intersect(Vec p, Vec u, Vec q, Vec v, const CCPoint& fallback) {
    const double denominator = cross(u, v);
    if (std::fabs(denominator) < kParallel) {
        return fallback;
    }
    const double s = cross(q - p, v) / denominator;
    return CCPoint(static_cast<float>(p.x + s * u.x), static_cast<float>(p.y + s * u.y));
}

CCPoint midpoint(const CCPoint& a, const CCPoint& b) { return CCPoint((a.x + b.x) / 2, (a.y + b.y) / 2); }

}  // namespace

void GetNewPoint(const CCPoint corners[4], int k, float dx, float dy, CCPoint* next, CCPoint* previous) {
    const Vec p0 = vec(corners[k % 4]);
    const Vec p1 = vec(corners[(k + 1) % 4]);
    const Vec p2 = vec(corners[(k + 2) % 4]);
    const Vec p3 = vec(corners[(k + 3) % 4]);
    const Vec n = p0 + Vec{dx, dy};
    // next: on the fixed edge P1-P2, on the line through N parallel to P0-P1
    *next = intersect(p1, p2 - p1, n, p0 - p1, CCPoint(corners[(k + 1) % 4].x, corners[(k + 1) % 4].y + dy));
    // previous: on the fixed edge P3-P2, on the line through N parallel to P0-P3
    *previous = intersect(p3, p2 - p3, n, p0 - p3, CCPoint(corners[(k + 3) % 4].x, corners[(k + 3) % 4].y + dy));
}

void GetNewPoint2(const CCPoint corners[4], int k, float dx, float dy, CCPoint* first, CCPoint* second) {
    const Vec p0 = vec(corners[k % 4]);
    const Vec p1 = vec(corners[(k + 1) % 4]);
    const Vec p2 = vec(corners[(k + 2) % 4]);
    const Vec p3 = vec(corners[(k + 3) % 4]);
    const Vec edge = p1 - p0;
    const Vec m = Vec{(p0.x + p1.x) / 2 + dx, (p0.y + p1.y) / 2 + dy};
    *first = intersect(p3, p0 - p3, m, edge, CCPoint(corners[k % 4].x, corners[k % 4].y + dy));
    *second = intersect(p2, p1 - p2, m, edge, CCPoint(corners[(k + 1) % 4].x, corners[(k + 1) % 4].y + dy));
}

bool GetTransformPoints3(const CCPoint from[4], const CCPoint to[4], CCAffineTransform* t) {
    const double x0 = from[0].x, y0 = from[0].y, x1 = from[1].x, y1 = from[1].y, x2 = from[2].x, y2 = from[2].y;
    const double X0 = to[0].x, Y0 = to[0].y, X1 = to[1].x, Y1 = to[1].y, X2 = to[2].x, Y2 = to[2].y;
    const double D = (y0 - y2) * (x0 - x1) - (y0 - y1) * (x0 - x2);
    if (!std::isfinite(D) || std::fabs(D) < kParallel) {
        *t = CCAffineTransformMakeIdentity();
        return false;
    }
    const double c = ((X0 - X2) * (x0 - x1) - (X0 - X1) * (x0 - x2)) / D;
    const double a = ((X0 - X1) * (y0 - y2) - (X0 - X2) * (y0 - y1)) / D;
    const double tx = X0 - a * x0 - c * y0;
    const double d = ((Y0 - Y2) * (x0 - x1) - (Y0 - Y1) * (x0 - x2)) / D;
    const double b = ((Y0 - Y1) * (y0 - y2) - (Y0 - Y2) * (y0 - y1)) / D;
    const double ty = Y0 - b * x0 - d * y0;
    *t = CCAffineTransformMake(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                               static_cast<float>(d), static_cast<float>(tx), static_cast<float>(ty));
    return true;
}

void DragTransformFrame(const CCPoint frame[kTransformFramePoints], int handle, float dx, float dy,
                        CCPoint out[kTransformFramePoints]) {
    for (int i = 0; i < kTransformFramePoints; ++i) {
        out[i] = frame[i];
    }
    if (handle < 0 || handle > 7) {
        for (int i = 0; i < kTransformFramePoints; ++i) {
            out[i] = CCPoint(frame[i].x + dx, frame[i].y + dy);
        }
        return;
    }
    const int k = handle / 2;
    if (handle % 2 == 0) {
        out[k] = CCPoint(frame[k].x + dx, frame[k].y + dy);
        GetNewPoint(frame, k, dx, dy, &out[(k + 1) % 4], &out[(k + 3) % 4]);
    } else {
        GetNewPoint2(frame, k, dx, dy, &out[k], &out[(k + 1) % 4]);
    }
    out[kTransformFrameCentre] = midpoint(out[0], out[2]);
}

void RotateTransformFrame(const CCPoint frame[kTransformFramePoints], float degrees,
                          CCPoint out[kTransformFramePoints]) {
    // One turn's worth of angle, in (-180, 180]: the same rotation always gives the same
    // transform, whichever way round it was asked for (-90 and 270, 45 and 405).
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) {
        degrees -= 360;
    } else if (degrees <= -180) {
        degrees += 360;
    }
    const CCPoint centre = frame[kTransformFrameCentre];
    CCAffineTransform t = CCAffineTransformMakeIdentity();
    t = CCAffineTransformTranslate(t, centre.x, centre.y);
    t = CCAffineTransformRotate(t, degrees * kRadiansPerDegree);
    t = CCAffineTransformTranslate(t, -centre.x, -centre.y);
    for (int i = 0; i < 4; ++i) {
        out[i] = CCPointApplyAffineTransform(frame[i], t);
    }
    out[kTransformFrameCentre] = centre;
}

bool IsTransformFrameCollapsed(const CCPoint origin[kTransformFramePoints],
                               const CCPoint frame[kTransformFramePoints]) {
    CCAffineTransform t;
    if (!GetTransformPoints3(origin, frame, &t)) {
        return true;
    }
    const double determinant = static_cast<double>(t.a) * t.d - static_cast<double>(t.b) * t.c;
    return !std::isfinite(determinant) || !std::isfinite(t.tx) || !std::isfinite(t.ty) ||
           std::fabs(determinant) < kCollapsedAreaRatio;
}

bool IsPendingTransformAngle(float degrees) { return std::fabs(degrees) > kAngleEpsilon; }
