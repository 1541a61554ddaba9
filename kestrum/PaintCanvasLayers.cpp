// The layer list: adding, ordering, activating, showing, fading, moving, deleting, copying,
// converting and clearing layers, the selection mask, and the getters. Every change is written
// to the layer's row at once (by the layer's own setters) and, while recording, logged.
#include "kestrum/PaintCanvas.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kestrum/ImageLayer.h"
#include "kestrum/PaintLayer.h"
#include "kestrum/SelectionLayer.h"
#include "kestrum/TextLayer.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"

namespace {
// Side of the tiles a text layer is rasterised in when it becomes a paint layer.
const int kConvertTile = 1024;
}  // namespace

double CPaintCanvas::GetInsertValueForNewLayer(int order) {
    const int n = Layer_GetCountNoMask();
    if (n == 0) return 1.0;
    if (order < 1) return m_vecLayers[0]->GetOrderPara() * 9.0 / 10.0;
    if (order < n) return (m_vecLayers[order]->GetOrderPara() + m_vecLayers[order - 1]->GetOrderPara()) * 0.5;
    return m_vecLayers[n - 1]->GetOrderPara() + 1.0;
}

bool CPaintCanvas::OrderValueStandsAt(double value, int order) {
    const int n = Layer_GetCountNoMask();
    const int at = std::min(std::max(order, 0), n);
    return (at == 0 || m_vecLayers[at - 1]->GetOrderPara() < value) &&
           (at == n || value < m_vecLayers[at]->GetOrderPara());
}

int CPaintCanvas::Layer_Add(int order, int type, int id, int stroke, int mode) {
    // A layer brought back is of the kind its row stores, whatever the event that brings it back
    // says.
    qv_layer_info stored{};
    if (mode == 1 && id >= 0 && m_pDatabase->GetLayerRow(id, stored) == 0) type = SoundLayerType(id, stored.layerType);
    if (type == SELECTION_LAYER) return Layer_CreateSelectionMask(stroke, id, mode);
    if (type < PAINT_LAYER || type > SELECTION_LAYER) return ZPD_ERR_NO_LAYER;

    id = NewLayerID(id);
    if (id == ZPD_ERR_NO_LAYER_ID) return id;

    qv_layer_info row{};
    if (mode == 1) {
        // The row comes back as it was stored; writing it below clears its deleted flag.
        if (m_pDatabase->GetLayerRow(id, row) != 0) return ZPD_ERR_NOTHING_TO_DO;  // nothing to bring back
        row.bDelete = 0;
        // The layer goes back to the order it was deleted from (an undo) or added at (a redo):
        // where it stood, and where a replay, which never sees it go, has it. Moves undone or
        // redone since may have given the layers around it other values than they had beside
        // it; its stored value then no longer lies between theirs, and it takes one that does.
        if (!OrderValueStandsAt(row.dOrder, order)) row.dOrder = GetInsertValueForNewLayer(order);
    } else {
        row = NewLayerRow(id, type, GetInsertValueForNewLayer(order), true, 0, 0, 0);
    }
    // The old active layer's row and the new one are written together: a crash in between
    // must not leave a document without an active layer.
    CDatabase::LayerRowsTransaction rows(m_pDatabase.get());
    const int previousActive = Layer_GetActive();
    CVirtualLayer* previous = row.bActive ? GetLayerFromLayerID(previousActive) : nullptr;
    if (row.bActive) DeactivateActiveLayer();

    std::unique_ptr<CVirtualLayer> made = MakeLayer(&row, stroke);
    if (made == nullptr) return ZPD_ERR_NO_LAYER;
    CVirtualLayer* layer = made.get();
    m_vecLayers.push_back(std::move(made));
    SortLayers();
    layer->SetMask(GetSelectionLayer());
    layer->SetRecord(m_bRecord);

    Log(LayerAddEvent{id, order, type, row.bActive ? previousActive : 0});

    m_pDatabase->UpdateOrCreateLayer(&row);
    if (!FoldActiveIntoBelow(previous, layer)) StartRefreshing(false);
    return id;
}

