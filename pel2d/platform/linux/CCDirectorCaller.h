#ifndef PEL2D_LINUX_CCDIRECTORCALLER_H
#define PEL2D_LINUX_CCDIRECTORCALLER_H

// The frame driver: a precise Qt timer on the main thread whose every tick draws one director
// frame with the GL view's context current, asks Qt to show it (when the director drew it: a
// frame that would not differ is left undrawn), releases the context and then delivers the
// input events queued since the previous tick. Its period is a whole number of
// sixtieths of a second. Qt timers also fire inside the nested event loops of menus and modal
// dialogs, so frames go on while one is open.
//
// Ticks keep to a steady schedule: each is armed for the next multiple of the period after the
// previous one (Qt timers count whole milliseconds, and 2/60 s is not one), and ticks missed
// while a frame ran long are skipped rather than run back to back.

#include <chrono>
#include <memory>

#include "CCPlatformMacros.h"

class QTimer;

NS_CC_BEGIN

class CC_DLL CCDirectorCaller {
public:
    /// The frame driver, created on first use.
    static CCDirectorCaller* sharedDirectorCaller();
    /// The frame driver if it exists, else null (creates nothing).
    static CCDirectorCaller* existingDirectorCaller();

    /// (Re)builds the frame timer with the current period.
    void startMainLoop();
    /// period := whole sixtieths of the seconds (at least one), then (re)builds the timer.
    void setAnimationInterval(double seconds);
    /// Stops the timer and destroys the frame driver (at the end of the tick when it is called
    /// from inside one). A later sharedDirectorCaller() makes a new one.
    void end();

    /// One tick: lock, the director's main loop, flush, unlock, queued events. Without a GL
    /// view that can be locked only the queued events.
    void timerFired();

    /// The period in sixtieths of a second.
    int getInterval() const { return m_nInterval; }
    void setInterval(int sixtieths);
    /// The period in seconds, as the timer uses it.
    double getPeriod() const;
    bool isRunning() const;
    /// Ticks run since this frame driver was made.
    unsigned long long getTickCount() const { return m_uTicks; }

private:
    CCDirectorCaller();
    ~CCDirectorCaller();
    CCDirectorCaller(const CCDirectorCaller&) = delete;
    CCDirectorCaller& operator=(const CCDirectorCaller&) = delete;

    void armNextTick();

    std::unique_ptr<QTimer> m_pTimer;
    int m_nInterval;  // sixtieths of a second
    bool m_bRunning;
    bool m_bInTick;
    bool m_bEndRequested;
    bool m_bRebuiltInTick;
    unsigned long long m_uTicks;
    std::chrono::steady_clock::time_point m_nextTick;
};

NS_CC_END

#endif  // PEL2D_LINUX_CCDIRECTORCALLER_H
