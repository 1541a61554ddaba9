// The engine's frame clock on the system's monotonic clock, replaceable for tests.
#include "CCTime.h"

#include <ctime>

// Reads time through one replaceable function pointer, so time stamps and the raw microsecond
// count come from the same source. Callers take stamps with gettimeofdayPel2d and subtract them
// with timersubPel2d or microsecondsBetween, which work on the stamps alone. Stamps taken before
// and after a change of clock have unrelated origins, so their difference means nothing.
NS_CC_BEGIN

namespace {

int64_t systemMonotonicMicroseconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

CCTime::ClockFunction s_clock = systemMonotonicMicroseconds;

}  // namespace

void CCTime::setClockFunction(ClockFunction clock) { s_clock = clock != nullptr ? clock : systemMonotonicMicroseconds; }

int64_t CCTime::nowMicroseconds() { return s_clock(); }

int CCTime::gettimeofdayPel2d(struct cc_timeval* tp, void* tzp) {
    CC_UNUSED_PARAM(tzp);
    if (tp != nullptr) {
        int64_t us = s_clock();
        // floor division, so that a clock with a negative origin still gives 0 <= tv_usec < 10^6
        int64_t sec = us / 1000000;
        // Division truncates toward zero: -1 us gives sec 0 and rem -1, corrected below to sec -1
        // and tv_usec 999999.
        int64_t rem = us % 1000000;
        if (rem < 0) {
            rem += 1000000;
            sec -= 1;
        }
        tp->tv_sec = sec;
        tp->tv_usec = rem;
    }
    return 0;
}

double CCTime::timersubPel2d(struct cc_timeval* start, struct cc_timeval* end) {
    if (start == nullptr || end == nullptr) {
        return 0.0;
    }
    return (static_cast<double>(end->tv_sec) * 1000.0 + static_cast<double>(end->tv_usec) / 1000.0) -
           (static_cast<double>(start->tv_sec) * 1000.0 + static_cast<double>(start->tv_usec) / 1000.0);
}

int64_t CCTime::microsecondsBetween(const cc_timeval& earlier, const cc_timeval& later) {
    return (later.tv_sec - earlier.tv_sec) * 1000000 + (later.tv_usec - earlier.tv_usec);
}

NS_CC_END
