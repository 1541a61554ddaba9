// The X display the journey runs on, used only as a person's hands and eyes would: the screen
// read back from the X server (XGetImage on the root window), the application's top-level
// windows listed and measured with xdotool, and pointer and key input sent through the X server
// (XTEST) with xdotool.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "ScreenImage.h"

struct _XDisplay;  // Xlib's Display

namespace pelorin_e2e {

struct XWindow {
    unsigned long id = 0;
    std::string name;
    Rect frame;
};

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool connected() const { return display_ != nullptr; }
    Rect screen() const;
    /// The screen as it shows now; an empty picture when it cannot be read. With a region, only
    /// that part is read (the rest of the picture stays black), which is quicker.
    ScreenImage capture() const;
    ScreenImage capture(const Rect& region) const;
    /// The mapped top-level windows of the process, the largest first.
    std::vector<XWindow> windowsOf(pid_t pid) const;

    // ---- input: screen coordinates ---------------------------------------------------------
    void click(const Point& at) const;
    /// Presses at the first point, moves through the others (a frame's time between moves) and
    /// releases at the last.
    void drag(const std::vector<Point>& path) const;
    /// Presses the button at the first point and moves through the others, without releasing.
    void pressAndMove(const std::vector<Point>& path) const;
    void release() const;
    /// Whether the keyboard's focus is on the window or on a window inside it.
    bool hasFocus(unsigned long window) const;
    /// Key combinations in xdotool's names ("ctrl+z", "Escape", "Return").
    void key(const std::string& combination) const;
    /// Types the text as key strokes.
    void type(const std::string& text) const;
    /// Moves the pointer away from everything (the bottom right corner).
    void parkPointer(const Rect& screen) const;

    /// Polls the condition until it holds or the time is up.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs, int pollMs = 50);

private:
    void xdotool(const std::vector<std::string>& arguments) const;

    ::_XDisplay* display_ = nullptr;
};

}  // namespace pelorin_e2e
