// The option bar: tool buttons, their images and the chosen shape's option panel.
#include "DrawGraphicOptionMainView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "DrawGraphicMainView.h"
#include "DrawGraphicOptionBaseView.h"
#include "DrawGraphicViewSupport.h"

namespace {

constexpr int kToolIconSide = 24;
// The buttons are 34 apart and 24 wide, which leaves gaps of 10. There must be one position for
// each tool.
constexpr double kButtonX[] = {80, 114, 148, 182, 216};
constexpr double kButtonOffset = -9;
constexpr double kPanelX = 267;
// Taken off the bar's width to get the panel's width: a bar 1000 wide has a panel 767 wide,
// starting at 267.
constexpr double kPanelWidthLess = 233;
// The chosen shape's panel shows this long after the bar is made.
constexpr int kFirstPanelDelayMs = 50;

// The image names and tooltip of one tool; the table below is indexed by the same number as the
// option panels and the main view's shape views.
struct ToolLook {
    const char* normal;
    const char* chosen;
    const char* toolTip;
};

// The buttons' images (the chosen one's name ends in "2") and tooltips, by shape.
constexpr ToolLook kToolLooks[DrawGraphicOptionMainView::kToolCount] = {
    {"line.png", "line2.png", "Draw line"},
    {"rectangle.png", "rectangle2.png", "Draw rectangle"},
    {"ellipse.png", "ellipse2.png", "Draw ellipse"},
    {"roundrectangle.png", "roundrectangle2.png", "Draw round rectangle"},
    {"regularpolygon.png", "regularpolygon2.png", "SDraw regular polygon"},
};

// With keepAspect the image is scaled once to fit the icon square and centred. Otherwise the label
// stretches it to whatever size layOut gives, which suits the background and the separators. A
// missing image takes the second way, since a null pixmap cannot be scaled.
QLabel* ImageView(QWidget* parent, const char* image, bool keepAspect) {
    QLabel* view = new QLabel(parent);
    const QPixmap pixmap = DrawGraphicImageNamed(image);
    if (keepAspect && !pixmap.isNull()) {
        view->setPixmap(pixmap.scaled(kToolIconSide, kToolIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        view->setAlignment(Qt::AlignCenter);
    } else {
        view->setPixmap(pixmap);
        view->setScaledContents(true);
    }
    return view;
}

void SetButtonImage(QPushButton* button, const char* image) { button->setIcon(QIcon(DrawGraphicImageNamed(image))); }

}  // namespace

DrawGraphicOptionMainView::DrawGraphicOptionMainView(DrawGraphicColorPanel* colorPanel, QWidget* parent)
    : QWidget(parent) {
    // A child without a cursor of its own shows its parent's, which would bring the main view's
    // cross onto the bar.
    setCursor(Qt::ArrowCursor);
    // moves without a button go on to the main view and the host, as over the rest of the tool
    setMouseTracking(true);
    m_pBackground = ImageView(this, "property_bg.png", false);
    m_pIcon = ImageView(this, "tool_drawgraphic.png", true);
    m_pSeparator = ImageView(this, "property_separator.png", false);

    for (int tool = 0; tool < kToolCount; ++tool) {
        QPushButton* button = new QPushButton(this);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(kToolIconSide, kToolIconSide));
        button->setToolTip(DrawGraphicText(kToolLooks[tool].toolTip));
        // The tag ties a button to its tool: changeSelectionTool subtracts kFirstToolTag to get
        // the tool back, and buttonWithTag searches by it.
        button->setProperty("tag", kFirstToolTag + tool);
        button->setObjectName(QStringLiteral("DrawGraphicToolButton%1").arg(kFirstToolTag + tool));
        connect(button, &QPushButton::clicked, this, [this, button] { changeSelectionTool(button); });
        m_toolButtons[size_t(tool)] = button;
    }
    m_pSecondSeparator = ImageView(this, "property_separator.png", false);

    // The order must follow the tools, because optionView(tool) and the main view's shape kinds
    // use the same index.
    m_optionViews = {
        new DrawGraphicLineOptionView(colorPanel, this), new DrawGraphicRectangleOptionView(colorPanel, this),
        new DrawGraphicEllipseOptionView(colorPanel, this), new DrawGraphicRoundRectangleOptionView(colorPanel, this),
        new DrawGraphicRegularPolygonOptionView(colorPanel, this)};
    for (int tool = 0; tool < kToolCount; ++tool) {
        m_optionViews[size_t(tool)]->setObjectName(QStringLiteral("DrawGraphicOptionView%1").arg(tool));
        m_optionViews[size_t(tool)]->setVisible(tool == 0);
    }
    setSelectionToolBtn();
    // This has to wait: the main view calls setView only after this constructor returns, and until
    // then setOptionType could not tell it which shape view to show.
    DrawGraphicCallLater(this, kFirstPanelDelayMs, &DrawGraphicOptionMainView::setOptionType);
}

QRectF DrawGraphicOptionMainView::iconFrame(double height) {
    return QRectF(18, height * 0.5 - 9, kToolIconSide, kToolIconSide);
}

// Example: at a height of 53, tool 2 sits at x 148 and from y 17.5 to 41.5. The tool is not range
// checked here, so it must be 0 to 4.
QRectF DrawGraphicOptionMainView::toolButtonFrame(int tool, double height) {
    return QRectF(kButtonX[tool], height * 0.5 + kButtonOffset, kToolIconSide, kToolIconSide);
}

QRectF DrawGraphicOptionMainView::optionPanelFrame(double width, double height) {
    return QRectF(kPanelX, 0, width - kPanelWidthLess, height);
}

QPushButton* DrawGraphicOptionMainView::toolButton(int tool) const {
    return tool >= 0 && tool < kToolCount ? m_toolButtons[size_t(tool)] : nullptr;
}

DrawGraphicOptionBaseView* DrawGraphicOptionMainView::optionView(int tool) const {
    return tool >= 0 && tool < kToolCount ? m_optionViews[size_t(tool)] : nullptr;
}

// Returns null when no button carries the tag, which setSelectionToolBtn relies on for a tool out
// of range.
QPushButton* DrawGraphicOptionMainView::buttonWithTag(int tag) const {
    for (QPushButton* button : m_toolButtons)
        if (button->property("tag").toInt() == tag) return button;
    return nullptr;
}

void DrawGraphicOptionMainView::changeSelectionTool(QPushButton* sender) {
    if (sender == nullptr) return;
    const int tool = sender->property("tag").toInt() - kFirstToolTag;
    // Clicking the tool already chosen does nothing, so its panel and shape view are not set up
    // again.
    if (tool != m_nTool) setSelectionTool(tool, m_nTool);
}

// The new tool is stored first because both calls below read m_nTool: one for the button images,
// the other for the panel and the shape view.
void DrawGraphicOptionMainView::setSelectionTool(int tool, int fromTool) {
    m_nTool = tool;
    m_nOldTool = fromTool;
    setSelectionToolBtn();
    setOptionType();
}

void DrawGraphicOptionMainView::setSelectionToolBtn() {
    // Resets every button first, so no more than one shows the chosen image whichever tool was
    // active before.
    for (int tool = 0; tool < kToolCount; ++tool) SetButtonImage(m_toolButtons[size_t(tool)], kToolLooks[tool].normal);
    QPushButton* chosen = buttonWithTag(m_nTool + kFirstToolTag);
    // The null check also guards the table: a button is found only if m_nTool is a valid index.
    if (chosen != nullptr) SetButtonImage(chosen, kToolLooks[m_nTool].chosen);
}

// Swaps the visible panel, then has the main view show the shape view of the same number and read
// its settings from this panel. Hiding a panel does not reset it, so its values are there when its
// tool is chosen again.
void DrawGraphicOptionMainView::setOptionType() {
    for (DrawGraphicOptionBaseView* panel : m_optionViews) panel->hide();
    DrawGraphicOptionBaseView* panel = optionView(m_nTool);
    if (panel == nullptr) return;
    DrawGraphicPlace(panel, optionPanelFrame(width(), height()));
    panel->show();
    if (m_view != nullptr) m_view->setSelectionView(m_nTool, panel);
}

void DrawGraphicOptionMainView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layOut();
}

