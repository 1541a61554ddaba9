#include "kestrum/PaintLayer.h"
#include "kestrum/common/LockRules.h"

#include "kestrum/common/Check.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <pthread.h>

#include "kestrum/common/CanvasLimits.h"
#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/CellGeometry.h"
#include "kestrum/store/CellWalk.h"
#include "kestrum/SelectionLayer.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/CellBatch.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"
#include "zarvolib/zarvoapi.h"

namespace {

const int kQueuePause = 256;
// How often a producer waiting at a hand-over looks at the queue itself.
const std::chrono::milliseconds kHandOverLook(10);
const int kRowBytes = CELL_SIZE * 4;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

unsigned long ThreadTag() { return static_cast<unsigned long>(pthread_self()); }

}  // namespace

CPaintLayer::CPaintLayer(qv_layer_info* row, ZP_RECT view, CDatabase* db, LAYER_REFRESH_CALLBACK callback, void* user,
                         int stroke)
    : CVirtualLayer(row, view, db, callback, user, stroke),
      m_pBrushCanvas(nullptr),
      m_nCurrentStroke(0),
      m_bRefreshStarted(false),
      m_nExited(1),
      m_nCancel(0),
      m_bStrokeMasked(false),
      m_pCellBatch(nullptr),
      m_pCellBatchOwner(nullptr),
      m_nCellDrawDepth(0),
      m_bInStrokePoint(false) {
    m_nStatus = LAYER_STATUS_IDLE;
    m_nPreviousStatus = LAYER_STATUS_IDLE;
    if (stroke == -1 && m_pDatabase != nullptr) stroke = m_pDatabase->GetMaxStroke(m_nLayerID);
    m_nCurrentStroke = stroke;
    m_pCellCache = std::make_unique<CCellBufferCache>(m_pDatabase, m_nLayerID, stroke, 256, 0, 0);
}

PAINT_CANVAS* CPaintLayer::BrushCanvas() {
    if (m_pBrushCanvas == nullptr) {
        m_pBrushCanvas = ZP_CreateCanvas();
        ZP_SetContext(m_pBrushCanvas, m_pCellCache.get());
    }
    return m_pBrushCanvas;
}

CPaintLayer::~CPaintLayer() {
    CPaintLayer::CancelRefreshing();
    ZP_DestroyCanvas(m_pBrushCanvas);
    ReleaseCellBatch();
    m_queue.clear();
}

// ---- state --------------------------------------------------------------------------------------

ZP_RECT CPaintLayer::GetBoundRect() {
    if (m_rectLimit.width != 0 && m_rectLimit.height != 0)
        return ZP_RECT{m_rectLimit.x + m_nOffsetX, m_rectLimit.y + m_nOffsetY, m_rectLimit.width, m_rectLimit.height};
    // The cells the layer has at the history point it shows: versions of strokes undone since
    // are none of its pixels. A layer without any has no bound of its own.
    STROKE_POSXY_MAP cells;
    if (m_pDatabase != nullptr) m_pCellCache->GetMaxStrokesInfo(cells);
    if (cells.empty()) return ZP_RECT{m_nOffsetX, m_nOffsetY, CELL_SIZE, CELL_SIZE};
    int minX = cells.begin()->first.posX, minY = cells.begin()->first.posY, maxX = minX, maxY = minY;
    for (const auto& e : cells) {
        minX = std::min(minX, e.first.posX);
        minY = std::min(minY, e.first.posY);
        maxX = std::max(maxX, e.first.posX);
        maxY = std::max(maxY, e.first.posY);
    }
    return CellBoundToCanvas(minX, minY, maxX, maxY, m_nOffsetX, m_nOffsetY);
}

ZP_RECT CPaintLayer::CellBoundToCanvas(int minX, int minY, int maxX, int maxY, int offsetX, int offsetY) {
    // In 64 bits and held to the canvas range: stored cell positions may be anything.
    const int x0 = ClampCanvasCoordinate(int64_t(CELL_SIZE) * minX + offsetX);
    const int y0 = ClampCanvasCoordinate(int64_t(CELL_SIZE) * minY + offsetY);
    const int x1 = ClampCanvasCoordinate(int64_t(CELL_SIZE) * maxX + CELL_SIZE + offsetX);
    const int y1 = ClampCanvasCoordinate(int64_t(CELL_SIZE) * maxY + CELL_SIZE + offsetY);
    return ZP_RECT{x0, y0, x1 - x0, y1 - y0};
}

int CPaintLayer::SetViewPos(ZP_RECT view) {
    SetRequestedView(view);
    SetNeedRefresh();
    m_pCellCache->SetCacheCenter((view.x + view.width / 2) / CELL_SIZE, (view.y + view.height / 2) / CELL_SIZE);
    return 0;
}

int CPaintLayer::SetNeedRefresh() {
    m_nStatus = LAYER_STATUS_NEED_REFRESH;
    return 0;
}

