// What the plug-in instance needs of its main view, the full-window view it lays over the host
// window on its first run (option bar and shape views). The views themselves are built on the
// host's toolkit; the instance only creates the view, shows and hides it, hands it the shape
// events a playback canvas meets, and destroys it.
#pragma once

#include <memory>

struct myeventinfo;

class DrawGraphicMainViewBase {
public:
    virtual ~DrawGraphicMainViewBase() = default;
    // Hidden while the tool is stopped; shown again when it runs.
    virtual void setHidden(bool hidden) = 0;
    // A shape event met by a playback canvas: replayed by the shape view of its kind.
    virtual void dealPlay(myeventinfo* event) = 0;
};

// Builds the main view for a canvas (context: its handle) over the parent window; the view
// covers the window's content, or is zero-sized and hidden without a window. Null when the
// module has no views (or the host runs no widgets).
typedef std::unique_ptr<DrawGraphicMainViewBase> (*DrawGraphicMainViewFactory)(void* context, void* parentWindow);
