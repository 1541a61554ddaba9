// Undo and redo walk the event log: undo reverses the action at the cursor and moves the cursor
// back, redo applies the action after it again. Pixels are never copied: a layer is shown as it
// was at another stroke number. Both run with recording off, so reversing writes no event. A step
// reads all its events first, writes where it leaves the history next, and only then is taken:
// one whose history cannot be read or whose place cannot be written changes nothing, and never
// leaves the file standing where the canvas does not.
#include "kestrum/PaintCanvas.h"

#include "kestrum/common/Check.h"
#include "kestrum/store/HistorySteps.h"

#include <cstdio>

#include "kestrum/PaintLayer.h"
#include "kestrum/SelectionLayer.h"
#include "kestrum/common/Sayable.h"

namespace {

// One event a step of undo or redo takes, and where the step has put the cursor once it is taken.
struct StepEvent {
    myeventinfo event;
    int cursor = 0;
};

// A step of undo or redo, read whole before anything changes: its events in the order they are
// taken, where it leaves the cursor, and the newest event of the file (for where the history
// stands).
struct HistoryStep {
    std::vector<StepEvent> events;
    int cursor = 0;
    int newestInFile = 0;
};

enum class StepRead { Read, NothingToDo, Unreadable };

// The file's newest event; false when it cannot be read.
bool ReadNewest(CDatabase& db, HistoryStep& step) {
    step.newestInFile = db.GetMaxEventIndex();
    return step.newestInFile >= 0;
}

// An undo step from the cursor down: the event at it (stroke points passed over), and each before
// it while the step goes on past what it took, down to kFirstUndoableCursor.
StepRead ReadUndoStep(CDatabase& db, int cursor, HistoryStep& step) {
    if (cursor < kFirstUndoableCursor) return StepRead::NothingToDo;
    for (bool again = true; again && cursor >= kFirstUndoableCursor;) {
        StepEvent taken;
        const int index = db.GetLastEventInfo(&taken.event, cursor + 1, true);
        if (index < 0) return StepRead::Unreadable;
        // (none below: the cursor goes to 0, and an event of no class is taken back)
        cursor = index > 1 ? index - 1 : 0;
        taken.cursor = cursor;
        again = UndoGoesOnPast(taken.event.EventClass);
        step.events.push_back(std::move(taken));
    }
    step.cursor = cursor;
    return ReadNewest(db, step) ? StepRead::Read : StepRead::Unreadable;
}

// A redo step from the cursor up to newest (the canvas's newest event): the event after it, and
// each after that while the step goes on past what it took. Events after the step's action that
// every step passes over (brush changes), up to the newest with nothing else among them, are taken
// with it: an undo from the newest took them back with that action, and the redos come back there
// in as many steps as the undos took.
StepRead ReadRedoStep(CDatabase& db, int cursor, int newest, HistoryStep& step) {
    if (cursor <= 0 || cursor >= newest) return StepRead::NothingToDo;
    bool again = true;
    while (again && cursor < newest) {
        StepEvent taken;
        const int index = db.GetNextEventInfo(&taken.event, cursor, true);
        if (index < 0) return StepRead::Unreadable;
        if (index == 0) {
            // Nothing recorded after the cursor but stroke points: the branch ends here.
            cursor = newest;
            break;
        }
        cursor = index;
        taken.cursor = cursor;
        again = RedoGoesOnPast(taken.event.EventClass);
        step.events.push_back(std::move(taken));
    }
    if (!again && cursor < newest) {
        std::vector<StepEvent> trailing;
        bool toTheNewest = true;
        for (int at = cursor; at < newest;) {
            StepEvent next;
            const int index = db.GetNextEventInfo(&next.event, at, true);
            if (index < 0) return StepRead::Unreadable;
            if (index == 0 || index > newest) break;  // stroke points only, up to the newest
            if (!PassedOverEitherWay(next.event.EventClass)) {
                toTheNewest = false;
                break;
            }
            at = next.cursor = index;
            trailing.push_back(std::move(next));
        }
        if (toTheNewest) {
            for (StepEvent& taken : trailing) step.events.push_back(std::move(taken));
            cursor = newest;
        }
    }
    step.cursor = cursor;
    return ReadNewest(db, step) ? StepRead::Read : StepRead::Unreadable;
}

}  // namespace

bool CPaintCanvas::HistoryInTheFile() {
    // Undo and redo read the log from the file: every row queued before them is written first,
    // and when one of those writes failed the file lacks the steps the canvas would walk (they are
    // kept for a copy), so the step is refused with nothing changed.
    m_pDatabase->WaitFinfishSaving();
    return CheckStoreWritable();
}

