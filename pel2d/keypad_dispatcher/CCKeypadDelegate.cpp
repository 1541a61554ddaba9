// Registrations of keypad delegates.
#include "CCKeypadDelegate.h"

// Ties a delegate's lifetime to its registration entry. The delegate is reached as a CCObject
// through a dynamic_cast, and the reference taken on it is held until another delegate replaces it
// or the handler is destroyed.
NS_CC_BEGIN

namespace {

CCObject* delegateObject(CCKeypadDelegate* pDelegate) {
    return pDelegate != NULL ? dynamic_cast<CCObject*>(pDelegate) : NULL;
}

}  // namespace

CCKeypadHandler::CCKeypadHandler() : m_pDelegate(NULL) {}

CCKeypadHandler::~CCKeypadHandler(void) {
    CCObject* pObject = delegateObject(m_pDelegate);
    CC_SAFE_RELEASE(pObject);
}

CCKeypadDelegate* CCKeypadHandler::getDelegate() { return m_pDelegate; }

void CCKeypadHandler::setDelegate(CCKeypadDelegate* pDelegate) {
    CCObject* pNew = delegateObject(pDelegate);
    CCObject* pOld = delegateObject(m_pDelegate);
    // Retaining before releasing keeps the object alive when old and new are the same delegate and
    // this handler holds its last reference.
    CC_SAFE_RETAIN(pNew);
    CC_SAFE_RELEASE(pOld);
    m_pDelegate = pDelegate;
}

bool CCKeypadHandler::initWithDelegate(CCKeypadDelegate* pDelegate) {
    CCObject* pObject = delegateObject(pDelegate);
    // Also refuses a delegate that is not a CCObject.
    if (pObject == NULL) {
        return false;
    }
    m_pDelegate = pDelegate;
    pObject->retain();
    return true;
}

CCKeypadHandler* CCKeypadHandler::handlerWithDelegate(CCKeypadDelegate* pDelegate) {
    CCKeypadHandler* pHandler = new CCKeypadHandler();
    if (pHandler->initWithDelegate(pDelegate)) {
        pHandler->autorelease();
        return pHandler;
    }
    pHandler->release();
    return NULL;
}

NS_CC_END
