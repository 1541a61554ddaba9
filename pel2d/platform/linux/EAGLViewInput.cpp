// The engine's GL view, input: Qt's mouse, pen, wheel, key, enter and leave events made into
// event records and routed to the handlers; the left button (and the pen's tip) as one touch at
// a time, everything else queued for the event dispatcher.
#include "EAGLView.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWindow>
#include <QWheelEvent>

#include "CCDisplayChanges.h"
#include "CCEGLView.h"
#include "CCEventDispatcher.h"
#include "CCQtEventTranslation.h"
#include "GLContextScope.h"

NS_CC_BEGIN

namespace {

// The lowest button held besides the left and the right one.
Qt::MouseButton otherButtonOf(Qt::MouseButtons held) {
    for (unsigned int bit = Qt::MiddleButton; bit <= Qt::MaxMouseButton; bit <<= 1) {
        if (held & Qt::MouseButton(bit)) {
            return Qt::MouseButton(bit);
        }
    }
    return Qt::NoButton;
}

}  // namespace

// touches ---------------------------------------------------------------------------------------

bool EAGLView::sendTouch(TouchPhase phase, const CCPlatformEvent& event, int64_t id) {
    CCEGLView* glView = CCEGLView::existingOpenGLView();
    if (glView == nullptr) {
        return false;
    }
    CCPoint at = glView->convertViewPointToFrame(event.x, event.y, static_cast<float>(getHeight()));
    int ids[1] = {static_cast<int>(id & 0x7FFFFFFF)};
    float xs[1] = {at.x};
    float ys[1] = {at.y};
    // what the engine does with the touch may open a modal window (an alert)
    const bool nested = m_bInTouchDispatch;
    m_bInTouchDispatch = true;
    switch (phase) {
    case kTouchPhaseBegan:
        glView->handleTouchesBegin(1, ids, xs, ys);
        break;
    case kTouchPhaseMoved:
        glView->handleTouchesMove(1, ids, xs, ys);
        break;
    case kTouchPhaseEnded:
        glView->handleTouchesEnd(1, ids, xs, ys);
        break;
    case kTouchPhaseCancelled:
        glView->handleTouchesCancel(1, ids, xs, ys);
        break;
    }
    m_bInTouchDispatch = nested;
    return true;
}

bool EAGLView::touchBegan(const CCPlatformEvent& event) {
    if (m_nTouchId != kNoTouch) {
        return false;  // one touch at a time: the one that is down goes on
    }
    if (!sendTouch(kTouchPhaseBegan, event, event.eventNumber)) {
        return false;
    }
    m_nTouchId = event.eventNumber;
    m_lastTouchEvent = event;
    cancelTouchIfBlocked();
    return true;
}

bool EAGLView::touchMoved(const CCPlatformEvent& event) {
    if (m_nTouchId == kNoTouch) {
        return false;
    }
    m_lastTouchEvent = event;
    const bool sent = sendTouch(kTouchPhaseMoved, event, m_nTouchId);
    cancelTouchIfBlocked();
    return sent;
}

bool EAGLView::touchEnded(const CCPlatformEvent& event) {
    if (m_nTouchId == kNoTouch) {
        return false;
    }
    const int64_t id = m_nTouchId;
    m_nTouchId = kNoTouch;
    return sendTouch(kTouchPhaseEnded, event, id);
}

void EAGLView::cancelTouchIfBlocked() {
    if (m_bWindowBlocked && !m_bInTouchDispatch) {
        touchCancelled();
    }
}

void EAGLView::touchCancelled() {
    if (m_nTouchId == kNoTouch) {
        return;
    }
    CCDisplayChanges::setNeedsDisplay();
    const int64_t id = m_nTouchId;
    m_nTouchId = kNoTouch;
    sendTouch(kTouchPhaseCancelled, m_lastTouchEvent, id);
}

// handlers --------------------------------------------------------------------------------------

