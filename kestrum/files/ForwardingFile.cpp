// A file that forwards every call to another, telling its close (see ForwardingFile.h).
#include "kestrum/files/ForwardingFile.h"

#include <cstddef>

namespace kestrum_files {

namespace {

// Wraps a file that a layer has opened, in one block of memory: this struct first, the forwarded
// file at kForwardedAt behind it. Forward fills the struct and sets a method table matching what
// the forwarded file supports. From then on each call SQLite makes finds the inner file by its
// offset and goes on to that file's own method, with Close first telling the callback.
struct Forwarding {
    sqlite3_file base;
    ClosingCall closing;
    const void* context;
    const char* name;
};

// Where the forwarded file lies, after ours.
const size_t kForwardedAt =
    (sizeof(Forwarding) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

// The cast holds because base is the first member, so SQLite's pointer to the file is also the
// address of the struct.
Forwarding* Of(sqlite3_file* f) { return reinterpret_cast<Forwarding*>(f); }
sqlite3_file* In(sqlite3_file* f) { return ForwardedFile(f); }
const sqlite3_io_methods& Calls(sqlite3_file* f) { return *In(f)->pMethods; }

int Close(sqlite3_file* f) {
    Forwarding* file = Of(f);
    // Told before the inner close, while name is still valid, and whatever that close then
    // returns.
    file->closing(file->context, file->name);
    return Calls(f).xClose(In(f));
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return Calls(f).xRead(In(f), b, n, at); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) { return Calls(f).xWrite(In(f), b, n, at); }
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Calls(f).xTruncate(In(f), size); }
int Sync(sqlite3_file* f, int flags) { return Calls(f).xSync(In(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Calls(f).xFileSize(In(f), size); }
int Lock(sqlite3_file* f, int level) { return Calls(f).xLock(In(f), level); }
int Unlock(sqlite3_file* f, int level) { return Calls(f).xUnlock(In(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Calls(f).xCheckReservedLock(In(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Calls(f).xFileControl(In(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Calls(f).xSectorSize(In(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Calls(f).xDeviceCharacteristics(In(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Calls(f).xShmMap(In(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Calls(f).xShmLock(In(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Calls(f).xShmBarrier(In(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Calls(f).xShmUnmap(In(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return Calls(f).xFetch(In(f), at, n, out); }
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return Calls(f).xUnfetch(In(f), at, p); }

// The methods of a forwarding file over one of version `version` (1 to 3): the same version, so
// that SQLite uses no call the forwarded file lacks.
sqlite3_io_methods MethodsOfVersion(int version) {
    // Zeroed first, so calls above the given version stay null.
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = Close;
    m.xRead = Read;
    m.xWrite = Write;
    m.xTruncate = Truncate;
    m.xSync = Sync;
    m.xFileSize = FileSize;
    m.xLock = Lock;
    m.xUnlock = Unlock;
    m.xCheckReservedLock = CheckReservedLock;
    m.xFileControl = FileControl;
    m.xSectorSize = SectorSize;
    m.xDeviceCharacteristics = DeviceCharacteristics;
    if (version >= 2) {
        m.xShmMap = ShmMap;
        m.xShmLock = ShmLock;
        m.xShmBarrier = ShmBarrier;
        m.xShmUnmap = ShmUnmap;
    }
    if (version >= 3) {
        m.xFetch = Fetch;
        m.xUnfetch = Unfetch;
    }
    return m;
}

const sqlite3_io_methods& MethodsOver(const sqlite3_io_methods& forwarded) {
    // Built once and shared by every forwarding file; SQLite keeps only a pointer to a table, so
    // it must outlive the files.
    static const sqlite3_io_methods versions[] = {MethodsOfVersion(1), MethodsOfVersion(2), MethodsOfVersion(3)};
    // (a version-2 file with no shared memory, or a version-3 one with no mapping, is taken as of
    // the version below)
    int version = forwarded.iVersion >= 3 && forwarded.xFetch != nullptr ? 3 : forwarded.iVersion >= 2 ? 2 : 1;
    // A version-3 file without xFetch has come down to 2 here, and without xShmMap it goes on down
    // to 1. One that has xFetch but no xShmMap also becomes 1 and loses its mapping, as versions
    // only build on each other.
    if (version >= 2 && forwarded.xShmMap == nullptr) version = 1;
    return versions[version - 1];
}

}  // namespace

// With 8-byte pointers and 16-byte alignment the struct takes 32 bytes and kForwardedAt is 32, so
// an inner file of 120 bytes needs 152.
int ForwardingFileSize(int innerBytes) { return int(kForwardedAt) + innerBytes; }

// Only computes an address, so it can be used before either file is open.
sqlite3_file* ForwardedFile(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kForwardedAt);
}

void Forward(sqlite3_file* file, ClosingCall closing, const void* context, const char* name) {
    Forwarding* forwarding = Of(file);
    forwarding->closing = closing;
    forwarding->context = context;
    forwarding->name = name;
    // Reads the inner file's methods, so that file must already be open with its methods set; from
    // here SQLite's calls arrive at the functions above.
    file->pMethods = &MethodsOver(*In(file)->pMethods);
}

}  // namespace kestrum_files
