/*
 * Turns lists of points into GL draw calls from client memory, using shader programs shared
 * through the canvas registry. Flat shapes end in DrawFlat, coloured either by the shared
 * sm_tColor or by a colour passed in, so a colour must be set before the draw that uses it. The
 * glyph functions copy their context's colour into sm_tColor first, and it stays changed after the
 * text is drawn. Textured glyph quads bypass DrawFlat: they pick a program by text style and widen
 * the context's bounds, which the text drawing reads once its glyphs are done. A GL context must
 * be current throughout.
 */
#include "kestrum/kestrum_gl/DrawPrimitives.h"

#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/GLStateGuard.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"
#include "kestrum/kestrum_gl/PrimitiveGeometry.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

float sm_tColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

namespace {

// Builds missing programs on demand through InitMyProgram, then looks the id up. Null means the
// program could not be built or is not valid, and callers must check for it. The registry keeps
// ownership, so the result must not be deleted.
CGLProgram* SharedProgram(GLOABL_OBJECT_ID id) {
    InitMyProgram();
    CGLProgram* program = static_cast<CGLProgram*>(CQVContextInfo::GetCQVContextInfo()->GetObject(id));
    return program && program->isValid() ? program : nullptr;
}

// The common steps of every flat-colour primitive: the "ucolor" program with the host's matrix
// (or the own matrix a render target put into it), the colour, attribute 0 from the points.
void DrawFlat(const qvpoint* points, unsigned int count, GLenum mode, const float color[4], float pointSize = -1.0f) {
    if (!points || count == 0) return;
    CGLProgram* program = SharedProgram(OBJECT_UCOLOR_PROGRAM);
    if (!program) return;
    // The program has to be current before its uniforms are set, because glUniform calls act on
    // the program in use.
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"), color[0], color[1], color[2],
                                      color[3]);
    // The default of -1 means that no point size is wanted, so u_pointSize is left alone for lines
    // and fans.
    if (pointSize >= 0.0f)
        program->setUniformLocationWith1f(program->getUniformLocationForName("u_pointSize"), pointSize);
    // With a buffer bound to GL_ARRAY_BUFFER, GL would read the pointer below as an offset into
    // that buffer. The guard lives to the end of the function, so the host's buffer comes back
    // after the draw.
    QVClientArrayGuard arrays;
    cGLEnableVertexAttribs(kQVVertexAttribFlag_Position);
    glVertexAttribPointer(kQVVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(mode, 0, GLsizei(count));
}

// Unpacks the colour into sm_tColor, lowest byte first: 0x80FF0000 gives red 0, green 0, blue 1
// and alpha 128/255, about 0.5.
void ColorFromContext(const TEXT_RENDER_CONTEXT* ctx) {
    const uint32_t c = ctx->color;
    mccDrawColor4B((unsigned char)(c & 0xFF), (unsigned char)((c >> 8) & 0xFF), (unsigned char)((c >> 16) & 0xFF),
                   (unsigned char)((c >> 24) & 0xFF));
}

// Works on a copy, so the caller's coordinate arrays stay as they were, unlike the vertices given
// to myDrawTexture.
std::vector<qvpoint> TransformedPoints(const float* xs, const float* ys, unsigned int n,
                                       const TEXT_RENDER_CONTEXT* ctx) {
    std::vector<qvpoint> points(n);
    for (unsigned int i = 0; i < n; ++i)
        points[i] = QVPointApplyAffineTransform(QVPointMake(xs[i], ys[i]), ctx->transform);
    return points;
}

}  // namespace

void mccDrawColor4B(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    sm_tColor[0] = r / 255.0f;
    sm_tColor[1] = g / 255.0f;
    sm_tColor[2] = b / 255.0f;
    sm_tColor[3] = a / 255.0f;
}

void mccDrawColor4F(float r, float g, float b, float a) {
    sm_tColor[0] = r;
    sm_tColor[1] = g;
    sm_tColor[2] = b;
    sm_tColor[3] = a;
}

