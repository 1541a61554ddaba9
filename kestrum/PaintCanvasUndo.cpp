// Undo and redo walk the event log: undo reverses the action at the cursor and moves the cursor
// back, redo applies the action after it again. Pixels are never copied: a layer is shown as it
// was at another stroke number. Both run with recording off, so reversing writes no event.
#include "kestrum/PaintCanvas.h"

#include <cstdio>

#include "kestrum/CanvasLimits.h"
#include "kestrum/PaintLayer.h"
#include "kestrum/SelectionLayer.h"

namespace {

// Logged parameters are floats; a damaged log must not turn into undefined conversions.
int ToInt(float v) { return EventParaToInt(v); }

ZP_RECT RectOf(float x, float y, float w, float h) { return ZP_RECT{ToInt(x), ToInt(y), ToInt(w), ToInt(h)}; }

}  // namespace

int CPaintCanvas::UndoStroke() {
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
    return result;
}

int CPaintCanvas::RedoStroke() {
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
    return result;
}

int CPaintCanvas::UndoOne(bool& again) {
    if (m_nEventIndex < 3) return -1;
    if (m_nPaintingStatus == PAINTING_STATUS_PAINTING) SetRecordFlag(false);
    setPaintingStatus(PAINTING_STATUS_UNDOING);
    m_pDatabase->WaitFinfishSaving();
    myeventinfo ev;
    const int index = m_pDatabase->GetLastEventInfo(&ev, m_nEventIndex + 1, true);
    m_nEventIndex = (index > 0 ? index : 0) - 1;
    if (m_nEventIndex < 0) m_nEventIndex = 0;

    const int id = ToInt(ev.Para1);
    switch (ev.EventClass) {
        case EVENT_CREATE_BRUSH:
        case EVENT_DESTROY_BRUSH:
        case EVENT_SET_BRUSH_PARAM:
        case EVENT_END_ONE_STROKE:
        case EVENT_LAYER_CLEAR:
            again = true;
            break;
        case EVENT_LAYER_IMPORT_IMAGE:
            // Sets back the import's target when it was not the stroke's own layer.
            UndoImportEvent(ev);
            again = true;
            break;
        case EVENT_SET_BACKGROUND_OLDER:
        case EVENT_SET_BACKGROUND:
        case EVENT_SET_BACKGROUND_RATIO:
            UndoBackgroundEvent(ev);
            break;
        case EVENT_BEGIN_ONE_STROKE: {
            CVirtualLayer* pLayer = GetLayerFromLayerID(id);
            if (pLayer == nullptr) {
                std::printf("undo for END_ONE_STROKE error\n");
                return ZPD_ERR_UNDO_LAYER_MISSING;
            }
            KS_CHECK(pLayer->GetLayerType() != TEXT_LAYER);
            CDisplayTexture* target =
                pLayer->GetLayerType() == SELECTION_LAYER ? m_pMaskTexture : m_pActiveTexture;
            static_cast<CPaintLayer*>(pLayer)->UndoOneStroke(target, ev.StrokeID - 1);
            StartRefreshing(pLayer == GetRealActiveLayer());
            break;
        }
        case EVENT_ENABLE_SELECTION_OPERATION:
            EnableSeletionLayerOperation(ev.Para2 == 0);
            again = true;
            break;
        case EVENT_LAYER_ADD:
        case EVENT_LAYER_CREATE_SELECTION_MASK:
            Layer_Delete(id, false);
            break;
        case EVENT_LAYER_COPY:
        case EVENT_LAYER_CONVERT:
            Layer_Delete(ToInt(ev.Para2), false);
            break;
        case EVENT_LAYER_DELETE:
            Layer_Add(ToInt(ev.Para2), ToInt(ev.Para5), id, -1, 1);
            break;
        case EVENT_LAYER_SET_ACTIVE:
            Layer_SetActive(ToInt(ev.Para2));
            break;
        case EVENT_LAYER_CHANGE_ORDER:
            Layer_ChangeOrder(id, ToInt(ev.Para3));
            break;
        case EVENT_LAYER_SET_VISIBLE:
            Layer_SetVisible(id, ev.Para2 == 0);
            break;
        case EVENT_LAYER_SET_OFFSET:
            if (Layer_SetOffset(id, ToInt(ev.Para4), ToInt(ev.Para5)) == 0)
                StartRefreshing(GetLayerFromLayerID(id) == GetRealActiveLayer());
            break;
        case EVENT_LAYER_SET_ALPHA:
            Layer_SetAlpha(id, ToInt(ev.Para3), true);
            break;
        case EVENT_LAYER_SET_LIMITED:
            Layer_SetLimited(id, RectOf(ev.Para6, ev.Para7, ev.Para8, ev.Para9));
            again = true;
            break;
        case EVENT_TEXT_SET_FONT:
        case EVENT_TEXT_SET_TEXT:
        case EVENT_TEXT_SET_FORMAT:
            UndoTextEvent(ev);
            break;
        case EVENT_LAYER_SET_FILTERS:
            UndoFilterEvent(ev);
            break;
        case EVENT_PLUGIN_EVENT:
            UndoPluginEvent(ev);
            break;
        default:
            break;
    }
    return 0;
}

