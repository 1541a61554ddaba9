// The horizontal slider that also reports the release: after the slider's own handling of the
// end of a touch it sends TouchUpInside (released over the slider) or TouchUpOutside. Bars and
// panels preview on ValueChanged and commit once on either release event.
#ifndef PELORIN_CONTROLLER_CCMYCONTROLSLIDER_H
#define PELORIN_CONTROLLER_CCMYCONTROLSLIDER_H

#include "CCControlSlider.h"

class CCMyControlSlider : public pel2d::extension::CCControlSlider {
public:
    virtual ~CCMyControlSlider();

    /// The three sprites from image files; null when one cannot be loaded.
    static CCMyControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    /// An autoreleased slider over the three sprites.
    static CCMyControlSlider* create(pel2d::CCSprite* backgroundSprite, pel2d::CCSprite* progressSprite,
                                     pel2d::CCSprite* thumbSprite);

    /// The slider's release (the value from the thumb, ValueChanged), then one release event.
    virtual void ccTouchEnded(pel2d::CCTouch* touch, pel2d::CCEvent* event);
};

#endif  // PELORIN_CONTROLLER_CCMYCONTROLSLIDER_H