int CPaintLayer::DrawingTempSignToTexture(CDisplayTexture*) { return 0; }

bool CPaintLayer::MaskInEffect() const {
    return m_pMask != nullptr && static_cast<const CVirtualLayer*>(m_pMask) != this && m_pMask->bEffect();
}

// ---- cells --------------------------------------------------------------------------------------

bool CPaintLayer::ReadCell(int cellX, int cellY, unsigned char* out) {
    if (m_pCellCache->GetCellMaxStroke(cellX, cellY) == -1) return false;
    // A copy made under the cache's lock: a refresh thread of this layer may drop the cache's
    // buffers when it ends.
    return m_pCellCache->GetCellBuffer(cellX, cellY, -1, out) == 0;
}

unsigned char* CPaintLayer::GetCellBuffer(int cellX, int cellY, int readOnly) {
    if (readOnly && m_pCellCache->GetCellMaxStroke(cellX, cellY) == -1) return nullptr;
    return ZPD_GetTileMemory(m_pCellCache.get(), cellX, cellY, readOnly);
}

void CPaintLayer::QueueCell(int cellX, int cellY, unsigned char* cell) {
    if (m_bRecord && m_pDatabase != nullptr)
        m_pDatabase->SaveCellInfo(cell, cellX, cellY, m_nCurrentStroke, m_nLayerID);
}

int CPaintLayer::SaveCellInfo(int cellX, int cellY) {
    unsigned char cell[CELL_BYTES];
    if (!ReadCell(cellX, cellY, cell)) return -1;
    QueueCell(cellX, cellY, cell);
    return 0;
}

int CPaintLayer::UpdateCell(CDisplayTexture* texture, int cellX, int cellY, unsigned char* cell, bool over) {
    if (texture == nullptr || cell == nullptr) return 0;
    const ZP_RECT view = m_nStatus == LAYER_STATUS_IDLE ? m_rectShownView : GetRequestedView();
    if (view.width <= 0 || view.height <= 0) return 0;

    const long long W = texture->GetValidWidth();
    const long long H = texture->GetValidHeight();
    const QV_RECT targetRect = CellRectInTarget(cellX, cellY, m_nOffsetX, m_nOffsetY, view, W, H);
    int thumbW = 0, thumbH = 0;
    GetThumbSize(thumbW, thumbH);
    const float sx = float(W) / float(thumbW);
    const float sy = float(H) / float(thumbH);
    const QV_RECT thumbRect =
        QVRectMake(targetRect.x / sx, targetRect.y / sy, targetRect.width / sx, targetRect.height / sy);

    // The batch draws through the same filter at the same opacity; a filter that reads texture
    // positions is drawn at once, after everything collected before it.
    CImageFilter* filter = FirstFilter();
    const float opacity = m_nAlpha / 255.0f;
    // Cells of a refresh blended over the layers below them, and the stroke's tail shown for
    // display only, leave the thumbnail as it is.
    const bool thumbnail = !m_bDrawingCellsOver && !m_bDrawingTail;
    if (m_nCellDrawDepth > 0 && CCellBatch::CanDrawWithFilter(filter)) {
        // The stroke's thumbnail cells are drawn later with the default filter at full opacity.
        if (thumbnail && m_bInStrokePoint && !over && filter == nullptr && m_nAlpha == 255) {
            AddStrokeThumbCell(cellX, cellY, cell, thumbRect);
        } else if (thumbnail) {
            FlushStrokeThumbnail();
            AddPending(m_pendingThumb, Thumbnail(), over, filter, opacity, cell, thumbRect);
        }
        if (m_bVisible) AddPending(m_pendingTarget, texture, over, filter, opacity, cell, targetRect);
        return 0;
    }
    FlushCellDraws();

    unsigned char flipped[CELL_BYTES];
    for (int row = 0; row < CELL_SIZE; ++row)
        std::memcpy(flipped + (CELL_SIZE - 1 - row) * kRowBytes, cell + row * kRowBytes, kRowBytes);
    // Made when a cell is first drawn on its own: most cells go through the canvas's batch.
    if (m_pCellTexture == nullptr) m_pCellTexture = std::make_unique<CTexture2D>(CELL_SIZE, CELL_SIZE);
    m_pCellTexture->UpdateData(flipped, CELL_SIZE, CELL_SIZE);
    // Made (and cleared) before the cell texture takes the layer's filter and opacity.
    CDisplayTexture* thumb = thumbnail ? Thumbnail() : nullptr;
    m_pCellTexture->SetImageFilter(FirstFilter(), m_nAlpha / 255.0f);
    if (thumb)
        thumb->UpdateTextureToFBOInRect(m_pCellTexture.get(), thumbRect.x, thumbRect.y, thumbRect.width,
                                        thumbRect.height, 1.0f, 1.0f, over);
    if (m_bVisible)
        texture->UpdateTextureToFBOInRect(m_pCellTexture.get(), targetRect.x, targetRect.y, targetRect.width,
                                          targetRect.height, 1.0f, 1.0f, over);
    m_pCellTexture->SetImageFilter(nullptr, 1.0f);
    return 0;
}

