#ifndef PEL2D_EXTENSIONS_CCCONTROLSWITCH_H
#define PEL2D_EXTENSIONS_CCCONTROLSWITCH_H

// The on/off switch: an "on" image and an "off" image side by side with a thumb between them
// slide behind a mask that gives the switch its outline. A tap toggles it; a drag moves the
// strip with the finger and on release the switch settles on the side where the touch ended,
// sliding there in 0.2 s. Every change is sent as ValueChanged. CCControlSwitchSprite draws it:
// the strip is composed into an off-screen texture and drawn through a two-texture mask shader.

#include "CCControl.h"
#include "actions/CCActionTween.h"
#include "sprite_nodes/CCSprite.h"

NS_CC_BEGIN
class CCLabelTTF;
class CCTexture2D;
NS_CC_END

NS_CC_EXT_BEGIN

class CC_DLL CCControlSwitchSprite : public CCSprite, public CCActionTweenDelegate {
public:
    CCControlSwitchSprite();
    virtual ~CCControlSwitchSprite();

    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite,
                            CCLabelTTF* onLabel, CCLabelTTF* offLabel);
    /// The strip's offset, kept between the off and the on position; the strip is composed anew.
    void setSliderXPosition(float sliderXPosition);
    float getSliderXPosition() { return m_fSliderXPosition; }
    /// Composes the strip for the present offset (see the file's comment).
    void needsLayout();
    virtual void draw();

    /// Tween steps set the slider position (the key is not looked at).
    virtual void updateTweenAction(float value, const char* key);

    virtual float getOnPosition() { return m_fOnPosition; }
    virtual void setOnPosition(float value) { m_fOnPosition = value; }
    virtual float getOffPosition() { return m_fOffPosition; }
    virtual void setOffPosition(float value) { m_fOffPosition = value; }
    virtual CCTexture2D* getMaskTexture() { return m_pMaskTexture; }
    virtual void setMaskTexture(CCTexture2D* texture);
    virtual GLint getTextureLocation() { return m_uTextureLocation; }
    virtual void setTextureLocation(GLint location) { m_uTextureLocation = location; }
    virtual GLint getMaskLocation() { return m_uMaskLocation; }
    virtual void setMaskLocation(GLint location) { m_uMaskLocation = location; }
    virtual CCSprite* getOnSprite() { return m_pOnSprite; }
    virtual void setOnSprite(CCSprite* sprite);
    virtual CCSprite* getOffSprite() { return m_pOffSprite; }
    virtual void setOffSprite(CCSprite* sprite);
    virtual CCSprite* getThumbSprite() { return m_ThumbSprite; }
    virtual void setThumbSprite(CCSprite* sprite);
    virtual CCLabelTTF* getOnLabel() { return m_pOnLabel; }
    virtual void setOnLabel(CCLabelTTF* label);
    virtual CCLabelTTF* getOffLabel() { return m_pOffLabel; }
    virtual void setOffLabel(CCLabelTTF* label);

protected:
    float m_fSliderXPosition;
    float m_fOnPosition;
    float m_fOffPosition;
    CCTexture2D* m_pMaskTexture;
    GLint m_uTextureLocation;
    GLint m_uMaskLocation;
    CCSprite* m_pOnSprite;
    CCSprite* m_pOffSprite;
    CCSprite* m_ThumbSprite;
    CCLabelTTF* m_pOnLabel;
    CCLabelTTF* m_pOffLabel;
};

class CC_DLL CCControlSwitch : public CCControl {
public:
    CCControlSwitch();
    virtual ~CCControlSwitch();

    static CCControlSwitch* create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                   CCSprite* thumbSprite);
    static CCControlSwitch* create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite,
                                   CCLabelTTF* onLabel, CCLabelTTF* offLabel);

    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite,
                            CCLabelTTF* onLabel, CCLabelTTF* offLabel);

    /// Not animated.
    void setOn(bool isOn);
    /// Stores the flag, moves the strip (sliding for 0.2 s when animated) and sends ValueChanged.
    void setOn(bool isOn, bool animated);
    bool isOn() { return m_bOn; }
    bool hasMoved() { return m_bMoved; }
    /// Only the flag and the dimming (opacity 128 while disabled); the state is left alone.
    virtual void setEnabled(bool enabled);

    CCPoint locationFromTouch(CCTouch* touch);
    CCControlSwitchSprite* getSwitchSprite() { return m_pSwitchSprite; }

    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent);

protected:
    CCControlSwitchSprite* m_pSwitchSprite;
    float m_fInitialTouchXPosition;
    bool m_bMoved;
    bool m_bOn;
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCCONTROLSWITCH_H
