// The five shape views: their parameters, previews and releases.
#include "DrawGraphicShapeViews.h"

#include <cmath>

#include "DrawGraphicMainView.h"
#include "DrawGraphicOptionBaseView.h"

namespace {

// A line or polygon drag shorter than this on both axes is dropped, in view points; a rectangle
// with a side shorter than this is dropped, in canvas units.
constexpr double kSmallestDrag = 0.1;

// Narrows Qt's doubles to the floats of the drawing structs and nothing more: no scaling and no
// flip, so previews stay in view points.
CGPoint PointOf(const QPointF& p) { return CGPoint{float(p.x()), float(p.y())}; }

}  // namespace

// ---- line and regular polygon ------------------------------------------------------------------

void DrawGraphicTwoPointView::released() {
    // Both axes must be short for a drop: a level drag of (40, 0) is kept, one of (0.05, 0.05) is
    // not. The comparison is strict, so 0.1 or more on one axis is enough to keep the shape.
    if (std::fabs(m_currentPoint.x() - m_prevPoint.x()) < kSmallestDrag &&
        std::fabs(m_currentPoint.y() - m_prevPoint.y()) < kSmallestDrag) {
        dropShape(0);
        return;
    }
    // Only the committed shape is converted to layer coordinates. m_prevPoint must stay first,
    // because a polygon's two points are not interchangeable: one is the centre, the other a
    // vertex.
    const CGPoint a = layerPoint(m_prevPoint), b = layerPoint(m_currentPoint);
    commitShape(DrawGraphicShape{getCommitParameters(), {a.x, a.y, b.x, b.y}});
}

GRAPHIC_STRUCT DrawGraphicLineView::getDrawGraphicParameters() const {
    GRAPHIC_STRUCT g = DrawGraphicContentBaseView::getDrawGraphicParameters();
    g.kind = GRAPHIC_LINE;
    // The panel's width is multiplied by the scale because the preview is drawn in view points: 5
    // at scale 2 gives 10. Without an option panel the base's width stands.
    if (m_options != nullptr) g.fLineWidth = m_options->getLineSize() * getCanvasScale();
    return g;
}

void DrawGraphicLineView::drawPreview(cairo_t* ctx) const {
    const CGPoint points[2] = {PointOf(m_prevPoint), PointOf(m_currentPoint)};
    CGDrawGraphicLineToContext(ctx, points, 2, getDrawGraphicParameters(), CGPoint{0, 0});
}

GRAPHIC_STRUCT DrawGraphicRegularPolygonView::getDrawGraphicParameters() const {
    GRAPHIC_STRUCT g = DrawGraphicContentBaseView::getDrawGraphicParameters();
    g.kind = GRAPHIC_REGULAR_POLYGON;
    // An edge count is not a length, so unlike the line width and the corner radius it is not
    // multiplied by the canvas scale.
    if (m_options != nullptr) g.nEdgeCount = m_options->getPolygonEdgeCount();
    return g;
}

void DrawGraphicRegularPolygonView::drawPreview(cairo_t* ctx) const {
    const CGPoint points[2] = {PointOf(m_prevPoint), PointOf(m_currentPoint)};
    CGDrawGraphicRegularPolygonToContext(ctx, points, 2, getDrawGraphicParameters(), CGPoint{0, 0});
}

// ---- rectangle family --------------------------------------------------------------------------

GRAPHIC_STRUCT DrawGraphicRectangleView::getDrawGraphicParameters() const {
    GRAPHIC_STRUCT g = DrawGraphicContentBaseView::getDrawGraphicParameters();
    // The inherited drawRect calls the ellipse routine for this class too, so this kind is what
    // makes the result a rectangle. Losing it would change the shape.
    g.kind = GRAPHIC_RECTANGLE;
    return g;
}

GRAPHIC_STRUCT DrawGraphicEllipseView::getDrawGraphicParameters() const {
    GRAPHIC_STRUCT g = DrawGraphicContentBaseView::getDrawGraphicParameters();
    // The kind is all that the ellipse changes; dragging, measuring, release and preview come from
    // the rectangle view.
    g.kind = GRAPHIC_ELLIPSE;
    return g;
}

