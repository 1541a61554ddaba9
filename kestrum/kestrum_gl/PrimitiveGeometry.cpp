/*
 * Plain arithmetic on the arguments, with no state kept between calls: the two curve functions
 * return new point lists, the glyph one updates its caller's box and vertices.
 */
#include "kestrum/kestrum_gl/PrimitiveGeometry.h"

#include <algorithm>
#include <cmath>

std::vector<qvpoint> QVCircleVertices(const qvpoint& center, float radius, float angle, unsigned int segments,
                                      bool drawLineToCenter, float scaleX, float scaleY) {
    // segments + 2 slots: the ring (closed on itself) and the centre.
    std::vector<qvpoint> points(size_t(segments) + 2, QVPointMake(0.0f, 0.0f));
    const float coef = 6.2831855f / float(segments);
    for (unsigned int i = 0; i <= segments; ++i) {
        // With segments 0, coef is infinite and infinity times 0 is NaN; taking angle directly
        // keeps the single ring point finite.
        const float rads = i == 0 ? angle : coef * float(i) + angle;
        // Scaling follows the rotation, so an ellipse's axes stay parallel to x and y whatever the
        // angle.
        points[i] =
            QVPointMake(std::cos(rads) * radius * scaleX + center.x, std::sin(rads) * radius * scaleY + center.y);
    }
    // The centre goes last so that pop_back can drop it and leave the ring whole.
    points[size_t(segments) + 1] = center;
    if (!drawLineToCenter) points.pop_back();
    return points;
}

std::vector<qvpoint> QVCubicBezierVertices(const qvpoint& origin, const qvpoint& control1, const qvpoint& control2,
                                           const qvpoint& destination, unsigned int segments) {
    std::vector<qvpoint> points(size_t(segments) + 1);
    float t = 0.0f;
    const float step = 1.0f / float(segments);
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
        points[i] = QVPointMake(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                                a * origin.y + b * control1.y + c * control2.y + d * destination.y);
        t += step;
    }
    // t is a running sum and picks up rounding error, so the end point is copied, not computed.
    // With segments 0 it is the only point.
    points[segments] = destination;
    return points;
}

void QVAccumulateGlyphBounds(QV_RECT& bounds, const QVAffineTransform& transform, float* vertices) {
    float left = bounds.x, top = bounds.y, right = bounds.x + bounds.width, bottom = bounds.y + bounds.height;
    for (int i = 0; i < 4; ++i) {
        const qvpoint p = QVPointApplyAffineTransform(QVPointMake(vertices[2 * i], vertices[2 * i + 1]), transform);
        vertices[2 * i] = p.x;
        vertices[2 * i + 1] = p.y;
        // Only the first vertex may replace an empty box: an empty box at 0 and x from 10 to 14
        // give x 10, width 4, not x 0, width 14.
        if (i == 0 && right == left && bottom == top) {
            left = right = p.x;
            top = bottom = p.y;
        } else {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    }
    bounds.x = left;
    bounds.y = top;
    bounds.width = right - left;
    bounds.height = bottom - top;
}
