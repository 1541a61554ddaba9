// Canvas life (what opening a document builds and closing it destroys, in order), the history
// state (stroke number, event cursor, recording, painting status) and the layer lookups.
#include "kestrum/PaintCanvas.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>
#include <set>

#include "kestrum/ImageLayer.h"
#include "kestrum/common/LockRules.h"
#include "kestrum/MovingBackgroundTexture.h"
#include "kestrum/PaintLayer.h"
#include "kestrum/PlayBackPaintCanvas.h"
#include "kestrum/SelectionLayer.h"
#include "kestrum/TextLayer.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/TempSignManagerment.h"
#include "kestrum/common/Sayable.h"

namespace {
// Pages of SQLite's cache for a canvas's document.
const int kDocumentCacheSize = 8000;
}  // namespace

CPaintCanvas::GLRegistration::GLRegistration(CPaintCanvas* canvas)
    : m_pCanvas(canvas), m_glThread(std::this_thread::get_id()) {
    // Current in the GL registry before any texture exists, so that what they register is
    // this canvas's.
    CQVContextInfo::GetCQVContextInfo()->SetCurrentContext(canvas);
}

CPaintCanvas::GLRegistration::~GLRegistration() { CQVContextInfo::GetCQVContextInfo()->FreeAll(m_pCanvas); }

std::string& CPaintCanvas::LastOpenError() {
    thread_local std::string error;
    return error;
}

std::unique_ptr<CPaintCanvas> CPaintCanvas::Open(const char* path, ZP_RECT view, NOTIFY_REFRESH_CB callback,
                                                 int displayWidth, int displayHeight) {
    std::unique_ptr<CPaintCanvas> canvas(new CPaintCanvas(path, view, callback, displayWidth, displayHeight));
    std::string& error = LastOpenError();
    error.clear();
    if (!canvas->IsOpen()) {
        const CDatabase* db = canvas->GetDatabase();
        error = db != nullptr && !db->IsOpen() && !db->GetOpenError().empty()
                    ? db->GetOpenError()
                    : "the drawing has no layer to paint on and none can be added";
        return nullptr;
    }
    return canvas;
}

