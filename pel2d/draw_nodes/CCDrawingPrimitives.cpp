// Immediate drawing primitives.
#include "draw_nodes/CCDrawingPrimitives.h"

#include <cmath>
#include <vector>

#include "CCDirector.h"
#include "actions/CCActionCatmullRom.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/ccContentScale.h"

NS_CC_BEGIN

namespace {

// lazyInit takes this reference and ccDrawFree gives it back.
CCGLProgram* s_pShader = NULL;  // retained
bool s_bInitialized = false;
int s_nColorLocation = -1;
ccColor4F s_tColor = {1.0f, 1.0f, 1.0f, 1.0f};
int s_nPointSizeLocation = -1;
// Held in pixels, since ccPointSize has already applied the content scale.
GLfloat s_fPointSize = 1.0f;

const float kTwoPi = 6.2831855f;

// Looks the program and its two uniform locations up once. The flag is set even when no program
// was found, so a failed lookup is not repeated until ccDrawFree clears it; drawVertices then
// returns early each time.
void lazyInit() {
    if (s_bInitialized) {
        return;
    }
    s_pShader = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    CC_SAFE_RETAIN(s_pShader);
    GLuint program = s_pShader != NULL ? s_pShader->getProgram() : 0;
    s_nColorLocation = program != 0 ? glGetUniformLocation(program, "u_color") : -1;
    s_nPointSizeLocation = program != 0 ? glGetUniformLocation(program, "u_pointSize") : -1;
    s_bInitialized = true;
}

// One draw call of the vertices in the mode and colour (and the point size for points).
void drawVertices(GLenum mode, const void* vertices, GLsizei count, ccColor4F color) {
    if (count <= 0 || vertices == NULL) {
        return;
    }
    lazyInit();
    if (s_pShader == NULL || s_pShader->getProgram() == 0) {
        return;
    }
    // The program has to be in use before its uniforms are set, because OpenGL writes uniforms to
    // the current program.
    s_pShader->use();
    s_pShader->setUniformsForBuiltins();
    // The colour's r, g, b and a are read as one four-float vector, so ccColor4F must stay four
    // consecutive floats.
    s_pShader->setUniformLocationWith4fv(s_nColorLocation, reinterpret_cast<GLfloat*>(&color), 1);
    if (mode == GL_POINTS) {
        s_pShader->setUniformLocationWith1f(s_nPointSizeLocation, s_fPointSize);
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    // With a buffer bound, OpenGL would read the pointer below as an offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);  // the vertices are in client memory
    // A stride of 0 means tightly packed pairs of floats, so CCPoint must hold its x and y and
    // nothing else.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    // the desktop GL takes the program's point size only while asked to
    if (mode == GL_POINTS) {
        glEnable(GL_PROGRAM_POINT_SIZE);
    }
    glDrawArrays(mode, 0, count);
    if (mode == GL_POINTS) {
        // Switched off again so that the setting does not leak into later drawing by others.
        glDisable(GL_PROGRAM_POINT_SIZE);
    }
    CC_INCREMENT_GL_DRAWS(1);
}

void drawStrip(const std::vector<CCPoint>& vertices) {
    drawVertices(GL_LINE_STRIP, vertices.data(), static_cast<GLsizei>(vertices.size()), s_tColor);
}

}  // namespace

void ccDrawInit() { lazyInit(); }

void ccDrawFree() {
    // The pointer and the flag are reset together: with the flag left set, lazyInit would return
    // at once and nothing would be drawn any more.
    CC_SAFE_RELEASE_NULL(s_pShader);
    s_bInitialized = false;
}

void ccDrawPoint(const CCPoint& point) { drawVertices(GL_POINTS, &point, 1, s_tColor); }

void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints) {
    drawVertices(GL_POINTS, points, static_cast<GLsizei>(numberOfPoints), s_tColor);
}

// The vertices may live on the stack, as glDrawArrays reads client memory before it returns.
void ccDrawLine(const CCPoint& origin, const CCPoint& destination) {
    const CCPoint vertices[2] = {origin, destination};
    drawVertices(GL_LINES, vertices, 2, s_tColor);
}

// Takes any two opposite corners and costs four draw calls. From (0, 0) to (10, 5) the lines run
// through (10, 0), (10, 5) and (0, 5) back to (0, 0).
void ccDrawRect(CCPoint origin, CCPoint destination) {
    ccDrawLine(CCPoint(origin.x, origin.y), CCPoint(destination.x, origin.y));
    ccDrawLine(CCPoint(destination.x, origin.y), CCPoint(destination.x, destination.y));
    ccDrawLine(CCPoint(destination.x, destination.y), CCPoint(origin.x, destination.y));
    ccDrawLine(CCPoint(origin.x, destination.y), CCPoint(origin.x, origin.y));
}

void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color) {
    // The corners go round the outline, which the fan needs: it fills the triangles 0-1-2 and
    // 0-2-3. A crossed order would not cover the rectangle.
    const CCPoint vertices[4] = {origin, CCPoint(destination.x, origin.y), destination,
                                 CCPoint(origin.x, destination.y)};
    ccDrawSolidPoly(vertices, 4, color);
}

