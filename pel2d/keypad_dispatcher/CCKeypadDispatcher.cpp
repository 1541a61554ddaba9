// Keypad dispatch with deferred registrations.
#include "CCKeypadDispatcher.h"

// Sends each key message to the registered delegates by walking an array of handlers, one per
// registration. A lock flag is set during the walk, so delegates may add or remove registrations
// from inside their callbacks: such requests go into two queues, which are applied once the walk
// has ended. Outside a dispatch, changes take effect at once.
NS_CC_BEGIN

CCKeypadDispatcher::CCKeypadDispatcher() : m_bLocked(false), m_bToAdd(false), m_bToRemove(false) {
    // The array comes autoreleased, so the retain keeps it until the destructor releases it.
    m_pDelegates = CCArray::create();
    m_pDelegates->retain();
    m_pHandlersToAdd = ccCArrayNew(8);
    m_pHandlersToRemove = ccCArrayNew(8);
}

CCKeypadDispatcher::~CCKeypadDispatcher() {
    CC_SAFE_RELEASE(m_pDelegates);
    ccCArrayFree(m_pHandlersToAdd);
    ccCArrayFree(m_pHandlersToRemove);
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate* pDelegate) {
    if (pDelegate == NULL) {
        return;
    }
    if (!m_bLocked) {
        forceRemoveDelegate(pDelegate);
    } else {
        // The handler array must not change while it is being walked. A delegate removed here can
        // therefore still receive the message in progress.
        ccCArrayAppendValueWithResize(m_pHandlersToRemove, pDelegate);
        m_bToRemove = true;
    }
}

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate* pDelegate) {
    if (pDelegate == NULL) {
        return;
    }
    if (!m_bLocked) {
        forceAddDelegate(pDelegate);
    } else {
        ccCArrayAppendValueWithResize(m_pHandlersToAdd, pDelegate);
        m_bToAdd = true;
    }
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate* pDelegate) {
    CCKeypadHandler* pHandler = CCKeypadHandler::handlerWithDelegate(pDelegate);
    // No handler comes back for a delegate that is not a CCObject, and nothing is registered.
    if (pHandler != NULL) {
        m_pDelegates->addObject(pHandler);
    }
}

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate* pDelegate) {
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pDelegates, pObj) {
        CCKeypadHandler* pHandler = static_cast<CCKeypadHandler*>(pObj);
        if (pHandler->getDelegate() == pDelegate) {
            m_pDelegates->removeObject(pHandler);
            // The removal changed the array under the loop, so the walk must stop here.
            break;
        }
    }
}

bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType nMsgType) {
    m_bLocked = true;

    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pDelegates, pObj) {
        CCKeypadDelegate* pDelegate = static_cast<CCKeypadHandler*>(pObj)->getDelegate();
        switch (nMsgType) {
        case kTypeBackClicked:
            pDelegate->keyBackClicked();
            break;
        case kTypeMenuClicked:
            pDelegate->keyMenuClicked();
            break;
        default:
            break;
        }
    }

    m_bLocked = false;

    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i) {
            forceRemoveDelegate(static_cast<CCKeypadDelegate*>(m_pHandlersToRemove->arr[i]));
        }
        // Without emptying the queue, the next deferred removal would repeat these.
        ccCArrayRemoveAllValues(m_pHandlersToRemove);
    }

    // A delegate that removes and re-adds itself in its callback ends up registered, now last in
    // order.
    if (m_bToAdd) {
        m_bToAdd = false;
        for (unsigned int i = 0; i < m_pHandlersToAdd->num; ++i) {
            forceAddDelegate(static_cast<CCKeypadDelegate*>(m_pHandlersToAdd->arr[i]));
        }
        ccCArrayRemoveAllValues(m_pHandlersToAdd);
    }

    return true;
}

NS_CC_END
