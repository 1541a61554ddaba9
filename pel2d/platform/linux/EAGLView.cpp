// The engine's GL view: context, geometry, full screen, and Qt input into touches and queued
// events.
#include "EAGLView.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTabletEvent>
#include <QThread>
#include <QWheelEvent>

#include <cassert>

#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCEventDispatcher.h"
#include "CCMessageBoxQt.h"
#include "CCQtEventTranslation.h"

NS_CC_BEGIN

namespace {

EAGLView* s_pSharedView = nullptr;

[[maybe_unused]] bool onMainThread()
{
    return QCoreApplication::instance() == nullptr || QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The lowest button held besides the left and the right one.
Qt::MouseButton otherButtonOf(Qt::MouseButtons held)
{
    for (unsigned int bit = Qt::MiddleButton; bit <= Qt::MaxMouseButton; bit <<= 1)
    {
        if (held & Qt::MouseButton(bit))
        {
            return Qt::MouseButton(bit);
        }
    }
    return Qt::NoButton;
}

} // namespace

EAGLView::EAGLView(QWidget* parent)
    : QOpenGLWidget(parent)
    , m_pEventDelegate(CCEventDispatcher::sharedDispatcher())
    , m_fFrameZoomFactor(1.0f)
    , m_bFullScreen(false)
    , m_bWasMaximized(false)
    , m_bLocked(false)
    , m_nPressNumber(0)
    , m_nTouchId(kNoTouch)
{
    setFormat(engineSurfaceFormat());
    // The engine draws between frames of Qt's own painting, not inside paintGL: the
    // framebuffer must keep what was drawn until Qt has shown it.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
    // every pen sample reaches the engine
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    // tablet proximity is sent to the application object, not to a widget
    if (QCoreApplication::instance() != nullptr)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ccInstallQtMessageBoxHandler();

    CCEGLView::sharedOpenGLView()->setFrameSize(static_cast<float>(width()), static_cast<float>(height()));
    s_pSharedView = this;
}

EAGLView::~EAGLView()
{
    if (s_pSharedView == this)
    {
        s_pSharedView = nullptr;
    }
}

EAGLView* EAGLView::sharedEGLView()
{
    return s_pSharedView;
}

QSurfaceFormat EAGLView::engineSurfaceFormat()
{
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

bool EAGLView::lockOpenGLContext()
{
    assert(onMainThread() && "the GL context is used on the main thread only");
    assert(!m_bLocked && "the GL context lock does not nest");
    if (!isValid())
    {
        return false;
    }
    makeCurrent();
    m_bLocked = true;
    return true;
}

void EAGLView::unlockOpenGLContext()
{
    assert(m_bLocked && "unlock without lock");
    m_bLocked = false;
    doneCurrent();
}

void EAGLView::flushBuffer()
{
    update();
}

bool EAGLView::isOpenGLReady() const
{
    return isValid();
}

bool EAGLView::drawsForEngine() const
{
    CCEGLView* glView = CCEGLView::existingOpenGLView();
    return s_pSharedView == this && glView != nullptr && CCDirector::sharedDirector()->getOpenGLView() == glView;
}

void EAGLView::initializeGL()
{
}

void EAGLView::resizeGL(int w, int h)
{
    Q_UNUSED(w);
    Q_UNUSED(h);
    viewGeometryChanged();
    reshape();
}

void EAGLView::viewGeometryChanged()
{
}

void EAGLView::reshape()
{
    // Qt has the context current and the new framebuffer bound while it resizes
    if (drawsForEngine())
    {
        CCDirector::sharedDirector()->drawScene();
    }
}

void EAGLView::paintGL()
{
    // Qt sets the viewport to the whole framebuffer before it asks for a paint; the engine's
    // own viewport (zoom, design resolution) comes back for the next frame
    if (drawsForEngine())
    {
        CCDirector::sharedDirector()->setViewport();
    }
}

// geometry --------------------------------------------------------------------------------------

int EAGLView::getWidth() const
{
    return width();
}

int EAGLView::getHeight() const
{
    return height();
}

void EAGLView::setFrameZoomFactor(float factor)
{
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

void EAGLView::setFullScreen(bool fullScreen)
{
    if (fullScreen == m_bFullScreen)
    {
        return;
    }
    QWidget* frame = window();
    if (fullScreen)
    {
        m_bWasMaximized = frame->isMaximized();
        frame->showFullScreen();
    }
    else if (m_bWasMaximized)
    {
        frame->showMaximized();
    }
    else
    {
        frame->showNormal();
    }
    m_bFullScreen = fullScreen;
    setFocus();
    update();
}

// touches ---------------------------------------------------------------------------------------

bool EAGLView::sendTouch(TouchPhase phase, const CCPlatformEvent& event, int64_t id)
{
    CCEGLView* glView = CCEGLView::existingOpenGLView();
    if (glView == nullptr)
    {
        return false;
    }
    CCPoint at = glView->convertViewPointToFrame(event.x, event.y, static_cast<float>(getHeight()));
    int ids[1] = {static_cast<int>(id & 0x7FFFFFFF)};
    float xs[1] = {at.x};
    float ys[1] = {at.y};
    switch (phase)
    {
    case kTouchPhaseBegan: glView->handleTouchesBegin(1, ids, xs, ys); break;
    case kTouchPhaseMoved: glView->handleTouchesMove(1, ids, xs, ys); break;
    case kTouchPhaseEnded: glView->handleTouchesEnd(1, ids, xs, ys); break;
    }
    return true;
}

bool EAGLView::touchBegan(const CCPlatformEvent& event)
{
    if (m_nTouchId != kNoTouch)
    {
        return false;  // one touch at a time: the one that is down goes on
    }
    if (!sendTouch(kTouchPhaseBegan, event, event.eventNumber))
    {
        return false;
    }
    m_nTouchId = event.eventNumber;
    return true;
}

bool EAGLView::touchMoved(const CCPlatformEvent& event)
{
    return m_nTouchId != kNoTouch && sendTouch(kTouchPhaseMoved, event, m_nTouchId);
}

bool EAGLView::touchEnded(const CCPlatformEvent& event)
{
    if (m_nTouchId == kNoTouch)
    {
        return false;
    }
    const int64_t id = m_nTouchId;
    m_nTouchId = kNoTouch;
    return sendTouch(kTouchPhaseEnded, event, id);
}

// handlers --------------------------------------------------------------------------------------

void EAGLView::queueEvent(const CCPlatformEvent& event)
{
    if (m_pEventDelegate != nullptr)
    {
        m_pEventDelegate->queueEvent(event);
    }
}

void EAGLView::mouseDown(const CCPlatformEvent& event)
{
    touchBegan(event);
}

void EAGLView::mouseDragged(const CCPlatformEvent& event)
{
    touchMoved(event);
}

void EAGLView::mouseUp(const CCPlatformEvent& event)
{
    touchEnded(event);
}

void EAGLView::mouseMoved(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::rightMouseDown(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::rightMouseDragged(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::rightMouseUp(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::otherMouseDown(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::otherMouseDragged(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::otherMouseUp(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::scrollWheel(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::mouseEntered(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::mouseExited(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::keyDown(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::keyUp(const CCPlatformEvent& event) { queueEvent(event); }
void EAGLView::flagsChanged(const CCPlatformEvent& event) { queueEvent(event); }

void EAGLView::tabletProximity(const CCPlatformEvent& event)
{
    Q_UNUSED(event);
}

void EAGLView::pointerPressed(Qt::MouseButton button, CCPlatformEvent event)
{
    event.eventNumber = ++m_nPressNumber;
    event.buttonNumber = ccButtonNumberFromQt(button);
    if (button == Qt::LeftButton)
    {
        event.type = CCEventKind::LeftMouseDown;
        mouseDown(event);
    }
    else if (button == Qt::RightButton)
    {
        event.type = CCEventKind::RightMouseDown;
        rightMouseDown(event);
    }
    else
    {
        event.type = CCEventKind::OtherMouseDown;
        otherMouseDown(event);
    }
}

void EAGLView::pointerMoved(Qt::MouseButtons held, CCPlatformEvent event)
{
    event.eventNumber = m_nPressNumber;
    if (held & Qt::LeftButton)
    {
        event.type = CCEventKind::LeftMouseDragged;
        event.buttonNumber = kCCMouseButtonLeft;
        mouseDragged(event);
    }
    else if (held & Qt::RightButton)
    {
        event.type = CCEventKind::RightMouseDragged;
        event.buttonNumber = kCCMouseButtonRight;
        rightMouseDragged(event);
    }
    else if (held != Qt::NoButton)
    {
        event.type = CCEventKind::OtherMouseDragged;
        event.buttonNumber = ccButtonNumberFromQt(otherButtonOf(held));
        otherMouseDragged(event);
    }
    else
    {
        event.type = CCEventKind::MouseMoved;
        event.eventNumber = 0;
        mouseMoved(event);
    }
}

void EAGLView::pointerReleased(Qt::MouseButton button, CCPlatformEvent event)
{
    event.eventNumber = m_nPressNumber;
    event.buttonNumber = ccButtonNumberFromQt(button);
    if (button == Qt::LeftButton)
    {
        event.type = CCEventKind::LeftMouseUp;
        mouseUp(event);
    }
    else if (button == Qt::RightButton)
    {
        event.type = CCEventKind::RightMouseUp;
        rightMouseUp(event);
    }
    else
    {
        event.type = CCEventKind::OtherMouseUp;
        otherMouseUp(event);
    }
}

// Qt events -------------------------------------------------------------------------------------
// The left button stays with the view; every other button, the wheel and the keys go on to the
// parent widgets after they were queued, as the desktop passes them up its responder chain.

void EAGLView::mousePressEvent(QMouseEvent* e)
{
    CCPlatformEvent event = ccEventFromPointer(*e, CCEventKind::None, getHeight());
    event.clickCount = e->type() == QEvent::MouseButtonDblClick ? 2 : 1;
    pointerPressed(e->button(), event);
    if (e->button() == Qt::LeftButton)
    {
        e->accept();
    }
    else
    {
        QOpenGLWidget::mousePressEvent(e);
    }
}

void EAGLView::mouseMoveEvent(QMouseEvent* e)
{
    pointerMoved(e->buttons(), ccEventFromPointer(*e, CCEventKind::None, getHeight()));
    if (e->buttons() & (Qt::LeftButton))
    {
        e->accept();
    }
    else
    {
        QOpenGLWidget::mouseMoveEvent(e);
    }
}

void EAGLView::mouseReleaseEvent(QMouseEvent* e)
{
    CCPlatformEvent event = ccEventFromPointer(*e, CCEventKind::None, getHeight());
    event.clickCount = 1;
    pointerReleased(e->button(), event);
    if (e->button() == Qt::LeftButton)
    {
        e->accept();
    }
    else
    {
        QOpenGLWidget::mouseReleaseEvent(e);
    }
}

void EAGLView::tabletEvent(QTabletEvent* e)
{
    CCPlatformEvent event = ccEventFromPointer(*e, CCEventKind::None, getHeight());
    event.isTablet = true;
    event.pressure = static_cast<float>(e->pressure());
    switch (e->type())
    {
    case QEvent::TabletPress:
        event.clickCount = 1;
        pointerPressed(e->button(), event);
        break;
    case QEvent::TabletMove:
        pointerMoved(e->buttons(), event);
        break;
    case QEvent::TabletRelease:
        event.clickCount = 1;
        pointerReleased(e->button(), event);
        break;
    default:
        break;
    }
    // taken: Qt makes no mouse events of it
    e->accept();
}

void EAGLView::wheelEvent(QWheelEvent* e)
{
    scrollWheel(ccEventFromWheel(*e, getHeight()));
    QOpenGLWidget::wheelEvent(e);
}

void EAGLView::keyPressEvent(QKeyEvent* e)
{
    CCPlatformEvent event = ccEventFromKey(*e, true);
    if (event.type == CCEventKind::FlagsChanged)
    {
        flagsChanged(event);
    }
    else
    {
        keyDown(event);
    }
    if (m_bFullScreen && e->key() == Qt::Key_Escape)
    {
        setFullScreen(false);
        e->accept();
        return;
    }
    QOpenGLWidget::keyPressEvent(e);
}

void EAGLView::keyReleaseEvent(QKeyEvent* e)
{
    // the window system's key repeat sends a release before every repeated press; the engine
    // sees repeated presses only
    if (e->isAutoRepeat())
    {
        e->ignore();
        return;
    }
    CCPlatformEvent event = ccEventFromKey(*e, false);
    if (event.type == CCEventKind::FlagsChanged)
    {
        flagsChanged(event);
    }
    else
    {
        keyUp(event);
    }
    QOpenGLWidget::keyReleaseEvent(e);
}

void EAGLView::enterEvent(QEnterEvent* e)
{
    mouseEntered(ccEventFromPointer(*e, CCEventKind::MouseEntered, getHeight()));
    QOpenGLWidget::enterEvent(e);
}

void EAGLView::leaveEvent(QEvent* e)
{
    CCPlatformEvent event;
    event.type = CCEventKind::MouseExited;
    QPointF at = mapFromGlobal(QCursor::pos());
    event.x = static_cast<float>(at.x());
    event.y = static_cast<float>(getHeight() - at.y());
    mouseExited(event);
    QOpenGLWidget::leaveEvent(e);
}

bool EAGLView::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::TabletEnterProximity || e->type() == QEvent::TabletLeaveProximity)
    {
        CCPlatformEvent event;
        event.type = CCEventKind::TabletProximity;
        event.isTablet = true;
        event.isEnteringProximity = e->type() == QEvent::TabletEnterProximity;
        tabletProximity(event);
    }
    return QOpenGLWidget::eventFilter(watched, e);
}

NS_CC_END
