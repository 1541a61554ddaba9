// The baseline of the document-opening benchmarks: one plain read of a whole file, timed.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Elapsed.h"

namespace bench {

// Reads the file at path whole (pread in 1 MB pieces); the milliseconds it took.
inline double PlainReadMs(const std::string& path) {
    std::vector<char> buffer(1 << 20);
    const Clock::time_point start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    off_t at = 0;
    ssize_t got;
    while ((got = ::pread(fd, buffer.data(), buffer.size(), at)) > 0) at += got;
    if (fd >= 0) ::close(fd);
    return MsSince(start);
}

}  // namespace bench