GRAPHIC_STRUCT DrawGraphicRoundRectangleView::getDrawGraphicParameters() const {
    GRAPHIC_STRUCT g = DrawGraphicContentBaseView::getDrawGraphicParameters();
    g.kind = GRAPHIC_ROUND_RECTANGLE;
    // Scaled like the line width, so the preview's corners match a rectangle measured in view
    // points.
    if (m_options != nullptr) g.fCornerRadius = m_options->getRoundCornerRadius() * getCanvasScale();
    return g;
}

// Sizes divided by the scale in single precision, as the scale is kept.
void DrawGraphicRectangleView::setSelectionSize() {
    const float s = getCanvasScale();
    // Truncates twice, first the view points and then the quotient: a drag of 100.7 at scale 1.5
    // becomes 100, then 66.67, then 66. The scale must not be zero.
    m_nSelectionWidth = int(float(std::trunc(std::fabs(m_currentPoint.x() - m_prevPoint.x()))) / s);
    m_nSelectionHeight = int(float(std::trunc(std::fabs(m_currentPoint.y() - m_prevPoint.y()))) / s);
}

void DrawGraphicRectangleView::calculateSelectionRect() {
    const float s = getCanvasScale();
    const double dx = std::fabs(m_currentPoint.x() - m_prevPoint.x());
    const double dy = std::fabs(m_currentPoint.y() - m_prevPoint.y());
    // Taking the smaller coordinate on each axis gives the same rectangle whichever corner the
    // drag began at.
    const double minX = std::min(m_currentPoint.x(), m_prevPoint.x());
    const double minY = std::min(m_currentPoint.y(), m_prevPoint.y());
    // The view rectangle is empty when m_bIntermediate is off, but the canvas rectangle below is
    // computed either way, so a release can still use it.
    m_selectionLogicRect = m_bIntermediate ? QRectF(minX, minY, dx, dy) : QRectF();
    // The rectangle's top-left corner on screen is its top edge, minY + |dy|, exactly: the
    // whole-pixel size of the read-out would put the shape lower than its preview.
    const CGPoint p = layerPoint(QPointF(minX, minY + dy));
    // The sides keep their fractions here: the 100.7 that reads as 66 at scale 1.5 is committed as
    // about 67.13.
    m_selectionCanvasViewRect = QRectF(p.x, p.y, float(dx) / s, float(dy) / s);
}

void DrawGraphicRectangleView::dragUpdated() {
    setSelectionSize();
    calculateSelectionRect();
    setShowSizeViewUI();
}

void DrawGraphicRectangleView::released() {
    // Measured again from the final m_currentPoint, so the shape does not depend on what the last
    // dragUpdated left behind.
    setSelectionSize();
    calculateSelectionRect();
    setShowSizeViewUI();
    const QRectF& r = m_selectionCanvasViewRect;
    // One short side is enough for a drop, unlike the two-point shapes. The sides are in canvas
    // units, so at scale 4 a side of 0.3 view points counts as 0.075 and the shape is dropped.
    if (r.width() < kSmallestDrag || r.height() < kSmallestDrag) {
        dropShape(kDroppedRedrawMs);
        return;
    }
    // The four numbers are a corner and two sides here, but two points for a line or polygon, so
    // they can only be read together with the kind.
    commitShape(
        DrawGraphicShape{getCommitParameters(), {float(r.x()), float(r.y()), float(r.width()), float(r.height())}});
}

void DrawGraphicRectangleView::drawPreview(cairo_t* ctx) const {
    // Uses the rectangle stored by the last calculateSelectionRect rather than the points, so that
    // call has to come before a repaint.
    const QRectF& r = m_selectionLogicRect;
    drawRect(ctx, CGRect{{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}},
             getDrawGraphicParameters());
}

void DrawGraphicRectangleView::drawRect(cairo_t* ctx, CGRect rect, const GRAPHIC_STRUCT& graphic) const {
    CGDrawGraphicEllipseToContext(ctx, rect, graphic, CGPoint{0, 0});
}

// Reached through the virtual call in drawPreview; the round rectangle needs its own routine
// instead of the shared ellipse one.
void DrawGraphicRoundRectangleView::drawRect(cairo_t* ctx, CGRect rect, const GRAPHIC_STRUCT& graphic) const {
    CGDrawGraphicRoundRectangleToContext(ctx, rect, graphic, CGPoint{0, 0});
}
