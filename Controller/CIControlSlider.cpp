// The vertical slider: layout of the thumb along y, and touches.
#include "CIControlSlider.h"

#include <algorithm>

#include "CCControlUtils.h"
#include "CISliderFactory.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;
using namespace pel2d::extension;

// Builds a vertical slider from three sprites and turns touches into values. A touch goes through
// locationFromTouch, which keeps y on the track, then valueForLocation, which maps y to a value in
// the allowed range, and ends in setValue. needsLayout goes the other way and places the thumb
// from m_value. Both directions take the background's content height as the full travel, so they
// must change together.
CIControlSlider* CIControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile) {
    return ciSliderFromFiles<CIControlSlider>(bgFile, progressFile, thumbFile);
}

CIControlSlider* CIControlSlider::create(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite) {
    return ciSliderFromSprites<CIControlSlider>(backgroundSprite, progressSprite, thumbSprite);
}

bool CIControlSlider::initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite) {
    // the control's own set-up, not the horizontal slider's layout
    if (!CCControl::init() || backgroundSprite == nullptr || progressSprite == nullptr || thumbSprite == nullptr) {
        return false;
    }
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);

    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);

    // Measured before the sprites are placed: with both centred on one point, a 20x200 track and a
    // 40x30 thumb give 40x200.
    CCRect maxRect = CCControlUtils::CCRectUnion(backgroundSprite->boundingBox(), thumbSprite->boundingBox());
    setContentSize(maxRect.size);
    const CCSize& size = getContentSize();

    m_backgroundSprite->setAnchorPoint(ccp(0.5f, 0.5f));
    m_backgroundSprite->setPosition(ccp(size.width / 2, size.height / 2));
    addChild(m_backgroundSprite);

    m_progressSprite->setAnchorPoint(ccp(0.5f, 0.0f));
    m_progressSprite->setPosition(ccp(size.width / 2, 0));
    addChild(m_progressSprite);

    m_thumbSprite->setPosition(ccp(size.width / 2, 0));
    // The three share one z order, so the order of adding draws the thumb on top.
    addChild(m_thumbSprite);

    m_minimumValue = 0;
    m_maximumValue = 1;
    // The range must be set by now, because needsLayout divides by its width.
    setValue(m_minimumValue);
    return true;
}

void CIControlSlider::needsLayout() {
    if (m_thumbSprite == nullptr || m_backgroundSprite == nullptr || m_progressSprite == nullptr) {
        return;
    }
    // In a range of 0..1 on a track 200 high, the value 0.25 puts the thumb at y = 50.
    float percent = (m_value - m_minimumValue) / (m_maximumValue - m_minimumValue);
    CCPoint position = m_thumbSprite->getPosition();
    position.y = percent * m_backgroundSprite->getContentSize().height;
    m_thumbSprite->setPosition(position);
}

bool CIControlSlider::isTouchInside(CCTouch* touch) {
    CCPoint location = touch->getLocation();
    if (getParent() != nullptr) {
        location = getParent()->convertToNodeSpace(location);
    }
    // The bounding box is in the parent's space, hence the conversion above. A thumb 30 high adds
    // 15 at each end, where half of it hangs over the track.
    CCRect rect = boundingBox();
    float thumbHeight = m_thumbSprite != nullptr ? m_thumbSprite->getContentSize().height : 0;
    rect.origin.y -= thumbHeight / 2;
    rect.size.height += thumbHeight;
    return rect.containsPoint(location);
}

CCPoint CIControlSlider::locationFromTouch(CCTouch* touch) {
    CCPoint location = convertToNodeSpace(touch->getLocation());
    float height = m_backgroundSprite != nullptr ? m_backgroundSprite->getContentSize().height : 0;
    location.y = std::max(0.0f, std::min(location.y, height));
    return location;
}

float CIControlSlider::valueForLocation(CCPoint location) {
    float height = m_backgroundSprite->getContentSize().height;
    float value = m_minimumValue + (m_maximumValue - m_minimumValue) * (location.y / height);
    // With a range of 0..1, y = 150 on a track of 200 gives 0.75; an allowed maximum of 0.5 cuts
    // that to 0.5.
    value = std::min(value, m_maximumAllowedValue);
    value = std::max(value, m_minimumAllowedValue);
    return value;
}

// touches --------------------------------------------------------------------------------------

void CIControlSlider::sliderBegan(CCPoint location) {
    setSelected(true);
    m_thumbSprite->setColor(ccGRAY);
    setValue(valueForLocation(location));
}

void CIControlSlider::sliderMoved(CCPoint location) { setValue(valueForLocation(location)); }

void CIControlSlider::sliderEnded(CCPoint) {
    if (isSelected()) {
        // The point passed in is ignored: the final value is read back from where the thumb
        // stands.
        setValue(valueForLocation(m_thumbSprite->getPosition()));
    }
    m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

bool CIControlSlider::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (m_thumbSprite == nullptr || m_backgroundSprite == nullptr || !isTouchInside(touch) || !isEnabled() ||
        !isVisible()) {
        return false;
    }
    sliderBegan(locationFromTouch(touch));
    return true;
}

void CIControlSlider::ccTouchMoved(CCTouch* touch, CCEvent*) { sliderMoved(locationFromTouch(touch)); }

void CIControlSlider::ccTouchEnded(CCTouch*, CCEvent*) { sliderEnded(CCPointZero); }
