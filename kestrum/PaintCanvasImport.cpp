// Pixels in and out of the document without brushes: the bound rectangle of the drawing, the
// export of the whole drawing (background and visible layers) into one RGBA8 image, tiled at
// full size or scaled down, the copy of one layer, the import of a picture into a layer as one
// recorded stroke, and direct access to single cells.
//
// Exports render through the same machinery as the screen: the view is moved over the drawing
// patch by patch, each patch is rendered synchronously into the active texture and read back.
// The view is restored and a full refresh started afterwards, so the screen repaints as before.
#include "kestrum/PaintCanvas.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kestrum/common/CanvasLimits.h"
#include "kestrum/ImageLayer.h"
#include "kestrum/MovingBackgroundTexture.h"
#include "kestrum/PaintLayer.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"

namespace {

typedef long long i64;

// Largest side of a picture imported in one call; larger ones would tie up gigabytes of cells.
const int kMaxImportSide = ZPD_IMPORT_MAX_SIDE;
// The cells of the canvas coordinate range, on either side of the origin.
const i64 kCellLimit = kCanvasCoordinateLimit / CELL_SIZE;
// Largest block of cells filled in one call, across and down.
const int kMaxCellsAcross = kMaxImportSide / CELL_SIZE;

bool CoordinateInRange(i64 v) { return v >= -kCanvasCoordinateLimit && v <= kCanvasCoordinateLimit; }
bool CellInRange(i64 v) { return v >= -kCellLimit && v <= kCellLimit; }

// The cells of a bound rectangle, converted by integer division truncated toward zero (so -100
// gives -1), as the export tiling counts them.
struct BoundCells {
    i64 x0, y0, x1, y1;
};

BoundCells CellsOf(const ZP_RECT& b) {
    return BoundCells{i64(b.x) / CELL_SIZE, i64(b.y) / CELL_SIZE, (i64(b.x) + b.width) / CELL_SIZE,
                      (i64(b.y) + b.height) / CELL_SIZE};
}

bool CellsInRange(const BoundCells& c) {
    return CellInRange(c.x0 - 1) && CellInRange(c.y0 - 1) && CellInRange(c.x1 + 1) && CellInRange(c.y1 + 1);
}

// Copies rows of a read-back patch (bottom row first, patchW pixels a row) into out (top row
// first, stride outW) at (dstX, dstY), flipped, clipped to outW x outH.
void CopyPatchFlipped(const unsigned char* patch, int patchW, int patchH, unsigned char* out, i64 outW, i64 outH,
                      i64 dstX, i64 dstY) {
    const i64 copyW = std::min<i64>(patchW, outW - dstX);
    const i64 copyH = std::min<i64>(patchH, outH - dstY);
    if (copyW <= 0 || copyH <= 0 || dstX < 0 || dstY < 0) return;
    for (i64 r = 0; r < copyH; ++r) {
        const unsigned char* src = patch + size_t(patchH - 1 - r) * size_t(patchW) * 4;
        unsigned char* dst = out + (size_t(dstY + r) * size_t(outW) + size_t(dstX)) * 4;
        std::memcpy(dst, src, size_t(copyW) * 4);
    }
}

}  // namespace

// ---- bound rectangle ---------------------------------------------------------------------------

ZP_RECT CPaintCanvas::GetBoundRect(int id) {
    if (id != -1) {
        CVirtualLayer* layer = GetLayerFromLayerID(id);
        return layer != nullptr ? layer->GetBoundRect() : ZP_RECT{0, 0, 0, 0};
    }
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto& layer : m_vecLayers) {
        if (layer->IsSelectionMask()) continue;
        const ZP_RECT r = layer->GetBoundRect();
        const float x0 = float(r.x), y0 = float(r.y);
        const float x1 = float(r.x) + float(r.width), y1 = float(r.y) + float(r.height);
        if (!any) {
            minX = x0, minY = y0, maxX = x1, maxY = y1;
            any = true;
            continue;
        }
        minX = std::min(minX, x0);
        minY = std::min(minY, y0);
        maxX = std::max(maxX, x1);
        maxY = std::max(maxY, y1);
    }
    if (!any) return ZP_RECT{0, 0, 0, 0};
    return ZP_RECT{int(minX), int(minY), int(maxX - minX), int(maxY - minY)};
}

// ---- export ------------------------------------------------------------------------------------

