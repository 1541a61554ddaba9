// The file layers that keep SQLite to the rule of Journals.h (see JournalLayers.h): a journal that
// may not be played is never seen, opened, written nor removed, and the store's layer besides
// never meets a log, writes its journal in memory where its name is taken, and removes the
// journals it made itself wherever they are.
#include "kestrum/opening/JournalLayers.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "kestrum/opening/FileLayer.h"
#include "kestrum/opening/Journals.h"
#include "kestrum/opening/Sayable.h"
#include "kestrum/opening/StoreFiles.h"

namespace kestrum_opening {

namespace {

const char kGuardedName[] = "kestrum-guarded-journals";
const char kStoreName[] = "kestrum-store-files";
// The parameter of the drawing's name that gives the descriptor it is held open as.
const char kHeldParameter[] = "kestrum-held";

sqlite3_vfs* Base();

// The journals this process made and has not removed yet, each by its name and the file it made
// there. Where others may write the folder the rule never plays such a journal, yet the store uses
// and removes it as its own; and no other file at its name is taken for it.
class OwnJournals {
public:
    void Add(const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_made[path] = Made{st.st_dev, st.st_ino, st.st_uid};
    }
    bool Holds(const std::string& path) const {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_made.find(path);
        return it != m_made.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
               it->second.owner == st.st_uid;
    }
    // (when it is removed, or found gone)
    void Drop(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_made.erase(path);
    }

private:
    struct Made {
        dev_t device;
        ino_t inode;
        uid_t owner;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, Made> m_made;
};

OwnJournals& Own() {
    static OwnJournals own;
    return own;
}

// The drawings open through the store's layer beside which others may put entries (Journals.h:
// OthersMayPutEntriesBeside), by their journal's name, each with how many of its files are open.
// The store answers for their journals' names from its own state alone: their journals are held in
// memory, and nothing at those names is looked at, opened, created or removed after the open
// (another user's file there may come or go at any moment, and a journal there would never be
// played anyway).
class JournalsInMemory {
public:
    void Add(const std::string& journal) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_open[journal].files;
    }
    void Remove(const std::string& journal) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_open.find(journal);
        if (it != m_open.end() && --it->second.files == 0) m_open.erase(it);
    }
    bool Holds(const char* path) const {
        if (path == nullptr) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_open.count(path) > 0;
    }
    // Whether this is the first time the journal is held in memory since its drawing was opened
    // (when it is to be said).
    bool FirstHeld(const char* path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_open.find(path);
        if (it == m_open.end() || it->second.said) return false;
        return it->second.said = true;
    }

private:
    struct Open {
        int files = 0;
        bool said = false;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, Open> m_open;
};

JournalsInMemory& InMemory() {
    static JournalsInMemory* inMemory = new JournalsInMemory;  // lives as long as the process
    return *inMemory;
}

std::string JournalOf(const char* drawing) { return std::string(drawing) + kJournalSuffixes[0]; }

void ClosedWithJournalInMemory(const char* drawing) { InMemory().Remove(JournalOf(drawing)); }

// What stands at a journal's name for a write or a removal: a journal this process made is its
// own to use and remove (never to play: what decides that is the rule alone).
JournalStanding StandingToWrite(const char* path) {
    const JournalStanding standing = JournalAt(path);
    return standing == JournalStanding::Foreign && Own().Holds(path) ? JournalStanding::MayBePlayed : standing;
}

// The drawing whose journal's name is path.
std::string DrawingOf(const char* journal) {
    const std::string name(journal);
    return name.substr(0, name.size() - std::strlen(kJournalSuffixes[0]));
}

// Says, the first time it is held in memory after its drawing was opened, that the journal of
// path is, since others may put files beside the drawing.
void SayOthersPutEntries(const char* path) {
    if (!InMemory().FirstHeld(path)) return;
    std::fprintf(stderr,
                 "kestrum: \"%s\": others may put files beside it, so it is written with its journal in memory (a "
                 "crash in the middle of a write may damage it), and nothing at its journal's name is used\n",
                 SayablePath(DrawingOf(path)).c_str());
}

// Says once for the drawing whose journal's name is path that its journal is kept in memory while
// a file it may not use stands at that name.
void SayJournalInMemory(const char* path) {
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::string drawing = DrawingOf(path);
    std::lock_guard<std::mutex> lock(mutex);
    if (!said.insert(drawing).second) return;
    std::fprintf(stderr,
                 "kestrum: \"%s\": a file it may not use stands at its journal's name; until it is gone the drawing "
                 "is written with its journal in memory, and that file is left as it is\n",
                 SayablePath(drawing).c_str());
}

// Opens the journal at path (a rollback journal's or a log's name) for SQLite. One that may not be
// played is never opened: for a write of the store's (inMemory), a journal held in memory takes
// its place. A journal made here is a new file, never one another user put at its name meanwhile
// (nor a link they put there).
int OpenJournal(const char* path, sqlite3_file* file, int flags, int* outFlags, bool inMemory) {
    const bool create = (flags & SQLITE_OPEN_CREATE) != 0;
    for (int look = 0; look < 2; ++look) {
        switch (create ? StandingToWrite(path) : JournalAt(path)) {
        case JournalStanding::MayBePlayed:
            return Base()->xOpen(Base(), path, file, flags, outFlags);
        case JournalStanding::Foreign:
            if (inMemory && create && IsJournalName(path)) {
                SayJournalInMemory(path);
                return OpenMemoryJournal(file, outFlags);
            }
            file->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        case JournalStanding::Nothing: {
            Own().Drop(path);
            if (!create) return Base()->xOpen(Base(), path, file, flags, outFlags);
            const int rc = Base()->xOpen(Base(), path, file, flags | SQLITE_OPEN_EXCLUSIVE, outFlags);
            if (rc == SQLITE_OK) {
                Own().Add(path);
                return rc;
            }
            struct stat st {};
            if (::lstat(path, &st) != 0) return rc;
            break;  // a file came to the name meanwhile: what it is decides
        }
        }
    }
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
}

// Whether SQLite sees what stands at path: never a journal that may not be played.
int Access(const char* path, int flags, int* result) {
    if (JournalAt(path) == JournalStanding::Foreign) {
        *result = 0;
        return SQLITE_OK;
    }
    return Base()->xAccess(Base(), path, flags, result);
}

// Removes what stands at path: a journal that may not be played is not SQLite's to remove, and
// a name nothing stands at (any more) is removed already.
int Delete(const char* path, int syncFolder) {
    switch (StandingToWrite(path)) {
    case JournalStanding::Foreign:
        return SQLITE_OK;
    case JournalStanding::MayBePlayed: {
        const int rc = Base()->xDelete(Base(), path, syncFolder);
        Own().Drop(path);
        return rc;
    }
    case JournalStanding::Nothing:
        Own().Drop(path);
        break;
    }
    const int rc = Base()->xDelete(Base(), path, syncFolder);
    return rc == SQLITE_IOERR_DELETE_NOENT ? SQLITE_OK : rc;
}

bool IsJournalFile(int flags) { return (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0; }

// ---- the check's layer ----

int GuardedOpen(sqlite3_vfs*, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    if (path != nullptr && IsJournalFile(flags)) return OpenJournal(path, file, flags, outFlags, false);
    return Base()->xOpen(Base(), path, file, flags, outFlags);
}
int GuardedAccess(sqlite3_vfs*, const char* path, int flags, int* result) { return Access(path, flags, result); }
int GuardedDelete(sqlite3_vfs*, const char* path, int syncFolder) { return Delete(path, syncFolder); }

const FileLayer& GuardedLayer() {
    static const FileLayer layer(kGuardedName, [](sqlite3_vfs& v) {
        v.xOpen = GuardedOpen;
        v.xAccess = GuardedAccess;
        v.xDelete = GuardedDelete;
    });
    return layer;
}

// ---- the store's layer ----

int StoreOpen(sqlite3_vfs*, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
        // Only the file held open for it (StoreDrawingName), never one found by its name.
        const sqlite3_int64 held = path != nullptr ? sqlite3_uri_int64(path, kHeldParameter, -1) : -1;
        struct stat drawing {};
        if (held < 0 || held > INT_MAX || ::fstat(int(held), &drawing) != 0) {
            file->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
        NoteDrawingPageSize(int(held), drawing);  // (for the rule, which never opens the drawing)
        if (!OthersMayPutEntriesBeside(path, drawing)) return OpenHeldDrawing(int(held), path, file, flags, outFlags);
        InMemory().Add(JournalOf(path));
        const int rc = OpenHeldDrawing(int(held), path, file, flags, outFlags, ClosedWithJournalInMemory);
        if (rc != SQLITE_OK) InMemory().Remove(JournalOf(path));
        return rc;
    }
    if ((flags & SQLITE_OPEN_WAL) != 0) {
        file->pMethods = nullptr;
        return SQLITE_CANTOPEN;  // the store writes no log
    }
    if (InMemory().Holds(path)) {
        if ((flags & SQLITE_OPEN_CREATE) == 0) {
            file->pMethods = nullptr;
            return SQLITE_CANTOPEN;  // (there is none to play)
        }
        SayOthersPutEntries(path);
        return OpenMemoryJournal(file, outFlags);
    }
    if (path != nullptr && IsJournalFile(flags)) return OpenJournal(path, file, flags, outFlags, true);
    return Base()->xOpen(Base(), path, file, flags, outFlags);
}

int StoreAccess(sqlite3_vfs*, const char* path, int flags, int* result) {
    if (IsLogName(path)) {
        *result = 0;  // no log beside a drawing is the store's to read
        return SQLITE_OK;
    }
    if (InMemory().Holds(path)) {
        *result = 0;  // (its journal is in memory: nothing is looked at)
        return SQLITE_OK;
    }
    return Access(path, flags, result);
}

int StoreDelete(sqlite3_vfs*, const char* path, int syncFolder) {
    if (IsLogName(path) || InMemory().Holds(path)) return SQLITE_OK;  // nor to remove
    return Delete(path, syncFolder);
}

const FileLayer& StoreLayer() {
    static const FileLayer layer(kStoreName, [](sqlite3_vfs& v) {
        v.szOsFile = std::max({v.szOsFile, HeldDrawingSize(), MemoryJournalSize()});
        v.xOpen = StoreOpen;
        v.xAccess = StoreAccess;
        v.xDelete = StoreDelete;
    });
    return layer;
}

sqlite3_vfs* Base() { return GuardedLayer().Base(); }

}  // namespace

const char* GuardedJournalVfs() { return GuardedLayer().Name(); }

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
