// The main view: layout over the host's view, tracking areas and cursor, coordinates, replay.
#include "DrawGraphicMainView.h"

#include <QCursor>
#include <QDynamicPropertyChangeEvent>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include "DrawGraphicColorPanel.h"
#include "DrawGraphicOptionMainView.h"
#include "DrawGraphicShapeViews.h"
#include "DrawGraphicTrackingAreas.h"
#include "DrawGraphicViewSupport.h"
#include "kestrum/kestrum.h"

namespace {

// The host's areas are mirrored this long after the view is made, whether or not they change.
constexpr int kFirstMirrorMs = 1000;

}  // namespace

// Builds the whole view without a host, so every child exists and is laid out before addToHostView
// runs. The children's creation order matters: the colour panel comes first because the option bar
// passes it on to its panels, and setView comes before the bar's delayed first setOptionType,
// which reports to this view.
DrawGraphicMainView::DrawGraphicMainView(const QSize& size) : QWidget(nullptr) {
    setObjectName(QStringLiteral("DrawGraphicMainView"));
    // drops go on to the host's view, which takes them
    setAcceptDrops(false);
    // moves without a button set the cursor
    setMouseTracking(true);
    // Qt holds back the resize event of a hidden widget until it is shown, so this does not reach
    // layOut while the child pointers are still unset. It is also why layOut is called by hand
    // below.
    resize(size);

    m_pColorPanel = new DrawGraphicColorPanel(this);
    m_drawGraphicOptionView = new DrawGraphicOptionMainView(m_pColorPanel, this);
    m_drawGraphicOptionView->setObjectName(QStringLiteral("DrawGraphicOptionMainView"));
    m_drawGraphicOptionView->setView(this);
    // The position in the array is the shape's kind, so this order must match the option bar's
    // tools and panels: 0 line, 1 rectangle, 2 ellipse, 3 round rectangle, 4 regular polygon.
    m_shapeViews = {new DrawGraphicLineView(this), new DrawGraphicRectangleView(this), new DrawGraphicEllipseView(this),
                    new DrawGraphicRoundRectangleView(this), new DrawGraphicRegularPolygonView(this)};
    for (int kind = 0; kind < kShapeCount; ++kind) {
        m_shapeViews[size_t(kind)]->setObjectName(QStringLiteral("DrawGraphicShapeView%1").arg(kind));
        m_shapeViews[size_t(kind)]->setVisible(kind == 0);
    }
    // The shape views were made after the bar and would otherwise stack above it.
    m_drawGraphicOptionView->raise();
    layOut();
    DrawGraphicCallLater(this, kFirstMirrorMs, &DrawGraphicMainView::setTrackingAreaCursor);
}

// The host's view deletes this view as its child, and by then the weak pointer may already read
// null, hence the check.
DrawGraphicMainView::~DrawGraphicMainView() {
    if (m_hostView != nullptr) m_hostView->removeEventFilter(this);
}

void DrawGraphicMainView::setQVContext(void* handle) {
    m_QVContext = handle;
    for (DrawGraphicContentBaseView* view : m_shapeViews) view->setQVContext(handle);
}

// setParent hides a widget, so the caller has to show the view afterwards. The filter installed
// here is what keeps the size and the mirrored areas up to date from then on.
void DrawGraphicMainView::addToHostView(QWidget* hostView) {
    if (hostView == nullptr) return;
    m_hostView = hostView;
    setParent(hostView);
    setGeometry(0, 0, hostView->width(), hostView->height());
    hostView->installEventFilter(this);
    setTrackingAreaCursor();
}

DrawGraphicContentBaseView* DrawGraphicMainView::shapeView(int kind) const {
    return kind >= 0 && kind < kShapeCount ? m_shapeViews[size_t(kind)] : nullptr;
}

// Hides all shape views before looking the kind up, so a kind outside the range leaves none
// showing. The shape view gets its options before it is shown.
void DrawGraphicMainView::setSelectionView(int kind, DrawGraphicOptionBaseView* optionView) {
    for (DrawGraphicContentBaseView* view : m_shapeViews) view->hide();
    DrawGraphicContentBaseView* view = shapeView(kind);
    if (view == nullptr) return;
    DrawGraphicPlace(view, QRectF(0, 0, width(), height() - kOptionBarSpace));
    view->setOptions(optionView);
    view->show();
}

// Relies on DrawGraphicEventKind returning true only for kinds 0 to 4, since the result of
// shapeView is used without a null check.
void DrawGraphicMainView::dealPlay(myeventinfo* event) {
    int kind = -1;
    if (event == nullptr || !DrawGraphicEventKind(*event, &kind)) return;
    shapeView(kind)->dealPlay(event);
}

// ---- layout --------------------------------------------------------------------------------------

void DrawGraphicMainView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layOut();
}

