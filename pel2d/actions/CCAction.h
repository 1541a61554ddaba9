#ifndef PEL2D_CCACTION_H
#define PEL2D_CCACTION_H

// The base of every action: the contract an action keeps with the action manager. The manager
// starts an action on its target once, steps it every frame while the target's actions are not
// paused, asks isDone after each step and stops it when done.

#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCNode;

enum
{
    /// The tag of an action that was given none.
    kCCActionTagInvalid = -1,
};

class CC_DLL CCAction : public CCObject
{
public:
    CCAction(void);
    virtual ~CCAction(void);

    /// "<CCAction | Tag = n>", valid until the autorelease pool drains.
    const char* description();

    /// Copies the tag only: a copy has no target and is not running.
    virtual CCObject* copyWithZone(CCZone* pZone);

    /// True when the action has finished; the manager then stops and removes it.
    virtual bool isDone(void);
    /// Starts acting on the node: target = original target = the node.
    virtual void startWithTarget(CCNode* pTarget);
    /// Stops acting: the target becomes null, the original target stays.
    virtual void stop(void);
    /// Called once a frame with the frame time.
    virtual void step(float dt);
    /// Called with the progress, 0 to 1, by actions that take time.
    virtual void update(float time);

    CCNode* getTarget(void) { return m_pTarget; }
    void setTarget(CCNode* pTarget) { m_pTarget = pTarget; }
    /// The node the action was last started on; the manager files the action under it.
    CCNode* getOriginalTarget(void) { return m_pOriginalTarget; }
    void setOriginalTarget(CCNode* pOriginalTarget) { m_pOriginalTarget = pOriginalTarget; }

    int getTag(void) { return m_nTag; }
    void setTag(int nTag) { m_nTag = nTag; }

    static CCAction* create();

protected:
    CCNode* m_pOriginalTarget;  // not retained
    CCNode* m_pTarget;          // not retained
    int m_nTag;
};

NS_CC_END

#endif // PEL2D_CCACTION_H
