// Where the store keeps a drawing's journal (see PrivateJournals.h).
#include "kestrum/files/PrivateJournals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "kestrum/kestrum.h"
#include "kestrum/common/PrivateUserFolders.h"

namespace kestrum_opening {

namespace {

const char kJournalsFolder[] = "journals";

enum class Standing { None, Idle, Hot };

// What the journal of the name in the folder holds: nothing (no journal), nothing to play, or
// something a crash left to play.
Standing Hot(int folder, const std::string& name) {
    if (folder < 0) return Standing::None;
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Standing::None;
    unsigned char first = 0;
    const bool hot = ::pread(fd, &first, 1, 0) == 1 && first != 0;
    ::close(fd);
    return hot ? Standing::Hot : Standing::Idle;
}

}  // namespace

int OpenPrivateJournalsFolder() {
    const int folder = kestrum_saving::OpenPrivateStateFolder(kJournalsFolder);
    if (folder >= 0) return folder;
    // (where there is no state folder of this user's alone, the private temporary one's)
    char temporary[PATH_MAX];
    std::string path;
    return KSPrivateTempDirectory(temporary, sizeof temporary) == ZPD_OK
               ? kestrum_saving::OpenPrivateFolderIn(temporary, kJournalsFolder, path)
               : -1;
}

std::string PrivateJournalName(int drawingFd) {
    // The file system by its id where it has one (it outlives a restart, where a device number
    // may not), the inode, and the birth time where the file system keeps one, so that a journal
    // a crash left is never taken for that of a later file given the same inode.
    struct statx st {};
    if (::statx(drawingFd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0) return "";
    struct statfs fs {};
    unsigned long long system = 0;
    if (::fstatfs(drawingFd, &fs) == 0) {
        unsigned int parts[2];
        static_assert(sizeof parts == sizeof fs.f_fsid, "a file system id is two ints");
        std::memcpy(parts, &fs.f_fsid, sizeof parts);
        system = (static_cast<unsigned long long>(parts[0]) << 32) | parts[1];
    }
    if (system == 0) system = (static_cast<unsigned long long>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    const bool born = (st.stx_mask & STATX_BTIME) != 0;
    char name[128];
    std::snprintf(name, sizeof name, "%016llx-%llu-%lld.%09u.journal", system,
                  static_cast<unsigned long long>(st.stx_ino), born ? static_cast<long long>(st.stx_btime.tv_sec) : 0LL,
                  born ? st.stx_btime.tv_nsec : 0u);
    return name;
}

bool HasPrivateJournal(int drawingFd) {
    const std::string name = PrivateJournalName(drawingFd);
    if (name.empty()) return false;
    const int folder = OpenPrivateJournalsFolder();
    const bool hot = Hot(folder, name) == Standing::Hot;
    if (folder >= 0) ::close(folder);
    return hot;
}

void RemoveIdlePrivateJournal(int folderFd, const std::string& name) {
    if (!name.empty() && Hot(folderFd, name) == Standing::Idle) ::unlinkat(folderFd, name.c_str(), 0);
}

}  // namespace kestrum_opening
