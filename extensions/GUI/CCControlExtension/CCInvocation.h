#ifndef PEL2D_EXTENSIONS_CCINVOCATION_H
#define PEL2D_EXTENSIONS_CCINVOCATION_H

// One target-and-action record of a control: a member function of the target's class, called
// with the sending control and the event bit it was registered for. The target is held weakly:
// a record whose target has been destroyed calls nothing.

#include "ExtensionMacros.h"
#include "cocoa/CCObject.h"
#include "cocoa/CCWeakReference.h"

NS_CC_EXT_BEGIN

/// A control event bit set (see CCControl.h).
typedef unsigned int CCControlEvent;

/// The action of a target: (sender, the single event bit).
typedef void (CCObject::*SEL_CCControlHandler)(CCObject* sender, CCControlEvent controlEvent);

#define cccontrol_selector(_SELECTOR) (::pel2d::extension::SEL_CCControlHandler)(&_SELECTOR)

class CC_DLL CCInvocation : public CCObject {
public:
    /// An autoreleased record.
    static CCInvocation* create(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);
    CCInvocation(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);

    virtual SEL_CCControlHandler getAction();
    /// The target, or null once it has been destroyed.
    virtual CCObject* getTarget();
    virtual CCControlEvent getControlEvent();

    /// Calls the action on the target with the sender and the stored event; nothing when the
    /// target or the action is missing (a destroyed target counts as missing).
    void invoke(CCObject* sender);

    /// A target was given and has been destroyed since.
    bool isTargetGone() const { return m_target.expired(); }

private:
    CCWeakPtr<CCObject> m_target;
    SEL_CCControlHandler m_action;
    CCControlEvent m_controlEvent;
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCINVOCATION_H
