#ifndef PEL2D_CCACTIONINTERVAL_H
#define PEL2D_CCACTIONINTERVAL_H

// Actions that take time, and the actions that compose other actions. CCActionInterval turns
// the frame times handed to step into a progress t from 0 to 1 and calls update(t); concrete
// interval actions implement update (and startWithTarget where they need the target's state).
// Sequences and spawns are pairs (longer lists nest), repeats run an action a number of times or
// forever, a delay waits, a reverse-time action plays another backwards and a targeted action
// runs one on a fixed node.

#include <cstdarg>

#include "CCAction.h"
#include "cocoa/CCArray.h"

NS_CC_BEGIN

class CC_DLL CCActionInterval : public CCFiniteTimeAction {
public:
    CCActionInterval() : m_elapsed(0), m_bFirstTick(false) {}

    /// An action of d seconds that changes nothing.
    static CCActionInterval* create(float d);
    /// Duration d; exactly 0 becomes FLT_EPSILON, so no duration is ever 0.
    bool initWithDuration(float d);

    /// Seconds since the first step after the last start.
    float getElapsed(void) { return m_elapsed; }

    /// The factor the amplitude wrappers hand on every update. Only actions with an amplitude
    /// (the waving and jumping tile effects) use it; here it is ignored and reads as 0.
    virtual void setAmplitudeRate(float amp) { CC_UNUSED_PARAM(amp); }
    virtual float getAmplitudeRate(void) { return 0; }

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual bool isDone(void);
    virtual void startWithTarget(CCNode* pTarget);
    /// The first step after a start hands update(0) and discards its dt; later steps hand the
    /// elapsed share of the duration, clamped to 0..1.
    virtual void step(float dt);
    virtual CCActionInterval* reverse(void);

protected:
    float m_elapsed;
    bool m_bFirstTick;
};

/// An empty action of length 0, the partner of a lone action in a sequence or spawn.
class CC_DLL ExtraAction : public CCFiniteTimeAction {
public:
    static ExtraAction* create();

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual void step(float dt);
    virtual ExtraAction* reverse(void);
};

/// Two actions one after the other.
class CC_DLL CCSequence : public CCActionInterval {
public:
    CCSequence() : m_split(0), m_last(-1) { m_pActions[0] = m_pActions[1] = NULL; }
    virtual ~CCSequence(void);

    /// The actions, ended by NULL, as a chain of pairs; null when pAction1 is null.
    static CCSequence* create(CCFiniteTimeAction* pAction1, ...) CC_REQUIRES_NULL_TERMINATION;
    static CCSequence* createWithVariableList(CCFiniteTimeAction* pAction1, va_list args);
    /// The array's actions in index order; null for an empty or null array.
    static CCSequence* create(CCArray* arrayOfActions);
    static CCSequence* createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);

    bool initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float t);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void stop(void);
    virtual CCActionInterval* reverse(void);

protected:
    CCFiniteTimeAction* m_pActions[2];  // retained
    float m_split;                      // share of the time at which the second action begins
    int m_last;                         // the part updated last; -1 before the first update
};

/// Two actions at once; the shorter one is padded with a delay.
class CC_DLL CCSpawn : public CCActionInterval {
public:
    CCSpawn() : m_pOne(NULL), m_pTwo(NULL) {}
    virtual ~CCSpawn(void);

    static CCSpawn* create(CCFiniteTimeAction* pAction1, ...) CC_REQUIRES_NULL_TERMINATION;
    static CCSpawn* createWithVariableList(CCFiniteTimeAction* pAction1, va_list args);
    static CCSpawn* create(CCArray* arrayOfActions);
    static CCSpawn* createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);

    bool initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void stop(void);
    virtual CCActionInterval* reverse(void);

protected:
    CCFiniteTimeAction* m_pOne;  // retained
    CCFiniteTimeAction* m_pTwo;  // retained
};

/// One action a given number of times. An instant action is run exactly that many times.
class CC_DLL CCRepeat : public CCActionInterval {
public:
    CCRepeat() : m_uTimes(0), m_uTotal(0), m_fNextDt(0), m_bActionInstant(false), m_pInnerAction(NULL) {}
    virtual ~CCRepeat(void);

    static CCRepeat* create(CCFiniteTimeAction* pAction, unsigned int times);
    bool initWithAction(CCFiniteTimeAction* pAction, unsigned int times);

    CCFiniteTimeAction* getInnerAction() { return m_pInnerAction; }
    void setInnerAction(CCFiniteTimeAction* pAction);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float t);
    virtual bool isDone(void);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void stop(void);
    virtual CCActionInterval* reverse(void);

protected:
    unsigned int m_uTimes;
    unsigned int m_uTotal;  // repetitions completed
    float m_fNextDt;        // share of the whole at which the current repetition ends
    bool m_bActionInstant;
    CCFiniteTimeAction* m_pInnerAction;  // retained
};

/// One interval action endlessly; the time left over at the end of a cycle carries into the
/// next. Never done by itself.
class CC_DLL CCRepeatForever : public CCActionInterval {
public:
    CCRepeatForever() : m_pInnerAction(NULL) {}
    virtual ~CCRepeatForever();

    static CCRepeatForever* create(CCActionInterval* pAction);
    bool initWithAction(CCActionInterval* pAction);

    CCActionInterval* getInnerAction() { return m_pInnerAction; }
    void setInnerAction(CCActionInterval* pAction);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual bool isDone(void);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void step(float dt);
    virtual CCActionInterval* reverse(void);

protected:
    CCActionInterval* m_pInnerAction;  // retained
};

/// Waits its duration and changes nothing.
class CC_DLL CCDelayTime : public CCActionInterval {
public:
    static CCDelayTime* create(float d);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
};

/// Plays another action backwards: update(t) hands it update(1 - t).
class CC_DLL CCReverseTime : public CCActionInterval {
public:
    CCReverseTime() : m_pOther(NULL) {}
    virtual ~CCReverseTime(void);

    static CCReverseTime* create(CCFiniteTimeAction* pAction);
    /// The action given must not be the one already held.
    bool initWithAction(CCFiniteTimeAction* pAction);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void stop(void);
    /// A copy of the other action, forwards (an instant one inside a one-part sequence).
    virtual CCActionInterval* reverse(void);

protected:
    CCFiniteTimeAction* m_pOther;  // retained
};

/// Runs an action on a fixed node (the forced target) instead of its own target.
class CC_DLL CCTargetedAction : public CCActionInterval {
public:
    CCTargetedAction() : m_pForcedTarget(NULL), m_pAction(NULL) {}
    virtual ~CCTargetedAction();

    static CCTargetedAction* create(CCNode* pTarget, CCFiniteTimeAction* pAction);
    bool initWithTarget(CCNode* pTarget, CCFiniteTimeAction* pAction);

    CCNode* getForcedTarget() const { return m_pForcedTarget; }
    void setForcedTarget(CCNode* pForcedTarget);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual void startWithTarget(CCNode* pTarget);
    /// Stops the held action only; the targeted action keeps its own target.
    virtual void stop(void);

protected:
    CCNode* m_pForcedTarget;        // retained
    CCFiniteTimeAction* m_pAction;  // retained
};

NS_CC_END

#endif  // PEL2D_CCACTIONINTERVAL_H
