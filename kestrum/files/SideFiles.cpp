// The files SQLite keeps beside a drawing, and the one rule for whose they are (see SideFiles.h).
#include "kestrum/files/SideFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "kestrum/files/DiskEvents.h"

namespace kestrum_files {

const char kJournalSuffix[] = "-journal";
const char kLogSuffix[] = "-wal";
const char kSharedMemorySuffix[] = "-shm";
const char* const kSideFileSuffixes[kSideFileKinds] = {kJournalSuffix, kLogSuffix, kSharedMemorySuffix};

bool DrawingsOwn(const struct stat& st, uid_t drawingOwner) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           (st.st_uid == drawingOwner || st.st_uid == ::geteuid() || st.st_uid == 0);
}

int OpenSideFile(int folderFd, const std::string& name, int access, uid_t drawingOwner) {
    const int fd = ::openat(folderFd, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !DrawingsOwn(st, drawingOwner)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

int MakeSideFile(int folderFd, const std::string& name, const struct stat& drawing) {
    const int fd = ::openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    // (the drawing's group too, so that whoever may write the drawing may write its journal: a
    // user of that group plays a crash's journal; made by root, the drawing's owner as well)
    (void)::fchown(fd, ::geteuid() == 0 ? drawing.st_uid : uid_t(-1), drawing.st_gid);
    // The drawing's permission bits; its group's only where the journal is of that group (a maker
    // not of it leaves the journal the folder's or its own group, whose users the drawing does not
    // let write it, and whom a journal would let rewrite it).
    struct stat made {};
    const mode_t groupBits = ::fstat(fd, &made) == 0 && made.st_gid == drawing.st_gid ? 0070 : 0;
    (void)::fchmod(fd, drawing.st_mode & (0707 | groupBits));
    if (DiskEvents* events = CurrentDiskEvents()) events->Made(folderFd, name.c_str(), fd);
    return fd;
}

SideFile JudgeSideFile(int folderFd, const std::string& name, uid_t drawingOwner) {
    struct stat st {};
    if (folderFd < 0 || ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || folderFd < 0 ? SideFile::None : SideFile::Strangers;
    if (!DrawingsOwn(st, drawingOwner)) return SideFile::Strangers;
    if (st.st_size == 0) return SideFile::Idle;
    const int fd = OpenSideFile(folderFd, name, O_RDONLY, drawingOwner);
    if (fd < 0) {
        // (one that cannot be read is taken to hold something, as SQLite takes it)
        return errno == ENOENT ? SideFile::None : errno == EPERM ? SideFile::Strangers : SideFile::Hot;
    }
    // (as SQLite judges a journal: one whose first byte is 0, or that holds none, has nothing to play)
    unsigned char first = 0;
    const bool hot = ::pread(fd, &first, 1, 0) == 1 && first != 0;
    ::close(fd);
    return hot ? SideFile::Hot : SideFile::Idle;
}

}  // namespace kestrum_files
