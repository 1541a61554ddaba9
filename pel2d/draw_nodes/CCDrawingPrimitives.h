#ifndef PEL2D_CCDRAWINGPRIMITIVES_H
#define PEL2D_CCDRAWINGPRIMITIVES_H

// Immediate drawing of points, lines, rectangles, polygons, circles and curves in one flat
// colour through the position-and-uniform-colour program, in the space of the model-view matrix
// of the moment (call them from a node's draw). The colour and the point size are process-wide
// and stay until changed. A primitive with no points, no vertices or no segments draws nothing.
// Main thread only, with the GL context current.

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

NS_CC_BEGIN

class CCPointArray;

/// Looks the program and its uniforms up now (the primitives do it on first use).
void CC_DLL ccDrawInit();
/// Gives the program back; the next primitive looks it up again.
void CC_DLL ccDrawFree();

void CC_DLL ccDrawPoint(const CCPoint& point);
void CC_DLL ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints);
void CC_DLL ccDrawLine(const CCPoint& origin, const CCPoint& destination);
/// The outline of the rectangle between two corners, as four lines.
void CC_DLL ccDrawRect(CCPoint origin, CCPoint destination);
/// The filled rectangle in the colour given; the current colour stays.
void CC_DLL ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color);
/// The outline through the points, closed back to the first when asked.
void CC_DLL ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon);
/// The filled polygon (a fan from the first point) in the colour given; the current colour stays.
void CC_DLL ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color);
/// A circle (an ellipse with the scales) of segments pieces from the angle in radians, with a
/// last line back to the centre when asked.
void CC_DLL ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                         float scaleX, float scaleY);
void CC_DLL ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                         bool drawLineToCenter);
/// Bezier curves of segments pieces, ending exactly at the destination.
void CC_DLL ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                             unsigned int segments);
void CC_DLL ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                              const CCPoint& destination, unsigned int segments);
/// The cardinal spline through the control points, in segments pieces.
void CC_DLL ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments);
/// The cardinal spline of tension 0.5.
void CC_DLL ccDrawCatmullRom(CCPointArray* arrayOfControlPoints, unsigned int segments);

/// The drawing colour, as floats or as bytes (each divided by 255).
void CC_DLL ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void CC_DLL ccDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
/// The point size in points (times the content scale factor in pixels).
void CC_DLL ccPointSize(GLfloat pointSize);

NS_CC_END

#endif  // PEL2D_CCDRAWINGPRIMITIVES_H
