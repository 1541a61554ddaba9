// The files SQLite keeps beside a drawing, and the one rule for whose they are (see SideFiles.h).
#include "kestrum/files/SideFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kestrum/files/DiskEvents.h"
#include "kestrum/files/Header.h"
#include "media/ReadWhole.h"

namespace kestrum_files {

const char kJournalSuffix[] = "-journal";
const char kLogSuffix[] = "-wal";
const char kSharedMemorySuffix[] = "-shm";
const char* const kSideFileSuffixes[kSideFileKinds] = {kJournalSuffix, kLogSuffix, kSharedMemorySuffix};

namespace {

// What a rollback journal holds, as SQLite reads it: a header (the magic, then big-endian numbers),
// its records, and, after a transaction over several files, a record at its very end that names
// the journal SQLite reads and removes once this one is played: the name, then its length, the
// sum of its bytes and the magic again.
const unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr size_t kOriginalPagesAt = 16;
constexpr size_t kJournalPageSizeAt = 24;
constexpr size_t kJournalHeaderBytes = 28;
constexpr size_t kNamingRecordTail = 16;  // the length, the sum and the magic
// Longer names than this SQLite never reads (its file layer's longest path is shorter).
constexpr uint32_t kLongestName = PATH_MAX;

bool EndsWith(const std::string& name, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
}

// Whether the journal open as fd, length bytes long, ends with a record naming another journal, as
// SQLite reads one (whatever the name's first byte, and up to a longer name than SQLite reads).
bool NamesAnotherJournal(int fd, off_t length) {
    unsigned char tail[kNamingRecordTail];
    if (length < off_t(kNamingRecordTail) || !media::readWhole(fd, length - sizeof tail, tail, sizeof tail).whole())
        return false;
    const uint32_t nameBytes = ReadBigEndian(tail, 4);
    if (std::memcmp(tail + 8, kJournalMagic, sizeof kJournalMagic) != 0 || nameBytes == 0 || nameBytes > kLongestName ||
        nameBytes > uint64_t(length) - sizeof tail)
        return false;
    std::vector<char> name(nameBytes);
    if (!media::readWhole(fd, length - sizeof tail - nameBytes, name.data(), nameBytes).whole()) return false;
    // (summed as SQLite sums it: the platform's char)
    uint32_t sum = ReadBigEndian(tail + 4, 4);
    for (const char c : name) sum -= uint32_t(c);
    return sum == 0;
}

// The page size the drawing open as fd says in its header, and its length; a page size of 0 where
// it says none (too short, not a database, or no page size SQLite writes).
struct DrawingLayout {
    unsigned pageSize = 0;
    off_t length = 0;
};
DrawingLayout LayoutOf(int drawingFd) {
    DrawingLayout layout;
    struct stat st {};
    if (::fstat(drawingFd, &st) != 0) return layout;
    layout.length = st.st_size;
    unsigned char header[kDatabaseHeaderBytes];
    if (media::readWhole(drawingFd, 0, header, sizeof header).whole() &&
        CheckDatabaseHeader(header, sizeof header, -1) != DatabaseHeader::NotADatabase)
        layout.pageSize = ReadPageLayout(header).pageSize;
    return layout;
}

// Whether the journal open as fd, length bytes long, is one the store could have written for the
// drawing open as drawingFd (see JudgeSideFile). Beside an empty drawing any is: SQLite plays none
// into it (it removes it unread).
bool FitsDrawing(int fd, off_t length, int drawingFd) {
    const DrawingLayout drawing = LayoutOf(drawingFd);
    if (drawing.length == 0) return true;
    if (NamesAnotherJournal(fd, length)) return false;
    unsigned char header[kJournalHeaderBytes];
    // (a header SQLite does not take as one has nothing played from it)
    if (!media::readWhole(fd, 0, header, sizeof header).whole() ||
        std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0)
        return true;
    const uint32_t pageSize = ReadBigEndian(header + kJournalPageSizeAt, 4);
    if (drawing.pageSize != 0 && pageSize != drawing.pageSize) return false;
    return uint64_t(ReadBigEndian(header + kOriginalPagesAt, 4)) * pageSize <= uint64_t(drawing.length);
}

}  // namespace

bool DrawingsOwn(const struct stat& st, uid_t drawingOwner) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           (st.st_uid == drawingOwner || st.st_uid == ::geteuid() || st.st_uid == 0);
}

SideFile JudgeSideFile(int folderFd, const std::string& name, int drawingFd, int* opened, int access) {
    if (opened != nullptr) *opened = -1;
    struct stat drawing {
    }, st{};
    if (folderFd < 0 || ::fstat(drawingFd, &drawing) != 0) return SideFile::None;
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? SideFile::None : SideFile::Strangers;
    if (!DrawingsOwn(st, drawing.st_uid)) return SideFile::Strangers;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folderFd, name.c_str(), access | flags);
    int error = errno;
    // (one this process may not open as asked is still read to be judged, where it may be read)
    if (fd < 0 && error == EACCES && access != O_RDONLY) {
        fd = ::openat(folderFd, name.c_str(), O_RDONLY | flags);
        if (fd >= 0 && opened != nullptr) opened = nullptr;
    }
    if (fd < 0) {
        errno = error;
        if (error == ENOENT) return SideFile::None;
        if (error == ELOOP) return SideFile::Strangers;
        // (one that cannot be read is judged by its status: it holds something where it is not
        // empty, as SQLite takes it)
        return st.st_size == 0 ? SideFile::Idle : SideFile::Hot;
    }
    SideFile found = SideFile::Strangers;
    if (::fstat(fd, &st) == 0 && DrawingsOwn(st, drawing.st_uid) &&
        (!EndsWith(name, kJournalSuffix) || FitsDrawing(fd, st.st_size, drawingFd))) {
        // (as SQLite judges a journal: one whose first byte is 0, or that holds none, has nothing to play)
        unsigned char first = 0;
        found = st.st_size > 0 && ::pread(fd, &first, 1, 0) == 1 && first != 0 ? SideFile::Hot : SideFile::Idle;
    }
    if (found != SideFile::Strangers && opened != nullptr) {
        *opened = fd;
        return found;
    }
    ::close(fd);
    errno = found == SideFile::Strangers ? EPERM : EACCES;
    return found;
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

}  // namespace kestrum_files