int CPaintCanvas::RefuseUnreadableHistory(const char* what) {
    // The step is not taken. The place it would have left could not be known, and neither could
    // the one the next stroke cuts the history at: as after a failed write, nothing more is
    // written to the drawing, and the host is told.
    std::fprintf(stderr, "kestrum: \"%s\": the history could not be read; the %s changed nothing\n",
                 kestrum_common::SayablePath(m_pDatabase->GetFileName()).c_str(), what);
    m_pDatabase->RefuseWrites();
    CheckStoreWritable();
    return ZPD_ERR_STORE_FAILED;
}

bool CPaintCanvas::WriteHistoryPosition(int cursor, int newestInFile) {
    // Written before the step is taken: a step whose place the file does not take changes
    // nothing, so that the file never stands elsewhere than the canvas (a document closed or
    // killed opens again where it stands, and the next stroke cuts the history there).
    const int written = cursor < m_nMaxEventIndex ? m_pDatabase->StoreHistoryPosition(cursor, newestInFile)
                                                  : m_pDatabase->ClearHistoryPosition();
    if (written == 0) return true;
    CheckStoreWritable();
    return false;
}

int CPaintCanvas::UndoStroke() { return StepThroughHistory(false); }

int CPaintCanvas::RedoStroke() { return StepThroughHistory(true); }

int CPaintCanvas::StepThroughHistory(bool redo) {
    if (!HistoryInTheFile()) return ZPD_ERR_STORE_FAILED;
    HistoryStep step;
    const StepRead read = redo ? ReadRedoStep(*m_pDatabase, m_nEventIndex, m_nMaxEventIndex, step)
                               : ReadUndoStep(*m_pDatabase, m_nEventIndex, step);
    if (read == StepRead::NothingToDo) return ZPD_ERR_NOTHING_TO_DO;
    if (read == StepRead::Unreadable) return RefuseUnreadableHistory(redo ? "redo" : "undo");
    if (!WriteHistoryPosition(step.cursor, step.newestInFile)) return ZPD_ERR_STORE_FAILED;
    setPaintingStatus(redo ? PAINTING_STATUS_REDOING : PAINTING_STATUS_UNDOING);
    // The step answers as its first event does: only its action can fail (a stroke whose layer
    // is gone), which is the first event of an undo of a log that ends inside a stroke.
    int result = 0;
    for (size_t i = 0; i < step.events.size(); ++i) {
        MoveEventCursor(step.events[i].cursor);
        const int r = redo ? RedoEvent(step.events[i].event) : UndoEvent(step.events[i].event);
        if (i == 0) result = r;
    }
    // A redo that ends where only stroke points follow its last event goes on to the newest. (A
    // plug-in's event may have moved the cursor on itself: its own nested step.)
    if (step.events.empty() || step.events.back().cursor != step.cursor) MoveEventCursor(step.cursor);
    // a step changes the drawing, whatever it took back or brought back
    m_nChangeCount += 1;
    return result;
}

