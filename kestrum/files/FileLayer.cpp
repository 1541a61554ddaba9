// A file layer made from SQLite's default one, that reaches no file past its databases (see
// FileLayer.h).
#include "kestrum/files/FileLayer.h"

#include <cstring>

#include "kestrum/files/ForwardingFile.h"
#include "kestrum/files/SideFiles.h"

namespace kestrum_files {

// Registers with SQLite a copy of its default layer whose file calls are checked by name first.
// SQLite enters at Open, Delete or Access, which refuse a name or pass it on to m_calls, and those
// end in the Base functions unless replaced. Open counts each database in m_open and wraps its
// file, so that the wrapper's close takes the count back through Closed. The journals and logs of
// a database can be reached only while that count stands, and m_mutex guards it, as connections
// may share the layer.
FileLayer::FileLayer(const char* name, void (*replace)(sqlite3_vfs& layer), const char* keptAsGiven)
    : m_base(sqlite3_vfs_find(nullptr)), m_layer(*m_base), m_keptAsGiven(keptAsGiven) {
    m_layer.pNext = nullptr;
    // The pointer is kept, not the text, so name must live as long as the layer.
    m_layer.zName = name;
    // (the default layer's own data is its layer object's: this one's is the FileLayer)
    m_layer.pAppData = this;
    m_layer.xOpen = BaseOpen;
    m_layer.xDelete = BaseDelete;
    m_layer.xAccess = BaseAccess;
    m_layer.xFullPathname = FullPathname;
    // Runs after the defaults are set and before m_calls is taken: an open, removal or lookup set
    // here lands behind the checks instead of displacing them.
    if (replace != nullptr) replace(m_layer);
    // The layer's own calls go behind the checks; a database it opens is handed SQLite as a file
    // that tells its close.
    m_calls = {m_layer.xOpen, m_layer.xDelete, m_layer.xAccess};
    m_layer.xOpen = Open;
    m_layer.xDelete = Delete;
    m_layer.xAccess = Access;
    // SQLite allocates this many bytes for a file, so the room for the wrapper's own part is added
    // to whatever size the layer has by now.
    m_layer.szOsFile = ForwardingFileSize(m_layer.szOsFile);
    sqlite3_vfs_register(&m_layer, 0);
}

const FileLayer& FileLayer::Of(sqlite3_vfs* layer) { return *static_cast<const FileLayer*>(layer->pAppData); }

int FileLayer::Open(sqlite3_vfs* layer, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    const FileLayer& self = Of(layer);
    // SQLite closes a file whose methods are set, so they are cleared before any refusal can
    // return.
    file->pMethods = nullptr;
    if ((flags & SQLITE_OPEN_SUPER_JOURNAL) != 0) return SQLITE_CANTOPEN;
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || path == nullptr) {
        // (SQLite's nameless temporary files are its own)
        if (path != nullptr && !self.BesideAnOpenDatabase(path)) return SQLITE_CANTOPEN;
        return self.m_calls.open(layer, path, file, flags, outFlags);
    }
    sqlite3_file* opened = ForwardedFile(file);
    opened->pMethods = nullptr;
    const int rc = self.m_calls.open(layer, path, opened, flags, outFlags);
    // (SQLite closes a file whose methods are set even when its open failed)
    if (opened->pMethods == nullptr) return rc;
    // Counted even when rc is an error, since SQLite will still close this file and Closed will
    // then take the count back.
    self.Opened(path);
    Forward(
        file, [](const void* context, const char* name) { static_cast<const FileLayer*>(context)->Closed(name); },
        &self, path);
    return rc;
}

int FileLayer::Delete(sqlite3_vfs* layer, const char* path, int syncFolder) {
    const FileLayer& self = Of(layer);
    if (!self.BesideAnOpenDatabase(path)) return SQLITE_IOERR_DELETE;
    return self.m_calls.remove(layer, path, syncFolder);
}

int FileLayer::Access(sqlite3_vfs* layer, const char* path, int flags, int* result) {
    const FileLayer& self = Of(layer);
    if (!self.BesideAnOpenDatabase(path)) {
        *result = 0;
        return SQLITE_IOERR_ACCESS;
    }
    return self.m_calls.access(layer, path, flags, result);
}

int FileLayer::BaseOpen(sqlite3_vfs* layer, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    // The default layer is passed its own object, not this one, whose pAppData is the FileLayer.
    sqlite3_vfs* base = Of(layer).m_base;
    return base->xOpen(base, path, file, flags, outFlags);
}

int FileLayer::BaseDelete(sqlite3_vfs* layer, const char* path, int syncFolder) {
    sqlite3_vfs* base = Of(layer).m_base;
    return base->xDelete(base, path, syncFolder);
}

int FileLayer::BaseAccess(sqlite3_vfs* layer, const char* path, int flags, int* result) {
    sqlite3_vfs* base = Of(layer).m_base;
    return base->xAccess(base, path, flags, result);
}

int FileLayer::FullPathname(sqlite3_vfs* layer, const char* path, int size, char* out) {
    const FileLayer& self = Of(layer);
    const char* kept = self.m_keptAsGiven;
    if (kept == nullptr || path == nullptr || std::strncmp(path, kept, std::strlen(kept)) != 0)
        return self.m_base->xFullPathname(self.m_base, path, size, out);
    const size_t length = std::strlen(path);
    // The terminating null must fit too: a kept path of 4 characters needs a size of at least 5.
    if (length + 1 > size_t(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, path, length + 1);
    return SQLITE_OK;
}

// Cuts a known suffix off and looks up the rest: "/d/x.db-journal" without "-journal" is
// "/d/x.db", which must be in m_open spelled exactly as it was opened.
bool FileLayer::BesideAnOpenDatabase(const char* path) const {
    if (path == nullptr) return false;
    const std::string name(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const char* suffix : kSideFileSuffixes) {
        const size_t n = std::strlen(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0 &&
            m_open.count(name.substr(0, name.size() - n)) != 0)
            return true;
    }
    return false;
}

void FileLayer::Opened(const std::string& database) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_open[database];
}

void FileLayer::Closed(const std::string& database) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_open.find(database);
    // A database opened twice goes from 2 to 1 at the first close, and its side files stay
    // reachable for the other connection; the second close erases it.
    if (found != m_open.end() && --found->second == 0) m_open.erase(found);
}

}  // namespace kestrum_files
