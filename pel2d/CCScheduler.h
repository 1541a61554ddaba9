#ifndef PEL2D_CCSCHEDULER_H
#define PEL2D_CCSCHEDULER_H

// The scheduler, the engine's one source of time-driven work: per-frame updates by priority,
// selector timers grouped by target, and script-handler timers. The director steps it once per
// drawn frame. Unscheduling is safe at any moment, also from inside the callback being run:
// what cannot be done at once is marked and finished after the step.

#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCSet;
class CCArray;

/// A member function of a scheduled target, called with the elapsed seconds.
typedef void (CCObject::*ScheduleSelector)(float);

#define schedule_selector(_SELECTOR) (::pel2d::ScheduleSelector)(&_SELECTOR)

/// Repeat count meaning "repeat without end" (the unsigned form of -2).
#define kTimerRepeatForever (4294967294u)

/// Priority of the action manager's per-frame update: the smallest int, so actions step first.
#define kCCPrioritySystem (-2147483647 - 1)

/// One scheduled selector or script handler firing at an interval.
class CC_DLL CCTimer : public CCObject {
public:
    /// An idle timer: no target, no selector, no script handler, never stepped.
    CCTimer();

    /// An autoreleased timer repeating forever without delay (interval 0: every step).
    static CCTimer* timerWithTarget(CCObject* pTarget, ScheduleSelector pfnSelector);
    static CCTimer* timerWithTarget(CCObject* pTarget, ScheduleSelector pfnSelector, float fSeconds);
    static CCTimer* timerWithScriptHandler(int nHandler, float fSeconds);

    /// Fires `pfnSelector` on `pTarget` every `fSeconds`, repeat + 1 times (or forever with
    /// kTimerRepeatForever); the first firing waits `fDelay` when it is above 0.
    bool initWithTarget(CCObject* pTarget, ScheduleSelector pfnSelector, float fSeconds, unsigned int nRepeat,
                        float fDelay);
    bool initWithTarget(CCObject* pTarget, ScheduleSelector pfnSelector);
    /// Fires a script handler every `seconds`; the first update only starts the clock.
    bool initWithScriptHandler(int nHandler, float seconds);

    float getInterval() const { return m_fInterval; }
    void setInterval(float fInterval) { m_fInterval = fInterval; }
    ScheduleSelector getSelector() const { return m_pfnSelector; }
    int getScriptHandler() const { return m_nScriptHandler; }
    CCObject* getTarget() const { return m_pTarget; }

    /// Advances the timer by dt and fires it when due. The first step after initialisation
    /// only starts the clock.
    virtual void update(float dt);

protected:
    void fire();

    CCObject* m_pTarget;  // not retained
    float m_fElapsed;     // -1: never stepped
    bool m_bRunForever;
    bool m_bUseDelay;
    unsigned int m_uTimesExecuted;
    unsigned int m_uRepeat;  // repetitions after the first firing
    float m_fDelay;
    float m_fInterval;
    ScheduleSelector m_pfnSelector;
    int m_nScriptHandler;  // 0: none
};

struct _listEntry;
struct _hashSelectorEntry;
struct _updateHashEntry;

/// Per-frame updates (by ascending priority, ties in scheduling order), selector timers (per
/// target, targets in the order their first timer was scheduled) and script timers. Targets
/// are retained while they have a timer or a per-frame entry.
class CC_DLL CCScheduler : public CCObject {
public:
    CCScheduler();
    ~CCScheduler();

    float getTimeScale() const { return m_fTimeScale; }
    /// Factor applied to every delta time (1 by default).
    void setTimeScale(float fTimeScale) { m_fTimeScale = fTimeScale; }

    /// The frame step: per-frame updates, then timers, then script timers, then the removal
    /// of per-frame entries unscheduled during the step.
    virtual void update(float dt);

    /// Schedules a selector timer. A selector already scheduled for the target only gets the
    /// new interval. bPaused applies only when the target has no timer yet.
    void scheduleSelector(ScheduleSelector pfnSelector, CCObject* pTarget, float fInterval, unsigned int repeat,
                          float delay, bool bPaused);
    /// The same, repeating forever without delay.
    void scheduleSelector(ScheduleSelector pfnSelector, CCObject* pTarget, float fInterval, bool bPaused);
    /// A per-frame update of the target (its virtual update). A target that already has one
    /// keeps its priority and paused state.
    void scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused);

    void unscheduleSelector(ScheduleSelector pfnSelector, CCObject* pTarget);
    void unscheduleUpdateForTarget(const CCObject* pTarget);
    /// Every timer and the per-frame update of the target.
    void unscheduleAllForTarget(CCObject* pTarget);
    void unscheduleAll(void);
    /// Every timer, every script timer, and the per-frame updates of priority >= nMinPriority.
    void unscheduleAllWithMinPriority(int nMinPriority);

    /// A script timer; returns its entry id.
    unsigned int scheduleScriptFunc(unsigned int nHandler, float fInterval, bool bPaused);
    void unscheduleScriptEntry(unsigned int uScheduleScriptEntryID);

    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);
    bool isTargetPaused(CCObject* pTarget);

    /// Pauses every target; returns the autoreleased set of targets paused.
    CCSet* pauseAllTargets();
    /// Pauses every timer group and the per-frame updates of priority >= nMinPriority.
    CCSet* pauseAllTargetsWithMinPriority(int nMinPriority);
    void resumeTargets(CCSet* targetsToResume);

private:
    void removeHashElement(struct _hashSelectorEntry* pElement);
    void removeUpdateFromHash(struct _listEntry* entry);
    void priorityIn(struct _listEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused);
    void appendIn(struct _listEntry** ppList, CCObject* pTarget, bool bPaused);
    void addUpdateHashEntry(struct _listEntry** ppList, struct _listEntry* pListElement);
    void setTargetPaused(CCObject* pTarget, bool bPaused);
    template <typename Fn>
    void forEachUpdateWithMinPriority(int nMinPriority, Fn fn);

protected:
    float m_fTimeScale;

    struct _listEntry* m_pUpdatesNegList;  // priority < 0, ascending
    struct _listEntry* m_pUpdates0List;    // priority 0, in scheduling order
    struct _listEntry* m_pUpdatesPosList;  // priority > 0, ascending
    struct _updateHashEntry* m_pHashForUpdates;
    struct _hashSelectorEntry* m_pHashForTimers;
    struct _hashSelectorEntry* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
    bool m_bUpdateHashLocked;  // inside update: per-frame removals are deferred
    CCArray* m_pScriptHandlerEntries;
};

NS_CC_END

#endif  // PEL2D_CCSCHEDULER_H
