// The SQLite file layer that opens paths through a folder's descriptor as they are (see
// DescriptorPathVfs.h): SQLite's default layer with its full-path step left out for them. Opening,
// removing and looking up files go to the default layer itself; every other call is the default
// layer's own and does not depend on which layer object it is called through.
#include "kestrum/saving/DescriptorPathVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace kestrum_saving {

namespace {

const char kVfsName[] = "kestrum-descriptor-paths";
const char kDescriptorFolders[] = "/proc/self/fd/";

sqlite3_vfs* g_default = nullptr;
sqlite3_vfs g_layer;

bool ThroughDescriptor(const char* path) {
    return path != nullptr && std::strncmp(path, kDescriptorFolders, sizeof kDescriptorFolders - 1) == 0;
}

int FullPathname(sqlite3_vfs*, const char* path, int size, char* out) {
    if (!ThroughDescriptor(path)) return g_default->xFullPathname(g_default, path, size, out);
    const size_t length = std::strlen(path);
    if (length + 1 > size_t(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, path, length + 1);
    return SQLITE_OK;
}

int Open(sqlite3_vfs*, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    return g_default->xOpen(g_default, path, file, flags, outFlags);
}

int Delete(sqlite3_vfs*, const char* path, int syncFolder) { return g_default->xDelete(g_default, path, syncFolder); }

int Access(sqlite3_vfs*, const char* path, int flags, int* result) {
    return g_default->xAccess(g_default, path, flags, result);
}

}  // namespace

const char* DescriptorPathVfs() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        g_default = sqlite3_vfs_find(nullptr);
        g_layer = *g_default;
        g_layer.pNext = nullptr;
        g_layer.zName = kVfsName;
        g_layer.xFullPathname = FullPathname;
        g_layer.xOpen = Open;
        g_layer.xDelete = Delete;
        g_layer.xAccess = Access;
        sqlite3_vfs_register(&g_layer, 0);
    });
    return kVfsName;
}

std::string PathThroughDescriptor(int folderFd, const std::string& entry) {
    return kDescriptorFolders + std::to_string(folderFd) + "/" + entry;
}

}  // namespace kestrum_saving
