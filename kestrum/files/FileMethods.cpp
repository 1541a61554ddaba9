// The calls of an SQLite file shared by the library's file layers (see FileMethods.h).
#include "kestrum/files/FileMethods.h"

namespace kestrum_files {

int NoLock(sqlite3_file*, int) { return SQLITE_OK; }

int NoReservedLock(sqlite3_file*, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}

int NoFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }

int NoSync(sqlite3_file*, int) { return SQLITE_OK; }

int DefaultSectorSize(sqlite3_file*) { return kSectorSize; }

int NoDeviceCharacteristics(sqlite3_file*) { return 0; }

sqlite3_io_methods VersionOneMethods(const FileCalls& calls) {
    sqlite3_io_methods methods{};
    methods.iVersion = 1;
    methods.xClose = calls.close;
    methods.xRead = calls.read;
    methods.xWrite = calls.write;
    methods.xTruncate = calls.truncate;
    methods.xSync = calls.sync;
    methods.xFileSize = calls.fileSize;
    methods.xLock = calls.lock;
    methods.xUnlock = calls.unlock;
    methods.xCheckReservedLock = calls.checkReservedLock;
    methods.xFileControl = calls.fileControl;
    methods.xSectorSize = calls.sectorSize;
    methods.xDeviceCharacteristics = calls.deviceCharacteristics;
    // (version 1: no shared memory, no memory mapping; the later calls stay null)
    return methods;
}

}  // namespace kestrum_files
