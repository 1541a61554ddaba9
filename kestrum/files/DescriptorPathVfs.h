// SQLite's files reached through an open folder's descriptor: paths of the form
// /proc/self/fd/<descriptor>/<entry>, which the system resolves through the folder the
// descriptor holds, whatever name it has by then. SQLite's own file layer would replace such a
// path with the folder's name before it opens the file (it resolves every link on a path, and
// /proc/self/fd/<descriptor> is one); the file layer named here keeps them as they are and is
// SQLite's default one in every other respect.
#pragma once

#include <string>

namespace kestrum_files {

// The name of the file layer to hand sqlite3_open_v2 (registered with SQLite on first use).
const char* DescriptorPathVfs();

// The path of entry in the folder open as folderFd, through the descriptor.
std::string PathThroughDescriptor(int folderFd, const std::string& entry);

}  // namespace kestrum_files
