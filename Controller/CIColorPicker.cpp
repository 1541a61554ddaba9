// The colour picker: layout, touches on the wheel, the brightness slider and colours from code.
#include "CIColorPicker.h"

#include <algorithm>
#include <cmath>

#include "CCControlUtils.h"
#include "CIColorWheel.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

// Lets a colour be chosen by hue and saturation on a wheel and by brightness on a slider, kept
// together as three HSV doubles. Wheel touches, slider events and setRGBColor each change these
// and end in notifyDelegate, which reports integer RGB. The tints run crosswise: hue and
// saturation colour the slider, brightness greys the wheel. setContentSize makes the wheel, slider
// and marker, so before it no touch hits the wheel.
const char* const kWheelImage = "colour.png";
const char* const kSliderImage = "slider.png";
const char* const kSliderThumbImage = "hdt-1.png";
const char* const kSliderBackdropImage = "cicolorpicker_sliderbg.png";
const char* const kMarkerImage = "dian.png";
// Width of the strip at the right that holds the slider; the slider's centre is this far from
// the right edge.
const float kSliderStrip = 35;
const float kSliderInset = 17;
// The wheel's diameter is this much less than the room left of the strip.
const float kWheelMargin = 20;
// The backdrop is this much larger than the slider image in each direction.
const float kBackdropGrowth = 2;

// Clamped before the cast, since converting an out-of-range double to a byte is undefined. The
// fraction is cut off: 0.5 gives 127.5 and so 127.
GLubyte channel(double unit) { return static_cast<GLubyte>(std::max(0.0, std::min(255.0, unit * 255.0))); }

ccColor3B grey(double value) {
    GLubyte v = channel(value);
    return ccc3(v, v, v);
}

}  // namespace

CIColorPicker::CIColorPicker()
    : m_pDelegate(nullptr),
      m_dHue(0),
      m_dSaturation(0),
      m_dValue(0),
      m_pSlider(nullptr),
      m_pWheel(nullptr),
      m_pMarker(nullptr) {}

CIColorPicker::~CIColorPicker() { removeAllChildren(); }

CIColorPicker* CIColorPicker::create() {
    CIColorPicker* picker = new CIColorPicker();
    picker->init();
    // No autorelease here, unlike CIColorItem::create: the caller holds the reference that came
    // from new.
    return picker;
}

bool CIColorPicker::init() {
    if (!CCLayer::init()) {
        return false;
    }
    m_dHue = 0;
    m_dSaturation = 0;
    m_dValue = 0;
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(kTouchPriority);
    return true;
}

void CIColorPicker::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    const float w = size.width;
    const float h = size.height;
    // For a picker of 235 by 200 the wheel's centre is (100, 100) and the slider's (218, 100).
    const CCPoint centre((w - kSliderStrip) / 2, h / 2);
    const CCPoint sliderCentre(w - kSliderInset, h / 2);

    // Wheel, slider and marker are made once; later calls only place them again.
    if (m_pWheel == nullptr) {
        m_pWheel = CCSprite::create(kWheelImage);
        if (m_pWheel != nullptr) {
            addChild(m_pWheel, 1);
        }
    }
    if (m_pWheel != nullptr) {
        // The smaller of the two rooms keeps the wheel inside both: 235 by 200 gives min(200, 200)
        // - 20 = 180.
        float diameter = std::min(w - kSliderStrip, h) - kWheelMargin;
        m_pWheel->setScale(diameter / m_pWheel->getContentSize().width);
        m_pWheel->setPosition(centre);
    }

    if (m_pSlider == nullptr) {
        m_pSlider = CIControlSlider::create(kSliderImage, kSliderImage, kSliderThumbImage);
        if (m_pSlider != nullptr) {
            m_pSlider->setAnchorPoint(ccp(0.5f, 0.5f));
            m_pSlider->setMinimumValue(0);
            m_pSlider->setMaximumValue(1);
            addChild(m_pSlider, 1);
            // Registered after the range is set, so setting the range cannot reach valueChanged.
            m_pSlider->addTargetWithActionForControlEvents(this, cccontrol_selector(CIColorPicker::valueChanged),
                                                           CCControlEventValueChanged);
            m_pSlider->setTouchPriority(kSliderTouchPriority);
        }
    }
    if (m_pSlider != nullptr) {
        m_pSlider->setPosition(sliderCentre);
    }

    CCSprite* backdrop = CCSprite::create(kSliderBackdropImage);
    if (backdrop != nullptr && m_pSlider != nullptr) {
        const CCSize& track = m_pSlider->getBackgroundSprite()->getContentSize();
        const CCSize& image = backdrop->getContentSize();
        // The growth is split between both sides, so one point of backdrop shows around the track.
        backdrop->setScaleX((track.width + kBackdropGrowth) / image.width);
        backdrop->setScaleY((track.height + kBackdropGrowth) / image.height);
        backdrop->setPosition(sliderCentre);
        addChild(backdrop, 0);
    }

    if (m_pMarker == nullptr) {
        m_pMarker = CCSprite::create(kMarkerImage);
        if (m_pMarker != nullptr) {
            addChild(m_pMarker, 1);
        }
    }
    if (m_pMarker != nullptr) {
        m_pMarker->setPosition(centre);
    }

    if (m_pSlider != nullptr) {
        // Comes last because the slider's ValueChanged leads to valueChanged, which tints the
        // wheel made above.
        m_pSlider->setValue(static_cast<float>(m_dValue));
    }
}

// the wheel ------------------------------------------------------------------------------------

float CIColorPicker::wheelRadius() { return m_pWheel != nullptr ? m_pWheel->boundingBox().size.width / 2 : 0; }

