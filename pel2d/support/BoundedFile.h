// Reading a small file of the user's (a list, a settings file) without being stalled or swamped
// by it: the file is opened without blocking and without a controlling terminal, examined on the
// opened descriptor, and read only when it is a regular file, and then never beyond a given
// number of bytes. A FIFO, a device, a folder or a link loop is refused at once; a file larger
// than the bound gives its first bytes and says that there was more.
#ifndef PELORIN_PEL2D_SUPPORT_BOUNDEDFILE_H
#define PELORIN_PEL2D_SUPPORT_BOUNDEDFILE_H

#include <cstddef>
#include <string>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

struct BoundedFile {
    enum class Status {
        Read,        // a regular file: bytes holds it, up to the bound
        Missing,     // nothing has that name
        NotRegular,  // a folder, FIFO, device or socket: not read
        Unreadable,  // it cannot be opened or read (why says so)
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

/// Reads at most maxBytes of the file at path.
BoundedFile readBoundedFile(const std::string& path, size_t maxBytes);

/// Examines the file at path as readBoundedFile would, without reading it: status, size, and
/// truncated when it is larger than maxBytes.
BoundedFile examineBoundedFile(const std::string& path, size_t maxBytes);

/// Opens and examines the file at path as readBoundedFile does, for a caller that reads it
/// itself: the open descriptor of a regular file (the caller closes it), with result's status,
/// size and truncated filled in; -1 otherwise, with status and why saying what it is.
int openBoundedFile(const std::string& path, size_t maxBytes, BoundedFile* result);

NS_CC_END

#endif  // PELORIN_PEL2D_SUPPORT_BOUNDEDFILE_H