void CPaintLayer::BeginCellDraws() { ++m_nCellDrawDepth; }

void CPaintLayer::EndCellDraws() {
    if (m_nCellDrawDepth > 0 && --m_nCellDrawDepth > 0) return;
    // The thumbnail cells of a stroke wait for the end of the stroke.
    FlushPending(m_pendingThumb);
    FlushPending(m_pendingTarget);
}

namespace {

// One atlas per canvas serves every paint layer of it: it is large, and the GL thread draws
// one layer's cells at a time.
struct SharedCellBatch {
    std::unique_ptr<CCellBatch> batch;
    int users = 0;
};

std::map<void*, SharedCellBatch>& SharedCellBatches() {
    // Lives as long as the process: an atlas still in use when the process ends is GL memory of a
    // context that is gone by then, and is left alone.
    static std::map<void*, SharedCellBatch>* batches = new std::map<void*, SharedCellBatch>;
    return *batches;
}

}  // namespace

CCellBatch* CPaintLayer::CellBatch() {
    if (m_pCellBatch != nullptr) return m_pCellBatch;
    void* canvas = CQVContextInfo::GetCQVContextInfo()->GetCurrentContext();
    SharedCellBatch& shared = SharedCellBatches()[canvas];
    if (shared.batch == nullptr) shared.batch = std::make_unique<CCellBatch>();
    ++shared.users;
    m_pCellBatch = shared.batch.get();
    m_pCellBatchOwner = canvas;
    return m_pCellBatch;
}

void CPaintLayer::ReleaseCellBatch() {
    if (m_pCellBatch == nullptr) return;
    auto& batches = SharedCellBatches();
    auto it = batches.find(m_pCellBatchOwner);
    if (it != batches.end() && --it->second.users == 0) batches.erase(it);
    m_pCellBatch = nullptr;
    m_pCellBatchOwner = nullptr;
}

void CPaintLayer::AddPending(PendingCellDraws& pending, CDisplayTexture* dest, bool over, CImageFilter* filter,
                             float opacity, const unsigned char* cell, const QV_RECT& rect) {
    if (!pending.Empty() &&
        (dest != pending.dest || over != pending.over || filter != pending.filter || opacity != pending.opacity))
        FlushPending(pending);
    pending.dest = dest;
    pending.over = over;
    pending.filter = filter;
    pending.opacity = opacity;
    pending.pixels.insert(pending.pixels.end(), cell, cell + CELL_BYTES);
    pending.rects.push_back(rect);
}

void CPaintLayer::FlushPending(PendingCellDraws& pending) {
    if (pending.Empty()) return;
    CCellBatch* batch = CellBatch();
    for (size_t i = 0; i < pending.rects.size(); ++i) batch->Add(&pending.pixels[i * CELL_BYTES], pending.rects[i]);
    batch->Flush(pending.dest, pending.over, pending.filter, pending.opacity);
    pending.rects.clear();
    pending.pixels.clear();
    pending.dest = nullptr;
    pending.filter = nullptr;
}

void CPaintLayer::AddStrokeThumbCell(int cellX, int cellY, const unsigned char* cell, const QV_RECT& rect) {
    auto same = std::find_if(m_strokeThumbCells.begin(), m_strokeThumbCells.end(),
                             [&](const StrokeThumbCell& c) { return c.cellX == cellX && c.cellY == cellY; });
    size_t slot = m_strokeThumbPixels.size() / CELL_BYTES;
    if (same != m_strokeThumbCells.end()) {
        if (std::memcmp(&same->rect, &rect, sizeof(QV_RECT)) == 0) {
            // The new state replaces the old one and is drawn after every cell drawn since.
            slot = same->slot;
            m_strokeThumbCells.erase(same);
        } else {
            FlushStrokeThumbnail();  // the view changed: the earlier state is drawn where it was
            slot = 0;
        }
    }
    if (slot * CELL_BYTES == m_strokeThumbPixels.size())
        m_strokeThumbPixels.resize(m_strokeThumbPixels.size() + CELL_BYTES);
    std::memcpy(&m_strokeThumbPixels[slot * CELL_BYTES], cell, CELL_BYTES);
    m_strokeThumbCells.push_back(StrokeThumbCell{cellX, cellY, rect, slot});
}

void CPaintLayer::FlushStrokeThumbnail() {
    if (m_strokeThumbCells.empty()) return;
    CDisplayTexture* thumbnail = Thumbnail();
    // The thumbnail's earlier draws come first.
    FlushPending(m_pendingThumb);
    CCellBatch* batch = CellBatch();
    for (const StrokeThumbCell& c : m_strokeThumbCells) batch->Add(&m_strokeThumbPixels[c.slot * CELL_BYTES], c.rect);
    m_strokeThumbCells.clear();
    m_strokeThumbPixels.clear();
    batch->Flush(thumbnail, false);
}

