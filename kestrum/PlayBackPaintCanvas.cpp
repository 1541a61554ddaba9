// Replay of a recorded document onto the playback canvas's own scratch document.
//
// Every recorded event is performed again with this canvas's operations while recording is on,
// so the scratch document ends up with its own cells and log under its own stroke numbers: a
// document the host can open and go on editing at whatever point the replay stopped. Strokes
// are painted again by the brush engine from their logged points (live), or copied whole from
// the recorded document's cells (fast, used for seeking); imported pixels, and the pixels of a
// stroke that has no points (a transform), are always copied, since the log does not hold what
// made them. So are the pixels a text layer was converted into: the log holds the text, but not
// the fonts that rendered it, which this machine may not have.
#include "kestrum/PlayBackPaintCanvas.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <vector>

#include "kestrum/common/CanvasLimits.h"
#include "kestrum/common/DrawingTextFormat.h"
#include "kestrum/MovingBackgroundTexture.h"
#include "kestrum/PaintLayer.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"
#include "kestrum/common/Sayable.h"

namespace {

const int kRecordedCacheSize = 8000;
const float kSettingNotSet = -5.0f;

}  // namespace

std::unique_ptr<CPlayBackPaintCanvas> CPlayBackPaintCanvas::Open(const char* scratchPath, const char* recordedPath,
                                                                 ZP_RECT view, NOTIFY_REFRESH_CB callback) {
    std::unique_ptr<CPlayBackPaintCanvas> canvas(new CPlayBackPaintCanvas(scratchPath, recordedPath, view, callback));
    if (!canvas->IsPlaybackOpen()) return nullptr;
    return canvas;
}

CPlayBackPaintCanvas::CPlayBackPaintCanvas(const char* scratchPath, const char* recordedPath, ZP_RECT view,
                                           NOTIFY_REFRESH_CB callback)
    : CPaintCanvas(scratchPath, view, callback, view.width, view.height) {
    ShowStrokeTails(false);
    std::memset(m_szReplayBrushName, 0, sizeof m_szReplayBrushName);
    for (float& s : m_fReplayBrushSettings) s = kSettingNotSet;
    if (!IsOpen()) return;

    std::error_code ec;
    if (recordedPath == nullptr || !std::filesystem::is_regular_file(recordedPath, ec)) {
        std::fprintf(stderr, "kestrum: no recorded document \"%s\" to replay\n",
                     kestrum_common::SayablePath(recordedPath).c_str());
        return;
    }
    auto recorded = std::make_unique<CDatabase>(recordedPath, kRecordedCacheSize);
    if (!recorded->IsOpen()) return;
    m_nRecordedPosition = recorded->GetStoredHistoryPosition();
    m_pRecordedDatabase = std::move(recorded);
    StartOver(false);
}

CPlayBackPaintCanvas::~CPlayBackPaintCanvas() { DropReplayBrush(); }

void CPlayBackPaintCanvas::DropReplayBrush() {
    if (m_pReplayBrush != nullptr) DestroyBursh(m_pReplayBrush);
    m_pReplayBrush = nullptr;
}

void CPlayBackPaintCanvas::StartOver(bool wipe) {
    DropReplayBrush();
    std::memset(m_szReplayBrushName, 0, sizeof m_szReplayBrushName);
    for (float& s : m_fReplayBrushSettings) s = kSettingNotSet;
    m_bReplayStrokeOpen = false;
    m_nReplayStrokeLayer = -1;
    DeleteLayerObjects();
    // What an earlier run left would show through the layers of the new one (a layer shows
    // its newest version at or below a stroke number) and would stay in the document the
    // host edits afterwards: the scratch document starts empty again.
    if (wipe) WipeDocument();
    // Stroke numbers only rise: versions queued or stored under the numbers used so far are
    // never overwritten by new ones.
    RaiseStrokeIDTo(1);
    m_nPlaybackCursor = 1;
    GetBackground()->SetBackground("null", false, true);

    Layer_Add(0, PAINT_LAYER, 1, 0, -1);
    // A first event that is the first layer counts as replayed: that layer is the one above.
    myeventinfo first;
    if (m_pRecordedDatabase->GetNextEventInfo(&first, 0, false) != 1 || first.EventClass != EVENT_LAYER_ADD)
        m_nPlaybackCursor = 0;
}

