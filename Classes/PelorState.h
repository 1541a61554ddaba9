// The application modes: what a press, drag and release on the canvas do, which property bar
// shows and which cursor the GL view sets. Each mode has a name that the workspace hands to the
// shell with the setPelorState bridge.
#ifndef PELORIN_CLASSES_PELORSTATE_H
#define PELORIN_CLASSES_PELORSTATE_H

enum tagPelorState {
    kPelorStatePlugin = 0,      // a tool plug-in is running; the canvas view ignores pointer input
    kPelorStateLayerPos = 3,    // move the active layer
    kPelorStateTransform = 4,   // transform the active layer with handles
    kPelorStateDraw = 5,        // paint with the brush (the initial mode)
    kPelorStateEraser = 6,      // paint with the eraser brush
    kPelorStateText = 7,        // place, select and move text layers
    kPelorStateCanvasZoom = 8,  // pan the view by dragging; the zoom bar zooms
    kPelorStateLayerZoom = 9,   // no behaviour in the canvas view
    kPelorStatePickColor = 10,  // pick a colour from the screen
    kPelorStateImage = 11,      // image filters; pointer input paints as in the draw mode
    kPelorStatePlay = 12        // replay
};

/// The mode's name ("kPelorStateDraw" ...), or null for a value that is no mode.
const char* pelorStateName(int mode);
/// The mode of a name, or -1 for a name that is no mode's.
int pelorStateFromName(const char* name);

#endif  // PELORIN_CLASSES_PELORSTATE_H