void CPaintLayer::FlushCellDraws() {
    FlushStrokeThumbnail();
    FlushPending(m_pendingThumb);
    FlushPending(m_pendingTarget);
}

int CPaintLayer::GetThumbBuffer(unsigned char* out) {
    if (out == nullptr) return -1;
    FlushCellDraws();
    return CVirtualLayer::GetThumbBuffer(out);
}

int CPaintLayer::UpdateCellToDisplay(CDisplayTexture* texture, int cellX, int cellY, bool over) {
    unsigned char cell[CELL_BYTES];
    if (!ReadCell(cellX, cellY, cell)) return -1;
    if (texture != nullptr) UpdateCell(texture, cellX, cellY, cell, over);
    return 0;
}

int CPaintLayer::UpdateCellFromCellBuf(CDisplayTexture* texture, int cellX, int cellY, unsigned char* cell, bool over) {
    if (cell == nullptr) return -1;
    StopRefreshBeforeWriting();
    unsigned char* buffer = ZPD_GetTileMemory(m_pCellCache.get(), cellX, cellY, 0);
    std::memcpy(buffer, cell, CELL_BYTES);
    return UpdateCell(texture, cellX, cellY, buffer, over);
}

int CPaintLayer::SetCellsColor(CDisplayTexture* texture, int cellX, int cellY, unsigned colour, int nx, int ny) {
    StopRefreshBeforeWriting();
    const unsigned char px[4] = {static_cast<unsigned char>(colour >> 24), static_cast<unsigned char>(colour >> 16),
                                 static_cast<unsigned char>(colour >> 8), static_cast<unsigned char>(colour)};
    CellDrawScope draws(*this);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            unsigned char* buffer = ZPD_GetTileMemory(m_pCellCache.get(), cellX + i, cellY + j, 0);
            for (int k = 0; k < CELL_BYTES; k += 4) std::memcpy(buffer + k, px, 4);
            UpdateCell(texture, cellX + i, cellY + j, buffer, false);
        }
    }
    return 0;
}

int CPaintLayer::FillRect(CDisplayTexture* texture, ZP_RECT r, unsigned colour, float, int) {
    if (r.width <= 0 || r.height <= 0) return 0;
    StopRefreshBeforeWriting();
    const unsigned char px[4] = {static_cast<unsigned char>(colour >> 24), static_cast<unsigned char>(colour >> 16),
                                 static_cast<unsigned char>(colour >> 8), static_cast<unsigned char>(colour)};
    const CellRange cells = CellsTouchedBy(r);
    CellDrawScope draws(*this);
    for (int cy = int(cells.y0); cy <= cells.y1; ++cy) {
        for (int cx = int(cells.x0); cx <= cells.x1; ++cx) {
            unsigned char* buffer = ZPD_GetTileMemory(m_pCellCache.get(), cx, cy, 0);
            const int ix0 = std::max(r.x, cx * CELL_SIZE) - cx * CELL_SIZE;
            const int ix1 = std::min(r.x + r.width, cx * CELL_SIZE + CELL_SIZE) - cx * CELL_SIZE;
            const int iy0 = std::max(r.y, cy * CELL_SIZE) - cy * CELL_SIZE;
            const int iy1 = std::min(r.y + r.height, cy * CELL_SIZE + CELL_SIZE) - cy * CELL_SIZE;
            for (int j = iy0; j < iy1; ++j)
                for (int i = ix0; i < ix1; ++i) std::memcpy(buffer + (j * CELL_SIZE + i) * 4, px, 4);
            UpdateCell(texture, cx, cy, buffer, false);
            QueueCell(cx, cy, buffer);
        }
    }
    return 0;
}

int CPaintLayer::Copy(CDisplayTexture*, int layerID, int stroke) {
    if (stroke == -1) {
        stroke = m_pDatabase != nullptr ? m_pDatabase->GetMaxStroke(layerID) : -1;
        KS_CHECK(stroke >= 0);
    }
    m_pCellCache->SetCache(stroke);
    return 0;
}

int CPaintLayer::EnableCache(bool) { return 0; }

int CPaintLayer::Clear(CDisplayTexture* texture, int stroke) {
    STROKE_POSXY_MAP history;
    m_pCellCache->GetMaxStrokesInfo(history);
    if (history.empty()) return -1;
    StopRefreshBeforeWriting();
    m_nCurrentStroke = stroke;
    CellDrawScope draws(*this);
    for (const auto& e : history) {
        unsigned char* buffer = ZPD_GetTileMemory(m_pCellCache.get(), e.first.posX, e.first.posY, 0);
        std::memset(buffer, 0, CELL_BYTES);
        UpdateCell(texture, e.first.posX, e.first.posY, buffer, false);
        QueueCell(e.first.posX, e.first.posY, buffer);
    }
    return 0;
}

