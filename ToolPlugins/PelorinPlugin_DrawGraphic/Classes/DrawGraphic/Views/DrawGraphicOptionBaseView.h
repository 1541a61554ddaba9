// An option panel of the shape tool: what every shape has (fill on or off, the fill and edge
// colours picked with the shared colour panel, the edge width) and, in the panels of the line,
// the round rectangle and the regular polygon, one setting of the shape's own (line width,
// corner radius, edge count). The shape views read the settings from the panel the option bar
// gave them; a panel keeps its settings while another shape's panel shows.
//
// Layout in the panel's own coordinates, y up, H its height (53):
//   fill check box (10, H/2 - 7, 20, 20), "Fill:" (30, H/2 - 12, 40, 24), fill colour button
//   (90, H/2 - 9.5, 40, 25), "Edge:" (150, H/2 - 12, 40, 24), edge colour button
//   (210, H/2 - 9.5, 40, 25), edge size field at x 270 (100 wide), its slider button at x 345
//   and its slider (260, H/2 - 27, 120, 24) over 0-100; a shape's own setting has its label at
//   (390, H/2 - 12, 80, 24) and its field from x 490.
#pragma once

#include <QWidget>

#include <memory>

#include "DrawGraphicSizeSetting.h"
#include "GraphicsToBuffer.h"

class DrawGraphicColorButton;
class DrawGraphicColorPanel;
class QCheckBox;
class QLabel;

class DrawGraphicOptionBaseView : public QWidget {
    Q_OBJECT

public:
    // colorPanel: the colour panel the panels share (not owned).
    DrawGraphicOptionBaseView(DrawGraphicColorPanel* colorPanel, QWidget* parent = nullptr);

    GRAPHIC_COLOR getEdgeColor() const { return m_edgeColor; }
    GRAPHIC_COLOR getFillColor() const { return m_fillColor; }
    // The edge size slider's value (a field counts once its edit has ended).
    float getEdgeSize() const;
    bool getIfFill() const;
    // The shape's own setting; a panel without it gives what a shape starts from (1, 1, 3).
    virtual float getLineSize() const { return 1.0f; }
    virtual float getRoundCornerRadius() const { return 1.0f; }
    virtual int getPolygonEdgeCount() const { return 3; }

    // Hides the shared colour panel.
    void hideColorPanel();
    // Opens the shared colour panel on the fill (colorPanelIndex 0) or the edge colour (1).
    void fillColorButtonClicked();
    void edgeColorButtonClicked();
    // A colour picked in the shared colour panel, for the colour colorPanelIndex names.
    void changeColor(const QColor& color);

    QCheckBox* fillCheckButton() const { return m_pFillColorCheckButton; }
    DrawGraphicColorButton* fillColorButton() const { return m_pFillColorButton; }
    DrawGraphicColorButton* edgeColorButton() const { return m_pEdgeColorButton; }
    DrawGraphicSizeSetting* edgeSize() const { return m_pEdgeSize; }
    // The shape's own setting, or null.
    virtual DrawGraphicSizeSetting* ownSetting() const { return nullptr; }

protected:
    // The label of a shape's own setting, its key's text, with the setting's tooltip.
    QLabel* addOwnLabel(const char* key, const char* toolTip);
    void resizeEvent(QResizeEvent* e) override;
    // Lays out the panel's own controls (the base lays out the common ones first).
    virtual void layOut();

private:
    void open(int index, const GRAPHIC_COLOR& color);

    DrawGraphicColorPanel* m_pColorPanel;
    QCheckBox* m_pFillColorCheckButton;
    QLabel* m_pFillColorLabel;
    QLabel* m_pEdgeColorLabel;
    QLabel* m_pOwnLabel = nullptr;
    DrawGraphicColorButton* m_pFillColorButton;
    DrawGraphicColorButton* m_pEdgeColorButton;
    DrawGraphicSizeSetting* m_pEdgeSize;
    // Which colour the shared colour panel edits: 0 fill, 1 edge.
    int colorPanelIndex = 0;
    GRAPHIC_COLOR m_edgeColor;
    GRAPHIC_COLOR m_fillColor;
};

// The panels of the five shapes; the rectangle's and the ellipse's add nothing.
class DrawGraphicLineOptionView : public DrawGraphicOptionBaseView {
    Q_OBJECT

public:
    DrawGraphicLineOptionView(DrawGraphicColorPanel* colorPanel, QWidget* parent = nullptr);
    float getLineSize() const override;
    DrawGraphicSizeSetting* ownSetting() const override { return m_pLineSize; }

protected:
    void layOut() override;

private:
    DrawGraphicSizeSetting* m_pLineSize;
};

class DrawGraphicRectangleOptionView : public DrawGraphicOptionBaseView {
    Q_OBJECT

public:
    using DrawGraphicOptionBaseView::DrawGraphicOptionBaseView;
};

class DrawGraphicEllipseOptionView : public DrawGraphicOptionBaseView {
    Q_OBJECT

public:
    using DrawGraphicOptionBaseView::DrawGraphicOptionBaseView;
};

class DrawGraphicRoundRectangleOptionView : public DrawGraphicOptionBaseView {
    Q_OBJECT

public:
    DrawGraphicRoundRectangleOptionView(DrawGraphicColorPanel* colorPanel, QWidget* parent = nullptr);
    float getRoundCornerRadius() const override;
    DrawGraphicSizeSetting* ownSetting() const override { return m_pCornerRadius; }

protected:
    void layOut() override;

private:
    DrawGraphicSizeSetting* m_pCornerRadius;
};

class DrawGraphicRegularPolygonOptionView : public DrawGraphicOptionBaseView {
    Q_OBJECT

public:
    DrawGraphicRegularPolygonOptionView(DrawGraphicColorPanel* colorPanel, QWidget* parent = nullptr);
    int getPolygonEdgeCount() const override;
    DrawGraphicSizeSetting* ownSetting() const override { return m_pEdgeCount; }

protected:
    void layOut() override;

private:
    DrawGraphicSizeSetting* m_pEdgeCount;
};