void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon) {
    drawVertices(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, static_cast<GLsizei>(numOfVertices), s_tColor);
}

// Because every triangle starts at the first point, the outline is filled correctly when it is
// convex, or at least wholly visible from that point.
void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color) {
    drawVertices(GL_TRIANGLE_FAN, poli, static_cast<GLsizei>(numberOfPoints), color);
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                  float scaleX, float scaleY) {
    if (segments == 0) {
        return;
    }
    // Room for segments + 1 rim points and the centre. The last rim point repeats the first one to
    // close the strip. With 4 segments, radius 10, angle 0 and centre (0, 0), the rim is (10, 0),
    // (0, 10), (-10, 0), (0, -10), (10, 0).
    std::vector<CCPoint> vertices(segments + 2);
    const float coef = kTwoPi / static_cast<float>(segments);
    for (unsigned int i = 0; i <= segments; ++i) {
        float a = static_cast<float>(i) * coef + angle;
        vertices[i] = CCPoint(radius * cosf(a) * scaleX + center.x, radius * sinf(a) * scaleY + center.y);
    }
    vertices[segments + 1] = center;
    if (!drawLineToCenter) {
        // Without the centre the strip ends on the rim, so no radius is drawn.
        vertices.pop_back();
    }
    drawStrip(vertices);
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter) {
    ccDrawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                      unsigned int segments) {
    if (segments == 0) {
        return;
    }
    std::vector<CCPoint> vertices(segments + 1);
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        // The three weights add up to 1. With 2 segments the middle vertex has t = 0.5 and takes
        // 0.25 of the origin, 0.5 of the control point and 0.25 of the destination.
        float u = powf(1 - t, 2);
        vertices[i].x = u * origin.x + 2.0f * (1 - t) * t * control.x + t * t * destination.x;
        vertices[i].y = u * origin.y + 2.0f * (1 - t) * t * control.y + t * t * destination.y;
        t += 1.0f / static_cast<float>(segments);
    }
    // Written directly, because t is a running float sum and may not reach exactly 1.
    vertices[segments] = destination;
    drawStrip(vertices);
}

void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                       const CCPoint& destination, unsigned int segments) {
    if (segments == 0) {
        return;
    }
    std::vector<CCPoint> vertices(segments + 1);
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        // The four weights also add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        float u = powf(1 - t, 3);
        float v = 3.0f * powf(1 - t, 2) * t;
        float w = 3.0f * (1 - t) * t * t;
        float z = t * t * t;
        vertices[i].x = u * origin.x + v * control1.x + w * control2.x + z * destination.x;
        vertices[i].y = u * origin.y + v * control1.y + w * control2.y + z * destination.y;
        t += 1.0f / static_cast<float>(segments);
    }
    vertices[segments] = destination;
    drawStrip(vertices);
}

// Splits the whole range 0 to 1 into one equal span for each control point. For each vertex it
// finds the span p and the position lt inside it, then blends the four points around that span.
void ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments) {
    if (config == NULL || config->count() == 0 || segments == 0) {
        return;
    }
    std::vector<CCPoint> vertices(segments + 1);
    const unsigned int n = config->count();
    const float delta = 1.0f / static_cast<float>(n);
    for (unsigned int i = 0; i <= segments; ++i) {
        float d = static_cast<float>(i) / static_cast<float>(segments);
        unsigned int p;
        float lt;
        // The last step gives exactly 1, where the division below would yield n, one past the last
        // span.
        if (d == 1.0f) {
            p = n - 1;
            lt = 1.0f;
        } else {
            // With 4 points and 8 segments, step 3 has d = 0.375 and delta = 0.25, so p = 1 and lt
            // = 0.5.
            p = static_cast<unsigned int>(d / delta);
            lt = (d - delta * static_cast<float>(p)) / delta;
        }
        int index = static_cast<int>(p);
        // The indices asked for run from -1 to n + 1, so getControlPointAtIndex has to cope with
        // positions outside the array.
        CCPoint pp0 = config->getControlPointAtIndex(index - 1);
        CCPoint pp1 = config->getControlPointAtIndex(index);
        CCPoint pp2 = config->getControlPointAtIndex(index + 1);
        CCPoint pp3 = config->getControlPointAtIndex(index + 2);
        vertices[i] = ccCardinalSplineAt(pp0, pp1, pp2, pp3, tension, lt);
    }
    drawStrip(vertices);
}

void ccDrawCatmullRom(CCPointArray* points, unsigned int segments) { ccDrawCardinalSpline(points, 0.5f, segments); }

void ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    s_tColor.r = r;
    s_tColor.g = g;
    s_tColor.b = b;
    s_tColor.a = a;
}

void ccDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    s_tColor.r = r / 255.0f;
    s_tColor.g = g / 255.0f;
    s_tColor.b = b / 255.0f;
    s_tColor.a = a / 255.0f;
}

// The scale is applied when the size is set: 3 points at a factor of 2 are stored as 6, and a
// later change of factor has no effect until the next call.
void ccPointSize(GLfloat pointSize) { s_fPointSize = pointSize * ccContentScaleFactor(); }

NS_CC_END
