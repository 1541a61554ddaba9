// The entries of a folder reached through its descriptor, listed without following its name again,
// and who may change them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>

namespace kestrum_common {

// Calls each(entry) for the entries of the folder open as folderFd, but "." and "..". The listing
// has a descriptor of its own, so folderFd stays open and where it was.
void ForEachEntry(int folderFd, const std::function<void(const char* entry)>& each);

// Whether no one but owner and root may add, rename or replace the entries of the folder of status
// folder: it is owner's or root's, and neither its group nor others may write it. The sticky bit
// changes nothing: others may still make entries there (a hard link to a file of owner's, say).
bool OnlyOwnerChangesEntries(const struct stat& folder, uid_t owner);

}  // namespace kestrum_common
