// A shape as the shape tool commits it to a canvas and as its shape event (class 90) keeps it,
// and the two ways a shape reaches a document: committed by the user (rasterised, imported into
// a layer as one undoable stroke, then marked by its shape event) and replayed from a recorded
// shape event on a playback canvas.
//
// The shape event: EventClass 90; Para1 the layer that received the pixels; Para3 the kind;
// Para4-Para7 the geometry in the layer's coordinates (line: start x, y, end x, y; rectangle,
// ellipse, round rectangle: x, y, width, height; regular polygon: centre x, y, first vertex
// x, y); FileName the shape parameter string; FileNameFrom "DrawGraphic"; every other field 0.
#pragma once

#include "GraphicsToBuffer.h"
#include "kestrum/kestrum.h"

// The plug-in's name: its module's getName, and the FileNameFrom of every event it records.
constexpr const char kDrawGraphicName[] = "DrawGraphic";

struct DrawGraphicShape {
    GRAPHIC_STRUCT graphic;  // its kind says how the geometry reads
    float geometry[4];       // Para4-Para7 of the shape event
};

// What became of a commit.
enum DrawGraphicCommitResult {
    DRAWGRAPHIC_COMMITTED = 0,   // imported and recorded
    DRAWGRAPHIC_INVALID_SHAPE,   // see DrawGraphicShapeValid; nothing done
    DRAWGRAPHIC_TOO_LARGE,       // a side of its pixels beyond ZPD_IMPORT_MAX_SIDE; nothing done
    DRAWGRAPHIC_NOT_RASTERISED,  // the rasteriser failed (no memory); nothing done
    DRAWGRAPHIC_NOT_IMPORTED,    // the library refused the pixels; nothing recorded
};

// Whether a shape can be drawn: a kind from 0 to 4, finite geometry, an edge width (and a line
// width, corner radius) finite and not negative, and an edge count from 2 to 12.
bool DrawGraphicShapeValid(const DrawGraphicShape& shape);

// Where a valid shape's pixels lie in the layer; false when they lie beyond reach.
bool DrawGraphicShapePlace(const DrawGraphicShape& shape, GRAPHIC_BUFFER_PLACE* place);

// Rasterises a shape with its kind's rasteriser: the line, the rectangle and ellipse, the
// round rectangle or the regular polygon buffer (the buffer routines' result).
int DrawGraphicRasterise(const DrawGraphicShape& shape, IMAGE_BUFFER& buffer, CGPoint& origin);

// The shape event of a shape put into the layer.
myeventinfo DrawGraphicMakeEvent(int layer, const DrawGraphicShape& shape);

// The kind a shape event names in Para3, which picks the shape view that replays it: false when
// Para3 is not finite or its integer part is not a kind from 0 to 4.
bool DrawGraphicEventKind(const myeventinfo& event, int* kind);

// Reads a shape event back: false for an event that is not a whole, valid shape event of this
// plug-in (a kind outside 0-4, a layer or geometry that is not finite, a damaged parameter
// string, a shape that fails DrawGraphicShapeValid or whose pixels would exceed the library's
// import limit). Nothing is allocated for a damaged event.
bool DrawGraphicShapeFromEvent(const myeventinfo& event, int* layer, DrawGraphicShape* shape);

// Commits a shape to the layer of the canvas: checks it and the size of its pixels, rasterises
// it, imports the pixels (ZPD_LayerPaint_ImportImageData, the buffer's lower-left pixel at its
// place), refreshes the active layer, and records the shape event only when the import took
// the pixels, so that the event always follows the stroke it marks.
DrawGraphicCommitResult DrawGraphicCommitShape(CanvasHandle handle, int layer, const DrawGraphicShape& shape);

// Replays a recorded shape event on a playback canvas: records it again when it is a valid
// shape event, so that the document the replay builds holds it; false (nothing recorded) for a
// damaged one. The shape's pixels are not drawn again: the playback canvas has already copied
// them from the recorded document when it replayed the import the event follows, and drawing
// them once more would blend the shape's anti-aliased edge over itself.
bool DrawGraphicReplayEvent(CanvasHandle handle, myeventinfo* event);
