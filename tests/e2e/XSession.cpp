// The X display: the screen read through Xlib, windows and input through xdotool.
#include "XSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <thread>

#include "Processes.h"

namespace pelorin_e2e {

namespace {

// The delay between the moves of a drag: about a frame.
constexpr const char* kMoveDelaySeconds = "0.016";
// In this format XGetImage returns whole pixel values, which is what the colour masks in capture
// are applied to.
constexpr int kZPixmap = 2;

// Counts the zero bits below the mask's lowest set bit: 0xff0000 gives 16. A mask of 0 gives 0;
// without that test the loop would never end.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

std::string number(int value) { return std::to_string(value); }

}  // namespace

// A null name makes Xlib take the display from the DISPLAY variable. On failure the pointer stays
// null, which the methods using Xlib check before any call.
XSession::XSession() : display_(XOpenDisplay(nullptr)) {}

XSession::~XSession() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

Rect XSession::screen() const {
    if (display_ == nullptr) {
        return Rect();
    }
    const int number = DefaultScreen(display_);
    return Rect{0, 0, DisplayWidth(display_, number), DisplayHeight(display_, number)};
}

ScreenImage XSession::capture() const { return capture(screen()); }

// The region is clipped before the server is asked, because XGetImage raises an X error for a
// rectangle that leaves the root window. Without a display the screen is an empty rectangle, so
// nothing is left to read.
ScreenImage XSession::capture(const Rect& region) const {
    const Rect whole = screen();
    const int x0 = std::max(0, region.x);
    const int y0 = std::max(0, region.y);
    const int x1 = std::min(whole.width, region.x + region.width);
    const int y1 = std::min(whole.height, region.y + region.height);
    if (display_ == nullptr || x1 <= x0 || y1 <= y0) {
        return ScreenImage();
    }
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0),
                              AllPlanes, kZPixmap);
    if (image == nullptr) {
        return ScreenImage();
    }
    // The picture has the size of the whole screen even for a small region, so its coordinates
    // remain screen coordinates and can be used for clicks directly.
    ScreenImage picture(whole.width, whole.height);
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    const int shifts[3] = {shiftOf(masks[0]), shiftOf(masks[1]), shiftOf(masks[2])};
    // For this common layout the bytes are put together here, which saves a call to XGetPixel per
    // pixel; other layouts take the slower general way.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < y1 - y0; ++y) {
        // Rows may be padded, so the step is bytes_per_line and not the width times the pixel
        // size.
        const auto* row = reinterpret_cast<const uint8_t*>(image->data) + size_t(image->bytes_per_line) * y;
        for (int x = 0; x < x1 - x0; ++x) {
            unsigned long value;
            if (direct) {
                const uint8_t* p = row + size_t(x) * 4;
                value = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
            } else {
                value = XGetPixel(image, x, y);
            }
            // With a red mask of 0xff0000, the value 0x336699 gives (0x330000) >> 16 = 0x33 for
            // red.
            picture.set(x0 + x, y0 + y,
                        Rgb{uint8_t((value & masks[0]) >> shifts[0]), uint8_t((value & masks[1]) >> shifts[1]),
                            uint8_t((value & masks[2]) >> shifts[2])});
        }
    }
    XDestroyImage(image);
    return picture;
}

std::vector<XWindow> XSession::windowsOf(pid_t pid) const {
    std::vector<XWindow> windows;
    // The exit code is not looked at: when nothing is found or xdotool cannot run, there are no
    // ids to read and the list comes back empty.
    const CommandResult ids = runCommand({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
    std::istringstream list(ids.output);
    unsigned long id = 0;
    while (list >> id) {
        XWindow window;
        window.id = id;
        // With --shell the geometry comes as KEY=value lines such as WIDTH=800. Keys other than
        // the four below are ignored, and a missing one leaves its field at 0.
        const CommandResult geometry = runCommand({"xdotool", "getwindowgeometry", "--shell", std::to_string(id)});
        std::istringstream lines(geometry.output);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") window.frame.x = value;
            if (key == "Y") window.frame.y = value;
            if (key == "WIDTH") window.frame.width = value;
            if (key == "HEIGHT") window.frame.height = value;
        }
        std::string name = runCommand({"xdotool", "getwindowname", std::to_string(id)}).output;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        window.name = name;
        // Qt keeps small helper windows mapped; the journey looks at real ones
        if (window.frame.width > 8 && window.frame.height > 8) {
            windows.push_back(window);
        }
    }
    std::sort(windows.begin(), windows.end(), [](const XWindow& a, const XWindow& b) {
        // The area is computed in long so that large frames do not depend on the range of int.
        return long(a.frame.width) * a.frame.height > long(b.frame.width) * b.frame.height;
    });
    return windows;
}

// Asks for the focused window and compares it and then its ancestors with the given one. Reaching
// a child of the root without a match means the focus is in some other top-level window.
bool XSession::hasFocus(unsigned long window) const {
    if (display_ == nullptr || window == 0) {
        return false;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // the focus may be on a window inside the top-level one: climb to the root
    while (focus != 0 && focus != PointerRoot && focus != None) {
        if (focus == window) {
            return true;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, focus, &root, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            // Only the parent is of interest, but XQueryTree allocates the list of children each
            // time and the caller has to free it.
            XFree(children);
        }
        if (parent == root) {
            return false;
        }
        focus = parent;
    }
    return false;
}

// Waits until xdotool has ended, so inputs sent one after the other keep their order. The result
// is dropped; a caller learns whether an input worked only from what the screen then shows.
void XSession::xdotool(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    runCommand(argv);
}

void XSession::click(const Point& at) const {
    // Move, pause and click go into a single xdotool run. The pause gives the application time to
    // take in the new pointer position before the button goes down.
    xdotool({"mousemove", number(at.x), number(at.y), "sleep", kMoveDelaySeconds, "click", "1"});
}

// Leaves the button held down, so a call to release must follow. The whole path is one xdotool
// run: three points give the press at the first and two pairs of pause and move. An empty path
// presses nothing.
void XSession::pressAndMove(const std::vector<Point>& path) const {
    if (path.empty()) {
        return;
    }
    std::vector<std::string> arguments{
        "mousemove", number(path[0].x), number(path[0].y), "sleep", kMoveDelaySeconds, "mousedown", "1"};
    for (size_t i = 1; i < path.size(); ++i) {
        arguments.insert(arguments.end(),
                         {"sleep", kMoveDelaySeconds, "mousemove", number(path[i].x), number(path[i].y)});
    }
    xdotool(arguments);
}

// The pause comes first so that the last move of a drag can be handled before the button goes up.
void XSession::release() const { xdotool({"sleep", kMoveDelaySeconds, "mouseup", "1"}); }

void XSession::drag(const std::vector<Point>& path) const {
    pressAndMove(path);
    release();
}

void XSession::key(const std::string& combination) const { xdotool({"key", combination}); }

void XSession::type(const std::string& text) const { xdotool({"type", "--delay", "20", text}); }

void XSession::parkPointer(const Rect& screen) const {
    // The last pixel is one less than the size: on a 1920 x 1080 screen at the origin the pointer
    // goes to (1919, 1079).
    xdotool({"mousemove", number(screen.x + screen.width - 1), number(screen.y + screen.height - 1)});
}

// The condition is tried before the clock is looked at, so it runs at least once even with a
// timeout of 0. The wait can exceed the timeout by about one poll and the time the condition
// itself takes.
bool XSession::waitFor(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

}  // namespace pelorin_e2e
