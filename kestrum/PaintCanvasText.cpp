// Text-layer operations of the canvas: text, font, drawing format and the guide curve, each
// change logged (classes 61, 60, 62) so that undo, redo and replay can apply it again. None of
// them starts a refresh: the host asks for one after a change.
#include "kestrum/PaintCanvas.h"

#include "kestrum/common/CanvasLimits.h"
#include "kestrum/TextLayer.h"

namespace {

// The text layer with the id, or null with the status: -1 no such layer, -2 another type.
CTextLayer* TextLayerOf(CVirtualLayer* layer, int& status) {
    CTextLayer* text = layer != nullptr ? layer->AsTextLayer() : nullptr;
    status = text != nullptr ? 0 : layer == nullptr ? ZPD_ERR_NO_LAYER : ZPD_ERR_WRONG_LAYER_TYPE;
    return text;
}

}  // namespace

int CPaintCanvas::EventSave_SetText(const std::string& newText, const std::string& oldText, int id) {
    Log(TextSetTextEvent{id, newText, oldText});
    return 0;
}

int CPaintCanvas::EventSave_SetFontInfo(const std::string& newPath, int newSize, int newEncoding,
                                        const std::string& oldPath, int oldSize, int oldEncoding, int id) {
    Log(TextSetFontEvent{id, newSize, newEncoding, oldSize, oldEncoding, newPath, oldPath});
    return 0;
}

int CPaintCanvas::EventSave_SetFormat(DRAWING_TEXT_FORMAT* newFormat, DRAWING_TEXT_FORMAT* oldFormat, int id) {
    if (!m_bRecord) return 0;
    TextSetFormatEvent event{id, {}, {}};
    if (newFormat) event.newText = m_pDatabase->SerialStringDrawingTextFormat(newFormat);
    if (oldFormat) event.oldText = m_pDatabase->SerialStringDrawingTextFormat(oldFormat);
    Log(event);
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
    if (format == nullptr) return ZPD_ERR_NO_LAYER;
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
    if (layer == nullptr) return std::to_string(status);  // "-1" or "-2"
    return layer->GetText();
}

DRAWING_TEXT_FORMAT* CPaintCanvas::LayerText_GetDrawingTextFormat(int id) {
    int status = 0;
    CTextLayer* layer = TextLayerOf(GetLayerFromLayerID(id), status);
    if (layer == nullptr) return nullptr;
    return layer->GetDrawngTextFormat();
}

namespace {

// One side of a text event: the text (a text, a font path or a format's serial text) and, for a
// font, its size and encoding. Undo passes the old side, redo the new.
struct TextSide {
    int layerID = -1;
    std::string text;
    int size = 0;
    int encoding = 0;
};

TextSide SideOf(const myeventinfo& ev, bool newSide) {
    switch (ev.EventClass) {
    case TextSetFontEvent::kClass: {
        const auto e = DecodeEvent<TextSetFontEvent>(ev);
        return newSide ? TextSide{e.layerID, e.newPath, e.newSize, e.newEncoding}
                       : TextSide{e.layerID, e.oldPath, e.oldSize, e.oldEncoding};
    }
    case TextSetTextEvent::kClass: {
        const auto e = DecodeEvent<TextSetTextEvent>(ev);
        return TextSide{e.layerID, newSide ? e.newText : e.oldText};
    }
    case TextSetFormatEvent::kClass: {
        const auto e = DecodeEvent<TextSetFormatEvent>(ev);
        return TextSide{e.layerID, newSide ? e.newText : e.oldText};
    }
    default:
        return TextSide{};
    }
}

// Applies one side of a text event through the canvas's operations (recording is off
// meanwhile, so they log nothing), then refreshes the layer.
int ApplyTextEventSide(CPaintCanvas& canvas, const myeventinfo& ev, bool newSide) {
    const TextSide side = SideOf(ev, newSide);
    const int id = side.layerID;
    int result = -1;
    switch (ev.EventClass) {
    case TextSetFontEvent::kClass:
        result = canvas.LayerText_SetFont(id, side.text, side.size, side.encoding);
        break;
    case TextSetTextEvent::kClass:
        result = canvas.LayerText_SetText(id, side.text);
        break;
    case TextSetFormatEvent::kClass: {
        DRAWING_TEXT_FORMAT format;
        InitTextFormat(&format);
        if (canvas.GetDatabase()->DecodeStringToDrawingTextFormat(side.text, &format) != 0) return -1;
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

int CPaintCanvas::UndoTextEvent(const myeventinfo& ev) { return ApplyTextEventSide(*this, ev, false); }

int CPaintCanvas::RedoTextEvent(const myeventinfo& ev) { return ApplyTextEventSide(*this, ev, true); }