CPaintCanvas::CPaintCanvas(const char* path, ZP_RECT view, NOTIFY_REFRESH_CB callback, int displayWidth,
                           int displayHeight)
    : m_glRegistration(this), m_pSigns(new CTempSignManagerment()) {
    m_nDisplayWidth = displayWidth;
    m_nDisplayHeight = displayHeight;

    m_pDatabase.reset(new CDatabase(path, kDocumentCacheSize));
    if (!m_pDatabase->IsOpen()) return;  // the opener reports and destroys the canvas
    // A drawing opened from a private working copy is written there: the copy goes with the
    // canvas, unless what was painted into it is only there.
    const std::string& privateCopy = m_pDatabase->GetCheckFindings().privateCopy;
    if (!privateCopy.empty()) m_privateCopy = kestrum_opening::PrivateCopy::Of(privateCopy);

    m_nRefreshStatus = REFRESH_STATUS_IDLE;
    m_nPaintingStatus = PAINTING_STATUS_PAINTING;
    // Above every stroke of the document: those with cells, and those the log knows of whose
    // cells never reached the file (a stroke cut short by a crash).
    m_nStrokeID = std::max({0, m_pDatabase->GetMaxStroke(-1), m_pDatabase->GetMaxLoggedStroke()});
    m_nMaxEventIndex = m_pDatabase->GetMaxEventIndex();
    if (m_nMaxEventIndex < 0) m_nMaxEventIndex = 0;
    m_nEventIndex = m_nMaxEventIndex;
    m_rectCommittedView = view;
    m_rectView = view;

    std::unique_ptr<CDisplayTexture>* const textures[] = {&m_pMaskTexture,  &m_pActiveTexture,  &m_pAboveTexture,
                                                          &m_pBelowTexture, &m_pScratchTexture, &m_pCompositeTexture};
    for (std::unique_ptr<CDisplayTexture>* t : textures) t->reset(new CDisplayTexture(displayWidth, displayHeight));
    // Cleared once they all exist: clearing each as it is made costs the GL a fifth more.
    for (std::unique_ptr<CDisplayTexture>* t : textures) (*t)->ClearFBO(0, 0, 0, 0, nullptr);

    // Damage is shown, not hidden: what the check of the file and the opening found, cells whose
    // layer lost its row get their layer again, and rows out of range are read as sound ones (and
    // kept so); the host hears of all of it.
    m_documentDamage |= m_pDatabase->GetOpeningDamage();
    if (m_documentDamage != 0) m_bUntoldOpenDamage = true;
    // A layer made again from its cells shows them as they were painted: only its settings were
    // lost, which its row damage says; none of its cells counts as damaged.
    std::vector<int> restored;
    m_pDatabase->RestoreMissingLayerRows(restored);
    for (int layer : restored) {
        m_layerRowDamage[layer] |= ZPD_DAMAGE_ROW_MISSING;
        m_bUntoldOpenDamage = true;
    }
    std::vector<qv_layer_info> rows;
    m_pDatabase->GetLayerRowsToOpen(rows);
    // Cells and rows whose layer id is no layer's stay out of the drawing; the host hears of them.
    if (m_pDatabase->GetCellsWithoutLayer() > 0 || m_pDatabase->GetLayerRowsWithoutID() > 0) {
        m_documentDamage |= ZPD_DAMAGE_LAYER_IDS;
        m_bUntoldOpenDamage = true;
    }
    for (qv_layer_info& row : rows) {
        std::string what;
        if (MakeLayerRowSound(row, what)) continue;
        m_pDatabase->SaidOfDamage().Say("layers with values out of range",
                                        "kestrum: \"%s\": layer %d had values out of range (%s); sound ones are used",
                                        kestrum_common::SayablePath(path).c_str(), row.layerID, what.c_str());
        m_pDatabase->UpdateOrCreateLayer(&row);
        m_layerRowDamage[row.layerID] |= ZPD_DAMAGE_ROW_VALUES;
        m_bUntoldOpenDamage = true;
    }
    m_bRecord = true;
    m_pNotifyCB = callback;
    // A document left after an undo opens where it was left, its undone steps there to redo:
    // the layers show their cells as of the strokes in effect, the readers of the newest text,
    // filter and background events leave the undone ones out.
    bool positionDamaged = false;
    const int stored = m_pDatabase->GetStoredHistoryPosition(&positionDamaged);
    if (positionDamaged) {
        // A damaged position is not used: the drawing opens at the end of its log, as one that
        // was never undone, and the position is forgotten so that the next opening finds none.
        m_pDatabase->ClearHistoryPosition();
        m_documentDamage |= ZPD_DAMAGE_HISTORY_POSITION;
        m_bUntoldOpenDamage = true;
    }
    const int storedStroke = stored >= 0 ? m_pDatabase->GetMaxStrokeClassFromEventIndex(stored) : -1;
    const bool undone = stored >= 0 && storedStroke >= 0;
    if (undone) {
        m_nEventIndex = stored;
        m_pDatabase->SetEventsInEffect(stored);
    } else {
        CloseStrokeCutShort();
    }
    if (rows.empty()) {
        // A new document: its first paint layer, which logs the document's first event.
        Layer_Add(0, PAINT_LAYER, -1, -1, -1);
    } else {
        // Each layer reads its newest filter list (a text layer its text, font and format too)
        // from the log: read once for every layer, not once per layer.
        m_pDatabase->ReadNewestLayerEvents({LayerSetFiltersEvent::kClass, TextSetTextEvent::kClass,
                                            TextSetFontEvent::kClass, TextSetFormatEvent::kClass});
        // Each layer with cells reads its newest stroke and its history map: the same, once.
        m_pDatabase->ReadLayerHistories(undone ? storedStroke : INT_MAX);
        for (qv_layer_info& row : rows) {
            const int stroke = undone && row.layerType != TEXT_LAYER ? storedStroke : -1;
            std::unique_ptr<CVirtualLayer> layer = MakeLayer(&row, stroke);
            if (layer == nullptr) continue;
            layer->SetRecord(m_bRecord);
            if (row.layerType == SELECTION_LAYER) {
                if (CVirtualLayer* active = GetActiveLayer()) active->SetMask(layer->AsSelectionLayer());
            }
            m_vecLayers.push_back(std::move(layer));
        }
        m_pDatabase->ForgetNewestLayerEvents();
        m_pDatabase->ForgetLayerHistories();
        SortLayers();
        MakeSureOfAnActiveLayer();
        NoteLayerKindsDamage();
    }
    m_pDatabase->SayRestOfDamage();
    if (Layer_GetActive() == -1) {
        // Not even a new layer could be made: the layer table cannot be written.
        std::fprintf(stderr, "kestrum: \"%s\" has no layer to paint on and none can be added\n",
                     kestrum_common::SayablePath(path).c_str());
        m_bNoLayer = true;
        return;
    }

    m_pBackground.reset(new CMovingBackgroundTexture(m_pDatabase.get(), displayWidth, displayHeight, view, -1));

    m_pComposite.reset(new CComposedTarget(m_pCompositeTexture.get(), {m_pBelowTexture.get(), m_pActiveTexture.get(),
                                                                       m_pAboveTexture.get(), m_pMaskTexture.get()}));
    m_pIdleTexture.reset(new CDisplayTexture(displayWidth, displayHeight));
    m_pIdlePicture.reset(new CComposedTarget(
        m_pIdleTexture.get(), {m_pBackground->GetRenderTarget(), m_pBelowTexture.get(), m_pActiveTexture.get(),
                               m_pAboveTexture.get(), m_pMaskTexture.get()}));
    // The composite of a completed refresh is built before any layer texture changes.
    for (CDisplayTexture* t :
         {m_pBelowTexture.get(), m_pActiveTexture.get(), m_pAboveTexture.get(), m_pMaskTexture.get()})
        t->SetBeforeChange([this] { BuildDueComposite(); });

    m_nStrokeID += 1;
    m_nPaintingStatus = PAINTING_STATUS_PAINTING;
    if (undone && m_nEventIndex < m_nMaxEventIndex) {
        // As after the undo that left it there: nothing recorded until painting resumes.
        m_nPaintingStatus = PAINTING_STATUS_UNDOING;
        SetRecordFlag(false);
    }
}

