#ifndef PEL2D_EXTENSIONS_CCCONTROLSLIDER_H
#define PEL2D_EXTENSIONS_CCCONTROLSLIDER_H

// The horizontal slider: a background track, a progress bar that grows from the left edge to the
// thumb, and a thumb. Its value lies between a minimum and a maximum; touches reach only the
// narrower allowed range. Every change of the value, from a touch or from code, is sent as
// ValueChanged.

#include "CCControl.h"

NS_CC_BEGIN
class CCSprite;
NS_CC_END

NS_CC_EXT_BEGIN

class CC_DLL CCControlSlider : public CCControl {
public:
    CCControlSlider();
    virtual ~CCControlSlider();

    /// Three sprites from the image files.
    static CCControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    static CCControlSlider* create(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite);

    /// Range 0..1 and value 0; the allowed range stays 0..0 until setMinimumValue and
    /// setMaximumValue are called.
    virtual bool initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite);

    virtual float getValue();
    /// Clamped into minimum..maximum, laid out, and ValueChanged sent even when unchanged.
    virtual void setValue(float value);
    virtual float getMinimumValue();
    /// Minimum and minimum allowed; a maximum not above it becomes it + 1; the value is set again.
    virtual void setMinimumValue(float value);
    virtual float getMaximumValue();
    /// Maximum and maximum allowed; a minimum not below it becomes it - 1; the value is set again.
    virtual void setMaximumValue(float value);
    virtual float getMinimumAllowedValue();
    virtual void setMinimumAllowedValue(float value);
    virtual float getMaximumAllowedValue();
    virtual void setMaximumAllowedValue(float value);

    virtual CCSprite* getThumbSprite();
    virtual void setThumbSprite(CCSprite* sprite);
    virtual CCSprite* getProgressSprite();
    virtual void setProgressSprite(CCSprite* sprite);
    virtual CCSprite* getBackgroundSprite();
    virtual void setBackgroundSprite(CCSprite* sprite);

    /// Also dims the thumb (opacity 128) while disabled.
    virtual void setEnabled(bool enabled);
    virtual void needsLayout();
    /// The bounding box widened by half the thumb's width on either side.
    virtual bool isTouchInside(CCTouch* touch);

    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);

    /// The touch in the slider's space, x clamped to the track.
    CCPoint locationFromTouch(CCTouch* touch);
    /// The value at a point of the track, clamped into the allowed range.
    float valueForLocation(CCPoint location);
    /// The track's length in the slider's space: the background as it is drawn, its width times
    /// its horizontal scale (a bar stretches its track by scaling the image).
    float trackWidth() const;

protected:
    void sliderBegan(CCPoint location);
    void sliderMoved(CCPoint location);
    void sliderEnded(CCPoint location);

    float m_value;
    float m_minimumValue;
    float m_maximumValue;
    float m_minimumAllowedValue;
    float m_maximumAllowedValue;
    CCSprite* m_thumbSprite;
    CCSprite* m_progressSprite;
    CCSprite* m_backgroundSprite;
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCCONTROLSLIDER_H
