// The file layer that reads and writes through a held descriptor (see DescriptorFileVfs.h).
#include "kestrum/files/DescriptorFileVfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "kestrum/files/DatabaseLocks.h"
#include "kestrum/files/DiskEvents.h"
#include "kestrum/files/FileLayer.h"
#include "kestrum/files/FileMethods.h"
#include "kestrum/files/FolderSync.h"
#include "kestrum/files/Header.h"
#include "kestrum/files/SideFiles.h"
#include "media/ReadWhole.h"

namespace kestrum_files {

namespace {

const char kVfsName[] = "kestrum-descriptor-files";
// Files of this layer are named "/kestrum-descriptor/<descriptor>" (no such folder exists, so
// that no name SQLite makes from one, its journal's, reaches a file).
const char kPrefix[] = "/kestrum-descriptor/";

const FileLayer& Layer();

// How long a journal's transaction waits for another file at the journal's name to go, and how
// often it looks meanwhile.
constexpr std::chrono::milliseconds kNameWait{1000};
constexpr std::chrono::milliseconds kNameLook{1};

struct DescriptorFile {
    sqlite3_file base;
    int fd;
    DescriptorUse use;
    bool readOnly;
    int lockLevel;  // Shared files: the SQLITE_LOCK_ level held
    // A journal's: its folder (-1: none), entry there, and drawing (JournalName); whether the
    // folder's names were synced since the journal was made; whether it was given up (or just
    // opened), so that the next write begins a transaction.
    int folder;
    char entry[NAME_MAX + 1];
    struct stat drawing;
    bool folderSynced;
    bool givenUp;
};

bool Named(const char* path) { return path != nullptr && std::strncmp(path, kPrefix, sizeof kPrefix - 1) == 0; }

DescriptorFile* Of(sqlite3_file* f) { return reinterpret_cast<DescriptorFile*>(f); }

int Close(sqlite3_file* f) {
    ::close(Of(f)->fd);
    if (Of(f)->folder >= 0) ::close(Of(f)->folder);
    return SQLITE_OK;
}

// Whether the journal's name names the very file written still; where nothing stands there, the
// file written from now on is a new journal made there, under the same descriptor. Another file
// that stands there is waited for to go (another user's program that puts files there and takes
// them away again) for as long as kNameWait, then taken as there to stay.
bool KeepsItsName(DescriptorFile* file) {
    struct stat held {};
    if (::fstat(file->fd, &held) != 0) return false;
    const auto until = std::chrono::steady_clock::now() + kNameWait;
    for (;;) {
        struct stat named {};
        if (::fstatat(file->folder, file->entry, &named, AT_SYMLINK_NOFOLLOW) == 0) {
            if (named.st_dev == held.st_dev && named.st_ino == held.st_ino) return true;
        } else if (errno != ENOENT) {
            return false;
        } else if (const int made = MakeSideFile(file->folder, file->entry, file->drawing); made >= 0) {
            const bool taken = ::dup3(made, file->fd, O_CLOEXEC) == file->fd;
            ::close(made);
            file->folderSynced = false;
            return taken;
        } else if (errno != EEXIST) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(kNameLook);
    }
}

// Whether the write SQLite makes gives the journal up: its header zeroed (its first bytes, as
// SQLite ends a transaction in a journal it keeps).
bool GivesUp(const void* buffer, int amount, sqlite3_int64 offset) {
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    return offset == 0 && std::all_of(bytes, bytes + amount, [](unsigned char b) { return b == 0; });
}

int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    DescriptorFile* file = Of(f);
    char* out = static_cast<char*>(buffer);
    const media::WholeRead read = media::readWhole(file->fd, (unsigned long long)offset, out, size_t(amount));
    if (read.ending == media::WholeRead::Ending::Failed) return SQLITE_IOERR_READ;
    // (read as it stands, a database written with a log is read without it)
    if (file->use == DescriptorUse::AsItStands) ShowRollbackJournaled(out, read.bytes, offset);
    if (read.whole()) return SQLITE_OK;
    // The file ends first: the rest zeroed, as SQLite's own layer does, and said.
    std::memset(out + read.bytes, 0, size_t(amount) - read.bytes);
    return SQLITE_IOERR_SHORT_READ;
}

int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    DescriptorFile* file = Of(f);
    if (file->readOnly) return SQLITE_READONLY;
    if (file->folder >= 0 && file->givenUp && !KeepsItsName(file)) return SQLITE_IOERR_WRITE;
    if (DiskEvents* events = CurrentDiskEvents()) events->Writing(file->fd, buffer, size_t(amount), off_t(offset));
    const int error = media::writeWhole(file->fd, static_cast<unsigned long long>(offset), buffer, size_t(amount));
    file->givenUp = GivesUp(buffer, amount, offset);
    return error == 0 ? SQLITE_OK : error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (Of(f)->readOnly) return SQLITE_READONLY;
    if (DiskEvents* events = CurrentDiskEvents()) events->Truncating(Of(f)->fd, off_t(size));
    // (a journal cut to nothing is given up)
    Of(f)->givenUp = size == 0;
    return ::ftruncate(Of(f)->fd, off_t(size)) == 0 ? SQLITE_OK : SQLITE_IOERR_TRUNCATE;
}

