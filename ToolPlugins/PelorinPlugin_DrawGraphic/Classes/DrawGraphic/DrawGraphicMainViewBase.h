// What the plug-in instance needs of its main view, the full-window view it lays over the host
// window on its first run (option bar and shape views). The views themselves are built on the
// host's toolkit; the instance only creates the view, shows and hides it, and destroys it.
#pragma once

#include <memory>

class DrawGraphicMainViewBase {
public:
    virtual ~DrawGraphicMainViewBase() = default;
    // Hidden while the tool is stopped; shown again when it runs.
    virtual void setHidden(bool hidden) = 0;
};

// Builds the main view for a canvas (context: its handle) over the parent window; the view
// covers the window's content, or is zero-sized and hidden without a window. Null when the
// module has no views.
typedef std::unique_ptr<DrawGraphicMainViewBase> (*DrawGraphicMainViewFactory)(void* context, void* parentWindow);
