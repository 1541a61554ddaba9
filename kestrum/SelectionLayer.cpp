/*
 * Draws the cells of a selection mask through CPaintLayer and sorts each cell's bytes, before they
 * are drawn, into one of three maps: all 0, all 255, or anything else. GetCellClass and bEffect
 * answer from those maps without reading a cell again, so they know only the cells that have
 * passed through UpdateCell or UpdateCellToDisplay.
 */
#include "kestrum/SelectionLayer.h"

#include <cstring>

#include "kestrum/store/CellGeometry.h"
#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"

namespace {

struct ConstantCells {
    unsigned char empty[CELL_BYTES];
    unsigned char full[CELL_BYTES];
    ConstantCells() {
        std::memset(empty, 0, sizeof(empty));
        std::memset(full, 255, sizeof(full));
    }
};

// Built on the first call and kept until the program ends, so the pointers EmptyCell and FullCell
// hand out stay valid.
const ConstantCells& Constants() {
    static const ConstantCells cells;
    return cells;
}

// The opacity of UpdateCellToFBO: 92 of 255.
const float kFaintOpacity = 92.0f / 255.0f;

}  // namespace

const unsigned char* CSelectionLayer::EmptyCell() { return Constants().empty; }
const unsigned char* CSelectionLayer::FullCell() { return Constants().full; }

CSelectionLayer::CSelectionLayer(qv_layer_info* row, ZP_RECT view, CDatabase* db, LAYER_REFRESH_CALLBACK callback,
                                 void* user, int stroke)
    : CPaintLayer(row, view, db, callback, user, stroke),
      m_pRidgeFilter(std::make_unique<CImageFilter>(0, IMAGE_ALGORITHM_RIDGE)) {}

CSelectionLayer::~CSelectionLayer() {
    // The refresh thread draws nothing itself, but it must be gone before the maps are.
    CancelRefreshing();
}

// Erasing the key from all three maps first keeps a cell in at most one of them; a partial cell
// that is wiped then stops counting in bEffect. The comparison covers the whole cell, so a single
// differing byte makes it partial.
void CSelectionLayer::Classify(int cellX, int cellY, const unsigned char* cell) {
    const STROKE_POSXY key{cellX, cellY};
    m_clearCells.erase(key);
    m_partialCells.erase(key);
    m_setCells.erase(key);
    if (std::memcmp(cell, EmptyCell(), CELL_BYTES) == 0)
        m_clearCells[key] = m_nCurrentStroke;
    else if (std::memcmp(cell, FullCell(), CELL_BYTES) == 0)
        m_setCells[key] = m_nCurrentStroke;
    else
        m_partialCells[key] = m_nCurrentStroke;
}

int CSelectionLayer::GetCellClass(int cellX, int cellY) const {
    const STROKE_POSXY key{cellX, cellY};
    if (m_clearCells.count(key)) return 0;
    if (m_partialCells.count(key)) return 1;
    if (m_setCells.count(key)) return 2;
    return -1;
}

// A null cell has no bytes to compare and leaves its class as it was.
int CSelectionLayer::UpdateCell(CDisplayTexture* texture, int cellX, int cellY, unsigned char* cell, bool over) {
    if (cell != nullptr) Classify(cellX, cellY, cell);
    m_nAlpha = kMaskAlpha;
    return CPaintLayer::UpdateCell(texture, cellX, cellY, cell, over);
}

// An unreadable cell returns -1 with the maps untouched; a null texture still classifies. The base
// method is called by name, past the override above, so that the cell is not classified twice.
int CSelectionLayer::UpdateCellToDisplay(CDisplayTexture* texture, int cellX, int cellY, bool over) {
    unsigned char cell[CELL_BYTES];
    if (!ReadCell(cellX, cellY, cell)) return -1;
    Classify(cellX, cellY, cell);
    m_nAlpha = kMaskAlpha;
    if (texture != nullptr) CPaintLayer::UpdateCell(texture, cellX, cellY, cell, over);
    return 0;
}

bool CSelectionLayer::bEffect() const { return (!m_partialCells.empty() || !m_setCells.empty()) && m_bVisible != 0; }

int CSelectionLayer::UpdateCellToFBO(CDisplayTexture* texture, int cellX, int cellY, CTexture2D* tex64, ZP_RECT view,
                                     bool over) {
    if (texture == nullptr || tex64 == nullptr || m_bVisible == 0) return 0;
    if (view.width <= 0 || view.height <= 0) return 0;
    const QV_RECT r = CellRectInTarget(cellX, cellY, m_nOffsetX, m_nOffsetY, view, texture->GetValidWidth(),
                                       texture->GetValidHeight());
    // 92/255 is about 0.36. The opacity goes back to 1 after the draw because tex64 is the
    // caller's.
    tex64->SetImageFilter(nullptr, kFaintOpacity);
    texture->UpdateTextureToFBOInRect(tex64, r.x, r.y, r.width, r.height, 1.0f, 1.0f, over);
    tex64->SetImageFilter(nullptr, 1.0f);
    return 0;
}