void CPlayBackPaintCanvas::Pump() {
    while (GetRefreshStatus() != REFRESH_STATUS_IDLE) {
        // A moved view waits for the host to start its refresh, and a canvas without an active
        // layer never completes one: neither can be waited for.
        if (GetRefreshStatus() == REFRESH_STATUS_MOVING || GetActiveLayer() == nullptr) break;
        ContinueRefresh();
        if (GetRefreshStatus() == REFRESH_STATUS_IDLE) break;
        MySleep(0.005);
    }
}

int CPlayBackPaintCanvas::GetMaxStroke() { return m_pRecordedDatabase ? m_pRecordedDatabase->GetMaxStroke(-1) : 0; }

int CPlayBackPaintCanvas::GetMaxEventIndex() {
    if (m_pRecordedDatabase == nullptr) return 0;
    const int newest = m_pRecordedDatabase->GetMaxEventIndex();
    return m_nRecordedPosition >= 0 && m_nRecordedPosition < newest ? m_nRecordedPosition : newest;
}

int CPlayBackPaintCanvas::PlayBackNextEvent(bool live) {
    if (m_pRecordedDatabase == nullptr || m_nPlaybackCursor >= GetMaxEventIndex()) return ZPD_PB_END_OF_LOG;
    ProcessEvent(live);
    return m_nPlaybackCursor;
}

int CPlayBackPaintCanvas::ProcessEvent(bool live) {
    if (m_pRecordedDatabase == nullptr) return 0;
    const int newest = GetMaxEventIndex();
    while (m_nPlaybackCursor < newest) {
        const int index = m_nPlaybackCursor + 1;
        m_nPlaybackCursor = index;
        myeventinfo ev;
        if (m_pRecordedDatabase->GetNextEventInfo(&ev, index - 1, false) != index) continue;  // a gap
        Perform(ev, live);
        break;
    }
    return 0;
}

bool CPlayBackPaintCanvas::ReadRecordedCells(int id, int recordedStroke, STROKE_CELLS_MAP& cells) {
    // The versions the recorded stroke wrote, read by their key. A stroke number writes the cells
    // of one layer.
    if (m_pRecordedDatabase->GetStrokeLayerID(recordedStroke) != id) return false;
    return m_pRecordedDatabase->GetStrokeInfo(recordedStroke, true, cells) == 0;
}

int CPlayBackPaintCanvas::CopyRecordedCells(int id, int recordedStroke) {
    int status = 0;
    CPaintLayer* paint = PaintLayerOf(id, status);
    if (paint == nullptr) return 0;
    CDisplayTexture* texture = paint == GetRealActiveLayer() ? TextureFor(paint) : nullptr;

    STROKE_CELLS_MAP cells;
    if (!ReadRecordedCells(id, recordedStroke, cells)) return 0;
    int copied = 0;
    // Drawn together: one cell at a time, each upload would wait for the draw before it.
    CPaintLayer::CellDrawScope draws(*paint);
    for (auto& entry : cells) {
        unsigned char* cell = entry.second.get();
        if (cell != nullptr) {
            const int x = entry.first.posX, y = entry.first.posY;
            paint->UpdateCellFromCellBuf(texture, x, y, cell, false);
            if (IsRecording()) GetDatabase()->SaveCellInfo(cell, x, y, GetStrokeID(), id);
            ++copied;
        }
    }
    // Cells of a layer that the active texture does not show reach the display through a refresh.
    if (texture == nullptr && copied > 0) StartRefreshing(false);
    return copied;
}

