// The in-process application harness: folders, start and stop, input, pixels.
#include "PelorinHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QSettings>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "AppDelegate.h"
#include "CCDirector.h"
#include "CIEAGLView.h"
#include "DrawView.h"
#include "EngineWindow.h"
#include "EnvSetting.h"
#include "KeepLoaded.h"
#include "MainView.h"
#include "MainWindow.h"

using pel2d::CCPoint;

namespace pelorin_test {

namespace {

// The runtime folder the test program was started with ("" for none).
const std::string kStartedRuntimeFolder = [] {
    // The value is copied into a string while the program's statics are set up, because a later
    // setenv may invalidate the pointer getenv returned. An unset variable and an empty one both
    // become "".
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    return std::string(folder != nullptr ? folder : "");
}();

// The application's private temporary folder (the clipboard file, the replay's copies) is the
// library's one per user, which every program of the user shares: test programs that run at the
// same time (the suite's own, another run's) would remove or overwrite each other's files there.
// Each test program has a runtime folder of its own, where the library makes it, unless the test
// chose one itself.
void usePrivateRuntimeFolder() {
    const char* now = std::getenv("XDG_RUNTIME_DIR");
    // A value that differs from the one at program start was set by a test or by an earlier
    // harness. With /run/user/1000 at the start, the first harness changes the variable, so the
    // second one finds it different and returns here. This keeps one folder for the whole program.
    if (std::string(now != nullptr ? now : "") != kStartedRuntimeFolder) {
        return;
    }
    // Static, because the variable is not put back when a harness goes: the folder object has to
    // outlast every harness that relies on it.
    static TempDir folder;
    const std::filesystem::path runtime = folder.path() / "runtime";
    std::filesystem::create_directories(runtime);
    // A runtime folder must be open to its owner alone, and create_directories leaves the mode to
    // the umask.
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

}  // namespace

// Holds the overridden variables. Resetting it puts them back, and since each setting has a
// different name, the order in which they go does not matter.
struct PelorinHarness::Environment {
    std::vector<std::unique_ptr<EnvSetting>> settings;
};

PelorinHarness::PelorinHarness() : environment_(std::make_unique<Environment>()) {
    qtApplication();
    usePrivateRuntimeFolder();
    // Mesa keeps compiled shaders under the cache folder it finds first: the user's, not a
    // harness's folder that goes with the harness
    if (std::getenv("MESA_SHADER_CACHE_DIR") == nullptr) {
        // Read before the overrides further down, while both still name the user's own folders.
        // With no XDG_CACHE_HOME and HOME=/home/u the result is /home/u/.cache/mesa_shader_cache.
        // The variable then stays set, so later harnesses skip this block.
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        const std::string base = cache != nullptr ? cache : std::string(home != nullptr ? home : "/tmp") + "/.cache";
        setenv("MESA_SHADER_CACHE_DIR", (base + "/mesa_shader_cache").c_str(), 0);
    }
    // Creates home as well, being its parent. The folders exist before any variable points at
    // them.
    std::filesystem::create_directories(documentsFolder());
    std::filesystem::create_directories(root() / "config");
    std::filesystem::create_directories(root() / "data");
    std::filesystem::create_directories(root() / "cache");
    const struct {
        const char* name;
        std::filesystem::path value;
    } variables[] = {
        {"HOME", home()},
        {"XDG_CONFIG_HOME", root() / "config"},
        {"XDG_CACHE_HOME", root() / "cache"},
        {"XDG_DATA_HOME", root() / "data"},
    };
    for (const auto& variable : variables) {
        environment_->settings.push_back(std::make_unique<EnvSetting>(variable.name, variable.value.c_str()));
    }
    // Qt takes the settings folder from XDG_CONFIG_HOME once per process: each harness points it
    // at its own
    const QString settings = QString::fromStdString((root() / "config").string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
}

PelorinHarness::~PelorinHarness() {
    // The application must be down before its folders go: it may still read the environment or
    // write files while shutting down. root_ is declared first among the members, so it is
    // destroyed last.
    stop();
    environment_.reset();
}

// Starts from a clean state by stopping any earlier run, then waits in turn for the window, the
// set-up workspace and the shown workspace. A failed start returns early but keeps controller_, so
// its message box can still be examined until stop(). A wait that runs out records a test failure
// and carries on, so the status returned is still the controller's own.
AppController::StartStatus PelorinHarness::start(const HarnessOptions& options) {
    stop();
    refusals_.clear();
    AppControllerOptions app;
    app.resourceFolder = options.resourceFolder.empty() ? std::string(PELORIN_RESOURCE_DIR) : options.resourceFolder;
    app.pluginFolder = options.pluginFolder.empty() ? std::string(PELORIN_PLUGIN_DIR) : options.pluginFolder;
    if (!options.realScreen) {
        app.visibleFrame = QRect(QPoint(0, 0), options.screen);
    }
    app.files = options.files;
    controller_ = std::make_unique<AppController>(app);
    // Installed before the controller starts, so that lines written during the start are caught.
    // The list is cleared by the next start and not by stop(), so it can still be read after the
    // application has gone.
    controller_->setPluginLog([this](const std::string& line) {
        refusals_.push_back(line);
        std::cerr << line << std::endl;
    });
    const AppController::StartStatus status = controller_->start();
    if (status != AppController::StartStatus::Running) {
        return status;
    }
    if (options.beforeSetUp) {
        // No events have been processed by the harness since the controller started, so input
        // given here arrives ahead of the waits below.
        options.beforeSetUp(*this);
    }
    if (!QTest::qWaitForWindowExposed(controller_->window(), kWaitLimitMs)) {
        ADD_FAILURE() << "the window never showed";
    }
    if (!waitUntil([this] { return mainView() != nullptr && mainView()->isSetUp(); })) {
        ADD_FAILURE() << "the workspace was never set up";
    }
    // the sheets of the start open from here on
    if (!waitUntil([this] { return controller_->isWorkspaceShown(); })) {
        ADD_FAILURE() << "the window never showed the workspace";
    }
    pumpFrames(options.firstFrames);
    return status;
}

void PelorinHarness::stop() {
    if (controller_ != nullptr) {
        // The shape plug-in brings in Cairo and the pixel library under it, which go when the
        // plug-in is closed; kept loaded, the caches and implementations they made for
        // themselves stay their own.
        pelorin_test::KeepLoaded("libcairo");
        pelorin_test::KeepLoaded("libpixman");
        // Has to follow the two pins: KeepLoaded reaches only objects that are loaded when it is
        // called, and would find nothing once the plug-in and its libraries were closed.
        controller_->shutdown();
        controller_.reset();
    }
    // what a failed start or a test left open: message boxes and panels
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Message boxes and file panels are both QDialogs. This covers every top-level dialog of
        // the process, a test's own included, and runs even when no controller was ever made.
        if (qobject_cast<QDialog*>(widget) != nullptr) {
            delete widget;
        }
    }
    // processEvents alone may leave deleteLater() requests pending outside a running event loop,
    // so they are carried out explicitly before the next start.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void PelorinHarness::forgetLastDrawing() {
    std::error_code error;
    // The error_code form does not throw, and a file that is not there counts as no error.
    std::filesystem::remove(workingFile(), error);
}

// window(), view() and delegate() need a controller, which is null before the first start() and
// after stop(). mainView() and drawView() return null in that case instead.
MainWindow& PelorinHarness::window() { return *controller_->window(); }

CIEAGLView& PelorinHarness::view() { return *controller_->glView(); }

AppDelegate& PelorinHarness::delegate() { return *controller_->appDelegate(); }

MainView* PelorinHarness::mainView() {
    AppDelegate* app = controller_ != nullptr ? controller_->appDelegate() : nullptr;
    return app != nullptr ? app->getMainView() : nullptr;
}

DrawView* PelorinHarness::drawView() {
    MainView* main = mainView();
    return main != nullptr ? main->getDrawView() : nullptr;
}

bool PelorinHarness::pumpFrames(unsigned n) {
    pel2d::CCDirector* director = pel2d::CCDirector::sharedDirector();
    // The target is an absolute count: at 40 frames drawn, n = 2 waits for 42 or more, so
    // overshooting does no harm. With n = 0 it returns at once and processes no events.
    const unsigned target = director->getTotalFrames() + n;
    return waitUntil([&] { return pel2d::CCDirector::sharedDirector()->getTotalFrames() >= target; });
}

bool PelorinHarness::waitUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // processing events, and one that comes true during the last wait still counts. It is called
    // repeatedly and must bear that.
    while (!condition()) {
        if (clock.elapsed() > kWaitLimitMs) {
            return false;
        }
        QTest::qWait(2);
    }
    return true;
}

QMessageBox* PelorinHarness::sheet() { return controller_ != nullptr ? controller_->openSheet() : nullptr; }

QMessageBox* PelorinHarness::waitForSheet() {
    waitUntil([this] { return sheet() != nullptr; });
    return sheet();
}

QMessageBox* PelorinHarness::waitForSheet(const std::function<bool(const QMessageBox&)>& which) {
    QMessageBox* found = nullptr;
    waitUntil([&] {
        QMessageBox* open = sheet();
        // Assigned anew on each pass, so that a sheet seen earlier but since closed or refused is
        // not returned after a timeout.
        found = open != nullptr && which(*open) ? open : nullptr;
        return found != nullptr;
    });
    return found;
}

bool PelorinHarness::answer(QMessageBox* sheet, const QString& buttonTitle) {
    if (sheet == nullptr) {
        return false;
    }
    for (QAbstractButton* button : sheet->buttons()) {
        // The text must match exactly, including any & that marks a shortcut. The click runs its
        // handlers before returning and may close the sheet, so the sheet is not touched
        // afterwards.
        if (button->text() == buttonTitle) {
            button->click();
            QCoreApplication::processEvents();
            return true;
        }
    }
    return false;
}

QFileDialog* PelorinHarness::waitForPanel(const char* name) {
    QFileDialog* panel = nullptr;
    waitUntil([&] {
        panel = window().findChild<QFileDialog*>(name);
        return panel != nullptr && panel->isVisible();
    });
    // Visibility is checked again because a wait that ran out can leave a panel that was found but
    // is still hidden.
    return panel != nullptr && panel->isVisible() ? panel : nullptr;
}

bool PelorinHarness::choose(QFileDialog* panel, const std::filesystem::path& path) {
    // fileNameEdit is the object name inside Qt's own file dialog; a native one offers no such
    // field, and the answer is then false.
    QLineEdit* name = panel != nullptr ? panel->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (name == nullptr) {
        return false;
    }
    name->setText(QString::fromStdString(path.string()));
    // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual, so
    // the file dialog's own version still runs. True means only that it was called, not that the
    // panel took the path.
    static_cast<QDialog*>(panel)->accept();
    return true;
}

// ---- coordinates -------------------------------------------------------------------------------

int PelorinHarness::viewHeight() { return view().getHeight(); }

QPoint PelorinHarness::toQt(const CCPoint& viewPoint) {
    // Fractions are cut off before the flip: in a view 800 high, (10.7, 200.9) becomes (10, 600).
    // Engine y = 0 gives 800, one past the last row.
    return QPoint(static_cast<int>(viewPoint.x), viewHeight() - static_cast<int>(viewPoint.y));
}

CCPoint PelorinHarness::toView(const QPoint& qtPoint) {
    return CCPoint(static_cast<float>(qtPoint.x()), static_cast<float>(viewHeight() - qtPoint.y()));
}

// ---- input ---------------------------------------------------------------------------------------

namespace {

// button is the one that changed and held is the state after the event, so a release passes no
// held buttons. sendEvent delivers at once: the view's handlers have run when this returns.
void sendMouse(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
}

}  // namespace

void PelorinHarness::press(const CCPoint& at, Qt::MouseButton button) { press(toQt(at), button); }

void PelorinHarness::move(const CCPoint& at, Qt::MouseButtons held) { move(toQt(at), held); }

void PelorinHarness::release(const CCPoint& at, Qt::MouseButton button) { release(toQt(at), button); }

void PelorinHarness::press(const QPoint& at, Qt::MouseButton button) {
    sendMouse(&view(), QEvent::MouseButtonPress, at, button, button);
}

void PelorinHarness::move(const QPoint& at, Qt::MouseButtons held) {
    sendMouse(&view(), QEvent::MouseMove, at, Qt::NoButton, held);
}

void PelorinHarness::release(const QPoint& at, Qt::MouseButton button) {
    sendMouse(&view(), QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

void PelorinHarness::drag(const CCPoint& from, const CCPoint& to, int steps, Qt::MouseButton button) {
    press(from, button);
    for (int i = 1; i <= steps; ++i) {
        // Runs from 1/steps to 1, so the last move lands on the end point before the release. From
        // x = 0 to 100 in 4 steps, the moves are at 25, 50, 75 and 100. With steps = 0 there is
        // only a press and a release.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        move(CCPoint(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), button);
    }
    release(to, button);
}

void PelorinHarness::penProximity(bool entering) {
    QTabletEvent e(entering ? QEvent::TabletEnterProximity : QEvent::TabletLeaveProximity,
                   QPointingDevice::primaryPointingDevice(), QPointF(), QPointF(), 0.0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                   Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QApplication::sendEvent(qApp, &e);
}

void PelorinHarness::pen(QEvent::Type type, const CCPoint& at, double pressure) {
    const QPointF point(toQt(at));
    // A move changes no button but reports the tip as held, so it always stands for a pen touching
    // the tablet, even without a press before it.
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent e(type, QPointingDevice::primaryPointingDevice(), point, view().mapToGlobal(point), pressure, 0.0f,
                   0.0f, 0.0f, 0.0f, 0.0f, Qt::NoModifier, button, held);
    QApplication::sendEvent(&view(), &e);
}

void PelorinHarness::wheel(const CCPoint& at, QPoint angleDelta, QPoint pixelDelta) {
    const QPointF point(toQt(at));
    // Qt's constructor takes the pixel delta before the angle delta, the reverse of this method's
    // parameters.
    QWheelEvent e(point, view().mapToGlobal(point), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view(), &e);
}

void PelorinHarness::key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // a person types into the window that has the keyboard: a panel that just closed gives it back
    // to the window a moment later (the key is sent to the view whether it came back or not)
    if (!window().isActiveWindow()) {
        static_cast<void>(QTest::qWaitForWindowActive(&window(), kWaitLimitMs));
    }
    QTest::keyClick(&view(), key, modifiers);
}

// ---- pixels --------------------------------------------------------------------------------------

QImage PelorinHarness::grab() { return view().grabFramebuffer(); }

QColor PelorinHarness::pixel(const CCPoint& at) {
    // Each call reads back the whole framebuffer; to check many points of one frame, call grab()
    // once and use toQt().
    const QImage image = grab();
    const QPoint p = toQt(at);
    const int x = std::clamp(p.x(), 0, image.width() - 1);
    // Keeps edge points inside the image: engine y = 0 in a view 800 high maps to row 800 and is
    // read from row 799.
    const int y = std::clamp(p.y(), 0, image.height() - 1);
    return image.pixelColor(x, y);
}

}  // namespace pelorin_test
