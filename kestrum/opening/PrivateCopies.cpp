// The private working copies of damaged drawings (see PrivateCopies.h).
#include "kestrum/opening/PrivateCopies.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "kestrum/kestrum.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/files/DatabaseLocks.h"
#include "kestrum/opening/DrawingFile.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/common/PrivateUserFolders.h"

namespace kestrum_opening {

using kestrum_common::SayablePath;
using kestrum_files::DrawingHeldElsewhere;

namespace {

// The folder of the copies, in this user's caches or private temporary folder.
const char kCopiesFolder[] = "opened-copies";
// How many copies of one state of a drawing the folder holds at most (kept ones, and those open at
// once), and the name a copy of a file with none in its folder takes.
const int kMostCopiesOfOne = 100;
const char kUnnamed[] = "copy.qvdb";
// How much of the drawing's name a copy's keeps: its name is the system's length at most, with the
// identity (five numbers in hex) and the number before it.
const size_t kLongestNamePart = NAME_MAX - 5 * 17 - 8;
// The byte of a copy a claim locks (CopyClaim): past SQLite's lock bytes (512 from 1 GiB) and the
// store's own lock of a drawing in place (DatabaseLocks.h), where no other lock falls.
const off_t kClaimByte = 0x40000000 + 4096;

// The name of the n-th copy of drawing as it was examined.
std::string EntryFor(const DrawingFile& drawing, int n) {
    const media::FileIdentity id = media::FileIdentity::of(drawing.Examined());
    char identity[5 * 17 + 1];
    std::snprintf(identity, sizeof identity, "%llx-%llx-%llx-%llx-%llx", id.device, id.inode, id.size,
                  static_cast<unsigned long long>(id.changedSeconds),
                  static_cast<unsigned long long>(id.changedNanoseconds));
    const std::string& name = drawing.NameInFolder();
    return std::string(identity) + "." + std::to_string(n) + "." +
           (name.empty() ? std::string(kUnnamed) : name.substr(0, kLongestNamePart));
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the entry of the folder open as folder (not followed) is the file open as fd.
bool StillNames(int folder, const std::string& entry, int fd) {
    struct stat named {
    }, held{};
    return ::fstatat(folder, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

}  // namespace

std::unique_ptr<CopyClaim> CopyClaim::Take(int folder, const std::string& entry, int fd) {
    // (a description of its own, open to write as a lock to write needs: SQLite unlocks the whole
    // file on the one it reads through)
    const int own = ::openat(folder, entry.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) return nullptr;
    struct stat claimed {
    }, held{};
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kClaimByte;
    lock.l_len = 1;
    if (::fstat(own, &claimed) == 0 && ::fstat(fd, &held) == 0 && claimed.st_dev == held.st_dev &&
        claimed.st_ino == held.st_ino && ::fcntl(own, F_OFD_SETLK, &lock) == 0 && !DrawingHeldElsewhere(own, true))
        return std::unique_ptr<CopyClaim>(new CopyClaim(own));
    ::close(own);
    return nullptr;
}

CopyClaim::~CopyClaim() { ::close(m_fd); }

std::unique_ptr<PrivateCopiesFolder> PrivateCopiesFolder::Open(std::string& why) {
    std::string path;
    int fd = kestrum_common::OpenPrivateCacheFolder(kCopiesFolder, path);
    char temporary[PATH_MAX];
    if (fd < 0 && KSPrivateTempDirectory(temporary, sizeof temporary) == ZPD_OK)
        fd = kestrum_common::OpenPrivateFolderIn(temporary, kCopiesFolder, path);
    if (fd < 0) {
        why = "no folder of this user's alone can be had for it, in its caches folder or its private temporary folder";
        return nullptr;
    }
    return std::unique_ptr<PrivateCopiesFolder>(new PrivateCopiesFolder(fd, path));
}

PrivateCopiesFolder::~PrivateCopiesFolder() { ::close(m_fd); }

int PrivateCopiesFolder::Reuse(const DrawingFile& drawing, CheckFindings& findings, std::string& entry,
                               media::FileIdentity& identity, std::unique_ptr<CopyClaim>& claim) const {
    for (int n = 1; n <= kMostCopiesOfOne; ++n) {
        const std::string candidate = EntryFor(drawing, n);
        const int fd = ::openat(m_fd, candidate.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        // A copy this user made, that no store holds, that nothing wrote into since (it still has
        // the drawing's modification time), as its name still names it.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
            SameTime(st.st_mtim, drawing.Examined().st_mtim))
            claim = CopyClaim::Take(m_fd, candidate, fd);
        const bool free = claim != nullptr;
        std::string why;
        CheckFindings stored;
        bool proved = false;
        if (free) {
            const Connection copy = OpenAsItStands(fd, why);
            proved = copy != nullptr && ReadStoredFindings(copy.get(), stored);
        }
        if (proved && media::examineSettled(fd, &st)) {
            findings.Merge(stored);
            entry = candidate;
            identity = media::FileIdentity::of(st);
            return fd;
        }
        if (free && !proved && StillNames(m_fd, candidate, fd)) ::unlinkat(m_fd, candidate.c_str(), 0);
        claim.reset();
        ::close(fd);
    }
    return -1;
}

bool PrivateCopiesFolder::MarkAsMade(int fd, const DrawingFile& drawing, std::string& why) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, drawing.Examined().st_mtim};
    if (::futimens(fd, times) == 0) return true;
    why = std::string("the working copy cannot be given its drawing's time: ") + std::strerror(errno);
    return false;
}

std::string PrivateCopiesFolder::Place(int fd, const DrawingFile& drawing, int fromFolder, const std::string& from,
                                       media::FileIdentity& placed, std::string& why) const {
    for (int n = 1; n <= kMostCopiesOfOne; ++n) {
        const std::string candidate = EntryFor(drawing, n);
        if (media::changeOwnNames(fd, &placed, [&] {
                return ::renameat2(fromFolder, from.c_str(), m_fd, candidate.c_str(), RENAME_NOREPLACE) == 0;
            })) {
            (void)::fsync(m_fd);
            return candidate;
        }
        if (errno != EEXIST) {
            why = "the working copy cannot be named in " + SayablePath(m_path) + ": " + std::strerror(errno);
            return std::string();
        }
    }
    why = "the folder " + SayablePath(m_path) + " holds " + std::to_string(kMostCopiesOfOne) +
          " working copies of the drawing already: remove those no longer needed";
    return std::string();
}

std::unique_ptr<PrivateCopy> PrivateCopy::Of(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return std::unique_ptr<PrivateCopy>(new PrivateCopy(path, media::FileIdentity::of(st)));
}

PrivateCopy::~PrivateCopy() {
    if (m_kept) return;
    const size_t slash = m_path.rfind('/');
    if (slash == std::string::npos) return;
    const std::string entry = m_path.substr(slash + 1);
    const int folder = ::open(m_path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    const int fd = ::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    // (an open that found it unchanged meanwhile, and its store, hold it)
    if (fd >= 0 && ::fstat(fd, &st) == 0 && media::FileIdentity::of(st).sameFile(m_identity)) {
        const std::unique_ptr<CopyClaim> claim = CopyClaim::Take(folder, entry, fd);
        if (claim != nullptr && StillNames(folder, entry, fd)) ::unlinkat(folder, entry.c_str(), 0);
    }
    if (fd >= 0) ::close(fd);
    ::close(folder);
}

void PrivateCopy::Keep() {
    m_kept = true;
    std::fprintf(stderr,
                 "kestrum: what was painted into the working copy \"%s\" is only there: it is kept; save it where it "
                 "is to be kept\n",
                 SayablePath(m_path).c_str());
}

}  // namespace kestrum_opening
