// A file layer of SQLite's made from its default one: a copy of it under a name of its own,
// registered with SQLite on first use. Opening, removing and looking up files go to the default
// layer itself (which finds its own data in the layer object it is called through); a layer may
// keep the paths that begin with a prefix of its own as they are, where the default layer would
// make them full paths (resolving every link on them); and a layer replaces the calls it needs.
// Every other call is the default layer's own and does not depend on which layer object it is
// called through.
//
// Whatever a layer replaces, it reaches no file by name but the databases SQLite opens through it
// and the names SQLite keeps beside each while it is open (its journal, log and log memory), and
// SQLite's own nameless temporary files: a journal that names another file to be read and removed
// after it is played (SQLite's record of a transaction over several files, which the library never
// writes) has that file neither opened nor removed. Asked whether such a name exists, the layer
// answers with an error, so that SQLite neither plays nor drops the journal and says it cannot
// (told the file is missing, SQLite would drop the journal unplayed; let it play, it would go on to
// open and remove the file).
#pragma once

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <string>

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
    struct Calls {
        int (*open)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*);
        int (*remove)(sqlite3_vfs*, const char*, int);
        int (*access)(sqlite3_vfs*, const char*, int, int*);
    };
    class OpenDatabase;

    static const FileLayer& Of(sqlite3_vfs* layer);
    static int Open(sqlite3_vfs* layer, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags);
    static int Delete(sqlite3_vfs* layer, const char* path, int syncFolder);
    static int Access(sqlite3_vfs* layer, const char* path, int flags, int* result);
    static int FullPathname(sqlite3_vfs* layer, const char* path, int size, char* out);
    static int BaseOpen(sqlite3_vfs* layer, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags);
    static int BaseDelete(sqlite3_vfs* layer, const char* path, int syncFolder);
    static int BaseAccess(sqlite3_vfs* layer, const char* path, int flags, int* result);

    // Whether path is a name SQLite keeps beside a database open through this layer.
    bool BesideAnOpenDatabase(const char* path) const;
    void Opened(const std::string& database) const;
    void Closed(const std::string& database) const;

    sqlite3_vfs* m_base;
    sqlite3_vfs m_layer;
    const char* m_keptAsGiven;
    Calls m_calls;  // the layer's own (the default layer's, or those replaced), behind the checks
    // The databases open through the layer, and how many times each.
    mutable std::mutex m_mutex;
    mutable std::map<std::string, int> m_open;
};

}  // namespace kestrum_files