int CPaintCanvas::RedoOne(bool& again) {
    if (m_nEventIndex <= 0 || m_nEventIndex >= m_nMaxEventIndex) return -1;
    setPaintingStatus(PAINTING_STATUS_REDOING);
    m_pDatabase->WaitFinfishSaving();
    myeventinfo ev;
    const int index = m_pDatabase->GetNextEventInfo(&ev, m_nEventIndex, true);
    if (index <= 0) {
        // Nothing recorded after the cursor (only stroke points): the branch ends here.
        m_nEventIndex = m_nMaxEventIndex;
        return 0;
    }
    m_nEventIndex = index;

    const int id = ToInt(ev.Para1);
    switch (ev.EventClass) {
        case EVENT_CREATE_BRUSH:
        case EVENT_DESTROY_BRUSH:
        case EVENT_SET_BRUSH_PARAM:
        case EVENT_BEGIN_ONE_STROKE:
        case EVENT_LAYER_CLEAR:
            again = true;
            break;
        case EVENT_LAYER_IMPORT_IMAGE:
            RedoImportEvent(ev);
            again = true;
            break;
        case EVENT_END_ONE_STROKE: {
            CVirtualLayer* pLayer = GetLayerFromLayerID(id);
            if (pLayer == nullptr) {
                std::printf("undo for END_ONE_STROKE error\n");
                return ZPD_ERR_REDO_LAYER_MISSING;
            }
            KS_CHECK(pLayer->GetLayerType() != TEXT_LAYER);
            CPaintLayer* paint = static_cast<CPaintLayer*>(pLayer);
            if (pLayer->GetLayerType() == SELECTION_LAYER)
                paint->UndoOneStroke(m_pMaskTexture, ev.StrokeID);
            else
                paint->RedoOneStroke(m_pActiveTexture, ev.StrokeID);
            StartRefreshing(pLayer == GetRealActiveLayer());
            break;
        }
        case EVENT_SET_BACKGROUND:
        case EVENT_SET_BACKGROUND_RATIO:
            RedoBackgroundEvent(ev);
            break;
        case EVENT_ENABLE_SELECTION_OPERATION:
            EnableSeletionLayerOperation(ev.Para2 != 0);
            again = true;
            break;
        case EVENT_LAYER_ADD:
            Layer_Add(ToInt(ev.Para2), ToInt(ev.Para3), id, ev.StrokeID - 1, 1);
            break;
        case EVENT_LAYER_COPY:
            Layer_Copy(id, ToInt(ev.Para2), ev.StrokeID);
            break;
        case EVENT_LAYER_DELETE:
            Layer_Delete(id, false);
            break;
        case EVENT_LAYER_SET_ACTIVE:
            Layer_SetActive(id);
            break;
        case EVENT_LAYER_CHANGE_ORDER:
            Layer_ChangeOrder(id, ToInt(ev.Para2));
            break;
        case EVENT_LAYER_SET_VISIBLE:
            Layer_SetVisible(id, ev.Para2 != 0);
            break;
        case EVENT_LAYER_SET_OFFSET:
            if (Layer_SetOffset(id, ToInt(ev.Para2), ToInt(ev.Para3)) == 0)
                StartRefreshing(GetLayerFromLayerID(id) == GetRealActiveLayer());
            break;
        case EVENT_LAYER_SET_ALPHA:
            Layer_SetAlpha(id, ToInt(ev.Para2), true);
            break;
        case EVENT_LAYER_CONVERT:
            Layer_Convert(id, ToInt(ev.Para3), ToInt(ev.Para2), ev.StrokeID);
            break;
        case EVENT_LAYER_SET_LIMITED:
            Layer_SetLimited(id, RectOf(ev.Para2, ev.Para3, ev.Para4, ev.Para5));
            again = true;
            break;
        case EVENT_LAYER_CREATE_SELECTION_MASK:
            Layer_CreateSelectionMask(ev.StrokeID - 1, id, 1);
            again = true;
            break;
        case EVENT_TEXT_SET_FONT:
        case EVENT_TEXT_SET_TEXT:
        case EVENT_TEXT_SET_FORMAT:
            RedoTextEvent(ev);
            break;
        case EVENT_LAYER_SET_FILTERS:
            RedoFilterEvent(ev);
            break;
        case EVENT_PLUGIN_EVENT:
            RedoPluginEvent(ev);
            break;
        default:
            break;
    }
    return 0;
}