CPaintCanvas::~CPaintCanvas() {
    if (m_pDatabase != nullptr) m_pDatabase->SayRestOfDamage();
    // The painter's work since the open, or since the last copy saved, is only in the private
    // working copy: it stays (and is said).
    if (m_privateCopy != nullptr && m_nChangeCount != m_nSavedChangeCount) m_privateCopy->Keep();
    // The members go in the order their declaration gives; the layer textures stop asking for
    // the composite first.
    for (CDisplayTexture* t :
         {m_pBelowTexture.get(), m_pActiveTexture.get(), m_pAboveTexture.get(), m_pMaskTexture.get()})
        if (t) t->SetBeforeChange(nullptr);
}

std::vector<CVirtualLayer*> CPaintCanvas::GetLayers() const {
    std::vector<CVirtualLayer*> layers;
    layers.reserve(m_vecLayers.size());
    for (const auto& layer : m_vecLayers) layers.push_back(layer.get());
    return layers;
}

void CPaintCanvas::DeleteLayerObjects() {
    // Each layer ends its refresh thread before it goes; their rows stay in the document.
    m_vecLayers.clear();
}

void CPaintCanvas::WipeDocument() {
    m_pDatabase->WaitFinfishSaving();
    m_pDatabase->DeleteAboveAllEvents(std::numeric_limits<int>::min());
    m_pDatabase->DeleteAboveStrokes(std::numeric_limits<int>::min());
    m_pDatabase->DeleteLayersInfo();
    m_nEventIndex = m_nMaxEventIndex = 0;
}

