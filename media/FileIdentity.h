// What tells one state of a file from another, judged only by what no user can set: the device
// and inode that hold it, its size, and its change time (st_ctim). The system sets the change
// time to its clock at every change of the file's bytes or attributes, setting its modification
// time back included, and no call sets it to a value of the caller's choosing; a file's owner can
// write it over in place and give it its old modification time, never its old change time.
#ifndef PELORIN_MEDIA_FILEIDENTITY_H
#define PELORIN_MEDIA_FILEIDENTITY_H

#include <sys/stat.h>

#include <functional>

namespace media {

struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    unsigned long long size = 0;
    long long changedSeconds = 0;
    long long changedNanoseconds = 0;

    /// The identity of the file that info describes (from stat or fstat).
    static FileIdentity of(const struct stat& info);

    /// The same file (device and inode), whatever state it is in.
    bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    /// The same file in the same state: nothing about it changed in between.
    bool operator==(const FileIdentity& other) const {
        return sameFile(other) && size == other.size && changedSeconds == other.changedSeconds &&
               changedNanoseconds == other.changedNanoseconds;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
    /// Whether the file open as fd is this file, in this state (false when it cannot be examined).
    bool unchangedAt(int fd) const;
};

/// Examines the open file fd (as fstat does into info) at a moment when its change time already
/// lies behind the system's clock, so that any change from now on gives it another one. Where
/// change times come from a clock that moves in ticks (a few milliseconds; whole seconds on some
/// file systems), a change within the tick of the last one keeps its time: a file changed that
/// recently is examined again once the clock has moved past it, a tick later (at most a little
/// over two seconds on a file system that keeps whole seconds). A change time that stays ahead of
/// the clock longer (a clock set back, a file server whose clock runs ahead) is taken as it is.
/// True, or false with errno set when fd cannot be examined.
bool examineSettled(int fd, struct stat* info);

/// Makes a change of the caller's own to the names of the file open as fd (a link to it, a rename
/// of it), which leaves its bytes alone and gives it a new change time, without losing track of
/// it. known must be the file's identity right before the change: otherwise nothing is done (false,
/// errno ESTALE). change makes it (false, with errno set, when it fails). Afterwards known is the
/// file's identity examined again once settled, when it is still the same file, as large; otherwise
/// known is left as it was, which the file then no longer matches. A change another writer makes
/// in the instant between the look before and the change itself is not told from the caller's own.
bool changeOwnNames(int fd, FileIdentity* known, const std::function<bool()>& change);

}  // namespace media

#endif  // PELORIN_MEDIA_FILEIDENTITY_H
