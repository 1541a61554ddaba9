// A piece of a file read whole through its descriptor (see ReadWhole.h).
#include "media/ReadWhole.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace media {

WholeRead readWhole(int fd, unsigned long long offset, void* buffer, size_t size) {
    WholeRead read;
    char* into = static_cast<char*>(buffer);
    while (read.bytes < size) {
        const unsigned long long at = offset + read.bytes;
        if (at > static_cast<unsigned long long>(std::numeric_limits<off_t>::max())) {
            read.ending = WholeRead::Ending::FileEnded;  // no file reaches past the largest offset
            return read;
        }
        const ssize_t got = ::pread(fd, into + read.bytes, size - read.bytes, static_cast<off_t>(at));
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

}  // namespace media