int CPaintCanvas::UndoEvent(const myeventinfo& ev) {
    switch (ev.EventClass) {
    case CreateBrushEvent::kClass:
    case DestroyBrushEvent::kClass:
    case SetBrushParamEvent::kClass:
    case EndOneStrokeEvent::kClass:
    case LayerClearEvent::kClass:
        break;
    case LayerImportImageEvent::kClass:
        // Sets back the import's target when it was not the stroke's own layer.
        UndoImportEvent(ev);
        break;
    case SetBackgroundOlderEvent::kClass:
    case SetBackgroundEvent::kClass:
    case SetBackgroundRatioEvent::kClass:
        UndoBackgroundEvent(ev);
        break;
    case BeginOneStrokeEvent::kClass: {
        int status = 0;
        CPaintLayer* paint = PaintLayerOf(DecodeEvent<BeginOneStrokeEvent>(ev).layerID, status);
        if (status == ZPD_ERR_NO_LAYER) {
            KS_TRACE("undo for END_ONE_STROKE error\n");
            return ZPD_ERR_UNDO_LAYER_MISSING;
        }
        if (paint == nullptr) {
            // The drawing's own words: a stroke naming a layer that holds no cells.
            PassOverUnreadableStep(ev, "names a layer that is not painted");
            break;
        }
        paint->UndoOneStroke(TextureFor(paint), ev.StrokeID - 1);
        RefreshChangedCells(paint);
        break;
    }
    case EnableSelectionOperationEvent::kClass:
        EnableSeletionLayerOperation(!DecodeEvent<EnableSelectionOperationEvent>(ev).on);
        break;
    case LayerAddEvent::kClass: {
        const auto e = DecodeEvent<LayerAddEvent>(ev);
        UndoLayerMaking(e.layerID, e.previousActiveID);
        break;
    }
    case LayerCreateSelectionMaskEvent::kClass:
        // The mask is made by the first edit after an undo, not by the user: its undo goes on
        // to the action before, as its redo goes on to the edit after it.
        Layer_Delete(DecodeEvent<LayerCreateSelectionMaskEvent>(ev).maskID, false);
        break;
    case LayerCopyEvent::kClass: {
        const auto e = DecodeEvent<LayerCopyEvent>(ev);
        UndoLayerMaking(e.newID, e.previousActiveID);
        break;
    }
    case LayerConvertEvent::kClass: {
        const auto e = DecodeEvent<LayerConvertEvent>(ev);
        UndoLayerMaking(e.newID, e.previousActiveID);
        break;
    }
    case LayerDeleteEvent::kClass: {
        const auto e = DecodeEvent<LayerDeleteEvent>(ev);
        if (Layer_Add(e.order, e.type, e.layerID, -1, 1) == ZPD_ERR_NO_LAYER)
            PassOverUnreadableStep(ev, "deleted a layer of no kind a layer has");
        break;
    }
    case LayerSetActiveEvent::kClass:
        Layer_SetActive(DecodeEvent<LayerSetActiveEvent>(ev).previousActiveID);
        break;
    case LayerChangeOrderEvent::kClass: {
        const auto e = DecodeEvent<LayerChangeOrderEvent>(ev);
        Layer_ChangeOrder(e.layerID, e.oldOrder);
        break;
    }
    case LayerSetVisibleEvent::kClass: {
        const auto e = DecodeEvent<LayerSetVisibleEvent>(ev);
        Layer_SetVisible(e.layerID, !e.visible);
        break;
    }
    case LayerSetOffsetEvent::kClass: {
        const auto e = DecodeEvent<LayerSetOffsetEvent>(ev);
        if (Layer_SetOffset(e.layerID, e.oldX, e.oldY) == 0)
            StartRefreshing(GetLayerFromLayerID(e.layerID) == GetRealActiveLayer());
        break;
    }
    case LayerSetAlphaEvent::kClass: {
        const auto e = DecodeEvent<LayerSetAlphaEvent>(ev);
        Layer_SetAlpha(e.layerID, e.oldAlpha, true);
        break;
    }
    case LayerSetLimitedEvent::kClass: {
        const auto e = DecodeEvent<LayerSetLimitedEvent>(ev);
        Layer_SetLimited(e.layerID, e.oldLimit);
        break;
    }
    case TextSetFontEvent::kClass:
    case TextSetTextEvent::kClass:
    case TextSetFormatEvent::kClass:
        if (UndoTextEvent(ev) == ZPD_ERR_WRONG_LAYER_TYPE)
            PassOverUnreadableStep(ev, "is a text layer's step on a layer of another kind");
        break;
    case LayerSetFiltersEvent::kClass:
        UndoFilterEvent(ev);
        break;
    case PluginEventInfo::kClass:
        UndoPluginEvent(ev);
        break;
    default:
        break;
    }
    return 0;
}

void CPaintCanvas::PassOverUnreadableStep(const myeventinfo& ev, const char* why) {
    m_documentDamage |= ZPD_DAMAGE_HISTORY;
    m_bUntoldOpenDamage = true;
    m_pDatabase->SaidOfDamage().Say("steps of the history passed over",
                                    "kestrum: \"%s\": event %d (class %d) %s; undo, redo and replay pass over it",
                                    kestrum_common::SayablePath(m_pDatabase->GetFileName()).c_str(), ev.EventIndex,
                                    ev.EventClass, why);
}

void CPaintCanvas::UndoLayerMaking(int id, int previousActiveID) {
    const bool wasActive = Layer_GetActive() == id;
    Layer_Delete(id, false);
    // The deletion activates a neighbour; the layer that was active before the new one comes
    // back instead, when the event names it (older documents do not).
    if (wasActive && previousActiveID > 0 && GetLayerFromLayerID(previousActiveID) != nullptr)
        Layer_SetActive(previousActiveID);
}

