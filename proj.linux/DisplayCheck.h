// Whether Pelorin has a display to open its window on, asked before Qt's platform set-up, which
// otherwise ends a start without one in an abort. Without a display the program says that it
// needs one and how to start it headless, and exits with kNoDisplayExitCode.
#ifndef PELORIN_PROJ_LINUX_DISPLAYCHECK_H
#define PELORIN_PROJ_LINUX_DISPLAYCHECK_H

#include <functional>
#include <string>

namespace DisplayCheck {

/// The exit status of a start without a display.
constexpr int kNoDisplayExitCode = 1;

/// Looks up an environment variable: its value, or null when it is not set.
using Environment = std::function<const char*(const char* name)>;

/// Why the platform Qt would pick (the command line's -platform, else QT_QPA_PLATFORM, else the
/// X or Wayland display) has no display to open a window on, or "" when it has one to try. The
/// platforms that draw without a display server (offscreen, VNC, the frame buffer) need none.
std::string missingDisplay(const Environment& environment, int argc, const char* const* argv);

/// The message a start without a display prints: the reason, that Pelorin needs a display, and
/// how to start it headless.
std::string message(const std::string& why);

/// Prints the message and exits with kNoDisplayExitCode when missingDisplay finds no display in
/// the process's environment and arguments; returns otherwise.
void exitWithoutDisplay(int argc, const char* const* argv);

/// While it lives, a fatal error of Qt's platform set-up (a display that is named but cannot be
/// reached) prints Qt's reason and the message and exits with kNoDisplayExitCode instead of
/// aborting. Other messages go to the handler that was there before.
class PlatformSetUpGuard {
public:
    PlatformSetUpGuard();
    ~PlatformSetUpGuard();
    PlatformSetUpGuard(const PlatformSetUpGuard&) = delete;
    PlatformSetUpGuard& operator=(const PlatformSetUpGuard&) = delete;
};

}  // namespace DisplayCheck

#endif  // PELORIN_PROJ_LINUX_DISPLAYCHECK_H