int CPaintLayer::CopyCellFromPositon(int x, int y, unsigned char* out) {
    if (out == nullptr) return -1;
    const int lx = x - m_nOffsetX, ly = y - m_nOffsetY;
    const int cx = int(CellFloor(lx)), cy = int(CellFloor(ly));
    const int ox = lx - CELL_SIZE * cx, oy = ly - CELL_SIZE * cy;
    if (ox == 0 && oy == 0) return m_pCellCache->GetCellBuffer(cx, cy, -1, out);

    std::memset(out, 0, CELL_BYTES);
    unsigned char cell[CELL_BYTES];
    bool any = false;
    for (int dy = 0; dy <= (oy != 0 ? 1 : 0); ++dy) {
        for (int dx = 0; dx <= (ox != 0 ? 1 : 0); ++dx) {
            if (m_pCellCache->GetCellBuffer(cx + dx, cy + dy, -1, cell) != 0) continue;
            any = true;
            // Block pixel (i, j) is layer pixel (lx + i, ly + j); this cell holds the block's
            // columns [64 dx - ox, 64 dx - ox + 64) and rows likewise.
            const int i0 = std::max(0, CELL_SIZE * dx - ox), i1 = std::min(CELL_SIZE, CELL_SIZE * dx - ox + CELL_SIZE);
            const int j0 = std::max(0, CELL_SIZE * dy - oy), j1 = std::min(CELL_SIZE, CELL_SIZE * dy - oy + CELL_SIZE);
            for (int j = j0; j < j1; ++j) {
                const int sj = j + oy - CELL_SIZE * dy;
                const int si = i0 + ox - CELL_SIZE * dx;
                std::memcpy(out + (j * CELL_SIZE + i0) * 4, cell + (sj * CELL_SIZE + si) * 4, size_t(i1 - i0) * 4);
            }
        }
    }
    return any ? 0 : -1;
}

// ---- strokes ------------------------------------------------------------------------------------

int CPaintLayer::BeginOneStroke(int stroke) {
    // The brush engine writes into the cache's buffers without the cache's lock.
    StopRefreshBeforeWriting();
    m_pCellCache->SetCacheForPainting(stroke);
    // Whether the stroke is restricted is decided once: a mask whose classification changed in
    // the middle of a stroke would otherwise restore cells from backups that were never made.
    m_bStrokeMasked = !IsSelectionMask() && MaskInEffect();
    if (m_bStrokeMasked) m_pCellCache->BeginBackupCell();
    ZP_BeginOneStroke(BrushCanvas());
    m_nCurrentStroke = stroke;
    m_bBrushToStart = true;
    return 0;
}

int CPaintLayer::StrokeTo(CDisplayTexture* texture, void* brush, unsigned colour, int x, int y, float pressure,
                          float interval, STROKE_POS_MAP& touched) {
    HideStrokeTail();
    if (m_bBrushToStart) {
        ZP_BeginBrushStroke(static_cast<Brush*>(brush));
        m_bBrushToStart = false;
    }
    ZP_StrokeTo(BrushCanvas(), static_cast<Brush*>(brush), colour, x - m_nOffsetX, y - m_nOffsetY, pressure, interval);
    const int n = ZP_GetDirtyCellCount(m_pBrushCanvas);
    // What the stroke shows reaches the point at once, though its last piece waits for the next
    // point: the tail is drawn over the cells the point painted.
    const bool tail = interval >= 0.0f;
    if (n == 0 && interval < 5.0f) {
        if (tail) ShowStrokeTail(texture, brush);
        return 0;
    }
    const bool restrict = m_bStrokeMasked && m_pMask != nullptr;
    CellDrawScope draws(*this);
    // An image layer redraws its thumbnail from its picture on its own schedule; only a plain
    // paint layer leaves its thumbnail to the end of the stroke.
    m_bInStrokePoint = GetLayerType() == PAINT_LAYER;
    for (int i = 0; i < n; ++i) {
        int cx = 0, cy = 0;
        unsigned char* pBuf = ZP_GetDirtyCellInfo(m_pBrushCanvas, i, &cx, &cy);
        KS_CHECK(pBuf != NULL);
        touched[STROKE_POS{m_nCurrentStroke, cx, cy}] = nullptr;
        bool excluded = false;
        if (restrict) excluded = GetCellBufferWithSelection(cx, cy, pBuf, m_pMask) == -1;
        UpdateCell(texture, cx, cy, pBuf, false);
        if (!excluded) QueueCell(cx, cy, pBuf);
    }
    m_bInStrokePoint = false;
    ZP_ClearDirty(m_pBrushCanvas);
    if (tail) ShowStrokeTail(texture, brush);
    return 0;
}

