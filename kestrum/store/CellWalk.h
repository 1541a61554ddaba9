// The walk over the newest stored version of every cell of a cell cache inside a cell range,
// which a layer's refresh thread, its exports, the image layer's picture and the moving
// display texture share.
#pragma once

#include <type_traits>
#include <utility>
#include <vector>

#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/CellGeometry.h"

// The stored cells of the cache inside range, each with the version the cache's history map
// names for it, in the map's order (row by row, then column by column).
std::vector<STROKE_POS> StoredCellsInside(CCellBufferCache& cache, const CellRange& range);

struct NeverStopWalk {
    bool operator()() const { return false; }
};
struct PassOverUnreadableCell {
    void operator()(int, int) const {}
};

// Calls visit(cx, cy, cell) with a copy of the version named for each of the stored cells (as
// StoredCellsInside gives them), in their order. A cell whose version cannot be read is passed
// over after unreadable(cx, cy). stop() is asked before each cell, and visit may return false:
// either ends the walk, which then returns false (true when it went through).
template <class Visit, class Stop = NeverStopWalk, class Unreadable = PassOverUnreadableCell>
bool ForEachNewestCell(CCellBufferCache& cache, const std::vector<STROKE_POS>& stored, Visit&& visit,
                       Stop&& stop = Stop(), Unreadable&& unreadable = Unreadable()) {
    unsigned char cell[CELL_BYTES];
    for (const STROKE_POS& c : stored) {
        if (stop()) return false;
        if (cache.GetCellBuffer(c.posX, c.posY, c.StrokeID, cell) != 0) {
            unreadable(c.posX, c.posY);
            continue;
        }
        if constexpr (std::is_void_v<decltype(visit(c.posX, c.posY, cell))>) {
            visit(c.posX, c.posY, cell);
        } else {
            if (!visit(c.posX, c.posY, cell)) return false;
        }
    }
    return true;
}

// The same over the newest version of each stored cell of the cache inside range.
template <class Visit, class Stop = NeverStopWalk, class Unreadable = PassOverUnreadableCell>
bool ForEachNewestCell(CCellBufferCache& cache, const CellRange& range, Visit&& visit, Stop&& stop = Stop(),
                       Unreadable&& unreadable = Unreadable()) {
    return ForEachNewestCell(cache, StoredCellsInside(cache, range), std::forward<Visit>(visit),
                             std::forward<Stop>(stop), std::forward<Unreadable>(unreadable));
}
