// The private folder a save builds its copy in, and the copy's file in it (PrivateSaveFolder.h).
//
// How a save tells a leftover folder from another save's: a save locks its folder (flock on the
// folder's descriptor) before it puts anything in it and holds the lock until the folder is gone.
// A folder is taken for a leftover of a killed save to the same target only when it has the name
// of a private folder for that target, is this user's, has mode 0700, and its lock can be taken:
// no running save holds it, since the system drops the lock of a killed one. A folder that was
// just made, in the instant before its save locks it, may be taken for a leftover and removed; the
// save then finds it gone (no link count left, or its lock held) and makes another. On a file
// system that cannot lock folders, leftovers stay.
#include "kestrum/PrivateSaveFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

namespace kestrum_store {

namespace {

// Names tried for the private folder before giving up.
const int kFolderNameAttempts = 16;
// The private folder of a save to NAME is ".NAME.<16 hex digits>.save" (NAME cut to fit a name).
const char kFolderSuffix[] = ".save";
const size_t kRandomDigits = 16;
const size_t kMaxNamePart = NAME_MAX - 2 - kRandomDigits - (sizeof kFolderSuffix - 1);

std::string NamePart(const std::string& name) { return name.substr(0, kMaxNamePart); }

std::string FolderName(const std::string& name, unsigned long long random) {
    char digits[kRandomDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", random);
    return "." + NamePart(name) + "." + digits + kFolderSuffix;
}

// Whether entry is a name a save to `name` gives its private folder.
bool IsFolderNameOf(const std::string& entry, const std::string& name) {
    const std::string head = "." + NamePart(name) + ".";
    const size_t suffix = sizeof kFolderSuffix - 1;
    if (entry.size() != head.size() + kRandomDigits + suffix || entry.compare(0, head.size(), head) != 0 ||
        entry.compare(entry.size() - suffix, suffix, kFolderSuffix) != 0)
        return false;
    for (size_t i = head.size(); i < head.size() + kRandomDigits; ++i) {
        const unsigned char c = static_cast<unsigned char>(entry[i]);
        if (!std::isxdigit(c) || std::isupper(c)) return false;
    }
    return true;
}

// Calls each(entry) for the entries of the folder open as fd but "." and "..".
template <typename Each>
void ForEachEntry(int fd, Each each) {
    const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return;
    }
    while (const struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) each(entry->d_name);
    }
    ::closedir(dir);
}

// Removes the files in a private folder (open as fd): the copy, when it did not take its place, and
// what SQLite kept beside it. No one but its owner can put anything there. How many it removed.
int EmptyFolder(int fd) {
    int removed = 0;
    ForEachEntry(fd, [fd, &removed](const char* entry) { removed += ::unlinkat(fd, entry, 0) == 0 ? 1 : 0; });
    return removed;
}

// Removes the folder open as fd from the folder open as parentFd, where it is named entry, once
// entry is found to name it still.
bool RemoveFolder(int parentFd, const std::string& entry, int fd) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::fstatat(parentFd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
           ::unlinkat(parentFd, entry.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

std::unique_ptr<PrivateSaveFolder> PrivateSaveFolder::Make(const SaveTarget& target, std::string* why) {
    std::random_device seed;
    std::mt19937_64 random((static_cast<unsigned long long>(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt) {
        const std::string name = FolderName(target.Name(), random());
        if (::mkdirat(target.FolderFd(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            *why = "no folder of the save's own can be made in " + target.Folder() + ": " + std::strerror(errno);
            return nullptr;
        }
        // In a folder where others may rename entries, the name may already name another folder:
        // only an empty folder of this user's is taken, and from now on only through fd.
        const int fd = ::openat(target.FolderFd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        bool taken = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 2;
        // (a umask that takes the owner's own bits)
        if (taken && (st.st_mode & 07777) != 0700) taken = ::fchmod(fd, 0700) == 0;
        // Locked before anything is in it (held, it is being removed as a leftover); removed
        // meanwhile, it has no link left. Where folders cannot be locked at all, no save removes
        // a folder as a leftover either.
        if (taken) taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (taken && ::fstat(fd, &st) == 0 && st.st_nlink >= 2)
            return std::unique_ptr<PrivateSaveFolder>(new PrivateSaveFolder(target, name, fd, st.st_dev, st.st_ino));
        ::close(fd);
    }
    *why = "no folder of the save's own can be made in " + target.Folder() + ": every name tried was taken";
    return nullptr;
}

PrivateSaveFolder::~PrivateSaveFolder() {
    EmptyFolder(m_fd);
    RemoveFolder(m_target.FolderFd(), m_name, m_fd);
    ::close(m_fd);
}

std::string PrivateSaveFolder::Path() const { return m_target.Folder() + "/" + m_name; }

void PrivateSaveFolder::RemoveLeftovers(const SaveTarget& target) {
    const int parent = target.FolderFd();
    ForEachEntry(parent, [&](const char* entry) {
        if (!IsFolderNameOf(entry, target.Name())) return;
        const int fd = ::openat(parent, entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // (an empty one may also be another save's, made an instant ago and not yet locked:
            // that save makes another; only what held a copy is said)
            const int held = EmptyFolder(fd);
            if (RemoveFolder(parent, entry, fd) && held > 0)
                std::fprintf(stderr, "kestrum: removed \"%s/%s\", left by a save that did not end\n",
                             target.Folder().c_str(), entry);
        }
        ::close(fd);
    });
}

std::unique_ptr<CopyFile> CopyFile::Make(const PrivateSaveFolder& folder, const std::string& entry, std::string* why) {
    const int fd = ::openat(folder.Fd(), entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = "the copy cannot be made in " + folder.Path() + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<CopyFile>(new CopyFile(entry, fd));
}

CopyFile::~CopyFile() { ::close(m_fd); }

bool CopyFile::Sync(std::string* why) const {
    if (::fsync(m_fd) == 0) return true;
    *why = std::string("the copy cannot be written to the disk: ") + std::strerror(errno);
    return false;
}

bool CopyFile::GiveMode(const CopyMode& mode, std::string* why) const {
    if (mode.keepsOwner && ::fchown(m_fd, mode.owner, mode.group) != 0) (void)::fchown(m_fd, uid_t(-1), mode.group);
    if (::fchmod(m_fd, mode.mode) == 0) return true;
    *why = std::string("the copy cannot be given its permissions: ") + std::strerror(errno);
    return false;
}

}  // namespace kestrum_store
