// The bridge functions through which engine-side code reaches the window: tooltip rectangles and
// named mouse-tracking areas of the OpenGL view. The engine side only calls these free functions;
// the shell installs the handlers that do the window work when it starts (setBridgeHandlers) and
// takes them away before its view goes. With no handler installed a call does nothing, so the
// widget kit builds and runs headless, and tests install recorders in the shell's place.
// Main thread only, like the rest of the engine side.
#ifndef PELORIN_CONTROLLER_BRIDGEFUNCTIONS_H
#define PELORIN_CONTROLLER_BRIDGEFUNCTIONS_H

#include <functional>

/// The shell's side of the bridge. Rectangles are in the OpenGL view's coordinates, origin at its
/// lower-left corner; texts and keys are UTF-8 and only valid during the call.
struct BridgeHandlers {
    /// Adds (enable 1) or removes (enable 0) the tooltip rectangle registered under the id; an
    /// id added again replaces its rectangle and text.
    std::function<void(int id, int enable, float x, float y, float width, float height, const char* text)>
        refreshToolTipArea;
    /// Adds the tracking area named by the key, replacing one of the same key.
    std::function<void(const char* key, float x, float y, float width, float height)> addMouseTrackingArea;
    /// Removes the tracking area named by the key; nothing when there is none.
    std::function<void(const char* key)> removeMouseTrackingArea;
};

/// Installs the handlers (an empty table uninstalls them) and returns the ones it replaced.
BridgeHandlers setBridgeHandlers(BridgeHandlers handlers);

void refreshToolTipArea(int nID, int enable, float x, float y, float width, float height, const char* text);
void addMouseTrackingArea(const char* key, float x, float y, float width, float height);
void removeMouseTrackingArea(const char* key);

#endif  // PELORIN_CONTROLLER_BRIDGEFUNCTIONS_H