void CPlayBackPaintCanvas::RasteriseTextIntoLayer(CVirtualLayer*, ZP_RECT, int newId, int pasteStroke) {
    // The new layer is made from the document once its cells are in: they are written first.
    STROKE_CELLS_MAP cells;
    if (m_nRecordedConversionStroke >= 0 && ReadRecordedCells(newId, m_nRecordedConversionStroke, cells))
        for (auto& entry : cells)
            if (entry.second != nullptr)
                GetDatabase()->SaveCellInfo(entry.second.get(), entry.first.posX, entry.first.posY, pasteStroke, newId);
    GetDatabase()->WaitFinfishSaving();
}

int CPlayBackPaintCanvas::CopiedStrokeLayer(const myeventinfo& begin) {
    // The stroke's own events decide, up to its end: a painted stroke has its first point right
    // after its begin, so this costs one read for it.
    const int newest = GetMaxEventIndex();
    for (int index = begin.EventIndex + 1; index <= newest; ++index) {
        myeventinfo ev;
        if (m_pRecordedDatabase->GetNextEventInfo(&ev, index - 1, false) != index) continue;  // a gap
        const int cls = ev.EventClass;
        // Points are painted again, a clear cleared again, an import copies its own cells.
        if (cls == StrokeToEvent::kClass || cls == LayerClearEvent::kClass || cls == LayerImportImageEvent::kClass)
            return -1;
        if (cls == EndOneStrokeEvent::kClass || cls == BeginOneStrokeEvent::kClass) break;
    }
    // The layer is the one the cells belong to: a document may name the active layer in the
    // stroke's events while another layer was transformed. No cells: an empty stroke.
    return m_pRecordedDatabase->GetStrokeLayerID(begin.StrokeID);
}

void CPlayBackPaintCanvas::BeginCopiedStroke(CPaintLayer* layer, int recordedStroke) {
    const int id = layer->GetLayerID();
    if (layer == GetRealActiveLayer()) {
        BeginOneStroke();
    } else {
        // Its events name the layer, and its cells are written under this stroke number.
        OpenStroke(layer, id);
        m_nReplayStrokeLayer = id;
    }
    m_bReplayStrokeOpen = true;
    CopyRecordedCells(id, recordedStroke);
}

void CPlayBackPaintCanvas::EndReplayStroke() {
    if (m_bReplayStrokeOpen) {
        if (m_nReplayStrokeLayer >= 0) {
            int status = 0;
            CloseStroke(PaintLayerOf(m_nReplayStrokeLayer, status), m_nReplayStrokeLayer);
        } else if (GetRealActiveLayer() != nullptr) {
            EndOneStroke();
        }
    }
    m_bReplayStrokeOpen = false;
    m_nReplayStrokeLayer = -1;
}

void CPlayBackPaintCanvas::FastStroke(const myeventinfo& ev) {
    CVirtualLayer* layer = GetRealActiveLayer();
    if (m_bReplayStrokeOpen && layer != nullptr && layer->AsPaintLayer() != nullptr) {
        CopyRecordedCells(layer->GetLayerID(), ev.StrokeID);
        if (m_bSeeking)
            m_nSeekLastStroke = ev.StrokeID;
        else
            StrokeRequireMoving(ev.StrokeID);
    }
    // The stroke's points are passed over in one step; they are logged as they were, so that the
    // scratch document holds the stroke as a whole.
    const int newest = GetMaxEventIndex();
    myeventinfo next;
    const int stop = m_pRecordedDatabase->GetNextEventInfo(&next, m_nPlaybackCursor, true);
    const int last = stop > m_nPlaybackCursor ? stop - 1 : newest;
    if (m_bReplayStrokeOpen) {
        myeventinfo first = ev;
        LogEvent(first, true);
        for (int index = m_nPlaybackCursor + 1; index <= last; ++index) {
            myeventinfo point;
            if (m_pRecordedDatabase->GetNextEventInfo(&point, index - 1, false) == index) LogEvent(point, true);
        }
    }
    if (last > m_nPlaybackCursor) m_nPlaybackCursor = last;
    if (GetRefreshStatus() == REFRESH_STATUS_MOVING) StartRefreshing(false);
}

