// The private folder a save builds its copy in, and the copy's file in it (PrivateSaveFolder.h).
//
// How a save tells a folder a killed save left: by its record (SaveRecord.h), never by a name it
// finds beside the target, which any user who may write there can give to anything. A record that
// no running save holds names the folder its save made, by name, device and inode, and the copy
// made in it. The folder is removed only while it still is that folder (this user's, mode 0700,
// the same device and inode) and holds the copy and SQLite's files beside it (the copy's name
// with "-journal", "-wal" or "-shm") and nothing else: a folder holding anything else is left as
// it is. Its files go through the folder's descriptor; no other user can add, rename or replace
// an entry in a folder of mode 0700 that is not theirs. The folder itself can only go by its name
// (there is no removal through a descriptor), after the name is found to name it still; in a
// folder others may write without the sticky bit, another user can put something else at the
// name between that check and the removal, but a removal by name takes only an empty folder
// there, which that user could remove as well (the same write permission on the folder lets them
// rename and remove its entries). In a sticky folder no other user can rename what is the saver's.
// A record written before its save had made the folder names a folder that is removed only empty.
#include "kestrum/saving/PrivateSaveFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "kestrum/common/FolderEntries.h"
#include "kestrum/common/RandomText.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/files/SideFiles.h"

namespace kestrum_saving {

using kestrum_common::ForEachEntry;
using kestrum_files::kJournalSuffix;
using kestrum_files::kLogSuffix;
using kestrum_files::kSharedMemorySuffix;

namespace {

// Names tried for the private folder before giving up.
const int kFolderNameAttempts = 16;
// The private folder of a save to NAME is ".NAME.<16 hex digits>.save" (NAME cut to fit a name).
const char kFolderSuffix[] = ".save";
const size_t kRandomDigits = 16;
const size_t kMaxNamePart = NAME_MAX - 2 - kRandomDigits - (sizeof kFolderSuffix - 1);
// What is kept beside the copy, named after it: what SQLite may keep beside a file it writes, and
// the bytes of a file as it was that a check moves to a second name (CopyFile::MakeBeside).
const char* const kSideFileSuffixes[] = {kJournalSuffix, kLogSuffix, kSharedMemorySuffix, "-original"};

std::string NamePart(const std::string& name) { return name.substr(0, kMaxNamePart); }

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

// Whether entry is a plain name in a folder (no path, not "." or "..").
bool IsPlainName(const std::string& entry) {
    return !entry.empty() && entry != "." && entry != ".." && entry.find('/') == std::string::npos;
}

// The names a save puts in its private folder: the copy's, and SQLite's files beside it. None
// before the copy is named.
std::vector<std::string> SaveEntries(const std::string& copyEntry) {
    std::vector<std::string> names;
    if (!IsPlainName(copyEntry)) return names;
    names.push_back(copyEntry);
    for (const char* suffix : kSideFileSuffixes) names.push_back(copyEntry + suffix);
    return names;
}

// Whether the folder open as fd holds nothing but names of `names`.
bool HoldsOnly(int fd, const std::vector<std::string>& names) {
    bool only = true;
    ForEachEntry(fd, [&](const char* entry) {
        bool known = false;
        for (const std::string& name : names) known = known || name == entry;
        only = only && known;
    });
    return only;
}

// Removes the files of `names` from the folder open as fd (never a folder); how many it removed.
int RemoveFiles(int fd, const std::vector<std::string>& names) {
    int removed = 0;
    for (const std::string& name : names) removed += ::unlinkat(fd, name.c_str(), 0) == 0 ? 1 : 0;
    return removed;
}

// Removes the folder open as fd from the folder open as parentFd, where it is named entry, once
// entry is found to name it still (when it is empty: see the top of this file).
bool RemoveFolder(int parentFd, const std::string& entry, int fd) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::fstatat(parentFd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
           ::unlinkat(parentFd, entry.c_str(), AT_REMOVEDIR) == 0;
}

// Whether the folder open as fd is still the private folder its record names, as its save left it.
bool IsRecordedFolder(int fd, const SaveRecord::Left& left) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700 &&
           (!left.identified || (st.st_dev == left.device && st.st_ino == left.inode));
}

// Removes the private folder a killed save left, as its record names it (see the top of this file).
void RemoveLeftover(const SaveTarget& target, const SaveRecord::Left& left,
                    const PrivateSaveFolder::LeftoverSteps& steps) {
    const int parent = target.FolderFd();
    const int fd =
        ::openat(parent, left.folderName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    const std::string path = target.Folder() + "/" + left.folderName;
    // (a folder whose save was killed before it was noted can have nothing of the save in it)
    const std::vector<std::string> names = left.identified ? SaveEntries(left.copyEntry) : std::vector<std::string>();
    if (!IsRecordedFolder(fd, left)) {
        // another folder at the name: not the save's
    } else if (!HoldsOnly(fd, names)) {
        std::fprintf(stderr,
                     "kestrum: \"%s\", left by a save that did not end, holds more than the save put there: kept\n",
                     kestrum_common::SayablePath(path).c_str());
    } else {
        if (steps) steps(PrivateSaveFolder::LeftoverStep::Found, path);
        const int held = RemoveFiles(fd, names);
        if (steps) steps(PrivateSaveFolder::LeftoverStep::Emptied, path);
        if (RemoveFolder(parent, left.folderName, fd) && held > 0)
            std::fprintf(stderr, "kestrum: removed \"%s\", left by a save that did not end\n",
                         kestrum_common::SayablePath(path).c_str());
    }
    ::close(fd);
}

}  // namespace

std::unique_ptr<PrivateSaveFolder> PrivateSaveFolder::Make(const SaveTarget& target, std::string* why) {
    for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt) {
        std::string digits;
        if (!kestrum_common::RandomHexDigits(kRandomDigits, digits)) {
            *why = std::string("no name for a folder of the save's own can be drawn: ") + std::strerror(errno);
            return nullptr;
        }
        const std::string name = "." + NamePart(target.Name()) + "." + digits + kFolderSuffix;
        // Recorded before it is made, so that whenever this save is killed the next one finds it.
        std::unique_ptr<SaveRecord> record = SaveRecord::Begin(target, name, digits);
        if (::mkdirat(target.FolderFd(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            *why = "no folder of the save's own can be made in " + kestrum_common::SayablePath(target.Folder()) + ": " +
                   std::strerror(errno);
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
        if (taken) {
            if (record != nullptr) record->NoteFolder(st.st_dev, st.st_ino);
            return std::unique_ptr<PrivateSaveFolder>(new PrivateSaveFolder(target, name, fd, std::move(record)));
        }
        ::close(fd);
    }
    *why = "no folder of the save's own can be made in " + kestrum_common::SayablePath(target.Folder()) +
           ": every name tried was taken";
    return nullptr;
}

PrivateSaveFolder::~PrivateSaveFolder() {
    RemoveFiles(m_fd, SaveEntries(m_copyEntry));
    RemoveFolder(m_target.FolderFd(), m_name, m_fd);
    ::close(m_fd);
    // (the record goes last: a save killed before this point leaves the folder to the next)
    m_record.reset();
}

std::string PrivateSaveFolder::Path() const { return m_target.Folder() + "/" + m_name; }

void PrivateSaveFolder::NoteCopy(const std::string& entry) {
    m_copyEntry = entry;
    if (m_record != nullptr) m_record->NoteCopy(entry);
}

void PrivateSaveFolder::RemoveLeftovers(const SaveTarget& target, const LeftoverSteps& steps) {
    SaveRecord::ForEachLeft(target, [&](const SaveRecord::Left& left) {
        // (a record of a save to another name in the same folder stays for that name's next save)
        if (!IsFolderNameOf(left.folderName, target.Name())) return false;
        RemoveLeftover(target, left, steps);
        return true;
    });
}

std::unique_ptr<CopyFile> CopyFile::Make(PrivateSaveFolder& folder, const std::string& entry, std::string* why) {
    if (!IsPlainName(entry)) {
        *why = "the copy's name \"" + kestrum_common::SayablePath(entry) + "\" is no name of a file in " +
               kestrum_common::SayablePath(folder.Path());
        return nullptr;
    }
    folder.NoteCopy(entry);
    return MakeEntry(folder, entry, why);
}

std::unique_ptr<CopyFile> CopyFile::MakeBeside(const PrivateSaveFolder& folder, const std::string& suffix,
                                               std::string* why) {
    const std::vector<std::string> names = SaveEntries(folder.m_copyEntry);
    const std::string entry = folder.m_copyEntry + suffix;
    // (the shared memory file is SQLite's own to make)
    if (names.empty() || suffix == kSharedMemorySuffix ||
        std::find(names.begin() + 1, names.end(), entry) == names.end()) {
        *why = "no file \"" + kestrum_common::SayablePath(entry) + "\" is kept beside the copy in " +
               kestrum_common::SayablePath(folder.Path());
        return nullptr;
    }
    return MakeEntry(folder, entry, why);
}

std::unique_ptr<CopyFile> CopyFile::MakeEntry(const PrivateSaveFolder& folder, const std::string& entry,
                                              std::string* why) {
    const int fd = ::openat(folder.Fd(), entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = "the copy cannot be made in " + kestrum_common::SayablePath(folder.Path()) + ": " + std::strerror(errno);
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

bool CopyFile::GiveExactly(const struct stat& original) const {
    const mode_t bits = original.st_mode & 07777;
    struct stat now {};
    if (::fstat(m_fd, &now) != 0) return false;
    // (the owner first: a change of owner may clear the set-id bits)
    if ((now.st_uid != original.st_uid || now.st_gid != original.st_gid) &&
        ::fchown(m_fd, original.st_uid, original.st_gid) != 0)
        return false;
    return ::fchmod(m_fd, bits) == 0 && ::fstat(m_fd, &now) == 0 && now.st_uid == original.st_uid &&
           now.st_gid == original.st_gid && (now.st_mode & 07777) == bits;
}

}  // namespace kestrum_saving
