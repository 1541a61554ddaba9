// Immediate drawing of points, lines, polygons, rectangles, circles and Bezier curves in one flat
// colour through the current canvas's "ucolor" program, into whatever framebuffer is bound; and
// the glyph functions that text drawing calls with a render context.
#ifndef KESTRUM_GL_DRAWPRIMITIVES_H
#define KESTRUM_GL_DRAWPRIMITIVES_H

#include "kestrum/common/Geometry.h"

#include <GL/gl.h>
#include <stdint.h>

// The state one text drawing hands to the glyph functions (as void*).
struct TEXT_RENDER_CONTEXT {
    QVAffineTransform transform;  // applied to every vertex
    uint32_t color;               // red in the lowest byte, then green, blue, alpha
    QV_RECT bounds;               // running bounds of the textured glyph quads; all 0 is empty
    int textStyle;                // 0 "textstyle0", 11 "textstyle11"
};

// The colour of every primitive that takes none of its own, (1, 1, 1, 1) at load.
extern float sm_tColor[4];

void mccDrawColor4B(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void mccDrawColor4F(float r, float g, float b, float a);
void mccDrawPoints(const qvpoint* points, unsigned int numberOfPoints);
void mccDrawPoly(const qvpoint* vertices, unsigned int numOfVertices, bool closePolygon);
void mccDrawSolidPoly(const qvpoint* vertices, unsigned int numberOfPoints, const float color[4]);
void mccDrawSolidRect(qvpoint origin, qvpoint destination, const float color[4]);
void mccDrawLine(const qvpoint& origin, const qvpoint& destination);
void myccDrawLine(const qvpoint& origin, const qvpoint& destination, void* context);
void mccDrawRect(qvpoint origin, qvpoint destination);
void mccDrawCircle(const qvpoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                   float scaleX, float scaleY);
void mccDrawCubicBezier(const qvpoint& origin, const qvpoint& control1, const qvpoint& control2,
                        const qvpoint& destination, unsigned int segments);

// Render-context functions; ctx points to a TEXT_RENDER_CONTEXT.
void myccDrawPoly(const float* xs, const float* ys, unsigned int n, bool closePolygon, void* ctx);
void myccDrawSolidPoly(const float* xs, const float* ys, unsigned int n, void* ctx);
void myccDrawElements(const float* xs, const float* ys, unsigned int n, GLenum mode, void* ctx);
// One textured glyph quad: four (x, y) vertices (transformed in place) and four (s, t) pairs.
void myDrawTexture(GLuint texture, float* vertices, float* texCoords, void* ctx);

// The transform controller: points holds the four corners, then the pivot. selected is the
// highlighted handle: 0, 2, 4, 6 corners, 1, 3, 5, 7 the middles of the edges; other values none.
int cDrawTransformController(qvpoint* points, int selected);

#endif  // KESTRUM_GL_DRAWPRIMITIVES_H
