// The commit slider: the horizontal slider with release events.
#include "CCMyControlSlider.h"

#include "sprite_nodes/CCSprite.h"

using namespace pel2d;
using namespace pel2d::extension;

CCMyControlSlider::~CCMyControlSlider() = default;

CCMyControlSlider* CCMyControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile)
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

CCMyControlSlider* CCMyControlSlider::create(CCSprite* backgroundSprite, CCSprite* progressSprite,
                                             CCSprite* thumbSprite)
{
    CCMyControlSlider* slider = new CCMyControlSlider();
    if (!slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite))
    {
        delete slider;
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

void CCMyControlSlider::ccTouchEnded(CCTouch* touch, CCEvent* event)
{
    CCControlSlider::ccTouchEnded(touch, event);
    sendActionsForControlEvents(isTouchInside(touch) ? CCControlEventTouchUpInside : CCControlEventTouchUpOutside);
}
