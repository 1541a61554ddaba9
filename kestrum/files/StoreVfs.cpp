// The store's file layer (see StoreVfs.h): the held drawing, and its journal in its private folder.
#include "kestrum/files/StoreVfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "kestrum/files/DescriptorFileVfs.h"
#include "kestrum/files/FileLayer.h"
#include "kestrum/files/PrivateJournals.h"
#include "kestrum/files/StoreFiles.h"

namespace kestrum_opening {

namespace {

const char kStoreName[] = "kestrum-store-files";
// The parameter of the drawing's name that gives the descriptor it is held open as.
const char kHeldParameter[] = "kestrum-held";
// What SQLite appends to a database's name to name its rollback journal, and its log.
const char kJournalSuffix[] = "-journal";
const char kLogSuffix[] = "-wal";

bool EndsWith(const char* path, const char* suffix) {
    const size_t length = path != nullptr ? std::strlen(path) : 0, n = std::strlen(suffix);
    return length > n && std::strcmp(path + length - n, suffix) == 0;
}

// The drawings open through the layer, by the name SQLite gives their journal, each with the
// folder of its private journal (open while the drawing is), that journal's name there, and how
// many of the drawing's files are open (the check's play of a journal and the store's own
// connection open one drawing one after the other).
class OpenDrawings {
public:
    struct Journal {
        int folder = -1;
        std::string name;
    };
    // False where the drawing has no private journal folder.
    bool Add(const std::string& journal, const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_open.find(journal);
        if (it != m_open.end() && it->second.journal.name == name) {
            ++it->second.files;
            return true;
        }
        const int folder = OpenPrivateJournalsFolder();
        if (folder < 0) return false;
        if (it != m_open.end()) Forget(it);
        Entry& e = m_open[journal];
        e.journal = {folder, name};
        e.files = 1;
        return true;
    }
    // Once the last file of the drawing is closed, its journal is removed unless a crash left
    // something in it to play.
    void Remove(const std::string& journal) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_open.find(journal);
        if (it == m_open.end() || --it->second.files > 0) return;
        RemoveIdlePrivateJournal(it->second.journal.folder, it->second.journal.name);
        Forget(it);
    }
    // The private journal for SQLite's name of a journal; a folder of -1 for a name of none.
    Journal Of(const char* journal) const {
        if (journal == nullptr) return Journal();
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_open.find(journal);
        return it != m_open.end() ? it->second.journal : Journal();
    }

private:
    struct Entry {
        Journal journal;
        int files = 0;
    };
    void Forget(std::map<std::string, Entry>::iterator it) {
        ::close(it->second.journal.folder);
        m_open.erase(it);
    }
    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_open;
};

OpenDrawings& Open() {
    static OpenDrawings* open = new OpenDrawings;  // lives as long as the process
    return *open;
}

std::string JournalOf(const char* drawing) { return std::string(drawing) + kJournalSuffix; }

void Closed(const char* drawing) { Open().Remove(JournalOf(drawing)); }

sqlite3_vfs* Base();

int CantOpen(sqlite3_file* file) {
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
}

// Opens the drawing's private journal (made when SQLite creates one) in place of the file SQLite
// names.
int OpenJournal(const char* path, sqlite3_file* file, int flags, int* outFlags) {
    const OpenDrawings::Journal journal = Open().Of(path);
    if (journal.folder < 0) return CantOpen(file);
    const int access = (flags & SQLITE_OPEN_READWRITE) != 0 ? O_RDWR : O_RDONLY;
    const int create = (flags & SQLITE_OPEN_CREATE) != 0 ? O_CREAT : 0;
    const int fd =
        ::openat(journal.folder, journal.name.c_str(), access | create | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return CantOpen(file);
    const int rc = OpenDescriptorFile(fd, DescriptorUse::Own, flags, file, outFlags);
    ::close(fd);
    return rc;
}

int StoreOpen(sqlite3_vfs*, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
        // Only the file held open for it (StoreDrawingName), never one found by its name.
        const sqlite3_int64 held = path != nullptr ? sqlite3_uri_int64(path, kHeldParameter, -1) : -1;
        const std::string privateName = held >= 0 && held <= INT_MAX ? PrivateJournalName(int(held)) : "";
        if (privateName.empty() || !Open().Add(JournalOf(path), privateName)) return CantOpen(file);
        const int rc = OpenHeldDrawing(int(held), path, file, flags, outFlags, Closed);
        if (rc != SQLITE_OK) Open().Remove(JournalOf(path));
        return rc;
    }
    if ((flags & SQLITE_OPEN_WAL) != 0) return CantOpen(file);  // the store writes no log
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) != 0) return OpenJournal(path, file, flags, outFlags);
    return Base()->xOpen(Base(), path, file, flags, outFlags);
}

int StoreAccess(sqlite3_vfs*, const char* path, int flags, int* result) {
    if (EndsWith(path, kLogSuffix)) {
        *result = 0;  // no log is the store's
        return SQLITE_OK;
    }
    if (!EndsWith(path, kJournalSuffix)) return Base()->xAccess(Base(), path, flags, result);
    const OpenDrawings::Journal journal = Open().Of(path);
    struct stat st {};
    *result = journal.folder >= 0 && ::fstatat(journal.folder, journal.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
              S_ISREG(st.st_mode);
    return SQLITE_OK;
}

int StoreDelete(sqlite3_vfs*, const char* path, int syncFolder) {
    if (EndsWith(path, kLogSuffix)) return SQLITE_OK;  // nothing of a log is the store's to remove
    if (!EndsWith(path, kJournalSuffix)) return Base()->xDelete(Base(), path, syncFolder);
    const OpenDrawings::Journal journal = Open().Of(path);
    if (journal.folder < 0) return SQLITE_OK;
    // (a name nothing stands at is removed already)
    if (::unlinkat(journal.folder, journal.name.c_str(), 0) != 0 && errno != ENOENT) return SQLITE_IOERR_DELETE;
    if (syncFolder != 0) (void)::fsync(journal.folder);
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

}  // namespace kestrum_opening
