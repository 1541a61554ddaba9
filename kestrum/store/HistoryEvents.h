// The events of a document's history log: every event class, what each of its fields means,
// and the one encoder and decoder between a typed record and the stored row (myeventinfo).
//
// A row carries EventIndex, Time, EventClass and StrokeID, nine float parameters Para1 to Para9
// and two texts, FileName and FileNameFrom; the canvas fills the index and the stroke number
// when it records a row (PaintCanvas.cpp). Each record below lists, in Fields, which of its
// members lives in which of those places; a parameter not listed is 0 and a text not listed is
// empty. "new" is the value after the operation, "old" the value before it.
//
// Numbers go into the float parameters as they are (ints are exact up to 2^24). Coming back,
// an int is truncated and held to the int range (NaN gives 0), a flag is "not 0", a colour is
// held to the unsigned range: a damaged log never turns into an undefined conversion.
//
// The class numbers are part of the file format. Classes 1, 2 and 4 have no writer and no
// reader (the log's pruning rules still name them); classes not listed here are ignored by
// every reader.
#pragma once

#include <string>

#include "kestrum/common/CanvasLimits.h"
#include "kestrum/store/EventInfo.h"
#include "kestrum/common/Geometry.h"

enum {
    EVENT_CREATE_BRUSH = 3,
    EVENT_STROKE_TO = 5,
    EVENT_SET_BACKGROUND_OLD = 6,
    EVENT_DESTROY_BRUSH = 7,
    EVENT_SET_BRUSH_PARAM = 8,
    EVENT_SET_BACKGROUND_OLDER = 9,
    EVENT_BEGIN_ONE_STROKE = 10,
    EVENT_END_ONE_STROKE = 11,
    EVENT_SET_BACKGROUND = 12,
    EVENT_SET_BACKGROUND_RATIO = 14,
    EVENT_ENABLE_SELECTION_OPERATION = 15,
    EVENT_LAYER_ADD = 30,
    EVENT_LAYER_COPY = 31,
    EVENT_LAYER_DELETE = 32,
    EVENT_LAYER_SET_ACTIVE = 34,
    EVENT_LAYER_CHANGE_ORDER = 35,
    EVENT_LAYER_SET_VISIBLE = 36,
    EVENT_LAYER_SET_OFFSET = 37,
    EVENT_LAYER_SET_ALPHA = 38,
    EVENT_LAYER_CLEAR = 40,
    EVENT_LAYER_CONVERT = 41,
    EVENT_LAYER_SET_LIMITED = 42,
    EVENT_LAYER_CREATE_SELECTION_MASK = 44,
    EVENT_TEXT_SET_FONT = 60,
    EVENT_TEXT_SET_TEXT = 61,
    EVENT_TEXT_SET_FORMAT = 62,
    EVENT_LAYER_SET_FILTERS = 70,
    EVENT_LAYER_IMPORT_IMAGE = 80,
    EVENT_PLUGIN_EVENT = PLUGIN_EVENT,  // 90
};

// Whether an event of the class changes the drawing: every class does but the brush's own
// (made, destroyed, a setting changed), the points inside a stroke (its begin and end events
// count for it) and the choice of the active layer, which only says where the next edit goes.
inline bool EventChangesDrawing(int eventClass) {
    switch (eventClass) {
    case EVENT_CREATE_BRUSH:
    case EVENT_DESTROY_BRUSH:
    case EVENT_SET_BRUSH_PARAM:
    case EVENT_STROKE_TO:
    case EVENT_LAYER_SET_ACTIVE:
        return false;
    default:
        return true;
    }
}

// A colour parameter (0x00BBGGRR stored as a float) as the unsigned it stands for.
inline unsigned EventParaToColour(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967040.0f) return 0xFFFFFFFFu;
    return unsigned(v);
}

