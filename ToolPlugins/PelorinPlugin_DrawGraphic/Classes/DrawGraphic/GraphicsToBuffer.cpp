// The shape rasteriser on Cairo. Cairo's image surfaces are y-down with native-endian ARGB32
// pixels; a buffer context flips y so that the drawing space is y-up with its largest y in the
// first row, and the pixels are reordered to RGBA bytes once the drawing is done. Strokes use
// butt caps, miter joins with a limit of 10 and the non-zero winding rule, except where a
// routine says otherwise; an edge width of 0 draws a hairline one device pixel wide.
#include "GraphicsToBuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kMiterLimit = 10.0;
// Buffer places stay within this distance of the origin (see GRAPHIC_BUFFER_PLACE).
constexpr double kPlaceLimit = double(1 << 24);

double Component(unsigned char byte) { return double(float(byte / 255.0)); }

void SetSource(cairo_t* ctx, const GRAPHIC_COLOR& c) {
    cairo_set_source_rgba(ctx, Component(c.byteRed), Component(c.byteGreen), Component(c.byteBlue),
                          Component(c.byteAlpha));
}

// Width of the hairline an edge width of 0 draws, in device pixels.
constexpr double kHairlineWidth = 1.0;

// Strokes the current path with the edge width. An edge width of 0 is a hairline, one device
// pixel wide whatever the context's transform (Cairo would draw nothing at width 0: the pen is
// set in device space, where the path already is); negative and non-finite widths draw no
// outline.
void StrokeEdge(cairo_t* ctx, float edgeWidth) {
    if (!std::isfinite(edgeWidth) || edgeWidth < 0.0f) {
        cairo_new_path(ctx);
        return;
    }
    if (edgeWidth > 0.0f) {
        cairo_set_line_width(ctx, double(edgeWidth));
        cairo_stroke(ctx);
        return;
    }
    cairo_save(ctx);
    cairo_identity_matrix(ctx);
    cairo_set_line_width(ctx, kHairlineWidth);
    cairo_stroke(ctx);
    cairo_restore(ctx);
}

// Fills (when asked) and strokes the context's current path, the outline over the fill.
void FillAndStroke(cairo_t* ctx, const GRAPHIC_STRUCT& graphic, cairo_line_cap_t cap, cairo_line_join_t join) {
    cairo_set_antialias(ctx, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_fill_rule(ctx, CAIRO_FILL_RULE_WINDING);
    if (graphic.bFill) {
        SetSource(ctx, graphic.fillColor);
        cairo_fill_preserve(ctx);
    }
    cairo_set_line_cap(ctx, cap);
    cairo_set_line_join(ctx, join);
    cairo_set_miter_limit(ctx, kMiterLimit);
    SetSource(ctx, graphic.edgeColor);
    StrokeEdge(ctx, graphic.fEdgeWidth);
}

// Builds a path in the drawing space less the offset; the context's own transform is back in
// place for the stroke, so that line widths are measured as the caller's context measures them.
class OffsetPath {
public:
    OffsetPath(cairo_t* ctx, CGPoint offset) : m_ctx(ctx) {
        cairo_new_path(ctx);
        cairo_save(ctx);
        cairo_translate(ctx, -double(offset.x), -double(offset.y));
    }
    ~OffsetPath() { cairo_restore(m_ctx); }
    OffsetPath(const OffsetPath&) = delete;
    OffsetPath& operator=(const OffsetPath&) = delete;

private:
    cairo_t* m_ctx;
};

CGRect Standardised(CGRect r) {
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

bool Finite(CGRect r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// The outline of an ellipse inscribed in rect: a unit circle scaled into it. A rectangle with a
// side of 0 has no inside; its outline is the segment it spans, traced there and back.
void AddEllipsePath(cairo_t* ctx, CGRect rect) {
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    if (w == 0.0 || h == 0.0) {
        cairo_move_to(ctx, x, y);
        cairo_line_to(ctx, x + w, y + h);
        cairo_close_path(ctx);
        return;
    }
    cairo_save(ctx);
    cairo_translate(ctx, x + w / 2, y + h / 2);
    cairo_scale(ctx, w / 2, h / 2);
    cairo_new_sub_path(ctx);
    cairo_arc(ctx, 0.0, 0.0, 1.0, 0.0, kTwoPi);
    cairo_close_path(ctx);
    cairo_restore(ctx);
}

// A corner of a rounded rectangle: a quarter circle about the inset corner, from angle a0 to
// a1; a sharp corner for a radius of 0.
void AddCorner(cairo_t* ctx, double cx, double cy, double r, double a0, double a1, double cornerX, double cornerY) {
    if (r > 0.0)
        cairo_arc(ctx, cx, cy, r, a0, a1);
    else
        cairo_line_to(ctx, cornerX, cornerY);
}

// Owns a Cairo context drawing on caller memory, y flipped so that the first row in memory is
// the largest y.
struct BitmapContext {
    cairo_surface_t* surface = nullptr;
    cairo_t* ctx = nullptr;
    ~BitmapContext() {
        if (ctx != nullptr) cairo_destroy(ctx);
        if (surface != nullptr) cairo_surface_destroy(surface);
    }
    bool ok() const {
        return surface != nullptr && ctx != nullptr && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
               cairo_status(ctx) == CAIRO_STATUS_SUCCESS;
    }
};

// A bitmap context on the caller's width x height x 4 bytes; check ok() before drawing.
void MyCreateBitmapContext(int width, int height, unsigned char* pixels, BitmapContext& out) {
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != width * 4) return;
    out.surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, width * 4);
    out.ctx = cairo_create(out.surface);
    if (!out.ok()) return;
    cairo_translate(out.ctx, 0.0, double(height));
    cairo_scale(out.ctx, 1.0, -1.0);
}

// Native ARGB32 words to RGBA bytes, in place.
void ToRgbaBytes(unsigned char* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * 4;
        uint32_t v;
        std::memcpy(&v, p, 4);
        p[0] = (unsigned char)(v >> 16);
        p[1] = (unsigned char)(v >> 8);
        p[2] = (unsigned char)v;
        p[3] = (unsigned char)(v >> 24);
    }
}

