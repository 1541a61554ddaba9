// A flat button that shows a colour as a swatch with rounded corners: the fill and edge colour
// buttons of the option panels.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPushButton>
#include <QRectF>

class DrawGraphicColorButton : public QPushButton {
    Q_OBJECT

public:
    explicit DrawGraphicColorButton(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_color; }

    // A rectangle with corners of radius r (not limited to half its sides).
    static QPainterPath newPathForRoundedRect(const QRectF& rect, qreal r);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_color;
};
