// The engine in a real window, as the application puts it there, for the window tests, the
// window demo program and the frame benchmarks: a Qt application, a top-level widget whose only
// content is the engine's GL view (its frame size following the widget's size), and an engine
// application that shows a scene of colour layers at 30 frames a second.
#pragma once

#include <QWidget>

#include <memory>

#include "CCApplication.h"
#include "EAGLView.h"
#include "ccTypes.h"

class QApplication;

namespace pel2d {
class CCScene;
}

namespace pelorin_test {

// The process's Qt application: the one the program made, or one made on first use (with the
// engine's GL format as the default).
QApplication* qtApplication();

// A GL view whose engine frame follows the widget: on every size change it gives the engine
// the new frame size, the 2D projection and a design resolution of the same size (no border).
class FollowingGLView : public pel2d::EAGLView {
public:
    using pel2d::EAGLView::EAGLView;

protected:
    void viewGeometryChanged() override;
};

// Holds the view's GL context current for engine work done outside a frame (making or
// releasing nodes that own GL objects): Qt leaves whatever context it last used current, and
// vertex array objects made in another context do not exist in the view's.
class ViewContextLock {
public:
    explicit ViewContextLock(pel2d::EAGLView& view) : view_(view), locked_(view.lockOpenGLContext()) {}
    ~ViewContextLock() {
        if (locked_) view_.unlockOpenGLContext();
    }
    ViewContextLock(const ViewContextLock&) = delete;
    ViewContextLock& operator=(const ViewContextLock&) = delete;
    bool locked() const { return locked_; }

private:
    pel2d::EAGLView& view_;
    bool locked_;
};

// The engine application: binds the GL view, 2D projection, statistics hidden, 1/30 s, and runs
// a scene of `layers` colour layers: a background in `colour` that fills the window at any size,
// and the rest sprite-sized (48 x 48 points) on a grid that leaves the 8 points along the left
// and bottom edges (and gaps between the tiles) showing the background.
class ColourSceneApp : public pel2d::CCApplication {
public:
    ColourSceneApp(const pel2d::ccColor4B& colour, int layers);

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    pel2d::CCScene* scene() const { return scene_; }

private:
    pel2d::ccColor4B colour_;
    int layers_;
    pel2d::CCScene* scene_ = nullptr;  // held by the director
};

// A window with the GL view and the engine running in it.
class EngineWindow {
public:
    EngineWindow(const pel2d::ccColor4B& colour, int layers, int width = 400, int height = 300);
    ~EngineWindow();
    EngineWindow(const EngineWindow&) = delete;
    EngineWindow& operator=(const EngineWindow&) = delete;

    // Shows the window, waits until it is on screen and runs the engine application; false when
    // the window never appeared or the GL view has no context.
    bool start();
    // Ends the director at once (purged with the view's context current) and closes the window.
    void stop();

    QWidget& window() { return *window_; }
    FollowingGLView& view() { return *view_; }
    ColourSceneApp& app() { return app_; }

    // Processes Qt events until the director has drawn `frames` more frames; true when it got
    // there, false when they never came (the tests' one limit, WaitLimit.h).
    bool waitFrames(unsigned frames);

private:
    std::unique_ptr<QWidget> window_;
    FollowingGLView* view_;  // owned by window_
    ColourSceneApp app_;
    bool running_ = false;
};

}  // namespace pelorin_test
