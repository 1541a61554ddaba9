// The engine in a window: a scene of colour layers at 30 frames a second, for a person to look
// at, for CI to check, and to measure how many frames a second the frame driver holds.
//
//   engine_window_demo [--layers N] [--seconds S] [--screenshot FILE] [--window-shot FILE] [--check]
//
// With --seconds it closes itself after S seconds and prints the frames per second it drew; with
// --check it also reads the view's framebuffer back and fails unless it shows the background
// layer's colour; --screenshot writes that read-back to a PNG file, --window-shot what the window system
// shows of the window.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>

#include <cstdio>

#include "CCDirector.h"
#include "EngineWindow.h"

using namespace pel2d;

int main(int argc, char* argv[]) {
    QSurfaceFormat::setDefaultFormat(EAGLView::engineSurfaceFormat());
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"layers", "Colour layers in the scene.", "N", "1"});
    options.addOption({"seconds", "Close after S seconds (0: when the window is closed).", "S", "0"});
    options.addOption({"screenshot", "Write the view's framebuffer to FILE (PNG).", "FILE"});
    options.addOption({"window-shot", "Write what the screen shows of the window to FILE (PNG).", "FILE"});
    options.addOption({"check", "Fail unless the framebuffer shows the background's colour."});
    options.process(app);

    const ccColor4B colour = ccc4(40, 110, 220, 255);
    pelorin_test::EngineWindow window(colour, qMax(1, options.value("layers").toInt()), 640, 480);
    window.window().setWindowTitle("pel2d window");
    if (!window.start()) {
        std::fprintf(stderr, "engine_window_demo: the window or its GL context did not come up\n");
        return 1;
    }

    int status = 0;
    unsigned firstFrame = 0;
    QElapsedTimer clock;
    const double seconds = options.value("seconds").toDouble();
    if (seconds > 0) {
        // count from the first frame drawn, so that start-up is not measured
        window.waitFrames(1);
        firstFrame = CCDirector::sharedDirector()->getTotalFrames();
        clock.start();
        QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&] {
            const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            const unsigned frames = CCDirector::sharedDirector()->getTotalFrames() - firstFrame;
            std::printf("engine_window_demo: %d layers, %u frames in %.2f s: %.1f frames per second\n",
                        options.value("layers").toInt(), frames, elapsed, frames / elapsed);
            const QImage shot = window.view().grabFramebuffer();
            if (options.isSet("screenshot") && !shot.save(options.value("screenshot"), "PNG")) {
                std::fprintf(stderr, "engine_window_demo: cannot write %s\n", qPrintable(options.value("screenshot")));
                status = 1;
            }
            if (options.isSet("window-shot")) {
                const QPixmap onScreen = window.window().screen()->grabWindow(window.window().winId());
                if (!onScreen.save(options.value("window-shot"), "PNG")) {
                    std::fprintf(stderr, "engine_window_demo: cannot write %s\n",
                                 qPrintable(options.value("window-shot")));
                    status = 1;
                }
            }
            if (options.isSet("check")) {
                // the bottom left corner shows the background layer
                const QColor c = shot.pixelColor(4, shot.height() - 5);
                if (c != QColor(colour.r, colour.g, colour.b) || frames == 0) {
                    std::fprintf(stderr, "engine_window_demo: the view shows %s after %u frames\n",
                                 qPrintable(c.name()), frames);
                    status = 1;
                }
            }
            app.quit();
        });
    }
    app.exec();
    window.stop();
    return status;
}
