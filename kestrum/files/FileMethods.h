// The calls of an SQLite file (sqlite3_io_methods) that the library's file layers share: the
// table of a version-1 file (no shared memory, hence no log; no memory mapping, hence every read
// goes through the file's own calls), and the calls of a file that needs nothing done for them (no
// lock taken nor waited for, no control of its own, the default layer's sector size).
#pragma once

#include <sqlite3.h>

namespace kestrum_files {

// What SQLite is told of a device's sectors (its own layer's default).
constexpr int kSectorSize = 4096;

// A file no one else uses: a lock asked for or given up is had at once.
int NoLock(sqlite3_file* file, int level);
// Nobody else holds a reserved lock on it.
int NoReservedLock(sqlite3_file* file, int* reserved);
// No control of its own (SQLite goes on as for a file that knows none).
int NoFileControl(sqlite3_file* file, int op, void* arg);
// Writes that need no sync (held in memory).
int NoSync(sqlite3_file* file, int flags);
// kSectorSize.
int DefaultSectorSize(sqlite3_file* file);
// No characteristics that SQLite could take advantage of.
int NoDeviceCharacteristics(sqlite3_file* file);

// The calls of a version-1 file. Those a file needs nothing done for are the ones above unless
// given.
struct FileCalls {
    int (*close)(sqlite3_file*);
    int (*read)(sqlite3_file*, void* buffer, int amount, sqlite3_int64 offset);
    int (*write)(sqlite3_file*, const void* buffer, int amount, sqlite3_int64 offset);
    int (*truncate)(sqlite3_file*, sqlite3_int64 size);
    int (*sync)(sqlite3_file*, int flags);
    int (*fileSize)(sqlite3_file*, sqlite3_int64* size);
    int (*lock)(sqlite3_file*, int level) = NoLock;
    int (*unlock)(sqlite3_file*, int level) = NoLock;
    int (*checkReservedLock)(sqlite3_file*, int* reserved) = NoReservedLock;
    int (*fileControl)(sqlite3_file*, int op, void* arg) = NoFileControl;
    int (*sectorSize)(sqlite3_file*) = DefaultSectorSize;
    int (*deviceCharacteristics)(sqlite3_file*) = NoDeviceCharacteristics;
};

// The table of a version-1 file of those calls.
sqlite3_io_methods VersionOneMethods(const FileCalls& calls);

}  // namespace kestrum_files
