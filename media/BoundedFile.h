// Reading a file handed to the program (a list, a settings file, an image) without being
// stalled, swamped or fooled by it: the file is opened without blocking and without a
// controlling terminal, examined on the opened descriptor, and read only when it is a regular
// file; then never beyond the size examined, nor beyond a given number of bytes. A FIFO, a
// device, a folder or a link loop is refused at once; a file larger than the bound gives its
// first bytes and says that there was more, or, read whole or not at all, is refused by its size
// before anything is read; a file that changes while it is read (grows, shrinks, is written over
// or replaced) is refused. Whether it changed is judged by what no user can set
// (media/FileIdentity.h), never by a time its owner may set back.
#ifndef PELORIN_MEDIA_BOUNDEDFILE_H
#define PELORIN_MEDIA_BOUNDEDFILE_H

#include <cstddef>
#include <memory>
#include <string>

#include "media/FileIdentity.h"

namespace media {

struct BoundedFile {
    enum class Status {
        Read,        // a regular file: bytes holds it, up to the bound
        Missing,     // nothing has that name
        NotRegular,  // a folder, FIFO, device or socket: not read
        Unreadable,  // it cannot be opened or read (why says so)
        Changed,     // it changed while it was read: not taken (why says how)
        TooLarge,    // larger than the bound, asked for whole: not read (why says its size)
    };
    Status status = Status::Missing;
    std::string bytes;
    /// The file holds more than the bound: bytes has only the first of them.
    bool truncated = false;
    /// The file's size as the opened descriptor reports it.
    unsigned long long size = 0;
    /// Why it was not read (or not read whole), for a message: "" for a file read whole or a
    /// missing one.
    std::string why;

    bool ok() const { return status == Status::Read; }
};

/// Reads at most maxBytes of the file at path, and no more than the size it examined.
BoundedFile readBoundedFile(const std::string& path, size_t maxBytes);

/// Reads the whole file at path, or nothing of it: a file larger than maxBytes is refused by the
/// size it examined (TooLarge) before anything is read.
BoundedFile readWholeFile(const std::string& path, size_t maxBytes);

/// Examines the file at path as readBoundedFile would, without reading it: status, size, and
/// truncated when it is larger than maxBytes.
BoundedFile examineBoundedFile(const std::string& path, size_t maxBytes);

/// A regular file opened and examined, for a caller that reads it in pieces (a copy, the rest of
/// a list): no read goes past the size examined, and at the end the caller asks whether the file
/// is still the one examined.
class BoundedReader {
public:
    /// The reader of the file at path, or null with result's status and why saying what it is;
    /// result's size and truncated (larger than maxBytes) tell what was examined.
    static std::unique_ptr<BoundedReader> open(const std::string& path, size_t maxBytes, BoundedFile* result);
    ~BoundedReader();
    BoundedReader(const BoundedReader&) = delete;
    BoundedReader& operator=(const BoundedReader&) = delete;

    /// The size examined.
    unsigned long long size() const { return m_examined.size; }
    /// Reads up to count bytes at offset, never past the size examined: the bytes read (0 at that
    /// size or past it); -1 when the file cannot be read (result's status Unreadable) or ends
    /// before the size examined (it shrank: Changed), with why saying so.
    long long readAt(unsigned long long offset, char* buffer, size_t count, BoundedFile* result);
    /// Whether the file is still the one examined: nothing past the size examined, the same size
    /// and change time (nothing written to it, its times and attributes left alone), and its path
    /// still names it. False when it changed (result's status Changed) or cannot be examined
    /// (Unreadable), with why saying so.
    bool unchanged(BoundedFile* result);

private:
    BoundedReader(int fd, std::string path, const FileIdentity& examined);

    int m_fd;
    std::string m_path;
    FileIdentity m_examined;
};

}  // namespace media

#endif  // PELORIN_MEDIA_BOUNDEDFILE_H
