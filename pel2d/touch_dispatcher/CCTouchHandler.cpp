// Registrations of touch delegates.
#include "CCTouchHandler.h"

#include "cocoa/CCSet.h"

// Ties a touch delegate to a priority and holds a reference on the delegate for as long as it is
// set. The static factories allocate a handler, run initWithDelegate and return it autoreleased,
// or release it and return null when the delegate is refused. Retain and release go through a cast
// from the delegate interface to CCObject, so both sides must use the same cast to stay balanced.
// The targeted kind also owns a set of claimed touches, which is only created and released here.
NS_CC_BEGIN

namespace {

// A delegate is retained through its object base.
CCObject* delegateObject(CCTouchDelegate* pDelegate) { return dynamic_cast<CCObject*>(pDelegate); }

}  // namespace

CCTouchHandler::CCTouchHandler() : m_pDelegate(NULL), m_nPriority(0), m_nEnabledSelectors(0) {}

// Gives back the reference taken by initWithDelegate or setDelegate; after a refused init the
// delegate is still null and nothing is released.
CCTouchHandler::~CCTouchHandler(void) {
    CCObject* pObject = m_pDelegate != NULL ? delegateObject(m_pDelegate) : NULL;
    CC_SAFE_RELEASE(pObject);
}

CCTouchDelegate* CCTouchHandler::getDelegate() { return m_pDelegate; }

void CCTouchHandler::setDelegate(CCTouchDelegate* pDelegate) {
    CCObject* pNew = pDelegate != NULL ? delegateObject(pDelegate) : NULL;
    CCObject* pOld = m_pDelegate != NULL ? delegateObject(m_pDelegate) : NULL;
    // Retaining first matters when the same delegate is set again: with a count of 1, releasing
    // first would destroy it before the retain.
    CC_SAFE_RETAIN(pNew);
    CC_SAFE_RELEASE(pOld);
    m_pDelegate = pDelegate;
}

int CCTouchHandler::getPriority(void) { return m_nPriority; }

// Stores the number only; the order of a handler list does not change until that list is sorted
// again.
void CCTouchHandler::setPriority(int nPriority) { m_nPriority = nPriority; }

int CCTouchHandler::getEnabledSelectors(void) { return m_nEnabledSelectors; }

void CCTouchHandler::setEnalbedSelectors(int nValue) { m_nEnabledSelectors = nValue; }

CCTouchHandler* CCTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    CCTouchHandler* pHandler = new CCTouchHandler();
    if (pHandler->initWithDelegate(pDelegate, nPriority)) {
        pHandler->autorelease();
        return pHandler;
    }
    pHandler->release();
    return NULL;
}

bool CCTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    // a handler without a delegate (or whose delegate is no engine object, which could not be
    // kept alive) would crash the first dispatch that reaches it
    if (pDelegate == NULL || delegateObject(pDelegate) == NULL) {
        return false;
    }
    // Overwrites the pointer without releasing an earlier delegate, so this is for a fresh
    // handler; setDelegate does the exchange later.
    m_pDelegate = pDelegate;
    delegateObject(pDelegate)->retain();
    m_nPriority = nPriority;
    m_nEnabledSelectors = 0;
    return true;
}

// CCStandardTouchHandler

bool CCStandardTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    return CCTouchHandler::initWithDelegate(pDelegate, nPriority);
}

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    CCStandardTouchHandler* pHandler = new CCStandardTouchHandler();
    if (pHandler->initWithDelegate(pDelegate, nPriority)) {
        pHandler->autorelease();
        return pHandler;
    }
    pHandler->release();
    return NULL;
}

// CCTargetedTouchHandler

CCTargetedTouchHandler::CCTargetedTouchHandler() : m_bSwallowsTouches(false), m_pClaimedTouches(NULL) {}

CCTargetedTouchHandler::~CCTargetedTouchHandler(void) { CC_SAFE_RELEASE(m_pClaimedTouches); }

bool CCTargetedTouchHandler::isSwallowsTouches(void) { return m_bSwallowsTouches; }

void CCTargetedTouchHandler::setSwallowsTouches(bool bSwallowsTouches) { m_bSwallowsTouches = bSwallowsTouches; }

// Null until the three-argument init has succeeded; the set stays owned by the handler.
CCSet* CCTargetedTouchHandler::getClaimedTouches(void) { return m_pClaimedTouches; }

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                                                    bool bSwallow) {
    CCTargetedTouchHandler* pHandler = new CCTargetedTouchHandler();
    if (pHandler->initWithDelegate(pDelegate, nPriority, bSwallow)) {
        pHandler->autorelease();
        return pHandler;
    }
    pHandler->release();
    return NULL;
}

bool CCTargetedTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallow) {
    if (!CCTouchHandler::initWithDelegate(pDelegate, nPriority)) {
        return false;
    }
    // Created after the base init accepts the delegate, so a refused handler has no set; the
    // reference from new is the one the destructor releases.
    m_pClaimedTouches = new CCSet();
    m_bSwallowsTouches = bSwallow;
    return true;
}

NS_CC_END