void mccDrawPoints(const qvpoint* points, unsigned int numberOfPoints) {
    DrawFlat(points, numberOfPoints, GL_POINTS, sm_tColor, 1.0f);
}

void mccDrawPoly(const qvpoint* vertices, unsigned int numOfVertices, bool closePolygon) {
    DrawFlat(vertices, numOfVertices, closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, sm_tColor);
}

// A triangle fan spreads from the first vertex, so the outline is filled correctly if it is
// convex; a concave one can be covered outside its edges.
void mccDrawSolidPoly(const qvpoint* vertices, unsigned int numberOfPoints, const float color[4]) {
    DrawFlat(vertices, numberOfPoints, GL_TRIANGLE_FAN, color);
}

void mccDrawSolidRect(qvpoint origin, qvpoint destination, const float color[4]) {
    // The corners run round the rectangle. Listing them in another order would make the fan's two
    // triangles overlap and leave part of the area empty.
    const qvpoint vertices[4] = {origin, QVPointMake(destination.x, origin.y), destination,
                                 QVPointMake(origin.x, destination.y)};
    mccDrawSolidPoly(vertices, 4, color);
}

void mccDrawLine(const qvpoint& origin, const qvpoint& destination) {
    const qvpoint vertices[2] = {origin, destination};
    DrawFlat(vertices, 2, GL_LINES, sm_tColor);
}

// Ignores its context: the ends are not transformed, and the colour is whatever sm_tColor holds at
// the time.
void myccDrawLine(const qvpoint& origin, const qvpoint& destination, void*) { mccDrawLine(origin, destination); }

void mccDrawRect(qvpoint origin, qvpoint destination) {
    mccDrawLine(QVPointMake(origin.x, origin.y), QVPointMake(destination.x, origin.y));
    mccDrawLine(QVPointMake(destination.x, origin.y), QVPointMake(destination.x, destination.y));
    mccDrawLine(QVPointMake(destination.x, destination.y), QVPointMake(origin.x, destination.y));
    mccDrawLine(QVPointMake(origin.x, destination.y), QVPointMake(origin.x, origin.y));
}

void mccDrawCircle(const qvpoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                   float scaleX, float scaleY) {
    std::vector<qvpoint> points;
    try {
        points = QVCircleVertices(center, radius, angle, segments, drawLineToCenter, scaleX, scaleY);
    } catch (const std::bad_alloc&) {
        return;  // an absurd segment count draws nothing
    }
    DrawFlat(points.data(), unsigned(points.size()), GL_LINE_STRIP, sm_tColor);
}

void mccDrawCubicBezier(const qvpoint& origin, const qvpoint& control1, const qvpoint& control2,
                        const qvpoint& destination, unsigned int segments) {
    std::vector<qvpoint> points;
    try {
        points = QVCubicBezierVertices(origin, control1, control2, destination, segments);
    } catch (const std::bad_alloc&) {
        return;
    }
    DrawFlat(points.data(), unsigned(points.size()), GL_LINE_STRIP, sm_tColor);
}

// Draws the vertices as points and then the lines joining them, both from one transformed copy.
// The point size of 1 set here is not restored.
void myccDrawPoly(const float* xs, const float* ys, unsigned int n, bool closePolygon, void* ctx) {
    if (!ctx || !xs || !ys || n == 0) return;
    const TEXT_RENDER_CONTEXT* context = static_cast<const TEXT_RENDER_CONTEXT*>(ctx);
    std::vector<qvpoint> points = TransformedPoints(xs, ys, n, context);
    ColorFromContext(context);
    glPointSize(1.0f);
    mccDrawPoints(points.data(), n);
    mccDrawPoly(points.data(), n, closePolygon);
}

