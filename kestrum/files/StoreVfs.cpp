// The store's file layer (see StoreVfs.h): the held drawing, and its journal beside it.
#include "kestrum/files/StoreVfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "kestrum/files/DescriptorFileVfs.h"
#include "kestrum/files/FileLayer.h"
#include "kestrum/files/DiskEvents.h"
#include "kestrum/files/FolderSync.h"
#include "kestrum/files/SideFiles.h"
#include "kestrum/files/StoreFiles.h"

namespace kestrum_files {

namespace {

const char kStoreName[] = "kestrum-store-files";
// The parameter of the drawing's name that gives the descriptor it is held open as.
const char kHeldParameter[] = "kestrum-held";

bool EndsWith(const char* path, const char* suffix) {
    const size_t length = path != nullptr ? std::strlen(path) : 0, n = std::strlen(suffix);
    return length > n && std::strcmp(path + length - n, suffix) == 0;
}

sqlite3_vfs* Base();

int CantOpen(sqlite3_file* file) {
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
}

// The held drawing a name of SQLite's (the drawing's, or its journal's, which carries the same
// parameters) names: its descriptor, or -1.
int HeldOf(sqlite3_filename name) {
    const sqlite3_int64 held = name != nullptr ? sqlite3_uri_int64(name, kHeldParameter, -1) : -1;
    return held >= 0 && held <= INT_MAX ? int(held) : -1;
}

// A side file of a held drawing by SQLite's name of it (which carries the drawing's parameters):
// its folder, open, its entry there, and the drawing, held open as held (whose side files are
// judged against it: SideFiles.h).
struct Side {
    int folder = -1;
    int held = -1;
    std::string entry;

    explicit Side(sqlite3_filename name) : held(HeldOf(name)) {
        const char* slash = name != nullptr ? std::strrchr(name, '/') : nullptr;
        if (held < 0 || slash == nullptr) return;
        const std::string folderPath = slash == name ? std::string("/") : std::string(name, slash);
        entry = slash + 1;
        folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~Side() {
        if (folder >= 0) ::close(folder);
    }
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;

    // What stands there, judged by the one rule; the file judged open in opened, where given.
    SideFile Judged(int* opened = nullptr, int access = O_RDONLY) const {
        return folder >= 0 ? JudgeSideFile(folder, entry, held, opened, access) : SideFile::None;
    }
};

// Opens the drawing's journal: the drawing's own file at its name, or, asked to make one, a new
// file there (never one that came to the name meanwhile), with the drawing's permission bits and,
// for root, its owner, as SQLite makes a journal. Its folder is synced with its first sync, and its
// name watched (DescriptorFileVfs.h).
int OpenJournal(sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    const Side side(path);
    struct stat drawing {};
    if (side.folder < 0 || ::fstat(side.held, &drawing) != 0) return CantOpen(file);
    const bool create = (flags & SQLITE_OPEN_CREATE) != 0;
    int fd = -1;
    SideFile found = side.Judged(&fd, (flags & SQLITE_OPEN_READWRITE) != 0 ? O_RDWR : O_RDONLY);
    // A journal of the drawing's own that holds nothing and that this opener may not write (one
    // another user of the drawing's group left) is made again, as the opener's.
    if (found == SideFile::Idle && fd < 0 && errno == EACCES && create &&
        ::unlinkat(side.folder, side.entry.c_str(), 0) == 0)
        found = SideFile::None;
    if (found == SideFile::None && create) fd = MakeSideFile(side.folder, side.entry, drawing);
    if (fd < 0) return CantOpen(file);
    const JournalName journal{side.folder, side.entry, drawing};
    const int rc = OpenDescriptorFile(fd, DescriptorUse::Own, flags, file, outFlags, &journal);
    ::close(fd);
    return rc;
}

int StoreOpen(sqlite3_vfs*, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
        // Only the file held open for it (StoreDrawingName), never one found by its name.
        const int held = HeldOf(path);
        return held >= 0 ? OpenHeldDrawing(held, path, file, flags, outFlags) : CantOpen(file);
    }
    if ((flags & SQLITE_OPEN_WAL) != 0) return CantOpen(file);  // the store writes no log
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) != 0) return OpenJournal(path, file, flags, outFlags);
    return Base()->xOpen(Base(), path, file, flags, outFlags);
}

// Only the drawing's own journal is there for SQLite: a stranger's file at its name is neither
// played nor removed (and keeps the store from making its journal there).
int StoreAccess(sqlite3_vfs*, const char* path, int flags, int* result) {
    if (EndsWith(path, kLogSuffix)) {
        *result = 0;  // no log is the store's
        return SQLITE_OK;
    }
    if (!EndsWith(path, kJournalSuffix)) return Base()->xAccess(Base(), path, flags, result);
    const SideFile found = Side(path).Judged();
    *result = found == SideFile::Idle || found == SideFile::Hot;
    return SQLITE_OK;
}

int StoreDelete(sqlite3_vfs*, const char* path, int syncFolder) {
    if (EndsWith(path, kLogSuffix)) return SQLITE_OK;  // nothing of a log is the store's to remove
    if (!EndsWith(path, kJournalSuffix)) return Base()->xDelete(Base(), path, syncFolder);
    const Side side(path);
    if (side.folder < 0) return SQLITE_IOERR_DELETE;
    switch (side.Judged()) {
    case SideFile::None:
        return SQLITE_OK;  // (a name nothing stands at is removed already)
    case SideFile::Strangers:
        return SQLITE_IOERR_DELETE;
    default:
        break;
    }
    if (DiskEvents* events = CurrentDiskEvents()) events->Removing(side.folder, side.entry.c_str());
    if (::unlinkat(side.folder, side.entry.c_str(), 0) != 0 && errno != ENOENT) return SQLITE_IOERR_DELETE;
    if (syncFolder != 0) (void)SyncFolder(side.folder);
    return SQLITE_OK;
}

const FileLayer& StoreLayer() {
    static const FileLayer layer(kStoreName, [](sqlite3_vfs& v) {
        v.szOsFile = std::max({v.szOsFile, HeldDrawingSize(), DescriptorFileSize()});
        v.xOpen = StoreOpen;
        v.xAccess = StoreAccess;
        v.xDelete = StoreDelete;
    });
    return layer;
}

sqlite3_vfs* Base() { return StoreLayer().Base(); }

}  // namespace

const char* StoreVfs() { return StoreLayer().Name(); }

std::string StoreDrawingName(const std::string& path, int fd) {
    // A URI: "file:" and the path, every byte but letters, digits, "/" and "-._~" as %XX (so that
    // no byte of the path reads as a parameter, nor "//" at its start as a host), then the held
    // descriptor.
    static const char kHex[] = "0123456789ABCDEF";
    std::string name = "file:";
    for (const char c : path) {
        const unsigned char b = static_cast<unsigned char>(c);
        const bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        if (plain || (b != 0 && std::strchr("/-._~", c) != nullptr)) {
            name += c;
        } else {
            name += '%';
            name += kHex[b >> 4];
            name += kHex[b & 0xF];
        }
    }
    if (path.compare(0, 2, "//") == 0) name.insert(5, "//");  // (an empty host before it)
    return name + "?" + kHeldParameter + "=" + std::to_string(fd);
}

}  // namespace kestrum_files
