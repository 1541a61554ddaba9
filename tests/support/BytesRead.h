// What a reader took of a file, counted by the kernel: the bytes the calling thread has read so
// far (rchar of /proc/thread-self/io, which every read and pread adds to, whatever the file
// holds, holes of a sparse file included). A test that shows a file refused unread compares the
// count before and after the call on the thread that makes it; reading the count adds a few
// hundred bytes of its own, and the call may read a little of other files (a database page), so
// the test allows kIncidentalReadBytes, far below the size of the file it refuses.
#pragma once

#include <cstdio>

namespace pelorin_test {

constexpr unsigned long long kIncidentalReadBytes = 1ull << 20;

// The bytes this thread has read; 0 when the kernel does not say.
inline unsigned long long BytesReadByThisThread() {
    unsigned long long count = 0;
    if (FILE* io = std::fopen("/proc/thread-self/io", "r")) {
        if (std::fscanf(io, "rchar: %llu", &count) != 1) count = 0;
        std::fclose(io);
    }
    return count;
}

}  // namespace pelorin_test
