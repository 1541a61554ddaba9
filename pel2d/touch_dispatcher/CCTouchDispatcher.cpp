// Touch dispatch: targeted handlers by priority with claiming and swallowing, then standard
// handlers; registrations during a dispatch are applied when it ends.
#include "CCTouchDispatcher.h"

#include <algorithm>

#include "CCTouch.h"
#include "CCTouchHandler.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCSet.h"

// Hands sets of touches to registered handlers, kept in two arrays sorted by ascending priority
// value, so lower values are served first. A dispatch offers the touches one at a time to the
// targeted handlers, then passes what was not swallowed as one set to the standard handlers. While
// it runs, m_bLocked makes additions and removals wait in pending lists and flags, so that they do
// not change the arrays being walked. init must run before handlers are added, since the
// constructor leaves the arrays null.
NS_CC_BEGIN

namespace {

bool lessPriority(CCObject* p1, CCObject* p2) {
    return static_cast<CCTouchHandler*>(p1)->getPriority() < static_cast<CCTouchHandler*>(p2)->getPriority();
}

}  // namespace

CCTouchDispatcher::CCTouchDispatcher()
    : m_pTargetedHandlers(NULL),
      m_pStandardHandlers(NULL),
      m_bLocked(false),
      m_bToAdd(false),
      m_bToRemove(false),
      m_pHandlersToAdd(NULL),
      m_pHandlersToRemove(NULL),
      m_bToQuit(false),
      m_bDispatchEvents(false) {
    for (int i = 0; i < ccTouchMax; ++i) {
        m_sHandlerHelperData[i] = i;
    }
}

CCTouchDispatcher::~CCTouchDispatcher() {
    CC_SAFE_RELEASE(m_pTargetedHandlers);
    CC_SAFE_RELEASE(m_pStandardHandlers);
    CC_SAFE_RELEASE(m_pHandlersToAdd);
    ccCArrayFree(m_pHandlersToRemove);
    m_pHandlersToRemove = NULL;
}

bool CCTouchDispatcher::init(void) {
    m_bDispatchEvents = true;
    // createWithCapacity returns an autoreleased array, so the retain is what keeps it beyond the
    // current pool; the destructor gives that reference back.
    m_pTargetedHandlers = CCArray::createWithCapacity(8);
    m_pTargetedHandlers->retain();
    m_pStandardHandlers = CCArray::createWithCapacity(4);
    m_pStandardHandlers->retain();
    m_pHandlersToAdd = CCArray::createWithCapacity(8);
    m_pHandlersToAdd->retain();
    m_pHandlersToRemove = ccCArrayNew(8);

    m_bToRemove = false;
    m_bToAdd = false;
    m_bToQuit = false;
    m_bLocked = false;

    for (int i = 0; i < ccTouchMax; ++i) {
        m_sHandlerHelperData[i] = i;
    }
    return true;
}

bool CCTouchDispatcher::isDispatchEvents(void) { return m_bDispatchEvents; }

void CCTouchDispatcher::setDispatchEvents(bool bDispatchEvents) { m_bDispatchEvents = bDispatchEvents; }

void CCTouchDispatcher::forceAddHandler(CCTouchHandler* pHandler, CCArray* pArray) {
    // ascending priority; a new handler goes in front of its equals
    unsigned int u = 0;
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pArray, pObj) {
        CCTouchHandler* h = static_cast<CCTouchHandler*>(pObj);
        if (h->getPriority() < pHandler->getPriority()) {
            // Counting the lower values gives the insert index because the array is already
            // sorted: with 0, 5, 5, 9 a new 5 gets index 1, ahead of the older fives.
            ++u;
        }
        // A delegate already in this array keeps its existing handler, and the new one is dropped
        // along with its priority.
        if (h->getDelegate() == pHandler->getDelegate()) {
            return;
        }
    }
    pArray->insertObject(pHandler, u);
}

void CCTouchDispatcher::addHandler(CCTouchHandler* pHandler, CCArray* pArray) {
    if (pHandler == NULL) {
        return;  // no delegate
    }
    if (!m_bLocked) {
        forceAddHandler(pHandler, pArray);
        return;
    }
    // during a dispatch a removal pending for the same delegate is cancelled instead: it keeps
    // the handler it has
    CCTouchDelegate* pDelegate = pHandler->getDelegate();
    if (ccCArrayContainsValue(m_pHandlersToRemove, pDelegate)) {
        ccCArrayRemoveValue(m_pHandlersToRemove, pDelegate);
        return;
    }
    m_pHandlersToAdd->addObject(pHandler);
    m_bToAdd = true;
}

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority) {
    addHandler(CCStandardTouchHandler::handlerWithDelegate(pDelegate, nPriority), m_pStandardHandlers);
}

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches) {
    addHandler(CCTargetedTouchHandler::handlerWithDelegate(pDelegate, nPriority, bSwallowsTouches),
               m_pTargetedHandlers);
}

