// Brushes and strokes: the canvas picks the layer and the render target, hands each point to
// that layer, records the brush changes and the stroke, and keeps the refresh out of the way.
#include "kestrum/PaintCanvas.h"

#include "kestrum/ImageLayer.h"
#include "kestrum/PaintLayer.h"
#include "zarvolib/zarvoapi.h"

// The request is passed to LogBrush before the brush is made, so a null path (as an empty string)
// or a failed creation is reported too. Only a brush that was really created enters m_mapBrushes,
// which gives later events its path and tells DestroyBursh which handles it may destroy.
void* CPaintCanvas::CreateBrush(const char* path) {
    LogBrush(CreateBrushEvent{path ? path : ""});
    Brush* brush = path ? ZP_CreateBrush(nullptr, path) : nullptr;
    if (brush != nullptr) m_mapBrushes[brush] = path;
    return brush;
}

void* CPaintCanvas::CreateBrushFromPackage(const char* entry) {
    LogBrush(CreateBrushEvent{entry ? entry : ""});
    Brush* brush = entry ? ZP_CreateBrushFromPackage(nullptr, entry) : nullptr;
    if (brush != nullptr) m_mapBrushes[brush] = entry;
    return brush;
}

void CPaintCanvas::SetBrushParam(void* brush, int setting, float value) {
    if (brush == nullptr) return;
    Brush* b = static_cast<Brush*>(brush);
    // The event pairs the new value with the one still set in the brush, so it has to be built
    // before ZP_SetBrushParam overwrites that value. A handle missing from the map is still
    // changed, and its event carries an empty name.
    if (KeepsBrushEvents()) {
        auto it = m_mapBrushes.find(brush);
        LogBrush(SetBrushParamEvent{setting, value, ZP_GetBrushParam(nullptr, b, setting),
                                    it != m_mapBrushes.end() ? it->second : std::string()});
    }
    ZP_SetBrushParam(nullptr, b, setting, value);
}

float CPaintCanvas::GetBrushParam(void* brush, int setting) {
    if (brush == nullptr) return 0.0f;
    return ZP_GetBrushParam(nullptr, static_cast<Brush*>(brush), setting);
}

// Returns 0 whether or not the handle is known. Erasing the map entry makes a second call with the
// same handle stop at the lookup instead of destroying the brush twice.
int CPaintCanvas::DestroyBursh(void* brush) {
    auto it = m_mapBrushes.find(brush);
    if (it == m_mapBrushes.end()) return 0;
    const std::string name = it->second;
    m_mapBrushes.erase(it);
    Brush* b = static_cast<Brush*>(brush);
    if (KeepsBrushEvents()) {
        DestroyBrushEvent event;
        // Settings 0 to 3 are read while the brush still exists; after ZP_DestroyBursh there is
        // nothing left to read them from.
        for (int i = 0; i < 4; ++i) event.settings[i] = ZP_GetBrushParam(nullptr, b, i);
        event.name = name;
        LogBrush(event);
    }
    ZP_DestroyBursh(nullptr, b);
    return 0;
}

// The mask test comes first, so a selection mask is drawn to its own texture even during a
// refresh. Other layers use the scratch texture until the refresh status is idle again.
CDisplayTexture* CPaintCanvas::StrokeTarget(CVirtualLayer* layer) {
    if (layer->IsSelectionMask()) return m_pMaskTexture.get();
    return m_nRefreshStatus == REFRESH_STATUS_IDLE ? m_pActiveTexture.get() : m_pScratchTexture.get();
}

CDisplayTexture* CPaintCanvas::TextureFor(CVirtualLayer* layer) {
    return layer->IsSelectionMask() ? m_pMaskTexture.get() : m_pActiveTexture.get();
}

// A text layer gives null, which callers treat as nothing to draw; having no active layer at all
// fails the check instead.
CPaintLayer* CPaintCanvas::StrokeLayer() {
    CVirtualLayer* pActiveLayer = GetRealActiveLayer();
    if (pActiveLayer != nullptr && pActiveLayer->IsTextLayer()) return nullptr;
    KS_CHECK(pActiveLayer);
    return pActiveLayer->AsPaintLayer();
}

void CPaintCanvas::OpenStroke(CPaintLayer* layer, int id) {
    m_openStrokeLayer = id;
    if (layer != nullptr) layer->BeginOneStroke(m_nStrokeID);
    Log(BeginOneStrokeEvent{id});
    if (m_nRefreshStatus != REFRESH_STATUS_IDLE)
        for (const auto& each : m_vecLayers) each->PostCancelRefreshing();
}

void CPaintCanvas::EndLayerStroke(CPaintLayer* layer) {
    const int r = layer->EndOneStroke();
    CImageLayer* image = layer->AsImageLayer();
    // Only a result of 1 from an image layer leads to a refresh, and the limit is set from the
    // bound before the data goes to the texture.
    if (r == 1 && image != nullptr) {
        ZP_RECT bound{0, 0, 0, 0};
        if (image->bNeedRefreshLimited(bound)) Layer_SetLimited(image->GetLayerID(), bound);
        image->RefreshDataToTexture();
    }
}

// A null layer skips only the layer's own ending: the end event is still logged and the stroke
// number still advances. When idle, closing stroke 7 returns 8; otherwise a refresh is started and
// the result is 0.
int CPaintCanvas::CloseStroke(CPaintLayer* layer, int id) {
    m_openStrokeLayer = kNoOpenStroke;
    if (layer != nullptr) EndLayerStroke(layer);
    Log(EndOneStrokeEvent{id});
    m_nStrokeID += 1;
    m_nPaintingStatus = PAINTING_STATUS_PAINTING;
    if (m_nRefreshStatus == REFRESH_STATUS_IDLE) return m_nStrokeID;
    StartRefreshing(false);
    return 0;
}

void CPaintCanvas::EndOpenStrokeFirst() {
    if (m_openStrokeLayer == kNoOpenStroke) return;
    const int id = m_openStrokeLayer;
    // The layer is found by the id kept in OpenStroke, not through the active layer, which may
    // have changed since.
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    CloseStroke(layer != nullptr ? layer->AsPaintLayer() : nullptr, id);
    m_bStrokeCutShort = true;
}

int CPaintCanvas::BeginOneStroke() {
    CPaintLayer* layer = StrokeLayer();
    if (layer == nullptr) return 0;
    // A recorded stroke is accepted in one step with the store's last word on whether it writes:
    // a write that fails from its begin on keeps its rows for a copy (it is shown), and one that
    // failed before refuses it before anything of it is shown.
    std::unique_ptr<CDatabase::WholeRows> unit;
    if (m_bRecord) {
        unit = m_pDatabase->WholeRowsIfWritable();
        if (unit == nullptr) return ZPD_ERR_STORE_FAILED;
    }
    OpenStroke(layer, layer->GetLayerID());
    return 0;
}

void CPaintCanvas::StrokeTo(void* brush, unsigned colour, int x, int y, float pressure, float interval,
                            STROKE_TOUCHED_MAP& touched) {
    CPaintLayer* layer = StrokeLayer();
    if (layer == nullptr) return;
    layer->ShowStrokeTails(m_bShowsStrokeTail);
    layer->StrokeTo(StrokeTarget(layer), brush, colour, x, y, pressure, interval, touched);
    // The event holds the colour, position, pressure and interval, but not the brush.
    if (m_bRecord) Log(StrokeToEvent{colour, x, y, pressure, interval});
}

int CPaintCanvas::EndOneStroke() {
    CPaintLayer* layer = StrokeLayer();
    if (layer == nullptr) return 1;
    return CloseStroke(layer, layer->GetLayerID());
}
