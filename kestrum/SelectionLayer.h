// The selection mask of a canvas (layer type 3): a paint layer whose alpha channel is the
// selection, 0 outside and 255 fully inside. It keeps a running classification of the cells it
// has drawn (all clear, partial, all set) so that other layers can ask cheaply whether a
// selection is in force, draws every cell at a fixed opacity, and owns the Ridge filter through
// which the canvas shows it.
#pragma once

#include "kestrum/PaintLayer.h"

class CSelectionLayer : public CPaintLayer {
public:
    CSelectionLayer(qv_layer_info* row, ZP_RECT view, CDatabase* db, LAYER_REFRESH_CALLBACK callback, void* user,
                    int stroke);
    ~CSelectionLayer() override;

    CSelectionLayer* AsSelectionLayer() override { return this; }
    int UpdateCell(CDisplayTexture* texture, int cellX, int cellY, unsigned char* cell, bool over) override;
    int UpdateCellToDisplay(CDisplayTexture* texture, int cellX, int cellY, bool over) override;
    // True while some drawn cell is partly or fully selected and the mask is visible.
    bool bEffect() const;
    // Draws a 64 x 64 texture at the cell's place, faintly, with the default filter.
    int UpdateCellToFBO(CDisplayTexture* texture, int cellX, int cellY, CTexture2D* tex64, ZP_RECT view, bool over);

    CImageFilter* GetRidgeFilter() const { return m_pRidgeFilter.get(); }
    // Where a cell currently stands: 0 clear, 1 partial, 2 set, -1 not drawn since construction.
    int GetCellClass(int cellX, int cellY) const;

    // Constant cells of all 0 bytes and all 255 bytes.
    static const unsigned char* EmptyCell();
    static const unsigned char* FullCell();

    // The fixed opacity every cell of the mask is drawn with.
    static constexpr int kMaskAlpha = 192;

private:
    void Classify(int cellX, int cellY, const unsigned char* cell);

    std::unique_ptr<CImageFilter> m_pRidgeFilter;
    STROKE_POSXY_MAP m_clearCells;
    STROKE_POSXY_MAP m_partialCells;
    STROKE_POSXY_MAP m_setCells;
};
