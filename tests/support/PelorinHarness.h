// The whole application in the test's own process, for application tests: fresh folders, the
// real controller, window, GL view and engine side started on a screen of a given size, input
// driven into the GL view, pixels read back from it, and a clean stop, so that a test program
// runs the application many times, one after the other.
//
// Folders. Each harness makes a private temporary folder and points the process's environment
// at it while it lives: HOME (so the documents folder is $HOME/Documents, Qt's answer without a
// user-dirs file), XDG_CONFIG_HOME (settings; no user-dirs.dirs in it), XDG_CACHE_HOME (the
// caches folder $XDG_CACHE_HOME/pelorin with the working file) and XDG_DATA_HOME. The variables
// are put back when the harness goes. Qt reads them at every look-up, so the application sees
// the harness's folders without Qt's test mode; the settings (QSettings) are pointed at the
// harness's config folder too. Several starts of one harness share its folders (a second start
// is a second launch of the application on the same account).
//
// Coordinates. Points given as pel2d::CCPoint are view points the engine's way: origin at the
// bottom left of the GL view, y up. Points given as QPoint are Qt's: origin top left, y down.
// A view H points high maps engine (x, y) to Qt (x, H - y).
#pragma once

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppController.h"
#include "TempDir.h"
#include "WaitLimit.h"
#include "cocoa/CCGeometry.h"

class AppDelegate;
class CIEAGLView;
class DrawView;
class MainView;
class MainWindow;
class QFileDialog;
class QMessageBox;

namespace pelorin_test {

class PelorinHarness;

struct HarnessOptions {
    /// The visible screen frame the application lays its window out in.
    QSize screen{1280, 900};
    /// Lays the window out on the screen's own available area (what the window system leaves
    /// free of panels and docks) instead, as the application does outside the tests.
    bool realScreen = false;
    /// The resources and plug-ins folders; "" for the build's own.
    std::string resourceFolder;
    std::string pluginFolder;
    /// Files handed to the application as on its command line.
    QStringList files;
    /// Frames to wait for once the workspace is set up.
    unsigned firstFrames = 2;
    /// Runs once the workspace exists, before its first frame builds its bars and panels (input
    /// the painter gives while the application is still starting).
    std::function<void(PelorinHarness&)> beforeSetUp;
};

class PelorinHarness {
public:
    PelorinHarness();
    ~PelorinHarness();
    PelorinHarness(const PelorinHarness&) = delete;
    PelorinHarness& operator=(const PelorinHarness&) = delete;

    // ---- folders --------------------------------------------------------------------------------
    const std::filesystem::path& root() const { return root_.path(); }
    std::filesystem::path home() const { return root() / "home"; }
    std::filesystem::path documentsFolder() const { return home() / "Documents"; }
    std::filesystem::path cachesFolder() const { return root() / "cache" / "pelorin"; }
    std::filesystem::path workingFile() const { return cachesFolder() / "1374142160.064110.qvdb"; }
    std::filesystem::path recoveryFile() const { return cachesFolder() / "1374142160.000000.qvdb"; }
    std::filesystem::path favouritesFile() const { return documentsFolder() / "favouritebrushconfig.txt"; }

    // ---- life ---------------------------------------------------------------------------------
    /// Starts the application; Running once the window shows the set-up workspace and the first
    /// frames were drawn. Any other status: the start failed (the message box is open).
    AppController::StartStatus start(const HarnessOptions& options = HarnessOptions());
    bool running() const { return controller_ != nullptr && controller_->isRunning(); }
    /// Shuts the application down in the shell's order and closes what it left open.
    void stop();
    /// Removes the working file a stopped run left, so that the next start is as the first on
    /// the account: no question about the last drawing comes over the window a moment later.
    void forgetLastDrawing();
    /// The lines the plug-in loader wrote about refused plug-ins during the last start.
    const std::vector<std::string>& pluginRefusals() const { return refusals_; }

    // ---- the application ------------------------------------------------------------------------
    AppController& controller() { return *controller_; }
    MainWindow& window();
    CIEAGLView& view();
    AppDelegate& delegate();
    MainView* mainView();
    DrawView* drawView();

    // Every wait is for a condition, given up after the tests' one limit (WaitLimit.h).
    /// Processes events until the director drew n more frames; false when they never came.
    bool pumpFrames(unsigned n);
    /// Processes events until the condition holds; false when it never did.
    bool waitUntil(const std::function<bool()>& condition);
    /// The window-modal sheet that is open, or null.
    QMessageBox* sheet();
    /// Waits for a sheet to open; null when none did.
    QMessageBox* waitForSheet();
    /// Waits for a sheet that `which` accepts (by its title, its text); null when none did.
    QMessageBox* waitForSheet(const std::function<bool(const QMessageBox&)>& which);
    /// Presses the sheet's button with the title (as a user would); false when there is none.
    static bool answer(QMessageBox* sheet, const QString& buttonTitle);
    /// Waits for the window's file panel of the name ("OpenPanel", "SavePanel") to show; null when
    /// it never did.
    QFileDialog* waitForPanel(const char* name);
    /// Types the path into the panel's name field and accepts the panel (as a user would); false
    /// when there is no panel or it has no name field.
    static bool choose(QFileDialog* panel, const std::filesystem::path& path);

    // ---- coordinates ----------------------------------------------------------------------------
    int viewHeight();
    QPoint toQt(const pel2d::CCPoint& viewPoint);
    pel2d::CCPoint toView(const QPoint& qtPoint);

    // ---- input ---------------------------------------------------------------------------------
    void press(const pel2d::CCPoint& at, Qt::MouseButton button = Qt::LeftButton);
    void move(const pel2d::CCPoint& at, Qt::MouseButtons held = Qt::LeftButton);
    void release(const pel2d::CCPoint& at, Qt::MouseButton button = Qt::LeftButton);
    /// The same at a point of Qt's (origin top left, y down).
    void press(const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
    void move(const QPoint& at, Qt::MouseButtons held = Qt::LeftButton);
    void release(const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
    /// Press at from, steps moves along the line to to, release at to.
    void drag(const pel2d::CCPoint& from, const pel2d::CCPoint& to, int steps = 10,
              Qt::MouseButton button = Qt::LeftButton);
    /// A pen arriving at or leaving the tablet (sent to the application, as the window system
    /// does).
    void penProximity(bool entering);
    /// A pen event (TabletPress, TabletMove or TabletRelease) with a pressure between 0 and 1.
    void pen(QEvent::Type type, const pel2d::CCPoint& at, double pressure);
    /// A wheel turn at the point: angleDelta in eighths of a degree (120 a notch), pixelDelta for
    /// a touchpad.
    void wheel(const pel2d::CCPoint& at, QPoint angleDelta, QPoint pixelDelta = QPoint());
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // ---- pixels --------------------------------------------------------------------------------
    /// The GL view's framebuffer (Qt's orientation: row 0 at the top).
    QImage grab();
    /// The colour at a view point (engine coordinates).
    QColor pixel(const pel2d::CCPoint& at);

private:
    TempDir root_;
    struct Environment;
    std::unique_ptr<Environment> environment_;
    std::unique_ptr<AppController> controller_;
    std::vector<std::string> refusals_;
};

}  // namespace pelorin_test
