// The stored cells of a cell cache inside a cell range (see CellWalk.h).
#include "kestrum/store/CellWalk.h"

std::vector<STROKE_POS> StoredCellsInside(CCellBufferCache& cache, const CellRange& range) {
    STROKE_POSXY_MAP history;
    cache.GetMaxStrokesInfo(history);
    std::vector<STROKE_POS> cells;
    for (const auto& e : history)
        if (range.Contains(e.first.posX, e.first.posY))
            cells.push_back(STROKE_POS{e.second, e.first.posX, e.first.posY});
    return cells;
}
