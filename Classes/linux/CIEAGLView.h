// The window's content view: the engine's GL view with what the application adds to it. It
// turns the left button and the pen into engine touches (posting the pen's pressure first while
// a pen is near), the right button, the wheel and file drags into engine notifications, and
// keys into the shell's keyDown and keyUp signals. It keeps the named tracking areas of the
// panels that lie over the canvas and shows the arrow over them and the current mode's cursor
// over the free canvas, answers tooltips from its tooltip rectangles, and hands a file dropped
// on it to the shell.
//
// Rectangles and points of its interface are view points with the origin at the bottom left
// (y up), as the engine has them. Every entry into the engine side makes the view's context
// current first.
//
//   CIEAGLView.cpp       creation, geometry, input into touches and notifications, drops
//   CIEAGLViewAreas.cpp  tracking areas, cursors by mode, tooltips
#ifndef PELORIN_CLASSES_LINUX_CIEAGLVIEW_H
#define PELORIN_CLASSES_LINUX_CIEAGLVIEW_H

#include <QCursor>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EAGLView.h"

namespace pel2d {
class CCObject;
}

/// One tooltip rectangle: where (view points, y up), the text (UTF-8) and the tag it got.
struct TOOL_TIP_INFO {
    QRectF rect;
    std::string text;
    int tag;
};

class CIEAGLView : public pel2d::EAGLView {
    Q_OBJECT
    Q_PROPERTY(int glViewState READ glViewState)

public:
    explicit CIEAGLView(QWidget* parent = nullptr);
    ~CIEAGLView() override;

    // ---- mode and cursor -----------------------------------------------------------------------
    /// The application mode (tagPelorState) whose cursor shows over the free canvas; the cursor
    /// changes when the pointer next enters, leaves or crosses an area.
    void setGLViewState(int mode);
    int glViewState() const { return m_glViewState; }
    /// Sets the cursor of the stored mode (nothing for the modes that leave it alone).
    void setCursorByState();

    // ---- named tracking areas ------------------------------------------------------------------
    /// Adds the area under the key, replacing one of the same key.
    void addTrackingArea(const QRectF& rect, const QString& key);
    /// Removes the key's area; nothing when there is none.
    void removeTrackingAreaForKey(const QString& key);
    /// The named areas in the order they were added (view points, y up), for other views over the
    /// window (the shape plug-in's view reads them when trackingAreaCursorUpdated arrives).
    Q_INVOKABLE QVariantList trackingAreaRects() const;
    /// The dynamic property under which the view publishes its areas to views of other modules
    /// (tool plug-ins, which include no header of the host): a QVariantList of QRectF (view points,
    /// y up), the area over the view's bounds first, then the named areas in the order they were
    /// added. It is set again whenever a named area comes or goes and when the view is resized;
    /// an event filter on the view sees each change as a QEvent::DynamicPropertyChange.
    static constexpr const char* kTrackingAreasProperty = "pelorinTrackingAreas";
    const std::vector<std::pair<QString, QRectF>>& trackingAreas() const { return m_trackingAreas; }

    // ---- tooltips ------------------------------------------------------------------------------
    /// Replaces or removes the tooltip rectangle registered under the id.
    void refreshTooltipArea(const QRectF& rect, const std::string& text, int id, bool enable);
    /// The text of the first tooltip (in id order) whose rectangle holds the point, or "".
    QString toolTipTextAt(const QPointF& viewPoint) const;
    const std::map<int, TOOL_TIP_INFO>& toolTips() const { return m_mapTooltip; }

    // ---- input state ---------------------------------------------------------------------------
    /// A pen is near the tablet: each touch is preceded by the pen's pressure.
    bool isEnteringProximity() const { return m_isEnteringProximity; }
    /// The shell's answer to a dropped file (true: taken); without one a drop is refused.
    void setOpenFileHandler(std::function<bool(const QString& path)> handler) { m_openFile = std::move(handler); }

    /// A point of the view in Qt's coordinates (y down) as the engine has it (y up), and back.
    QPointF viewPointFromQt(const QPointF& qtPoint) const;
    QPointF qtPointFromView(const QPointF& viewPoint) const;

signals:
    /// The named areas changed (one signal per addition and per removal).
    void trackingAreaCursorUpdated();
    /// A key went down or up in the view (the shell's "keyDown" and "keyUp"); the engine does
    /// not see it.
    void shellKeyDown(const pel2d::CCPlatformEvent& event);
    void shellKeyUp(const pel2d::CCPlatformEvent& event);
    /// The view's size changed and the engine has the new frame size.
    void geometryChanged();

protected:
    void mouseDown(const pel2d::CCPlatformEvent& event) override;
    void mouseDragged(const pel2d::CCPlatformEvent& event) override;
    void mouseUp(const pel2d::CCPlatformEvent& event) override;
    void mouseMoved(const pel2d::CCPlatformEvent& event) override;
    void rightMouseDown(const pel2d::CCPlatformEvent& event) override;
    void rightMouseDragged(const pel2d::CCPlatformEvent& event) override;
    void rightMouseUp(const pel2d::CCPlatformEvent& event) override;
    void otherMouseDragged(const pel2d::CCPlatformEvent& event) override;
    void scrollWheel(const pel2d::CCPlatformEvent& event) override;
    void mouseEntered(const pel2d::CCPlatformEvent& event) override;
    void mouseExited(const pel2d::CCPlatformEvent& event) override;
    void keyDown(const pel2d::CCPlatformEvent& event) override;
    void keyUp(const pel2d::CCPlatformEvent& event) override;
    void tabletProximity(const pel2d::CCPlatformEvent& event) override;
    void viewGeometryChanged() override;

    bool event(QEvent* e) override;
    void tabletEvent(QTabletEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // posts an engine notification with the context current
    void post(const char* name, pel2d::CCObject* object = nullptr);
    // "notificationTabletPressure" while a pen is near
    void postPressure(const pel2d::CCPlatformEvent& event);
    // a set of one touch at the event's point (engine view coordinates, y down)
    pel2d::CCObject* touchSet(int id, float x, float yUp);

    // CIEAGLViewAreas.cpp
    bool isBounds(const QRectF& rect) const;
    // sets kTrackingAreasProperty to the bounds and the named areas
    void publishTrackingAreas();
    // the pointer is at the point (y up): areas entered and left
    void pointerAt(const QPointF& viewPoint);
    void areaEntered(const QString& key);
    void areaExited(const QString& key);
    void cursorUpdate(const QPointF& viewPoint);
    void setArrowCursor();
    // the pointer's present place (y up): where the last pointer event over the view was, or
    // where the window system has it when none came
    QPointF pointerPosition() const;

    bool m_isEnteringProximity;
    std::vector<std::pair<QString, QRectF>> m_trackingAreas;  // in the order added
    QString m_currentArea;                                    // the area the pointer is in, or ""
    QPointF m_lastPointer;                                    // y up
    bool m_bPointerKnown;                                     // m_lastPointer holds a place
    int m_glViewState;
    std::map<int, TOOL_TIP_INFO> m_mapTooltip;
    int m_nNextToolTipTag;
    bool m_bMouseDown;  // a right-button press is in progress
    std::function<bool(const QString&)> m_openFile;
};

#endif  // PELORIN_CLASSES_LINUX_CIEAGLVIEW_H
