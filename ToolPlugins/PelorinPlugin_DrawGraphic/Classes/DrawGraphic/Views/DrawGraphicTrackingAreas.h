// The host's tracking areas as the shape tool reads them, and the two rules it applies to them.
//
// The host's GL view publishes its tracking areas as the dynamic property "pelorinTrackingAreas":
// a list of QRectF in the view's coordinates (y up from the bottom left), the area over the whole
// view first, then one area per panel or bar over the canvas, in the order they were added. It
// sets the property again whenever an area comes or goes, which reaches an event filter on the
// view as a QEvent::DynamicPropertyChange. An area equal to the whole view stands for the canvas
// itself and never counts as a panel.
#pragma once

#include <QPointF>
#include <QRectF>
#include <Qt>

#include <vector>

class QObject;

constexpr const char kDrawGraphicHostAreasProperty[] = "pelorinTrackingAreas";

// The areas the host publishes; none when it publishes nothing.
std::vector<QRectF> DrawGraphicHostTrackingAreas(const QObject* hostView);

// Whether a press at p (host coordinates) lies over one of the host's panels: in an area other
// than the host view's frame, by the desktop's test for a point in a rectangle of an unflipped view
// (left edge in, right edge out, lower edge out, upper edge in).
bool DrawGraphicInUnresponsiveArea(const std::vector<QRectF>& areas, const QRectF& hostFrame, const QPointF& p);

// The cursor at p (y up) over a view with the frame and the areas: the arrow in an area other than
// the frame (lower and left edges in, upper and right edges out), else the cross inside the frame
// and the arrow outside it.
Qt::CursorShape DrawGraphicCursorAt(const std::vector<QRectF>& areas, const QRectF& frame, const QPointF& p);
