// The sprite-only actions.
#include "CCActionSprite.h"

#include <cstdio>

#include "CCActionFactory.h"
#include "sprite_nodes/CCSprite.h"

NS_CC_BEGIN

CCSprite* ccSpriteTargetOf(CCNode* pTarget, const char* actionName)
{
    CCSprite* pSprite = dynamic_cast<CCSprite*>(pTarget);
    if (pSprite == NULL)
    {
        fprintf(stderr, "Pel2d: %s needs a sprite; its target is not one, so it does nothing\n", actionName);
    }
    return pSprite;
}

// CCFlipX -----------------------------------------------------------------------------------------

CCFlipX* CCFlipX::create(bool x)
{
    return action_factory::createIf<CCFlipX>([&](CCFlipX* p) { return p->initWithFlipX(x); });
}

bool CCFlipX::initWithFlipX(bool x)
{
    m_bFlipX = x;
    return true;
}

void CCFlipX::update(float time)
{
    CC_UNUSED_PARAM(time);
    CCSprite* pSprite = ccSpriteTargetOf(m_pTarget, "CCFlipX");
    if (pSprite != NULL)
    {
        pSprite->setFlipX(m_bFlipX);
    }
}

CCFiniteTimeAction* CCFlipX::reverse()
{
    return CCFlipX::create(!m_bFlipX);
}

CCObject* CCFlipX::copyWithZone(CCZone* pZone)
{
    CCCopyScope<CCFlipX> scope(pZone);
    CCActionInstant::copyWithZone(pZone);
    scope.copy->initWithFlipX(m_bFlipX);
    return scope.copy;
}

// CCFlipY -----------------------------------------------------------------------------------------

CCFlipY* CCFlipY::create(bool y)
{
    return action_factory::createIf<CCFlipY>([&](CCFlipY* p) { return p->initWithFlipY(y); });
}

bool CCFlipY::initWithFlipY(bool y)
{
    m_bFlipY = y;
    return true;
}

void CCFlipY::update(float time)
{
    CC_UNUSED_PARAM(time);
    CCSprite* pSprite = ccSpriteTargetOf(m_pTarget, "CCFlipY");
    if (pSprite != NULL)
    {
        pSprite->setFlipY(m_bFlipY);
    }
}

CCFiniteTimeAction* CCFlipY::reverse()
{
    return CCFlipY::create(!m_bFlipY);
}

CCObject* CCFlipY::copyWithZone(CCZone* pZone)
{
    CCCopyScope<CCFlipY> scope(pZone);
    CCActionInstant::copyWithZone(pZone);
    scope.copy->initWithFlipY(m_bFlipY);
    return scope.copy;
}

NS_CC_END
