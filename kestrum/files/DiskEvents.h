// Test seam: what the library's file layers do to the disk (the drawing a store writes, its
// journal, a copy written through a descriptor), told to an observer before or after each step, so
// that a test can end the process at any write or keep a record of every step to play a power cut
// (what the disk keeps of what was written: only what was synced is sure to be there, and a file's
// name only once its folder was synced), or have a folder's sync fail as a file system would.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace kestrum_files {

class DiskEvents {
public:
    virtual ~DiskEvents() = default;
    // Before size bytes of data are written at offset into the file open as fd.
    virtual void Writing(int /*fd*/, const void* /*data*/, size_t /*size*/, off_t /*offset*/) {}
    // Before the file open as fd is cut (or grown) to size.
    virtual void Truncating(int /*fd*/, off_t /*size*/) {}
    // Once what was written into the file open as fd is on the disk.
    virtual void Synced(int /*fd*/) {}
    // Once the entry name of the folder open as folderFd is made: the file open as fd.
    virtual void Made(int /*folderFd*/, const char* /*name*/, int /*fd*/) {}
    // Before the entry name of the folder open as folderFd is removed.
    virtual void Removing(int /*folderFd*/, const char* /*name*/) {}
    // Before the names in the folder open as folderFd are synced: an error for the sync to give
    // instead of syncing (as a file system that refuses it, or a failing disk, gives), or 0.
    virtual int SyncingFolder(int /*folderFd*/) { return 0; }
    // Once the names in the folder open as folderFd are on the disk.
    virtual void FolderSynced(int /*folderFd*/) {}
};

// The observer of every file layer of the process from now on; null for none. The observer lives
// until it is replaced.
void SetDiskEvents(DiskEvents* events);
// The observer, or null.
DiskEvents* CurrentDiskEvents();

}  // namespace kestrum_files