// Looks in both arrays, because a delegate may be registered as standard and as targeted.
// removeObject can drop the last reference to the handler, so pHandler is not used again until it
// is reassigned.
void CCTouchDispatcher::forceRemoveDelegate(CCTouchDelegate* pDelegate) {
    CCTouchHandler* pHandler = findHandler(m_pStandardHandlers, pDelegate);
    if (pHandler != NULL) {
        m_pStandardHandlers->removeObject(pHandler);
    }
    pHandler = findHandler(m_pTargetedHandlers, pDelegate);
    if (pHandler != NULL) {
        m_pTargetedHandlers->removeObject(pHandler);
    }
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate* pDelegate) {
    if (pDelegate == NULL) {
        return;
    }
    if (!m_bLocked) {
        forceRemoveDelegate(pDelegate);
        return;
    }
    // an addition pending for the same delegate is dropped instead
    CCTouchHandler* pHandler = findHandler(m_pHandlersToAdd, pDelegate);
    if (pHandler != NULL) {
        m_pHandlersToAdd->removeObject(pHandler);
        return;
    }
    // The handler arrays are being walked, so the removal waits, and until the dispatch ends the
    // delegate can still be called. The stored pointer is later only compared with those of the
    // handlers.
    ccCArrayAppendValueWithResize(m_pHandlersToRemove, pDelegate);
    m_bToRemove = true;
}

void CCTouchDispatcher::forceRemoveAllDelegates(void) {
    m_pStandardHandlers->removeAllObjects();
    m_pTargetedHandlers->removeAllObjects();
}

void CCTouchDispatcher::removeAllDelegates(void) {
    if (!m_bLocked) {
        forceRemoveAllDelegates();
    } else {
        m_bToQuit = true;
    }
}

// Targeted handlers come first, so for a delegate registered both ways this finds, and setPriority
// changes, the targeted one.
CCTouchHandler* CCTouchDispatcher::findHandler(CCTouchDelegate* pDelegate) {
    CCTouchHandler* pHandler = findHandler(m_pTargetedHandlers, pDelegate);
    if (pHandler == NULL) {
        pHandler = findHandler(m_pStandardHandlers, pDelegate);
    }
    return pHandler;
}

CCTouchHandler* CCTouchDispatcher::findHandler(CCArray* pArray, CCTouchDelegate* pDelegate) {
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pArray, pObj) {
        CCTouchHandler* pHandler = static_cast<CCTouchHandler*>(pObj);
        if (pHandler->getDelegate() == pDelegate) {
            return pHandler;
        }
    }
    return NULL;
}

void CCTouchDispatcher::rearrangeHandlers(CCArray* pArray) {
    // Sorts the array's pointers in place, which leaves the reference counts alone. std::sort is
    // not stable, so handlers of equal priority may change places.
    std::sort(pArray->data->arr, pArray->data->arr + pArray->data->num, lessPriority);
}

void CCTouchDispatcher::setPriority(int nPriority, CCTouchDelegate* pDelegate) {
    CCTouchHandler* handler = findHandler(pDelegate);
    if (handler == NULL || handler->getPriority() == nPriority) {
        return;
    }
    handler->setPriority(nPriority);
    rearrangeHandlers(m_pTargetedHandlers);
    rearrangeHandlers(m_pStandardHandlers);
}