void CPlayBackPaintCanvas::Perform(const myeventinfo& ev, bool live) {
    switch (ev.EventClass) {
    case CreateBrushEvent::kClass: {
        const std::string name = DecodeEvent<CreateBrushEvent>(ev).name;
        DropReplayBrush();
        m_pReplayBrush = CreateBrushFromPackage(name.c_str());
        std::memset(m_szReplayBrushName, 0, sizeof m_szReplayBrushName);
        std::strncpy(m_szReplayBrushName, name.c_str(), sizeof m_szReplayBrushName - 1);
        for (float& s : m_fReplayBrushSettings) s = kSettingNotSet;
        break;
    }
    case StrokeToEvent::kClass:
        if (!live) {
            FastStroke(ev);
        } else if (m_pReplayBrush != nullptr && m_bReplayStrokeOpen && GetRealActiveLayer() != nullptr) {
            const auto e = DecodeEvent<StrokeToEvent>(ev);
            STROKE_TOUCHED_MAP touched;
            StrokeTo(m_pReplayBrush, e.colour, e.x, e.y, e.pressure, e.interval, touched);
        }
        break;
    case SetBackgroundOldEvent::kClass: {
        const auto e = DecodeEvent<SetBackgroundOldEvent>(ev);
        SetBackground(e.name.c_str(), e.fromBundle, e.tile, true);
        StartRefreshing(false);
        Pump();
        break;
    }
    case DestroyBrushEvent::kClass:
        DropReplayBrush();
        break;
    case SetBrushParamEvent::kClass:
        if (m_pReplayBrush != nullptr) {
            const auto e = DecodeEvent<SetBrushParamEvent>(ev);
            SetBrushParam(m_pReplayBrush, e.setting, e.newValue);
            if (e.setting >= 0 && e.setting < 5) m_fReplayBrushSettings[e.setting] = e.newValue;
        }
        break;
    case BeginOneStrokeEvent::kClass: {
        // Opened in both modes: the fast stroke copies its cells under this canvas's stroke
        // number, which the end event then moves on, as a painted stroke does.
        EndReplayStroke();
        int status = 0;
        const int copied = CopiedStrokeLayer(ev);
        CPaintLayer* layer = copied >= 0 ? PaintLayerOf(copied, status) : nullptr;
        if (layer != nullptr) {
            BeginCopiedStroke(layer, ev.StrokeID);
            break;
        }
        CVirtualLayer* real = GetRealActiveLayer();
        if (real == nullptr || real->IsTextLayer()) break;
        BeginOneStroke();
        m_bReplayStrokeOpen = true;
        break;
    }
    case EndOneStrokeEvent::kClass:
        EndReplayStroke();
        Pump();
        break;
    case SetBackgroundEvent::kClass: {
        // Recorded here as well: a document edited from the replay keeps its background.
        const auto e = DecodeEvent<SetBackgroundEvent>(ev);
        SetBackground(e.newName.c_str(), e.newFromBundle, e.newTile, true);
        break;
    }
    case SetBackgroundRatioEvent::kClass:
        SetBackgroundRatio(DecodeEvent<SetBackgroundRatioEvent>(ev).newRatio, true);
        break;
    case EnableSelectionOperationEvent::kClass:
        EnableSeletionLayerOperation(DecodeEvent<EnableSelectionOperationEvent>(ev).on);
        Pump();
        break;
    case LayerAddEvent::kClass: {
        const auto e = DecodeEvent<LayerAddEvent>(ev);
        Layer_Add(e.order, e.type, e.layerID, ev.StrokeID - 1, -1);
        Pump();
        break;
    }
    case LayerCopyEvent::kClass: {
        // The copy shows the source as it stands here: the recorded stroke numbers are not
        // this document's.
        const auto e = DecodeEvent<LayerCopyEvent>(ev);
        Layer_Copy(e.sourceID, e.newID, -1);
        Pump();
        break;
    }
    case LayerDeleteEvent::kClass:
        Layer_Delete(DecodeEvent<LayerDeleteEvent>(ev).layerID, false);
        Pump();
        break;
    case LayerSetActiveEvent::kClass:
        Layer_SetActive(DecodeEvent<LayerSetActiveEvent>(ev).newActiveID);
        Pump();
        break;
    case LayerChangeOrderEvent::kClass: {
        const auto e = DecodeEvent<LayerChangeOrderEvent>(ev);
        Layer_ChangeOrder(e.layerID, e.newOrder);
        Pump();
        break;
    }
    case LayerSetVisibleEvent::kClass: {
        const auto e = DecodeEvent<LayerSetVisibleEvent>(ev);
        Layer_SetVisible(e.layerID, e.visible);
        Pump();
        break;
    }
    case LayerSetOffsetEvent::kClass: {
        const auto e = DecodeEvent<LayerSetOffsetEvent>(ev);
        if (Layer_SetOffset(e.layerID, e.newX, e.newY) == 0)
            StartRefreshing(GetLayerFromLayerID(e.layerID) == GetActiveLayer());
        Pump();
        break;
    }
    case LayerSetAlphaEvent::kClass: {
        const auto e = DecodeEvent<LayerSetAlphaEvent>(ev);
        Layer_SetAlpha(e.layerID, e.newAlpha, true);
        Pump();
        break;
    }
    case LayerClearEvent::kClass:
        ReplayClear(DecodeEvent<LayerClearEvent>(ev).layerID);
        Pump();
        break;
    case LayerConvertEvent::kClass: {
        const auto e = DecodeEvent<LayerConvertEvent>(ev);
        m_nRecordedConversionStroke = ev.StrokeID;
        Layer_Convert(e.sourceID, e.newType, e.newID, -1);
        m_nRecordedConversionStroke = -1;
        Pump();
        break;
    }
    case LayerSetLimitedEvent::kClass: {
        const auto e = DecodeEvent<LayerSetLimitedEvent>(ev);
        Layer_SetLimited(e.layerID, e.newLimit);
        break;
    }
    case LayerCreateSelectionMaskEvent::kClass:
        Layer_CreateSelectionMask(ev.StrokeID - 1, DecodeEvent<LayerCreateSelectionMaskEvent>(ev).maskID, -1);
        Pump();
        break;
    case TextSetFontEvent::kClass: {
        const auto e = DecodeEvent<TextSetFontEvent>(ev);
        if (LayerText_SetFont(e.layerID, e.newPath, e.newSize, e.newEncoding) == 0)
            StartRefreshing(GetLayerFromLayerID(e.layerID) == GetActiveLayer());
        break;
    }
    case TextSetTextEvent::kClass: {
        const auto e = DecodeEvent<TextSetTextEvent>(ev);
        if (LayerText_SetText(e.layerID, e.newText) == 0)
            StartRefreshing(GetLayerFromLayerID(e.layerID) == GetActiveLayer());
        break;
    }
    case TextSetFormatEvent::kClass: {
        const auto e = DecodeEvent<TextSetFormatEvent>(ev);
        DRAWING_TEXT_FORMAT format{};
        if (GetDatabase()->DecodeStringToDrawingTextFormat(e.newText, &format) != 0) break;
        if (LayerText_SetDrawingTextFormat(e.layerID, &format, true) == 0)
            StartRefreshing(GetLayerFromLayerID(e.layerID) == GetActiveLayer());
        break;
    }
    case LayerSetFiltersEvent::kClass: {
        const auto e = DecodeEvent<LayerSetFiltersEvent>(ev);
        CVirtualLayer* layer = GetLayerFromLayerID(e.layerID);
        if (layer == nullptr) break;
        const std::string old = layer->GetLastSavedImgFiltersSerialString();
        layer->SetImageFiltersFromSerialString(e.newText);
        // Recorded here as well: a document edited from the replay keeps the filters.
        EventSave_SetFilter(e.newText, old, e.layerID);
        StartRefreshing(layer == GetActiveLayer());
        break;
    }
    case LayerImportImageEvent::kClass:
        ReplayImport(DecodeEvent<LayerImportImageEvent>(ev), ev.StrokeID);
        break;
    case PluginEventInfo::kClass:
        PlayPluginEvent(ev);
        Pump();
        break;
    default:
        break;
    }
}

