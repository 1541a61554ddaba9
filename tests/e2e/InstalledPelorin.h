// The installed application as a user has it: the build installed into a scratch prefix with
// `cmake --install`, a scratch account (HOME, the XDG folders, the temporary folder) whose
// folders every start shares, and the application started there as its own process, its
// window found on the X display and its GL view measured on the screen.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Processes.h"
#include "ScreenImage.h"
#include "XSession.h"

namespace pelorin_e2e {

class InstalledPelorin {
public:
    /// The build folder to install from and the scratch folder that holds prefix and account.
    InstalledPelorin(std::filesystem::path buildFolder, std::filesystem::path scratch);
    ~InstalledPelorin();

    /// Installs the build into <scratch>/prefix; "" on success, else what went wrong.
    std::string install(const std::string& cmakeCommand);
    const std::filesystem::path& prefix() const { return prefix_; }
    std::filesystem::path executable() const { return prefix_ / "Pelorin"; }
    std::filesystem::path resource(const std::string& name) const { return prefix_ / "Resources" / name; }
    std::filesystem::path pluginResource(const std::string& name) const;

    // ---- the account ----------------------------------------------------------------------
    std::filesystem::path home() const { return scratch_ / "home"; }
    std::filesystem::path documentsFolder() const { return home() / "Documents"; }
    std::filesystem::path cachesFolder() const { return scratch_ / "cache" / "pelorin"; }
    std::filesystem::path workingFile() const { return cachesFolder() / "1374142160.064110.qvdb"; }
    std::filesystem::path recoveryFile() const { return cachesFolder() / "1374142160.000000.qvdb"; }
    std::filesystem::path favouritesFile() const { return documentsFolder() / "favouritebrushconfig.txt"; }
    std::filesystem::path logFile() const { return log_; }
    void setLogFile(std::filesystem::path log) { log_ = std::move(log); }

    // ---- one run ----------------------------------------------------------------------------
    /// Starts the installed Pelorin; "" once its main window is mapped, else what went wrong.
    std::string start(const XSession& x, int timeoutMs);
    bool running() { return process_ != nullptr && process_->running(); }
    pid_t pid() const { return process_ != nullptr ? process_->pid() : -1; }
    /// Waits for the process to end by itself; true with its exit status.
    bool waitForExit(int timeoutMs, int* status);
    /// kill -9.
    void kill();

    /// The main window (the largest mapped window of the process) and any other mapped window
    /// of the process (sheets, file dialogs), as the X server lists them now.
    XWindow mainWindow(const XSession& x) const;
    std::vector<XWindow> otherWindows(const XSession& x) const;

    /// Finds the GL view in the main window on the picture: the window's frame from X, the view
    /// fills the window below the toolbar, and the workspace's property bar is the view's top
    /// 50 rows. "" once found (view() then holds it), else what went wrong.
    std::string measureView(const XSession& x, const ScreenImage& screen);
    const Rect& view() const { return view_; }
    const Rect& windowFrame() const { return window_; }

private:
    std::filesystem::path build_;
    std::filesystem::path scratch_;
    std::filesystem::path prefix_;
    std::filesystem::path log_;
    std::unique_ptr<ChildProcess> process_;
    Rect window_;
    Rect view_;
};

}  // namespace pelorin_e2e