int CPaintCanvas::Layer_SetActive(int id) {
    const int current = Layer_GetActive();
    if (id == current) return ZPD_ERR_NOTHING_TO_DO;
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    {
        // Both rows in one transaction: never a document whose every layer is inactive.
        CDatabase::LayerRowsTransaction rows(m_pDatabase.get());
        if (current != -1 && !layer->IsSelectionMask()) {
            CVirtualLayer* pLayer1 = GetLayerFromLayerID(current);
            KS_CHECK(pLayer1);
            pLayer1->SetActive(false);
        }
        layer->SetActive(true);
    }
    layer->SetMask(GetSelectionLayer());
    StartRefreshing(false);

    Log(LayerSetActiveEvent{id, current});
    return 0;
}

int CPaintCanvas::Layer_SetVisible(int id, bool visible) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    if (layer->bVisible() == visible) return 0;
    layer->SetVisible(visible);
    if (!RefreshWhereLayerIs(layer)) StartRefreshing(false);
    Log(LayerSetVisibleEvent{id, visible});
    return 0;
}

int CPaintCanvas::Layer_SetAlpha(int id, int alpha, bool commit) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    const int saved = layer->GetLastSavedAlpha();
    if (alpha == saved) return ZPD_ERR_NOTHING_TO_DO;
    layer->SetAlpha(alpha, commit);
    StartRefreshing(layer == GetRealActiveLayer());
    if (commit) Log(LayerSetAlphaEvent{id, alpha, saved});
    return 0;
}

int CPaintCanvas::Layer_SetOffset(int id, int x, int y) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    int oldX = 0, oldY = 0;
    layer->GetOffsetPos(oldX, oldY);
    layer->MoveOffsetPos(x, y);
    m_bMovedSinceRefresh = true;
    Log(LayerSetOffsetEvent{id, x, y, oldX, oldY});
    return 0;
}

int CPaintCanvas::Layer_SetLimited(int id, ZP_RECT rect) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    const ZP_RECT old = layer->GetLayerLimited();
    layer->SetLayerLimited(rect);
    Log(LayerSetLimitedEvent{id, rect, old});
    return 0;
}

int CPaintCanvas::Layer_ChangeOrder(int id, int order) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    const int n = Layer_GetCountNoMask();
    if (order >= n || n < 2) return ZPD_ERR_NO_LAYER;
    const int nLayerOrderCurrent = Layer_GetOrder(id);
    if (nLayerOrderCurrent == order) return 0;
    // A mask is never reordered among the ordinary layers.
    if (layer->IsSelectionMask()) return ZPD_ERR_NO_LAYER;

    CVirtualLayer* active = GetActiveLayer();
    const int activeBefore = active != nullptr ? Layer_GetOrder(active->GetLayerID()) : -1;
    std::unique_ptr<CVirtualLayer> moved = std::move(m_vecLayers[nLayerOrderCurrent]);
    m_vecLayers.erase(m_vecLayers.begin() + nLayerOrderCurrent);
    if (order <= 0) {
        layer->SetOrderPara(m_vecLayers[0]->GetOrderPara() * 9.0 / 10.0);
        m_vecLayers.insert(m_vecLayers.begin(), std::move(moved));
    } else if (order == n - 1) {
        layer->SetOrderPara(m_vecLayers[n - 2]->GetOrderPara() + 1.0);
        m_vecLayers.push_back(std::move(moved));
        SortLayers();
    } else {
        layer->SetOrderPara((m_vecLayers[order]->GetOrderPara() + m_vecLayers[order - 1]->GetOrderPara()) * 0.5);
        m_vecLayers.insert(m_vecLayers.begin() + order, std::move(moved));
    }
    // A layer that stays on its side of the active one changes only where it has cells.
    const int activeAfter = active != nullptr ? Layer_GetOrder(active->GetLayerID()) : -1;
    const bool sameSide = layer != active && (nLayerOrderCurrent < activeBefore) == (Layer_GetOrder(id) < activeAfter);
    if (!sameSide || !RefreshWhereLayerIs(layer)) StartRefreshing(false);

    Log(LayerChangeOrderEvent{id, order, nLayerOrderCurrent});
    return 0;
}

