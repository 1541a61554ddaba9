// Finding out, before Qt is asked, whether there is a display for the window.
#include "DisplayCheck.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace DisplayCheck {

namespace {

// Qt's X11 platform, which needs DISPLAY.
constexpr const char* kX11Platform = "xcb";

bool isSet(const Environment& environment, const char* name) {
    const char* value = environment(name);
    return value != nullptr && value[0] != '\0';
}

// The -platform argument Qt reads from the command line ("-platform NAME" or "--platform NAME"),
// or null.
const char* platformArgument(int argc, const char* const* argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            return argv[i + 1];
        }
    }
    return nullptr;
}

// Why the one platform (a name with its options after ':') cannot open a window here, or "".
std::string missingFor(const std::string& platform, const Environment& environment, const std::string& namedBy) {
    const std::string name = platform.substr(0, platform.find(':'));
    if (name == kX11Platform && !isSet(environment, "DISPLAY")) {
        return "DISPLAY is not set (" + namedBy + " names the X11 platform)";
    }
    // Wayland finds its default socket without WAYLAND_DISPLAY; other platforms need no server.
    return "";
}

// The message handler that was installed before a guard's.
QtMessageHandler previousHandler = nullptr;

void platformSetUpHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (previousHandler != nullptr) {
            previousHandler(type, context, text);
        }
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const std::string why =
        std::string("the display") + (display != nullptr ? std::string(" ") + display : "") + " cannot be opened";
    std::fprintf(stderr, "%s\n%s", text.toLocal8Bit().constData(), message(why).c_str());
    std::fflush(stderr);
    std::_Exit(kNoDisplayExitCode);
}

}  // namespace

std::string missingDisplay(const Environment& environment, int argc, const char* const* argv) {
    std::string platforms;
    std::string namedBy;
    if (const char* argument = platformArgument(argc, argv)) {
        platforms = argument;
        namedBy = "-platform";
    } else if (isSet(environment, "QT_QPA_PLATFORM")) {
        platforms = environment("QT_QPA_PLATFORM");
        namedBy = "QT_QPA_PLATFORM";
    }
    if (platforms.empty()) {
        return isSet(environment, "DISPLAY") || isSet(environment, "WAYLAND_DISPLAY")
                   ? ""
                   : "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    // Qt tries a list "a;b" in turn: one platform that can open a window is enough.
    std::string why;
    size_t start = 0;
    while (start <= platforms.size()) {
        const size_t end = std::min(platforms.find(';', start), platforms.size());
        const std::string missing = missingFor(platforms.substr(start, end - start), environment, namedBy);
        if (missing.empty()) {
            return "";
        }
        why = missing;
        start = end + 1;
    }
    return why;
}

std::string message(const std::string& why) {
    return "Pelorin: no display: " + why +
           ".\n"
           "Pelorin needs a display for its window. To start it without one, run it on a virtual X\n"
           "server: `xvfb-run -a scripts/run` in the source tree, or `xvfb-run -a Pelorin`.\n";
}

void exitWithoutDisplay(int argc, const char* const* argv) {
    const std::string why = missingDisplay([](const char* name) { return std::getenv(name); }, argc, argv);
    if (!why.empty()) {
        std::fputs(message(why).c_str(), stderr);
        std::exit(kNoDisplayExitCode);
    }
}

PlatformSetUpGuard::PlatformSetUpGuard() { previousHandler = qInstallMessageHandler(platformSetUpHandler); }

PlatformSetUpGuard::~PlatformSetUpGuard() {
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

}  // namespace DisplayCheck
