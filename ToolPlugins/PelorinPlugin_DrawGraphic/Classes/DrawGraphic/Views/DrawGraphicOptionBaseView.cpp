// The option panels: the settings every shape has, and the line's, round rectangle's and regular
// polygon's own.
#include "DrawGraphicOptionBaseView.h"

#include <QCheckBox>
#include <QLabel>
#include <QPalette>

#include "DrawGraphicColorButton.h"
#include "DrawGraphicColorPanel.h"
#include "DrawGraphicViewSupport.h"

namespace {

// The colours a panel starts with: the edge green, the fill red.
constexpr GRAPHIC_COLOR kInitialEdgeColor{0, 255, 0, 255};
constexpr GRAPHIC_COLOR kInitialFillColor{255, 0, 0, 255};
constexpr int kFillIndex = 0;
constexpr int kEdgeIndex = 1;

// The edge size: field at 270 (100 wide), slider button at 345, slider at 260 (120 wide), 0-100.
constexpr DrawGraphicSizeSetting::Layout kEdgeSizeLayout{270, 100, 345, 260,   120,
                                                         0,   100, 2.0, false, "set edge size for shape"};
// The shapes' own settings: fields from 490.
constexpr DrawGraphicSizeSetting::Layout kLineSizeLayout{490, 100, 565, 490,   120,
                                                         0,   100, 5.0, false, "set line size for shape"};
constexpr DrawGraphicSizeSetting::Layout kCornerRadiusLayout{490, 100, 565, 490,   120,
                                                             0,   100, 5.0, false, "set corner radius for shape"};
// A range of 3 to 12, since a polygon needs at least three edges; getPolygonEdgeCount reads it as
// a whole number.
constexpr DrawGraphicSizeSetting::Layout kEdgeCountLayout{490, 50, 515, 490,  70,
                                                          3,   12, 5,   true, "set edge count for shape"};

QColor ColorOf(const GRAPHIC_COLOR& c) { return QColor(c.byteRed, c.byteGreen, c.byteBlue, c.byteAlpha); }

// QColor gives each channel as 0 to 255, so the casts to unsigned char lose nothing.
GRAPHIC_COLOR RecordOf(const QColor& c) {
    return GRAPHIC_COLOR{(unsigned char)c.red(), (unsigned char)c.green(), (unsigned char)c.blue(),
                         (unsigned char)c.alpha()};
}

// A label: right-aligned black text on nothing, not editable.
QLabel* Label(QWidget* parent, const char* key, const char* toolTip) {
    QLabel* label = new QLabel(DrawGraphicText(key), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setToolTip(DrawGraphicText(toolTip));
    return label;
}

}  // namespace

// Makes the common controls but does not place them; that happens in layOut at the first resize
// event. The buttons are painted from the same records that the getters return, so a panel's look
// and its settings agree from the start.
DrawGraphicOptionBaseView::DrawGraphicOptionBaseView(DrawGraphicColorPanel* colorPanel, QWidget* parent)
    : QWidget(parent), m_pColorPanel(colorPanel), m_edgeColor(kInitialEdgeColor), m_fillColor(kInitialFillColor) {
    m_pFillColorCheckButton = new QCheckBox(this);
    m_pFillColorCheckButton->setChecked(true);
    // Clicking the box does not take keyboard focus away from the widget that has it.
    m_pFillColorCheckButton->setFocusPolicy(Qt::NoFocus);

    m_pFillColorLabel = Label(this, "Fill:", "set fill color for shape");
    m_pFillColorButton = new DrawGraphicColorButton(this);
    m_pFillColorButton->setBackgroundColor(ColorOf(m_fillColor));
    connect(m_pFillColorButton, &QPushButton::clicked, this, &DrawGraphicOptionBaseView::fillColorButtonClicked);

    m_pEdgeColorLabel = Label(this, "Edge:", "set edge color for shape");
    m_pEdgeColorButton = new DrawGraphicColorButton(this);
    m_pEdgeColorButton->setBackgroundColor(ColorOf(m_edgeColor));
    connect(m_pEdgeColorButton, &QPushButton::clicked, this, &DrawGraphicOptionBaseView::edgeColorButtonClicked);

    m_pEdgeSize = new DrawGraphicSizeSetting(this, kEdgeSizeLayout);
}

float DrawGraphicOptionBaseView::getEdgeSize() const { return float(m_pEdgeSize->value()); }

bool DrawGraphicOptionBaseView::getIfFill() const { return m_pFillColorCheckButton->isChecked(); }

// The colour panel is shared, so this hides it even if another option panel opened it.
void DrawGraphicOptionBaseView::hideColorPanel() {
    if (m_pColorPanel != nullptr) m_pColorPanel->orderOut();
}

void DrawGraphicOptionBaseView::fillColorButtonClicked() { open(kFillIndex, m_fillColor); }

void DrawGraphicOptionBaseView::edgeColorButtonClicked() { open(kEdgeIndex, m_edgeColor); }

// Stores which colour is being edited before the colour panel opens, because changeColor looks at
// the index when a colour is picked, not when the panel was opened. Clicking the edge button while
// the fill colour is being edited therefore sends later picks to the edge.
void DrawGraphicOptionBaseView::open(int index, const GRAPHIC_COLOR& color) {
    colorPanelIndex = index;
    if (m_pColorPanel == nullptr) return;
    // The callback captures this, so it must not be called after this option panel is gone.
    m_pColorPanel->orderFront(this, ColorOf(color), [this](const QColor& picked) { changeColor(picked); });
}

// Updates the record the shape views read and the button's colour together, so the two cannot
// drift apart. An index other than the two known ones changes nothing.
void DrawGraphicOptionBaseView::changeColor(const QColor& color) {
    if (colorPanelIndex == kEdgeIndex) {
        m_edgeColor = RecordOf(color);
        m_pEdgeColorButton->setBackgroundColor(color);
    } else if (colorPanelIndex == kFillIndex) {
        m_fillColor = RecordOf(color);
        m_pFillColorButton->setBackgroundColor(color);
    }
}

// Remembers the label so that the base layOut can place it. Call it once per panel: a second call
// would leave the first label unplaced.
QLabel* DrawGraphicOptionBaseView::addOwnLabel(const char* key, const char* toolTip) {
    m_pOwnLabel = Label(this, key, toolTip);
    return m_pOwnLabel;
}

// layOut is virtual, so a resize reaches the derived panel's version, which needs its own setting
// to exist. That holds because the constructors finish before a panel is shown and gets its resize
// event.
void DrawGraphicOptionBaseView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layOut();
}