// The places of a row that records name in their Fields.
namespace event_field {
constexpr float myeventinfo::*Para1 = &myeventinfo::Para1;
constexpr float myeventinfo::*Para2 = &myeventinfo::Para2;
constexpr float myeventinfo::*Para3 = &myeventinfo::Para3;
constexpr float myeventinfo::*Para4 = &myeventinfo::Para4;
constexpr float myeventinfo::*Para5 = &myeventinfo::Para5;
constexpr float myeventinfo::*Para6 = &myeventinfo::Para6;
constexpr float myeventinfo::*Para7 = &myeventinfo::Para7;
constexpr float myeventinfo::*Para8 = &myeventinfo::Para8;
constexpr float myeventinfo::*Para9 = &myeventinfo::Para9;
constexpr std::string myeventinfo::*FileName = &myeventinfo::FileName;
constexpr std::string myeventinfo::*FileNameFrom = &myeventinfo::FileNameFrom;
}  // namespace event_field

// ---- brushes and strokes ----------------------------------------------------------------------

// 3, written by CreateBrush and CreateBrushFromPackage (also when no brush could be made).
// Undo, redo: passed over. Replay: the replay brush is made anew from the package entry.
struct CreateBrushEvent {
    static constexpr int kClass = EVENT_CREATE_BRUSH;
    std::string name;  // the settings file or package entry
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        f(e.name, event_field::FileName);
    }
};

// 5, one per input point of a stroke. Undo, redo: never read. Replay: live, the point is
// painted again; otherwise the whole stroke is copied at its first point.
struct StrokeToEvent {
    static constexpr int kClass = EVENT_STROKE_TO;
    unsigned colour = 0;  // 0x00BBGGRR
    int x = 0, y = 0;     // canvas pixels
    float pressure = 0.0f;
    float interval = 0.0f;  // seconds since the previous point; negative for the last one
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.colour, Para2), f(e.x, Para3), f(e.y, Para4), f(e.pressure, Para5), f(e.interval, Para6);
    }
};

// 7, written by DestroyBursh. Undo, redo: passed over. Replay: the replay brush goes.
struct DestroyBrushEvent {
    static constexpr int kClass = EVENT_DESTROY_BRUSH;
    float settings[4] = {0, 0, 0, 0};  // base values of settings 0 to 3 at destruction
    std::string name;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.settings[0], Para1), f(e.settings[1], Para2), f(e.settings[2], Para3), f(e.settings[3], Para4);
        f(e.name, FileName);
    }
};

// 8, written by SetBrushParam. Undo, redo: passed over. Replay: applied to the replay brush.
struct SetBrushParamEvent {
    static constexpr int kClass = EVENT_SET_BRUSH_PARAM;
    int setting = 0;
    float newValue = 0.0f;
    float oldValue = 0.0f;
    std::string name;  // the brush's file or entry, when the canvas made it
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.setting, Para1), f(e.newValue, Para2), f(e.oldValue, Para3), f(e.name, FileName);
    }
};

// An event that names one layer, in Para1.
template <int Class>
struct LayerOnlyEvent {
    static constexpr int kClass = Class;
    int layerID = 0;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        f(e.layerID, event_field::Para1);
    }
};

// 10, written where a stroke begins (BeginOneStroke, and around a clear, an import, a
// transform), naming the layer whose cells the stroke writes. Undo: the layer goes back to the
// stroke number before this one. Redo: passed over. Replay (live): a stroke begins.
using BeginOneStrokeEvent = LayerOnlyEvent<EVENT_BEGIN_ONE_STROKE>;
// 11, written where a stroke ends. Undo: passed over. Redo: the layer is shown at this stroke
// number. Replay (live): the stroke ends.
using EndOneStrokeEvent = LayerOnlyEvent<EVENT_END_ONE_STROKE>;

// ---- background -------------------------------------------------------------------------------

// 6, an older documents' form; nothing writes it. Replay: the background is set again.
struct SetBackgroundOldEvent {
    static constexpr int kClass = EVENT_SET_BACKGROUND_OLD;
    bool fromBundle = false;
    bool tile = false;
    std::string name;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.fromBundle, Para2), f(e.tile, Para3), f(e.name, FileName);
    }
};

// 9, an older documents' form; nothing writes it. Undo: the background becomes name.
struct SetBackgroundOlderEvent {
    static constexpr int kClass = EVENT_SET_BACKGROUND_OLDER;
    bool fromBundle = false;
    bool tile = false;
    std::string name;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.fromBundle, Para1), f(e.tile, Para2), f(e.name, FileName);
    }
};

