#ifndef PEL2D_CCTIME_H
#define PEL2D_CCTIME_H

// The engine's frame clock: a 64-bit monotonic clock (never the wall clock, which jumps when
// the system time is set), read into a seconds-and-microseconds time stamp. Tests replace the
// clock through setClockFunction.

#include <cstdint>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// A time stamp of the frame clock.
struct cc_timeval {
    int64_t tv_sec;   // seconds
    int64_t tv_usec;  // microseconds, 0-999999
};

class CC_DLL CCTime {
public:
    /// Microseconds on a monotonic scale with an arbitrary origin.
    typedef int64_t (*ClockFunction)();

    /// Fills the time stamp from the frame clock when tp is not null; the second argument is
    /// ignored. Returns 0.
    static int gettimeofdayPel2d(struct cc_timeval* tp, void* tzp);
    /// Milliseconds from start to end; 0 when either is null.
    static double timersubPel2d(struct cc_timeval* start, struct cc_timeval* end);

    /// Replaces the clock (tests); null brings back the system's monotonic clock.
    static void setClockFunction(ClockFunction clock);
    /// Microseconds of the current clock.
    static int64_t nowMicroseconds();
    /// Microseconds from the earlier stamp to the later one (negative when the clock went back).
    static int64_t microsecondsBetween(const cc_timeval& earlier, const cc_timeval& later);
};

NS_CC_END

#endif  // PEL2D_CCTIME_H
