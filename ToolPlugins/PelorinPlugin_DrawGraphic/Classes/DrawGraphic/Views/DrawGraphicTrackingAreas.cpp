// Reading the host's tracking areas, and the panel and cursor rules on them.
#include "DrawGraphicTrackingAreas.h"

#include <QObject>
#include <QVariant>
#include <QVariantList>

namespace {

// Lower and left edges in, upper and right edges out.
bool InHalfOpen(const QRectF& r, const QPointF& p) {
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// The desktop's mouse-in-rectangle for an unflipped view: the lower edge out, the upper edge in.
bool MouseInUnflippedRect(const QRectF& r, const QPointF& p) {
    return p.x() >= r.left() && p.x() < r.right() && p.y() > r.top() && p.y() <= r.bottom();
}

}  // namespace

std::vector<QRectF> DrawGraphicHostTrackingAreas(const QObject* hostView) {
    std::vector<QRectF> areas;
    if (hostView == nullptr) return areas;
    const QVariantList published = hostView->property(kDrawGraphicHostAreasProperty).toList();
    areas.reserve(size_t(published.size()));
    for (const QVariant& area : published)
        if (area.canConvert<QRectF>()) areas.push_back(area.toRectF());
    return areas;
}

bool DrawGraphicInUnresponsiveArea(const std::vector<QRectF>& areas, const QRectF& hostFrame, const QPointF& p) {
    for (const QRectF& area : areas) {
        if (area == hostFrame) continue;
        if (MouseInUnflippedRect(area, p)) return true;
    }
    return false;
}

Qt::CursorShape DrawGraphicCursorAt(const std::vector<QRectF>& areas, const QRectF& frame, const QPointF& p) {
    for (const QRectF& area : areas)
        if (area != frame && InHalfOpen(area, p)) return Qt::ArrowCursor;
    return InHalfOpen(frame, p) ? Qt::CrossCursor : Qt::ArrowCursor;
}
