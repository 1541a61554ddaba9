// The test program's own X server, window manager and dock.
#include "ScreenSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace pelorin_screen {

namespace {

using Clock = std::chrono::steady_clock;

// Polls the condition every 20 ms until it holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Starts the program with its output appended to the log, on the display when one is given;
// -1 when it cannot be forked. In the child, keep is the one descriptor besides the standard ones
// that stays open.
pid_t spawn(const std::vector<std::string>& argv, const std::string& logFile, int keep = -1,
            const std::string& display = std::string()) {
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // the program goes with the test program, however that ends
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) {
        _exit(127);
    }
    if (!display.empty()) {
        setenv("DISPLAY", display.c_str(), 1);
    }
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
    }
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
    }
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keep) {
            close(fd);
        }
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Ends the process: politely first, then for good; reaps it either way.
void end(pid_t& pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    const bool ended = waitFor([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

bool exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// The root window's CARDINAL or WINDOW property as numbers; empty when it is not set.
std::vector<long> rootProperty(Display* display, const char* name, Atom type) {
    std::vector<long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 64, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        actualType == type && format == 32) {
        const long* numbers = reinterpret_cast<const long*>(data);
        values.assign(numbers, numbers + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

}  // namespace

ScreenSession::~ScreenSession() { stop(); }

bool ScreenSession::fail(const std::string& message) {
    error_ = message + " (see " + logFile_ + ")";
    stop();
    return false;
}

bool ScreenSession::start(int width, int height, const Dock& dock, const std::string& logFile, int timeoutMs) {
    stop();
    logFile_ = logFile;
    error_.clear();
    width_ = width;
    height_ = height;
    dock_ = dock;
    if (!startServer(width, height, timeoutMs) || !startWindowManager(timeoutMs) || !openDock()) {
        return false;
    }
    // The window manager may announce itself a moment before it takes windows in: a dock shown
    // then is not its, and is shown again until the work area leaves it out.
    auto docked = [&] {
        const Area area = workArea();
        const Area expected = screenLessDock();
        return area.x == expected.x && area.y == expected.y && area.width == expected.width &&
               area.height == expected.height;
    };
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!waitFor(docked, 1000)) {
        if (Clock::now() > end) {
            return fail("the window manager never left the dock out of the work area");
        }
        XUnmapWindow(connection_, dockWindow_);
        XSync(connection_, False);
        XMapWindow(connection_, dockWindow_);
        XSync(connection_, False);
    }
    return true;
}

bool ScreenSession::startServer(int width, int height, int timeoutMs) {
    // The server picks a free display itself and writes its number into the pipe.
    int fds[2];
    if (pipe(fds) != 0) {
        return fail("no pipe for the X server's display number");
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ =
        spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
              logFile_, fds[1]);
    close(fds[1]);
    std::string number;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (server_ > 0 && (number.empty() || number.back() != '\n') && Clock::now() < end) {
        pollfd wait = {fds[0], POLLIN, 0};
        if (poll(&wait, 1, 100) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1) {
                break;  // the server closed the pipe without a number: it did not start
            }
            number += c;
        }
    }
    close(fds[0]);
    if (server_ <= 0 || number.empty() || number.back() != '\n') {
        return fail("the X server (Xvfb) did not start");
    }
    number.pop_back();
    display_ = ":" + number;
    connection_ = XOpenDisplay(display_.c_str());
    return connection_ != nullptr || fail("cannot connect to the X server at " + display_);
}

bool ScreenSession::startWindowManager(int timeoutMs) {
    windowManager_ = spawn({"openbox", "--sm-disable"}, logFile_, -1, display_);
    // The window manager says it runs through a check window named on the root window.
    const bool running = waitFor(
        [&] {
            return !exited(windowManager_) && !rootProperty(connection_, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
        },
        timeoutMs);
    return running || fail("the window manager (openbox) did not start");
}

bool ScreenSession::openDock() {
    Display* d = connection_;
    const int s = DefaultScreen(d);
    const int t = dock_.thickness;
    // where the dock lies, and the strut that keeps windows off it: left, right, top, bottom,
    // then the start and end of each edge's stretch along it
    Area place;
    long strut[12] = {};
    switch (dock_.edge) {
    case Dock::Edge::Left:
        place = {0, 0, t, height_};
        strut[0] = t;
        strut[5] = height_ - 1;
        break;
    case Dock::Edge::Top:
        place = {0, 0, width_, t};
        strut[2] = t;
        strut[9] = width_ - 1;
        break;
    case Dock::Edge::Bottom:
        place = {0, height_ - t, width_, t};
        strut[3] = t;
        strut[11] = width_ - 1;
        break;
    }
    dockWindow_ = XCreateSimpleWindow(d, RootWindow(d, s), place.x, place.y, static_cast<unsigned>(place.width),
                                      static_cast<unsigned>(place.height), 0, 0, 0x303030);
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dockType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, dockWindow_, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dockType), 1);
    XChangeProperty(d, dockWindow_, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(d, dockWindow_, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    // where it asked to be, not where the window manager would place a window
    XSizeHints hints = {};
    hints.flags = USPosition | USSize;
    hints.x = place.x;
    hints.y = place.y;
    hints.width = place.width;
    hints.height = place.height;
    XSetWMNormalHints(d, dockWindow_, &hints);
    XMapWindow(d, dockWindow_);
    XSync(d, False);
    return true;
}

Area ScreenSession::workArea() const {
    Area area;
    if (connection_ == nullptr) {
        return area;
    }
    const std::vector<long> values = rootProperty(connection_, "_NET_WORKAREA", XA_CARDINAL);
    if (values.size() >= 4) {
        area = {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                static_cast<int>(values[3])};
    }
    return area;
}

Area ScreenSession::screenLessDock() const {
    const int t = dock_.thickness;
    switch (dock_.edge) {
    case Dock::Edge::Left:
        return {t, 0, width_ - t, height_};
    case Dock::Edge::Top:
        return {0, t, width_, height_ - t};
    case Dock::Edge::Bottom:
        return {0, 0, width_, height_ - t};
    }
    return {0, 0, width_, height_};
}

Area ScreenSession::windowArea(unsigned long window) const {
    Area area;
    XWindowAttributes attributes;
    if (connection_ == nullptr || XGetWindowAttributes(connection_, window, &attributes) == 0) {
        return area;
    }
    Window child = None;
    XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), 0, 0, &area.x, &area.y, &child);
    area.width = attributes.width;
    area.height = attributes.height;
    return area;
}

Area ScreenSession::frameArea(unsigned long window) const {
    if (connection_ == nullptr) {
        return Area();
    }
    // the ancestor just below the root window is the frame
    Window top = window;
    for (;;) {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(connection_, top, &root, &parent, &children, &count) == 0) {
            return Area();
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == None) {
            break;
        }
        top = parent;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection_, top, &attributes) == 0) {
        return Area();
    }
    const int border = attributes.border_width;
    return {attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border};
}

void ScreenSession::stop() {
    if (connection_ != nullptr) {
        XCloseDisplay(connection_);
        connection_ = nullptr;
        dockWindow_ = 0;
    }
    end(windowManager_);
    end(server_);
    display_.clear();
}

}  // namespace pelorin_screen
