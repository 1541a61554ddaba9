// Where the steps of undo and redo end in the event log. An undo step takes back events from the
// cursor down and stops after an action of the painter's; a redo step applies events from the
// cursor up and stops after one. The events in between (brush changes, the other end of a stroke,
// what an action brings with it) are passed over within the same step. The canvas's undo and redo
// follow these rules, and the store reads a stored history position by them.
#pragma once

#include "kestrum/store/HistoryEvents.h"

// Undo takes nothing back from a cursor below this: the document's first events (its first layer)
// stay.
constexpr int kFirstUndoableCursor = 3;

// Events passed over within an undo or a redo step alike: brush changes and what an action
// brings with it.
inline bool PassedOverEitherWay(int eventClass) {
    switch (eventClass) {
    case EVENT_CREATE_BRUSH:
    case EVENT_DESTROY_BRUSH:
    case EVENT_SET_BRUSH_PARAM:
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

// Whether an undo step that took back an event of the class goes on to the event before it: a
// stroke's end is passed over on the way to its begin.
inline bool UndoGoesOnPast(int eventClass) {
    return eventClass == EVENT_END_ONE_STROKE || PassedOverEitherWay(eventClass);
}

// Whether a redo step that applied an event of the class goes on to the event after it: a
// stroke's begin is passed over on the way to its end.
inline bool RedoGoesOnPast(int eventClass) {
    return eventClass == EVENT_BEGIN_ONE_STROKE || PassedOverEitherWay(eventClass);
}