int CPaintCanvas::Layer_Delete(int id, bool) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    const int type = layer->GetLayerType();
    // The canvas always keeps an ordinary layer to be active and to take strokes.
    if (type != SELECTION_LAYER && Layer_GetCountNoMask() <= 1) return ZPD_ERR_NOTHING_TO_DO;

    const int order = Layer_GetOrder(id);
    const bool visible = layer->bVisible();
    const bool active = layer->bActived();
    // The next active layer's row and the deleted flag go in together.
    CDatabase::LayerRowsTransaction rows(m_pDatabase.get());
    m_vecLayers.erase(m_vecLayers.begin() + order);  // the layer goes

    if (active && type != SELECTION_LAYER) {
        const int n = Layer_GetCountNoMask();
        CVirtualLayer* next = order > n - 1 ? m_vecLayers[order - 1].get() : m_vecLayers[order].get();
        next->SetActive(true);
    }
    GiveMaskToActiveLayer();
    StartRefreshing(false);

    Log(LayerDeleteEvent{id, order, visible, active, type});
    m_pDatabase->UpdateDeleteLayer(1, id);
    return 0;
}

int CPaintCanvas::Layer_Clear(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    if (layer->IsTextLayer()) {
        // A text layer is cleared by emptying its text, which is a text change of its own.
        LayerText_SetText(id, "");
        StartRefreshing(layer == GetRealActiveLayer());
        return 0;
    }
    BeginOneStroke();
    ClearInStroke(layer, true);
    EndOneStroke();
    return 0;
}

void CPaintCanvas::ClearInStroke(CVirtualLayer* layer, bool notifyHost) {
    CVirtualLayer* real = GetRealActiveLayer();
    if (real != nullptr && real->IsSelectionMask()) {
        real->Clear(m_pMaskTexture.get(), m_nStrokeID);
    } else if (real == layer) {
        layer->Clear(m_pActiveTexture.get(), m_nStrokeID);
        if (notifyHost) NotifyHost(ZPD_NOTIFY_REFRESHED, ZPD_REFRESHED_VALUE);
    } else {
        layer->Clear(nullptr, m_nStrokeID);
        StartRefreshing(false);
    }
    Log(LayerClearEvent{layer->GetLayerID()});
}

int CPaintCanvas::Layer_CreateSelectionMask(int stroke, int id, int mode) {
    if (GetSelectionLayer() != nullptr) return ZPD_ERR_NOTHING_TO_DO;
    if (id == -1) {
        const int maxID = m_pDatabase->GetMaxLayerID(true);
        id = maxID >= SELECTION_LAYER_FIRST_ID ? maxID + 1 : SELECTION_LAYER_FIRST_ID;
    }
    qv_layer_info row{};
    bool haveRow = false;
    if (mode == 1) {
        m_pDatabase->UpdateDeleteLayer(0, id);
        std::vector<qv_layer_info> rows;
        m_pDatabase->GetLayerInfo(id, rows);
        if (!rows.empty()) {
            row = rows[0];
            haveRow = true;
        }
    }
    if (!haveRow) row = {id, SELECTION_LAYER, double(id), 1, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};

    AdoptLayer(MakeLayer(&row, stroke));

    Log(LayerCreateSelectionMaskEvent{id, id, SELECTION_LAYER});
    m_pDatabase->UpdateOrCreateLayer(&row);
    StartRefreshing(true);
    return id;
}

int CPaintCanvas::EnableSeletionLayerOperation(bool on) {
    if (GetSelectionLayer() == nullptr) Layer_CreateSelectionMask(-1, -1, -1);
    CSelectionLayer* mask = GetSelectionLayer();
    if (mask == nullptr) return 0;
    if (mask->bActived() != on) {
        mask->SetActive(on);
        Log(EnableSelectionOperationEvent{mask->GetLayerID(), on});
    }
    return 0;
}

