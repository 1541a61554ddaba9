// The window's content view: creation, geometry, and input turned into engine touches and
// notifications (left button and pen, right button, wheel, keys, file drags and drops).
#include "CIEAGLView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTabletEvent>
#include <QUrl>

#include "CCDirector.h"
#include "CCEGLView.h"
#include "GLContextScope.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCSet.h"
#include "support/CCNotificationCenter.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;

namespace {

// The mode the view starts in: painting.
constexpr int kInitialMode = 5;
// A dragged file is one touch with this id.
constexpr int kDragTouchId = 1;

// The local files a drag carries.
QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            files << url.toLocalFile();
        }
    }
    return files;
}

}  // namespace

CIEAGLView::CIEAGLView(QWidget* parent)
    : EAGLView(parent),
      m_isEnteringProximity(false),
      m_bPointerKnown(false),
      m_glViewState(kInitialMode),
      m_nNextToolTipTag(1),
      m_bMouseDown(false) {
    // moves without a button held cross the tracking areas
    setMouseTracking(true);
    setAcceptDrops(true);
    publishTrackingAreas();
}

CIEAGLView::~CIEAGLView() = default;

void CIEAGLView::viewGeometryChanged() {
    CCEGLView* glView = CCEGLView::existingOpenGLView();
    if (glView == nullptr) {
        return;
    }
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    glView->setFrameSize(w, h);
    CCDirector* director = CCDirector::sharedDirector();
    if (director->getOpenGLView() == glView) {
        director->setProjection(kCCDirectorProjection2D);
        director->setContentScaleFactor(1.0f);
        glView->setDesignResolutionSize(w, h, kResolutionNoBorder);
    }
    emit geometryChanged();
}

QPointF CIEAGLView::viewPointFromQt(const QPointF& qtPoint) const {
    return QPointF(qtPoint.x(), getHeight() - qtPoint.y());
}

QPointF CIEAGLView::qtPointFromView(const QPointF& viewPoint) const {
    return QPointF(viewPoint.x(), getHeight() - viewPoint.y());
}

// ---- notifications ------------------------------------------------------------------------------

void CIEAGLView::post(const char* name, CCObject* object) {
    GLContextScope context;
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

void CIEAGLView::postPressure(const CCPlatformEvent& event) {
    if (m_isEnteringProximity) {
        post("notificationTabletPressure", CCFloat::create(event.pressure));
    }
}

CCObject* CIEAGLView::touchSet(int id, float x, float yUp) {
    const float zoom = frameZoomFactor();
    auto* touch = new CCTouch();
    touch->setTouchInfo(id, x / zoom, (static_cast<float>(getHeight()) - yUp) / zoom);
    touch->autorelease();
    CCSet* set = CCSet::create();
    set->addObject(touch);
    return set;
}

// ---- left button and pen: touches ---------------------------------------------------------------

void CIEAGLView::mouseDown(const CCPlatformEvent& event) {
    GLContextScope context;
    postPressure(event);
    touchBegan(event);
}

void CIEAGLView::mouseDragged(const CCPlatformEvent& event) {
    pointerAt(QPointF(event.x, event.y));
    GLContextScope context;
    postPressure(event);
    touchMoved(event);
}

void CIEAGLView::mouseUp(const CCPlatformEvent& event) {
    GLContextScope context;
    postPressure(event);
    touchEnded(event);
}

void CIEAGLView::mouseMoved(const CCPlatformEvent& event) { pointerAt(QPointF(event.x, event.y)); }

void CIEAGLView::otherMouseDragged(const CCPlatformEvent& event) {
    pointerAt(QPointF(event.x, event.y));
    EAGLView::otherMouseDragged(event);
}

void CIEAGLView::tabletProximity(const CCPlatformEvent& event) { m_isEnteringProximity = event.isEnteringProximity; }

void CIEAGLView::tabletEvent(QTabletEvent* e) {
    // a pen that reports anything is near, whether or not its arrival was seen
    m_isEnteringProximity = true;
    EAGLView::tabletEvent(e);
}

// ---- right button: notifications ----------------------------------------------------------------

void CIEAGLView::rightMouseDown(const CCPlatformEvent& event) {
    CCObject* touches = touchSet(static_cast<int>(event.eventNumber & 0x7FFFFFFF), event.x, event.y);
    m_bMouseDown = true;
    post("notificationRightMouseDown", touches);
}

void CIEAGLView::rightMouseDragged(const CCPlatformEvent& event) {
    pointerAt(QPointF(event.x, event.y));
    if (!m_bMouseDown) {
        rightMouseDown(event);
    }
    post("notificationRightMouseMove", touchSet(static_cast<int>(event.eventNumber & 0x7FFFFFFF), event.x, event.y));
}

void CIEAGLView::rightMouseUp(const CCPlatformEvent& event) {
    if (!m_bMouseDown) {
        rightMouseDown(event);
    }
    CCObject* touches = touchSet(static_cast<int>(event.eventNumber & 0x7FFFFFFF), event.x, event.y);
    m_bMouseDown = false;
    post("notificationRightMouseUp", touches);
}

// ---- wheel and keys -----------------------------------------------------------------------------

void CIEAGLView::scrollWheel(const CCPlatformEvent& event) {
    // the position in the engine's coordinates: y up, not flipped
    const float zoom = frameZoomFactor();
    CCDictionary* wheel = CCDictionary::create();
    wheel->setObject(CCFloat::create(event.x / zoom), "MousePositionX");
    wheel->setObject(CCFloat::create(event.y / zoom), "MousePositionY");
    wheel->setObject(CCFloat::create(event.scrollingDeltaX), "WheelDeltaX");
    wheel->setObject(CCFloat::create(event.scrollingDeltaY), "WheelDeltaY");
    post("notificationScrollWheel", wheel);
}

void CIEAGLView::keyDown(const CCPlatformEvent& event) { emit shellKeyDown(event); }

void CIEAGLView::keyUp(const CCPlatformEvent& event) { emit shellKeyUp(event); }

// ---- files dragged onto the view ----------------------------------------------------------------

void CIEAGLView::dragEnterEvent(QDragEnterEvent* e) {
    if (localFiles(e->mimeData()).isEmpty()) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

void CIEAGLView::dragMoveEvent(QDragMoveEvent* e) {
    // the place an imported image goes: a touch at the drag point, like a left-button point
    const QPointF at = viewPointFromQt(e->position());
    post("notificationDragInMouseUp", touchSet(kDragTouchId, static_cast<float>(at.x()), static_cast<float>(at.y())));
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

void CIEAGLView::dropEvent(QDropEvent* e) {
    // one file is opened (or imported) by the shell; several at once are refused, not dropped
    // silently
    const QStringList files = localFiles(e->mimeData());
    bool taken = false;
    if (files.size() == 1 && m_openFile) {
        GLContextScope context;
        taken = m_openFile(files.first());
    }
    if (taken) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}