int CPaintCanvas::RedoEvent(const myeventinfo& ev) {
    switch (ev.EventClass) {
    case CreateBrushEvent::kClass:
    case DestroyBrushEvent::kClass:
    case SetBrushParamEvent::kClass:
    case BeginOneStrokeEvent::kClass:
    case LayerClearEvent::kClass:
        break;
    case LayerImportImageEvent::kClass:
        RedoImportEvent(ev);
        break;
    case EndOneStrokeEvent::kClass: {
        int status = 0;
        CPaintLayer* paint = PaintLayerOf(DecodeEvent<EndOneStrokeEvent>(ev).layerID, status);
        if (status == ZPD_ERR_NO_LAYER) {
            KS_TRACE("undo for END_ONE_STROKE error\n");
            return ZPD_ERR_REDO_LAYER_MISSING;
        }
        if (paint == nullptr) {
            PassOverUnreadableStep(ev, "names a layer that is not painted");
            break;
        }
        ShowLayerAtStroke(paint, ev.StrokeID);
        RefreshChangedCells(paint);
        break;
    }
    case SetBackgroundEvent::kClass:
    case SetBackgroundRatioEvent::kClass:
        RedoBackgroundEvent(ev);
        break;
    case EnableSelectionOperationEvent::kClass:
        EnableSeletionLayerOperation(DecodeEvent<EnableSelectionOperationEvent>(ev).on);
        break;
    case LayerAddEvent::kClass: {
        const auto e = DecodeEvent<LayerAddEvent>(ev);
        if (Layer_Add(e.order, e.type, e.layerID, ev.StrokeID - 1, 1) == ZPD_ERR_NO_LAYER)
            PassOverUnreadableStep(ev, "adds a layer of no kind a layer has");
        break;
    }
    case LayerCopyEvent::kClass: {
        const auto e = DecodeEvent<LayerCopyEvent>(ev);
        Layer_Copy(e.sourceID, e.newID, ev.StrokeID);
        break;
    }
    case LayerDeleteEvent::kClass:
        Layer_Delete(DecodeEvent<LayerDeleteEvent>(ev).layerID, false);
        break;
    case LayerSetActiveEvent::kClass:
        Layer_SetActive(DecodeEvent<LayerSetActiveEvent>(ev).newActiveID);
        break;
    case LayerChangeOrderEvent::kClass: {
        const auto e = DecodeEvent<LayerChangeOrderEvent>(ev);
        Layer_ChangeOrder(e.layerID, e.newOrder);
        break;
    }
    case LayerSetVisibleEvent::kClass: {
        const auto e = DecodeEvent<LayerSetVisibleEvent>(ev);
        Layer_SetVisible(e.layerID, e.visible);
        break;
    }
    case LayerSetOffsetEvent::kClass: {
        const auto e = DecodeEvent<LayerSetOffsetEvent>(ev);
        if (Layer_SetOffset(e.layerID, e.newX, e.newY) == 0)
            StartRefreshing(GetLayerFromLayerID(e.layerID) == GetRealActiveLayer());
        break;
    }
    case LayerSetAlphaEvent::kClass: {
        const auto e = DecodeEvent<LayerSetAlphaEvent>(ev);
        Layer_SetAlpha(e.layerID, e.newAlpha, true);
        break;
    }
    case LayerConvertEvent::kClass: {
        const auto e = DecodeEvent<LayerConvertEvent>(ev);
        // Only a text layer is ever converted, into a paint layer (a copy of a layer of the
        // same kind is logged as a copy).
        CVirtualLayer* source = GetLayerFromLayerID(e.sourceID);
        if (source != nullptr && (!source->IsTextLayer() || e.newType != PAINT_LAYER)) {
            PassOverUnreadableStep(ev, "converts a layer that is no text layer, or into no paint layer");
            break;
        }
        Layer_Convert(e.sourceID, e.newType, e.newID, ev.StrokeID);
        break;
    }
    case LayerSetLimitedEvent::kClass: {
        const auto e = DecodeEvent<LayerSetLimitedEvent>(ev);
        Layer_SetLimited(e.layerID, e.newLimit);
        break;
    }
    case LayerCreateSelectionMaskEvent::kClass:
        Layer_CreateSelectionMask(ev.StrokeID - 1, DecodeEvent<LayerCreateSelectionMaskEvent>(ev).maskID, 1);
        break;
    case TextSetFontEvent::kClass:
    case TextSetTextEvent::kClass:
    case TextSetFormatEvent::kClass:
        if (RedoTextEvent(ev) == ZPD_ERR_WRONG_LAYER_TYPE)
            PassOverUnreadableStep(ev, "is a text layer's step on a layer of another kind");
        break;
    case LayerSetFiltersEvent::kClass:
        RedoFilterEvent(ev);
        break;
    case PluginEventInfo::kClass:
        RedoPluginEvent(ev);
        break;
    default:
        break;
    }
    return 0;
}
