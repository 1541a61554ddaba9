// The drawing held open, shown as one written with a rollback journal (see StoreFiles.h).
#include "kestrum/files/StoreFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "kestrum/files/DescriptorFileVfs.h"
#include "kestrum/files/FileMethods.h"
#include "kestrum/files/Header.h"

namespace kestrum_files {

namespace {

// ---- the held drawing, shown in rollback mode ----

struct RollbackDrawing {
    sqlite3_file base;
    const char* path;  // SQLite's name of it (valid until it is closed)
    int fd;            // the file held (the caller's descriptor, open while SQLite has the file)
    dev_t device;
    ino_t inode;
    // Its size and modification time as the last write through here (or the open) left them.
    off_t size;
    struct timespec modified;
};

RollbackDrawing* Drawing(sqlite3_file* f) { return reinterpret_cast<RollbackDrawing*>(f); }

// Notes the size and modification time the store's own write left the file with.
void NoteWritten(RollbackDrawing* drawing) {
    struct stat st {};
    if (::fstat(drawing->fd, &st) != 0) return;
    drawing->size = st.st_size;
    drawing->modified = st.st_mtim;
}

// Whether another program wrote the file since: its size or modification time is not what the
// store's own last write left.
bool WrittenElsewhere(const RollbackDrawing* drawing) {
    struct stat st {};
    if (::fstat(drawing->fd, &st) != 0) return false;
    return st.st_size != drawing->size || st.st_mtim.tv_sec != drawing->modified.tv_sec ||
           st.st_mtim.tv_nsec != drawing->modified.tv_nsec;
}

// Whether its name is gone, or another file's now.
bool TakenAway(const RollbackDrawing* drawing) {
    struct stat named {};
    return ::stat(drawing->path, &named) != 0 || named.st_dev != drawing->device || named.st_ino != drawing->inode;
}

// Where the default layer's file lies, after ours.
const size_t kRealAt =
    (sizeof(RollbackDrawing) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kRealAt); }

int DrawingClose(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }

int DrawingRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    const int rc = Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
    ShowRollbackJournaled(buffer, size_t(amount), offset);
    return rc;
}

int DrawingWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    const int rc = Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
    NoteWritten(Drawing(f));
    return rc;
}
int DrawingTruncate(sqlite3_file* f, sqlite3_int64 size) {
    const int rc = Real(f)->pMethods->xTruncate(Real(f), size);
    NoteWritten(Drawing(f));
    return rc;
}
int DrawingSync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int DrawingFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int DrawingLock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int DrawingUnlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int DrawingCheckReservedLock(sqlite3_file* f, int* reserved) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), reserved);
}
int DrawingFileControl(sqlite3_file* f, int op, void* arg) {
    if (op == kHeldFileStandingControl) {
        *static_cast<int*>(arg) = TakenAway(Drawing(f))          ? kHeldFileTakenAway
                                  : WrittenElsewhere(Drawing(f)) ? kHeldFileWrittenElsewhere
                                                                 : kHeldFileAsWritten;
        return SQLITE_OK;
    }
    if (op == SQLITE_FCNTL_HAS_MOVED) {
        *static_cast<int*>(arg) = TakenAway(Drawing(f));
        return SQLITE_OK;
    }
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int DrawingSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DrawingDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

// (version 1: no shared memory, hence no log; no memory mapping, hence every read is seen here)
const sqlite3_io_methods& DrawingMethods() {
    static const sqlite3_io_methods methods = VersionOneMethods(
        {DrawingClose, DrawingRead, DrawingWrite, DrawingTruncate, DrawingSync, DrawingFileSize, DrawingLock,
         DrawingUnlock, DrawingCheckReservedLock, DrawingFileControl, DrawingSectorSize, DrawingDeviceCharacteristics});
    return methods;
}

}  // namespace

int HeldDrawingSize() { return int(kRealAt) + DescriptorFileSize(); }

int OpenHeldDrawing(int fd, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    file->pMethods = nullptr;
    RollbackDrawing* drawing = Drawing(file);
    struct stat held {};
    if (path == nullptr || ::fstat(fd, &held) != 0) return SQLITE_CANTOPEN;
    drawing->path = path;
    drawing->fd = fd;
    drawing->device = held.st_dev;
    drawing->inode = held.st_ino;
    drawing->size = held.st_size;
    drawing->modified = held.st_mtim;
    sqlite3_file* real = Real(file);
    const int rc = OpenDescriptorFile(fd, DescriptorUse::Shared, flags, real, outFlags);
    // (SQLite closes a file whose methods are set even when its open failed)
    file->pMethods = real->pMethods != nullptr ? &DrawingMethods() : nullptr;
    return rc;
}

}  // namespace kestrum_files
