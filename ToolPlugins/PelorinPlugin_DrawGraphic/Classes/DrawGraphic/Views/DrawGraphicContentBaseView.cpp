// The shape views' common part: input, preview, size read-out, alert and replay.
#include "DrawGraphicContentBaseView.h"

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DrawGraphicMainView.h"
#include "DrawGraphicOptionBaseView.h"
#include "DrawGraphicViewSupport.h"
#include "ShapeParameters.h"

namespace {

// The size read-out: 45 high, placed 20 points off the pointer; its image keeps its first frame.
constexpr double kSizeBoxHeight = 45;
constexpr double kSizeBoxOffset = 20;
constexpr double kSizeBoxFirstWidth = 130;
constexpr double kValueLabelX = 25;
constexpr double kWidthRowY = 22;
constexpr double kHeightRowY = 5;
constexpr double kRowHeight = 17.5;
// The box's width: 48 points and 6 a character of the larger size's digits and of the unit.
constexpr int kSizeBoxBase = 48;
constexpr int kSizeBoxPerCharacter = 6;
constexpr int kValueLabelLess = 30;

// The library's layer types (ZPD_Layer_GetType).
constexpr int kNoLayer = -1;
constexpr int kPaintLayer = 0;
constexpr int kTextLayer = 1;
constexpr int kImageLayer = 2;

constexpr const char kChooseLayerText[] = "Plese choose the painting layer!";

QLabel* ReadOutLabel(QWidget* parent, const QString& text) {
    QLabel* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

// Digits without the sign, at least one: 0 gives 1 and 640 gives 3.
int DecimalDigits(int n) {
    int digits = 1;
    for (n = std::abs(n); n > 9; n /= 10) ++digits;
    return digits;
}

}  // namespace

// The text returned becomes the alert's main message in mouseDownAt; null lets the drag start.
const char* DrawGraphicContentBaseView::LayerRefusal(int layerType) {
    switch (layerType) {
    case kPaintLayer:
    case kImageLayer:
        return nullptr;
    case kTextLayer:
        return "The current layer is Text Layer";
    case kNoLayer:
        return "There is no active layer";
    default:
        return "The current layer is not a painting layer";
    }
}

DrawGraphicContentBaseView::DrawGraphicContentBaseView(DrawGraphicMainView* mainView)
    : QWidget(mainView), m_mainView(mainView) {
    // moves without a button reach the view, which passes them on to the main view and the host
    setMouseTracking(true);
    initView();
}

void DrawGraphicContentBaseView::initView() {
    m_viewShowSize = new QWidget(this);
    // The box follows the pointer during a drag, so it must let mouse events through to the shape
    // view below it.
    m_viewShowSize->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_viewShowSize->resize(int(kSizeBoxFirstWidth), int(kSizeBoxHeight));
    m_bgImageView = new QLabel(m_viewShowSize);
    m_bgImageView->setPixmap(DrawGraphicHostImageNamed("property_bg.png"));
    m_bgImageView->setScaledContents(true);
    DrawGraphicPlace(m_bgImageView, QRectF(0, 0, kSizeBoxFirstWidth, kSizeBoxHeight));
    QLabel* w = ReadOutLabel(m_viewShowSize, QStringLiteral("W:"));
    QLabel* h = ReadOutLabel(m_viewShowSize, QStringLiteral("H:"));
    m_labelWidthValue = ReadOutLabel(m_viewShowSize, QString());
    m_labelHeightValue = ReadOutLabel(m_viewShowSize, QString());
    DrawGraphicPlace(w, QRectF(5, kWidthRowY, 20, kRowHeight));
    DrawGraphicPlace(h, QRectF(5, kHeightRowY, 20, kRowHeight));
    DrawGraphicPlace(m_labelWidthValue, QRectF(kValueLabelX, kWidthRowY, m_nShowValueLabelWidth, kRowHeight));
    DrawGraphicPlace(m_labelHeightValue, QRectF(kValueLabelX, kHeightRowY, m_nShowValueLabelWidth, kRowHeight));
    m_viewShowSize->hide();
}

// ---- canvas and parameters ---------------------------------------------------------------------------

float DrawGraphicContentBaseView::getCanvasScale() const {
    CanvasHandle handle = static_cast<CanvasHandle>(m_QVContext);
    int x = 0, y = 0, w = 0, h = 0, cw = 0, ch = 0;
    // Without a canvas, after a failed query or with an empty width the scale is 1.0, which avoids
    // a division by zero and leaves option sizes unscaled. A canvas rectangle 2000 wide shown 1000
    // wide gives 0.5.
    if (handle == nullptr || ZPD_GetPos(handle, &x, &y, &w, &h) != 0 || ZPD_GetCanvasSize(handle, &cw, &ch) != 0 ||
        w <= 0 || cw <= 0)
        return 1.0f;
    return float(cw) / float(w);
}

GRAPHIC_STRUCT DrawGraphicContentBaseView::getDrawGraphicParameters() const {
    GRAPHIC_STRUCT g = DrawGraphicBaseParameters(GRAPHIC_LINE);
    if (m_options == nullptr) return g;
    g.edgeColor = m_options->getEdgeColor();
    g.fillColor = m_options->getFillColor();
    g.bFill = m_options->getIfFill();
    // Only the edge width is scaled here. The line width and corner radius keep their base values
    // until a shape's override sets them, and the kind is a line until then.
    g.fEdgeWidth = m_options->getEdgeSize() * getCanvasScale();
    return g;
}

GRAPHIC_STRUCT DrawGraphicContentBaseView::getCommitParameters() const {
    // The virtual call brings in the shape's own kind and settings; the scaled sizes are then
    // replaced by the plain option sizes. At scale 0.5 an edge size of 10 previews as 5 and
    // commits as 10.
    GRAPHIC_STRUCT g = getDrawGraphicParameters();
    if (m_options == nullptr) return g;
    g.fEdgeWidth = m_options->getEdgeSize();
    if (g.kind == GRAPHIC_LINE) g.fLineWidth = m_options->getLineSize();
    if (g.kind == GRAPHIC_ROUND_RECTANGLE) g.fCornerRadius = m_options->getRoundCornerRadius();
    return g;
}

int DrawGraphicContentBaseView::activeLayer() const {
    CanvasHandle handle = static_cast<CanvasHandle>(m_QVContext);
    return handle != nullptr ? ZPD_Layer_GetActive(handle) : -1;
}

CGPoint DrawGraphicContentBaseView::layerPoint(const QPointF& p) const {
    // Two steps: from the main view to the canvas, then minus the layer's offset. Canvas point
    // (300, 200) with the layer at (100, 50) gives (200, 150).
    const QPointF canvas = m_mainView->convertPointNSViewToCavansView(p);
    int ox = 0, oy = 0;
    ZPD_Layer_GetOffset(static_cast<CanvasHandle>(m_QVContext), activeLayer(), &ox, &oy);
    return CGPoint{float(canvas.x()) - float(ox), float(canvas.y()) - float(oy)};
}

// ---- input ---------------------------------------------------------------------------------------------

QPointF DrawGraphicContentBaseView::mainViewPoint(const QPointF& local) const {
    // Qt's mapping keeps y down, so the point is turned to y up only after it is in the main view,
    // whose height the flip depends on.
    return DrawGraphicYUpPoint(m_mainView, mapTo(m_mainView, local));
}

bool DrawGraphicContentBaseView::mouseDownAt(const QPointF& p) {
    DrawGraphicHostContext context(m_mainView->hostView());
    // The answer is kept for the whole gesture: drag and release test this flag, not their own
    // position, so a drag begun over a host panel stays the host's after leaving it.
    m_bUnresposiveArea = m_mainView->inUnresponsiveArea(p);
    if (m_options != nullptr) m_options->hideColorPanel();
    // m_prevPoint keeps the press point while m_currentPoint moves with the drag; the two span the
    // shape.
    m_prevPoint = m_currentPoint = p;
    if (m_bUnresposiveArea) return false;
    CanvasHandle handle = static_cast<CanvasHandle>(m_QVContext);
    // The press still counts as taken, so it does not go on to the host although no shape starts.
    if (handle == nullptr || m_options == nullptr) return true;
    const char* refusal = LayerRefusal(ZPD_Layer_GetType(handle, ZPD_Layer_GetActive(handle)));
    if (refusal == nullptr) {
        // Drag and release events do shape work only while this is set; dropShape clears it. A
        // refused layer skips this line and leads to the alert.
        m_bIntermediate = true;
        return true;
    }
    popupAlertWithMsg(QString::fromUtf8(refusal), QString::fromUtf8(kChooseLayerText));
    return true;
}

bool DrawGraphicContentBaseView::mouseDraggedTo(const QPointF& p) {
    if (m_bUnresposiveArea) return false;
    if (!m_bIntermediate) return true;
    DrawGraphicHostContext context(m_mainView->hostView());
    m_currentPoint = p;
    // Set by the first drag and not by the press, so a click without movement does not itself
    // bring up a preview.
    m_bPreviewShown = true;
    dragUpdated();
    update();
    return true;
}

bool DrawGraphicContentBaseView::mouseUpAt(const QPointF& p) {
    if (m_bUnresposiveArea) return false;
    if (!m_bIntermediate) return true;
    DrawGraphicHostContext context(m_mainView->hostView());
    // The release point replaces the last drag point before released() runs, since the pointer may
    // have moved after the last move event.
    m_currentPoint = p;
    released();
    return true;
}

void DrawGraphicContentBaseView::mousePressEvent(QMouseEvent* e) {
    // An ignored event goes on to the parent widget, which is how other buttons and presses over
    // host panels get past this view.
    if (e->button() == Qt::LeftButton && mouseDownAt(mainViewPoint(e->position())))
        e->accept();
    else
        e->ignore();
}

void DrawGraphicContentBaseView::mouseMoveEvent(QMouseEvent* e) {
    // moves without the left button go on to the host, as do drags that began over its panels
    if ((e->buttons() & Qt::LeftButton) && mouseDraggedTo(mainViewPoint(e->position())))
        e->accept();
    else
        e->ignore();
}

void DrawGraphicContentBaseView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && mouseUpAt(mainViewPoint(e->position())))
        e->accept();
    else
        e->ignore();
}