int CPaintLayer::EndOneStroke() {
    HideStrokeTail();
    FlushCellDraws();
    ZP_EndOneStroke(m_pBrushCanvas);
    if (m_bStrokeMasked) {
        m_pCellCache->ClearBackCells();
        m_pCellCache->EndBackupCell();
        m_bStrokeMasked = false;
    }
    return 0;
}

void CPaintLayer::ShowStrokeTail(CDisplayTexture* texture, void* brush) {
    // A stroke kept inside the selection shows only what it paints for good.
    if (!m_bShowsTail || texture == nullptr || brush == nullptr || m_bStrokeMasked) return;
    ZP_DrawStrokeTail(BrushCanvas(), static_cast<Brush*>(brush));
    const int n = ZP_GetProvisionalCellCount(m_pBrushCanvas);
    if (n == 0) return;
    CellDrawScope draws(*this);
    m_bDrawingTail = true;
    for (int i = 0; i < n; ++i) {
        int cx = 0, cy = 0;
        unsigned char* copy = ZP_GetProvisionalCellInfo(m_pBrushCanvas, i, &cx, &cy);
        UpdateCell(texture, cx, cy, copy, false);
        m_tailCells.push_back(STROKE_POSXY{cx, cy});
    }
    m_bDrawingTail = false;
    m_pTailTarget = texture;
}

void CPaintLayer::HideStrokeTail() {
    if (m_tailCells.empty()) return;
    CellDrawScope draws(*this);
    m_bDrawingTail = true;
    for (const STROKE_POSXY& cell : m_tailCells)
        UpdateCell(m_pTailTarget, cell.posX, cell.posY, ZPD_GetTileMemory(m_pCellCache.get(), cell.posX, cell.posY, 1),
                   false);
    m_bDrawingTail = false;
    m_tailCells.clear();
    m_pTailTarget = nullptr;
}

int CPaintLayer::UndoOneStroke(CDisplayTexture*, int stroke) {
    m_nCurrentStroke = stroke;
    m_pCellCache->SetCache(stroke, &m_changedCells);
    return 0;
}

int CPaintLayer::RedoOneStroke(CDisplayTexture*, int stroke) {
    m_nCurrentStroke = stroke;
    m_pCellCache->SetCache(stroke, &m_changedCells);
    return 0;
}

int CPaintLayer::GetCellBufferWithSelection(int cellX, int cellY, unsigned char* buffer, CSelectionLayer* mask) {
    if (mask == nullptr || !mask->bEffect()) return -2;
    static const unsigned char kZero[CELL_BYTES] = {0};
    const unsigned char* before = m_pCellCache->GetBackUpCell(cellX, cellY);
    if (before == nullptr) before = kZero;

    unsigned char block[CELL_BYTES];
    if (mask->CopyCellFromPositon(CELL_SIZE * cellX + m_nOffsetX, CELL_SIZE * cellY + m_nOffsetY, block) < 0) {
        std::memcpy(buffer, before, CELL_BYTES);
        return -1;
    }
    if (std::memcmp(block, CSelectionLayer::FullCell(), CELL_BYTES) == 0) return 1;
    for (int p = 0; p < CELL_BYTES; p += 4) {
        if (block[p + 3] < 128) std::memcpy(buffer + p, before + p, 4);
    }
    return 0;
}

// ---- refresh ------------------------------------------------------------------------------------

// The thread makes no virtual call on the layer: the layer may be in its destructor chain (which
// cancels and waits for the thread) while the thread runs.
void* CPaintLayer::RefreshThread(void* layer) {
    static_cast<CPaintLayer*>(layer)->CPaintLayer::RefreshInThread();
    return nullptr;
}

int CPaintLayer::StartRefresh(bool) {
    CancelRefreshing();
    m_bCellsOnly = false;
    m_refreshCells.clear();
    LaunchRefresh();
    return 0;
}

int CPaintLayer::StartCellsRefresh(std::vector<STROKE_POSXY> cells, bool over) {
    CancelRefreshing();
    m_bCellsOnly = true;
    m_bCellsOver = over;
    m_refreshCells = std::move(cells);
    LaunchRefresh();
    return 0;
}

bool CPaintLayer::HasCellsToRead() {
    // A whole refresh shows the stored cells in view; a refresh of some cells blended over the
    // others shows those of them that are stored. Cells listed to replace what is shown draw a
    // cell without a version as a transparent one: those always go to the thread.
    if (m_bCellsOnly && !m_bCellsOver) return !m_refreshCells.empty();
    return HasStoredCellsInView();
}

bool CPaintLayer::HasStoredCellsInView() {
    const ViewSnapshot snap = TakeViewSnapshot();
    return m_pCellCache->HasStoredCellInside(CellRangeOf(CellRectOfView(snap.requested, snap.offsetX, snap.offsetY)));
}

