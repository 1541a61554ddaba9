// A file's identity from its status, its examination once its change time is behind the clock,
// and the caller's own changes to its names, followed.
#include "media/FileIdentity.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

namespace media {

namespace {

constexpr long long kNanosecondsPerSecond = 1000000000LL;
// The coarsest grain of change times a file system keeps: two seconds (FAT). A change time with
// no nanoseconds is taken as one kept in whole seconds, a change later in the same grain given
// the same time.
constexpr long long kCoarsestGrainNs = 2 * kNanosecondsPerSecond;
// The longest the examination waits for the clock to pass a change time.
constexpr long long kLongestWaitNs = kCoarsestGrainNs + kNanosecondsPerSecond / 10;

long long nanoseconds(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * kNanosecondsPerSecond + static_cast<long long>(t.tv_nsec);
}

// The clock change times are taken from: the coarse real-time clock, read without a system call.
long long coarseNow() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

// How far that clock moves at a time.
long long coarseTick() {
    struct timespec tick {};
    clock_getres(CLOCK_REALTIME_COARSE, &tick);
    return std::max(nanoseconds(tick), 1LL);
}

}  // namespace

bool FileIdentity::unchangedAt(int fd) const {
    struct stat now {};
    return ::fstat(fd, &now) == 0 && of(now) == *this;
}

FileIdentity FileIdentity::of(const struct stat& info) {
    FileIdentity id;
    id.device = static_cast<unsigned long long>(info.st_dev);
    id.inode = static_cast<unsigned long long>(info.st_ino);
    id.size = info.st_size > 0 ? static_cast<unsigned long long>(info.st_size) : 0;
    id.changedSeconds = static_cast<long long>(info.st_ctim.tv_sec);
    id.changedNanoseconds = static_cast<long long>(info.st_ctim.tv_nsec);
    return id;
}

bool examineSettled(int fd, struct stat* info) {
    for (long long waited = 0;;) {
        if (fstat(fd, info) != 0) return false;
        // The first moment at which a change would be given another time than this one.
        const long long grain = info->st_ctim.tv_nsec == 0 ? kCoarsestGrainNs : 1;
        const long long distinct = nanoseconds(info->st_ctim) + grain;
        const long long now = coarseNow();
        // Past it already; or so far ahead that waiting would not help.
        if (now >= distinct || distinct - now > kLongestWaitNs - waited) return true;
        const long long pause = std::max(distinct - now, coarseTick());
        struct timespec sleep {};
        sleep.tv_sec = static_cast<time_t>(pause / kNanosecondsPerSecond);
        sleep.tv_nsec = static_cast<long>(pause % kNanosecondsPerSecond);
        nanosleep(&sleep, nullptr);
        waited += pause;
    }
}

bool changeOwnNames(int fd, FileIdentity* known, const std::function<bool()>& change) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    if (FileIdentity::of(info) != *known) {
        errno = ESTALE;
        return false;
    }
    if (!change()) return false;
    // The change's own new change time, known once the file is examined again after it.
    if (examineSettled(fd, &info)) {
        const FileIdentity after = FileIdentity::of(info);
        if (after.sameFile(*known) && after.size == known->size) *known = after;
    }
    return true;
}

}  // namespace media
