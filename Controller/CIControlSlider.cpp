// The vertical slider: value rules, thumb layout and touches.
#include "CIControlSlider.h"

#include <algorithm>

#include "CCControlUtils.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

const GLubyte kDisabledThumbOpacity = 128;

void replaceRetained(CCSprite*& slot, CCSprite* sprite)
{
    if (slot == sprite)
    {
        return;
    }
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(slot);
    slot = sprite;
}

} // namespace

CIControlSlider::CIControlSlider()
    : m_value(0)
    , m_minimumValue(0)
    , m_maximumValue(0)
    , m_minimumAllowedValue(0)
    , m_maximumAllowedValue(0)
    , m_thumbSprite(nullptr)
    , m_progressSprite(nullptr)
    , m_backgroundSprite(nullptr)
{
}

CIControlSlider::~CIControlSlider()
{
    CC_SAFE_RELEASE(m_thumbSprite);
    CC_SAFE_RELEASE(m_progressSprite);
    CC_SAFE_RELEASE(m_backgroundSprite);
}

CIControlSlider* CIControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile)
{
    CCSprite* background = CCSprite::create(bgFile);
    CCSprite* progress = CCSprite::create(progressFile);
    CCSprite* thumb = CCSprite::create(thumbFile);
    if (background == nullptr || progress == nullptr || thumb == nullptr)
    {
        return nullptr;
    }
    return create(background, progress, thumb);
}

CIControlSlider* CIControlSlider::create(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite)
{
    CIControlSlider* slider = new CIControlSlider();
    if (!slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite))
    {
        delete slider;
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

bool CIControlSlider::initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite)
{
    if (!CCControl::init() || backgroundSprite == nullptr || progressSprite == nullptr || thumbSprite == nullptr)
    {
        return false;
    }
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);

    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);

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
    addChild(m_thumbSprite);

    m_minimumValue = 0;
    m_maximumValue = 1;
    setValue(m_minimumValue);
    return true;
}

// values ---------------------------------------------------------------------------------------

float CIControlSlider::getValue() { return m_value; }

void CIControlSlider::setValue(float value)
{
    m_value = std::min(std::max(value, m_minimumValue), m_maximumValue);
    needsLayout();
    sendActionsForControlEvents(CCControlEventValueChanged);
}

float CIControlSlider::getMinimumValue() { return m_minimumValue; }

void CIControlSlider::setMinimumValue(float value)
{
    m_minimumValue = value;
    m_minimumAllowedValue = value;
    if (m_minimumValue >= m_maximumValue)
    {
        m_maximumValue = m_minimumValue + 1;
    }
    setValue(m_value);
}

float CIControlSlider::getMaximumValue() { return m_maximumValue; }

void CIControlSlider::setMaximumValue(float value)
{
    m_maximumValue = value;
    m_maximumAllowedValue = value;
    if (m_maximumValue <= m_minimumValue)
    {
        m_minimumValue = m_maximumValue - 1;
    }
    setValue(m_value);
}

float CIControlSlider::getMinimumAllowedValue() { return m_minimumAllowedValue; }
void CIControlSlider::setMinimumAllowedValue(float value) { m_minimumAllowedValue = value; }
float CIControlSlider::getMaximumAllowedValue() { return m_maximumAllowedValue; }
void CIControlSlider::setMaximumAllowedValue(float value) { m_maximumAllowedValue = value; }

CCSprite* CIControlSlider::getThumbSprite() { return m_thumbSprite; }
void CIControlSlider::setThumbSprite(CCSprite* sprite) { replaceRetained(m_thumbSprite, sprite); }
CCSprite* CIControlSlider::getProgressSprite() { return m_progressSprite; }
void CIControlSlider::setProgressSprite(CCSprite* sprite) { replaceRetained(m_progressSprite, sprite); }
CCSprite* CIControlSlider::getBackgroundSprite() { return m_backgroundSprite; }
void CIControlSlider::setBackgroundSprite(CCSprite* sprite) { replaceRetained(m_backgroundSprite, sprite); }

void CIControlSlider::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    if (m_thumbSprite != nullptr)
    {
        m_thumbSprite->setOpacity(enabled ? 255 : kDisabledThumbOpacity);
    }
}

// layout and geometry --------------------------------------------------------------------------

void CIControlSlider::needsLayout()
{
    if (m_thumbSprite == nullptr || m_backgroundSprite == nullptr || m_progressSprite == nullptr)
    {
        return;
    }
    float percent = (m_value - m_minimumValue) / (m_maximumValue - m_minimumValue);
    CCPoint position = m_thumbSprite->getPosition();
    position.y = percent * m_backgroundSprite->getContentSize().height;
    m_thumbSprite->setPosition(position);
}

bool CIControlSlider::isTouchInside(CCTouch* touch)
{
    CCPoint location = touch->getLocation();
    if (getParent() != nullptr)
    {
        location = getParent()->convertToNodeSpace(location);
    }
    CCRect rect = boundingBox();
    float thumbHeight = m_thumbSprite != nullptr ? m_thumbSprite->getContentSize().height : 0;
    rect.origin.y -= thumbHeight / 2;
    rect.size.height += thumbHeight;
    return rect.containsPoint(location);
}

CCPoint CIControlSlider::locationFromTouch(CCTouch* touch)
{
    CCPoint location = convertToNodeSpace(touch->getLocation());
    float height = m_backgroundSprite != nullptr ? m_backgroundSprite->getContentSize().height : 0;
    location.y = std::max(0.0f, std::min(location.y, height));
    return location;
}

float CIControlSlider::valueForLocation(CCPoint location)
{
    float height = m_backgroundSprite->getContentSize().height;
    float value = m_minimumValue + (m_maximumValue - m_minimumValue) * (location.y / height);
    value = std::min(value, m_maximumAllowedValue);
    value = std::max(value, m_minimumAllowedValue);
    return value;
}

// touches --------------------------------------------------------------------------------------

void CIControlSlider::sliderBegan(CCPoint location)
{
    setSelected(true);
    m_thumbSprite->setColor(ccGRAY);
    setValue(valueForLocation(location));
}

void CIControlSlider::sliderMoved(CCPoint location)
{
    setValue(valueForLocation(location));
}

void CIControlSlider::sliderEnded(CCPoint)
{
    if (isSelected())
    {
        setValue(valueForLocation(m_thumbSprite->getPosition()));
    }
    m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

bool CIControlSlider::ccTouchBegan(CCTouch* touch, CCEvent*)
{
    if (m_thumbSprite == nullptr || m_backgroundSprite == nullptr || !isTouchInside(touch) || !isEnabled()
        || !isVisible())
    {
        return false;
    }
    sliderBegan(locationFromTouch(touch));
    return true;
}

void CIControlSlider::ccTouchMoved(CCTouch* touch, CCEvent*)
{
    sliderMoved(locationFromTouch(touch));
}

void CIControlSlider::ccTouchEnded(CCTouch*, CCEvent*)
{
    sliderEnded(CCPointZero);
}