void CPaintCanvas::RaiseStrokeIDTo(int stroke) { m_nStrokeID = std::max(m_nStrokeID, stroke); }

int CPaintCanvas::GetCanvasSize(int* width, int* height) const {
    if (width != nullptr) *width = m_nDisplayWidth;
    if (height != nullptr) *height = m_nDisplayHeight;
    return 0;
}

void CPaintCanvas::NotifyHost(int kind, int value) {
    CheckFreeToCallHost();
    if (m_pNotifyCB != nullptr) m_pNotifyCB(kind, value);
}

int CPaintCanvas::MyNotifyRefreshCB(int /*layerID*/, int kind, int value, void* user) {
    if (user != nullptr) static_cast<CPaintCanvas*>(user)->NotifyHost(kind, value);
    return 0;
}

// ---- events ------------------------------------------------------------------------------------

void CPaintCanvas::LogEvent(myeventinfo& event, bool cursorOnly) {
    if (m_bRecord) AppendEvent(event, cursorOnly);
}

int CPaintCanvas::AppendEvent(myeventinfo& event, bool cursorOnly) {
    m_nEventIndex += 1;
    if (!cursorOnly) m_nMaxEventIndex = m_nEventIndex;
    if (EventChangesDrawing(event.EventClass)) m_nChangeCount += 1;
    event.EventIndex = m_nEventIndex;
    event.Time = 0.0f;
    event.StrokeID = m_nStrokeID;
    return m_pDatabase->SaveEventInfo(&event);
}

int CPaintCanvas::RecordEvent(void* event) {
    if (!m_bRecord || event == nullptr) return 0;
    myeventinfo copy = *static_cast<myeventinfo*>(event);
    LogEvent(copy, true);
    return 0;
}

bool CPaintCanvas::KeepsBrushEvents() const {
    return m_bRecord || m_nPaintingStatus == PAINTING_STATUS_UNDOING || m_nPaintingStatus == PAINTING_STATUS_REDOING;
}

void CPaintCanvas::MoveEventCursor(int index) {
    m_nEventIndex = index;
    m_pDatabase->SetEventsInEffect(index);
}

void CPaintCanvas::SetRecordFlag(bool record) {
    m_bRecord = record;
    for (const auto& layer : m_vecLayers) layer->SetRecord(record);
}

bool CPaintCanvas::setPaintingStatus(int status) {
    if (status == PAINTING_STATUS_UNDOING || status == PAINTING_STATUS_REDOING) {
        SetRecordFlag(false);
        m_nPaintingStatus = status;
        return true;
    }
    if (status != PAINTING_STATUS_PAINTING) {
        m_nPaintingStatus = status;
        return true;
    }
    if (m_nPaintingStatus == PAINTING_STATUS_PAINTING) {
        SetRecordFlag(true);
        return true;
    }

    // Painting resumes after undo or redo: what lies above the cursor is dropped, cells and
    // events together. A cut that fails changes nothing: painting on would record strokes under
    // numbers whose old cells are still there.
    if (m_nEventIndex < m_nMaxEventIndex) {
        m_pDatabase->WaitFinfishSaving();
        const int stroke = m_pDatabase->GetStrokeFromEventIndex(m_nEventIndex);
        const int kept = m_pDatabase->GetMaxStrokeClassFromEventIndex(m_nEventIndex);
        if (kept < 0 || m_pDatabase->CutHistoryAbove(kept, m_nEventIndex) != 0) return false;
        const int newest = m_pDatabase->GetMaxEventIndex();
        if (newest < 0) {
            // Where the log ends now cannot be read: new events would be numbered over the ones
            // kept. The file stands where the canvas does (at the cursor); nothing more is written.
            m_pDatabase->RefuseWrites();
            return false;
        }
        m_nStrokeID = stroke;
        m_nEventIndex = m_nMaxEventIndex = newest;
    } else if (m_pDatabase->ClearHistoryPosition() != 0) {
        return false;
    }
    m_pDatabase->SetEventsInEffect(INT_MAX);
    SetRecordFlag(true);
    // Painting status is 1 from here, so the mask operation's own events are recorded.
    m_nPaintingStatus = PAINTING_STATUS_PAINTING;
    EnableSeletionLayerOperation(false);
    m_nStrokeID += 1;
    m_nPaintingStatus = PAINTING_STATUS_PAINTING;
    // The brush changes made since the undo, after the cut: they survive it, as brush events do.
    std::vector<myeventinfo> held;
    held.swap(m_heldBrushEvents);
    for (myeventinfo& event : held) LogEvent(event);
    return true;
}

