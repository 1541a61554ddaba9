// The plainest OpenGL window Qt makes: a QOpenGLWidget (the engine's 2.1 compatibility format,
// the size Pelorin's window takes) that clears itself, prints "first frame" once its first frame
// is on screen, and quits; with --stay it stays open, drawing only when Qt asks it to. The
// start-up benchmark measures Pelorin's start against it, and bench/peers.sh its rest.
#include <QApplication>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QScreen>
#include <QSurfaceFormat>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

class ClearingView : public QOpenGLWidget, protected QOpenGLFunctions {
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    ClearingView view;
    bool told = false;
    QObject::connect(&view, &QOpenGLWidget::frameSwapped, &view, [stay, &told] {
        if (told) return;
        told = true;
        std::printf("first frame\n");
        std::fflush(stdout);
        if (!stay) QCoreApplication::quit();
    });
    // the size Pelorin's window takes on the same screen
    const QRect screen = view.screen()->availableGeometry();
    view.resize(std::max(std::min(screen.width(), 2048), 800), std::max(std::min(screen.height(), 2048), 700));
    view.show();
    return app.exec();
}
