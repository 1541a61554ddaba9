// Moving, scaling and rotating layers, and their image filters, on the canvas.
//
// A drag is shown live through a preview offset or transform on the layer, which the display
// applies to the active texture; nothing is written until the host accepts. Applying a
// transform resamples the layer's pixels into new cell versions as one recorded stroke, so
// undo and redo treat it like a painted stroke. Filter changes are logged as one event holding
// the whole filter list before and after.
#include "kestrum/PaintCanvas.h"

#include <cstring>

#include "kestrum/common/CanvasLimits.h"
#include "kestrum/ImageLayer.h"
#include "kestrum/PaintLayer.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/common/ImageFilter.h"

// ---- previews ------------------------------------------------------------------------------

int CPaintCanvas::Layer_PreviewMovingOffset(int id, int x, int y) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    return layer->PreviewMovingOffset(x, y);
}

int CPaintCanvas::Layer_PreviewMovingTransform(int id, QVAffineTransform& t) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    return layer->PreviewMovingTransform(t);
}

int CPaintCanvas::Layer_GetPreviewMovingTransform(int id, QVAffineTransform& t) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    return layer->GetPreviewMovingTransform(t);
}

int CPaintCanvas::Layer_CancelPreviewTransform(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    return layer->CancelPreviewTransform();
}

// ---- applying a transform ------------------------------------------------------------------

int CPaintCanvas::Layer_ApplyTransform(int id, QVAffineTransform& t) {
    CVirtualLayer* found = GetLayerFromLayerID(id);
    if (found == nullptr) return ZPD_ERR_NO_LAYER;
    // Paint and image layers; not text layers, not the mask.
    CPaintLayer* layer = found->AsPaintLayer();
    if (layer == nullptr || layer->IsSelectionMask()) return ZPD_ERR_WRONG_LAYER_TYPE;
    CVirtualLayer* pLayerActive = GetRealActiveLayer();
    KS_CHECK(pLayerActive);

    // The stroke's begin and end events name the layer whose cells it writes: undo and redo
    // restore exactly that layer. For the real active layer this is the ordinary stroke
    // bracket; any other layer (one beside the active layer, or a layer while the selection
    // mask takes the strokes) gets the same bracket under its own id.
    const bool own = layer == pLayerActive;
    if (own)
        BeginOneStroke();
    else
        OpenStroke(nullptr, id);

    m_pActiveTexture->ClearFBO(0, 0, 0, 0, nullptr);
    const ZP_RECT limit = layer->GetLayerLimited();

    // Resampling folds the layer's offset into its cells and leaves the offset at zero. Undo
    // brings back the earlier cells but not the offset, so a moved paint layer would come back
    // displaced. A paint or image layer therefore keeps its offset: its cells are written
    // shifted back by it (the transform followed by a translation by minus the offset), and the
    // offset is set again afterwards; what the canvas shows is the same.
    int offsetX = 0, offsetY = 0;
    layer->GetOffsetPos(offsetX, offsetY);
    const bool keepOffset = offsetX != 0 || offsetY != 0;
    QVAffineTransform applied = t;
    if (keepOffset) {
        applied.tx -= float(offsetX);
        applied.ty -= float(offsetY);
    }
    const int result = layer->ApplyTransform(m_pActiveTexture.get(), applied, m_nStrokeID);
    if (keepOffset) {
        int previewX = 0, previewY = 0;
        const bool preview = layer->GetPreviewMovingOffset(previewX, previewY) == 0;
        layer->MoveOffsetPos(offsetX, offsetY);
        if (preview) layer->PreviewMovingOffset(previewX, previewY);
    }

    // A flat transform writes nothing, and then the limit rectangle stays as it is too.
    if (result == 0 && limit.width != 0) {
        ZP_RECT moved{0, 0, 0, 0};
        // The limit is in layer coordinates: with the offset kept it goes through the canvas
        // position and back, as the cells did.
        ZP_RECT from = limit;
        if (keepOffset) {
            from.x += offsetX;
            from.y += offsetY;
        }
        layer->GetTransformedRect(from, moved, applied);
        Layer_SetLimited(id, moved);
    }

    if (own) {
        EndOneStroke();
        // The active texture got the cells at offset zero: draw the layer again where it is.
        if (keepOffset) StartRefreshing(true);
    } else if (CloseStroke(nullptr, id) != 0) {
        // Idle: another layer's cells reach the screen through a full refresh (CloseStroke has
        // started one otherwise).
        StartRefreshing(false);
    }
    return 0;
}

