// A file layer of SQLite's made from its default one: a copy of it under a name of its own,
// registered with SQLite on first use. Opening, removing and looking up files go to the default
// layer itself (which finds its own data in the layer object it is called through); a layer may
// keep the paths that begin with a prefix of its own as they are, where the default layer would
// make them full paths (resolving every link on them); and a layer replaces the calls it needs.
// Every other call is the default layer's own and does not depend on which layer object it is
// called through.
#pragma once

#include <sqlite3.h>

namespace kestrum_files {

class FileLayer {
public:
    // The layer `name`, paths that begin with keptAsGiven (none when null) kept as they are, the
    // calls `replace` (when given) sets in it replaced. Registered at once: make one a function's static, so
    // that it is made once, when it is first asked for.
    FileLayer(const char* name, void (*replace)(sqlite3_vfs& layer), const char* keptAsGiven = nullptr);
    FileLayer(const FileLayer&) = delete;
    FileLayer& operator=(const FileLayer&) = delete;

    const char* Name() const { return m_layer.zName; }
    // The default layer, which the replaced calls go on to.
    sqlite3_vfs* Base() const { return m_base; }

private:
    static const FileLayer& Of(sqlite3_vfs* layer);
    static int Open(sqlite3_vfs* layer, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags);
    static int Delete(sqlite3_vfs* layer, const char* path, int syncFolder);
    static int Access(sqlite3_vfs* layer, const char* path, int flags, int* result);
    static int FullPathname(sqlite3_vfs* layer, const char* path, int size, char* out);

    sqlite3_vfs* m_base;
    sqlite3_vfs m_layer;
    const char* m_keptAsGiven;
};

}  // namespace kestrum_files
