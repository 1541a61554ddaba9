// Pelorin's entry point: the Qt application, the application controller, and the event loop.
// `Pelorin FILE...` opens each file once the window runs (a drawing, or an image as a layer).
//
// With PELORIN_QUIT_AFTER_FIRST_FRAME set, the program prints "Pelorin: first frame" on standard
// output as soon as the window shows the workspace with its working document open, and quits;
// the start-up benchmark measures with it.
//
// Without a display the program says that it needs one and how to start it headless, and exits
// with status 1 (DisplayCheck.h).
#include <QApplication>
#include <QMessageBox>
#include <QSurfaceFormat>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AppController.h"
#include "CIEAGLView.h"
#include "DisplayCheck.h"
#include "DrawView.h"
#include "EAGLView.h"
#include "MainView.h"
#include "AppDelegate.h"

namespace {

// Prints the first frame of the ready workspace and quits.
void quitAfterFirstFrame(AppController& controller) {
    CIEAGLView* view = controller.glView();
    QObject::connect(view, &QOpenGLWidget::frameSwapped, view, [&controller] {
        AppDelegate* delegate = controller.appDelegate();
        MainView* main = delegate != nullptr ? delegate->getMainView() : nullptr;
        static bool done = false;
        if (done || main == nullptr || !main->isSetUp() || main->getDrawView() == nullptr ||
            main->getDrawView()->getCanvas() == nullptr) {
            return;
        }
        done = true;
        std::printf("Pelorin: first frame\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    // without a display, Qt's platform set-up would abort: say so and end first
    DisplayCheck::exitWithoutDisplay(argc, argv);
    QSurfaceFormat::setDefaultFormat(pel2d::EAGLView::engineSurfaceFormat());
    // every pointer move and pen sample reaches the engine
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    auto platformSetUp = std::make_unique<DisplayCheck::PlatformSetUpGuard>();
    QApplication app(argc, argv);
    platformSetUp.reset();
    QCoreApplication::setApplicationName("Pelorin");
    QGuiApplication::setDesktopFileName("pelorin");

    AppControllerOptions options;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        options.files << arguments[i];
    }
    AppController controller(options);
    // the shutdown order runs while the window and its GL context still exist
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&controller] { controller.shutdown(); });

    const AppController::StartStatus status = controller.start();
    if (status != AppController::StartStatus::Running) {
        // the message box that says why is open: the program ends when it is closed
        app.exec();
        return AppController::exitCode(status);
    }
    if (std::getenv("PELORIN_QUIT_AFTER_FIRST_FRAME") != nullptr) {
        quitAfterFirstFrame(controller);
    }
    return app.exec();
}