void CPaintLayer::LaunchRefresh() {
    m_nPreviousStatus = m_nStatus;
    m_nStatus = LAYER_STATUS_REFRESHING;
    m_nCancel = 0;
    m_bHandedOver = false;
    m_bRefreshStarted = true;
    m_bRefreshOnThread = HasCellsToRead();
    if (!m_bRefreshOnThread) {
        // Nothing to read: the refresh is queued whole at once, as the thread would queue it,
        // without a thread. A drawing may hold many layers with nothing in view.
        {
            RuleLockGuard lk(m_layerMutex, LockKind::LayerQueue);
            m_queue.clear();
            m_bNothingToRead = true;
            m_bHandedOver = true;
        }
        // Progress is the refresh threads' word: without a thread there is none to report.
        return;
    }
    m_bNothingToRead = false;
    m_nExited = 0;
    m_refreshThread = std::thread(&CPaintLayer::RefreshThread, this);
}

bool CPaintLayer::RefreshNeedsThread() { return m_nStatus == LAYER_STATUS_NEED_REFRESH && HasStoredCellsInView(); }

int CPaintLayer::RefreshInThread() {
    KS_TRACE("Thread Started %lx\n", ThreadTag());
    const ViewSnapshot snap = TakeViewSnapshot();
    const ZP_RECT cells = CellRectOfView(snap.requested, snap.offsetX, snap.offsetY);
    const bool cellsOnly = m_bCellsOnly;
    const bool cellsOver = m_bCellsOver;

    CELL_ITEM marker;
    MakeCellItemMarker(marker, CELL_ITEM_START);
    {
        RuleLockGuard lk(m_layerMutex, LockKind::LayerQueue);
        m_queue.clear();
        // A refresh of some cells leaves the rest shown as it is.
        if (!cellsOnly) m_queue.push_back(marker);
    }

    const auto cancelled = [this] { return m_nCancel.load() == 1; };
    // Queues one cell; at every 256 items, waits until the GL thread has taken them over. False
    // when the refresh is cancelled.
    const auto queue = [&](int cx, int cy, const unsigned char* cell) {
        bool full = false;
        {
            RuleLockGuard lk(m_layerMutex, LockKind::LayerQueue);
            m_queue.emplace_back();
            MakeCellItem(m_queue.back(), cx, cy, cell);
            full = m_queue.size() % kQueuePause == 0;
        }
        if (!full) return true;
        CheckFreeToCallHost();
        if (m_pCallback) m_pCallback(m_nLayerID, ZPD_NOTIFY_PROGRESS, ZPD_PROGRESS_BATCH_QUEUED, m_pUser);
        {
            // Until the GL thread has taken the queue over (it says so at once; a look every
            // 10 ms all the same) or the refresh is cancelled.
            HeldLock held(LockKind::LayerQueue);
            std::unique_lock<std::mutex> lk(m_layerMutex);
            m_bHandedOver = true;
            m_queueChanged.notify_all();
            while (!m_queue.empty() && !cancelled()) m_queueChanged.wait_for(lk, kHandOverLook);
        }
        return !cancelled();
    };

    bool finished = true;
    if (cellsOnly) {
        // The cells listed that are in view, read all at once. One without a version shows
        // nothing: it replaces what was there, or is left out when cells are blended over.
        const CellRange range = CellRangeOf(cells);
        std::vector<STROKE_POSXY> inView;
        for (const STROKE_POSXY& c : m_refreshCells)
            if (range.Contains(c.posX, c.posY)) inView.push_back(c);
        m_pCellCache->LoadCells(inView, cancelled);
        unsigned char cell[CELL_BYTES];
        for (const STROKE_POSXY& c : inView) {
            if (cancelled()) {
                finished = false;
                break;
            }
            if (m_pCellCache->GetCellBuffer(c.posX, c.posY, -1, cell) != 0) {
                if (cellsOver) continue;
                std::memset(cell, 0, CELL_BYTES);
            }
            if (!queue(c.posX, c.posY, cell)) {
                finished = false;
                break;
            }
        }
    } else {
        // The cells in view are read from the document all at once, decoded side by side.
        m_pCellCache->LoadCells(cells, cancelled);
        finished = ForEachNewestCell(*m_pCellCache, CellRangeOf(cells), queue, cancelled);
    }

    if (!finished) {
        m_nCancel = 0;
        RuleLockGuard lk(m_layerMutex, LockKind::LayerQueue);
        m_nStatus = LAYER_STATUS_NEED_REFRESH;
        m_queue.clear();
        m_bHandedOver = true;
        m_queueChanged.notify_all();
    } else {
        MakeCellItemMarker(marker, CELL_ITEM_END);
        {
            RuleLockGuard lk(m_layerMutex, LockKind::LayerQueue);
            m_queue.push_back(marker);
            m_bHandedOver = true;
            m_queueChanged.notify_all();
        }
        CheckFreeToCallHost();
        if (m_pCallback) m_pCallback(m_nLayerID, ZPD_NOTIFY_PROGRESS, ZPD_PROGRESS_ALL_QUEUED, m_pUser);
    }

    // The cells read stay in the cache for the next refresh; the canvas frees those of layers
    // that are not active beyond its budget (CPaintCanvas::TrimKeptCells).
    KS_TRACE("Thread Exited %lx\n", ThreadTag());
    m_nExited = 1;  // the thread's last access to the layer
    return 0;
}