void DrawGraphicContentBaseView::tabletEvent(QTabletEvent* e) {
    // The pen draws shapes as the mouse does; over the host's panels it is the host's.
    const QPointF p = mainViewPoint(e->position());
    bool taken = false;
    switch (e->type()) {
    case QEvent::TabletPress:
        taken = e->button() == Qt::LeftButton && mouseDownAt(p);
        break;
    case QEvent::TabletMove:
        // A move event has no button of its own, so the held buttons are tested here, while press
        // and release test the button that changed.
        taken = (e->buttons() & Qt::LeftButton) && mouseDraggedTo(p);
        break;
    case QEvent::TabletRelease:
        taken = e->button() == Qt::LeftButton && mouseUpAt(p);
        break;
    default:
        break;
    }
    // Qt makes a mouse event out of a tablet event that nobody accepts, so accepting it also keeps
    // one pen stroke from being handled a second time as a mouse drag.
    if (taken)
        e->accept();
    else
        e->ignore();
}

// ---- the end of a drag -----------------------------------------------------------------------------

void DrawGraphicContentBaseView::commitShape(const DrawGraphicShape& shape) {
    // Read once, so that the commit and the failure message name the same layer.
    const int layer = activeLayer();
    const DrawGraphicCommitResult result = DrawGraphicCommitShape(static_cast<CanvasHandle>(m_QVContext), layer, shape);
    if (result != DRAWGRAPHIC_COMMITTED)
        std::fprintf(stderr, "DrawGraphic: the shape (kind %d) was not drawn on layer %d (%d)\n", shape.graphic.kind,
                     layer, int(result));
    // Runs whatever the result: a failed commit is only reported on stderr, and the drag ends as
    // after a successful one.
    dropShape(kCommittedRedrawMs);
}

