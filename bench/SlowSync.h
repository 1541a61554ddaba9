// The benchmarks' slow disk: a program linked with bench_slow_sync (bench/support/SlowSync.cpp)
// defines fsync and fdatasync itself, so that every sync made in it (the library's, linked
// statically or as libkestrum.so, SQLite's, the benchmark's own) goes through them. Each waits
// the delay set here, then makes the real sync, and is counted: a benchmark makes the disk slower
// by a figure of its choosing (a spinning disk, a USB stick) and says how many syncs an operation
// made.
#pragma once

#include <chrono>

namespace bench {

// The syncs made in this program since it started.
struct SyncCount {
    long long files = 0;    // fdatasync, and fsync of anything but a folder
    long long folders = 0;  // fsync of a folder (an entry made or removed in it kept)
    long long all() const { return files + folders; }
};
SyncCount SyncsMade();
// What the syncs made from `since` to now add up to.
SyncCount SyncsSince(const SyncCount& since);

// While it lives, every sync waits `delay` before it is made (0: as the disk is).
class SlowSyncs {
public:
    explicit SlowSyncs(std::chrono::milliseconds delay);
    ~SlowSyncs();
    SlowSyncs(const SlowSyncs&) = delete;
    SlowSyncs& operator=(const SlowSyncs&) = delete;

private:
    std::chrono::milliseconds m_before;
};

}  // namespace bench
