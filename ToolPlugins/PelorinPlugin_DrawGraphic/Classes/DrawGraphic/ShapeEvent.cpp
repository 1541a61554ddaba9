// Committing a shape to a canvas and replaying its shape event: the checks, the rasteriser per
// kind, the import through the library and the event that marks it.
#include "ShapeEvent.h"

#include <climits>
#include <cmath>
#include <vector>

#include "ShapeParameters.h"

namespace {

// Zero passes, while negative values, infinities and NaN fail.
bool FiniteSize(float v) { return std::isfinite(v) && v >= 0.0f; }

CGPoint Point(const float* g) { return CGPoint{g[0], g[1]}; }

// Reads the four geometry floats as x, y, width, height; the point-based kinds read the same four
// as two x, y pairs.
CGRect Rect(const float* g) { return CGRect{{g[0], g[1]}, {g[2], g[3]}}; }

// A float that converts to an int without overflow.
bool IntRange(float v) { return std::isfinite(v) && v > float(INT_MIN) && v < float(INT_MAX); }

// The vertices of a line's bar or a regular polygon, whose buffers are polygon buffers.
std::vector<CGPoint> PolygonOf(const DrawGraphicShape& shape) {
    // The pairs are the two ends for a line, and the centre and first vertex for a regular
    // polygon.
    const CGPoint p0 = Point(shape.geometry), p1 = Point(shape.geometry + 2);
    if (shape.graphic.kind == GRAPHIC_REGULAR_POLYGON)
        return DrawGraphicRegularPolygonVertices(p0, p1, shape.graphic.nEdgeCount);
    std::vector<CGPoint> corners(4);
    DrawGraphicLineCorners(p0, p1, shape.graphic.fLineWidth, corners.data());
    return corners;
}

bool Fits(const GRAPHIC_BUFFER_PLACE& place) {
    return place.width <= ZPD_IMPORT_MAX_SIDE && place.height <= ZPD_IMPORT_MAX_SIDE;
}

}  // namespace

bool DrawGraphicShapeValid(const DrawGraphicShape& shape) {
    const GRAPHIC_STRUCT& g = shape.graphic;
    // The kind is checked before the switch because its default case accepts whatever is left,
    // which must then be a rectangle or an ellipse.
    if (g.kind < GRAPHIC_LINE || g.kind > GRAPHIC_REGULAR_POLYGON || !FiniteSize(g.fEdgeWidth)) return false;
    for (float v : shape.geometry)
        if (!std::isfinite(v)) return false;
    switch (g.kind) {
    case GRAPHIC_LINE:
        return FiniteSize(g.fLineWidth);
    case GRAPHIC_ROUND_RECTANGLE:
        return FiniteSize(g.fCornerRadius);
    case GRAPHIC_REGULAR_POLYGON:
        return g.nEdgeCount >= kDrawGraphicMinEdgeCount && g.nEdgeCount <= kDrawGraphicMaxEdgeCount;
    // Rectangles and ellipses have no further parameter, and negative sides pass because they
    // stand for the same rectangle.
    default:
        return true;
    }
}

bool DrawGraphicShapePlace(const DrawGraphicShape& shape, GRAPHIC_BUFFER_PLACE* place) {
    // Validation comes first because PolygonOf builds as many vertices as the edge count asks for.
    // False can therefore mean an invalid shape or one out of range; DrawGraphicCommitShape checks
    // validity beforehand to tell the two apart.
    if (!DrawGraphicShapeValid(shape)) return false;
    if (shape.graphic.kind == GRAPHIC_LINE || shape.graphic.kind == GRAPHIC_REGULAR_POLYGON) {
        const std::vector<CGPoint> points = PolygonOf(shape);
        // The line width is already in the bar's corners, so only the edge width is passed on.
        return DrawGraphicPolygonPlace(points.data(), int(points.size()), shape.graphic.fEdgeWidth, place);
    }
    return DrawGraphicRectPlace(Rect(shape.geometry), shape.graphic.fEdgeWidth, place);
}

// Does not validate the shape itself: DrawGraphicCommitShape does so first. An unknown kind
// returns an error with buffer and origin untouched.
int DrawGraphicRasterise(const DrawGraphicShape& shape, IMAGE_BUFFER& buffer, CGPoint& origin) {
    const CGPoint points[2] = {Point(shape.geometry), Point(shape.geometry + 2)};
    switch (shape.graphic.kind) {
    case GRAPHIC_LINE:
        return CreateImageBufferFromDrawGraphicLine(buffer, origin, points, 2, shape.graphic);
    case GRAPHIC_RECTANGLE:
    case GRAPHIC_ELLIPSE:
        return CreateImageBufferFromDrawGraphicEllipse(buffer, origin, Rect(shape.geometry), shape.graphic);
    case GRAPHIC_ROUND_RECTANGLE:
        return CreateImageBufferFromDrawGraphicRoundRectangle(buffer, origin, Rect(shape.geometry), shape.graphic);
    case GRAPHIC_REGULAR_POLYGON:
        return CreateImageBufferFromDrawGraphicRegularPolygon(buffer, origin, points, 2, shape.graphic);
    default:
        return GRAPHIC_BUFFER_WRONG_COUNT;
    }
}