// The rectangles are y up. In a view 600 high the bar starts at 550 and ends at 603, while the
// shape views cover 0 to 550.
void DrawGraphicMainView::layOut() {
    const double w = width(), h = height();
    DrawGraphicPlace(m_drawGraphicOptionView, QRectF(0, h - kOptionBarSpace, w, DrawGraphicOptionMainView::kHeight));
    for (DrawGraphicContentBaseView* view : m_shapeViews) DrawGraphicPlace(view, QRectF(0, 0, w, h - kOptionBarSpace));
}

bool DrawGraphicMainView::eventFilter(QObject* watched, QEvent* e) {
    // The host's events are only watched: the base filter returns false, so the host's view still
    // handles its own resize and property change.
    if (watched == m_hostView) {
        if (e->type() == QEvent::Resize) {
            resize(static_cast<QResizeEvent*>(e)->size());
        } else if (e->type() == QEvent::DynamicPropertyChange &&
                   static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == kDrawGraphicHostAreasProperty) {
            setTrackingAreaCursor();
        }
    }
    return QWidget::eventFilter(watched, e);
}

// ---- coordinates ---------------------------------------------------------------------------------

QPointF DrawGraphicMainView::convertPointNSViewToCavansView(const QPointF& p) const {
    CanvasHandle handle = static_cast<CanvasHandle>(m_QVContext);
    int x = 0, y = 0, w = 0, h = 0, cw = 0, ch = 0;
    // Without a handle, or when a query fails or a width is not positive, the point comes back
    // unconverted; the width checks also keep the scale and the divisions by it valid.
    if (handle == nullptr || ZPD_GetPos(handle, &x, &y, &w, &h) != 0 || ZPD_GetCanvasSize(handle, &cw, &ch) != 0 ||
        w <= 0 || cw <= 0)
        return p;
    // Example: a view of 800 x 600, a shown rectangle at (100, 50) of 400 x 300 and a canvas size
    // 800 wide give s = 2. The point (600, 450) becomes x = 300 + 200 / 2 = 400 and y = 200 + (150
    // - 300) / 2 = 125.
    const float s = float(cw) / float(w);
    const float frameWidth = float(width()), frameHeight = float(height());
    const float cx = float(x + w / 2) + (float(p.x()) - frameWidth * 0.5f) / s;
    const float cy = float(y + h / 2) + ((frameHeight - float(p.y())) - frameHeight * 0.5f) / s;
    return QPointF(cx, cy);
}

// ---- the host's areas and the cursor ------------------------------------------------------------

QRectF DrawGraphicMainView::frameInHost() const {
    // Qt's y() counts down from the host's top edge, so the y-up bottom edge is what remains of
    // the host's height under this view. It is 0 when the view covers the host exactly.
    const double hostHeight = m_hostView != nullptr ? m_hostView->height() : height();
    return QRectF(x(), hostHeight - y() - height(), width(), height());
}

void DrawGraphicMainView::setTrackingAreaCursor() {
    std::vector<QRectF> host = DrawGraphicHostTrackingAreas(m_hostView);
    if (host == m_trackingAreas) return;
    m_trackingAreas = std::move(host);
    // A still pointer sends no move event, so the cursor is refreshed here when the areas change
    // beneath it.
    if (underMouse()) setCursorAt(DrawGraphicYUpPoint(this, mapFromGlobal(QCursor::pos())));
}

// Asks the host for its areas afresh, whereas cursorAt uses the mirrored copy. In a y-up rectangle
// topLeft() holds the smallest x and y, the lower left corner, so adding it moves the point into
// host coordinates.
bool DrawGraphicMainView::inUnresponsiveArea(const QPointF& p) const {
    if (m_hostView == nullptr) return false;
    const QRectF frame = frameInHost();
    return DrawGraphicInUnresponsiveArea(DrawGraphicHostTrackingAreas(m_hostView),
                                         QRectF(0, 0, m_hostView->width(), m_hostView->height()), p + frame.topLeft());
}

Qt::CursorShape DrawGraphicMainView::cursorAt(const QPointF& p) const {
    const QRectF frame = frameInHost();
    return DrawGraphicCursorAt(m_trackingAreas, frame, p + frame.topLeft());
}

void DrawGraphicMainView::setCursorAt(const QPointF& p) { setCursor(cursorAt(p)); }

// ---- input the host takes ------------------------------------------------------------------------

void DrawGraphicMainView::mousePressEvent(QMouseEvent* e) { e->ignore(); }

void DrawGraphicMainView::mouseMoveEvent(QMouseEvent* e) {
    // While a button is down the cursor stays as it was, so a drag that crosses a panel does not
    // change it.
    if (e->buttons() == Qt::NoButton) setCursorAt(DrawGraphicYUpPoint(this, e->position()));
    // An ignored mouse event is passed by Qt to the parent widget, here the host's view.
    e->ignore();
}

void DrawGraphicMainView::mouseReleaseEvent(QMouseEvent* e) { e->ignore(); }

void DrawGraphicMainView::enterEvent(QEnterEvent* e) {
    setCursorAt(DrawGraphicYUpPoint(this, e->position()));
    QWidget::enterEvent(e);
}
