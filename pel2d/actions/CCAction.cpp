// The action base class.
#include "CCAction.h"

#include "cocoa/CCString.h"

NS_CC_BEGIN

CCAction::CCAction()
    : m_pOriginalTarget(NULL)
    , m_pTarget(NULL)
    , m_nTag(kCCActionTagInvalid)
{
}

CCAction::~CCAction()
{
}

CCAction* CCAction::create()
{
    CCAction* pRet = new CCAction();
    pRet->autorelease();
    return pRet;
}

const char* CCAction::description()
{
    return CCString::createWithFormat("<CCAction | Tag = %d>", m_nTag)->getCString();
}

CCObject* CCAction::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCAction* pRet = NULL;
    if (pZone != NULL && pZone->m_pCopyObject != NULL)
    {
        pRet = static_cast<CCAction*>(pZone->m_pCopyObject);
    }
    else
    {
        pRet = new CCAction();
        pNewZone = new CCZone(pRet);
    }
    pRet->m_nTag = m_nTag;
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

void CCAction::startWithTarget(CCNode* aTarget)
{
    m_pOriginalTarget = m_pTarget = aTarget;
}

void CCAction::stop()
{
    m_pTarget = NULL;
}

bool CCAction::isDone()
{
    return true;
}

void CCAction::step(float dt)
{
    CC_UNUSED_PARAM(dt);
}

void CCAction::update(float time)
{
    CC_UNUSED_PARAM(time);
}

NS_CC_END
