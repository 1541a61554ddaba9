// The vertex computations behind the drawing primitives, kept apart from the GL calls.
#ifndef KESTRUM_GL_PRIMITIVEGEOMETRY_H
#define KESTRUM_GL_PRIMITIVEGEOMETRY_H

#include "kestrum/common/Geometry.h"

#include <vector>

// segments + 1 points around the circle (the first and the last at the start angle), plus the
// centre when drawLineToCenter is set.
std::vector<qvpoint> QVCircleVertices(const qvpoint& center, float radius, float angle, unsigned int segments,
                                      bool drawLineToCenter, float scaleX, float scaleY);
// segments + 1 points along the curve; the last is the destination itself.
std::vector<qvpoint> QVCubicBezierVertices(const qvpoint& origin, const qvpoint& control1, const qvpoint& control2,
                                           const qvpoint& destination, unsigned int segments);
// Transforms the four (x, y) vertices of a glyph quad in place and grows bounds (empty when its
// width and height are 0) to hold them.
void QVAccumulateGlyphBounds(QV_RECT& bounds, const QVAffineTransform& transform, float* vertices);

#endif  // KESTRUM_GL_PRIMITIVEGEOMETRY_H
