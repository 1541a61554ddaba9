// SQLite's locks on a database, as locks of the open file description (see DatabaseLocks.h).
#include "kestrum/files/DatabaseLocks.h"

#include <fcntl.h>
#include <sqlite3.h>

#include <cerrno>

namespace kestrum_files {

namespace {

// The bytes SQLite's own layer locks (its pending byte where SQLite's default build has it, at
// 1 GiB: no page is ever stored there), and what each lock is:
// - shared: a read lock on the shared range, taken while the pending byte is read-locked for a
//   moment (no reader begins while a writer waits on it);
// - reserved: a write lock on the reserved byte (one writer at a time);
// - pending: a write lock on the pending byte (no reader begins);
// - exclusive: a write lock on the whole shared range (no reader is left).
const off_t kPendingByte = 0x40000000;
const off_t kReservedByte = kPendingByte + 1;
const off_t kSharedFirst = kPendingByte + 2;
const off_t kSharedSize = 510;
// The byte of a drawing opened in place (LockDrawingInPlace): past the shared range, where no lock
// of SQLite's falls.
const off_t kInPlaceByte = kSharedFirst + kSharedSize + 512;

// Sets a lock of type (F_RDLCK, F_WRLCK or F_UNLCK) on length bytes from start without waiting:
// 0, or the system's error.
int Set(int fd, short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// A lock refused because another holds it is SQLITE_BUSY, as SQLite's own layer says it.
int Refused(int error) {
    switch (error) {
    case EACCES:
    case EAGAIN:
    case EBUSY:
    case EINTR:
    case ENOLCK:
    case ETIMEDOUT:
        return SQLITE_BUSY;
    case EPERM:
        return SQLITE_PERM;
    default:
        return SQLITE_IOERR_LOCK;
    }
}

}  // namespace

int LockDatabase(int fd, int& level, int wanted) {
    if (level >= wanted) return SQLITE_OK;
    if (wanted == SQLITE_LOCK_SHARED) {
        if (const int error = Set(fd, F_RDLCK, kPendingByte, 1)) return Refused(error);
        const int error = Set(fd, F_RDLCK, kSharedFirst, kSharedSize);
        const int released = Set(fd, F_UNLCK, kPendingByte, 1);
        if (error != 0) return Refused(error);
        if (released != 0) return SQLITE_IOERR_UNLOCK;
        level = SQLITE_LOCK_SHARED;
        return SQLITE_OK;
    }
    if (wanted == SQLITE_LOCK_RESERVED) {
        if (const int error = Set(fd, F_WRLCK, kReservedByte, 1)) return Refused(error);
        level = wanted;
        return SQLITE_OK;
    }
    // Pending first, kept where the readers are not gone yet: the next try needs only them gone.
    if (level < SQLITE_LOCK_PENDING) {
        if (const int error = Set(fd, F_WRLCK, kPendingByte, 1)) return Refused(error);
        level = SQLITE_LOCK_PENDING;
    }
    if (wanted == SQLITE_LOCK_PENDING) return SQLITE_OK;
    if (const int error = Set(fd, F_WRLCK, kSharedFirst, kSharedSize)) return Refused(error);
    level = SQLITE_LOCK_EXCLUSIVE;
    return SQLITE_OK;
}

int UnlockDatabase(int fd, int& level, int wanted) {
    if (level <= wanted) return SQLITE_OK;
    if (level > SQLITE_LOCK_SHARED) {
        if (wanted == SQLITE_LOCK_SHARED && Set(fd, F_RDLCK, kSharedFirst, kSharedSize) != 0)
            return SQLITE_IOERR_RDLOCK;
        // (the pending and reserved bytes, side by side)
        if (Set(fd, F_UNLCK, kPendingByte, 2) != 0) return SQLITE_IOERR_UNLOCK;
        level = SQLITE_LOCK_SHARED;
    }
    if (wanted == SQLITE_LOCK_NONE) {
        if (Set(fd, F_UNLCK, 0, 0) != 0) return SQLITE_IOERR_UNLOCK;
        level = SQLITE_LOCK_NONE;
    }
    return SQLITE_OK;
}

int DatabaseReserved(int fd, int level, int* reserved) {
    *reserved = level > SQLITE_LOCK_SHARED;
    if (*reserved) return SQLITE_OK;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kReservedByte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return SQLITE_IOERR_CHECKRESERVEDLOCK;
    *reserved = lock.l_type != F_UNLCK;
    return SQLITE_OK;
}

const char kDrawingOpenElsewhere[] =
    "the drawing is open in another program (or another window): close it there first, or open a copy of it";

int LockDrawingInPlace(int fd, bool toWrite) { return Set(fd, toWrite ? F_WRLCK : F_RDLCK, kInPlaceByte, 1); }

bool DrawingHeldElsewhere(int fd, bool toWrite) {
    struct flock lock {};
    lock.l_type = toWrite ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kInPlaceByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

}  // namespace kestrum_files