// ---- image filters -------------------------------------------------------------------------

namespace {

// The number of parameters (with "opacity") of the algorithm named name; -1 when unknown.
int ParamCountOf(const std::string& name) {
    CImageFilterInfo* info = CImageFilterInfo::GetImageFilterInfoInstance();
    int index = -1;
    if (info->GetAlgorithmFromName(name, index) < 0) return -1;
    return info->GetParamCount(index);
}

VARIABLE_VALUE ValueOfInt(int v) {
    VARIABLE_VALUE value;
    std::memset(&value, 0, sizeof(value));
    value.nValue = v;
    return value;
}

}  // namespace

int CPaintCanvas::EventSave_SetFilter(std::string newText, std::string oldText, int id) {
    myeventinfo event = EncodeEvent(LayerSetFiltersEvent{id, std::move(newText), std::move(oldText)});
    // Written whatever the recording flag: callers decide whether a change is recorded.
    return AppendEvent(event, false);
}

int CPaintCanvas::Layer_GetImageFiltersCount(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    return layer->GetImageFiltersCount();
}

int CPaintCanvas::Layer_AddImageFilter(int id, std::string name) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    const std::string old = layer->GetImgFiltersSerialString();
    const int result = layer->AddImageFilter(std::move(name));
    if (result == 0 && m_bRecord) EventSave_SetFilter(layer->GetImgFiltersSerialString(), old, id);
    return result;
}

int CPaintCanvas::Layer_RemoveImageFilter(int id, int index) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    const std::string old = layer->GetImgFiltersSerialString();
    const int result = layer->RemoveImageFilter(index);
    if (result != 0) return result;
    const std::string now = layer->GetImgFiltersSerialString();
    // The removal is a committed state: without this the next committed parameter change
    // would log the list with the removed filter still in it as its old side, and undoing
    // that change would bring the filter back.
    layer->SetImageFiltersFromSerialString(now);
    if (m_bRecord) EventSave_SetFilter(now, old, id);
    return 0;
}

std::string CPaintCanvas::Layer_GetFilterName(int id, int index) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return std::string();
    return layer->GetFilterName(index);
}

int CPaintCanvas::Layer_SetFilterParam(int id, int index, int param, VARIABLE_VALUE value, bool commit) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    const std::string name = layer->GetFilterName(index);
    if (name.empty()) return ZPD_ERR_NO_LAYER;
    // A parameter the filter does not have changes nothing and must not be logged as a change.
    if (param < 0 || param >= ParamCountOf(name)) return ZPD_ERR_NOTHING_TO_DO;
    const std::string old = layer->GetLastSavedImgFiltersSerialString();
    const int result = layer->SetFilterParam(index, param, value, commit);
    if (result == 0 && m_bRecord && commit) EventSave_SetFilter(layer->GetImgFiltersSerialString(), old, id);
    return result;
}

VARIABLE_VALUE CPaintCanvas::Layer_GetFilterParam(int id, int index, int param) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (layer == nullptr) return ValueOfInt(-1);
    return layer->GetFilterParam(index, param);
}

// Undo and redo put the whole list back from the event's text; the layer's saved text becomes
// that list, so the next committed change starts from what is shown.
int CPaintCanvas::UndoFilterEvent(const myeventinfo& ev) { return ApplyFilterEventSide(ev, false); }

int CPaintCanvas::RedoFilterEvent(const myeventinfo& ev) { return ApplyFilterEventSide(ev, true); }

int CPaintCanvas::ApplyFilterEventSide(const myeventinfo& ev, bool newSide) {
    if (ev.EventClass != LayerSetFiltersEvent::kClass) return -1;
    const auto e = DecodeEvent<LayerSetFiltersEvent>(ev);
    CVirtualLayer* layer = GetLayerFromLayerID(e.layerID);
    if (layer == nullptr) return ZPD_ERR_NO_LAYER;
    layer->SetImageFiltersFromSerialString(newSide ? e.newText : e.oldText);
    StartRefreshing(layer == GetRealActiveLayer());
    return 0;
}