int CPaintCanvas::Layer_Copy(int source, int newId, int stroke) {
    CVirtualLayer* src = GetLayerFromLayerID(source);
    if (src == nullptr) return ZPD_ERR_NO_LAYER;
    if (m_pDatabase->GetMaxStroke(source) < 0) return ZPD_ERR_NO_LAYER;  // no stored cells
    newId = NewLayerID(newId);
    if (newId == ZPD_ERR_NO_LAYER_ID) return newId;
    // The copied cells and the copy's event are recorded whole or not at all.
    CDatabase::WholeRows whole(m_pDatabase.get());
    // The copy takes the active flag over in the same transaction as its row.
    CDatabase::LayerRowsTransaction rows(m_pDatabase.get());
    int ox = 0, oy = 0;
    src->GetOffsetPos(ox, oy);
    // The copy is a paint layer whatever the source was, and its row says so.
    if (m_bRecord) m_pDatabase->CopyLayer(source, newId);
    const int previousActive = Layer_GetActive();
    AddPaintLayerAbove(src, newId, ox, oy, stroke);
    Log(LayerCopyEvent{source, newId, previousActive});
    if (m_bRecord) {
        PrepareForNextStroke();
        // The copied cells in the unit's transaction first: the rows held go into it, committed
        // with the cells or kept with them should the commit fail, never on their own.
        m_pDatabase->WaitFinfishSaving();
    }
    StartRefreshing(false);
    return 0;
}

int CPaintCanvas::Layer_Convert(int id, int type, int newId, int stroke) {
    CVirtualLayer* src = GetLayerFromLayerID(id);
    if (src == nullptr) return ZPD_ERR_NO_LAYER;
    if (type == src->GetLayerType()) return Layer_Copy(id, newId, stroke);
    if (src->GetLayerType() == PAINT_LAYER) return ZPD_ERR_WRONG_LAYER_TYPE;
    if (src->GetLayerType() != TEXT_LAYER || type != PAINT_LAYER) return 0;
    const ZP_RECT bound = src->GetBoundRect();
    if (bound.width <= 0 || bound.height <= 0) return ZPD_ERR_TEXT_LAYER;
    newId = NewLayerID(newId);
    if (newId == ZPD_ERR_NO_LAYER_ID) return newId;
    // The rasterised cells and the conversion's event are recorded whole or not at all.
    CDatabase::WholeRows whole(m_pDatabase.get());
    // With recording on the text is rasterised into the new layer's cells; otherwise (undo,
    // redo) they are in the document already.
    if (m_bRecord) RasteriseTextIntoLayer(src, bound, newId, stroke >= 0 ? stroke : m_nStrokeID);

    // The new layer takes the active flag over in the same transaction as its row.
    CDatabase::LayerRowsTransaction rows(m_pDatabase.get());
    const int previousActive = Layer_GetActive();
    AddPaintLayerAbove(src, newId, 0, 0, stroke);
    Log(LayerConvertEvent{id, newId, type, previousActive});
    if (m_bRecord) PrepareForNextStroke();
    StartRefreshing(false);
    return 0;
}

void CPaintCanvas::RasteriseTextIntoLayer(CVirtualLayer* src, ZP_RECT bound, int newId, int pasteStroke) {
    // The text is rendered one canvas pixel per pixel, tile by tile, into the new layer.
    CDisplayTexture target(kConvertTile, kConvertTile);
    std::vector<unsigned char> pixels(size_t(kConvertTile) * kConvertTile * 4);
    std::vector<unsigned char> flipped(pixels.size());
    const ZP_RECT oldView = src->GetViewPos();
    const int rows = (bound.height + kConvertTile - 1) / kConvertTile;
    const int cols = (bound.width + kConvertTile - 1) / kConvertTile;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const ZP_RECT tile = {bound.x + c * kConvertTile, bound.y + r * kConvertTile, kConvertTile, kConvertTile};
            target.ClearFBO(0, 0, 0, 0, nullptr);
            src->SetViewPos(tile);
            src->SetNeedRefresh();
            src->StartRefresh(true);
            src->WaitForRefreshed(&target);
            target.SetImageFilter(nullptr, 1.0f);
            target.GetPixelData(pixels.data(), nullptr);
            // Read back bottom row first; the document takes the tile's top row first.
            const size_t rowBytes = size_t(kConvertTile) * 4;
            for (int y = 0; y < kConvertTile; ++y)
                std::memcpy(flipped.data() + size_t(y) * rowBytes,
                            pixels.data() + size_t(kConvertTile - 1 - y) * rowBytes, rowBytes);
            m_pDatabase->PasteImageDataToLayer(tile.x, tile.y, newId, flipped.data(), kConvertTile, kConvertTile,
                                               pasteStroke);
        }
    }
    src->SetViewPos(oldView);
    m_pDatabase->WaitFinfishSaving();
}