void DrawGraphicOptionBaseView::layOut() {
    // Controls are placed around the middle line, y up. At the usual height of 53 the middle is
    // 26.5, so the check box spans 19.5 to 39.5, the labels 14.5 to 38.5 and the colour buttons 17
    // to 42.
    const double middle = height() * 0.5;
    DrawGraphicPlace(m_pFillColorCheckButton, QRectF(10, middle - 7, 20, 20));
    DrawGraphicPlace(m_pFillColorLabel, QRectF(30, middle - 12, 40, 24));
    DrawGraphicPlace(m_pFillColorButton, QRectF(90, middle - 9.5, 40, 25));
    DrawGraphicPlace(m_pEdgeColorLabel, QRectF(150, middle - 12, 40, 24));
    DrawGraphicPlace(m_pEdgeColorButton, QRectF(210, middle - 9.5, 40, 25));
    m_pEdgeSize->layOut(height());
    // The rectangle and ellipse panels have no setting of their own, so their label stays null.
    if (m_pOwnLabel != nullptr) DrawGraphicPlace(m_pOwnLabel, QRectF(390, middle - 12, 80, 24));
}

// ---- the shapes' own settings ------------------------------------------------------------------

DrawGraphicLineOptionView::DrawGraphicLineOptionView(DrawGraphicColorPanel* colorPanel, QWidget* parent)
    : DrawGraphicOptionBaseView(colorPanel, parent) {
    // The base constructor has already made the common controls; only the line's label and size
    // setting are added here.
    addOwnLabel("Line Size:", "set line size for shape");
    m_pLineSize = new DrawGraphicSizeSetting(this, kLineSizeLayout);
}

float DrawGraphicLineOptionView::getLineSize() const { return float(m_pLineSize->value()); }

void DrawGraphicLineOptionView::layOut() {
    // The base places the common controls and the label made by addOwnLabel, so only the setting
    // itself is left to place. Without this call a resize would move nothing else in the panel.
    DrawGraphicOptionBaseView::layOut();
    m_pLineSize->layOut(height());
}

DrawGraphicRoundRectangleOptionView::DrawGraphicRoundRectangleOptionView(DrawGraphicColorPanel* colorPanel,
                                                                         QWidget* parent)
    : DrawGraphicOptionBaseView(colorPanel, parent) {
    addOwnLabel("Radius:", "set corner radius for shape");
    m_pCornerRadius = new DrawGraphicSizeSetting(this, kCornerRadiusLayout);
}

// The value goes out as the slider holds it, 0 to 100; it is not limited here to half the side of
// the shape being drawn.
float DrawGraphicRoundRectangleOptionView::getRoundCornerRadius() const { return float(m_pCornerRadius->value()); }

void DrawGraphicRoundRectangleOptionView::layOut() {
    DrawGraphicOptionBaseView::layOut();
    m_pCornerRadius->layOut(height());
}

DrawGraphicRegularPolygonOptionView::DrawGraphicRegularPolygonOptionView(DrawGraphicColorPanel* colorPanel,
                                                                         QWidget* parent)
    : DrawGraphicOptionBaseView(colorPanel, parent) {
    addOwnLabel("Edge Count:", "set edge count for shape");
    m_pEdgeCount = new DrawGraphicSizeSetting(this, kEdgeCountLayout);
}

// Overrides the base's fixed 3, so a shape view can ask any panel for an edge count without
// knowing its type.
int DrawGraphicRegularPolygonOptionView::getPolygonEdgeCount() const { return m_pEdgeCount->intValue(); }

// Runs on each resize of the panel; the setting works out its own positions from the height it is
// given.
void DrawGraphicRegularPolygonOptionView::layOut() {
    DrawGraphicOptionBaseView::layOut();
    m_pEdgeCount->layOut(height());
}