void myccDrawSolidPoly(const float* xs, const float* ys, unsigned int n, void* ctx) {
    if (!ctx || !xs || !ys || n == 0) return;
    const TEXT_RENDER_CONTEXT* context = static_cast<const TEXT_RENDER_CONTEXT*>(ctx);
    std::vector<qvpoint> points = TransformedPoints(xs, ys, n, context);
    ColorFromContext(context);
    mccDrawSolidPoly(points.data(), n, sm_tColor);
}

void myccDrawElements(const float* xs, const float* ys, unsigned int n, GLenum mode, void* ctx) {
    if (!ctx || !xs || !ys || n == 0) return;
    const TEXT_RENDER_CONTEXT* context = static_cast<const TEXT_RENDER_CONTEXT*>(ctx);
    ColorFromContext(context);
    std::vector<qvpoint> points = TransformedPoints(xs, ys, n, context);
    DrawFlat(points.data(), n, mode, sm_tColor);
}

void myDrawTexture(GLuint texture, float* vertices, float* texCoords, void* ctx) {
    if (!ctx || !vertices || !texCoords) return;
    TEXT_RENDER_CONTEXT* context = static_cast<TEXT_RENDER_CONTEXT*>(ctx);
    InitMyProgram();
    cGLEnableVertexAttribs(kQVVertexAttribFlag_PosTex);
    ColorFromContext(context);

    CGLProgram* program = nullptr;
    if (context->textStyle == 11)
        program = SharedProgram(OBJECT_TEXTSTYLE11_PROGRAM);
    else if (context->textStyle == 0)
        program = SharedProgram(OBJECT_TEXTSTYLE0_PROGRAM);
    if (program) {
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"), sm_tColor[0], sm_tColor[1],
                                          sm_tColor[2], sm_tColor[3]);
    }

    // Has to run before glDrawArrays: it transforms the vertices in place, and the draw reads that
    // same array.
    QVAccumulateGlyphBounds(context->bounds, context->transform, vertices);

    QVClientArrayGuard arrays;
    cGLBindTexture2D(texture);
    glVertexAttribPointer(kQVVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kQVVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    cGLBindTexture2D(0);
}

// Reads five points. The outline, the handle borders and the pivot circle share the orange set
// here; the handle fills pass their own colour, so they do not disturb it. sm_tColor is still
// orange on return.
int cDrawTransformController(qvpoint* points, int selected) {
    if (!points) return 0;
    static const float fColors[4] = {0.0f, 1.0f, 0.0f, 0.8f};
    static const float fColorN[4] = {1.0f, 1.0f, 1.0f, 0.8f};

    mccDrawColor4F(1.0f, 0.5f, 0.0f, 0.8f);
    mccDrawPoly(points, 4, true);

    auto handle = [](const qvpoint& c, const float* fill) {
        const qvpoint square[4] = {QVPointMake(c.x - 5.0f, c.y - 5.0f), QVPointMake(c.x + 5.0f, c.y - 5.0f),
                                   QVPointMake(c.x + 5.0f, c.y + 5.0f), QVPointMake(c.x - 5.0f, c.y + 5.0f)};
        mccDrawSolidPoly(square, 4, fill);
        mccDrawRect(QVPointMake(c.x - 5.0f, c.y - 5.0f), QVPointMake(c.x + 5.0f, c.y + 5.0f));
    };
    // Corner i is handle 2i and the middle of the edge after it is 2i + 1. For selected = 3, i = 1
    // highlights the middle between points 1 and 2; for 7, the index wraps and the edge runs from
    // point 3 back to point 0.
    for (int i = 0; i < 4; ++i) {
        handle(points[i], selected == 2 * i ? fColors : fColorN);
        const qvpoint& next = points[(i + 1) % 4];
        const qvpoint middle = QVPointMake((points[i].x + next.x) * 0.5f, (points[i].y + next.y) * 0.5f);
        handle(middle, selected == 2 * i + 1 ? fColors : fColorN);
    }
    mccDrawCircle(points[4], 8.0f, 6.2831855f, 50, false, 1.0f, 1.0f);
    return 0;
}
