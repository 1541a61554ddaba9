// Reading a piece of a file whole, at an offset, through its descriptor (pread: the descriptor's
// own offset is left alone), whatever number of bytes each read gives; and writing one whole. How
// a read piece ended is said apart: read whole; the file ended before it (a file shorter than the
// caller took it to be); or a read failed (with the system's error). What a short piece means is
// the caller's to say: a file that became shorter while it was read, a record shorter than its
// bound, or a page that cannot be read.
#ifndef PELORIN_MEDIA_READWHOLE_H
#define PELORIN_MEDIA_READWHOLE_H

#include <cstddef>

namespace media {

struct WholeRead {
    enum class Ending {
        Whole,      // every byte asked for was read
        FileEnded,  // the file ended first: bytes were read, and no more are there
        Failed,     // a read failed: error says why; bytes were read before it
    };
    Ending ending = Ending::Whole;
    /// How many bytes were read into the buffer (from its start).
    size_t bytes = 0;
    /// The system's error (errno) of the read that failed; 0 otherwise.
    int error = 0;

    bool whole() const { return ending == Ending::Whole; }
};

/// Reads size bytes of the file open as fd, from offset, into buffer; a read interrupted by a
/// signal is made again.
WholeRead readWhole(int fd, unsigned long long offset, void* buffer, size_t size);

/// Writes size bytes of buffer into the file open as fd, from offset (pwrite: the descriptor's
/// own offset is left alone), whatever number of bytes each write takes; a write interrupted by a
/// signal is made again. 0, or the system's error of the write that failed (ENOSPC for one that
/// took nothing); the bytes before it may have been written.
int writeWhole(int fd, unsigned long long offset, const void* buffer, size_t size);

}  // namespace media

#endif  // PELORIN_MEDIA_READWHOLE_H