int Sync(sqlite3_file* f, int) {
    DescriptorFile* file = Of(f);
    if (file->readOnly) return SQLITE_OK;
    if (::fdatasync(file->fd) != 0) return SQLITE_IOERR_FSYNC;
    DiskEvents* events = CurrentDiskEvents();
    if (events != nullptr) events->Synced(file->fd);
    if (file->folder >= 0 && !file->folderSynced) {
        if (SyncFolder(file->folder) != 0) return SQLITE_IOERR_DIR_FSYNC;
        file->folderSynced = true;
    }
    return SQLITE_OK;
}

int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    struct stat st {};
    if (::fstat(Of(f)->fd, &st) != 0) return SQLITE_IOERR_FSTAT;
    *size = st.st_size;
    return SQLITE_OK;
}

// A file SQLite's alone (a copy made for it) or never written (read as it stands) needs no lock,
// and none is waited for; a shared one is locked as SQLite's own layer locks a database.
int Lock(sqlite3_file* f, int level) {
    DescriptorFile* file = Of(f);
    return file->use == DescriptorUse::Shared ? LockDatabase(file->fd, file->lockLevel, level) : SQLITE_OK;
}
int Unlock(sqlite3_file* f, int level) {
    DescriptorFile* file = Of(f);
    return file->use == DescriptorUse::Shared ? UnlockDatabase(file->fd, file->lockLevel, level) : SQLITE_OK;
}
int CheckReservedLock(sqlite3_file* f, int* reserved) {
    const DescriptorFile* file = Of(f);
    if (file->use == DescriptorUse::Shared) return DatabaseReserved(file->fd, file->lockLevel, reserved);
    return NoReservedLock(f, reserved);
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Of(f)->use == DescriptorUse::AsItStands ? SQLITE_IOCAP_IMMUTABLE : SQLITE_IOCAP_POWERSAFE_OVERWRITE;
}

// (version 1: no shared memory, no memory mapping)
const sqlite3_io_methods& Methods() {
    static const sqlite3_io_methods methods =
        VersionOneMethods({Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, NoFileControl,
                           DefaultSectorSize, DeviceCharacteristics});
    return methods;
}

int Open(sqlite3_vfs*, sqlite3_filename path, sqlite3_file* f, int flags, int* outFlags) {
    if (!Named(path)) return Layer().Base()->xOpen(Layer().Base(), path, f, flags, outFlags);
    f->pMethods = nullptr;
    char* end = nullptr;
    const long held = std::strtol(path + sizeof kPrefix - 1, &end, 10);
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || end == nullptr || *end != '\0' || held < 0 || held > INT_MAX)
        return SQLITE_CANTOPEN;
    const bool readOnly = (flags & SQLITE_OPEN_READONLY) != 0 || (::fcntl(int(held), F_GETFL) & O_ACCMODE) == O_RDONLY;
    return OpenDescriptorFile(int(held), readOnly ? DescriptorUse::AsItStands : DescriptorUse::Own, flags, f, outFlags);
}

int Access(sqlite3_vfs*, const char* path, int flags, int* result) {
    if (!Named(path)) return Layer().Base()->xAccess(Layer().Base(), path, flags, result);
    *result = 0;  // nothing beside such a file is ever found
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* path, int syncFolder) {
    if (Named(path)) return SQLITE_IOERR_DELETE_NOENT;
    return Layer().Base()->xDelete(Layer().Base(), path, syncFolder);
}

const FileLayer& Layer() {
    static const FileLayer layer(
        kVfsName,
        [](sqlite3_vfs& v) {
            v.szOsFile = std::max(v.szOsFile, DescriptorFileSize());
            v.xOpen = Open;
            v.xAccess = Access;
            v.xDelete = Delete;
        },
        kPrefix);
    return layer;
}

}  // namespace

const char* DescriptorFileVfs() { return Layer().Name(); }

int DescriptorFileSize() { return int(sizeof(DescriptorFile)); }

int OpenDescriptorFile(int fd, DescriptorUse use, int flags, sqlite3_file* f, int* outFlags,
                       const JournalName* journal) {
    f->pMethods = nullptr;
    if (journal != nullptr && journal->entry.size() > NAME_MAX) return SQLITE_CANTOPEN;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return SQLITE_CANTOPEN;
    DescriptorFile* file = Of(f);
    file->folder = journal != nullptr ? ::fcntl(journal->folder, F_DUPFD_CLOEXEC, 0) : -1;
    if (journal != nullptr && file->folder < 0) {
        ::close(own);
        return SQLITE_CANTOPEN;
    }
    if (journal != nullptr) {
        std::memcpy(file->entry, journal->entry.c_str(), journal->entry.size() + 1);
        file->drawing = journal->drawing;
    }
    file->folderSynced = false;
    file->givenUp = true;
    file->fd = own;
    file->use = use;
    file->readOnly = use == DescriptorUse::AsItStands || (flags & SQLITE_OPEN_READONLY) != 0 ||
                     (::fcntl(own, F_GETFL) & O_ACCMODE) == O_RDONLY;
    file->lockLevel = SQLITE_LOCK_NONE;
    f->pMethods = &Methods();
    if (outFlags != nullptr) *outFlags = file->readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    return SQLITE_OK;
}

std::string DescriptorFileUri(int fd, bool write) {
    std::string uri = "file:" + std::string(kPrefix) + std::to_string(fd);
    if (!write) uri += "?immutable=1";
    return uri;
}

}  // namespace kestrum_files
