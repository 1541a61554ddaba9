// The private record of a save in progress (SaveRecord.h).
//
// Why a record, and not names a save could tell by themselves: another user sees every name in a
// folder they may read, may make any number of entries with such names in a folder they may write,
// and where the folder is not sticky may rename any folder of the saver's to one. A record in a
// folder only the saver may enter names the one folder its save made, by name and by device and
// inode, which no rename changes. So the next save opens only what its user's killed saves made,
// whatever else stands in the target's folder, and the private folders' names stay random: no one
// can take a name before the save that makes it.
//
// A record is "<device>-<inode>-<digits>": the target folder's device and inode (hex) and the
// random digits of the private folder's name. It holds the folder's name on its first line, once
// the folder is made "<device> <inode>" on its second, and the name of the copy made in the
// folder on its third; a line a kill cut short says nothing. It is made under that name plus
// ".new", locked and written there, then renamed to its place, so that no save looking for the
// records of killed saves finds one that is not yet locked; a ".new" record whose lock is free is
// what a save killed in that instant left, before it made any folder, and goes.
#include "kestrum/saving/SaveRecord.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "kestrum/common/FolderEntries.h"
#include "kestrum/common/PrivateUserFolders.h"
#include "media/ReadWhole.h"

namespace kestrum_saving {

using kestrum_common::ForEachEntry;
using kestrum_common::OpenPrivateStateFolder;

namespace {

// The folder of the records in this user's private state (PrivateUserFolders.h).
const char kRecordFolder[] = "saves";
// The name a record has while it is being made.
const char kUnfinished[] = ".new";
// A record holds two names and two numbers.
const size_t kMaxRecordBytes = 2 * NAME_MAX + 64;

// The start of the names of the records of saves into the target's folder; "" when it cannot be
// examined.
std::string FolderKey(const SaveTarget& target) {
    struct stat st;
    if (::fstat(target.FolderFd(), &st) != 0) return "";
    char key[64];
    std::snprintf(key, sizeof key, "%llx-%llx-", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return key;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What the record open as fd says; false when it holds no folder's name.
bool ReadRecord(int fd, SaveRecord::Left* left) {
    char bytes[kMaxRecordBytes + 1];
    // A record is shorter than the bound: where the file ends is where it ends.
    const media::WholeRead record = media::readWhole(fd, 0, bytes, kMaxRecordBytes);
    if (record.ending == media::WholeRead::Ending::Failed || record.bytes == 0) return false;
    const std::string text(bytes, record.bytes);
    const size_t end = text.find('\n');
    if (end == std::string::npos || end == 0) return false;
    left->folderName = text.substr(0, end);
    unsigned long long device = 0, inode = 0;
    int read = 0;
    const char* second = text.c_str() + end + 1;
    left->identified = std::sscanf(second, "%llu %llu%n", &device, &inode, &read) == 2 && second[read] == '\n';
    left->device = dev_t(device);
    left->inode = ino_t(inode);
    const size_t copy = end + 1 + size_t(read) + 1;
    const size_t copyEnd = text.find('\n', copy);
    left->copyEntry = left->identified && copyEnd != std::string::npos ? text.substr(copy, copyEnd - copy) : "";
    return true;
}

// Whether entry of the folder open as folderFd still names the file open as fd.
bool StillNames(int folderFd, const char* entry, int fd) {
    struct stat named, held;
    return ::fstatat(folderFd, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

}  // namespace

std::unique_ptr<SaveRecord> SaveRecord::Begin(const SaveTarget& target, const std::string& folderName,
                                              const std::string& digits) {
    const std::string key = FolderKey(target);
    if (key.empty()) return nullptr;
    const int folder = OpenPrivateStateFolder(kRecordFolder);
    if (folder < 0) return nullptr;
    const std::string entry = key + digits;
    const std::string unfinished = entry + kUnfinished;
    const std::string line = folderName + "\n";
    const int fd = ::openat(folder, unfinished.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::write(fd, line.data(), line.size()) == ssize_t(line.size()) &&
        ::renameat(folder, unfinished.c_str(), folder, entry.c_str()) == 0)
        return std::unique_ptr<SaveRecord>(new SaveRecord(folder, entry, fd));
    if (fd >= 0) {
        ::unlinkat(folder, unfinished.c_str(), 0);
        ::close(fd);
    }
    ::close(folder);
    return nullptr;
}

SaveRecord::~SaveRecord() {
    ::unlinkat(m_folderFd, m_entry.c_str(), 0);
    ::close(m_fd);
    ::close(m_folderFd);
}

void SaveRecord::NoteFolder(dev_t device, ino_t inode) const {
    char line[64];
    const int size = std::snprintf(line, sizeof line, "%llu %llu\n", static_cast<unsigned long long>(device),
                                   static_cast<unsigned long long>(inode));
    // (unwritten, the record names a folder it cannot tell: one the next save removes only empty)
    (void)!::write(m_fd, line, size_t(size));
}

void SaveRecord::NoteCopy(const std::string& entry) const {
    const std::string line = entry + "\n";
    (void)!::write(m_fd, line.data(), line.size());
}

void SaveRecord::ForEachLeft(const SaveTarget& target, const std::function<bool(const Left&)>& each) {
    const std::string key = FolderKey(target);
    if (key.empty()) return;
    const int folder = OpenPrivateStateFolder(kRecordFolder);
    if (folder < 0) return;
    ForEachEntry(folder, [&](const char* entry) {
        if (std::strncmp(entry, key.c_str(), key.size()) != 0) return;
        const int fd = ::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        // Held, its save runs; free, the save has ended, and unless another save has just dealt
        // with the record, its name still names it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNames(folder, entry, fd)) {
            Left left;
            if (EndsWith(entry, kUnfinished) || !ReadRecord(fd, &left) || each(left)) ::unlinkat(folder, entry, 0);
        }
        ::close(fd);
    });
    ::close(folder);
}

}  // namespace kestrum_saving
