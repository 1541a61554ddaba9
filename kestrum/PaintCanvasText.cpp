// Text-layer operations of the canvas: text, font, drawing format and the guide curve, each
// change logged (classes 61, 60, 62) so that undo, redo and replay can apply it again. None of
// them starts a refresh: the host asks for one after a change.
#include "kestrum/PaintCanvas.h"

#include "kestrum/CanvasLimits.h"
#include "kestrum/TextLayer.h"

namespace {

// The text layer with the id, or null with the status: -1 no such layer, -2 another type.
CTextLayer* TextLayerOf(CVirtualLayer* layer, int& status) {
    if (layer == nullptr) {
        status = -1;
        return nullptr;
    }
    if (layer->GetLayerType() != TEXT_LAYER) {
        status = -2;
        return nullptr;
    }
    status = 0;
    return static_cast<CTextLayer*>(layer);
}

}  // namespace

int CPaintCanvas::EventSave_SetText(const std::string& newText, const std::string& oldText, int id) {
    if (!m_bRecord) return 0;
    myeventinfo event = MakeTextSetTextEvent(newText, oldText, id);
    LogEvent(event);
    return 0;
}

int CPaintCanvas::EventSave_SetFontInfo(const std::string& newPath, int newSize, int newEncoding,
                                        const std::string& oldPath, int oldSize, int oldEncoding, int id) {
    if (!m_bRecord) return 0;
    myeventinfo event = MakeTextSetFontEvent(newPath, newSize, newEncoding, oldPath, oldSize, oldEncoding, id);
    LogEvent(event);
    return 0;
}

int CPaintCanvas::EventSave_SetFormat(DRAWING_TEXT_FORMAT* newFormat, DRAWING_TEXT_FORMAT* oldFormat, int id) {
    if (!m_bRecord) return 0;
    myeventinfo event = MakeTextSetFormatEvent(m_pDatabase, newFormat, oldFormat, id);
    LogEvent(event);
    return 0;
}

int CPaintCanvas::LayerText_SetText(int id, std::string text) {
    int status = 0;
    CTextLayer* layer = TextLayerOf(GetLayerFromLayerID(id), status);
    if (layer == nullptr) return status;
    const std::string old = layer->GetText();
    layer->SetText(text);
    EventSave_SetText(text, old, id);
    return 0;
}

int CPaintCanvas::LayerText_SetFont(int id, std::string path, int size, int encoding) {
    int status = 0;
    CTextLayer* layer = TextLayerOf(GetLayerFromLayerID(id), status);
    if (layer == nullptr) return status;
    std::string oldPath;
    int oldSize = 0, oldEncoding = 0;
    layer->GetFont(oldPath, oldSize, oldEncoding);
    const int result = layer->SetFont(path, size, encoding);
    if (result == 0) EventSave_SetFontInfo(path, size, encoding, oldPath, oldSize, oldEncoding, id);
    return result;
}

int CPaintCanvas::LayerText_SetDrawingTextFormat(int id, DRAWING_TEXT_FORMAT* format, bool commit) {
    int status = 0;
    CTextLayer* layer = TextLayerOf(GetLayerFromLayerID(id), status);
    if (layer == nullptr) return status;
    if (format == nullptr) return -1;
    // The old side is the format of the last commit, not the one of the last preview.
    DRAWING_TEXT_FORMAT old = *layer->GetLastSavedDrawngTextFormat();
    DRAWING_TEXT_FORMAT now = *format;
    layer->SetDrawingTextFormat(&now, commit);
    if (commit) EventSave_SetFormat(&now, &old, id);
    return 0;
}

int CPaintCanvas::LayerText_SetShowBezier(int id, bool show) {
    int status = 0;
    CTextLayer* layer = TextLayerOf(GetLayerFromLayerID(id), status);
    if (layer == nullptr) return status;
    return layer->SetShowBezier(show);
}

int CPaintCanvas::LayerText_GetFont(int id, std::string& path, int& size, int& encoding) {
    int status = 0;
    CTextLayer* layer = TextLayerOf(GetLayerFromLayerID(id), status);
    if (layer == nullptr) return status;
    return layer->GetFont(path, size, encoding);
}

std::string CPaintCanvas::LayerText_GetText(int id) {
    int status = 0;
    CTextLayer* layer = TextLayerOf(GetLayerFromLayerID(id), status);
    if (layer == nullptr) return status == -1 ? std::string("-1") : std::string("-2");
    return layer->GetText();
}

DRAWING_TEXT_FORMAT* CPaintCanvas::LayerText_GetDrawingTextFormat(int id) {
    int status = 0;
    CTextLayer* layer = TextLayerOf(GetLayerFromLayerID(id), status);
    if (layer == nullptr) return nullptr;
    return layer->GetDrawngTextFormat();
}

namespace {

// Applies one side of a text event: the text and the two numbers of the font that the side
// holds (undo passes the old side, redo the new), then refreshes the layer.
int ApplyTextEventSide(CPaintCanvas& canvas, const myeventinfo& ev, const std::string& text, float first,
                       float second) {
    const int id = EventParaToInt(ev.Para1);
    int result = -1;
    switch (ev.EventClass) {
        case EVENT_TEXT_SET_FONT:
            result = canvas.LayerText_SetFont(id, text, int(first), int(second));
            break;
        case EVENT_TEXT_SET_TEXT:
            result = canvas.LayerText_SetText(id, text);
            break;
        case EVENT_TEXT_SET_FORMAT: {
            DRAWING_TEXT_FORMAT format;
            InitTextFormat(&format);
            if (canvas.GetDatabase()->DecodeStringToDrawingTextFormat(text, &format) != 0) return -1;
            result = canvas.LayerText_SetDrawingTextFormat(id, &format, true);
            break;
        }
        default:
            return -1;
    }
    if (result != 0) return result;
    canvas.StartRefreshing(canvas.GetLayerFromLayerID(id) == canvas.GetRealActiveLayer());
    return 0;
}

}  // namespace

// Undo applies the old side of a text event, redo the new side, through the same operations
// (recording is off meanwhile, so they log nothing).
int CPaintCanvas::UndoTextEvent(const myeventinfo& ev) {
    return ApplyTextEventSide(*this, ev, ev.FileNameFrom, ev.Para4, ev.Para5);
}

int CPaintCanvas::RedoTextEvent(const myeventinfo& ev) {
    return ApplyTextEventSide(*this, ev, ev.FileName, ev.Para2, ev.Para3);
}
