// A screen of its own for a test program: an X server (Xvfb) with one screen of a given size, a
// window manager (openbox) that frames windows with a title bar and keeps them to the work area,
// and a dock along one edge that takes its thickness from the work area, as a desktop's panel
// does: on the left, the work area starts away from the screen's corner and the screen's whole
// height is left to the window; at the top or the bottom, a short screen leaves less height than
// the window's smallest frame. The program points DISPLAY at it before it opens any window;
// everything is stopped when the session goes.
#pragma once

#include <sys/types.h>

#include <string>

struct _XDisplay;  // Xlib's Display

namespace pelorin_screen {

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

/// The dock: the screen's edge it lies along and its thickness across that edge.
struct Dock {
    enum class Edge { Left, Top, Bottom };
    Edge edge = Edge::Left;
    int thickness = 48;
};

class ScreenSession {
public:
    ScreenSession() = default;
    ~ScreenSession();
    ScreenSession(const ScreenSession&) = delete;
    ScreenSession& operator=(const ScreenSession&) = delete;

    /// Starts the server, the window manager and the dock, and waits (up to timeoutMs) until the
    /// window manager announces the work area without the dock. False, with the reason in
    /// error(), when one of them does not come up; what did start is stopped again.
    bool start(int width, int height, const Dock& dock, const std::string& logFile, int timeoutMs);
    void stop();

    /// The X display name (":N") to put into DISPLAY.
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }
    /// The work area the window manager announces: the screen less the dock.
    Area workArea() const;
    /// What the work area should be: the screen less the dock.
    Area screenLessDock() const;
    /// As the X server has them: a top-level window's own area on the screen, and that of the
    /// frame the window manager put around it (the window itself when it has none).
    Area windowArea(unsigned long window) const;
    Area frameArea(unsigned long window) const;

private:
    bool startServer(int width, int height, int timeoutMs);
    bool startWindowManager(int timeoutMs);
    bool openDock();
    bool fail(const std::string& message);

    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    _XDisplay* connection_ = nullptr;
    unsigned long dockWindow_ = 0;
    int width_ = 0;
    int height_ = 0;
    Dock dock_;
    std::string display_;
    std::string logFile_;
    std::string error_;
};

}  // namespace pelorin_screen