void CCTouchDispatcher::touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex) {
    m_bLocked = true;

    unsigned int uTargetedHandlersCount = m_pTargetedHandlers->count();
    unsigned int uStandardHandlersCount = m_pStandardHandlers->count();
    bool bNeedsMutableSet = uTargetedHandlersCount != 0 && uStandardHandlersCount != 0;

    // Swallowed touches are taken out of a copy, because pTouches itself is being iterated. With
    // only one kind of handler there is nothing to filter between the two passes, so the caller's
    // set is used directly.
    CCSet* pMutableTouches = bNeedsMutableSet ? pTouches->mutableCopy() : pTouches;

    int sHelperType = m_sHandlerHelperData[uIndex];

    if (uTargetedHandlersCount > 0) {
        for (CCSetIterator setIter = pTouches->begin(); setIter != pTouches->end(); ++setIter) {
            CCTouch* pTouch = static_cast<CCTouch*>(*setIter);

            CCObject* pObj = NULL;
            CCARRAY_FOREACH(m_pTargetedHandlers, pObj) {
                CCTargetedTouchHandler* pHandler = static_cast<CCTargetedTouchHandler*>(pObj);
                bool bClaimed = false;
                if (sHelperType == CCTOUCHBEGAN) {
                    bClaimed = pHandler->getDelegate()->ccTouchBegan(pTouch, pEvent);
                    // The claimed set is what routes later moves and the end or cancel to this
                    // delegate, so the same CCTouch object has to be passed for the whole contact.
                    if (bClaimed) {
                        pHandler->getClaimedTouches()->addObject(pTouch);
                    }
                } else if (pHandler->getClaimedTouches()->containsObject(pTouch)) {
                    // Counts as claimed again in the later phases, so that a swallowing handler
                    // goes on hiding the touch from the handlers behind it and from the standard
                    // ones.
                    bClaimed = true;
                    switch (sHelperType) {
                    case CCTOUCHMOVED:
                        pHandler->getDelegate()->ccTouchMoved(pTouch, pEvent);
                        break;
                    case CCTOUCHENDED:
                        pHandler->getDelegate()->ccTouchEnded(pTouch, pEvent);
                        // Dropped only after the callback. A claim left behind would let a later
                        // move of the same object reach this delegate without a new began.
                        pHandler->getClaimedTouches()->removeObject(pTouch);
                        break;
                    case CCTOUCHCANCELLED:
                        pHandler->getDelegate()->ccTouchCancelled(pTouch, pEvent);
                        pHandler->getClaimedTouches()->removeObject(pTouch);
                        break;
                    }
                }

                if (bClaimed && pHandler->isSwallowsTouches()) {
                    if (bNeedsMutableSet) {
                        pMutableTouches->removeObject(pTouch);
                    }
                    // Ends the search for this touch: once a swallowing handler at priority 0
                    // claims it, one at 5 is not asked. A handler that claims without swallowing
                    // lets the touch go on to the next one.
                    break;
                }
            }
        }
    }

    // Skipped when swallowing has emptied the set, so the standard callbacks are not run for
    // nothing.
    if (uStandardHandlersCount > 0 && pMutableTouches->count() > 0) {
        CCObject* pObj = NULL;
        CCARRAY_FOREACH(m_pStandardHandlers, pObj) {
            CCStandardTouchHandler* pHandler = static_cast<CCStandardTouchHandler*>(pObj);
            switch (sHelperType) {
            case CCTOUCHBEGAN:
                pHandler->getDelegate()->ccTouchesBegan(pMutableTouches, pEvent);
                break;
            case CCTOUCHMOVED:
                pHandler->getDelegate()->ccTouchesMoved(pMutableTouches, pEvent);
                break;
            case CCTOUCHENDED:
                pHandler->getDelegate()->ccTouchesEnded(pMutableTouches, pEvent);
                break;
            case CCTOUCHCANCELLED:
                pHandler->getDelegate()->ccTouchesCancelled(pMutableTouches, pEvent);
                break;
            }
        }
    }

    if (bNeedsMutableSet) {
        // Balances mutableCopy; without a copy the set belongs to the caller and must not be
        // released.
        pMutableTouches->release();
    }

    m_bLocked = false;

    // Pending work runs in a fixed order: removals, additions, then the full clear. As the clear
    // comes last, a removeAllDelegates call made during the dispatch also takes out handlers added
    // in it.
    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i) {
            forceRemoveDelegate(static_cast<CCTouchDelegate*>(m_pHandlersToRemove->arr[i]));
        }
        ccCArrayRemoveAllValues(m_pHandlersToRemove);
    }

    if (m_bToAdd) {
        m_bToAdd = false;
        CCObject* pObj = NULL;
        CCARRAY_FOREACH(m_pHandlersToAdd, pObj) {
            CCTouchHandler* pHandler = static_cast<CCTouchHandler*>(pObj);
            // The pending list holds both kinds of handler together, so the runtime type decides
            // the array.
            if (dynamic_cast<CCTargetedTouchHandler*>(pHandler) != NULL) {
                forceAddHandler(pHandler, m_pTargetedHandlers);
            } else {
                forceAddHandler(pHandler, m_pStandardHandlers);
            }
        }
        m_pHandlersToAdd->removeAllObjects();
    }

    if (m_bToQuit) {
        m_bToQuit = false;
        forceRemoveAllDelegates();
    }
}

void CCTouchDispatcher::touchesBegan(CCSet* touches, CCEvent* pEvent) {
    // With dispatching switched off the set is dropped, not queued. The constructor starts with it
    // off, and init turns it on.
    if (m_bDispatchEvents) {
        this->touches(touches, pEvent, CCTOUCHBEGAN);
    }
}

void CCTouchDispatcher::touchesMoved(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) {
        this->touches(touches, pEvent, CCTOUCHMOVED);
    }
}

void CCTouchDispatcher::touchesEnded(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) {
        this->touches(touches, pEvent, CCTOUCHENDED);
    }
}

void CCTouchDispatcher::touchesCancelled(CCSet* touches, CCEvent* pEvent) {
    if (m_bDispatchEvents) {
        this->touches(touches, pEvent, CCTOUCHCANCELLED);
    }
}

NS_CC_END
