// The installed application: install, account, process, window and GL view.
#include "InstalledPelorin.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace pelorin_e2e {

namespace {

namespace fs = std::filesystem;

// The workspace's property bars: 50 rows at the top of the GL view, a light top edge and a plain
// body of one colour. The column looked at lies right of every control of the bars.
constexpr int kBarHeight = 50;
constexpr int kBarBodyMinimumRun = 40;
constexpr int kBarColumnFromRight = 24;
// How far below the window's top edge the view may start (menu bar and toolbar).
constexpr int kChromeSearchRows = 300;

}  // namespace

InstalledPelorin::InstalledPelorin(fs::path buildFolder, fs::path scratch)
    : build_(std::move(buildFolder)), scratch_(std::move(scratch)), prefix_(scratch_ / "prefix") {
    std::error_code ec;
    fs::create_directories(home(), ec);
    fs::create_directories(scratch_ / "config", ec);
    fs::create_directories(scratch_ / "data", ec);
    fs::create_directories(scratch_ / "cache", ec);
    fs::create_directories(scratch_ / "tmp", ec);
    log_ = scratch_ / "pelorin.log";
}

InstalledPelorin::~InstalledPelorin() { kill(); }

fs::path InstalledPelorin::pluginResource(const std::string& name) const {
    return prefix_ / "PlugIns" / "PelorinPlugin_DrawGraphic" / "Resources" / name;
}

std::string InstalledPelorin::install(const std::string& cmakeCommand) {
    const fs::path installLog = scratch_ / "install.log";
    const CommandResult result =
        runCommand({cmakeCommand, "--install", build_.string(), "--prefix", prefix_.string()}, installLog.string());
    if (result.exitCode != 0) {
        return "cmake --install " + build_.string() + " failed (exit " + std::to_string(result.exitCode) + ", see " +
               installLog.string() + ")";
    }
    if (!fs::is_regular_file(executable())) {
        return "the installed prefix has no " + executable().string();
    }
    return std::string();
}

std::string InstalledPelorin::start(const XSession& x, int timeoutMs) {
    if (running()) {
        return "Pelorin is running already";
    }
    const std::map<std::string, std::string> environment{
        {"HOME", home().string()},
        {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
        {"XDG_DATA_HOME", (scratch_ / "data").string()},
        {"XDG_CACHE_HOME", (scratch_ / "cache").string()},
        {"TMPDIR", (scratch_ / "tmp").string()},
        {"QT_QPA_PLATFORM", "xcb"},
    };
    process_ = std::make_unique<ChildProcess>();
    if (!process_->start({executable().string()}, environment, log_.string())) {
        return "cannot start " + executable().string();
    }
    const bool mapped = XSession::waitFor([&] { return !process_->running() || !x.windowsOf(process_->pid()).empty(); },
                                          timeoutMs, 100);
    if (!process_->running()) {
        int status = 0;
        process_->waitForExit(0, &status);
        return "Pelorin ended at start with status " + std::to_string(status) + " (log " + log_.string() + ")";
    }
    if (!mapped) {
        return "no window of Pelorin was mapped within " + std::to_string(timeoutMs) + " ms";
    }
    window_ = mainWindow(x).frame;
    return std::string();
}

bool InstalledPelorin::waitForExit(int timeoutMs, int* status) {
    return process_ == nullptr || process_->waitForExit(timeoutMs, status);
}

void InstalledPelorin::kill() {
    if (process_ != nullptr) {
        process_->kill();
    }
}

XWindow InstalledPelorin::mainWindow(const XSession& x) const {
    if (process_ == nullptr) {
        return XWindow();
    }
    const std::vector<XWindow> windows = x.windowsOf(process_->pid());
    return windows.empty() ? XWindow() : windows.front();
}

std::vector<XWindow> InstalledPelorin::otherWindows(const XSession& x) const {
    if (process_ == nullptr) {
        return {};
    }
    std::vector<XWindow> windows = x.windowsOf(process_->pid());
    if (!windows.empty()) {
        windows.erase(windows.begin());
    }
    return windows;
}

std::string InstalledPelorin::measureView(const XSession& x, const ScreenImage& screen) {
    const XWindow main = mainWindow(x);
    if (main.id == 0) {
        return "the main window is not mapped";
    }
    window_ = main.frame;
    const int column = window_.x + window_.width - kBarColumnFromRight;
    const int lastRow = std::min(window_.y + kChromeSearchRows, window_.y + window_.height);
    // the first run of one colour in the column, from the top, as long as the bar's body: the
    // menu bar and the toolbar above have none so long, the canvas below has a longer one
    int barEnd = -1;
    int runStart = window_.y;
    for (int y = window_.y + 1; y <= lastRow && barEnd < 0; ++y) {
        if (y < lastRow && colourDistance(screen.at(column, y), screen.at(column, y - 1)) == 0) {
            continue;
        }
        const int length = y - runStart;
        if (length >= kBarBodyMinimumRun && length < kBarHeight) {
            barEnd = y - 1;
        }
        runStart = y;
    }
    if (barEnd < 0) {
        return "no property bar at the top of the window's view (column " + std::to_string(column) + ")";
    }
    const int bestEnd = barEnd;
    const int top = bestEnd + 1 - kBarHeight;
    view_ = Rect{window_.x, top, window_.width, window_.y + window_.height - top};
    return std::string();
}

}  // namespace pelorin_e2e
