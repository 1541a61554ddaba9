// A journal held in memory, and the drawing held open, shown as one written with a rollback
// journal (see StoreFiles.h).
#include "kestrum/opening/StoreFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "kestrum/opening/DescriptorFileVfs.h"
#include "kestrum/opening/FileMethods.h"

namespace kestrum_opening {

namespace {

// The header's bytes saying how the file is journaled: 1, a rollback journal; 2, a log.
const sqlite3_int64 kJournalModeAt[] = {18, 19};
const unsigned char kRollbackJournal = 1;
const unsigned char kLog = 2;

// ---- a journal held in memory ----

struct MemoryJournal {
    // Must stay first: SQLite knows only a pointer to this member, and Journal casts that pointer
    // to the whole struct.
    sqlite3_file base;
    // Owned, and held by pointer because SQLite supplies the struct as raw memory and runs no
    // constructor or destructor on it; OpenMemoryJournal makes it and JournalClose deletes it.
    std::vector<unsigned char>* bytes;
};

MemoryJournal* Journal(sqlite3_file* f) { return reinterpret_cast<MemoryJournal*>(f); }

int JournalClose(sqlite3_file* f) {
    delete Journal(f)->bytes;
    Journal(f)->bytes = nullptr;
    return SQLITE_OK;
}

int JournalRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    const std::vector<unsigned char>& bytes = *Journal(f)->bytes;
    const sqlite3_int64 held = sqlite3_int64(bytes.size());
    // With 100 bytes held, 20 asked for at offset 90 give 10, and at offset 150 the difference of
    // -50 is raised to 0, so nothing is copied.
    const sqlite3_int64 got = std::max<sqlite3_int64>(0, std::min<sqlite3_int64>(amount, held - offset));
    if (got > 0) std::memcpy(buffer, bytes.data() + offset, size_t(got));
    if (got == amount) return SQLITE_OK;
    // SQLite requires the part of the buffer that a short read leaves unfilled to be zeroed.
    std::memset(static_cast<char*>(buffer) + got, 0, size_t(amount - got));
    return SQLITE_IOERR_SHORT_READ;
}

int JournalWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    std::vector<unsigned char>& bytes = *Journal(f)->bytes;
    try {
        // Growing zero-fills any gap between the old end and offset. A failed allocation becomes
        // an error code, since a C++ exception must not unwind through SQLite's C code.
        if (size_t(offset + amount) > bytes.size()) bytes.resize(size_t(offset + amount));
    } catch (const std::bad_alloc&) {
        return SQLITE_IOERR_NOMEM;
    }
    std::memcpy(bytes.data() + offset, buffer, size_t(amount));
    return SQLITE_OK;
}

int JournalTruncate(sqlite3_file* f, sqlite3_int64 size) {
    std::vector<unsigned char>& bytes = *Journal(f)->bytes;
    // Only shrinks; a size at or past the end changes nothing.
    if (size_t(size) < bytes.size()) bytes.resize(size_t(size));
    return SQLITE_OK;
}

int JournalFileSize(sqlite3_file* f, sqlite3_int64* size) {
    *size = sqlite3_int64(Journal(f)->bytes->size());
    return SQLITE_OK;
}

// (nobody else sees it: no locks; held in memory: no sync)
const sqlite3_io_methods& JournalMethods() {
    static const sqlite3_io_methods methods =
        VersionOneMethods({JournalClose, JournalRead, JournalWrite, JournalTruncate, NoSync, JournalFileSize});
    return methods;
}

// ---- the held drawing, shown in rollback mode ----

struct RollbackDrawing {
    sqlite3_file base;
    const char* path;  // SQLite's name of it (valid until it is closed)
    dev_t device;      // the file held
    ino_t inode;
    ClosedCall closed;  // told when it is closed (when given)
};

// Where the default layer's file lies, after ours.
const size_t kRealAt =
    (sizeof(RollbackDrawing) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

// One allocation holds both objects: ours at the front, the default layer's kRealAt bytes later,
// so each forwarded call must be given Real(f) and not f.
sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kRealAt); }

int DrawingClose(sqlite3_file* f) {
    const RollbackDrawing* drawing = reinterpret_cast<RollbackDrawing*>(f);
    // Told before the layer below closes, while path is still valid.
    if (drawing->closed != nullptr) drawing->closed(drawing->path);
    return Real(f)->pMethods->xClose(Real(f));
}

int DrawingRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    const int rc = Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
    // A short read goes on to the loop too, since its bytes before the end of the file may include
    // the journal mode.
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    // Each byte is checked on its own because a read may cover one, both or neither: 16 bytes from
    // offset 16 hold them at 2 and 3, a read from offset 24 holds none. Only the buffer changes,
    // not the file.
    for (sqlite3_int64 at : kJournalModeAt)
        if (at >= offset && at < offset + amount && bytes[at - offset] == kLog) bytes[at - offset] = kRollbackJournal;
    return rc;
}

int DrawingWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int DrawingTruncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int DrawingSync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int DrawingFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int DrawingLock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int DrawingUnlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int DrawingCheckReservedLock(sqlite3_file* f, int* reserved) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), reserved);
}
int DrawingFileControl(sqlite3_file* f, int op, void* arg) {
    // The device and inode recorded at opening are compared with what the path names now, so a
    // file renamed over it counts as moved though the path is the same.
    if (op == SQLITE_FCNTL_HAS_MOVED) {
        // Its name gone, or another file's now.
        const RollbackDrawing* drawing = reinterpret_cast<RollbackDrawing*>(f);
        struct stat named {};
        *static_cast<int*>(arg) =
            ::stat(drawing->path, &named) != 0 || named.st_dev != drawing->device || named.st_ino != drawing->inode;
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

int MemoryJournalSize() { return int(sizeof(MemoryJournal)); }

int OpenMemoryJournal(sqlite3_file* file, int* outFlags) {
    MemoryJournal* journal = Journal(file);
    journal->bytes = new (std::nothrow) std::vector<unsigned char>();
    if (journal->bytes == nullptr) {
        file->pMethods = nullptr;
        return SQLITE_NOMEM;
    }
    file->pMethods = &JournalMethods();
    if (outFlags != nullptr) *outFlags = SQLITE_OPEN_READWRITE;
    return SQLITE_OK;
}

// kRealAt is our size rounded up so that the second object is aligned: with an alignment of 16, 40
// bytes would become 48.
int HeldDrawingSize() { return int(kRealAt) + DescriptorFileSize(); }

int OpenHeldDrawing(int fd, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags, ClosedCall closed) {
    file->pMethods = nullptr;
    RollbackDrawing* drawing = reinterpret_cast<RollbackDrawing*>(file);
    // Stays null until the open succeeds: SQLite may call DrawingClose after a failed open, and
    // the caller must not be told of closing a file it never got open.
    drawing->closed = nullptr;
    struct stat held {};
    // Taken from the descriptor, not the path, so it is the held file's identity even if the path
    // already names another.
    if (path == nullptr || ::fstat(fd, &held) != 0) return SQLITE_CANTOPEN;
    drawing->path = path;
    drawing->device = held.st_dev;
    drawing->inode = held.st_ino;
    sqlite3_file* real = Real(file);
    const int rc = OpenDescriptorFile(fd, DescriptorUse::Shared, flags, real, outFlags);
    // (SQLite closes a file whose methods are set even when its open failed)
    file->pMethods = real->pMethods != nullptr ? &DrawingMethods() : nullptr;
    if (rc == SQLITE_OK) drawing->closed = closed;
    return rc;
}

}  // namespace kestrum_opening
