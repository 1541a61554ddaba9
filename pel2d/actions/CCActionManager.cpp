// The action manager: actions by target, stepped once a frame.
#include "CCActionManager.h"

#include <cstdlib>

#include "base_nodes/CCNode.h"
#include "cocoa/CCSet.h"
#include "support/data_support/ccCArray.h"
#include "uthash.h"

// Keeps a hash of elements keyed by target address, each with a list of actions, and steps those
// lists from update. addAction finds or creates the element and starts the action; the removal
// methods take actions out and drop the element once its list is empty. These calls may come from
// inside a step, so the element being stepped is only marked and update frees it after moving on,
// while an action removed during its own step gets an extra reference that update releases. An
// element retains its target as long as it exists, and a paused one stays in the hash unstepped.
NS_CC_BEGIN

typedef struct _hashElement {
    // Null only between the calloc in addAction and the first actionAllocWithHashElement.
    struct _ccArray* actions;
    // Also the hash key, so it must not change while the element is in the table.
    CCObject* target;  // retained
    // Place of the action being stepped; removeActionAtIndex moves it back when the list shifts.
    unsigned int actionIndex;
    // Null outside a step, and also while update removes a finished action.
    CCAction* currentAction;
    // Set when the current action left the list during its own step; update then owes it one
    // release.
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
} tHashElement;

CCActionManager::CCActionManager(void)
    : m_pTargets(NULL),
      m_pCurrentTarget(NULL),
      m_bCurrentTargetSalvaged(false),
      m_ownerThread(std::this_thread::get_id()) {}

void CCActionManager::assertOwnerThread() const {
    CCAssert(std::this_thread::get_id() == m_ownerThread, "the action manager is used on its own thread only");
}

CCActionManager::~CCActionManager(void) { removeAllActions(); }

// The target is read first and released last. The release may destroy it, and by then the element
// is out of the hash and freed, so a call back from the target's destructor cannot find it.
void CCActionManager::deleteHashElement(tHashElement* pElement) {
    CCObject* target = pElement->target;
    ccArrayFree(pElement->actions);
    HASH_DEL(m_pTargets, pElement);
    free(pElement);
    target->release();
}

void CCActionManager::actionAllocWithHashElement(tHashElement* pElement) {
    if (pElement->actions == NULL) {
        // The list starts with 4 places and doubles when full, so a fifth action makes it 8.
        pElement->actions = ccArrayNew(4);
    } else if (pElement->actions->num == pElement->actions->max) {
        ccArrayDoubleCapacity(pElement->actions);
    }
}

void CCActionManager::removeActionAtIndex(unsigned int uIndex, tHashElement* pElement) {
    CCAction* pAction = static_cast<CCAction*>(pElement->actions->arr[uIndex]);

    // The list may hold the last reference while the action's step is still running. Testing the
    // flag keeps this to a single retain, which matches the single release in update.
    if (pAction == pElement->currentAction && !pElement->currentActionSalvaged) {
        pElement->currentAction->retain();
        pElement->currentActionSalvaged = true;
    }

    ccArrayRemoveObjectAtIndex(pElement->actions, uIndex, true);

    // the stepping loop adds 1: continue with the action that moved into place uIndex
    if (pElement->actionIndex >= uIndex) {
        // When index 2 is being stepped and index 0 or 2 goes, this gives 1 and the loop raises it
        // to 2, the former index 3. At 0 the unsigned value wraps and the increment brings it back
        // to 0. Removing a higher index changes nothing here.
        pElement->actionIndex--;
    }

    if (pElement->actions->num == 0) {
        if (m_pCurrentTarget == pElement) {
            // update still reads this element, so it may not be freed yet.
            m_bCurrentTargetSalvaged = true;
        } else {
            deleteHashElement(pElement);
        }
    }
}

void CCActionManager::pauseTarget(CCObject* pTarget) {
    tHashElement* pElement = NULL;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement != NULL) {
        pElement->paused = true;
    }
}

void CCActionManager::resumeTarget(CCObject* pTarget) {
    tHashElement* pElement = NULL;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement != NULL) {
        pElement->paused = false;
    }
}

CCSet* CCActionManager::pauseAllRunningActions() {
    CCSet* idsWithActions = new CCSet();
    idsWithActions->autorelease();
    for (tHashElement* element = m_pTargets; element != NULL; element = static_cast<tHashElement*>(element->hh.next)) {
        if (!element->paused) {
            element->paused = true;
            // Only targets paused by this very call enter the set, so passing it to resumeTargets
            // leaves earlier pauses in force.
            idsWithActions->addObject(element->target);
        }
    }
    return idsWithActions;
}

void CCActionManager::resumeTargets(CCSet* targetsToResume) {
    if (targetsToResume == NULL) {
        return;
    }
    for (CCSetIterator it = targetsToResume->begin(); it != targetsToResume->end(); ++it) {
        resumeTarget(*it);
    }
}

void CCActionManager::addAction(CCAction* pAction, CCNode* pTarget, bool paused) {
    assertOwnerThread();
    if (pAction == NULL || pTarget == NULL) {
        return;
    }

    tHashElement* pElement = NULL;
    // HASH_FIND_PTR compares the bytes of the pointer, so the node is first converted to
    // CCObject*, the type of the key in the element.
    CCObject* tmp = pTarget;
    HASH_FIND_PTR(m_pTargets, &tmp, pElement);
    if (pElement == NULL) {
        // Zeroed memory supplies the null list, null current action and cleared flags that the
        // other methods test for.
        pElement = static_cast<tHashElement*>(calloc(1, sizeof(*pElement)));
        if (pElement == NULL) {
            exit(-1);
        }
        pElement->paused = paused;
        pTarget->retain();
        pElement->target = pTarget;
        // The key is read out of the element, so target has to be set before this.
        HASH_ADD_PTR(m_pTargets, target, pElement);
    }

    actionAllocWithHashElement(pElement);
    ccArrayAppendObject(pElement->actions, pAction);

    // The action is already listed here. If update is walking this same target, the new action
    // sits at the end of the list and is still reached in the same frame.
    pAction->startWithTarget(pTarget);
}

