// The horizontal slider: value rules, layout of thumb and progress bar, and touches.
#include "CCControlSlider.h"

#include <algorithm>

#include "CCControlUtils.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

// Turns a horizontal drag into a value and draws that value as a thumb position and a progress bar
// length. A touch is clamped to the track by locationFromTouch, converted by valueForLocation and
// handed to setValue, which clamps, stores, lays out and sends ValueChanged. needsLayout does the
// reverse conversion, from value to thumb position, and both directions rely on trackWidth and on
// a maximum above the minimum. The allowed bounds narrow what a touch can select, while setValue
// checks the full range only.
NS_CC_EXT_BEGIN

namespace {

const GLubyte kDisabledThumbOpacity = 128;

// Retains before releasing, so setting the sprite already in the slot is harmless. The setters
// that use it neither add the sprite as a child nor remove the old one.
void replaceRetained(CCSprite*& slot, CCSprite* sprite) {
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(slot);
    slot = sprite;
}

}  // namespace

CCControlSlider::CCControlSlider()
    : m_value(0),
      m_minimumValue(0),
      m_maximumValue(0),
      m_minimumAllowedValue(0),
      m_maximumAllowedValue(0),
      m_thumbSprite(NULL),
      m_progressSprite(NULL),
      m_backgroundSprite(NULL) {}

CCControlSlider::~CCControlSlider() {
    CC_SAFE_RELEASE(m_thumbSprite);
    CC_SAFE_RELEASE(m_progressSprite);
    CC_SAFE_RELEASE(m_backgroundSprite);
}

CCControlSlider* CCControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile) {
    CCSprite* background = CCSprite::create(bgFile);
    CCSprite* progress = CCSprite::create(progressFile);
    CCSprite* thumb = CCSprite::create(thumbFile);
    if (background == NULL || progress == NULL || thumb == NULL) {
        return NULL;
    }
    return create(background, progress, thumb);
}

CCControlSlider* CCControlSlider::create(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite) {
    CCControlSlider* slider = new CCControlSlider();
    if (slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite)) {
        slider->autorelease();
        return slider;
    }
    delete slider;
    return NULL;
}

bool CCControlSlider::initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite) {
    if (!CCControl::init()) {
        return false;
    }
    if (backgroundSprite == NULL || progressSprite == NULL || thumbSprite == NULL) {
        return false;
    }
    // Makes the position refer to the anchor point, which a layer ignores by default.
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);

    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);

    // The box covers both images, so a thumb taller than the track still fits: a 200 x 10
    // background and a 30 x 30 thumb, centred on the same point, give 200 x 30.
    CCRect maxRect = CCControlUtils::CCRectUnion(backgroundSprite->boundingBox(), thumbSprite->boundingBox());
    setContentSize(CCSizeMake(maxRect.size.width, maxRect.size.height));

    m_backgroundSprite->setAnchorPoint(ccp(0.5f, 0.5f));
    m_backgroundSprite->setPosition(ccp(getContentSize().width / 2, getContentSize().height / 2));
    addChild(m_backgroundSprite);

    // Anchored at its left edge and placed at x 0, the bar grows to the right when needsLayout
    // widens its texture rectangle.
    m_progressSprite->setAnchorPoint(ccp(0.0f, 0.5f));
    m_progressSprite->setPosition(ccp(0.0f, getContentSize().height / 2));
    addChild(m_progressSprite);

    m_thumbSprite->setPosition(ccp(0.0f, getContentSize().height / 2));
    addChild(m_thumbSprite);

    // The bounds are set directly and before setValue, because its layout divides by their
    // difference, which is still 0 after the constructor.
    m_minimumValue = 0.0f;
    m_maximumValue = 1.0f;
    setValue(m_minimumValue);
    return true;
}

// values -----------------------------------------------------------------------------------

float CCControlSlider::getValue() { return m_value; }

// Every change of value ends here. ValueChanged goes out on each call, even if the value is the
// same, and after the layout, so a handler finds the thumb already in place.
void CCControlSlider::setValue(float value) {
    value = std::max(value, m_minimumValue);
    value = std::min(value, m_maximumValue);
    m_value = value;
    needsLayout();
    sendActionsForControlEvents(CCControlEventValueChanged);
}

float CCControlSlider::getMinimumValue() { return m_minimumValue; }

// Also resets the allowed minimum, so a narrower one has to be set afterwards. The maximum is
// pushed up if needed to keep the range from being empty: with 0 to 1, a minimum of 5 makes the
// maximum 6, and the value is pulled up to 5.
void CCControlSlider::setMinimumValue(float value) {
    m_minimumValue = value;
    m_minimumAllowedValue = value;
    if (m_minimumValue >= m_maximumValue) {
        m_maximumValue = m_minimumValue + 1.0f;
    }
    setValue(m_value);
}

float CCControlSlider::getMaximumValue() { return m_maximumValue; }

void CCControlSlider::setMaximumValue(float value) {
    m_maximumValue = value;
    m_maximumAllowedValue = value;
    if (m_maximumValue <= m_minimumValue) {
        // The mirror case: with 0 to 1, a maximum of -2 moves the minimum to -3, and the value
        // drops to -2.
        m_minimumValue = m_maximumValue - 1.0f;
    }
    setValue(m_value);
}

float CCControlSlider::getMinimumAllowedValue() { return m_minimumAllowedValue; }
void CCControlSlider::setMinimumAllowedValue(float value) { m_minimumAllowedValue = value; }
float CCControlSlider::getMaximumAllowedValue() { return m_maximumAllowedValue; }
void CCControlSlider::setMaximumAllowedValue(float value) { m_maximumAllowedValue = value; }

