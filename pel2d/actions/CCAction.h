#ifndef PEL2D_CCACTION_H
#define PEL2D_CCACTION_H

// The base of every action: the contract an action keeps with the action manager. The manager
// starts an action on its target once, steps it every frame while the target's actions are not
// paused, asks isDone after each step and stops it when done. Also here: CCFiniteTimeAction,
// the base of every action with a known duration, and the two actions without a duration of
// their own: CCSpeed (an interval action at a scaled rate) and CCFollow (keeps a node in view).

#include <memory>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCNode;
class CCActionInterval;

enum {
    /// The tag of an action that was given none.
    kCCActionTagInvalid = -1,
};

/// The copy under construction in the engine's zone protocol: the zone's object when a
/// subclass is copying, otherwise a new T carried in a zone of its own, which the scope
/// deletes. Each copyWithZone then runs its base's copy on the (possibly new) zone and fills
/// in its own values.
template <typename T>
class CCCopyScope {
public:
    explicit CCCopyScope(CCZone*& pZone) {
        if (pZone != NULL && pZone->m_pCopyObject != NULL) {
            copy = static_cast<T*>(pZone->m_pCopyObject);
        } else {
            copy = new T();
            m_ownZone.reset(new CCZone(copy));
            pZone = m_ownZone.get();
        }
    }

    T* copy;

private:
    std::unique_ptr<CCZone> m_ownZone;
};

class CC_DLL CCAction : public CCObject {
public:
    CCAction(void);
    virtual ~CCAction(void);

    /// "<CCAction | Tag = n>", valid until the autorelease pool drains.
    const char* description();

    /// Copies the tag only: a copy has no target and is not running.
    virtual CCObject* copyWithZone(CCZone* pZone);

    /// Called with the progress, 0 to 1, by actions that take time.
    virtual void update(float time);
    /// True when the action has finished; the manager then stops and removes it.
    virtual bool isDone(void);
    /// Starts acting on the node: target = original target = the node.
    virtual void startWithTarget(CCNode* pTarget);
    /// Stops acting: the target becomes null, the original target stays.
    virtual void stop(void);
    /// Called once a frame with the frame time.
    virtual void step(float dt);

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

/// An action with a known duration (0 for instant actions).
class CC_DLL CCFiniteTimeAction : public CCAction {
public:
    CCFiniteTimeAction() : m_fDuration(0) {}
    virtual ~CCFiniteTimeAction() {}

    float getDuration(void) { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }

    /// An autoreleased action that undoes this one, or null when there is none.
    virtual CCFiniteTimeAction* reverse(void);

protected:
    float m_fDuration;  // seconds
};

/// Runs an interval action with every frame time multiplied by a factor. It keeps no time of
/// its own: it is done exactly when the inner action is.
class CC_DLL CCSpeed : public CCAction {
public:
    CCSpeed() : m_fSpeed(0), m_pInnerAction(NULL) {}
    virtual ~CCSpeed(void);

    static CCSpeed* create(CCActionInterval* pAction, float fSpeed);
    /// Retains the action (which must not be null) and stores the speed.
    bool initWithAction(CCActionInterval* pAction, float fSpeed);

    float getSpeed(void) { return m_fSpeed; }
    void setSpeed(float fSpeed) { m_fSpeed = fSpeed; }
    CCActionInterval* getInnerAction() { return m_pInnerAction; }
    void setInnerAction(CCActionInterval* pAction);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual bool isDone(void);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void stop();
    virtual void step(float dt);
    /// A speed action of the same factor around the inner action's reverse.
    virtual CCSpeed* reverse(void);

protected:
    float m_fSpeed;
    CCActionInterval* m_pInnerAction;  // retained
};

/// Keeps a followed node at the centre of the window by moving the action's target (a layer
/// or scene holding it), optionally within a boundary rectangle. Done once the followed node
/// leaves the running scene.
class CC_DLL CCFollow : public CCAction {
public:
    CCFollow()
        : m_pobFollowedNode(NULL),
          m_bBoundarySet(false),
          m_bBoundaryFullyCovered(false),
          m_fLeftBoundary(0),
          m_fRightBoundary(0),
          m_fTopBoundary(0),
          m_fBottomBoundary(0) {}
    virtual ~CCFollow(void);

    /// rect CCRectZero means no boundary.
    static CCFollow* create(CCNode* pFollowedNode, const CCRect& rect = CCRectZero);
    /// Retains the followed node; limits from the boundary and the director's window size.
    bool initWithTarget(CCNode* pFollowedNode, const CCRect& rect = CCRectZero);

    bool isBoundarySet(void) { return m_bBoundarySet; }
    void setBoundarySet(bool bValue) { m_bBoundarySet = bValue; }
    CCNode* getFollowedNode() { return m_pobFollowedNode; }

    /// A copy follows the same node within the same limits.
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual bool isDone(void);
    virtual void stop(void);
    virtual void step(float dt);

protected:
    CCNode* m_pobFollowedNode;  // retained
    bool m_bBoundarySet;
    bool m_bBoundaryFullyCovered;
    CCPoint m_obHalfScreenSize;
    CCPoint m_obFullScreenSize;
    float m_fLeftBoundary;
    float m_fRightBoundary;
    float m_fTopBoundary;
    float m_fBottomBoundary;
};

NS_CC_END

#endif  // PEL2D_CCACTION_H
