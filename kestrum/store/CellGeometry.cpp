// Copying a cell's part of an image rectangle (see CellGeometry.h).
#include "kestrum/store/CellGeometry.h"

#include <algorithm>
#include <cstring>

// Clips columns once to the cell, rectangle and image width, then copies row by row at 4 bytes a
// pixel, turning the cell's smallest-y-first rows upside down.
void CopyCellIntoImage(int cx, int cy, const unsigned char* cell, const ZP_RECT& r, unsigned char* image, int iw,
                       int ih) {
    const int64_t X0 = std::max<int64_t>(r.x, int64_t(CELL_SIZE) * cx);
    const int64_t X1 =
        std::min<int64_t>({int64_t(r.x) + r.width, int64_t(CELL_SIZE) * cx + CELL_SIZE, int64_t(r.x) + iw});
    const int64_t Y0 = std::max<int64_t>(r.y, int64_t(CELL_SIZE) * cy);
    const int64_t Y1 = std::min<int64_t>(int64_t(r.y) + r.height, int64_t(CELL_SIZE) * cy + CELL_SIZE);
    // A negative width cast to size_t would give memcpy a huge length; an empty Y span merely
    // skips the loop.
    if (X0 >= X1) return;
    for (int64_t Y = Y0; Y < Y1; ++Y) {
        const int64_t row = int64_t(r.y) + ih - 1 - Y;
        // With r.y = 10 and ih = 4, Y = 13 gives row 0 and Y = 14 gives -1.
        if (row < 0 || row >= ih) continue;
        unsigned char* dst = image + (size_t(row) * size_t(iw) + size_t(X0 - r.x)) * 4;
        const unsigned char* src =
            cell + ((Y - int64_t(CELL_SIZE) * cy) * CELL_SIZE + (X0 - int64_t(CELL_SIZE) * cx)) * 4;
        std::memcpy(dst, src, size_t(X1 - X0) * 4);
    }
}
