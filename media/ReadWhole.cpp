// A piece of a file read or written whole through its descriptor (see ReadWhole.h).
#include "media/ReadWhole.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace media {

// The count in read.bytes is both the progress and the result: 10000 bytes may arrive as 4096,
// 4096 and 1808. A size of 0 returns Whole without a read.
WholeRead readWhole(int fd, unsigned long long offset, void* buffer, size_t size) {
    WholeRead read;
    char* into = static_cast<char*>(buffer);
    while (read.bytes < size) {
        const unsigned long long at = offset + read.bytes;
        // Checked before the cast, as off_t is signed and could not hold a larger value.
        if (at > static_cast<unsigned long long>(std::numeric_limits<off_t>::max())) {
            read.ending = WholeRead::Ending::FileEnded;  // no file reaches past the largest offset
            return read;
        }
        const ssize_t got = ::pread(fd, into + read.bytes, size - read.bytes, static_cast<off_t>(at));
        // Tested before the general failure, so that an interruption keeps the bytes already read
        // and repeats only the rest.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read.ending = WholeRead::Ending::Failed;
            read.error = errno;
            return read;
        }
        if (got == 0) {
            read.ending = WholeRead::Ending::FileEnded;
            return read;
        }
        read.bytes += static_cast<size_t>(got);
    }
    return read;
}

int writeWhole(int fd, unsigned long long offset, const void* buffer, size_t size) {
    const char* from = static_cast<const char*>(buffer);
    for (size_t done = 0; done < size;) {
        const unsigned long long at = offset + done;
        // Here a position past the largest offset is an error, whereas readWhole takes it as the
        // end of the file.
        if (at > static_cast<unsigned long long>(std::numeric_limits<off_t>::max())) return EFBIG;
        const ssize_t put = ::pwrite(fd, from + done, size - done, static_cast<off_t>(at));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        // A write that takes nothing sets no errno, and retrying it could loop forever.
        if (put == 0) return ENOSPC;
        done += static_cast<size_t>(put);
    }
    return 0;
}

}  // namespace media