int CPaintCanvas::NewLayerID(int id) {
    if (id != -1) return id;
    const int maxID = m_pDatabase->GetMaxLayerID(false);
    return maxID < 0 ? ZPD_ERR_NO_LAYER_ID : maxID + 1;
}

qv_layer_info CPaintCanvas::NewLayerRow(int id, int type, double order, bool visible, int offsetX, int offsetY,
                                        int method) {
    return qv_layer_info{id, type, order, visible ? 1 : 0, offsetX, offsetY, 255, method, 1, 0, 0, 0, 0, 0};
}

void CPaintCanvas::DeactivateActiveLayer() {
    const int activeID = Layer_GetActive();
    if (activeID == -1) return;
    CVirtualLayer* pLayer1 = GetLayerFromLayerID(activeID);
    KS_CHECK(pLayer1);
    pLayer1->SetActive(false);
}

void CPaintCanvas::AddPaintLayerAbove(CVirtualLayer* src, int newId, int offsetX, int offsetY, int stroke) {
    DeactivateActiveLayer();
    qv_layer_info row =
        NewLayerRow(newId, PAINT_LAYER, GetInsertValueForNewLayer(Layer_GetOrder(src->GetLayerID()) + 1),
                    src->bVisible(), offsetX, offsetY, src->GetMothodToCombine());
    m_pDatabase->UpdateOrCreateLayer(&row);
    AdoptLayer(MakeLayer(&row, stroke));
}

// ---- getters -----------------------------------------------------------------------------------

int CPaintCanvas::Layer_GetOrder(int id) {
    for (size_t i = 0; i < m_vecLayers.size(); ++i)
        if (m_vecLayers[i]->GetLayerID() == id) return int(i);
    return 0;
}

int CPaintCanvas::Layer_GetIDWithOrder(int order) {
    if (order < 0 || order >= int(m_vecLayers.size())) return ZPD_ERR_NO_LAYER;
    return m_vecLayers[order]->GetLayerID();
}

int CPaintCanvas::Layer_GetType(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    return layer ? layer->GetLayerType() : ZPD_ERR_NO_LAYER;
}

ZP_RECT CPaintCanvas::Layer_GetLimited(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    return layer ? layer->GetLayerLimited() : ZP_RECT{0, 0, 0, 0};
}

int CPaintCanvas::Layer_GetOffset(int id, int* x, int* y) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    int ox = 0, oy = 0;
    layer->GetOffsetPos(ox, oy);
    if (x) *x = ox;
    if (y) *y = oy;
    return 0;
}

bool CPaintCanvas::Layer_IsVisible(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    return layer ? layer->bVisible() : true;
}

int CPaintCanvas::Layer_GetAlpha(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    return layer ? layer->GetAlpha() : -1;
}

int CPaintCanvas::Layer_GetThumbSize(int id, int* w, int* h) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    int tw = 0, th = 0;
    const int r = layer->GetThumbSize(tw, th);
    if (w) *w = tw;
    if (h) *h = th;
    return r;
}

int CPaintCanvas::Layer_GetThumbData(int id, unsigned char* out) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    return layer->GetThumbBuffer(out);
}

int CPaintCanvas::Layer_GetCountNoMask() {
    int n = 0;
    for (const auto& layer : m_vecLayers) n += !layer->IsSelectionMask();
    return n;
}

int CPaintCanvas::Layer_GetSelectionMaskID() {
    CSelectionLayer* mask = GetSelectionLayer();
    return mask ? mask->GetLayerID() : -1;
}