void CPlayBackPaintCanvas::ReplayClear(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return;
    if (!m_bReplayStrokeOpen || layer->IsTextLayer()) {
        Layer_Clear(id);
        return;
    }
    // Inside the stroke the recorded begin and end events opened and close.
    ClearInStroke(layer, false);
}

void CPlayBackPaintCanvas::ReplayImport(const LayerImportImageEvent& event, int recordedStroke) {
    int status = 0;
    CPaintLayer* paint = PaintLayerOf(event.layerID, status);
    if (paint == nullptr) return;
    // A target that the recorded begin event did not open gets the stroke opened on it too, so
    // that its cells belong to this stroke number.
    const bool own = !m_bReplayStrokeOpen || paint != GetRealActiveLayer();
    if (own) paint->BeginOneStroke(GetStrokeID());
    CopyRecordedCells(event.layerID, recordedStroke);
    if (own) paint->EndOneStroke();
    Log(event);
}

int CPlayBackPaintCanvas::PlayBackSeekTo(int index) {
    if (m_pRecordedDatabase == nullptr) return m_nPlaybackCursor;
    if (index < m_nPlaybackCursor) StartOver(true);
    const int newest = GetMaxEventIndex();
    m_bSeeking = true;
    m_nSeekLastStroke = 0;
    while (m_nPlaybackCursor < index && m_nPlaybackCursor < newest) ProcessEvent(false);
    m_bSeeking = false;
    // The view follows the last stroke passed.
    if (StrokeRequireMoving(m_nSeekLastStroke)) {
        StartRefreshing(false);
        Pump();
    }
    return m_nPlaybackCursor;
}