bool CIColorPicker::ccTouchBegan(CCTouch* touch, CCEvent*) {
    return checkSliderPosition(convertTouchToNodeSpace(touch));
}

// The result is ignored: when the finger slides off the disc, marker and colour stay at the last
// point that was on it.
void CIColorPicker::ccTouchMoved(CCTouch* touch, CCEvent*) { checkSliderPosition(convertTouchToNodeSpace(touch)); }

bool CIColorPicker::checkSliderPosition(const CCPoint& point) {
    // One test, in double precision, decides both whether the point is on the disc and which
    // colour it is: a point on the rim either moves the marker and reports a colour or does
    // neither.
    double hue = 0;
    double saturation = 0;
    if (!wheelColourAt(point, &hue, &saturation)) {
        return false;
    }
    if (m_pMarker != nullptr) {
        m_pMarker->setPosition(point);
    }
    updateSliderPosition(hue, saturation);
    return true;
}

bool CIColorPicker::wheelColourAt(const CCPoint& point, double* hue, double* saturation) {
    if (m_pWheel == nullptr) {
        return false;
    }
    const CCPoint& centre = m_pWheel->getPosition();
    // The radius comes from the scaled bounding box, so it is in the same units as the offsets
    // from the centre.
    return ciWheelHueSaturation(double(point.x) - double(centre.x), double(point.y) - double(centre.y), wheelRadius(),
                                hue, saturation);
}

void CIColorPicker::updateSliderPosition(double hue, double saturation) {
    // Brightness is left alone. At 0, the value init sets, any point on the wheel reports black
    // until the slider is raised.
    m_dHue = hue;
    m_dSaturation = saturation;
    tintSliderWithFullBrightness();
    notifyDelegate();
}

// the slider and colours from code -------------------------------------------------------------

void CIColorPicker::valueChanged(CCObject*, unsigned int) {
    if (m_pSlider == nullptr) {
        return;
    }
    // Read back from the slider, so the kept brightness is the slider's own float value.
    m_dValue = m_pSlider->getValue();
    brightnessChanged(static_cast<float>(m_dValue));
    notifyDelegate();
}

void CIColorPicker::brightnessChanged(float value) {
    if (m_pWheel != nullptr) {
        m_pWheel->setColor(grey(value));
    }
}

void CIColorPicker::setRGBColor(float r, float g, float b) {
    RGBA rgba;
    // Inputs run from 0 to 255: (255, 0, 0) becomes (1, 0, 0), which is hue 0 with saturation and
    // value 1.
    rgba.r = r / 255.0;
    rgba.g = g / 255.0;
    rgba.b = b / 255.0;
    rgba.a = 1;
    HSV hsv = CCControlUtils::HSVfromRGB(rgba);
    m_dHue = hsv.h;
    m_dSaturation = hsv.s;
    m_dValue = hsv.v;
    // All three parts must be stored by now, because moving the slider in there already reports a
    // colour made from them.
    updateControlPicker();
}

void CIColorPicker::getRGBColor(float* r, float* g, float* b) {
    // Converted from the kept HSV without rounding to integers, so the results can carry
    // fractions, unlike the colour the delegate gets.
    HSV hsv;
    hsv.h = m_dHue;
    hsv.s = m_dSaturation;
    hsv.v = m_dValue;
    RGBA rgba = CCControlUtils::RGBfromHSV(hsv);
    *r = static_cast<float>(rgba.r * 255.0);
    *g = static_cast<float>(rgba.g * 255.0);
    *b = static_cast<float>(rgba.b * 255.0);
}

void CIColorPicker::updateControlPicker() {
    if (m_pWheel != nullptr && m_pMarker != nullptr) {
        // A grey has no hue, which may arrive as NaN; angle 0 keeps NaN out of the marker's
        // position. Hue 90 with saturation 0.5 on a wheel of radius 90 puts the marker 45 points
        // straight above the centre.
        float theta = std::isnan(m_dHue) ? 0.0f : static_cast<float>(m_dHue / 360.0 * 2 * M_PI);
        float reach = wheelRadius() * static_cast<float>(m_dSaturation);
        const CCPoint& centre = m_pWheel->getPosition();
        m_pMarker->setPosition(ccp(centre.x + std::cos(theta) * reach, centre.y + std::sin(theta) * reach));
    }
    if (m_pSlider != nullptr) {
        // its ValueChanged tints the wheel and tells the delegate
        m_pSlider->setValue(static_cast<float>(m_dValue));
    }
    tintSliderWithFullBrightness();
    // This also serves a picker without a slider; with one, a delegate must cope with hearing the
    // same colour twice.
    notifyDelegate();
}

void CIColorPicker::tintSliderWithFullBrightness() {
    if (m_pSlider == nullptr) {
        return;
    }
    int r = 0;
    int g = 0;
    int b = 0;
    // Brightness is fixed at 1, so the track keeps showing the chosen hue even when the kept value
    // is 0.
    ciColorFromHSV(m_dHue, m_dSaturation, 1.0, &r, &g, &b);
    ccColor3B tint = ccc3(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b));
    m_pSlider->getBackgroundSprite()->setColor(tint);
    // Both sprites come from the same image and get the same tint, so the track looks alike on
    // either side of the thumb.
    m_pSlider->getProgressSprite()->setColor(tint);
}

void CIColorPicker::notifyDelegate() {
    if (m_pDelegate == nullptr) {
        return;
    }
    int r = 0;
    int g = 0;
    int b = 0;
    ciColorFromHSV(m_dHue, m_dSaturation, m_dValue, &r, &g, &b);
    m_pDelegate->colorPickerValueChanged(r, g, b);
}