// 12, written by a committed SetBackground. Undo: old side. Redo, replay: new side. The newest
// one gives the background when a canvas opens.
struct SetBackgroundEvent {
    static constexpr int kClass = EVENT_SET_BACKGROUND;
    bool newFromBundle = false, newTile = false;
    bool oldFromBundle = false, oldTile = false;
    std::string newName;  // "null" for the plain colour
    std::string oldName;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.newFromBundle, Para2), f(e.newTile, Para3), f(e.oldFromBundle, Para5), f(e.oldTile, Para6);
        f(e.newName, FileName), f(e.oldName, FileNameFrom);
    }
};

// 14, written by a committed SetBackgroundRatio. Undo: old (the ratio last saved). Redo,
// replay: new. The newest one gives the ratio when a canvas opens.
struct SetBackgroundRatioEvent {
    static constexpr int kClass = EVENT_SET_BACKGROUND_RATIO;
    float newRatio = 0.0f;
    float oldRatio = 0.0f;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        f(e.newRatio, event_field::Para2), f(e.oldRatio, event_field::Para3);
    }
};

// ---- layers -----------------------------------------------------------------------------------

// 15, written by EnableSeletionLayerOperation when the state changes. Undo: the opposite state,
// and the action before it is undone too. Redo: the state, and the next action too. Replay:
// the state.
struct EnableSelectionOperationEvent {
    static constexpr int kClass = EVENT_ENABLE_SELECTION_OPERATION;
    int maskID = 0;
    bool on = false;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        f(e.maskID, event_field::Para1), f(e.on, event_field::Para2);
    }
};

// The layer that was active before a new layer took the active flag over: undoing the new
// layer's making activates it again. 0 (older documents) when not known, -1 when none.

// 30, written by Layer_Add. Undo: the layer is deleted (and the layer active before it is
// activated again). Redo: undeleted as it was at the event's stroke number - 1. Replay: a new
// layer with that id.
struct LayerAddEvent {
    static constexpr int kClass = EVENT_LAYER_ADD;
    int layerID = 0;
    int order = 0;  // the order argument
    int type = 0;
    int previousActiveID = 0;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.layerID, Para1), f(e.order, Para2), f(e.type, Para3), f(e.previousActiveID, Para4);
    }
};

// 31, written by Layer_Copy. Undo: the copy is deleted (and the layer active before it is
// activated again). Redo, replay: copied again.
struct LayerCopyEvent {
    static constexpr int kClass = EVENT_LAYER_COPY;
    int sourceID = 0;
    int newID = 0;
    int previousActiveID = 0;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        f(e.sourceID, event_field::Para1), f(e.newID, event_field::Para2), f(e.previousActiveID, event_field::Para3);
    }
};

// 32, written by Layer_Delete. Undo: undeleted from its row. Redo, replay: deleted.
struct LayerDeleteEvent {
    static constexpr int kClass = EVENT_LAYER_DELETE;
    int layerID = 0;
    int order = 0;
    bool visible = false;
    bool active = false;
    int type = 0;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.layerID, Para1), f(e.order, Para2), f(e.visible, Para3), f(e.active, Para4), f(e.type, Para5);
    }
};

// 34, written by Layer_SetActive. Undo: the previous layer is activated. Redo, replay: the new.
struct LayerSetActiveEvent {
    static constexpr int kClass = EVENT_LAYER_SET_ACTIVE;
    int newActiveID = 0;
    int previousActiveID = 0;  // -1 when none
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        f(e.newActiveID, event_field::Para1), f(e.previousActiveID, event_field::Para2);
    }
};

// 35, written by Layer_ChangeOrder. Undo: old order. Redo, replay: new.
struct LayerChangeOrderEvent {
    static constexpr int kClass = EVENT_LAYER_CHANGE_ORDER;
    int layerID = 0;
    int newOrder = 0;
    int oldOrder = 0;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.layerID, Para1), f(e.newOrder, Para2), f(e.oldOrder, Para3);
    }
};

// 36, written by Layer_SetVisible. Undo: the opposite. Redo, replay: visible.
struct LayerSetVisibleEvent {
    static constexpr int kClass = EVENT_LAYER_SET_VISIBLE;
    int layerID = 0;
    bool visible = false;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        f(e.layerID, event_field::Para1), f(e.visible, event_field::Para2);
    }
};

