// The control base: flags and state, the dispatch table of target-and-action records, and the
// touch helpers every control uses.
#include "CCControl.h"

#include "CCDirector.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

// Keeps a control's flags and, per event bit, a list of callback records, and walks those lists
// when a subclass reports an event. Subscribing, unsubscribing and sending all fetch the list
// through the same lookup, which creates it on demand, and prune records of destroyed targets
// before using it. Sending works on a copy of the list and holds a reference to the control, so
// callbacks may change subscriptions or let go of the control. The flag setters end in a virtual
// layout hook that is empty here.
NS_CC_EXT_BEGIN

namespace {

const int kControlDefaultTouchPriority = 1;

// Drops the records whose target has been destroyed, so that none is ever called and lists of
// long-lived controls do not grow with dead subscribers.
void dropGoneTargets(CCArray* list) {
    // Walks from the end because a removal shifts later records down. With three records and the
    // middle one gone, i = 2 removes index 1 and the old index 2, already checked, moves into its
    // place. Testing i rather than i - 1 keeps the unsigned counter from wrapping on an empty
    // list.
    for (unsigned int i = list->count(); i > 0; --i) {
        CCInvocation* invocation = static_cast<CCInvocation*>(list->objectAtIndex(i - 1));
        if (invocation->isTargetGone()) {
            list->removeObjectAtIndex(i - 1);
        }
    }
}

}  // namespace

CCControl* CCControl::create() {
    CCControl* control = new CCControl();
    if (control->init()) {
        control->autorelease();
        return control;
    }
    delete control;
    return NULL;
}

CCControl::CCControl()
    : m_eState(CCControlStateNormal),
      m_bEnabled(false),
      m_bSelected(false),
      m_bHighlighted(false),
      m_bIsOpacityModifyRGB(false),
      m_pDispatchTable(NULL) {}

CCControl::~CCControl() { CC_SAFE_RELEASE(m_pDispatchTable); }

bool CCControl::init() {
    if (!CCLayerRGBA::init()) {
        return false;
    }
    m_eState = CCControlStateNormal;
    // These setters are virtual and reach needsLayout, so a subclass's overrides can run here
    // before its own init has built its parts.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    setTouchPriority(kControlDefaultTouchPriority);
    // A repeated init starts with an empty table, dropping earlier subscriptions.
    CC_SAFE_RELEASE(m_pDispatchTable);
    m_pDispatchTable = new CCDictionary();
    return true;
}

void CCControl::onEnter() { CCLayerRGBA::onEnter(); }

void CCControl::onExit() { CCLayerRGBA::onExit(); }

void CCControl::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

void CCControl::setOpacityModifyRGB(bool bOpacityModifyRGB) {
    m_bIsOpacityModifyRGB = bOpacityModifyRGB;
    CCObject* child = NULL;
    // Reaches only the direct children present now; those without the colour protocol are skipped.
    CCARRAY_FOREACH(getChildren(), child) {
        CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child);
        if (rgba != NULL) {
            rgba->setOpacityModifyRGB(bOpacityModifyRGB);
        }
    }
}

bool CCControl::isOpacityModifyRGB() { return m_bIsOpacityModifyRGB; }

CCControlState CCControl::getState() const { return m_eState; }

void CCControl::setEnabled(bool bEnabled) {
    m_bEnabled = bEnabled;
    m_eState = bEnabled ? CCControlStateNormal : CCControlStateDisabled;
    needsLayout();
}

bool CCControl::isEnabled() { return m_bEnabled; }

void CCControl::setSelected(bool bSelected) {
    // Only the flag changes; m_eState stays as it was, unlike in setEnabled.
    m_bSelected = bSelected;
    needsLayout();
}

bool CCControl::isSelected() { return m_bSelected; }

void CCControl::setHighlighted(bool bHighlighted) {
    m_bHighlighted = bHighlighted;
    needsLayout();
}

bool CCControl::isHighlighted() { return m_bHighlighted; }

void CCControl::needsLayout() {}

CCArray* CCControl::dispatchListForControlEvent(CCControlEvent controlEvent) {
    if (m_pDispatchTable == NULL) {
        m_pDispatchTable = new CCDictionary();
    }
    // The key is the bit's value, not its index: touch-up-inside is stored under 32, not 5. Pass a
    // single bit, since a combined mask such as 33 would get a list of its own that sending never
    // visits.
    CCArray* list = static_cast<CCArray*>(m_pDispatchTable->objectForKey(static_cast<long>(controlEvent)));
    if (list == NULL) {
        list = CCArray::createWithCapacity(1);
        m_pDispatchTable->setObject(list, static_cast<long>(controlEvent));
    }
    return list;
}

void CCControl::sendActionsForControlEvents(CCControlEvent controlEvents) {
    // A callee may release the last reference to this control; it stays alive until the walk
    // is over.
    retain();
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        CCControlEvent bit = 1u << i;
        if ((controlEvents & bit) == 0) {
            continue;
        }
        // Each list is copied only when its bit is reached, so a record that a callback adds for a
        // higher bit of the same mask is still called in this send.
        CCArray* list = dispatchListForControlEvent(bit);
        dropGoneTargets(list);
        if (list->count() == 0) {
            continue;
        }
        // The records present now; additions and removals by callees count from the next send.
        CCArray* snapshot = CCArray::createWithCapacity(list->count());
        snapshot->addObjectsFromArray(list);
        snapshot->retain();
        CCObject* object = NULL;
        CCARRAY_FOREACH(snapshot, object) { static_cast<CCInvocation*>(object)->invoke(this); }
        snapshot->release();
    }
    // This may destroy the control, so no member may be touched after it.
    release();
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                    CCControlEvent controlEvents) {
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        CCControlEvent bit = 1u << i;
        if ((controlEvents & bit) != 0) {
            CCArray* list = dispatchListForControlEvent(bit);
            dropGoneTargets(list);
            // Each record carries one bit: a mask of 96 adds two records, for 32 and 64.
            list->addObject(CCInvocation::create(target, action, bit));
        }
    }
}

void CCControl::removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                       CCControlEvent controlEvents) {
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        CCControlEvent bit = 1u << i;
        if ((controlEvents & bit) == 0) {
            continue;
        }
        CCArray* list = dispatchListForControlEvent(bit);
        dropGoneTargets(list);
        if (target == NULL && action == NULL) {
            list->removeAllObjects();
            continue;
        }
        for (unsigned int k = list->count(); k > 0; --k) {
            CCInvocation* invocation = static_cast<CCInvocation*>(list->objectAtIndex(k - 1));
            // A null argument matches everything, so an action alone is removed for every target,
            // duplicates included.
            bool targetMatches = target == NULL || invocation->getTarget() == target;
            bool actionMatches = action == NULL || invocation->getAction() == action;
            if (targetMatches && actionMatches) {
                list->removeObjectAtIndex(k - 1);
            }
        }
    }
}

CCPoint CCControl::getTouchLocation(CCTouch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool CCControl::isTouchInside(CCTouch* touch) {
    CCPoint location = touch->getLocation();
    if (getParent() != NULL) {
        // boundingBox is expressed in the parent's space, so the control's own space would not do
        // here. Without a parent the location is used unconverted.
        location = getParent()->convertToNodeSpace(location);
    }
    return boundingBox().containsPoint(location);
}

bool CCControl::hasVisibleParents() {
    for (CCNode* parent = getParent(); parent != NULL; parent = parent->getParent()) {
        if (!parent->isVisible()) {
            return false;
        }
    }
    return true;
}

NS_CC_EXT_END