void CPaintCanvas::RenderExportPatch(ZP_RECT view, unsigned char* readback) {
    MoivingToPos(view);
    m_pActiveTexture->ClearFBO(0, 0, 0, 0, nullptr);
    m_pBackground->DisplayToFBOTexture(m_pActiveTexture.get());
    WaitRefreshed(m_pActiveTexture.get());
    m_pActiveTexture->GetPixelData(readback, nullptr);
}

int CPaintCanvas::GetExprotImageCount(int& columns, int& rows, int tileWidth, int tileHeight) {
    columns = rows = 0;
    // A tile narrower than one cell holds no cell at all (and a zero one would divide by zero).
    if (tileWidth < CELL_SIZE || tileHeight < CELL_SIZE) return ZPD_ERR_BAD_ARGUMENT;
    const BoundCells b = CellsOf(GetBoundRect(-1));
    columns = int(((b.x1 - b.x0) * CELL_SIZE + tileWidth + 191) / tileWidth);
    rows = int(((b.y1 - b.y0) * CELL_SIZE + tileHeight + 191) / tileHeight);
    return 0;
}

int CPaintCanvas::ExportToImageBuf(unsigned char* out, int column, int row, int* width, int* height, int tileWidth,
                                   int tileHeight) {
    if (width) *width = 0;
    if (height) *height = 0;
    const int Dw = m_nDisplayWidth, Dh = m_nDisplayHeight;
    if (out == nullptr || width == nullptr || height == nullptr || column < 0 || row < 0 || tileWidth < CELL_SIZE ||
        tileHeight < CELL_SIZE || Dw < CELL_SIZE || Dh < CELL_SIZE)
        return ZPD_ERR_BAD_ARGUMENT;
    const BoundCells b = CellsOf(GetBoundRect(-1));
    if (!CellsInRange(b)) return ZPD_ERR_BAD_ARGUMENT;
    const i64 c = tileWidth, d = tileHeight;
    const i64 xs = b.x0 + (column * c) / CELL_SIZE - 1;
    const i64 xe = std::min(b.x1 + 1, b.x0 + (column * c) / CELL_SIZE + c / CELL_SIZE - 2);
    const i64 ys = b.y0 + (row * d) / CELL_SIZE - 1;
    const i64 ye = std::min(b.y1 + 1, b.y0 + (row * d) / CELL_SIZE + d / CELL_SIZE - 2);
    if (xe < xs || ye < ys) return ZPD_ERR_BAD_ARGUMENT;  // a tile beyond the drawing
    const i64 ow = (xe - xs) * CELL_SIZE + CELL_SIZE;
    const i64 oh = (ye - ys) * CELL_SIZE + CELL_SIZE;

    const ZP_RECT saved = m_rectView;
    std::vector<unsigned char> readback(size_t(Dw) * size_t(Dh) * 4);
    const i64 stepX = Dw / CELL_SIZE, stepY = Dh / CELL_SIZE;
    for (i64 cy = ys; cy <= ye; cy += stepY) {
        for (i64 cx = xs; cx <= xe; cx += stepX) {
            RenderExportPatch(ZP_RECT{int(cx * CELL_SIZE), int(cy * CELL_SIZE), Dw, Dh}, readback.data());
            // The last band and column are clipped to the tile: the patches are display-sized.
            CopyPatchFlipped(readback.data(), Dw, Dh, out, ow, oh, (cx - xs) * CELL_SIZE, (cy - ys) * CELL_SIZE);
        }
    }
    *width = int(ow);
    *height = int(oh);
    MoivingToPos(saved);
    StartRefreshing(false);
    return 0;
}

