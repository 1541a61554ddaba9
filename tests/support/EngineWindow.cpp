/*
 * Runs the engine inside a Qt widget so that tests can drive it through real events. Construction
 * makes the Qt application, the window and the GL view; start() shows the window and launches the
 * scene application, whose launch callback binds the view to the shared director. From then on the
 * director's frame counter tells waitFrames() about progress, and widget resizes reach the engine
 * through the view. stop() undoes this in a fixed order, because the director, dispatcher and
 * touch state are shared by the process and would carry over into the next window.
 */
#include "EngineWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSurfaceFormat>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "CCEGLView.h"
#include "WaitLimit.h"
#include "CCEventDispatcher.h"
#include "CCLayer.h"
#include "CCScene.h"

using namespace pel2d;

namespace pelorin_test {

namespace {
// The background layer is as large as the largest window, so that it fills the view at any size.
const GLfloat kBackgroundSide = 2048;
const GLfloat kTileSide = 48;
const int kTilePitch = 64;
const int kTileMargin = 8;
}  // namespace

QApplication* qtApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    // Static, because QApplication keeps a reference to argc and the argv pointers for as long as
    // it exists.
    static int argc = 1;
    static char name[] = "pelorin_engine_window";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Set before the application and its first GL widget exist, since widgets take the default
        // format when they are made. An application the program made itself returned above and
        // keeps its own default.
        QSurfaceFormat::setDefaultFormat(EAGLView::engineSurfaceFormat());
        return new QApplication(argc, argv);
    }();
    return app;
}

// Without an engine view there is nothing to size. Until the launch callback has bound the view to
// the director, just the frame size is recorded; the callback reads it back for its first design
// resolution.
void FollowingGLView::viewGeometryChanged() {
    CCEGLView* glView = CCEGLView::existingOpenGLView();
    if (glView == nullptr) return;
    glView->setFrameSize(static_cast<float>(width()), static_cast<float>(height()));
    CCDirector* director = CCDirector::sharedDirector();
    if (director->getOpenGLView() == glView) {
        director->setProjection(kCCDirectorProjection2D);
        glView->setDesignResolutionSize(static_cast<float>(width()), static_cast<float>(height()), kResolutionNoBorder);
    }
}

ColourSceneApp::ColourSceneApp(const ccColor4B& colour, int layers) : colour_(colour), layers_(layers) {}

bool ColourSceneApp::applicationDidFinishLaunching() {
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    director->setOpenGLView(glView);
    director->setProjection(kCCDirectorProjection2D);
    director->setContentScaleFactor(1.0f);
    const CCSize frame = glView->getFrameSize();
    glView->setDesignResolutionSize(frame.width, frame.height, kResolutionNoBorder);
    director->setStatsVisible(false);
    CCDisplayChanges::setSkipsUnchangedFrames(true);
    director->setAnimationInterval(1.0 / 30);

    scene_ = CCScene::create();
    scene_->addChild(CCLayerColor::create(colour_, kBackgroundSide, kBackgroundSide));
    // the others sprite-sized, on a grid with gaps that show the background
    const CCSize window = director->getWinSize();
    // At least one column and one row, so that a window narrower or lower than 64 does not make
    // the modulo below divide by zero.
    const int columns = std::max(1, static_cast<int>(window.width) / kTilePitch);
    const int rows = std::max(1, static_cast<int>(window.height) / kTilePitch);
    for (int i = 1; i < layers_; ++i) {
        // Shades stay within 40 to 239 and differ between neighbours: i = 1 gives 93, i = 4 gives
        // 40 + 212 % 200 = 52.
        const GLubyte shade = static_cast<GLubyte>(40 + (i * 53) % 200);
        CCLayerColor* tile = CCLayerColor::create(ccc4(shade, 255 - shade, shade / 2, 255), kTileSide, kTileSide);
        // Cells fill row by row from the origin and wrap when the grid is full. At 400 x 300 there
        // are 6 x 4 = 24 cells: cell 7 is column 1, row 1, at (72, 72), and layer 25 lands on cell
        // 0 again, over layer 1.
        const int cell = (i - 1) % (columns * rows);
        tile->setPosition(CCPointMake(static_cast<float>(kTileMargin + (cell % columns) * kTilePitch),
                                      static_cast<float>(kTileMargin + (cell / columns) * kTilePitch)));
        scene_->addChild(tile);
    }
    director->runWithScene(scene_);
    return true;
}

void ColourSceneApp::applicationDidEnterBackground() { CCDirector::sharedDirector()->stopAnimation(); }

void ColourSceneApp::applicationWillEnterForeground() { CCDirector::sharedDirector()->startAnimation(); }

EngineWindow::EngineWindow(const ccColor4B& colour, int layers, int width, int height) : app_(colour, layers) {
    // Comes before the first QWidget, which cannot be made without a QApplication; hence window_
    // is filled here and not in the initialiser list.
    qtApplication();
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new FollowingGLView(window_.get());
    layout->addWidget(view_);
    window_->resize(width, height);
}

EngineWindow::~EngineWindow() { stop(); }

bool EngineWindow::start() {
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get(), kWaitLimitMs)) return false;
    view_->setFocus();
    if (!view_->isOpenGLReady()) return false;
    app_.run();
    // Set after a full start, so that stop() leaves the director alone when start() returned
    // false.
    running_ = true;
    return true;
}

void EngineWindow::stop() {
    if (!running_) return;
    // Cleared first, so that the destructor's call after an explicit stop() does nothing.
    running_ = false;
    const bool locked = view_->lockOpenGLContext();
    CCDirector::sharedDirector()->end();
    CCDirector::sharedDirector()->mainLoop();  // purges the director, the frame driver and the view object
    if (locked) view_->unlockOpenGLContext();
    CCEGLViewProtocol::resetTouches();
    // the delegates may be gone already: forget them before the queue is drained
    CCEventDispatcher* dispatcher = CCEventDispatcher::sharedDispatcher();
    dispatcher->removeAllMouseDelegates();
    dispatcher->removeAllKeyboardDelegates();
    dispatcher->removeAllTouchDelegates();
    dispatcher->dispatchQueuedEvents();
    window_->close();
}

bool EngineWindow::waitFrames(unsigned frames) {
    CCDirector* director = CCDirector::sharedDirector();
    // The target is absolute: at 100 frames drawn, waiting for 3 ends at 103. The time limit
    // covers the whole wait, not each frame.
    const unsigned target = director->getTotalFrames() + frames;
    QElapsedTimer clock;
    clock.start();
    while (director->getTotalFrames() < target) {
        if (clock.elapsed() > kWaitLimitMs) return false;
        QTest::qWait(2);
    }
    return true;
}

}  // namespace pelorin_test
