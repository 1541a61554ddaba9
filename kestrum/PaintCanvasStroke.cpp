// Brushes and strokes: the canvas picks the layer and the render target, hands each point to
// that layer, records the brush changes and the stroke, and keeps the refresh out of the way.
#include "kestrum/PaintCanvas.h"

#include "kestrum/ImageLayer.h"
#include "kestrum/PaintLayer.h"
#include "zarvolib/zarvoapi.h"

void* CPaintCanvas::CreateBrush(const char* path) {
    myeventinfo event = NewEvent(EVENT_CREATE_BRUSH);
    event.FileName = path ? path : "";
    LogEvent(event);
    Brush* brush = path ? ZP_CreateBrush(nullptr, path) : nullptr;
    if (brush != nullptr) m_mapBrushes[brush] = path;
    return brush;
}

void* CPaintCanvas::CreateBrushFromPackage(const char* entry) {
    myeventinfo event = NewEvent(EVENT_CREATE_BRUSH);
    event.FileName = entry ? entry : "";
    LogEvent(event);
    Brush* brush = entry ? ZP_CreateBrushFromPackage(nullptr, entry) : nullptr;
    if (brush != nullptr) m_mapBrushes[brush] = entry;
    return brush;
}

void CPaintCanvas::SetBrushParam(void* brush, int setting, float value) {
    if (brush == nullptr) return;
    Brush* b = static_cast<Brush*>(brush);
    if (m_bRecord) {
        myeventinfo event = NewEvent(EVENT_SET_BRUSH_PARAM);
        event.Para1 = float(setting);
        event.Para2 = value;
        event.Para3 = ZP_GetBrushParam(nullptr, b, setting);
        auto it = m_mapBrushes.find(brush);
        if (it != m_mapBrushes.end()) event.FileName = it->second;
        LogEvent(event);
    }
    ZP_SetBrushParam(nullptr, b, setting, value);
}

float CPaintCanvas::GetBrushParam(void* brush, int setting) {
    if (brush == nullptr) return 0.0f;
    return ZP_GetBrushParam(nullptr, static_cast<Brush*>(brush), setting);
}

int CPaintCanvas::DestroyBursh(void* brush) {
    auto it = m_mapBrushes.find(brush);
    if (it == m_mapBrushes.end()) return 0;
    const std::string name = it->second;
    m_mapBrushes.erase(it);
    Brush* b = static_cast<Brush*>(brush);
    if (m_bRecord) {
        myeventinfo event = NewEvent(EVENT_DESTROY_BRUSH);
        event.Para1 = ZP_GetBrushParam(nullptr, b, 0);
        event.Para2 = ZP_GetBrushParam(nullptr, b, 1);
        event.Para3 = ZP_GetBrushParam(nullptr, b, 2);
        event.Para4 = ZP_GetBrushParam(nullptr, b, 3);
        event.FileName = name;
        LogEvent(event);
    }
    ZP_DestroyBursh(nullptr, b);
    return 0;
}

CDisplayTexture* CPaintCanvas::StrokeTarget(CVirtualLayer* layer) {
    if (layer->GetLayerType() == SELECTION_LAYER) return m_pMaskTexture;
    return m_nRefreshStatus == REFRESH_STATUS_IDLE ? m_pActiveTexture : m_pScratchTexture;
}

int CPaintCanvas::BeginOneStroke() {
    CVirtualLayer* pActiveLayer = GetRealActiveLayer();
    if (pActiveLayer != nullptr && pActiveLayer->GetLayerType() == TEXT_LAYER) return 0;
    KS_CHECK(pActiveLayer);
    static_cast<CPaintLayer*>(pActiveLayer)->BeginOneStroke(m_nStrokeID);
    myeventinfo event = NewEvent(EVENT_BEGIN_ONE_STROKE);
    event.Para1 = float(pActiveLayer->GetLayerID());
    LogEvent(event);
    if (m_nRefreshStatus != REFRESH_STATUS_IDLE)
        for (CVirtualLayer* layer : m_vecLayers) layer->PostCancelRefreshing();
    return 0;
}

void CPaintCanvas::StrokeTo(void* brush, unsigned colour, int x, int y, float pressure, float interval,
                            STROKE_TOUCHED_MAP& touched) {
    CVirtualLayer* pActiveLayer = GetRealActiveLayer();
    if (pActiveLayer != nullptr && pActiveLayer->GetLayerType() == TEXT_LAYER) return;
    KS_CHECK(pActiveLayer);
    static_cast<CPaintLayer*>(pActiveLayer)
        ->StrokeTo(StrokeTarget(pActiveLayer), brush, colour, x, y, pressure, interval, touched);
    if (m_bRecord) {
        myeventinfo event = NewEvent(EVENT_STROKE_TO);
        event.Para2 = float(colour);
        event.Para3 = float(x);
        event.Para4 = float(y);
        event.Para5 = pressure;
        event.Para6 = interval;
        LogEvent(event, true);
    }
}

int CPaintCanvas::EndOneStroke() {
    CVirtualLayer* pActiveLayer = GetRealActiveLayer();
    if (pActiveLayer != nullptr && pActiveLayer->GetLayerType() == TEXT_LAYER) return 1;
    KS_CHECK(pActiveLayer);
    const int r = static_cast<CPaintLayer*>(pActiveLayer)->EndOneStroke();
    if (r == 1 && pActiveLayer->GetLayerType() == IMAGE_LAYER) {
        CImageLayer* image = static_cast<CImageLayer*>(pActiveLayer);
        ZP_RECT bound{0, 0, 0, 0};
        if (image->bNeedRefreshLimited(bound)) Layer_SetLimited(image->GetLayerID(), bound);
        image->RefreshDataToTexture();
    }
    myeventinfo event = NewEvent(EVENT_END_ONE_STROKE);
    event.Para1 = float(pActiveLayer->GetLayerID());
    LogEvent(event);
    m_nStrokeID += 1;
    m_nPaintingStatus = PAINTING_STATUS_PAINTING;
    if (m_nRefreshStatus == REFRESH_STATUS_IDLE) return m_nStrokeID;
    StartRefreshing(false);
    return 0;
}