// The place of a buffer whose shape's bounds, in whole pixels, are lo..hi on both axes, with
// an outline of the edge width around them.
bool PlaceFromBounds(double loX, double loY, double hiX, double hiY, float edgeWidth, GRAPHIC_BUFFER_PLACE* place) {
    const double e = edgeWidth;
    if (!std::isfinite(e) || e < 0.0) return false;
    const double x0 = std::floor(loX - e), y0 = std::floor(loY - e);
    const double x1 = std::floor(hiX + e) + 1.0, y1 = std::floor(hiY + e) + 1.0;
    for (double v : {x0, y0, x1, y1})
        if (!std::isfinite(v) || std::fabs(v) > kPlaceLimit) return false;
    place->x = int(x0);
    place->y = int(y0);
    place->width = int(x1 - x0);
    place->height = int(y1 - y0);
    return true;
}

// Allocates the place's buffer, draws into it and hands it over with its origin.
template <typename Draw>
int CreateBuffer(const GRAPHIC_BUFFER_PLACE& place, IMAGE_BUFFER& buffer, CGPoint& origin, Draw draw) {
    const long long bytes = (long long)place.width * place.height * 4;
    if (place.width <= 0 || place.height <= 0 || bytes > INT_MAX) return GRAPHIC_BUFFER_NO_MEMORY;
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[size_t(bytes)]());
    if (!pixels) return GRAPHIC_BUFFER_NO_MEMORY;
    {
        BitmapContext bitmap;
        MyCreateBitmapContext(place.width, place.height, pixels.get(), bitmap);
        if (!bitmap.ok()) return GRAPHIC_BUFFER_NO_MEMORY;
        draw(bitmap.ctx, CGPoint{float(place.x), float(place.y)});
        cairo_surface_flush(bitmap.surface);
        if (!bitmap.ok()) return GRAPHIC_BUFFER_NO_MEMORY;
    }
    ToRgbaBytes(pixels.get(), size_t(place.width) * size_t(place.height));
    buffer.width = place.width;
    buffer.height = place.height;
    buffer.pixels = std::move(pixels);
    origin = CGPoint{float(place.x), float(place.y)};
    return GRAPHIC_BUFFER_OK;
}

// The buffer of a rectangle-family shape, drawn by the given routine.
int CreateRectBuffer(IMAGE_BUFFER& buffer, CGPoint& origin, CGRect rect, const GRAPHIC_STRUCT& graphic,
                     void (*draw)(cairo_t*, CGRect, const GRAPHIC_STRUCT&, CGPoint)) {
    GRAPHIC_BUFFER_PLACE place;
    if (!DrawGraphicRectPlace(rect, graphic.fEdgeWidth, &place)) return GRAPHIC_BUFFER_NO_MEMORY;
    return CreateBuffer(place, buffer, origin, [&](cairo_t* ctx, CGPoint offset) { draw(ctx, rect, graphic, offset); });
}

}  // namespace

// ---- drawing into a context ------------------------------------------------------------------