int CPaintCanvas::ExportAllToImageBuf(unsigned char* out, int* width, int* height) {
    if (out == nullptr || width == nullptr || height == nullptr) return ZPD_ERR_BAD_ARGUMENT;
    const int W0 = *width, H0 = *height;
    const int Dw = m_nDisplayWidth, Dh = m_nDisplayHeight;
    // The output is square and a whole number of display sizes on each side.
    if (Dw < CELL_SIZE || Dh < CELL_SIZE || W0 <= 0 || H0 <= 0 || (W0 % Dw) != 0 || (H0 % Dh) != 0 || W0 != H0)
        return ZPD_ERR_BAD_ARGUMENT;
    const BoundCells b = CellsOf(GetBoundRect(-1));
    if (!CellsInRange(b)) return ZPD_ERR_BAD_ARGUMENT;
    const i64 x0 = b.x0 - 1, y0 = b.y0 - 1, x1 = b.x1 + 1, y1 = b.y1 + 1;
    const i64 cw = x1 - x0, ch = y1 - y0;
    const i64 k = W0 / Dw;

    if (ch < i64(Dh) * k / CELL_SIZE && cw < k * Dw / CELL_SIZE)
        return ExportToImageBuf(out, 0, 0, width, height, W0, H0);

    // Scaled down: s x s cells go into each display-sized patch, the longer side filling k
    // display sizes.
    i64 s, R, C, ow, oh;
    if (ch > cw) {
        s = (k + ch) / k;
        R = k;
        C = (s + cw) / s;
        ow = (cw + 1) * Dw / s;
        oh = i64(Dh) * k;
    } else {
        s = (k + cw) / k;
        C = k;
        R = (s + ch) / s;
        ow = k * Dw;
        oh = (ch + 1) * Dh / s;
    }
    // With a display that is not square the patches could outgrow the caller's image.
    ow = std::min<i64>(ow, W0);
    oh = std::min<i64>(oh, H0);

    const ZP_RECT saved = m_rectView;
    std::vector<unsigned char> readback(size_t(Dw) * size_t(Dh) * 4);
    for (i64 i = 0; i < R; ++i) {
        for (i64 j = 0; j < C; ++j) {
            const ZP_RECT view{int((j * s + x0) * CELL_SIZE), int((i * s + y0) * CELL_SIZE), int(s * CELL_SIZE),
                               int(s * CELL_SIZE)};
            RenderExportPatch(view, readback.data());
            CopyPatchFlipped(readback.data(), Dw, Dh, out, ow, oh, j * Dw, i * Dh);
        }
    }
    MoivingToPos(saved);
    StartRefreshing(false);
    *width = int(ow);
    *height = int(oh);
    return 0;
}

int CPaintCanvas::ExportAllToImageBuf(unsigned char* out, int width, int height) {
    // It delivers the display's pixels as they are, so it serves only a 1024 x 1024 display.
    if (out == nullptr || width != 1024 || height != 1024 || m_nDisplayWidth != 1024 || m_nDisplayHeight != 1024)
        return ZPD_ERR_BAD_ARGUMENT;
    const BoundCells b = CellsOf(GetBoundRect(-1));
    if (!CellsInRange(b)) return ZPD_ERR_BAD_ARGUMENT;
    i64 x0 = b.x0 - 1, y0 = b.y0 - 1, x1 = b.x1 + 1, y1 = b.y1 + 1;
    // Squared by widening the shorter side around its centre.
    const i64 lenX = x1 - x0, lenY = y1 - y0;
    if (lenX > lenY) {
        y0 -= (lenX - lenY) / 2;
        y1 = y0 + lenX;
    } else if (lenY > lenX) {
        x0 -= (lenY - lenX) / 2;
        x1 = x0 + lenY;
    }
    const ZP_RECT saved = m_rectView;
    RenderExportPatch(ZP_RECT{int(x0 * CELL_SIZE), int(y0 * CELL_SIZE), int((x1 - x0) * CELL_SIZE + CELL_SIZE),
                              int((y1 - y0) * CELL_SIZE + CELL_SIZE)},
                      out);
    MoivingToPos(saved);
    StartRefreshing(false);
    return 0;
}

// ---- layer copies ------------------------------------------------------------------------------

int CPaintCanvas::Layer_CopyToImageBuf(int id, unsigned char* out, int* width, int* height) {
    if (m_pDatabase->GetMaxStroke(id) < 0) return ZPD_ERR_NO_LAYER;  // no stored cells
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    // This export alone tells a missing layer by -2 and a text layer by -3.
    if (layer == nullptr) return ZPD_ERR_WRONG_LAYER_TYPE;
    CPaintLayer* paint = layer->AsPaintLayer();
    if (paint == nullptr) return ZPD_ERR_TEXT_LAYER;
    if (out == nullptr || width == nullptr || height == nullptr) return ZPD_ERR_NO_LAYER;
    return paint->CopyToImageBuf(out, width, height);
}

int CPaintCanvas::PaintLayer_CopyToContinuousMemory(int id, ZP_RECT rect, unsigned char* out) {
    int status = 0;
    CPaintLayer* paint = PaintLayerOf(id, status);
    return paint != nullptr ? paint->CopyToContinuousMemory(rect, out) : status;
}

