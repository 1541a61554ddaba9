#ifndef PEL2D_CCSCHEDULER_H
#define PEL2D_CCSCHEDULER_H

#include "cocoa/CCObject.h"

NS_CC_BEGIN

/// A member function of a scheduled target, called with the elapsed seconds.
typedef void (CCObject::*ScheduleSelector)(float);

#define schedule_selector(_SELECTOR) (::pel2d::ScheduleSelector)(&_SELECTOR)

/// Repeat count meaning "repeat without end" (the unsigned form of -2).
#define kTimerRepeatForever (4294967294u)

/// One scheduled selector or script handler firing at an interval.
class CC_DLL CCTimer : public CCObject
{
public:
    /// An idle timer: no target, no selector, no script handler, never stepped.
    CCTimer();

    /// Fires a script handler every `seconds`; the first update only starts the clock.
    bool initWithScriptHandler(int nHandler, float seconds);

    float getInterval() const { return m_fInterval; }
    int getScriptHandler() const { return m_nScriptHandler; }

protected:
    CCObject* m_pTarget;          // not retained
    float m_fElapsed;             // -1: never stepped
    bool m_bRunForever;
    bool m_bUseDelay;
    unsigned int m_uTimesExecuted;
    unsigned int m_uRepeat;       // repetitions after the first firing
    float m_fDelay;
    float m_fInterval;
    ScheduleSelector m_pfnSelector;
    int m_nScriptHandler;         // 0: none
};

NS_CC_END

#endif // PEL2D_CCSCHEDULER_H