void EAGLView::queueEvent(const CCPlatformEvent& event) {
    if (m_pEventDelegate != nullptr) {
        m_pEventDelegate->queueEvent(event);
    }
}

void EAGLView::mouseDown(const CCPlatformEvent& event) { touchBegan(event); }

void EAGLView::mouseDragged(const CCPlatformEvent& event) { touchMoved(event); }

void EAGLView::mouseUp(const CCPlatformEvent& event) { touchEnded(event); }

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

void EAGLView::tabletProximity(const CCPlatformEvent& event) { Q_UNUSED(event); }

// Input that reaches the engine may change what it shows (a stroke, a pressed button): the
// next frame is drawn. A pointer moving with no button held changes nothing by itself; what
// it does change (a highlight) says so where it changes.
void EAGLView::pointerPressed(Qt::MouseButton button, CCPlatformEvent event) {
    CCDisplayChanges::setNeedsDisplay();
    event.eventNumber = ++m_nPressNumber;
    event.buttonNumber = ccButtonNumberFromQt(button);
    if (button == Qt::LeftButton) {
        event.type = CCEventKind::LeftMouseDown;
        mouseDown(event);
    } else if (button == Qt::RightButton) {
        event.type = CCEventKind::RightMouseDown;
        rightMouseDown(event);
    } else {
        event.type = CCEventKind::OtherMouseDown;
        otherMouseDown(event);
    }
}

void EAGLView::pointerMoved(Qt::MouseButtons held, CCPlatformEvent event) {
    if (held != Qt::NoButton) {
        CCDisplayChanges::setNeedsDisplay();
    }
    event.eventNumber = m_nPressNumber;
    if (held & Qt::LeftButton) {
        event.type = CCEventKind::LeftMouseDragged;
        event.buttonNumber = kCCMouseButtonLeft;
        mouseDragged(event);
    } else if (held & Qt::RightButton) {
        event.type = CCEventKind::RightMouseDragged;
        event.buttonNumber = kCCMouseButtonRight;
        rightMouseDragged(event);
    } else if (held != Qt::NoButton) {
        event.type = CCEventKind::OtherMouseDragged;
        event.buttonNumber = ccButtonNumberFromQt(otherButtonOf(held));
        otherMouseDragged(event);
    } else {
        event.type = CCEventKind::MouseMoved;
        event.eventNumber = 0;
        mouseMoved(event);
    }
}

void EAGLView::pointerReleased(Qt::MouseButton button, CCPlatformEvent event) {
    CCDisplayChanges::setNeedsDisplay();
    event.eventNumber = m_nPressNumber;
    event.buttonNumber = ccButtonNumberFromQt(button);
    if (button == Qt::LeftButton) {
        event.type = CCEventKind::LeftMouseUp;
        mouseUp(event);
    } else if (button == Qt::RightButton) {
        event.type = CCEventKind::RightMouseUp;
        rightMouseUp(event);
    } else {
        event.type = CCEventKind::OtherMouseUp;
        otherMouseUp(event);
    }
}

// Qt events -------------------------------------------------------------------------------------
// The left button stays with the view; every other button, the wheel and the keys go on to the
// parent widgets after they were queued, as the desktop passes them up its responder chain.

void EAGLView::mousePressEvent(QMouseEvent* e) {
    CCPlatformEvent event = ccEventFromPointer(*e, CCEventKind::None, getHeight());
    event.clickCount = e->type() == QEvent::MouseButtonDblClick ? 2 : 1;
    pointerPressed(e->button(), event);
    if (e->button() == Qt::LeftButton) {
        e->accept();
    } else {
        QOpenGLWidget::mousePressEvent(e);
    }
}

void EAGLView::mouseMoveEvent(QMouseEvent* e) {
    pointerMoved(e->buttons(), ccEventFromPointer(*e, CCEventKind::None, getHeight()));
    if (e->buttons() & (Qt::LeftButton)) {
        e->accept();
    } else {
        QOpenGLWidget::mouseMoveEvent(e);
    }
}

