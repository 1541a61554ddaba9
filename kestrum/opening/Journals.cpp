// What stands beside a drawing at the names of its journal and its log (see Journals.h).
#include "kestrum/opening/Journals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrum_opening {

namespace {
const char* const kJournalSuffixes[] = {"-journal", "-wal"};
// The log's shared memory, and the bytes of it that SQLite's own layer locks for the log's writer,
// its checkpoint and its recovery (past the 120 bytes of the memory's header).
const char kSharedMemorySuffix[] = "-shm";
const off_t kLogWriterLocks = 120;
const off_t kLogWriterLockBytes = 3;
}  // namespace

std::vector<std::string> FilesAtJournalNames(int folderFd, const std::string& name) {
    std::vector<std::string> found;
    if (folderFd < 0) return found;
    for (const char* suffix : kJournalSuffixes) {
        const std::string entry = name + suffix;
        struct stat st {};
        if (::fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_size == 0) continue;
        found.push_back(entry);
    }
    return found;
}

bool LogBeingWritten(int folderFd, const std::string& name) {
    if (folderFd < 0) return false;
    const std::string entry = name + kSharedMemorySuffix;
    const int fd = ::openat(folderFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLogWriterLocks;
    lock.l_len = kLogWriterLockBytes;
    // (a lock that keeps this one out is a write lock: the writer's, the checkpoint's, the recovery's)
    const bool held =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

}  // namespace kestrum_opening
