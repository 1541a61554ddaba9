// The colour swatch button: the flat button drawn first, the colour over it.
#include "DrawGraphicColorButton.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr qreal kCornerRadius = 5;

}  // namespace

DrawGraphicColorButton::DrawGraphicColorButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setText(QString());
    // A click on the swatch leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void DrawGraphicColorButton::setBackgroundColor(const QColor& color) {
    m_color = color;
    // Only schedules a repaint, so several colours set in quick succession may be painted once.
    update();
}

QPainterPath DrawGraphicColorButton::newPathForRoundedRect(const QRectF& rect, qreal r) {
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

void DrawGraphicColorButton::paintEvent(QPaintEvent* e) {
    // The base class has to paint first, or the button would cover the swatch. With a translucent
    // colour the button shows through.
    QPushButton::paintEvent(e);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(newPathForRoundedRect(QRectF(rect()), kCornerRadius), m_color);
}
