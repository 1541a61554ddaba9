// Target-and-action records of the controls.
#include "CCInvocation.h"

// Holds a target, a member function and an event bit, fixed at construction, and replays them as
// one call through invoke.
NS_CC_EXT_BEGIN

CCInvocation* CCInvocation::create(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent) {
    CCInvocation* invocation = new CCInvocation(target, action, controlEvent);
    invocation->autorelease();
    return invocation;
}

CCInvocation::CCInvocation(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent)
    : m_target(target), m_action(action), m_controlEvent(controlEvent) {}

SEL_CCControlHandler CCInvocation::getAction() { return m_action; }

CCObject* CCInvocation::getTarget() { return m_target.get(); }

CCControlEvent CCInvocation::getControlEvent() { return m_controlEvent; }

void CCInvocation::invoke(CCObject* sender) {
    // The weak reference is read once, so the pointer tested is the one called; the stored event
    // bit is passed on unchanged.
    CCObject* target = m_target.get();
    if (target != NULL && m_action != NULL) {
        (target->*m_action)(sender, m_controlEvent);
    }
}

NS_CC_EXT_END