int CPaintCanvas::SaveCopyTo(const char* path) {
    if (m_pDatabase == nullptr) {
        CDatabase::LastCopyError() = "no document is open";
        return ZPD_COPY_BAD_PATH;
    }
    // After an undo the document still holds the undone strokes and events, which a document
    // opened again would show: the copy is cut where the painter stands, as painting on would
    // cut the document itself. A playback canvas records only what it has replayed.
    // (what is copied is the painter's work kept elsewhere)
    const auto saved = [this](int copied) {
        if (copied == ZPD_COPY_OK) m_nSavedChangeCount = m_nChangeCount;
        return copied;
    };
    if (m_nEventIndex < m_nMaxEventIndex && dynamic_cast<CPlayBackPaintCanvas*>(this) == nullptr) {
        m_pDatabase->WaitFinfishSaving();
        const int kept = m_pDatabase->GetMaxStrokeClassFromEventIndex(m_nEventIndex);
        if (kept >= 0) return saved(m_pDatabase->CopyTo(path, kept, m_nEventIndex));
    }
    return saved(m_pDatabase->CopyTo(path));
}

int CPaintCanvas::GetStoreState() const {
    return m_pDatabase != nullptr && m_pDatabase->Writable() ? ZPD_STORE_WRITABLE : ZPD_STORE_WRITE_FAILED;
}

bool CPaintCanvas::CheckStoreWritable() {
    if (GetStoreState() == ZPD_STORE_WRITABLE) return true;
    if (!m_bToldStoreFailed) {
        m_bToldStoreFailed = true;
        const bool changed = m_pDatabase != nullptr && m_pDatabase->GetStoreError() == STORE_ERROR_CHANGED;
        NotifyHost(ZPD_NOTIFY_STORE_FAILED,
                   changed ? int(ZPD_STORE_CHANGED_BY_ANOTHER_PROGRAM) : int(ZPD_STORE_WRITE_FAILED));
    }
    return false;
}

void CPaintCanvas::RefuseWrites() {
    if (m_pDatabase != nullptr) m_pDatabase->RefuseWrites();
    m_bToldStoreFailed = true;
}

int CPaintCanvas::WaitForWrites() {
    if (m_pDatabase != nullptr) m_pDatabase->WaitFinfishSaving();
    CheckStoreWritable();
    return GetStoreState();
}

int CPaintCanvas::GetUnrecordedEdits() const { return m_pDatabase != nullptr ? m_pDatabase->UnwrittenEdits() : 0; }

void CPaintCanvas::FinishWriting() {
    if (m_pDatabase == nullptr || !m_pDatabase->IsOpen()) return;
    RecordLast();
    m_pDatabase->EndWriting();
    CheckStoreWritable();
}

void CPaintCanvas::TellDamage() {
    if (m_nRefreshStatus != REFRESH_STATUS_IDLE && m_nRefreshStatus != REFRESH_STATUS_MOVING) return;
    const int cells = m_pDatabase->TakeUntoldDamagedCells();
    if (cells == 0 && !m_bUntoldOpenDamage) return;
    m_pDatabase->SayRestOfDamage();
    m_bUntoldOpenDamage = false;
    NotifyHost(ZPD_NOTIFY_DAMAGE_FOUND, cells);
}

int CPaintCanvas::Layer_GetDamage(int id) {
    if (GetLayerFromLayerID(id) == nullptr) return ZPD_ERR_NO_LAYER;
    auto it = m_layerRowDamage.find(id);
    int damage = it == m_layerRowDamage.end() ? 0 : it->second;
    if (m_pDatabase->GetDamagedCellCount(id) > 0) damage |= ZPD_DAMAGE_CELLS;
    return damage;
}

