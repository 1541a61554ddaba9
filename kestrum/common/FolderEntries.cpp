// The entries of a folder reached through its descriptor, and who may change them (FolderEntries.h).
#include "kestrum/common/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace kestrum_common {

void ForEachEntry(int folderFd, const std::function<void(const char* entry)>& each) {
    // Opening "." makes a new open file description with its own read position. A dup of folderFd
    // would share its position, and readdir would move both.
    const int listed = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return;
    }
    // closedir below also closes listed, which the stream took over at fdopendir.
    while (const struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) each(entry->d_name);
    }
    ::closedir(dir);
}

bool OnlyOwnerChangesEntries(const struct stat& folder, uid_t owner) {
    // For example, a root-owned folder of mode 0755 passes, while 0775 fails on the group's write
    // bit.
    return S_ISDIR(folder.st_mode) && (folder.st_uid == 0 || folder.st_uid == owner) &&
           (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace kestrum_common
