// The wall-clock time of a timed step, in milliseconds, for the benchmark programs that time
// whole operations themselves (a save, an open) next to their plain baselines.
#pragma once

#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace bench
