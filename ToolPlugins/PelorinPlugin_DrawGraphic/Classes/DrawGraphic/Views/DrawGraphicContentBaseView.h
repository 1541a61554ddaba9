// A shape view: the drawing area below the option bar in which a press, a drag and a release make
// a shape. While the user drags, the view previews the shape in view points with the rasteriser's
// drawing routines; on release it turns the drag into canvas units (through the main view), and
// commits the shape with the option panel's sizes in canvas pixels to the active layer, which
// imports its pixels and records its shape event. A press over one of the host's panels is left to
// the host (ignored, so the host's view gets the press, the drag and the release); a press on a
// layer that is neither a paint nor an image layer shows an alert and starts nothing.
//
// Points are kept in the main view's coordinates, y up from its bottom left, which are the host
// view's own. The preview stays on screen until a redraw scheduled after the release (0.5 s for a
// dropped rectangle, 1.0 s after a commit) or until the next drag draws over it.
#pragma once

#include <cairo.h>

#include <QPointF>
#include <QString>
#include <QWidget>

#include "ShapeEvent.h"

class DrawGraphicMainView;
class DrawGraphicOptionBaseView;
class QLabel;
class QTabletEvent;

class DrawGraphicContentBaseView : public QWidget {
    Q_OBJECT

public:
    explicit DrawGraphicContentBaseView(DrawGraphicMainView* mainView);

    void setOptions(DrawGraphicOptionBaseView* options) { m_options = options; }
    DrawGraphicOptionBaseView* options() const { return m_options; }
    void setQVContext(void* handle) { m_QVContext = handle; }

    // View points per canvas unit: the display's width over the shown canvas rectangle's.
    float getCanvasScale() const;
    // How the preview is drawn: the options' colours and fill, the edge width in view points;
    // each shape sets its kind and its own setting.
    virtual GRAPHIC_STRUCT getDrawGraphicParameters() const;
    // How the shape is committed: the preview's parameters with the option sizes in canvas pixels.
    GRAPHIC_STRUCT getCommitParameters() const;
    // Lays out and shows, or hides, the size read-out (the rectangle family's).
    void setShowSizeViewUI();
    // A window-modal warning with the one button "OK".
    void popupAlertWithMsg(const QString& message, const QString& informativeText);
    // The scheduled redraw: a preview of a finished drag leaves the screen.
    void updateViewAfterDelaySeconds();
    // A shape event met by a playback canvas: replayed on this view's canvas.
    void dealPlay(myeventinfo* event);
    // What the alert says when a press finds the active layer of the type (ZPD_Layer_GetType, -1
    // for none): null for a paint or an image layer, which take shapes.
    static const char* LayerRefusal(int layerType);

    // Input at points of the main view (y up); true when the view took it, false when it goes on
    // to the host.
    bool mouseDownAt(const QPointF& p);
    bool mouseDraggedTo(const QPointF& p);
    bool mouseUpAt(const QPointF& p);

    bool isIntermediate() const { return m_bIntermediate; }
    bool isPreviewShown() const { return m_bPreviewShown; }
    QWidget* sizeView() const { return m_viewShowSize; }
    QLabel* widthValueLabel() const { return m_labelWidthValue; }
    QLabel* heightValueLabel() const { return m_labelHeightValue; }
    int showValueLabelWidth() const { return m_nShowValueLabelWidth; }
    int selectionWidth() const { return m_nSelectionWidth; }
    int selectionHeight() const { return m_nSelectionHeight; }

    // The redraw delays after a dropped rectangle and after a commit.
    static constexpr int kDroppedRedrawMs = 500;
    static constexpr int kCommittedRedrawMs = 1000;

protected:
    // The drag moved: the rectangle family recomputes its rectangle and its size read-out.
    virtual void dragUpdated() {}
    // The drag ended at m_currentPoint: the shape is committed or dropped.
    virtual void released() = 0;
    // Paints the preview into a context whose space is the main view's (y up).
    virtual void drawPreview(cairo_t* ctx) const = 0;

    // The active layer of the canvas, -1 without one.
    int activeLayer() const;
    // A point of the main view in the active layer's coordinates.
    CGPoint layerPoint(const QPointF& p) const;
    // Commits the shape to the active layer; the drag is over and the preview leaves after 1.0 s.
    void commitShape(const DrawGraphicShape& shape);
    // The drag is over without a shape; the preview leaves after the delay (at once for 0).
    void dropShape(int redrawDelayMs);

    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void tabletEvent(QTabletEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    DrawGraphicMainView* m_mainView;
    bool m_bIntermediate = false;
    DrawGraphicOptionBaseView* m_options = nullptr;
    void* m_QVContext = nullptr;
    bool m_bUnresposiveArea = false;
    QPointF m_prevPoint;
    QPointF m_currentPoint;
    int m_nSelectionWidth = 0;
    int m_nSelectionHeight = 0;

private:
    QPointF mainViewPoint(const QPointF& local) const;
    void initView();

    bool m_bPreviewShown = false;
    QWidget* m_viewShowSize = nullptr;
    QLabel* m_bgImageView = nullptr;
    QLabel* m_labelWidthValue = nullptr;
    QLabel* m_labelHeightValue = nullptr;
    int m_nShowValueLabelWidth = 100;
};
