// The grid hooks of a node's visit. The grid effects draw through them; a plain grid draws
// nothing of its own.
#include "CCGrid.h"

#include "CCDirector.h"

NS_CC_BEGIN

CCGridBase::CCGridBase()
    : m_bActive(false)
{
}

CCGridBase::~CCGridBase(void)
{
}

void CCGridBase::setActive(bool bActive)
{
    m_bActive = bActive;
    if (!bActive)
    {
        // undo the grid's own projection
        CCDirector* pDirector = CCDirector::sharedDirector();
        pDirector->setProjection(pDirector->getProjection());
    }
}

void CCGridBase::beforeDraw(void)
{
}

void CCGridBase::afterDraw(CCNode* pTarget)
{
    CC_UNUSED_PARAM(pTarget);
}

NS_CC_END