// DrawGraphicShapeFromEvent reads these fields back, so the two must change together. Layer and
// kind travel as floats, which hold integers exactly up to 2^24.
myeventinfo DrawGraphicMakeEvent(int layer, const DrawGraphicShape& shape) {
    myeventinfo ev;
    ev.EventClass = PLUGIN_EVENT;
    ev.Para1 = float(layer);
    ev.Para3 = float(shape.graphic.kind);
    ev.Para4 = shape.geometry[0];
    ev.Para5 = shape.geometry[1];
    ev.Para6 = shape.geometry[2];
    ev.Para7 = shape.geometry[3];
    ev.FileName = EncodeShapeParameters(shape.graphic);
    ev.FileNameFrom = kDrawGraphicName;
    return ev;
}

bool DrawGraphicEventKind(const myeventinfo& event, int* kind) {
    // NaN has to be refused here, since it would pass both range comparisons below and reach the
    // conversion to int.
    if (!std::isfinite(event.Para3)) return false;
    // The fraction is cut before the range test: 4.9 becomes 4 and is accepted, -0.5 becomes zero
    // and counts as a line, and 5.0 is refused.
    const float whole = std::trunc(event.Para3);
    if (whole < float(GRAPHIC_LINE) || whole > float(GRAPHIC_REGULAR_POLYGON)) return false;
    if (kind != nullptr) *kind = int(whole);
    return true;
}

// The outputs are written only after every check has passed, and either may be null, so a caller
// can use this purely as a test.
bool DrawGraphicShapeFromEvent(const myeventinfo& event, int* layer, DrawGraphicShape* shape) {
    if (event.EventClass != PLUGIN_EVENT || event.FileNameFrom != kDrawGraphicName) return false;
    // Converting an out-of-range float to int is undefined, so this precedes both casts.
    // float(INT_MAX) rounds up to 2^31, which the strict comparison excludes.
    if (!IntRange(event.Para1) || !IntRange(event.Para3)) return false;
    DrawGraphicShape s{};
    const int kind = int(event.Para3);
    if (!DecodeShapeParameters(kind, event.FileName, &s.graphic)) return false;
    s.geometry[0] = event.Para4;
    s.geometry[1] = event.Para5;
    s.geometry[2] = event.Para6;
    s.geometry[3] = event.Para7;
    GRAPHIC_BUFFER_PLACE place;
    // Applies the same limits as a commit, so an event whose shape could not have been committed
    // is refused.
    if (!DrawGraphicShapePlace(s, &place) || !Fits(place)) return false;
    if (layer != nullptr) *layer = int(event.Para1);
    if (shape != nullptr) *shape = s;
    return true;
}

DrawGraphicCommitResult DrawGraphicCommitShape(CanvasHandle handle, int layer, const DrawGraphicShape& shape) {
    GRAPHIC_BUFFER_PLACE place;
    // A null canvas is reported before the shape is looked at, so an invalid shape with a null
    // handle also gives this result.
    if (handle == nullptr) return DRAWGRAPHIC_NOT_IMPORTED;
    if (!DrawGraphicShapeValid(shape)) return DRAWGRAPHIC_INVALID_SHAPE;
    // Sized before anything is allocated: pixels the library would refuse are never drawn.
    if (!DrawGraphicShapePlace(shape, &place) || !Fits(place)) return DRAWGRAPHIC_TOO_LARGE;

    IMAGE_BUFFER buffer;
    CGPoint origin{0.0f, 0.0f};
    if (DrawGraphicRasterise(shape, buffer, origin) != GRAPHIC_BUFFER_OK) return DRAWGRAPHIC_NOT_RASTERISED;
    // The origin holds whole pixels (the buffer's place), so the pixels land where they were drawn.
    const int imported = ZPD_LayerPaint_ImportImageData(handle, layer, buffer.pixels.get(), buffer.width, buffer.height,
                                                        int(origin.x), int(origin.y));
    // The refresh and the release of the pixels come before the import result is tested, so both
    // happen on failure too.
    ZPD_StartRefreshingActiveLayer(handle);
    DestroyImageBufferForDrawGraphic(buffer);
    // A marker without its import would make the next undo reverse the user's previous action.
    if (imported != 0) return DRAWGRAPHIC_NOT_IMPORTED;

    // Recorded after the import because the marker refers to the action just before it in the log.
    myeventinfo event = DrawGraphicMakeEvent(layer, shape);
    ZPD_RecordEvent(handle, &event);
    return DRAWGRAPHIC_COMMITTED;
}

// Draws nothing: the event is checked by decoding it, then recorded as it came rather than encoded
// afresh. A refused event leaves the log unchanged.
bool DrawGraphicReplayEvent(CanvasHandle handle, myeventinfo* event) {
    if (handle == nullptr || event == nullptr || !DrawGraphicShapeFromEvent(*event, nullptr, nullptr)) return false;
    ZPD_RecordEvent(handle, event);
    return true;
}