void EAGLView::mouseReleaseEvent(QMouseEvent* e) {
    CCPlatformEvent event = ccEventFromPointer(*e, CCEventKind::None, getHeight());
    event.clickCount = 1;
    pointerReleased(e->button(), event);
    if (e->button() == Qt::LeftButton) {
        e->accept();
    } else {
        QOpenGLWidget::mouseReleaseEvent(e);
    }
}

void EAGLView::tabletEvent(QTabletEvent* e) {
    CCPlatformEvent event = ccEventFromPointer(*e, CCEventKind::None, getHeight());
    event.isTablet = true;
    event.pressure = static_cast<float>(e->pressure());
    switch (e->type()) {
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

void EAGLView::wheelEvent(QWheelEvent* e) {
    CCDisplayChanges::setNeedsDisplay();
    scrollWheel(ccEventFromWheel(*e, getHeight()));
    QOpenGLWidget::wheelEvent(e);
}

void EAGLView::keyPressEvent(QKeyEvent* e) {
    CCDisplayChanges::setNeedsDisplay();
    CCPlatformEvent event = ccEventFromKey(*e, true);
    if (event.type == CCEventKind::FlagsChanged) {
        flagsChanged(event);
    } else {
        keyDown(event);
    }
    if (m_bFullScreen && e->key() == Qt::Key_Escape) {
        setFullScreen(false);
        e->accept();
        return;
    }
    QOpenGLWidget::keyPressEvent(e);
}

void EAGLView::keyReleaseEvent(QKeyEvent* e) {
    // the window system's key repeat sends a release before every repeated press; the engine
    // sees repeated presses only
    if (e->isAutoRepeat()) {
        e->ignore();
        return;
    }
    CCDisplayChanges::setNeedsDisplay();
    CCPlatformEvent event = ccEventFromKey(*e, false);
    if (event.type == CCEventKind::FlagsChanged) {
        flagsChanged(event);
    } else {
        keyUp(event);
    }
    QOpenGLWidget::keyReleaseEvent(e);
}

void EAGLView::enterEvent(QEnterEvent* e) {
    mouseEntered(ccEventFromPointer(*e, CCEventKind::MouseEntered, getHeight()));
    QOpenGLWidget::enterEvent(e);
}

void EAGLView::leaveEvent(QEvent* e) {
    CCPlatformEvent event;
    event.type = CCEventKind::MouseExited;
    QPointF at = mapFromGlobal(QCursor::pos());
    event.x = static_cast<float>(at.x());
    event.y = static_cast<float>(getHeight() - at.y());
    mouseExited(event);
    QOpenGLWidget::leaveEvent(e);
}

bool EAGLView::eventFilter(QObject* watched, QEvent* e) {
    // The window shown again (mapped, restored, uncovered): its next frame is drawn, with what
    // changed while it could not be seen.
    if (e->type() == QEvent::Expose && window() != nullptr &&
        watched == static_cast<QObject*>(window()->windowHandle())) {
        CCDisplayChanges::setNeedsDisplay();
    }
    // A modal window (an alert opened by a press, say) takes the mouse from the view's window:
    // the release of a button held now goes to it, so the touch that is down is cancelled, once
    // the engine is done with the touch event that opened the window.
    if ((e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowUnblocked) && window() != nullptr &&
        watched == static_cast<QObject*>(window()->windowHandle())) {
        m_bWindowBlocked = e->type() == QEvent::WindowBlocked;
        // an entry from Qt into the engine like any input event: the cancel may draw
        GLContextScope context;
        cancelTouchIfBlocked();
    }
    if (e->type() == QEvent::TabletEnterProximity || e->type() == QEvent::TabletLeaveProximity) {
        CCPlatformEvent event;
        event.type = CCEventKind::TabletProximity;
        event.isTablet = true;
        event.isEnteringProximity = e->type() == QEvent::TabletEnterProximity;
        tabletProximity(event);
    }
    return QOpenGLWidget::eventFilter(watched, e);
}

NS_CC_END