int CPlayBackPaintCanvas::ProcessNoStrokeEvent(int stroke) {
    if (m_pRecordedDatabase == nullptr) return 0;
    const int last = m_pRecordedDatabase->GetMaxEventIndexStroke(stroke);
    PlayBackSeekTo(last > m_nPlaybackCursor ? last : m_nPlaybackCursor);
    return 0;
}

int CPlayBackPaintCanvas::PlayAgain() {
    if (m_pRecordedDatabase == nullptr) return m_nPlaybackCursor;
    StartOver(true);
    MoivingToPos(ZP_RECT{-512, -512, 1024, 1024});
    StartRefreshing(false);
    return m_nPlaybackCursor;
}

int CPlayBackPaintCanvas::Edit(const char*, int* x, int* y, int* w, int* h, char* brushName, float settings[5]) {
    const ZP_RECT view = GetPos();
    if (x) *x = view.x;
    if (y) *y = view.y;
    if (w) *w = view.width;
    if (h) *h = view.height;
    if (brushName) std::memcpy(brushName, m_szReplayBrushName, sizeof m_szReplayBrushName);
    if (settings)
        for (int i = 0; i < 5; ++i) settings[i] = m_fReplayBrushSettings[i];
    // A replay stopped inside a stroke (after its begin, a point, a clear or an import) closes
    // that stroke in the scratch document.
    EndReplayStroke();
    if (GetActiveLayer() != nullptr) EnableSeletionLayerOperation(false);
    return 0;
}

