// Pelorin's entry point (a bare shell until the application controller exists): the window with
// the GL view and the engine's application object.
#include <QApplication>
#include <QMainWindow>
#include <QSurfaceFormat>

#include "AppDelegate.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "EAGLView.h"
#include "kestrum/kestrum.h"

using namespace pel2d;

namespace {

class GLView : public EAGLView {
public:
    using EAGLView::EAGLView;

protected:
    void viewGeometryChanged() override {
        CCEGLView* glView = CCEGLView::existingOpenGLView();
        if (glView == nullptr) return;
        glView->setFrameSize(static_cast<float>(width()), static_cast<float>(height()));
        CCDirector* director = CCDirector::sharedDirector();
        if (director->getOpenGLView() == glView) {
            director->setProjection(kCCDirectorProjection2D);
            glView->setDesignResolutionSize(static_cast<float>(width()), static_cast<float>(height()),
                                            kResolutionNoBorder);
        }
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QSurfaceFormat::setDefaultFormat(EAGLView::engineSurfaceFormat());
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    const std::string resources = QCoreApplication::applicationDirPath().toStdString() + "/Resources";
    KSSetResourceDirectory(resources.c_str());
    AppDelegate delegate;
    QMainWindow window;
    auto* view = new GLView(&window);
    window.setCentralWidget(view);
    window.resize(1024, 768);
    window.setWindowTitle("Untitled");
    window.show();
    while (!view->isOpenGLReady()) QCoreApplication::processEvents();
    delegate.run();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        view->lockOpenGLContext();
        delegate.shutdown();
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        view->unlockOpenGLContext();
    });
    return app.exec();
}