// Places hidden panels too, so each already has the right size when its tool is chosen.
void DrawGraphicOptionMainView::layOut() {
    const double w = width(), h = height();
    DrawGraphicPlace(m_pBackground, QRectF(0, 0, w, h));
    DrawGraphicPlace(m_pIcon, iconFrame(h));
    // Keeps the image's own width and stretches only its height: at 53 high the first separator
    // runs from y 10 to 48 and the second from 12 to 45.
    DrawGraphicPlace(m_pSeparator, QRectF(60, 10, m_pSeparator->pixmap().width(), h - 15));
    for (int tool = 0; tool < kToolCount; ++tool)
        DrawGraphicPlace(m_toolButtons[size_t(tool)], toolButtonFrame(tool, h));
    DrawGraphicPlace(m_pSecondSeparator, QRectF(262, 12, m_pSecondSeparator->pixmap().width(), h - 20));
    for (DrawGraphicOptionBaseView* panel : m_optionViews) DrawGraphicPlace(panel, optionPanelFrame(w, h));
}

// Accepting the press keeps a click on the bar's empty parts from passing through the main view to
// the host's canvas.
void DrawGraphicOptionMainView::mousePressEvent(QMouseEvent* e) { e->accept(); }

void DrawGraphicOptionMainView::mouseMoveEvent(QMouseEvent* e) {
    // A move with a button held is part of a press the bar has taken, so it stops here as well.
    if (e->buttons() == Qt::NoButton)
        e->ignore();
    else
        e->accept();
}

void DrawGraphicOptionMainView::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
