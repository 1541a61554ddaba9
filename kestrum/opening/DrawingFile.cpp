// A drawing's file opened once and read through its descriptor (see DrawingFile.h).
#include "kestrum/opening/DrawingFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "kestrum/opening/Connection.h"
#include "kestrum/opening/FilesBeside.h"
#include "kestrum/files/DatabaseLocks.h"
#include "kestrum/files/HeldDrawing.h"
#include "media/ReadWhole.h"

namespace kestrum_opening {

using kestrum_files::DatabaseReserved;
using kestrum_files::DescriptorPathOf;
using kestrum_files::LockDatabase;
using kestrum_files::UnlockDatabase;

namespace {

// The piece a copy reads and writes at a time.
const size_t kCopyPiece = size_t(1) << 20;

// writeWhole gives back 0 or an error number, so the reason comes from its return value and not
// from errno; why is left alone on success.
bool WriteAll(int out, const char* data, size_t size, off_t at, std::string& why) {
    const int error = media::writeWhole(out, static_cast<unsigned long long>(at), data, size);
    if (error != 0) why = std::string("the copy cannot be written: ") + std::strerror(error);
    return error == 0;
}

}  // namespace

bool CopyFileBytes(int in, off_t size, int out, std::string& why) {
    std::vector<char> piece(kCopyPiece);
    // Both files are walked at the same offset, a piece at a time: 2.5 MiB goes as 1 MiB, 1 MiB
    // and 0.5 MiB. A size of 0 skips the loop and succeeds with nothing written.
    for (off_t at = 0; at < size;) {
        const size_t want = size_t(std::min<off_t>(off_t(piece.size()), size - at));
        const media::WholeRead read = media::readWhole(in, static_cast<unsigned long long>(at), piece.data(), want);
        // Short of the size asked for: the file became shorter than it was examined.
        if (read.ending == media::WholeRead::Ending::FileEnded) {
            why = "the file became shorter while it was read";
            return false;
        }
        if (read.ending == media::WholeRead::Ending::Failed) {
            why = std::string("the file cannot be read: ") + std::strerror(read.error);
            return false;
        }
        // On failure the pieces already written stay in out; emptying it is left to the caller.
        if (!WriteAll(out, piece.data(), want, at, why)) return false;
        at += off_t(want);
    }
    return true;
}

std::unique_ptr<DrawingFile> DrawingFile::Open(const char* path, Refusal& refusal, std::string& why) {
    refusal = Refusal::None;
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging. A null path opens nothing
    // and is refused below as ENOENT, so as Missing.
    const int fd = path != nullptr ? ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    struct stat st {};
    if (fd < 0 || !media::examineSettled(fd, &st)) {
        // Taken before the close below, which may set errno itself.
        const int error = path != nullptr ? errno : ENOENT;
        if (fd >= 0) ::close(fd);
        refusal = error == ENOENT ? Refusal::Missing : error == EISDIR ? Refusal::NotRegular : Refusal::Unreadable;
        why = std::string("the file cannot be read: ") + std::strerror(error);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        refusal = Refusal::NotRegular;
        why = S_ISDIR(st.st_mode) ? "the path is a folder" : "the file is not a document (not a regular file)";
        return nullptr;
    }
    // (the folder of the path with every link resolved, where SQLite looks for its journals)
    int folderFd = -1;
    std::string name, full;
    char resolved[PATH_MAX];
    // Failing to resolve the path does not refuse the drawing: it is opened with no folder and
    // with an empty path and name.
    if (::realpath(path, resolved) != nullptr) {
        full = resolved;
        // A resolved path is absolute, so a slash is found: "/home/a/d" splits into "/home/a" and
        // "d", while "/d" has its slash at 0 and needs "/" as its folder.
        const size_t slash = full.find_last_of('/');
        name = full.substr(slash + 1);
        folderFd = ::open(slash == 0 ? "/" : full.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat named {};
        // The path is looked up here a second time, after the file was opened, and may name
        // another file by now. Device and inode must match the descriptor's, or files beside a
        // stranger would be judged as this drawing's.
        if (folderFd >= 0 && (::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                              named.st_dev != st.st_dev || named.st_ino != st.st_ino)) {
            ::close(folderFd);
            // The destructor closes any folder descriptor that is not negative, so a closed one
            // must not be kept.
            folderFd = -1;
        }
    }
    return std::unique_ptr<DrawingFile>(new DrawingFile(fd, st, folderFd, full, name));
}

std::unique_ptr<DrawingFile> DrawingFile::OpenToRead(const char* path, Refusal& refusal, std::string& why) {
    std::unique_ptr<DrawingFile> drawing = Open(path, refusal, why);
    if (drawing != nullptr && !drawing->LockToRead(why)) {
        // LockToRead sets exactly this text when the lock is busy, so comparing it tells a drawing
        // in use from a lock that failed. Returning null destroys the drawing and closes its
        // descriptor.
        refusal = why == kDrawingInUse ? Refusal::InUse : Refusal::Unreadable;
        return nullptr;
    }
    return drawing;
}

std::unique_ptr<DrawingFile> DrawingFile::OfUnnamed(int fd, const std::string& sayAs, std::string& why) {
    // The destructor closes the duplicate, and the caller's fd stays the caller's to close.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat st {};
    if (own < 0 || !media::examineSettled(own, &st)) {
        why = std::string("the drawing's copy cannot be read: ") + std::strerror(errno);
        if (own >= 0) ::close(own);
        return nullptr;
    }
    return std::unique_ptr<DrawingFile>(new DrawingFile(own, st, -1, sayAs, ""));
}

DrawingFile::~DrawingFile() {
    ::close(m_fd);
    if (m_folderFd >= 0) ::close(m_folderFd);
}

std::string DrawingFile::DescriptorPath() const { return DescriptorPathOf(m_fd); }

bool DrawingFile::CopiedAs(int folderFd, const std::string& entry) const {
    const int fd = ::openat(folderFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    // The cheap tests come first, and each guards the next: st is read only once the entry is open
    // and fstat has filled it.
    bool same = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                media::FileIdentity::of(st).size == m_identity.size;
    std::vector<char> mine(kCopyPiece), theirs(kCopyPiece);
    // Stops at the first piece that differs or cannot be read in full. Two empty files match
    // without a read.
    for (off_t at = 0; same && at < st.st_size;) {
        const size_t want = size_t(std::min<off_t>(off_t(kCopyPiece), st.st_size - at));
        // Either file short of the size: not the same bytes.
        same = media::readWhole(m_fd, static_cast<unsigned long long>(at), mine.data(), want).whole() &&
               media::readWhole(fd, static_cast<unsigned long long>(at), theirs.data(), want).whole() &&
               std::memcmp(mine.data(), theirs.data(), want) == 0;
        at += off_t(want);
    }
    if (fd >= 0) ::close(fd);
    return same;
}

bool DrawingFile::LinkAs(int folderFd, const std::string& entry) {
    // A new hard link moves the file's change time, which Unchanged judges by. Passing m_identity
    // lets it be brought up to date, or the check's own link would read as another program's
    // write.
    return media::changeOwnNames(m_fd, &m_identity, [&] {
        return ::linkat(AT_FDCWD, DescriptorPath().c_str(), folderFd, entry.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
}

bool DrawingFile::UnlinkAs(int folderFd, const std::string& entry) {
    return media::changeOwnNames(m_fd, &m_identity, [&] { return ::unlinkat(folderFd, entry.c_str(), 0) == 0; });
}

bool DrawingFile::LockToRead(std::string& why) {
    int level = SQLITE_LOCK_NONE;
    int rc = LockDatabase(m_fd, level, SQLITE_LOCK_SHARED);
    // A program that holds the reserved lock is in the middle of a write (its pages in its cache
    // and its journal beside the drawing): the drawing is in use until it is done.
    // So is one another program writes through a log, taking none of the drawing's own locks.
    int writing = 0;
    // The shared lock comes first, then the question of a reserved lock, then the log. Either sign
    // of a writer turns a lock already granted into SQLITE_BUSY: with writing at 1, rc goes from
    // SQLITE_OK to busy and the lock is given up below.
    if (rc == SQLITE_OK && (rc = DatabaseReserved(m_fd, level, &writing)) == SQLITE_OK &&
        (writing != 0 || LogBeingWritten(m_folderFd, m_name)))
        rc = SQLITE_BUSY;
    if (rc == SQLITE_OK) return true;
    UnlockDatabase(m_fd, level, SQLITE_LOCK_NONE);
    why = rc == SQLITE_BUSY ? std::string(kDrawingInUse)
                            : std::string("the drawing cannot be locked to be read: ") + sqlite3_errstr(rc);
    return false;
}

bool DrawingFile::Unchanged(std::string& why) const {
    // Compares the file's identity, not its bytes, so it vouches only for reads finished before
    // the call: ask after the last one.
    if (m_identity.unchangedAt(m_fd)) return true;
    why = "the drawing changed while it was read (a program was writing it); open it again when it is done";
    return false;
}

}  // namespace kestrum_opening
