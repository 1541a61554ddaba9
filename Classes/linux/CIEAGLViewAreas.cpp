// The window's content view: the named tracking areas of the panels over the canvas, the cursor
// of each application mode, and the tooltip rectangles.
#include <QCursor>
#include <QHelpEvent>
#include <QPixmap>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <set>

#include "CIEAGLView.h"
#include "PelorState.h"
#include "PlatformHelpers.h"
#include "SaidLine.h"

namespace {

// One cursor drawn from a picture: the name goes to imageCursor without its "png" extension, and
// the hot spot counts pixels from the picture's top left corner, y down.
struct ImageCursor {
    const char* image;
    int hotX;
    int hotY;
    Qt::CursorShape fallback;  // when the image is missing
};

// The cursors drawn for the modes: the move cross, the brush ring centred on the pointer and the
// pipette whose tip (bottom left) is the hot spot.
constexpr ImageCursor kMoveCursor = {"cursor_move", 0, 0, Qt::SizeAllCursor};
constexpr ImageCursor kBrushCursor = {"cursor_brush", 13, 13, Qt::CrossCursor};
constexpr ImageCursor kPickColorCursor = {"cursor_pickcolor", 0, 25, Qt::CrossCursor};

// Loads the picture anew on each call. A null pixmap covers both a missing file and an unreadable
// one, and the mode then gets the fallback shape.
QCursor imageCursor(const ImageCursor& kind) {
    const std::string path = getPathForResource(kind.image, "png");
    QPixmap image(QString::fromStdString(path));
    if (image.isNull()) {
        static std::set<std::string> reported;
        // insert().second is true only for a name not yet in the set, so a missing picture is
        // reported once although the cursor is set again at many area crossings.
        if (reported.insert(kind.image).second) {
            said_line::sayLine("Pelorin: the cursor image %s.png is missing\n", kind.image);
        }
        return QCursor(kind.fallback);
    }
    return QCursor(image, kind.hotX, kind.hotY);
}

}  // namespace

// ---- cursors -------------------------------------------------------------------------------------

void CIEAGLView::setGLViewState(int mode) { m_glViewState = mode; }

void CIEAGLView::setCursorByState() {
    switch (m_glViewState) {
    case kPelorStateLayerPos:
    case kPelorStateTransform:
    case kPelorStateCanvasZoom:
        setCursor(imageCursor(kMoveCursor));
        break;
    case kPelorStateDraw:
    case kPelorStateEraser:
    case kPelorStateImage:
        setCursor(imageCursor(kBrushCursor));
        break;
    case kPelorStateText:
        setCursor(Qt::IBeamCursor);
        break;
    case kPelorStatePickColor:
        setCursor(imageCursor(kPickColorCursor));
        break;
    default:
        break;  // a plug-in, layer zoom and replay leave the cursor as it is
    }
}

void CIEAGLView::setArrowCursor() { setCursor(Qt::ArrowCursor); }

// The window system's position is global with y down, so it is mapped into the view and then
// flipped to y up, like m_lastPointer.
QPointF CIEAGLView::pointerPosition() const {
    return m_bPointerKnown ? m_lastPointer : viewPointFromQt(mapFromGlobal(QCursor::pos()));
}

// Compares with the view's present size, while a named area keeps the rectangle it was added with;
// a full-view area must be added again after a resize to count as the bounds.
bool CIEAGLView::isBounds(const QRectF& rect) const { return rect == QRectF(0, 0, width(), height()); }

// ---- entering and leaving areas -------------------------------------------------------------------

void CIEAGLView::pointerAt(const QPointF& viewPoint) {
    // Stored before areas are compared, because areaExited reads this place back through
    // pointerPosition.
    m_lastPointer = viewPoint;
    m_bPointerKnown = true;
    QString inside;
    // The first match in the order of adding wins: where two areas overlap, the pointer counts as
    // inside the older one only.
    for (const auto& area : m_trackingAreas) {
        if (area.second.contains(viewPoint)) {
            inside = area.first;
            break;
        }
    }
    // An empty key stands for "in no area", so area keys must not be empty. Moves within one area
    // end here and leave the cursor alone.
    if (inside == m_currentArea) {
        return;
    }
    // The member changes before the callbacks run, and leaving comes before entering, so the
    // cursor chosen for the new area is the one that stays.
    const QString left = m_currentArea;
    m_currentArea = inside;
    if (!left.isEmpty()) {
        areaExited(left);
    }
    if (!inside.isEmpty()) {
        areaEntered(inside);
    }
}

void CIEAGLView::areaEntered(const QString& key) {
    std::printf("mouseEntered\n");
    std::fflush(stdout);
    if (m_glViewState == kPelorStatePlugin) {
        return;
    }
    const auto area = std::find_if(m_trackingAreas.begin(), m_trackingAreas.end(),
                                   [&](const auto& entry) { return entry.first == key; });
    // An area as large as the view is the canvas itself and gets the mode's cursor; a smaller one
    // is a panel and gets the arrow. Replay shows the arrow in both cases.
    if (m_glViewState != kPelorStatePlay && area != m_trackingAreas.end() && isBounds(area->second)) {
        setCursorByState();
    } else {
        setArrowCursor();
    }
}

