// The five shape views. The line and the regular polygon are dragged from a point to a point (the
// line's ends; the polygon's centre and first vertex) and dropped when the pointer did not move by
// 0.1 view points; the rectangle, the ellipse and the round rectangle are dragged corner to corner,
// show their size in canvas pixels beside the pointer, and are dropped when a side is below 0.1
// canvas units.
#pragma once

#include <QRectF>

#include "DrawGraphicContentBaseView.h"

// The line and the regular polygon: two points.
class DrawGraphicTwoPointView : public DrawGraphicContentBaseView {
    Q_OBJECT

public:
    using DrawGraphicContentBaseView::DrawGraphicContentBaseView;

protected:
    void released() override;
};

class DrawGraphicLineView : public DrawGraphicTwoPointView {
    Q_OBJECT

public:
    using DrawGraphicTwoPointView::DrawGraphicTwoPointView;
    GRAPHIC_STRUCT getDrawGraphicParameters() const override;

protected:
    void drawPreview(cairo_t* ctx) const override;
};

class DrawGraphicRegularPolygonView : public DrawGraphicTwoPointView {
    Q_OBJECT

public:
    using DrawGraphicTwoPointView::DrawGraphicTwoPointView;
    GRAPHIC_STRUCT getDrawGraphicParameters() const override;

protected:
    void drawPreview(cairo_t* ctx) const override;
};

// The rectangle family.
class DrawGraphicRectangleView : public DrawGraphicContentBaseView {
    Q_OBJECT

public:
    using DrawGraphicContentBaseView::DrawGraphicContentBaseView;
    GRAPHIC_STRUCT getDrawGraphicParameters() const override;

    // The dragged size in whole canvas pixels.
    void setSelectionSize();
    // The dragged rectangle in view points, and in the active layer's canvas units (its top-left
    // corner on screen converted to the canvas, its sides divided by the scale).
    void calculateSelectionRect();

    QRectF selectionLogicRect() const { return m_selectionLogicRect; }
    QRectF selectionCanvasViewRect() const { return m_selectionCanvasViewRect; }

protected:
    void dragUpdated() override;
    void released() override;
    void drawPreview(cairo_t* ctx) const override;
    // Draws the rectangle the family's way (the ellipse routine, which the kind turns into a
    // rectangle or an ellipse).
    virtual void drawRect(cairo_t* ctx, CGRect rect, const GRAPHIC_STRUCT& graphic) const;

    QRectF m_selectionLogicRect;
    QRectF m_selectionCanvasViewRect;
};

class DrawGraphicEllipseView : public DrawGraphicRectangleView {
    Q_OBJECT

public:
    using DrawGraphicRectangleView::DrawGraphicRectangleView;
    GRAPHIC_STRUCT getDrawGraphicParameters() const override;
};

class DrawGraphicRoundRectangleView : public DrawGraphicRectangleView {
    Q_OBJECT

public:
    using DrawGraphicRectangleView::DrawGraphicRectangleView;
    GRAPHIC_STRUCT getDrawGraphicParameters() const override;

protected:
    void drawRect(cairo_t* ctx, CGRect rect, const GRAPHIC_STRUCT& graphic) const override;
};