void CGDrawGraphicPolygonToContext(cairo_t* ctx, const CGPoint* points, int count, const GRAPHIC_STRUCT& graphic,
                                   CGPoint offset) {
    if (ctx == nullptr || points == nullptr || count < 1) return;
    {
        OffsetPath path(ctx, offset);
        cairo_move_to(ctx, points[0].x, points[0].y);
        for (int i = 1; i < count; ++i) cairo_line_to(ctx, points[i].x, points[i].y);
        cairo_close_path(ctx);
    }
    FillAndStroke(ctx, graphic, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER);
}

void DrawGraphicLineCorners(CGPoint p0, CGPoint p1, float lineWidth, CGPoint corners[4]) {
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float angle = atan2f(dy, dx);
    const float c = cosf(angle), s = sinf(angle);
    // The segment turned onto the x axis: (length, about 0).
    const float rx = dx * c + dy * s;
    const float ry = -dx * s + dy * c;
    const float h = lineWidth * 0.5f;
    const CGPoint rotated[4] = {{0.0f, h}, {rx, ry + h}, {rx, ry - h}, {0.0f, -h}};
    for (int i = 0; i < 4; ++i) {
        const CGPoint& q = rotated[i];
        corners[i] = CGPoint{q.x * c - q.y * s + p0.x, q.x * s + q.y * c + p0.y};
    }
}

void CGDrawGraphicLineToContext(cairo_t* ctx, const CGPoint* points, int count, const GRAPHIC_STRUCT& graphic,
                                CGPoint offset) {
    if (points == nullptr || count != 2) return;
    CGPoint corners[4];
    DrawGraphicLineCorners(points[0], points[1], graphic.fLineWidth, corners);
    CGDrawGraphicPolygonToContext(ctx, corners, 4, graphic, offset);
}

std::vector<CGPoint> DrawGraphicRegularPolygonVertices(CGPoint centre, CGPoint vertex, int edgeCount) {
    std::vector<CGPoint> out;
    if (edgeCount <= 0) return out;
    out.reserve(size_t(edgeCount));
    const float step = float(kTwoPi / edgeCount);
    const float dx = vertex.x - centre.x, dy = vertex.y - centre.y;
    for (int i = 0; i < edgeCount; ++i) {
        const float a = float(i) * step;
        const float c = cosf(a), s = sinf(a);
        out.push_back(CGPoint{centre.x + dx * c - dy * s, centre.y + dx * s + dy * c});
    }
    return out;
}

void CGDrawGraphicRegularPolygonToContext(cairo_t* ctx, const CGPoint* points, int count, const GRAPHIC_STRUCT& graphic,
                                          CGPoint offset) {
    if (points == nullptr || count != 2) return;
    const std::vector<CGPoint> vertices = DrawGraphicRegularPolygonVertices(points[0], points[1], graphic.nEdgeCount);
    CGDrawGraphicPolygonToContext(ctx, vertices.data(), int(vertices.size()), graphic, offset);
}

void CGDrawGraphicEllipseToContext(cairo_t* ctx, CGRect rect, const GRAPHIC_STRUCT& graphic, CGPoint offset) {
    if (ctx == nullptr || !Finite(rect)) return;
    if (graphic.kind != GRAPHIC_ELLIPSE && graphic.kind != GRAPHIC_RECTANGLE) return;
    rect = Standardised(rect);
    {
        OffsetPath path(ctx, offset);
        if (graphic.kind == GRAPHIC_ELLIPSE)
            AddEllipsePath(ctx, rect);
        else
            cairo_rectangle(ctx, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    }
    FillAndStroke(ctx, graphic, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER);
}

void getPathForRoundedRectAndRadius(cairo_t* ctx, CGRect rect, float radius) {
    if (ctx == nullptr || !Finite(rect)) return;
    rect = Standardised(rect);
    const double minX = rect.origin.x, minY = rect.origin.y;
    const double maxX = minX + rect.size.width, maxY = minY + rect.size.height;
    const double wanted = std::isfinite(radius) && radius > 0.0f ? double(radius) : 0.0;
    const double r = double(float(std::min({double(rect.size.width) * 0.5, wanted, double(rect.size.height) * 0.5})));
    const double inMinX = minX + r, inMinY = minY + r, inMaxX = maxX - r, inMaxY = maxY - r;
    const double quarter = kTwoPi / 4;
    cairo_new_sub_path(ctx);
    cairo_move_to(ctx, inMinX, minY);
    cairo_line_to(ctx, inMaxX, minY);
    AddCorner(ctx, inMaxX, inMinY, r, -quarter, 0.0, maxX, minY);
    cairo_line_to(ctx, maxX, inMaxY);
    AddCorner(ctx, inMaxX, inMaxY, r, 0.0, quarter, maxX, maxY);
    cairo_line_to(ctx, inMinX, maxY);
    AddCorner(ctx, inMinX, inMaxY, r, quarter, 2 * quarter, minX, maxY);
    cairo_line_to(ctx, minX, inMinY);
    AddCorner(ctx, inMinX, inMinY, r, 2 * quarter, 3 * quarter, minX, minY);
    cairo_close_path(ctx);
}

void CGDrawGraphicRoundRectangleToContext(cairo_t* ctx, CGRect rect, const GRAPHIC_STRUCT& graphic, CGPoint offset) {
    if (ctx == nullptr || !Finite(rect)) return;
    {
        OffsetPath path(ctx, offset);
        getPathForRoundedRectAndRadius(ctx, rect, graphic.fCornerRadius);
    }
    FillAndStroke(ctx, graphic, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND);
}

// ---- buffers ---------------------------------------------------------------------------------

bool DrawGraphicPolygonPlace(const CGPoint* points, int count, float edgeWidth, GRAPHIC_BUFFER_PLACE* place) {
    if (points == nullptr || count < 1 || place == nullptr) return false;
    double loX = HUGE_VAL, loY = HUGE_VAL, hiX = -HUGE_VAL, hiY = -HUGE_VAL;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
        loX = std::min(loX, std::floor(double(points[i].x)));
        hiX = std::max(hiX, std::floor(double(points[i].x)));
        loY = std::min(loY, std::floor(double(points[i].y)));
        hiY = std::max(hiY, std::floor(double(points[i].y)));
    }
    return PlaceFromBounds(loX, loY, hiX, hiY, edgeWidth, place);
}