void CIEAGLView::areaExited(const QString& key) {
    std::printf("mouseExited\n");
    std::fflush(stdout);
    if (m_glViewState == kPelorStatePlugin) {
        return;
    }
    const auto area = std::find_if(m_trackingAreas.begin(), m_trackingAreas.end(),
                                   [&](const auto& entry) { return entry.first == key; });
    // Leaving an area as large as the view means leaving the canvas, hence the arrow. After a
    // smaller panel the pointer may be over another panel or the free canvas, which cursorUpdate
    // sorts out.
    if (m_glViewState == kPelorStatePlay || (area != m_trackingAreas.end() && isBounds(area->second))) {
        setArrowCursor();
    } else {
        cursorUpdate(pointerPosition());
    }
}

void CIEAGLView::cursorUpdate(const QPointF& viewPoint) {
    if (!QRectF(0, 0, width(), height()).contains(viewPoint)) {
        setArrowCursor();
        return;
    }
    for (const auto& area : m_trackingAreas) {
        // Full-view areas are skipped here; otherwise they would match everywhere and the mode's
        // cursor would never show.
        if (!isBounds(area.second) && area.second.contains(viewPoint)) {
            setArrowCursor();
            return;
        }
    }
    setCursorByState();
}

void CIEAGLView::mouseEntered(const pel2d::CCPlatformEvent& event) {
    // the view's own area: the cursor of the place the pointer came in at
    const QPointF at(event.x, event.y);
    // pointerAt touches the cursor only when the current area changes, so the free canvas needs
    // this call to get its cursor on entry.
    cursorUpdate(at);
    pointerAt(at);
}

void CIEAGLView::mouseExited(const pel2d::CCPlatformEvent&) {
    // Cleared before areaExited, so that pointerPosition asks the window system for the real place
    // instead of returning the last point inside the view.
    m_bPointerKnown = false;
    // outside the view every named area is left
    if (!m_currentArea.isEmpty()) {
        const QString left = m_currentArea;
        m_currentArea.clear();
        areaExited(left);
    }
}

// ---- named areas -----------------------------------------------------------------------------------

void CIEAGLView::addTrackingArea(const QRectF& rect, const QString& key) {
    // Keeps keys unique. A replaced area moves to the end of the order, and its listeners get two
    // signals, one for the removal and one for the addition.
    removeTrackingAreaForKey(key);
    m_trackingAreas.emplace_back(key, rect);
    // The arrow appears at once for a panel opening under a resting pointer; m_currentArea is left
    // for the next pointerAt to update.
    if (rect.contains(pointerPosition())) {
        setArrowCursor();
    }
    publishTrackingAreas();
    emit trackingAreaCursorUpdated();
}

void CIEAGLView::removeTrackingAreaForKey(const QString& key) {
    const auto area = std::find_if(m_trackingAreas.begin(), m_trackingAreas.end(),
                                   [&](const auto& entry) { return entry.first == key; });
    if (area == m_trackingAreas.end()) {
        return;
    }
    m_trackingAreas.erase(area);
    // The area is gone, so the pointer's next move must not report leaving it.
    if (m_currentArea == key) {
        m_currentArea.clear();
    }
    setCursorByState();
    // The property is set before the signal, so a slot that reads it finds the new list.
    publishTrackingAreas();
    emit trackingAreaCursorUpdated();
}

void CIEAGLView::publishTrackingAreas() {
    QVariantList rects;
    rects << QRectF(0, 0, width(), height());
    // Appends the elements rather than nesting the list: the bounds stay at index 0 and named area
    // i lands at i + 1.
    rects << trackingAreaRects();
    setProperty(kTrackingAreasProperty, rects);
}

QVariantList CIEAGLView::trackingAreaRects() const {
    QVariantList rects;
    for (const auto& area : m_trackingAreas) {
        rects << area.second;
    }
    return rects;
}

// ---- tooltips -----------------------------------------------------------------------------------------

void CIEAGLView::refreshTooltipArea(const QRectF& rect, const std::string& text, int id, bool enable) {
    // Each enabled refresh takes a fresh tag: enabling one id twice on a new view leaves one
    // entry, with tag 2. Disabling an unknown id changes nothing.
    m_mapTooltip.erase(id);
    if (enable) {
        m_mapTooltip[id] = TOOL_TIP_INFO{rect, text, m_nNextToolTipTag++};
    }
}

QString CIEAGLView::toolTipTextAt(const QPointF& viewPoint) const {
    for (const auto& entry : m_mapTooltip) {
        if (entry.second.rect.contains(viewPoint)) {
            return QString::fromStdString(entry.second.text);
        }
    }
    return QString();
}

bool CIEAGLView::event(QEvent* e) {
    if (e->type() == QEvent::Resize) {
        publishTrackingAreas();  // the bounds area follows the view's size
    }
    if (e->type() != QEvent::ToolTip) {
        return EAGLView::event(e);
    }
    auto* help = static_cast<QHelpEvent*>(e);
    const QPointF at = viewPointFromQt(help->pos());
    for (const auto& entry : m_mapTooltip) {
        const QRectF& r = entry.second.rect;
        if (r.contains(at)) {
            // With y up, bottom() (y + height) is the upper edge on screen. In a view 600 high, a
            // rectangle at y 20 with height 30 has bottom() 50, so Qt's top is 550 and its lower
            // edge 580.
            const QRectF qtRect(qtPointFromView(QPointF(r.left(), r.bottom())), r.size());
            QToolTip::showText(help->globalPos(), QString::fromStdString(entry.second.text), this,
                               qtRect.toAlignedRect());
            return true;
        }
    }
    QToolTip::hideText();
    // An ignored tooltip event goes on to the parent widget, which may have a tip of its own.
    e->ignore();
    return true;
}