CCSprite* CCControlSlider::getThumbSprite() { return m_thumbSprite; }
void CCControlSlider::setThumbSprite(CCSprite* sprite) { replaceRetained(m_thumbSprite, sprite); }
CCSprite* CCControlSlider::getProgressSprite() { return m_progressSprite; }
void CCControlSlider::setProgressSprite(CCSprite* sprite) { replaceRetained(m_progressSprite, sprite); }
CCSprite* CCControlSlider::getBackgroundSprite() { return m_backgroundSprite; }
void CCControlSlider::setBackgroundSprite(CCSprite* sprite) { replaceRetained(m_backgroundSprite, sprite); }

void CCControlSlider::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_thumbSprite != NULL) {
        m_thumbSprite->setOpacity(enabled ? 255 : kDisabledThumbOpacity);
    }
}

// layout and geometry ----------------------------------------------------------------------

void CCControlSlider::needsLayout() {
    // Lets a call come in before all three sprites are set.
    if (m_thumbSprite == NULL || m_backgroundSprite == NULL || m_progressSprite == NULL) {
        return;
    }
    // With a range of 2 to 6, a value of 3 is 0.25 of the way, which puts the thumb at x 50 on a
    // track of 200.
    float percent = (m_value - m_minimumValue) / (m_maximumValue - m_minimumValue);
    CCPoint position = m_thumbSprite->getPosition();
    position.x = percent * trackWidth();
    m_thumbSprite->setPosition(position);

    // The progress bar shows the left part of its image up to the thumb. Its texture rectangle is
    // in the image's own points, which a stretched bar draws scaled: the bar ends at the thumb when
    // the rectangle is the thumb's distance divided by that scale.
    const float scaleX = m_progressSprite->getScaleX();
    // For a thumb at 50 and a bar scaled by 2, the rectangle is 25 wide and is drawn 50 wide. A
    // scale of zero or less gives an empty bar instead of a division by zero or a negative width.
    const float width = scaleX > 0 ? position.x / scaleX : 0;
    CCRect textureRect = m_progressSprite->getTextureRect();
    textureRect = CCRectMake(textureRect.origin.x, textureRect.origin.y, width, textureRect.size.height);
    m_progressSprite->setTextureRect(textureRect, m_progressSprite->isTextureRectRotated(), textureRect.size);
}

float CCControlSlider::trackWidth() const {
    if (m_backgroundSprite == NULL) {
        return 0;
    }
    // The width as drawn: a 300 point image scaled by 0.5 is a track of 150.
    return m_backgroundSprite->getContentSize().width * m_backgroundSprite->getScaleX();
}

// The bounding box is in the parent's space, so the touch is converted to that space too. The box
// is widened by half a thumb at each end, because the thumb's centre runs to the very ends of the
// track: with a 30 point thumb, 100 to 300 becomes 85 to 315.
bool CCControlSlider::isTouchInside(CCTouch* touch) {
    CCPoint location = touch->getLocation();
    if (getParent() != NULL) {
        location = getParent()->convertToNodeSpace(location);
    }
    CCRect rect = boundingBox();
    float thumbWidth = m_thumbSprite != NULL ? m_thumbSprite->getContentSize().width : 0;
    rect.size.width += thumbWidth;
    rect.origin.x -= thumbWidth / 2;
    return rect.containsPoint(location);
}

CCPoint CCControlSlider::locationFromTouch(CCTouch* touch) {
    CCPoint location = convertToNodeSpace(touch->getLocation());
    // A drag may run past the ends: on a track of 200, x -12 becomes 0 and 230 becomes 200.
    location.x = std::max(0.0f, std::min(location.x, trackWidth()));
    return location;
}

float CCControlSlider::valueForLocation(CCPoint location) {
    const float width = trackWidth();
    // At x 50 of 200 with a range of 2 to 6 this gives 3; an allowed minimum of 4 then raises it
    // to 4. The minimum is applied last, so it wins if the allowed bounds contradict each other.
    float percent = width > 0 ? location.x / width : 0;
    float value = m_minimumValue + percent * (m_maximumValue - m_minimumValue);
    value = std::min(value, m_maximumAllowedValue);
    value = std::max(value, m_minimumAllowedValue);
    return value;
}

// touches ----------------------------------------------------------------------------------

void CCControlSlider::sliderBegan(CCPoint location) {
    setSelected(true);
    m_thumbSprite->setColor(ccGRAY);
    setValue(valueForLocation(location));
}

void CCControlSlider::sliderMoved(CCPoint location) { setValue(valueForLocation(location)); }

// The argument is not used; the final value is read back from where the thumb stands. This comes
// before the selection is cleared, so the last ValueChanged is sent while the slider still counts
// as selected.
void CCControlSlider::sliderEnded(CCPoint location) {
    if (isSelected()) {
        setValue(valueForLocation(m_thumbSprite->getPosition()));
    }
    m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

bool CCControlSlider::ccTouchBegan(CCTouch* touch, CCEvent* pEvent) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) {
        return false;
    }
    sliderBegan(locationFromTouch(touch));
    return true;
}

// There is no inside test here: once claimed, a drag keeps steering the thumb even when the finger
// leaves the slider.
void CCControlSlider::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) { sliderMoved(locationFromTouch(pTouch)); }

void CCControlSlider::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) { sliderEnded(CCPointZero); }

NS_CC_EXT_END
