// The vertical slider: a background track, a fixed progress image anchored at its bottom and a
// thumb that moves along y. It keeps the horizontal slider's value rules (a value between a
// minimum and a maximum, a narrower allowed range for touches, ValueChanged on every change from
// a touch or from code, the sprites it retains, the half-transparent thumb while disabled) and
// replaces its layout and its touches. The colour picker uses it as its brightness slider.
#ifndef PELORIN_CONTROLLER_CICONTROLSLIDER_H
#define PELORIN_CONTROLLER_CICONTROLSLIDER_H

#include "CCControlSlider.h"

class CIControlSlider : public pel2d::extension::CCControlSlider {
public:
    /// The three sprites from image files; null when one cannot be loaded.
    static CIControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    /// An autoreleased slider over the three sprites.
    static CIControlSlider* create(pel2d::CCSprite* backgroundSprite, pel2d::CCSprite* progressSprite,
                                   pel2d::CCSprite* thumbSprite);

    /// Control init, touches on, the sprites retained and stacked on a content size that holds
    /// background and thumb (progress anchored at the bottom centre, thumb at the bottom); range
    /// 0..1 and value 0. The allowed range stays 0..0 until setMinimumValue and setMaximumValue
    /// are called.
    virtual bool initWithSprites(pel2d::CCSprite* backgroundSprite, pel2d::CCSprite* progressSprite,
                                 pel2d::CCSprite* thumbSprite);

    /// The thumb's y from the value; the progress image does not change.
    virtual void needsLayout();
    /// In the bounding box widened by half the thumb's height below and above.
    virtual bool isTouchInside(pel2d::CCTouch* touch);

    virtual bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchMoved(pel2d::CCTouch* touch, pel2d::CCEvent* event);
    virtual void ccTouchEnded(pel2d::CCTouch* touch, pel2d::CCEvent* event);

    /// The touch in the slider's space with y clamped into the background's height.
    pel2d::CCPoint locationFromTouch(pel2d::CCTouch* touch);
    /// The value at a point of the slider's space, clamped into the allowed range.
    float valueForLocation(pel2d::CCPoint location);

protected:
    void sliderBegan(pel2d::CCPoint location);
    void sliderMoved(pel2d::CCPoint location);
    void sliderEnded(pel2d::CCPoint location);
};

#endif  // PELORIN_CONTROLLER_CICONTROLSLIDER_H