int CPaintLayer::UpdateInfoToTexture(CDisplayTexture* texture, bool) {
    if (m_nStatus == LAYER_STATUS_IDLE) return -1;
    HeldLock held(LockKind::LayerQueue);
    std::unique_lock<std::mutex> lk(m_layerMutex);
    m_bHandedOver = false;  // what was handed over is taken now
    // The cells of one drain are drawn together, in queue order.
    BeginCellDraws();
    // A refresh of some cells replaces each where it is shown (unless asked to blend them over);
    // a whole refresh draws its cells over what it cleared at its start.
    const bool over = !m_bCellsOnly || m_bCellsOver;
    m_bDrawingCellsOver = m_bCellsOnly && m_bCellsOver;
    // The end of the refresh: the queue's room goes too (an item holds a whole cell).
    const auto finish = [&] {
        EndCellDraws();
        m_bDrawingCellsOver = false;
        m_nStatus = LAYER_STATUS_IDLE;
        m_rectShownView = GetRequestedView();
        std::vector<CELL_ITEM>().swap(m_queue);
        lk.unlock();
        held.Release();
        m_queueChanged.notify_all();
        CheckFreeToCallHost();
        if (m_pCallback) m_pCallback(m_nLayerID, ZPD_NOTIFY_LAYER_DISPLAYED, ZPD_LAYER_DISPLAYED_VALUE, m_pUser);
        return LAYER_STATUS_JUST_FINISHED;
    };
    if (m_bNothingToRead) {
        // What the thread's start and end would have done, with no cell between them.
        m_bNothingToRead = false;
        if (!m_bCellsOnly) {
            FlushCellDraws();
            ClearThumbnail();
        }
        return finish();
    }
    for (CELL_ITEM& item : m_queue) {
        if (item.kind == CELL_ITEM_CELL) {
            UpdateCell(texture, item.x, item.y, item.data, over);
        } else if (item.kind == CELL_ITEM_START) {
            FlushCellDraws();
            ClearThumbnail();
        } else {
            KS_CHECK(item.kind == CELL_ITEM_END);
            return finish();
        }
    }
    EndCellDraws();
    m_bDrawingCellsOver = false;
    m_queue.clear();
    const int status = m_nStatus;
    lk.unlock();
    held.Release();
    m_queueChanged.notify_all();  // a producer waiting at a hand-over goes on
    return status;
}

int CPaintLayer::PostCancelRefreshing() {
    if (m_bRefreshStarted && m_nExited.load() == 0) AskThreadToStop();
    return 0;
}

void CPaintLayer::AskThreadToStop() {
    m_nCancel = 1;
    // Taken and released, so that a producer between its look at the flag and its wait cannot
    // miss the news.
    { RuleLockGuard lk(m_layerMutex, LockKind::LayerQueue); }
    m_queueChanged.notify_all();
}

bool CPaintLayer::WaitForHandOver(int milliseconds) {
    if (!m_bRefreshStarted) return true;
    HeldLock held(LockKind::LayerQueue);
    std::unique_lock<std::mutex> lk(m_layerMutex);
    return m_queueChanged.wait_for(lk, std::chrono::milliseconds(milliseconds),
                                   [this] { return m_bHandedOver || m_nExited.load() == 1; });
}

void CPaintLayer::JoinRefreshThread() {
    if (m_refreshThread.joinable()) m_refreshThread.join();
}

int CPaintLayer::CancelRefreshing() {
    // The thread stops at its next cell or at once from a hand-over, and ends.
    if (m_bRefreshStarted && m_nExited.load() == 0) AskThreadToStop();
    JoinRefreshThread();
    {
        RuleLockGuard lk(m_layerMutex, LockKind::LayerQueue);
        std::vector<CELL_ITEM>().swap(m_queue);
        m_bNothingToRead = false;
    }
    m_nStatus = LAYER_STATUS_IDLE;
    return 0;
}

void CPaintLayer::StopRefreshBeforeWriting() {
    if (m_bRefreshStarted && m_nExited.load() == 0) AskThreadToStop();
    JoinRefreshThread();
}

int CPaintLayer::WaitForRefreshed(CDisplayTexture* texture) {
    if (!m_bRefreshStarted) return 0;
    while (m_nStatus != LAYER_STATUS_IDLE) {
        if (UpdateInfoToTexture(texture, true) == LAYER_STATUS_JUST_FINISHED) break;
        // A refresh that was cancelled behind our back would never finish.
        if (m_nStatus == LAYER_STATUS_NEED_REFRESH && m_nExited.load() == 1) break;
        SleepMs(100);
    }
    return 0;
}
