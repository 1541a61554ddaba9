// The shape rasteriser: draws one shape (line, rectangle, ellipse, round rectangle, regular
// polygon, or a closed polygon through points) into a Cairo context, or into a new RGBA buffer
// just large enough for it, which the shape tool imports into a canvas layer.
//
// The drawing space is y-up, like the canvas layer rows it is imported into: a buffer's first
// row in memory holds the largest y. Buffers are 8-bit RGBA, premultiplied, alpha last, width x 4
// bytes a row, which is the pixel format ZPD_LayerPaint_ImportImageData takes.
//
// Drawing routines take the offset to subtract from every coordinate as their last argument;
// the buffer routines pass the buffer's origin there. A context given to the drawing routines
// may carry any transform (a view's preview maps the drawing space onto its widget with it).
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

// A point and a rectangle of the drawing space (single precision, as the shape event stores
// them). A rectangle with a negative side stands for the same rectangle with its sides positive.
struct CGPoint {
    float x;
    float y;
};
struct CGSize {
    float width;
    float height;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
};

// A colour, byte by byte; packed little-endian it reads red | green << 8 | blue << 16 | alpha << 24.
struct GRAPHIC_COLOR {
    unsigned char byteRed;
    unsigned char byteGreen;
    unsigned char byteBlue;
    unsigned char byteAlpha;
};

// Shape kinds; the numbers are stored in documents (the shape event's Para3).
enum GRAPHIC_KIND {
    GRAPHIC_LINE = 0,
    GRAPHIC_RECTANGLE = 1,
    GRAPHIC_ELLIPSE = 2,
    GRAPHIC_ROUND_RECTANGLE = 3,
    GRAPHIC_REGULAR_POLYGON = 4,
};

// How a shape is drawn.
struct GRAPHIC_STRUCT {
    int kind;                 // GRAPHIC_KIND
    GRAPHIC_COLOR edgeColor;  // the outline
    GRAPHIC_COLOR fillColor;  // the inside
    bool bFill;               // whether the inside is filled
    float fEdgeWidth;         // width of the outline, centred on the shape's border; 0: a hairline
                              // one device pixel wide
    float fLineWidth;         // thickness of a line shape
    float fCornerRadius;      // corner radius of a round rectangle
    int nEdgeCount;           // vertices of a regular polygon
};

// An RGBA buffer made by the buffer routines; it owns its pixels.
struct IMAGE_BUFFER {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char[]> pixels;
};

// Results of the buffer routines.
enum {
    GRAPHIC_BUFFER_OK = 0,
    GRAPHIC_BUFFER_WRONG_COUNT = -1,  // wrong number of points (or fewer than two vertices)
    GRAPHIC_BUFFER_NO_MEMORY = -2,    // no pixel memory or no context, or a size beyond reach
};

// Where a shape's buffer lies in the drawing space: its lower-left pixel and its size, in whole
// pixels within +-2^24 (where a float holds every integer, and as far as a canvas reaches). The
// bounds are rounded outward (floor), so that a shape on either side of the origin keeps all
// its pixels and the buffer is imported exactly where it was drawn.
struct GRAPHIC_BUFFER_PLACE {
    int x;
    int y;
    int width;
    int height;
};

// ---- drawing into a context ------------------------------------------------------------------

// A closed polygon through the points.
void CGDrawGraphicPolygonToContext(cairo_t* ctx, const CGPoint* points, int count, const GRAPHIC_STRUCT& graphic,
                                   CGPoint offset);
// A bar of the line width from points[0] to points[1]; nothing unless count is 2.
void CGDrawGraphicLineToContext(cairo_t* ctx, const CGPoint* points, int count, const GRAPHIC_STRUCT& graphic,
                                CGPoint offset);
// A regular polygon of the edge count with centre points[0] and first vertex points[1];
// nothing unless count is 2.
void CGDrawGraphicRegularPolygonToContext(cairo_t* ctx, const CGPoint* points, int count, const GRAPHIC_STRUCT& graphic,
                                          CGPoint offset);
// The ellipse inscribed in rect for an ellipse, the rectangle rect for a rectangle, nothing
// for any other kind.
void CGDrawGraphicEllipseToContext(cairo_t* ctx, CGRect rect, const GRAPHIC_STRUCT& graphic, CGPoint offset);
// rect with rounded corners, outlined with round caps and joins.
void CGDrawGraphicRoundRectangleToContext(cairo_t* ctx, CGRect rect, const GRAPHIC_STRUCT& graphic, CGPoint offset);
// Appends the closed outline of rect with corners of the radius (cut to half the shorter side)
// to the context's path, through the context's transform.
void getPathForRoundedRectAndRadius(cairo_t* ctx, CGRect rect, float radius);

// The corners of a line's bar, in drawing order.
void DrawGraphicLineCorners(CGPoint p0, CGPoint p1, float lineWidth, CGPoint corners[4]);
// The vertices of a regular polygon; none for an edge count of 0 or less.
std::vector<CGPoint> DrawGraphicRegularPolygonVertices(CGPoint centre, CGPoint vertex, int edgeCount);

// ---- buffers ---------------------------------------------------------------------------------

// Where the buffer of a polygon through the points, or of a rectangle-family shape, lies for
// an outline of the edge width. False when the coordinates are not finite or the buffer would
// lie beyond that range.
bool DrawGraphicPolygonPlace(const CGPoint* points, int count, float edgeWidth, GRAPHIC_BUFFER_PLACE* place);
bool DrawGraphicRectPlace(CGRect rect, float edgeWidth, GRAPHIC_BUFFER_PLACE* place);

// Each fills buffer with the shape drawn in a transparent buffer just large enough for it and
// sets origin to the drawing-space position of the buffer's lower-left corner; the shape's
// pixels sit in the buffer at their drawing-space position minus origin. On failure buffer and
// origin are left as they were.
int CreateImageBufferFromDrawGraphicLine(IMAGE_BUFFER& buffer, CGPoint& origin, const CGPoint* points, int count,
                                         const GRAPHIC_STRUCT& graphic);
int CreateImageBufferFromDrawGraphicPolygon(IMAGE_BUFFER& buffer, CGPoint& origin, const CGPoint* points, int count,
                                            const GRAPHIC_STRUCT& graphic);
int CreateImageBufferFromDrawGraphicRegularPolygon(IMAGE_BUFFER& buffer, CGPoint& origin, const CGPoint* points,
                                                   int count, const GRAPHIC_STRUCT& graphic);
// For rectangles and ellipses (the kind chooses).
int CreateImageBufferFromDrawGraphicEllipse(IMAGE_BUFFER& buffer, CGPoint& origin, CGRect rect,
                                            const GRAPHIC_STRUCT& graphic);
int CreateImageBufferFromDrawGraphicRoundRectangle(IMAGE_BUFFER& buffer, CGPoint& origin, CGRect rect,
                                                   const GRAPHIC_STRUCT& graphic);

// Frees the pixels; nothing when there are none.
void DestroyImageBufferForDrawGraphic(IMAGE_BUFFER& buffer);
