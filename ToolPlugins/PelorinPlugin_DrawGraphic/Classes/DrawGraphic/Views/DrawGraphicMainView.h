// The shape tool's full-window view: a transparent sheet over the host's GL view (its child,
// covering it and following its size) that holds the option bar along the top and, below it, the
// shape view of the chosen shape. It behaves like a sheet the host shows through: presses, drags,
// moves and wheel turns it does not use go on to the host's view, and so do file drops; it mirrors
// the host's tracking areas (the panels over the canvas) and shows the arrow over them and the
// cross over the free canvas; it converts its points to the canvas's; and it hands the shape
// events a playback canvas meets to the shape view of their kind.
//
// Its coordinates are the host view's: y up from the bottom left. Layout, W and H its size: the
// option bar at (0, H - 50, W, 53), reaching 3 points above the top edge; each shape view at
// (0, 0, W, H - 50).
#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <array>
#include <vector>

class DrawGraphicColorPanel;
class DrawGraphicContentBaseView;
class DrawGraphicOptionBaseView;
class DrawGraphicOptionMainView;
struct myeventinfo;

class DrawGraphicMainView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kShapeCount = 5;
    // The height the option bar leaves the shape views short of the main view's.
    static constexpr double kOptionBarSpace = 50;

    // A main view of the size, without a parent; addToHostView puts it over the host's view.
    explicit DrawGraphicMainView(const QSize& size);
    ~DrawGraphicMainView() override;

    // The canvas handle, passed on to the shape views.
    void setQVContext(void* handle);
    void* getQVContext() const { return m_QVContext; }
    // Becomes a child of the host's view covering it, follows its size and mirrors its areas.
    void addToHostView(QWidget* hostView);
    QWidget* hostView() const { return m_hostView; }

    // Shows the shape view of the kind (none for a kind outside 0-4) with the option panel.
    void setSelectionView(int kind, DrawGraphicOptionBaseView* optionView);
    // A shape event met by a playback canvas: the shape view of its kind (Para3) replays it; an
    // event whose Para3 is not finite or not 0-4 is not replayed.
    void dealPlay(myeventinfo* event);

    // A point of this view (y up) on the canvas: the centre of the view is the centre of the
    // canvas rectangle shown, canvas y grows downwards, one scale for both axes.
    QPointF convertPointNSViewToCavansView(const QPointF& p) const;
    // Takes the host's areas over when they differ from the ones mirrored.
    void setTrackingAreaCursor();
    const std::vector<QRectF>& trackingAreas() const { return m_trackingAreas; }
    // Whether a point of this view lies over one of the host's panels.
    bool inUnresponsiveArea(const QPointF& p) const;
    // The cursor the view shows at a point of its own (y up).
    Qt::CursorShape cursorAt(const QPointF& p) const;

    DrawGraphicOptionMainView* optionView() const { return m_drawGraphicOptionView; }
    DrawGraphicContentBaseView* shapeView(int kind) const;
    DrawGraphicColorPanel* colorPanel() const { return m_pColorPanel; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;

private:
    void layOut();
    // The frame of this view in the host's view (y up).
    QRectF frameInHost() const;
    void setCursorAt(const QPointF& p);

    void* m_QVContext = nullptr;
    QPointer<QWidget> m_hostView;
    DrawGraphicColorPanel* m_pColorPanel;
    DrawGraphicOptionMainView* m_drawGraphicOptionView;
    std::array<DrawGraphicContentBaseView*, kShapeCount> m_shapeViews{};
    std::vector<QRectF> m_trackingAreas;
};