int CPaintCanvas::BeginEdit() {
    if (!CheckStoreWritable()) return ZPD_ERR_STORE_FAILED;
    if (!setPaintingStatus(PAINTING_STATUS_PAINTING)) {
        CheckStoreWritable();
        return ZPD_ERR_STORE_FAILED;
    }
    return ZPD_OK;
}

void CPaintCanvas::NoteLayerKindsDamage() {
    const std::string path = kestrum_common::SayablePath(m_pDatabase->GetFileName());
    std::set<int> textLayers;
    for (const auto& layer : m_vecLayers) {
        if (!layer->IsTextLayer()) continue;
        textLayers.insert(layer->GetLayerID());
        // A text layer is drawn from its text: cells of its own were painted on a layer of
        // another kind, and its strokes are no text layer's steps.
        if (m_pDatabase->GetMaxStroke(layer->GetLayerID()) < 0) continue;
        m_layerRowDamage[layer->GetLayerID()] |= ZPD_DAMAGE_ROW_VALUES;
        m_documentDamage |= ZPD_DAMAGE_HISTORY;
        m_bUntoldOpenDamage = true;
        m_pDatabase->SaidOfDamage().Say(
            "text layers holding painted cells",
            "kestrum: \"%s\": layer %d is a text layer by its row but holds painted cells; its strokes are passed "
            "over by undo, redo and replay",
            path.c_str(), layer->GetLayerID());
    }
    // Strokes that name a text layer, with or without cells.
    const int strokeEvents = m_pDatabase->CountStrokeEventsNaming(textLayers);
    if (strokeEvents > 0) {
        m_documentDamage |= ZPD_DAMAGE_HISTORY;
        m_bUntoldOpenDamage = true;
        std::fprintf(stderr,
                     "kestrum: \"%s\": %d events of strokes name a text layer; undo, redo and replay pass over "
                     "them\n",
                     path.c_str(), strokeEvents);
    }
}

void CPaintCanvas::CloseStrokeCutShort() {
    myeventinfo begin, end;
    if (m_pDatabase->GetMaxEventFromClass(&begin, EVENT_BEGIN_ONE_STROKE, -1, -1) != 0) return;
    if (m_pDatabase->GetMaxEventFromClass(&end, EVENT_END_ONE_STROKE, -1, -1) == 0 && end.EventIndex > begin.EventIndex)
        return;
    // The log ends inside a stroke: the process stopped before it ended. It is closed where it
    // stopped, under its own number, so that undo, redo and replay take it as far as it went.
    myeventinfo close = EncodeEvent(EndOneStrokeEvent{DecodeEvent<BeginOneStrokeEvent>(begin).layerID});
    close.StrokeID = begin.StrokeID;
    m_nEventIndex = m_nMaxEventIndex = m_nMaxEventIndex + 1;
    close.EventIndex = m_nEventIndex;
    m_pDatabase->SaveEventInfo(&close);
    std::fprintf(stderr, "kestrum: the log of \"%s\" ended inside stroke %d; it is closed where it stopped\n",
                 kestrum_common::SayablePath(m_pDatabase->GetFileName()).c_str(), begin.StrokeID);
}

void CPaintCanvas::MakeSureOfAnActiveLayer() {
    if (Layer_GetActive() != -1) return;
    // Every row inactive (a crash of an older library between two row writes, or damage): the
    // topmost ordinary layer takes the strokes.
    CVirtualLayer* top = nullptr;
    for (const auto& layer : m_vecLayers)
        if (!layer->IsSelectionMask()) top = layer.get();
    if (top != nullptr) {
        top->SetActive(true);
        GiveMaskToActiveLayer();
        std::fprintf(stderr, "kestrum: \"%s\" had no active layer; layer %d is made active\n",
                     kestrum_common::SayablePath(m_pDatabase->GetFileName()).c_str(), top->GetLayerID());
        return;
    }
    // No ordinary layer at all (only a selection mask): a new paint layer, recorded as added.
    const int id = Layer_Add(0, PAINT_LAYER, -1, -1, -1);
    if (id >= 0)
        std::fprintf(stderr, "kestrum: \"%s\" had no layer to paint on; layer %d is added\n",
                     kestrum_common::SayablePath(m_pDatabase->GetFileName()).c_str(), id);
}

