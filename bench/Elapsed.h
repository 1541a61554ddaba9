// The wall-clock time of a timed step, in milliseconds, for the benchmark programs that time
// whole operations themselves (a save, an open) next to their plain baselines, and the quantiles
// of what they measured.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The q-quantile of the values (0.5 the median, 1 the largest); 0 for none.
inline double At(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
}

}  // namespace bench
