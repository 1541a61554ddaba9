#ifndef PEL2D_CCACTIONSPRITE_H
#define PEL2D_CCACTIONSPRITE_H

// Actions that only make sense on a sprite: the horizontal and vertical flips. Started on a node
// that is not a sprite they do nothing and say so on standard error.

#include "CCActionInstant.h"

NS_CC_BEGIN

class CCSprite;

/// Sets a sprite's horizontal flip.
class CC_DLL CCFlipX : public CCActionInstant
{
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
class CC_DLL CCFlipY : public CCActionInstant
{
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

/// The target as a sprite, or null after a line on standard error naming the action.
CCSprite* ccSpriteTargetOf(CCNode* pTarget, const char* actionName);

NS_CC_END

#endif // PEL2D_CCACTIONSPRITE_H
