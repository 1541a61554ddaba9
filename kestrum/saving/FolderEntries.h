// The entries of a folder reached through its descriptor, listed without following its name again.
#pragma once

#include <functional>

namespace kestrum_saving {

// Calls each(entry) for the entries of the folder open as folderFd, but "." and "..". The listing
// has a descriptor of its own, so folderFd stays open and where it was.
void ForEachEntry(int folderFd, const std::function<void(const char* entry)>& each);

}  // namespace kestrum_saving