// 37, written by Layer_SetOffset. Undo: old offset. Redo, replay: new.
struct LayerSetOffsetEvent {
    static constexpr int kClass = EVENT_LAYER_SET_OFFSET;
    int layerID = 0;
    int newX = 0, newY = 0;
    int oldX = 0, oldY = 0;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.layerID, Para1), f(e.newX, Para2), f(e.newY, Para3), f(e.oldX, Para4), f(e.oldY, Para5);
    }
};

// 38, written by a committed Layer_SetAlpha. Undo: old (the alpha last saved). Redo, replay: new.
struct LayerSetAlphaEvent {
    static constexpr int kClass = EVENT_LAYER_SET_ALPHA;
    int layerID = 0;
    int newAlpha = 0;
    int oldAlpha = 0;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.layerID, Para1), f(e.newAlpha, Para2), f(e.oldAlpha, Para3);
    }
};

// 40, written by Layer_Clear between its 10 and 11. Undo, redo: passed over (the stroke around
// it does the work). Replay: the layer is cleared.
using LayerClearEvent = LayerOnlyEvent<EVENT_LAYER_CLEAR>;

// 41, written by Layer_Convert. Undo: the new layer is deleted (and the layer active before it
// is activated again). Redo, replay: converted again.
struct LayerConvertEvent {
    static constexpr int kClass = EVENT_LAYER_CONVERT;
    int sourceID = 0;
    int newID = 0;
    int newType = 0;
    int previousActiveID = 0;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.sourceID, Para1), f(e.newID, Para2), f(e.newType, Para3), f(e.previousActiveID, Para4);
    }
};

// 42, written by Layer_SetLimited. Undo: old rectangle, and the action before it is undone
// too. Redo: new, and the next action too. Replay: new.
struct LayerSetLimitedEvent {
    static constexpr int kClass = EVENT_LAYER_SET_LIMITED;
    int layerID = 0;
    ZP_RECT newLimit = {0, 0, 0, 0};
    ZP_RECT oldLimit = {0, 0, 0, 0};
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.layerID, Para1);
        f(e.newLimit.x, Para2), f(e.newLimit.y, Para3), f(e.newLimit.width, Para4), f(e.newLimit.height, Para5);
        f(e.oldLimit.x, Para6), f(e.oldLimit.y, Para7), f(e.oldLimit.width, Para8), f(e.oldLimit.height, Para9);
    }
};

// 44, written by Layer_CreateSelectionMask. Undo: the mask is deleted. Redo: undeleted, and the
// next action is redone too. Replay: the mask is created.
struct LayerCreateSelectionMaskEvent {
    static constexpr int kClass = EVENT_LAYER_CREATE_SELECTION_MASK;
    int maskID = 0;
    int maskIDAgain = 0;  // the format holds the id twice
    int type = 0;         // the mask's layer type
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.maskID, Para1), f(e.maskIDAgain, Para2), f(e.type, Para3);
    }
};

// 80, written by LayerPaint_ImportImageData between its 10 and 11. Undo, redo: the target is set
// back when it is not the stroke's own layer. Replay: the layer's cells of the event's stroke
// number are copied from the recorded document.
struct LayerImportImageEvent {
    static constexpr int kClass = EVENT_LAYER_IMPORT_IMAGE;
    int layerID = 0;
    int width = 0, height = 0;
    int x = 0, y = 0;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.layerID, Para1), f(e.width, Para2), f(e.height, Para3), f(e.x, Para4), f(e.y, Para5);
    }
};

// ---- text layers and filters ------------------------------------------------------------------

// 60, written by LayerText_SetFont. Undo: old font. Redo, replay: new. The newest one of a layer
// gives its font when the layer is made.
struct TextSetFontEvent {
    static constexpr int kClass = EVENT_TEXT_SET_FONT;
    int layerID = 0;
    int newSize = 0, newEncoding = 0;
    int oldSize = 0, oldEncoding = 0;
    std::string newPath;
    std::string oldPath;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.layerID, Para1), f(e.newSize, Para2), f(e.newEncoding, Para3), f(e.oldSize, Para4), f(e.oldEncoding, Para5);
        f(e.newPath, FileName), f(e.oldPath, FileNameFrom);
    }
};

