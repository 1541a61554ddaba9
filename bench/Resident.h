// The memory this program holds, for the benchmarks that say what an operation keeps: its
// resident set, as /proc/self/statm gives it.
#pragma once

#include <unistd.h>

#include <cstdio>

namespace bench {

// The resident set, in MiB; 0 when it cannot be read.
inline double ResidentMiB() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace bench
