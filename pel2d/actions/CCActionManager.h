#ifndef PEL2D_CCACTIONMANAGER_H
#define PEL2D_CCACTIONMANAGER_H

// Every running action, grouped by target, stepped once a frame. The director registers the
// manager with the scheduler at the smallest priority, so actions step before every other
// per-frame update. Actions may add and remove actions (their own target's or others') during
// the step, also the one being stepped: a current-target pointer and two salvaged flags keep the
// walk consistent. Main thread only (debug builds check that every call comes from the thread
// that made the manager).

#include <thread>

#include "CCAction.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCSet;
struct _hashElement;

class CC_DLL CCActionManager : public CCObject {
public:
    CCActionManager(void);
    ~CCActionManager(void);

    /// Files the action under the target and starts it there. bPaused applies only when the
    /// target has no actions yet.
    void addAction(CCAction* pAction, CCNode* pTarget, bool paused);
    void removeAllActions(void);
    /// Removes every action of the target without stopping them.
    void removeAllActionsFromTarget(CCObject* pTarget);
    /// Removes the action from its original target's list.
    void removeAction(CCAction* pAction);
    /// Removes the first action of the target with the tag (and that original target).
    void removeActionByTag(unsigned int tag, CCObject* pTarget);

    CCAction* getActionByTag(unsigned int tag, CCObject* pTarget);
    unsigned int numberOfRunningActionsInTarget(CCObject* pTarget);

    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);
    /// Pauses every target that is not paused; returns them as an autoreleased set.
    CCSet* pauseAllRunningActions();
    void resumeTargets(CCSet* targetsToResume);

    /// The frame step.
    virtual void update(float dt);

protected:
    void removeActionAtIndex(unsigned int uIndex, struct _hashElement* pElement);
    void deleteHashElement(struct _hashElement* pElement);
    void actionAllocWithHashElement(struct _hashElement* pElement);

    /// Debug builds: stops the program when called from another thread than the owner's.
    void assertOwnerThread() const;

    struct _hashElement* m_pTargets;        // by target address, walked in insertion order
    struct _hashElement* m_pCurrentTarget;  // the element update is stepping
    bool m_bCurrentTargetSalvaged;          // it was emptied while being stepped
    std::thread::id m_ownerThread;
};

NS_CC_END

#endif  // PEL2D_CCACTIONMANAGER_H
