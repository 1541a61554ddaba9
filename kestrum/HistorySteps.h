// Where the steps of undo and redo end in the event log. An undo step takes back events from the
// cursor down and stops after an action of the painter's; a redo step applies events from the
// cursor up and stops after one. The events in between (brush changes, the other end of a stroke,
// what an action brings with it) are passed over within the same step. The canvas's undo and redo
// follow these rules, and the store reads a stored history position by them.
#pragma once

#include "kestrum/HistoryEvents.h"

// Undo takes nothing back from a cursor below this: the document's first events (its first layer)
// stay.
constexpr int kFirstUndoableCursor = 3;

// Whether an undo step that took back an event of the class goes on to the event before it.
inline bool UndoGoesOnPast(int eventClass) {
    switch (eventClass) {
    case EVENT_CREATE_BRUSH:
    case EVENT_DESTROY_BRUSH:
    case EVENT_SET_BRUSH_PARAM:
    case EVENT_END_ONE_STROKE:
    case EVENT_LAYER_CLEAR:
    case EVENT_LAYER_IMPORT_IMAGE:
    case EVENT_ENABLE_SELECTION_OPERATION:
    case EVENT_LAYER_CREATE_SELECTION_MASK:
    case EVENT_LAYER_SET_LIMITED:
        return true;
    default:
        return false;
    }
}

// Whether a redo step that applied an event of the class goes on to the event after it.
inline bool RedoGoesOnPast(int eventClass) {
    switch (eventClass) {
    case EVENT_CREATE_BRUSH:
    case EVENT_DESTROY_BRUSH:
    case EVENT_SET_BRUSH_PARAM:
    case EVENT_BEGIN_ONE_STROKE:
    case EVENT_LAYER_CLEAR:
    case EVENT_LAYER_IMPORT_IMAGE:
    case EVENT_ENABLE_SELECTION_OPERATION:
    case EVENT_LAYER_CREATE_SELECTION_MASK:
    case EVENT_LAYER_SET_LIMITED:
        return true;
    default:
        return false;
    }
}
