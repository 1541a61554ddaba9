// One number setting of an option panel: a frameless field over an edit-box image, a button that
// shows and hides a slider, and the slider that holds the value. The slider keeps the value in
// thousandths (a QSlider counts in whole steps), so a typed 7.25 is 7.25 while the field shows one
// decimal. Moving the slider writes its value into the field; ending an edit of the field (Return
// or leaving it) reads the number the text starts with, clamps it to the slider's range, writes it
// back and moves the slider. Text typed but not yet ended changes nothing.
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

class DrawGraphicSizeSetting : public QObject {
    Q_OBJECT

public:
    // Where the parts go in the panel (y-up frames of a panel 53 high) and what the value is.
    struct Layout {
        double fieldX;  // the edit-box image and the field
        double fieldWidth;
        double buttonX;  // the slider button (30 x 24)
        double sliderX;  // the slider (24 high)
        double sliderWidth;
        double min;
        double max;
        double value;         // the first value
        bool whole;           // a whole number ("%d"), else one decimal and the unit
        const char* toolTip;  // of the field and the slider button
    };

    DrawGraphicSizeSetting(QWidget* panel, const Layout& layout);

    // The slider's value (what shapes use).
    double value() const;
    // The slider's value as a whole number (truncated).
    int intValue() const;
    // Sets the value as the slider would be moved there.
    void setSliderValue(double v);

    // Inverts the shown flag and shows or hides the slider with it.
    void showHideSlider();
    // The slider moved: its value into the field.
    void changeSliderValue();
    // The field's edit ended: its number, clamped, into the field and the slider.
    void endEditing();

    // Lays the parts out in a panel of the height.
    void layOut(double panelHeight);

    QLineEdit* textField() const { return m_pTextField; }
    QPushButton* sliderButton() const { return m_pShowSliderButton; }
    QSlider* slider() const { return m_pSlider; }
    bool isSliderShown() const { return m_isShowSlider; }

    // Thousandths of the slider.
    static constexpr int kSliderScale = 1000;

private:
    QString text(double v) const;
    // The slider's value snapped to whole steps while the option key is held.
    void snapWhileOptionHeld();

    Layout m_layout;
    QLabel* m_pEditBoxImage;
    QLineEdit* m_pTextField;
    QPushButton* m_pShowSliderButton;
    QSlider* m_pSlider;
    bool m_isShowSlider = false;
};