bool DrawGraphicRectPlace(CGRect rect, float edgeWidth, GRAPHIC_BUFFER_PLACE* place) {
    if (place == nullptr || !Finite(rect)) return false;
    rect = Standardised(rect);
    const float right = rect.origin.x + rect.size.width, top = rect.origin.y + rect.size.height;
    if (!std::isfinite(right) || !std::isfinite(top)) return false;
    return PlaceFromBounds(std::floor(double(rect.origin.x)), std::floor(double(rect.origin.y)),
                           std::floor(double(right)), std::floor(double(top)), edgeWidth, place);
}

int CreateImageBufferFromDrawGraphicPolygon(IMAGE_BUFFER& buffer, CGPoint& origin, const CGPoint* points, int count,
                                            const GRAPHIC_STRUCT& graphic) {
    if (points == nullptr || count < 2) return GRAPHIC_BUFFER_WRONG_COUNT;
    GRAPHIC_BUFFER_PLACE place;
    if (!DrawGraphicPolygonPlace(points, count, graphic.fEdgeWidth, &place)) return GRAPHIC_BUFFER_NO_MEMORY;
    return CreateBuffer(place, buffer, origin, [&](cairo_t* ctx, CGPoint offset) {
        CGDrawGraphicPolygonToContext(ctx, points, count, graphic, offset);
    });
}

int CreateImageBufferFromDrawGraphicLine(IMAGE_BUFFER& buffer, CGPoint& origin, const CGPoint* points, int count,
                                         const GRAPHIC_STRUCT& graphic) {
    if (points == nullptr || count != 2) return GRAPHIC_BUFFER_WRONG_COUNT;
    CGPoint corners[4];
    DrawGraphicLineCorners(points[0], points[1], graphic.fLineWidth, corners);
    return CreateImageBufferFromDrawGraphicPolygon(buffer, origin, corners, 4, graphic);
}

int CreateImageBufferFromDrawGraphicRegularPolygon(IMAGE_BUFFER& buffer, CGPoint& origin, const CGPoint* points,
                                                   int count, const GRAPHIC_STRUCT& graphic) {
    if (points == nullptr || count != 2) return GRAPHIC_BUFFER_WRONG_COUNT;
    const std::vector<CGPoint> vertices = DrawGraphicRegularPolygonVertices(points[0], points[1], graphic.nEdgeCount);
    return CreateImageBufferFromDrawGraphicPolygon(buffer, origin, vertices.data(), int(vertices.size()), graphic);
}

int CreateImageBufferFromDrawGraphicEllipse(IMAGE_BUFFER& buffer, CGPoint& origin, CGRect rect,
                                            const GRAPHIC_STRUCT& graphic) {
    return CreateRectBuffer(buffer, origin, rect, graphic, CGDrawGraphicEllipseToContext);
}

int CreateImageBufferFromDrawGraphicRoundRectangle(IMAGE_BUFFER& buffer, CGPoint& origin, CGRect rect,
                                                   const GRAPHIC_STRUCT& graphic) {
    return CreateRectBuffer(buffer, origin, rect, graphic, CGDrawGraphicRoundRectangleToContext);
}

void DestroyImageBufferForDrawGraphic(IMAGE_BUFFER& buffer) {
    buffer.pixels.reset();
    buffer.width = 0;
    buffer.height = 0;
}
