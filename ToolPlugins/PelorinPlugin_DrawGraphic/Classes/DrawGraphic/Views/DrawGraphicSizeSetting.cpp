// A number setting of an option panel: field, slider button and slider kept in step.
#include "DrawGraphicSizeSetting.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSlider>

#include <charconv>
#include <cmath>

#include "DrawGraphicOptionFields.h"
#include "DrawGraphicViewSupport.h"

namespace {

constexpr double kRowHeight = 24;
constexpr double kButtonWidth = 30;
// Offsets from the panel's middle of the edit-box image and button, the field, and the slider.
constexpr double kBoxOffset = -9;
// Offsets are y-up, so more negative is lower. In a panel 53 high the middle is 26.5, which puts
// the bottom of the box image at 17.5, of the field at 14.5 and of the slider at -0.5.
constexpr double kFieldOffset = -12;
constexpr double kSliderOffset = -27;

// Rounds to the nearest thousandth, so a product that lands just under a whole step does not lose
// one: 7.25 becomes 7250.
int Units(double v) { return int(std::lround(v * DrawGraphicSizeSetting::kSliderScale)); }

}  // namespace

// The panel is the Qt parent of this object and of the widgets, so it deletes them all and the raw
// pointers need no cleanup here.
DrawGraphicSizeSetting::DrawGraphicSizeSetting(QWidget* panel, const Layout& layout)
    : QObject(panel), m_layout(layout) {
    const QString toolTip = DrawGraphicText(layout.toolTip);

    m_pEditBoxImage = new QLabel(panel);
    m_pEditBoxImage->setPixmap(DrawGraphicImageNamed("text_editbox.png"));
    m_pEditBoxImage->setScaledContents(true);

    m_pTextField = new QLineEdit(panel);
    m_pTextField->setFrame(false);
    m_pTextField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTextField->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_pTextField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::black);
    m_pTextField->setPalette(palette);
    m_pTextField->setToolTip(toolTip);
    m_pTextField->setText(text(layout.value));
    connect(m_pTextField, &QLineEdit::editingFinished, this, &DrawGraphicSizeSetting::endEditing);

    m_pShowSliderButton = new QPushButton(panel);
    m_pShowSliderButton->setFlat(true);
    m_pShowSliderButton->setFocusPolicy(Qt::NoFocus);
    m_pShowSliderButton->setIcon(QIcon(DrawGraphicImageNamed("image_combox_btn.png")));
    m_pShowSliderButton->setIconSize(QSize(int(kButtonWidth), int(kRowHeight)));
    m_pShowSliderButton->setToolTip(toolTip);
    connect(m_pShowSliderButton, &QPushButton::clicked, this, &DrawGraphicSizeSetting::showHideSlider);

    m_pSlider = new QSlider(Qt::Horizontal, panel);
    // The range must come before the value: a new QSlider runs from 0 to 99 and would clamp the
    // first value to 99 thousandths.
    m_pSlider->setRange(Units(layout.min), Units(layout.max));
    m_pSlider->setValue(Units(layout.value));
    m_pSlider->setFocusPolicy(Qt::NoFocus);
    m_pSlider->hide();
    // sliderMoved comes only from a drag by the user, so values set from code are not snapped;
    // valueChanged covers both.
    connect(m_pSlider, &QSlider::sliderMoved, this, &DrawGraphicSizeSetting::snapWhileOptionHeld);
    connect(m_pSlider, &QSlider::valueChanged, this, &DrawGraphicSizeSetting::changeSliderValue);
}

double DrawGraphicSizeSetting::value() const { return double(m_pSlider->value()) / kSliderScale; }

// Integer division drops the fraction: 7999 gives 7.
int DrawGraphicSizeSetting::intValue() const { return m_pSlider->value() / kSliderScale; }

// QSlider clamps the value to its range and emits valueChanged only when the value really changes.
void DrawGraphicSizeSetting::setSliderValue(double v) { m_pSlider->setValue(Units(v)); }

QString DrawGraphicSizeSetting::text(double v) const {
    if (m_layout.whole) return QString::number(int(v));
    // one decimal as printf's "%.1f" rounds it in the C locale, whatever the user's locale is
    char digits[64];
    // An exact tie goes to the even digit, so 7.25 shows as 7.2. The buffer is not
    // null-terminated, hence the explicit length below.
    const auto written = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 1);
    return QString::fromLatin1(digits, int(written.ptr - digits)) + QLatin1Char(' ') + DrawGraphicUnit();
}

void DrawGraphicSizeSetting::showHideSlider() {
    m_isShowSlider = !m_isShowSlider;
    m_pSlider->setVisible(m_isShowSlider);
    // The slider overlaps the area of its sibling widgets, so it is brought to the front each time
    // it appears.
    if (m_isShowSlider) m_pSlider->raise();
}

void DrawGraphicSizeSetting::changeSliderValue() {
    m_pTextField->setText(m_layout.whole ? text(intValue()) : text(value()));
}

void DrawGraphicSizeSetting::snapWhileOptionHeld() {
    if (!m_layout.whole || !(QGuiApplication::keyboardModifiers() & Qt::AltModifier)) return;
    // Rounds to the nearest whole value in slider units: 7600 becomes 8000, while without the key
    // the field would show 7.
    const int snapped = int(std::lround(double(m_pSlider->sliderPosition()) / kSliderScale)) * kSliderScale;
    // During a drag this emits sliderMoved again and re-enters this method. The nested call finds
    // the same multiple, and setting an unchanged position does nothing, so it ends there.
    m_pSlider->setSliderPosition(snapped);
}

void DrawGraphicSizeSetting::endEditing() {
    if (m_layout.whole) {
        const int v =
            int(DrawGraphicClampFieldValue(DrawGraphicFieldInteger(m_pTextField->text()), m_layout.min, m_layout.max));
        // The field is written here as well as through the slider, because an unchanged slider
        // emits nothing: with the value already at the maximum, a larger typed number would
        // otherwise stay in the field. setText does not emit editingFinished, so this does not
        // loop.
        m_pTextField->setText(text(v));
        setSliderValue(v);
        return;
    }
    const double v =
        DrawGraphicClampFieldValue(DrawGraphicFieldNumber(m_pTextField->text()), m_layout.min, m_layout.max);
    m_pTextField->setText(text(v));
    // The slider receives the unrounded number, so a typed 7.25 is stored as 7250 although the
    // field shows 7.2.
    setSliderValue(v);
}

// Only the vertical positions follow the panel's height; x positions and widths are fixed by the
// layout.
void DrawGraphicSizeSetting::layOut(double panelHeight) {
    const double middle = panelHeight * 0.5;
    DrawGraphicPlace(m_pEditBoxImage, QRectF(m_layout.fieldX, middle + kBoxOffset, m_layout.fieldWidth, kRowHeight));
    DrawGraphicPlace(m_pTextField, QRectF(m_layout.fieldX, middle + kFieldOffset, m_layout.fieldWidth, kRowHeight));
    DrawGraphicPlace(m_pShowSliderButton, QRectF(m_layout.buttonX, middle + kBoxOffset, kButtonWidth, kRowHeight));
    DrawGraphicPlace(m_pSlider, QRectF(m_layout.sliderX, middle + kSliderOffset, m_layout.sliderWidth, kRowHeight));
}
