#ifndef PEL2D_CCACTIONSPRITE_H
#define PEL2D_CCACTIONSPRITE_H

// Actions that only make sense on a sprite: the horizontal and vertical flips and the animate
// action that shows the frames of an animation. Started on a node that is not a sprite they do
// nothing and say so on standard error.

#include <vector>

#include "CCActionInstant.h"
#include "CCActionInterval.h"

NS_CC_BEGIN

class CCAnimation;
class CCSprite;
class CCSpriteFrame;

/// Sets a sprite's horizontal flip.
class CC_DLL CCFlipX : public CCActionInstant {
public:
    CCFlipX() : m_bFlipX(false) {}

    static CCFlipX* create(bool x);
    bool initWithFlipX(bool x);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    /// The opposite flip.
    virtual CCFiniteTimeAction* reverse(void);

protected:
    bool m_bFlipX;
};

/// Sets a sprite's vertical flip.
class CC_DLL CCFlipY : public CCActionInstant {
public:
    CCFlipY() : m_bFlipY(false) {}

    static CCFlipY* create(bool y);
    bool initWithFlipY(bool y);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    /// The opposite flip.
    virtual CCFiniteTimeAction* reverse(void);

protected:
    bool m_bFlipY;
};

/// Shows the frames of an animation on a sprite, each from its share of the loop on, for the
/// animation's loop count. Several frames may pass in one update; the last one passed stays.
class CC_DLL CCAnimate : public CCActionInterval {
public:
    CCAnimate();
    /// Releases the animation and the saved frame.
    virtual ~CCAnimate();

    /// Null for a null animation.
    static CCAnimate* create(CCAnimation* pAnimation);
    /// Duration = the animation's duration times its loops; the frames' start shares are taken
    /// now, from their delay units.
    bool initWithAnimation(CCAnimation* pAnimation);

    CCAnimation* getAnimation() const { return m_pAnimation; }
    void setAnimation(CCAnimation* pAnimation);

    /// A copy with a copy of the animation.
    virtual CCObject* copyWithZone(CCZone* pZone);
    /// Remembers the sprite's frame when the animation restores it; a target that is not a
    /// sprite is said on standard error once, and the action then changes nothing.
    virtual void startWithTarget(CCNode* pTarget);
    /// Puts the remembered frame back when the animation restores it.
    virtual void stop(void);
    virtual void update(float t);
    /// The frames backwards with the same delay units, loops and restore flag.
    virtual CCActionInterval* reverse(void);

protected:
    CCAnimation* m_pAnimation;        // retained
    std::vector<float> m_splitTimes;  // where each frame begins, as a share of one loop
    int m_nNextFrame;                 // the first frame of this loop not shown yet
    CCSpriteFrame* m_pOrigFrame;      // retained
    unsigned int m_uExecutedLoops;
    CCSprite* m_pSprite;  // the target as a sprite; null when it is not one
};

/// The target as a sprite, or null after a line on standard error naming the action.
CCSprite* ccSpriteTargetOf(CCNode* pTarget, const char* actionName);

NS_CC_END

#endif  // PEL2D_CCACTIONSPRITE_H
