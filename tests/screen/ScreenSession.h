// A screen of its own for a test program: an X server (Xvfb) with one screen of a given size, a
// window manager (openbox) that frames windows with a title bar and keeps them to the work area,
// and a dock along the left edge that takes its width from the work area, as a desktop's panel
// does (on the left, so that the work area starts away from the screen's corner and the screen's
// whole height is left to the window). The program points DISPLAY at it before it opens any window; everything is
// stopped when the session goes.
#pragma once

#include <sys/types.h>

#include <string>

struct _XDisplay;  // Xlib's Display

namespace pelorin_screen {

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

class ScreenSession {
public:
    /// Width of the dock along the left edge.
    static constexpr int kDockWidth = 48;

    ScreenSession() = default;
    ~ScreenSession();
    ScreenSession(const ScreenSession&) = delete;
    ScreenSession& operator=(const ScreenSession&) = delete;

    /// Starts the server, the window manager and the dock, and waits (up to timeoutMs) until the
    /// window manager announces the work area without the dock. False, with the reason in
    /// error(), when one of them does not come up; what did start is stopped again.
    bool start(int width, int height, const std::string& logFile, int timeoutMs);
    void stop();

    /// The X display name (":N") to put into DISPLAY.
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }
    /// The work area the window manager announces: the screen less the dock.
    Area workArea() const;
    /// As the X server has them: a top-level window's own area on the screen, and that of the
    /// frame the window manager put around it (the window itself when it has none).
    Area windowArea(unsigned long window) const;
    Area frameArea(unsigned long window) const;

private:
    bool startServer(int width, int height, int timeoutMs);
    bool startWindowManager(int timeoutMs);
    bool openDock(int width, int height);
    bool fail(const std::string& message);

    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    _XDisplay* connection_ = nullptr;
    unsigned long dock_ = 0;
    std::string display_;
    std::string logFile_;
    std::string error_;
};

}  // namespace pelorin_screen
