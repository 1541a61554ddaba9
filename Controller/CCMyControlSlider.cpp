// The commit slider: the horizontal slider with release events.
#include "CCMyControlSlider.h"

#include "CISliderFactory.h"

using namespace pel2d;
using namespace pel2d::extension;

// Extends the horizontal slider with an event for the end of a touch; both create overloads leave
// construction to the slider factory templates.
CCMyControlSlider::~CCMyControlSlider() = default;

CCMyControlSlider* CCMyControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile) {
    return ciSliderFromFiles<CCMyControlSlider>(bgFile, progressFile, thumbFile);
}

CCMyControlSlider* CCMyControlSlider::create(CCSprite* backgroundSprite, CCSprite* progressSprite,
                                             CCSprite* thumbSprite) {
    return ciSliderFromSprites<CCMyControlSlider>(backgroundSprite, progressSprite, thumbSprite);
}

void CCMyControlSlider::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    // The base goes first, so the value is settled before a listener commits it on the release
    // event.
    CCControlSlider::ccTouchEnded(touch, event);
    sendActionsForControlEvents(isTouchInside(touch) ? CCControlEventTouchUpInside : CCControlEventTouchUpOutside);
}
