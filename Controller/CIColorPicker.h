// The HSV colour picker: a hue-saturation wheel with a vertical brightness slider beside it and a
// marker on the wheel. A touch on the wheel chooses hue (angle) and saturation (distance from the
// centre), the slider the value; every change reaches the delegate as 8-bit RGB. Code can set a
// colour, which moves the marker and the slider.
//
// The picker claims only touches on the wheel's disc (the wheel image's disc fills the image, so
// half the wheel's width is its radius); touches beside it pass on to lower priorities.
#ifndef PELORIN_CONTROLLER_CICOLORPICKER_H
#define PELORIN_CONTROLLER_CICOLORPICKER_H

#include "CIControlSlider.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "sprite_nodes/CCSprite.h"

class CIColorPickerDelegate {
public:
    /// The picker's colour changed; each channel 0..255.
    virtual void colorPickerValueChanged(int red, int green, int blue) = 0;

protected:
    // Never deleted through this interface.
    ~CIColorPickerDelegate() = default;
};

class CIColorPicker : public pel2d::CCLayer {
public:
    /// Touch priority of the wheel, and of its brightness slider.
    static constexpr int kTouchPriority = -5;
    static constexpr int kSliderTouchPriority = -10;

    CIColorPicker();
    virtual ~CIColorPicker();
    /// A new picker owned by the caller (not autoreleased: the caller releases it).
    static CIColorPicker* create();
    /// The layer's init; black (hue, saturation and value 0); touches on, one at a time, -5.
    virtual bool init();

    /// Lays the picker out: the wheel (made once) left of a 35-point strip holding the slider
    /// (made once) on its backdrop; the marker at the wheel's centre; the slider shows the value.
    virtual void setContentSize(const pel2d::CCSize& size);
    virtual bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchMoved(pel2d::CCTouch* touch, pel2d::CCEvent* event);

    void setColorPickerDelegate(CIColorPickerDelegate* delegate) { m_pDelegate = delegate; }
    CIColorPickerDelegate* getColorPickerDelegate() { return m_pDelegate; }

    /// Sets the colour (channels 0..255): marker, slider and wheel follow, and the delegate hears
    /// of it (twice, once through the slider).
    void setRGBColor(float r, float g, float b);
    /// The colour as 0..255 floats, not truncated.
    void getRGBColor(float* r, float* g, float* b);
    /// Tints the wheel grey by the value (0..1).
    void brightnessChanged(float value);
    /// The slider's ValueChanged action.
    void valueChanged(pel2d::CCObject* sender, unsigned int event);

    double getHue() { return m_dHue; }
    double getSaturation() { return m_dSaturation; }
    double getBrightness() { return m_dValue; }
    CIControlSlider* getSlider() { return m_pSlider; }
    pel2d::CCSprite* getWheel() { return m_pWheel; }
    pel2d::CCSprite* getMarker() { return m_pMarker; }

private:
    /// Half the wheel's width in the picker's space; 0 without a wheel.
    float wheelRadius();
    /// Places the marker and takes the colour at the point when it lies on the disc.
    bool checkSliderPosition(const pel2d::CCPoint& point);
    /// Hue and saturation at a point of the picker's space; false off the disc.
    bool wheelColourAt(const pel2d::CCPoint& point, double* hue, double* saturation);
    /// Takes the hue and saturation and reports the colour.
    void updateSliderPosition(double hue, double saturation);
    void updateControlPicker();
    void tintSliderWithFullBrightness();
    void notifyDelegate();

    CIColorPickerDelegate* m_pDelegate;
    double m_dHue;
    double m_dSaturation;
    double m_dValue;
    CIControlSlider* m_pSlider;
    pel2d::CCSprite* m_pWheel;
    pel2d::CCSprite* m_pMarker;
};

#endif  // PELORIN_CONTROLLER_CICOLORPICKER_H