// ---- import ------------------------------------------------------------------------------------

bool CPaintCanvas::ImportPictureAcceptable(const unsigned char* rgba, int w, int h, int x, int y) {
    return rgba != nullptr && w > 0 && h > 0 && w <= kMaxImportSide && h <= kMaxImportSide && CoordinateInRange(x) &&
           CoordinateInRange(y) && CoordinateInRange(i64(x) + w) && CoordinateInRange(i64(y) + h);
}

std::unique_ptr<CDatabase::WholeRows> CPaintCanvas::ImportUnit(bool& refused) {
    refused = false;
    if (!m_bRecord) return nullptr;
    std::unique_ptr<CDatabase::WholeRows> unit = m_pDatabase->WholeRowsIfWritable();
    refused = unit == nullptr;
    return unit;
}

int CPaintCanvas::LayerPaint_ImportImageData(int id, const unsigned char* rgba, int width, int height, int x, int y) {
    int status = 0;
    CPaintLayer* target = PaintLayerOf(id, status);
    if (target == nullptr) return status;
    // Checked before anything is recorded: a refused picture leaves no trace in the history.
    if (!ImportPictureAcceptable(rgba, width, height, x, y)) return ZPD_ERR_NO_LAYER;
    bool refused = false;
    const std::unique_ptr<CDatabase::WholeRows> unit = ImportUnit(refused);
    if (refused) return ZPD_ERR_STORE_FAILED;
    return ImportInto(target, id, rgba, width, height, x, y);
}

int CPaintCanvas::ImportInto(CPaintLayer* target, int id, const unsigned char* rgba, int width, int height, int x,
                             int y) {
    // The stroke is opened on the layer strokes act on. The target writes its cells under this
    // stroke's number too, even when it is another layer: under its own older number they would
    // overwrite versions of an earlier stroke. With no such layer (a text layer is active) the
    // target carries the stroke itself, so that the import is still one undoable stroke.
    CVirtualLayer* active = GetRealActiveLayer();
    const bool openedByActive = active != nullptr && !active->IsTextLayer();
    if (openedByActive) {
        // (the import's unit holds whatever the store answers now: the stroke is opened as begun)
        OpenStroke(StrokeLayer(), active->GetLayerID());
        if (active != target) target->BeginOneStroke(m_nStrokeID);
    } else {
        OpenStroke(target, id);
    }

    const int result =
        target->ImportImageData(TextureFor(target), const_cast<unsigned char*>(rgba), width, height, x, y, m_nStrokeID);
    Log(LayerImportImageEvent{id, width, height, x, y});

    if (openedByActive) {
        if (active != target) EndLayerStroke(target);
        EndOneStroke();
    } else {
        CloseStroke(target, id);
    }
    // The active texture shows the active layer only: another layer's cells reach the screen
    // through a full refresh.
    if (target != active && m_nRefreshStatus == REFRESH_STATUS_IDLE) StartRefreshing(false);
    return result;
}

int CPaintCanvas::Layer_Add_ImageData(int order, const unsigned char* rgba, int width, int height, int x, int y) {
    // The picture must fit one texture, or the layer could never show it.
    if (!ImportPictureAcceptable(rgba, width, height, x, y) || !CZPImage::SizeAcceptable(width, height))
        return ZPD_ERR_NO_LAYER;
    if (!setPaintingStatus(PAINTING_STATUS_PAINTING)) return ZPD_ERR_STORE_FAILED;
    // The layer and its picture are one edit: refused before the layer is shown, or both kept.
    bool refused = false;
    const std::unique_ptr<CDatabase::WholeRows> unit = ImportUnit(refused);
    if (refused) return ZPD_ERR_STORE_FAILED;
    // The layer's rows (and the row of the layer it takes the active flag from) are held until the
    // picture's rows are in the unit's transaction, and written into it: committed with the
    // picture, or kept with it for a copy should its commit fail. Never on their own: the file
    // holds no layer without its picture.
    CDatabase::LayerRowsTransaction rows(m_pDatabase.get());
    const int id = Layer_Add(order, IMAGE_LAYER, -1, -1, -1);
    if (id < 0) return ZPD_ERR_NO_LAYER;
    Layer_SetLimited(id, ZP_RECT{x, y, width, height});
    setPaintingStatus(PAINTING_STATUS_PAINTING);
    int status = 0;
    CPaintLayer* target = PaintLayerOf(id, status);
    if (target == nullptr) return status;
    const int result = ImportInto(target, id, rgba, width, height, x, y);
    if (unit != nullptr) m_pDatabase->WaitFinfishSaving();
    return result;
}

