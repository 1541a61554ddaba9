// The engine's GL view: creation, the context, geometry and full screen (input is in
// EAGLViewInput.cpp).
#include "EAGLView.h"

#include <QCoreApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <cassert>

#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "CCEGLView.h"
#include "CCEventDispatcher.h"
#include "CCMessageBoxQt.h"

NS_CC_BEGIN

namespace {

EAGLView* s_pSharedView = nullptr;

[[maybe_unused]] bool onMainThread() {
    return QCoreApplication::instance() == nullptr ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

EAGLView::EAGLView(QWidget* parent)
    : QOpenGLWidget(parent),
      m_pEventDelegate(CCEventDispatcher::sharedDispatcher()),
      m_fFrameZoomFactor(1.0f),
      m_bFullScreen(false),
      m_bWasMaximized(false),
      m_bLocked(false),
      m_nPressNumber(0),
      m_nTouchId(kNoTouch) {
    setFormat(engineSurfaceFormat());
    // The engine draws between frames of Qt's own painting, not inside paintGL: the
    // framebuffer must keep what was drawn until Qt has shown it.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
    // every pen sample reaches the engine
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    // tablet proximity is sent to the application object, not to a widget
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ccInstallQtMessageBoxHandler();

    CCEGLView::sharedOpenGLView()->setFrameSize(static_cast<float>(width()), static_cast<float>(height()));
    s_pSharedView = this;
}

EAGLView::~EAGLView() {
    if (s_pSharedView == this) {
        s_pSharedView = nullptr;
    }
}

EAGLView* EAGLView::sharedEGLView() { return s_pSharedView; }

QSurfaceFormat EAGLView::engineSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(1);
    return format;
}

// context ---------------------------------------------------------------------------------------

bool EAGLView::lockOpenGLContext() {
    assert(onMainThread() && "the GL context is used on the main thread only");
    assert(!m_bLocked && "the GL context lock does not nest");
    if (!isValid()) {
        return false;
    }
    makeCurrent();
    m_bLocked = true;
    return true;
}

void EAGLView::unlockOpenGLContext() {
    assert(m_bLocked && "unlock without lock");
    m_bLocked = false;
    doneCurrent();
}

void EAGLView::flushBuffer() { update(); }

bool EAGLView::isOpenGLReady() const { return isValid(); }

bool EAGLView::isShownOnScreen() const {
    const QWidget* frame = window();
    const QWindow* handle = frame != nullptr ? frame->windowHandle() : nullptr;
    return isVisible() && handle != nullptr && handle->isExposed() && !frame->isMinimized();
}

bool EAGLView::drawsForEngine() const {
    CCEGLView* glView = CCEGLView::existingOpenGLView();
    return s_pSharedView == this && glView != nullptr && CCDirector::sharedDirector()->getOpenGLView() == glView;
}

void EAGLView::initializeGL() {}

void EAGLView::resizeGL(int w, int h) {
    Q_UNUSED(w);
    Q_UNUSED(h);
    viewGeometryChanged();
    reshape();
}

void EAGLView::viewGeometryChanged() {}

void EAGLView::reshape() {
    // Qt has the context current and the new framebuffer bound while it resizes; the new
    // framebuffer holds nothing yet
    if (drawsForEngine()) {
        CCDisplayChanges::setNeedsDisplay();
        CCDirector::sharedDirector()->drawScene();
    }
}

void EAGLView::paintGL() {
    // Qt sets the viewport to the whole framebuffer before it asks for a paint; the engine's
    // own viewport (zoom, design resolution) comes back for the next frame
    if (drawsForEngine()) {
        CCDirector::sharedDirector()->setViewport();
    }
}

// geometry --------------------------------------------------------------------------------------

int EAGLView::getWidth() const { return width(); }

int EAGLView::getHeight() const { return height(); }

void EAGLView::setFrameZoomFactor(float factor) {
    m_fFrameZoomFactor = factor;

    QWidget* frame = window();
    const QSize border = frame->size() - size();
    const int newWidth = static_cast<int>(static_cast<float>(width()) * factor + static_cast<float>(border.width()));
    const int newHeight = static_cast<int>(static_cast<float>(height()) * factor + static_cast<float>(border.height()));
    QRect area = frame->screen() != nullptr ? frame->screen()->geometry() : QRect(0, 0, newWidth, newHeight);
    frame->setGeometry(area.x() + (area.width() - newWidth) / 2, area.y() + (area.height() - newHeight) / 2, newWidth,
                       newHeight);
    update();
}

void EAGLView::setFullScreen(bool fullScreen) {
    if (fullScreen == m_bFullScreen) {
        return;
    }
    QWidget* frame = window();
    if (fullScreen) {
        m_bWasMaximized = frame->isMaximized();
        frame->showFullScreen();
    } else if (m_bWasMaximized) {
        frame->showMaximized();
    } else {
        frame->showNormal();
    }
    m_bFullScreen = fullScreen;
    setFocus();
    update();
}

NS_CC_END