void DrawGraphicContentBaseView::dropShape(int redrawDelayMs) {
    // Must come first: setShowSizeViewUI hides the read-out and updateViewAfterDelaySeconds
    // removes the preview only when no drag is under way.
    m_bIntermediate = false;
    setShowSizeViewUI();
    if (redrawDelayMs <= 0)
        updateViewAfterDelaySeconds();
    else
        DrawGraphicCallLater(this, redrawDelayMs, &DrawGraphicContentBaseView::updateViewAfterDelaySeconds);
}

void DrawGraphicContentBaseView::updateViewAfterDelaySeconds() {
    // A new drag may start during the delay, for example within the 1000 ms after a commit. Its
    // preview must then stay, so the late call just repaints.
    if (!m_bIntermediate) m_bPreviewShown = false;
    update();
}

// ---- preview and size read-out ---------------------------------------------------------------------

void DrawGraphicContentBaseView::paintEvent(QPaintEvent*) {
    if (!m_bPreviewShown || width() <= 0 || height() <= 0) return;
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: a 400 by 300 view at ratio 2 gets an 800 by 600 image, which keeps
    // the preview sharp.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory, so it has to be cleared before Cairo blends onto
    // it.
    image.fill(Qt::transparent);
    // Cairo's ARGB32 is Qt's premultiplied ARGB32: one native-endian word a pixel
    cairo_surface_t* surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, image.width(),
                                                                   image.height(), int(image.bytesPerLine()));
    cairo_t* ctx = cairo_create(surface);
    // the main view's space (y up) onto this view's pixels
    const QPointF bottomLeft = mainViewPoint(QPointF(0, height()));
    // Cairo applies the last call to a point first, so read these four upwards: subtract the
    // view's bottom left, flip y, move down by the height, scale to pixels. With height 300,
    // bottom left (0, 0) and ratio 2, y 100 becomes -100, then 200, then pixel row 400.
    cairo_scale(ctx, ratio, ratio);
    cairo_translate(ctx, 0, height());
    cairo_scale(ctx, 1, -1);
    cairo_translate(ctx, -bottomLeft.x(), -bottomLeft.y());
    drawPreview(ctx);
    cairo_destroy(ctx);
    // The surface draws straight into the image's memory, so its pending drawing is flushed and
    // the surface released before Qt reads the image, which must outlive it.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image);
}