// The layer that was active is set back by the stroke's own events; these set back the import's
// target when it was another layer.
int CPaintCanvas::UndoImportEvent(const myeventinfo& ev) {
    CPaintLayer* layer = ImportTargetToSetBack(ev);
    if (layer == nullptr) return 0;
    layer->UndoOneStroke(TextureFor(layer), ev.StrokeID - 1);
    StartRefreshing(false);
    return 0;
}

int CPaintCanvas::RedoImportEvent(const myeventinfo& ev) {
    CPaintLayer* layer = ImportTargetToSetBack(ev);
    if (layer == nullptr) return 0;
    ShowLayerAtStroke(layer, ev.StrokeID);
    StartRefreshing(false);
    return 0;
}

CPaintLayer* CPaintCanvas::ImportTargetToSetBack(const myeventinfo& ev) {
    CVirtualLayer* layer = GetLayerFromLayerID(DecodeEvent<LayerImportImageEvent>(ev).layerID);
    if (layer == nullptr || layer == GetRealActiveLayer()) return nullptr;
    return layer->AsPaintLayer();
}

void CPaintCanvas::ShowLayerAtStroke(CPaintLayer* layer, int stroke) {
    if (layer->IsSelectionMask())
        layer->UndoOneStroke(m_pMaskTexture.get(), stroke);
    else
        layer->RedoOneStroke(m_pActiveTexture.get(), stroke);
}

// ---- cell access -------------------------------------------------------------------------------

CPaintLayer* CPaintCanvas::PaintLayerOf(int id, int& status) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    CPaintLayer* paint = layer != nullptr ? layer->AsPaintLayer() : nullptr;
    status = paint != nullptr ? 0 : layer == nullptr ? ZPD_ERR_NO_LAYER : ZPD_ERR_WRONG_LAYER_TYPE;
    return paint;
}

int CPaintCanvas::SetCellsColor(int id, int cellX, int cellY, unsigned colour, int nx, int ny) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    // Paint layers of type 0 only.
    CPaintLayer* paint = layer->AsPaintLayer();
    if (paint == nullptr || layer->GetLayerType() != PAINT_LAYER) return ZPD_ERR_WRONG_LAYER_TYPE;
    if (nx < 0 || ny < 0 || nx > kMaxCellsAcross || ny > kMaxCellsAcross || !CellInRange(cellX) ||
        !CellInRange(cellY) || !CellInRange(i64(cellX) + nx) || !CellInRange(i64(cellY) + ny))
        return ZPD_ERR_NO_LAYER;
    if (layer == GetRealActiveLayer()) {
        paint->SetCellsColor(m_pActiveTexture.get(), cellX, cellY, colour, nx, ny);
    } else {
        paint->SetCellsColor(nullptr, cellX, cellY, colour, nx, ny);
        StartRefreshing(false);
    }
    return 0;
}

unsigned char* CPaintCanvas::Layer_GetCellBuffer(int id, int cellX, int cellY, int flag) {
    int status = 0;
    CPaintLayer* paint = PaintLayerOf(id, status);
    if (paint == nullptr || !CellInRange(cellX) || !CellInRange(cellY)) return nullptr;
    return paint->GetCellBuffer(cellX, cellY, flag);
}

int CPaintCanvas::Layer_UpdateCell(int id, int cellX, int cellY, bool over) {
    int status = 0;
    CPaintLayer* paint = PaintLayerOf(id, status);
    if (paint == nullptr) return status;
    if (!CellInRange(cellX) || !CellInRange(cellY)) return ZPD_ERR_NO_LAYER;
    return paint->UpdateCellToDisplay(TextureFor(paint), cellX, cellY, over);
}

int CPaintCanvas::Layer_SaveCellInfo(int id, int cellX, int cellY) {
    int status = 0;
    CPaintLayer* paint = PaintLayerOf(id, status);
    if (paint == nullptr) return status;
    if (!CellInRange(cellX) || !CellInRange(cellY)) return ZPD_ERR_NO_LAYER;
    return paint->SaveCellInfo(cellX, cellY);
}
