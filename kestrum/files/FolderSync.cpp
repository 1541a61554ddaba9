// Putting a folder's names on the disk (see FolderSync.h).
#include "kestrum/files/FolderSync.h"

#include <unistd.h>

#include <cerrno>

#include "kestrum/files/DiskEvents.h"

namespace kestrum_files {

int SyncFolder(int folderFd) {
    DiskEvents* events = CurrentDiskEvents();
    const int answer = events != nullptr ? events->SyncingFolder(folderFd) : 0;
    const int error = answer != 0 ? answer : ::fsync(folderFd) == 0 ? 0 : errno;
    if (error == 0 && events != nullptr) events->FolderSynced(folderFd);
    return error == EINVAL || error == EOPNOTSUPP ? 0 : error;
}

}  // namespace kestrum_files
