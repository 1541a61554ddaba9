// Arithmetic between pixels and 64 x 64 cells that the layers and the moving display texture
// share: which cells a pixel span or a view touches, where a cell lands in a render target,
// and copying a cell's part of an image rectangle.
//
// Cell (cx, cy) covers the pixels [64 cx, 64 cx + 64) x [64 cy, 64 cy + 64). The sums are made
// in 64 bits, so that no coordinate a document or a host hands in can overflow them.
#pragma once

#include <cstdint>

#include "kestrum/store/Database.h"
#include "kestrum/common/Geometry.h"

// An inclusive range of cell columns x0..x1 and rows y0..y1 (empty when x1 < x0 or y1 < y0).
struct CellRange {
    int64_t x0, y0, x1, y1;
    bool Contains(int64_t cx, int64_t cy) const { return cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1; }
};

// Floor and ceiling of v / 64.
inline int64_t CellFloor(int64_t v) { return v >= 0 ? v / CELL_SIZE : -((-v + CELL_SIZE - 1) / CELL_SIZE); }
inline int64_t CellCeil(int64_t v) { return -CellFloor(-v); }

// The cells a pixel rectangle touches: columns floor(x / 64) to ceil((x + w) / 64) - 1, and rows
// likewise (an empty rectangle touches none).
inline CellRange CellsTouchedBy(const ZP_RECT& r) {
    return CellRange{CellFloor(r.x), CellFloor(r.y), CellCeil(int64_t(r.x) + r.width) - 1,
                     CellCeil(int64_t(r.y) + r.height) - 1};
}

// The cell rectangle of a view for a layer at an offset, with a margin of about one cell on each
// side: x = (view.x - offsetX - 63) / 64 and y likewise, width = (view.width + 65) / 64 + 1 and
// height likewise, every division truncated toward zero. Its cells run from x to x + width and
// from y to y + height, both ends included (CellRangeOf).
inline ZP_RECT CellRectOfView(const ZP_RECT& view, int offsetX, int offsetY) {
    return ZP_RECT{int((int64_t(view.x) - offsetX - 63) / CELL_SIZE), int((int64_t(view.y) - offsetY - 63) / CELL_SIZE),
                   int((int64_t(view.width) + 65) / CELL_SIZE + 1), int((int64_t(view.height) + 65) / CELL_SIZE + 1)};
}

// The cells of a cell rectangle as CellRectOfView gives it: x to x + width, y to y + height.
inline CellRange CellRangeOf(const ZP_RECT& cells) {
    return CellRange{cells.x, cells.y, int64_t(cells.x) + cells.width, int64_t(cells.y) + cells.height};
}

// Where cell (cx, cy) of a layer at an offset lands in a render target of W x H pixels that shows
// view: ((64 cx + offsetX - view.x) W / view.width, likewise for y, 64 W / view.width, 64 H /
// view.height), the products in integers and the divisions in floats. The view must have an area.
inline QV_RECT CellRectInTarget(int cx, int cy, int offsetX, int offsetY, const ZP_RECT& view, int64_t W, int64_t H) {
    return QVRectMake(float((int64_t(CELL_SIZE) * cx + offsetX - view.x) * W) / float(view.width),
                      float((int64_t(CELL_SIZE) * cy + offsetY - view.y) * H) / float(view.height),
                      float(CELL_SIZE * W) / float(view.width), float(CELL_SIZE * H) / float(view.height));
}

// Copies the part of cell (cx, cy) inside the rectangle r into an image of iw x ih pixels placed
// with its top-left at (r.x, r.y), whose first row in memory is the rectangle's row of largest y:
// pixel (X, Y) goes to column X - r.x and row (r.y + ih - 1) - Y. Pixels that fall outside the
// image are left out.
void CopyCellIntoImage(int cx, int cy, const unsigned char* cell, const ZP_RECT& r, unsigned char* image, int iw,
                       int ih);
