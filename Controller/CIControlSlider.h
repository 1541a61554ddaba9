// The vertical slider: a background track, a fixed progress image anchored at its bottom and a
// thumb that moves along y; a value between a minimum and a maximum, and a narrower allowed range
// that limits what touches can reach. Every change of the value, from a touch or from code, is
// reported as ValueChanged. The colour wheel uses it as its brightness slider.
#ifndef PELORIN_CONTROLLER_CICONTROLSLIDER_H
#define PELORIN_CONTROLLER_CICONTROLSLIDER_H

#include "CCControl.h"
#include "sprite_nodes/CCSprite.h"

class CIControlSlider : public pel2d::extension::CCControl
{
public:
    CIControlSlider();
    /// Releases the three sprites.
    virtual ~CIControlSlider();

    /// The three sprites from image files; null when one cannot be loaded.
    static CIControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    /// An autoreleased slider over the three sprites.
    static CIControlSlider* create(pel2d::CCSprite* backgroundSprite, pel2d::CCSprite* progressSprite,
                                   pel2d::CCSprite* thumbSprite);

    virtual float getValue();
    /// Clamped into minimum..maximum, stored and laid out; ValueChanged is sent every time.
    virtual void setValue(float value);
    virtual float getMinimumValue();
    /// Also the minimum allowed value; a minimum not below the maximum pushes the maximum to
    /// minimum + 1. Then the value is set again.
    virtual void setMinimumValue(float value);
    virtual float getMaximumValue();
    /// Also the maximum allowed value; a maximum not above the minimum pulls the minimum to
    /// maximum - 1. Then the value is set again.
    virtual void setMaximumValue(float value);
    virtual float getMinimumAllowedValue();
    virtual void setMinimumAllowedValue(float value);
    virtual float getMaximumAllowedValue();
    virtual void setMaximumAllowedValue(float value);
    virtual pel2d::CCSprite* getThumbSprite();
    virtual void setThumbSprite(pel2d::CCSprite* sprite);
    virtual pel2d::CCSprite* getProgressSprite();
    virtual void setProgressSprite(pel2d::CCSprite* sprite);
    virtual pel2d::CCSprite* getBackgroundSprite();
    virtual void setBackgroundSprite(pel2d::CCSprite* sprite);
    /// Control init, touches on, the sprites retained and laid out on a content size that holds
    /// background and thumb; range 0..1 and value 0. The allowed range stays 0..0 until
    /// setMinimumValue and setMaximumValue are called.
    virtual bool initWithSprites(pel2d::CCSprite* backgroundSprite, pel2d::CCSprite* progressSprite,
                                 pel2d::CCSprite* thumbSprite);

    /// The thumb is half transparent while disabled.
    virtual void setEnabled(bool enabled);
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

    float m_value;
    float m_minimumValue;
    float m_maximumValue;
    float m_minimumAllowedValue;
    float m_maximumAllowedValue;
    pel2d::CCSprite* m_thumbSprite;
    pel2d::CCSprite* m_progressSprite;
    pel2d::CCSprite* m_backgroundSprite;
};

#endif // PELORIN_CONTROLLER_CICONTROLSLIDER_H