bool CPlayBackPaintCanvas::StrokeRequireMoving(int stroke) {
    if (stroke <= 0 || m_pRecordedDatabase == nullptr) return false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (m_pRecordedDatabase->GetStrokeBoundRect(stroke, x0, y0, x1, y1) != 0) return false;
    const ZP_RECT view = GetPos();
    int x = view.x, y = view.y;
    const int w = view.width, h = view.height;
    if (x1 - x0 < 16) {
        if (x0 < x / CELL_SIZE)
            x = x0 * CELL_SIZE;
        else if ((x + w - CELL_SIZE) / CELL_SIZE < x1)
            x = x1 * CELL_SIZE - w + CELL_SIZE;
    } else {
        x = ((x0 + x1) / 2) * CELL_SIZE - 512;
    }
    if (y1 - y0 < 16) {
        if (y0 < y / CELL_SIZE)
            y = y0 * CELL_SIZE;
        else if ((y + h - CELL_SIZE) / CELL_SIZE < y1)
            y = y1 * CELL_SIZE - h + CELL_SIZE;
    } else {
        y = ((y0 + y1) / 2) * CELL_SIZE - 512;
    }
    if (x == view.x && y == view.y) return false;
    MoivingToPos(ZP_RECT{x, y, w, h});
    return true;
}

bool CPlayBackPaintCanvas::IsRequireMoving(STROKE_TOUCHED_MAP& cells) {
    const ZP_RECT view = GetPos();
    int x = view.x, y = view.y;
    const int w = view.width, h = view.height;
    for (const auto& entry : cells) {
        const int cx = entry.first.posX, cy = entry.first.posY;
        if (cx - 4 < x / CELL_SIZE)
            x = (cx - 4) * CELL_SIZE;
        else if (cx + 4 > (x + w - CELL_SIZE) / CELL_SIZE)
            x = (cx + 4) * CELL_SIZE + CELL_SIZE - w;
        if (cy - 4 < y / CELL_SIZE)
            y = (cy - 4) * CELL_SIZE;
        else if (cy + 4 > (y + h - CELL_SIZE) / CELL_SIZE)
            y = (cy + 4) * CELL_SIZE + CELL_SIZE - h;
    }
    cells.clear();
    if (x == view.x && y == view.y) return false;
    MoivingToPos(ZP_RECT{x, y, w, h});
    return true;
}

// ---- stroke players ----------------------------------------------------------------------------

CStrokePlayBack::CStrokePlayBack(const char*) {}

CStrokePlayBack::~CStrokePlayBack() = default;

void CStrokePlayBack::SetCanvas(std::unique_ptr<CPlayBackPaintCanvas> canvas) { m_pCanvas = std::move(canvas); }

void CStrokePlayBack::SetPlayingSpeed(bool faster) {
    if (faster)
        m_nSpeed *= 2;
    else
        m_nSpeed = m_nSpeed / 2 < 1 ? 1 : m_nSpeed / 2;
}

int CStrokePlayBack::PausePlayer() {
    if (m_nState == 3) {
        m_nState = 1;
        m_nPosition = 0;
    } else {
        m_nState = m_nState == 1 ? 2 : 1;
    }
    return m_nState;
}

void CStrokePlayBack::PlayAtSpecifiedPoint(float fraction) {
    if (m_pCanvas == nullptr) return;
    m_nPosition = EventParaToInt(fraction * float(m_pCanvas->GetMaxStroke()));
    m_pCanvas->PlayBackSeekTo(m_nPosition);
}

float CStrokePlayBack::GetProgress() {
    const int max = m_pCanvas != nullptr ? m_pCanvas->GetMaxStroke() : 0;
    return max > 0 ? float(m_nPosition) / float(max) : 0.0f;
}

void CStrokePlayBack::PlayNextFrame() {
    // One step a frame: the canvas's step by strokes does nothing and reports 0, so repeating
    // it until the end would never return.
    if (m_pCanvas != nullptr && m_nPosition < m_pCanvas->GetMaxStroke())
        m_nPosition = m_pCanvas->PlayBackNext(m_nSpeed);
}