void CCActionManager::removeAllActions(void) {
    for (tHashElement* pElement = m_pTargets; pElement != NULL;) {
        CCObject* pTarget = pElement->target;
        // Taken before the removal, which may free this element.
        pElement = static_cast<tHashElement*>(pElement->hh.next);
        removeAllActionsFromTarget(pTarget);
    }
}

void CCActionManager::removeAllActionsFromTarget(CCObject* pTarget) {
    assertOwnerThread();
    if (pTarget == NULL) {
        return;
    }
    tHashElement* pElement = NULL;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement == NULL) {
        return;
    }
    // The same rescue as in removeActionAtIndex, needed before the whole list lets go of its
    // references.
    if (pElement->currentAction != NULL && !pElement->currentActionSalvaged &&
        ccArrayContainsObject(pElement->actions, pElement->currentAction)) {
        pElement->currentAction->retain();
        pElement->currentActionSalvaged = true;
    }
    ccArrayRemoveAllObjects(pElement->actions);
    if (m_pCurrentTarget == pElement) {
        m_bCurrentTargetSalvaged = true;
    } else {
        deleteHashElement(pElement);
    }
}

void CCActionManager::removeAction(CCAction* pAction) {
    assertOwnerThread();
    if (pAction == NULL) {
        return;
    }
    tHashElement* pElement = NULL;
    CCObject* pTarget = pAction->getOriginalTarget();
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement == NULL) {
        return;
    }
    unsigned int i = ccArrayGetIndexOfObject(pElement->actions, pAction);
    if (i != CC_INVALID_INDEX) {
        removeActionAtIndex(i, pElement);
    }
}

void CCActionManager::removeActionByTag(unsigned int tag, CCObject* pTarget) {
    tHashElement* pElement = NULL;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement == NULL) {
        return;
    }
    unsigned int limit = pElement->actions->num;
    for (unsigned int i = 0; i < limit; ++i) {
        CCAction* pAction = static_cast<CCAction*>(pElement->actions->arr[i]);
        if (static_cast<unsigned int>(pAction->getTag()) == tag && pAction->getOriginalTarget() == pTarget) {
            removeActionAtIndex(i, pElement);
            // The loop must end here: the removal has shifted the list and may have freed the
            // element.
            break;
        }
    }
}

CCAction* CCActionManager::getActionByTag(unsigned int tag, CCObject* pTarget) {
    tHashElement* pElement = NULL;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement == NULL || pElement->actions == NULL) {
        return NULL;
    }
    unsigned int limit = pElement->actions->num;
    for (unsigned int i = 0; i < limit; ++i) {
        CCAction* pAction = static_cast<CCAction*>(pElement->actions->arr[i]);
        // The tag alone decides here, without the original target test of removeActionByTag. The
        // result is not retained for the caller.
        if (static_cast<unsigned int>(pAction->getTag()) == tag) {
            return pAction;
        }
    }
    return NULL;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject* pTarget) {
    tHashElement* pElement = NULL;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement == NULL) {
        return 0;
    }
    return pElement->actions != NULL ? pElement->actions->num : 0;
}

void CCActionManager::update(float dt) {
    assertOwnerThread();
    for (tHashElement* elt = m_pTargets; elt != NULL;) {
        m_pCurrentTarget = elt;
        m_bCurrentTargetSalvaged = false;

        // Tested once per target, so a target paused by one of its own actions still has the rest
        // of its list stepped in this frame.
        if (!m_pCurrentTarget->paused) {
            // the count is re-read every time: actions may be added and removed while stepping
            for (m_pCurrentTarget->actionIndex = 0; m_pCurrentTarget->actionIndex < m_pCurrentTarget->actions->num;
                 m_pCurrentTarget->actionIndex++) {
                m_pCurrentTarget->currentAction =
                    static_cast<CCAction*>(m_pCurrentTarget->actions->arr[m_pCurrentTarget->actionIndex]);
                if (m_pCurrentTarget->currentAction == NULL) {
                    continue;
                }

                m_pCurrentTarget->currentActionSalvaged = false;
                m_pCurrentTarget->currentAction->step(dt);

                // An action that was removed in its own step is neither asked whether it is done
                // nor stopped.
                if (m_pCurrentTarget->currentActionSalvaged) {
                    // removed during its own step: the removal kept it alive until now
                    m_pCurrentTarget->currentAction->release();
                } else if (m_pCurrentTarget->currentAction->isDone()) {
                    m_pCurrentTarget->currentAction->stop();
                    CCAction* pAction = m_pCurrentTarget->currentAction;
                    // a null current action is not salvaged: the list's reference goes at once
                    m_pCurrentTarget->currentAction = NULL;
                    removeAction(pAction);
                }
                m_pCurrentTarget->currentAction = NULL;
            }
        }

        // Read after the stepping, since a step may have unlinked the following element, and
        // before the delete below, which frees this one.
        elt = static_cast<tHashElement*>(elt->hh.next);

        // The count is tested as well, because an action added after the list was emptied keeps
        // the element in use.
        if (m_bCurrentTargetSalvaged && m_pCurrentTarget->actions->num == 0) {
            deleteHashElement(m_pCurrentTarget);
        }
    }

    m_pCurrentTarget = NULL;
}

NS_CC_END
