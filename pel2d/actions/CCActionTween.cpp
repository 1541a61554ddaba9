// The property tween.
#include "CCActionTween.h"

#include "CCActionFactory.h"
#include "base_nodes/CCNode.h"

// Drives one float between two bounds and passes it, with a key, to a target that implements the
// delegate. The action must be started before it is updated, because the delta is taken at start.
NS_CC_BEGIN

CCActionTween* CCActionTween::create(float aDuration, const char* key, float from, float to) {
    return action_factory::createIf<CCActionTween>(
        [&](CCActionTween* p) { return p->initWithDuration(aDuration, key, from, to); });
}

bool CCActionTween::initWithDuration(float aDuration, const char* key, float from, float to) {
    if (!CCActionInterval::initWithDuration(aDuration)) {
        return false;
    }
    // A std::string cannot be built from NULL, so a null key is stored as an empty one.
    m_strKey = key != NULL ? key : "";
    m_fTo = to;
    m_fFrom = from;
    return true;
}

CCObject* CCActionTween::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCActionTween> scope(pZone);
    CCActionInterval::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_strKey.c_str(), m_fFrom, m_fTo);
    return scope.copy;
}

void CCActionTween::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // From 100 to 300 the delta is 200, and update(0.25) then hands out 300 - 200 x 0.75 = 150.
    m_fDelta = m_fTo - m_fFrom;
}

void CCActionTween::update(float dt) {
    CCActionTweenDelegate* pDelegate = dynamic_cast<CCActionTweenDelegate*>(m_pTarget);
    if (pDelegate != NULL) {
        // computed from the end, so the last update hands exactly `to`
        pDelegate->updateTweenAction(m_fTo - m_fDelta * (1 - dt), m_strKey.c_str());
    }
}

CCActionInterval* CCActionTween::reverse() {
    return CCActionTween::create(m_fDuration, m_strKey.c_str(), m_fTo, m_fFrom);
}

NS_CC_END