void DrawGraphicContentBaseView::setShowSizeViewUI() {
    if (!m_bIntermediate) {
        m_viewShowSize->hide();
        return;
    }
    const QString unit = DrawGraphicUnit();
    m_labelWidthValue->setText(QString::asprintf("%d ", m_nSelectionWidth) + unit);
    m_labelHeightValue->setText(QString::asprintf("%d ", m_nSelectionHeight) + unit);
    // Both rows share one width, set by the larger number. For 1280 by 720 with a two-character
    // unit: 4 digits, box 48 + 24 + 12 = 84, value labels 84 - 30 = 54.
    const int digits = DecimalDigits(std::max(m_nSelectionWidth, m_nSelectionHeight));
    const int boxWidth = kSizeBoxBase + kSizeBoxPerCharacter * digits + kSizeBoxPerCharacter * int(unit.size());
    m_nShowValueLabelWidth = boxWidth - kValueLabelLess;
    // beside the pointer, to its left when the drag goes down and to the left
    double x = m_currentPoint.x() + kSizeBoxOffset;
    // Only a drag towards the lower left moves the box across. With the pointer at x 400 and a box
    // 84 wide it starts at 400 - 20 - 84 = 296 and ends at 380, 20 short of the pointer; otherwise
    // it starts at 420.
    const double y = m_currentPoint.y() + kSizeBoxOffset;
    if (m_prevPoint.x() > m_currentPoint.x() && m_prevPoint.y() > m_currentPoint.y())
        x = m_currentPoint.x() - kSizeBoxOffset - boxWidth;
    // the box's place in this view, from the main view's point
    const QPointF bottomLeft = mainViewPoint(QPointF(0, height()));
    DrawGraphicPlace(m_viewShowSize, QRectF(x - bottomLeft.x(), y - bottomLeft.y(), boxWidth, kSizeBoxHeight));
    DrawGraphicPlace(m_labelWidthValue, QRectF(kValueLabelX, kWidthRowY, m_nShowValueLabelWidth, kRowHeight));
    DrawGraphicPlace(m_labelHeightValue, QRectF(kValueLabelX, kHeightRowY, m_nShowValueLabelWidth, kRowHeight));
    m_viewShowSize->show();
    // Keeps the box above any sibling widgets in this view.
    m_viewShowSize->raise();
}

// ---- alert and replay ------------------------------------------------------------------------------

void DrawGraphicContentBaseView::popupAlertWithMsg(const QString& message, const QString& informativeText) {
    QMessageBox* alert = new QMessageBox(window());
    alert->setIcon(QMessageBox::Warning);
    alert->setText(message);
    alert->setInformativeText(informativeText);
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // open() returns at once, so the box has to live on the heap after this method ends; this
    // attribute deletes it when the user closes it.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

void DrawGraphicContentBaseView::dealPlay(myeventinfo* event) {
    // The result is not passed on, so the caller is not told when a damaged event was left
    // unrecorded.
    DrawGraphicReplayEvent(static_cast<CanvasHandle>(m_QVContext), event);
}
