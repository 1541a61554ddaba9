// The shape tool's option bar along the top of its main view: the tool's icon, five buttons that
// choose the shape (line, rectangle, ellipse, round rectangle, regular polygon; tags 51-55) and
// the option panel of the chosen shape, which it hands with the shape's number to the main view.
// A click on the bar does nothing: it neither draws nor reaches the host. The bar shows the arrow.
//
// Layout in the bar's own coordinates, y up, W and H its width and height (53): background
// (0, 0, W, H); icon (18, H/2 - 9, 24, 24); separator at (60, 10) H - 15 high; the buttons 24 x 24
// at y H/2 - 9 and x 80, 114, 148, 182, 216; a second separator at (262, 12) H - 20 high; the
// option panel at (267, 0, W - 233, H).
#pragma once

#include <QRectF>
#include <QWidget>

#include <array>

class DrawGraphicColorPanel;
class DrawGraphicMainView;
class DrawGraphicOptionBaseView;
class QLabel;
class QPushButton;

class DrawGraphicOptionMainView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kToolCount = 5;
    // The tag of the first tool button (the line's); a button's tag is 51 + its shape.
    static constexpr int kFirstToolTag = 51;
    static constexpr double kHeight = 53;

    // colorPanel: the colour panel the option panels share (not owned). The line is chosen; its
    // panel goes to the main view 0.05 s later.
    DrawGraphicOptionMainView(DrawGraphicColorPanel* colorPanel, QWidget* parent = nullptr);

    void setView(DrawGraphicMainView* view) { m_view = view; }
    int selectedTool() const { return m_nTool; }
    int previousTool() const { return m_nOldTool; }

    // A tool button was clicked: its shape is chosen unless it is the chosen one.
    void changeSelectionTool(QPushButton* sender);
    void setSelectionTool(int tool, int fromTool);
    // Every button its normal image, the chosen one its chosen image.
    void setSelectionToolBtn();
    // Shows the chosen shape's panel (none for a number outside 0-4) and hands it to the main view.
    void setOptionType();

    QPushButton* toolButton(int tool) const;
    DrawGraphicOptionBaseView* optionView(int tool) const;
    // The button with the tag, or null.
    QPushButton* buttonWithTag(int tag) const;
    // The y-up frames of the icon, of a tool button and of the option panel in a bar of the size.
    static QRectF iconFrame(double height);
    static QRectF toolButtonFrame(int tool, double height);
    static QRectF optionPanelFrame(double width, double height);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void layOut();

    int m_nTool = 0;
    int m_nOldTool = 0;
    DrawGraphicMainView* m_view = nullptr;
    QLabel* m_pBackground;
    QLabel* m_pIcon;
    QLabel* m_pSeparator;
    QLabel* m_pSecondSeparator;
    std::array<QPushButton*, kToolCount> m_toolButtons{};
    std::array<DrawGraphicOptionBaseView*, kToolCount> m_optionViews{};
};
