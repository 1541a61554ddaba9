// A file layer made from SQLite's default one (see FileLayer.h).
#include "kestrum/files/FileLayer.h"

#include <cstring>

namespace kestrum_files {

FileLayer::FileLayer(const char* name, void (*replace)(sqlite3_vfs& layer), const char* keptAsGiven)
    : m_base(sqlite3_vfs_find(nullptr)), m_layer(*m_base), m_keptAsGiven(keptAsGiven) {
    m_layer.pNext = nullptr;
    m_layer.zName = name;
    // (the default layer's own data is its layer object's: this one's is the FileLayer)
    m_layer.pAppData = this;
    m_layer.xOpen = Open;
    m_layer.xDelete = Delete;
    m_layer.xAccess = Access;
    m_layer.xFullPathname = FullPathname;
    if (replace != nullptr) replace(m_layer);
    sqlite3_vfs_register(&m_layer, 0);
}

const FileLayer& FileLayer::Of(sqlite3_vfs* layer) { return *static_cast<const FileLayer*>(layer->pAppData); }

int FileLayer::Open(sqlite3_vfs* layer, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* base = Of(layer).m_base;
    return base->xOpen(base, path, file, flags, outFlags);
}

int FileLayer::Delete(sqlite3_vfs* layer, const char* path, int syncFolder) {
    sqlite3_vfs* base = Of(layer).m_base;
    return base->xDelete(base, path, syncFolder);
}

int FileLayer::Access(sqlite3_vfs* layer, const char* path, int flags, int* result) {
    sqlite3_vfs* base = Of(layer).m_base;
    return base->xAccess(base, path, flags, result);
}

int FileLayer::FullPathname(sqlite3_vfs* layer, const char* path, int size, char* out) {
    const FileLayer& self = Of(layer);
    const char* kept = self.m_keptAsGiven;
    if (kept == nullptr || path == nullptr || std::strncmp(path, kept, std::strlen(kept)) != 0)
        return self.m_base->xFullPathname(self.m_base, path, size, out);
    const size_t length = std::strlen(path);
    if (length + 1 > size_t(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, path, length + 1);
    return SQLITE_OK;
}

}  // namespace kestrum_files