void CPaintCanvas::PrepareForNextStroke() {
    m_nStrokeID += 1;
    m_nPaintingStatus = PAINTING_STATUS_PAINTING;
}

// ---- lookups -----------------------------------------------------------------------------------

CVirtualLayer* CPaintCanvas::GetLayerFromLayerID(int id) {
    for (const auto& layer : m_vecLayers)
        if (layer->GetLayerID() == id) return layer.get();
    return nullptr;
}

CVirtualLayer* CPaintCanvas::GetActiveLayer() {
    for (const auto& layer : m_vecLayers)
        if (layer->bActived()) return layer.get();
    return nullptr;
}

int CPaintCanvas::Layer_GetActive() {
    for (const auto& layer : m_vecLayers)
        if (layer->bActived() && !layer->IsSelectionMask()) return layer->GetLayerID();
    return ZPD_ERR_NO_LAYER;
}

CVirtualLayer* CPaintCanvas::GetRealActiveLayer() {
    CSelectionLayer* mask = GetSelectionLayer();
    if (mask != nullptr && mask->bActived()) return mask;
    return GetActiveLayer();
}

bool CPaintCanvas::LayerSortComparefunction(const std::unique_ptr<CVirtualLayer>& a,
                                            const std::unique_ptr<CVirtualLayer>& b) {
    return a->GetOrderPara() < b->GetOrderPara();
}

void CPaintCanvas::SortLayers() { std::sort(m_vecLayers.begin(), m_vecLayers.end(), LayerSortComparefunction); }

CSelectionLayer* CPaintCanvas::GetSelectionLayer() {
    return m_vecLayers.empty() ? nullptr : m_vecLayers.back()->AsSelectionLayer();
}

CVirtualLayer* CPaintCanvas::AdoptLayer(std::unique_ptr<CVirtualLayer> owned) {
    CVirtualLayer* layer = owned.get();
    m_vecLayers.push_back(std::move(owned));
    layer->SetRecord(m_bRecord);
    SortLayers();
    GiveMaskToActiveLayer();
    return layer;
}

void CPaintCanvas::GiveMaskToActiveLayer() {
    if (CVirtualLayer* active = GetActiveLayer()) active->SetMask(GetSelectionLayer());
}

std::unique_ptr<CVirtualLayer> CPaintCanvas::MakeLayer(qv_layer_info* row, int stroke) {
    CDatabase* db = m_pDatabase.get();
    std::unique_ptr<CVirtualLayer> layer;
    switch (row->layerType) {
    case PAINT_LAYER:
        layer = std::make_unique<CPaintLayer>(row, m_rectCommittedView, db, MyNotifyRefreshCB, this, stroke);
        break;
    case TEXT_LAYER:
        layer = std::make_unique<CTextLayer>(row, m_rectCommittedView, db, MyNotifyRefreshCB, this, stroke);
        break;
    case IMAGE_LAYER:
        layer = std::make_unique<CImageLayer>(row, m_rectCommittedView, db, MyNotifyRefreshCB, this, stroke);
        break;
    case SELECTION_LAYER:
        layer = std::make_unique<CSelectionLayer>(row, m_rectCommittedView, db, MyNotifyRefreshCB, this, stroke);
        break;
    default:
        return nullptr;
    }
    // Made while the view moves: the layer draws where the textures still show the committed
    // view, and its next refresh is of the view moved to, as for the layers that were there.
    const ZP_RECT v = m_rectView, c = m_rectCommittedView;
    if (v.x != c.x || v.y != c.y || v.width != c.width || v.height != c.height) layer->SetViewPos(v);
    return layer;
}
