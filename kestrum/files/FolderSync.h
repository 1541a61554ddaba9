// Putting a folder's names on the disk (a file made or removed in it), as the file layers do for a
// drawing's journal. A file system that refuses to sync a folder at all (EINVAL, EOPNOTSUPP: some
// network and FUSE mounts) has the sync let go, as SQLite's own layer lets every folder sync go: on
// it a name made or removed just before a power cut may be lost with it. Any other failure (EIO)
// is a failure.
#pragma once

namespace kestrum_files {

// Syncs the names in the folder open as folderFd: 0 (synced, or refused by its file system), or
// the system's error.
int SyncFolder(int folderFd);

}  // namespace kestrum_files
