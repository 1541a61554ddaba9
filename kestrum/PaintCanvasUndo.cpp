// Undo and redo walk the event log: undo reverses the action at the cursor and moves the cursor
// back, redo applies the action after it again. Pixels are never copied: a layer is shown as it
// was at another stroke number. Both run with recording off, so reversing writes no event.
#include "kestrum/PaintCanvas.h"

#include "kestrum/Check.h"
#include "kestrum/HistorySteps.h"

#include <cstdio>

#include "kestrum/PaintLayer.h"
#include "kestrum/SelectionLayer.h"
#include "kestrum/opening/Sayable.h"

bool CPaintCanvas::HistoryInTheFile() {
    // Undo and redo read the log from the file: every row queued before them is written first,
    // and when one of those writes failed the file lacks the steps the canvas would walk (they are
    // kept for a copy), so the step is refused with nothing changed.
    m_pDatabase->WaitFinfishSaving();
    return CheckStoreWritable();
}

int CPaintCanvas::UndoStroke() {
    if (!HistoryInTheFile()) return ZPD_ERR_STORE_FAILED;
    const int cursor = m_nEventIndex;
    bool again = true;
    bool first = true;
    int result = 0;
    while (again) {
        again = false;
        const int r = UndoOne(again);
        if (first) result = r;
        first = false;
        if (r != 0) break;
    }
    // a step back changes the drawing, whatever it took back
    if (m_nEventIndex != cursor) m_nChangeCount += 1;
    if (result == 0) StoreHistoryPosition();
    return result;
}

int CPaintCanvas::RedoStroke() {
    if (!HistoryInTheFile()) return ZPD_ERR_STORE_FAILED;
    const int cursor = m_nEventIndex;
    bool again = true;
    bool first = true;
    int result = 0;
    while (again) {
        again = false;
        const int r = RedoOne(again);
        if (first) result = r;
        first = false;
        if (r != 0) break;
    }
    if (m_nEventIndex != cursor) m_nChangeCount += 1;
    if (result == 0) StoreHistoryPosition();
    return result;
}

int CPaintCanvas::UndoOne(bool& again) {
    if (m_nEventIndex < kFirstUndoableCursor) return ZPD_ERR_NOTHING_TO_DO;
    if (m_nPaintingStatus == PAINTING_STATUS_PAINTING) SetRecordFlag(false);
    setPaintingStatus(PAINTING_STATUS_UNDOING);
    m_pDatabase->WaitFinfishSaving();
    myeventinfo ev;
    const int index = m_pDatabase->GetLastEventInfo(&ev, m_nEventIndex + 1, true);
    MoveEventCursor(index > 1 ? index - 1 : 0);

    // Events the step goes on past are taken in the same step as the action around them.
    again = UndoGoesOnPast(ev.EventClass);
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
                                    kestrum_opening::SayablePath(m_pDatabase->GetFileName()).c_str(), ev.EventIndex,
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

int CPaintCanvas::RedoOne(bool& again) {
    if (m_nEventIndex <= 0 || m_nEventIndex >= m_nMaxEventIndex) return ZPD_ERR_NOTHING_TO_DO;
    setPaintingStatus(PAINTING_STATUS_REDOING);
    m_pDatabase->WaitFinfishSaving();
    myeventinfo ev;
    const int index = m_pDatabase->GetNextEventInfo(&ev, m_nEventIndex, true);
    if (index <= 0) {
        // Nothing recorded after the cursor (only stroke points): the branch ends here.
        MoveEventCursor(m_nMaxEventIndex);
        return 0;
    }
    MoveEventCursor(index);

    // Events the step goes on past are taken in the same step as the action around them.
    again = RedoGoesOnPast(ev.EventClass);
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
