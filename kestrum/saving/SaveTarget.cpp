// The place a save puts its copy (SaveTarget.h): the target's folder opened once, the rule that
// gives the copy its owner and permissions from what stands at the target's name, and the rename
// that puts the copy there, with what it says when the rename is refused.
#include "kestrum/saving/SaveTarget.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "kestrum/common/FolderEntries.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/files/SideFiles.h"

namespace kestrum_saving {

using kestrum_common::OnlyOwnerChangesEntries;

namespace {

// The folder of a path ("." for a bare name), and its last component; false for a path that
// names no file (empty, or ending in "/", "." or "..").
bool SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.find_last_of('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return !name.empty() && name != "." && name != "..";
}

// 0666 less the umask, as a new file gets. The umask can only be read by setting another one for
// an instant: a strict one, so that a file another thread makes meanwhile is only the more private
// for it.
mode_t NewFileMode() {
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

SaveTarget::SaveTarget(int folderFd, std::string folder, std::string name, std::string path)
    : m_folderFd(folderFd), m_folder(std::move(folder)), m_name(std::move(name)), m_path(std::move(path)) {}

SaveTarget::~SaveTarget() { ::close(m_folderFd); }

bool SaveTarget::NamesAFile(const std::string& path) {
    std::string folder, name;
    return SplitPath(path, folder, name);
}

std::unique_ptr<SaveTarget> SaveTarget::Open(const std::string& path, std::string* why) {
    std::string folder, name;
    if (!SplitPath(path, folder, name)) {
        *why = "\"" + kestrum_common::SayablePath(path) + "\" names no file";
        return nullptr;
    }
    // The folder the painter chose may be reached through a link (a folder on another disk); it
    // is looked up this once.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *why = "the folder " + kestrum_common::SayablePath(folder) + " cannot be opened: " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<SaveTarget>(new SaveTarget(fd, folder, name, path));
}

bool SaveTarget::NamesFileAt(const char* path) const {
    struct stat named, file;
    return ::fstatat(m_folderFd, m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::stat(path, &file) == 0 &&
           named.st_dev == file.st_dev && named.st_ino == file.st_ino;
}

CopyMode SaveTarget::ModeForCopy() const {
    const uid_t saver = ::geteuid();
    const CopyMode fresh{NewFileMode(), false, 0, 0};
    struct stat replaced, folder;
    if (::fstatat(m_folderFd, m_name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(replaced.st_mode) ||
        ::fstat(m_folderFd, &folder) != 0)
        return fresh;
    // Whether no one but the file's owner and root may add, rename or replace the folder's entries.
    const bool ownersFolder = OnlyOwnerChangesEntries(folder, replaced.st_uid);
    const bool saversOwn = replaced.st_uid == saver;
    // A user's file in a folder that only they and root may write: that user put it there.
    if (!saversOwn && !(saver == 0 && ownersFolder)) return fresh;
    const mode_t mode = replaced.st_mode & 0777;
    // One link, in such a folder: the file its owner saved or made there, whose mode they chose.
    if (replaced.st_nlink == 1 && ownersFolder) return {mode, true, replaced.st_uid, replaced.st_gid};
    // Otherwise another user may have put it there (a link to any file of the saver's, or one
    // renamed over the name): its mode can only narrow what a new file gets, and its group
    // decides nothing.
    return {mode_t(mode & fresh.mode), !saversOwn, replaced.st_uid, replaced.st_gid};
}

std::vector<std::string> SaveTarget::SetAsideSideFiles(int intoFd, const std::string& entry) const {
    // (whose they may be is judged by the file they stand beside: the saver's where none stands)
    struct stat replaced {};
    const uid_t owner =
        ::fstatat(m_folderFd, m_name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(replaced.st_mode)
            ? replaced.st_uid
            : ::geteuid();
    std::vector<std::string> moved;
    for (const char* suffix : kestrum_files::kSideFileSuffixes) {
        struct stat st {};
        const std::string side = m_name + suffix;
        if (::fstatat(m_folderFd, side.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !kestrum_files::DrawingsOwn(st, owner))
            continue;
        if (::renameat(m_folderFd, side.c_str(), intoFd, (entry + suffix).c_str()) == 0) moved.push_back(suffix);
    }
    return moved;
}

void SaveTarget::PutBackSideFiles(int fromFd, const std::string& entry,
                                  const std::vector<std::string>& suffixes) const {
    for (const std::string& suffix : suffixes)
        (void)::renameat2(fromFd, (entry + suffix).c_str(), m_folderFd, (m_name + suffix).c_str(), RENAME_NOREPLACE);
}

bool SaveTarget::TakeFrom(int fromFd, const std::string& entry, std::string* why) const {
    // What stands beside the file replaced at SQLite's names, the drawing's own (a crash's journal,
    // a log), is that file's, never the copy's: it goes with it, beside the copy's own name in its
    // folder, so that nothing plays it into the copy.
    const std::vector<std::string> aside = SetAsideSideFiles(fromFd, entry);
    if (::renameat(fromFd, entry.c_str(), m_folderFd, m_name.c_str()) == 0) return true;
    const int error = errno;
    PutBackSideFiles(fromFd, entry, aside);
    struct stat standing, folder;
    const bool named = ::fstatat(m_folderFd, m_name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0;
    if (named && S_ISDIR(standing.st_mode)) {
        *why = "a folder stands at " + kestrum_common::SayablePath(m_path);
    } else if ((error == EPERM || error == EACCES) && named && standing.st_uid != ::geteuid() &&
               ::fstat(m_folderFd, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0) {
        *why = kestrum_common::SayablePath(m_path) + " is " + (S_ISLNK(standing.st_mode) ? "a link" : "a file") +
               " of another user (user " + std::to_string(standing.st_uid) +
               "), which only they may replace in the folder " + kestrum_common::SayablePath(m_folder);
    } else {
        *why = "the copy cannot take the place of " + kestrum_common::SayablePath(m_path) + ": " + std::strerror(error);
    }
    return false;
}

void SaveTarget::Sync() const { ::fsync(m_folderFd); }

}  // namespace kestrum_saving