// A text layer made from the log takes its font from the newest class-60 event of the layer
// (CDatabase::TEXT_GetFontInfo), reading the new size and encoding a thousandth up before they
// are truncated, as the document format has it: a size stored as 35.9995 is 36.
inline TextSetFontEvent DecodeFontOfNewTextLayer(const myeventinfo& row);

// A change of one text of a layer: the layer in Para1, the new text in FileName, the old one
// in FileNameFrom. Undo: old. Redo, replay: new. The newest event of a layer gives that text
// when the layer is made.
template <int Class>
struct LayerTextChangeEvent {
    static constexpr int kClass = Class;
    int layerID = 0;
    std::string newText;
    std::string oldText;
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        using namespace event_field;
        f(e.layerID, Para1), f(e.newText, FileName), f(e.oldText, FileNameFrom);
    }
};

// 61, written by LayerText_SetText: the UTF-8 text.
using TextSetTextEvent = LayerTextChangeEvent<EVENT_TEXT_SET_TEXT>;
// 62, written by a committed LayerText_SetDrawingTextFormat: the serial text of a
// DRAWING_TEXT_FORMAT (CDatabase::SerialStringDrawingTextFormat).
using TextSetFormatEvent = LayerTextChangeEvent<EVENT_TEXT_SET_FORMAT>;
// 70, written when a filter is added or removed or a parameter committed: the serial text of
// the whole filter list (CDatabase::SerialStringAlgorithms).
using LayerSetFiltersEvent = LayerTextChangeEvent<EVENT_LAYER_SET_FILTERS>;

// 90, written by a tool plug-in through ZPD_RecordEvent; its parameters and FileName are the
// plug-in's own. Undo, redo, replay: the whole row is handed to the plug-in of that name.
struct PluginEventInfo {
    static constexpr int kClass = EVENT_PLUGIN_EVENT;
    std::string pluginName;  // the plug-in's getName
    template <class E, class F>
    static void Fields(E& e, F&& f) {
        f(e.pluginName, event_field::FileNameFrom);
    }
};

// ---- the encoder and the decoder --------------------------------------------------------------

namespace event_codec {

struct Writer {
    myeventinfo& row;
    void operator()(int v, float myeventinfo::*p) const { row.*p = float(v); }
    void operator()(unsigned v, float myeventinfo::*p) const { row.*p = float(v); }
    void operator()(bool v, float myeventinfo::*p) const { row.*p = v ? 1.0f : 0.0f; }
    void operator()(float v, float myeventinfo::*p) const { row.*p = v; }
    void operator()(const std::string& v, std::string myeventinfo::*p) const { row.*p = v; }
};

struct Reader {
    const myeventinfo& row;
    void operator()(int& v, float myeventinfo::*p) const { v = EventParaToInt(row.*p); }
    void operator()(unsigned& v, float myeventinfo::*p) const { v = EventParaToColour(row.*p); }
    void operator()(bool& v, float myeventinfo::*p) const { v = row.*p != 0.0f; }
    void operator()(float& v, float myeventinfo::*p) const { v = row.*p; }
    void operator()(std::string& v, std::string myeventinfo::*p) const { v = row.*p; }
};

}  // namespace event_codec

// The row of an event: its class and fields set, everything else 0 or empty (the index and
// stroke number are the recorder's).
template <class Event>
myeventinfo EncodeEvent(const Event& event) {
    myeventinfo row;
    row.EventClass = Event::kClass;
    Event::Fields(event, event_codec::Writer{row});
    return row;
}

// The record of a row of that class (the caller has looked at EventClass).
template <class Event>
Event DecodeEvent(const myeventinfo& row) {
    Event event;
    Event::Fields(event, event_codec::Reader{row});
    return event;
}

inline TextSetFontEvent DecodeFontOfNewTextLayer(const myeventinfo& row) {
    TextSetFontEvent event = DecodeEvent<TextSetFontEvent>(row);
    event.newSize = EventParaToInt(float(double(row.Para2) + 0.001));
    event.newEncoding = EventParaToInt(float(double(row.Para3) + 0.001));
    return event;
}
