// Which journals beside a drawing may be played into it, and the file layer that hides the others
// from SQLite (see Journals.h).
#include "kestrum/opening/Journals.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "kestrum/opening/FileLayer.h"

namespace kestrum_opening {

const char* const kJournalSuffixes[2] = {"-journal", "-wal"};

namespace {

const char kVfsName[] = "kestrum-guarded-journals";

const FileLayer& Layer();

// The length of the journal suffix path ends in, or 0 for none.
size_t JournalSuffixOf(const char* path) {
    const size_t length = std::strlen(path);
    for (const char* suffix : kJournalSuffixes) {
        const size_t n = std::strlen(suffix);
        if (length > n && std::strcmp(path + length - n, suffix) == 0) return n;
    }
    return 0;
}

// Whether a file that may not be played stands at path, a journal's name beside a database.
bool ForeignJournalAt(const char* path) {
    const size_t suffix = path != nullptr ? JournalSuffixOf(path) : 0;
    struct stat journal {
    }, drawing{};
    if (suffix == 0 || ::lstat(path, &journal) != 0) return false;
    const std::string database(path, std::strlen(path) - suffix);
    return ::stat(database.c_str(), &drawing) != 0 || !MayBePlayed(journal, drawing);
}

int Open(sqlite3_vfs*, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    if ((flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0) {
        struct stat st {};
        if (ForeignJournalAt(path)) {
            file->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
        // A journal the store makes is a new file, never one another user put at its name
        // meanwhile (nor a link they put there).
        if ((flags & SQLITE_OPEN_CREATE) != 0 && ::lstat(path, &st) != 0) flags |= SQLITE_OPEN_EXCLUSIVE;
    }
    return Layer().Base()->xOpen(Layer().Base(), path, file, flags, outFlags);
}

int Access(sqlite3_vfs*, const char* path, int flags, int* result) {
    if (ForeignJournalAt(path)) {
        *result = 0;
        return SQLITE_OK;
    }
    return Layer().Base()->xAccess(Layer().Base(), path, flags, result);
}

int Delete(sqlite3_vfs*, const char* path, int syncFolder) {
    // What may not be played is not the store's to remove either.
    if (ForeignJournalAt(path)) return SQLITE_OK;
    return Layer().Base()->xDelete(Layer().Base(), path, syncFolder);
}

const FileLayer& Layer() {
    static const FileLayer layer(kVfsName, [](sqlite3_vfs& v) {
        v.xOpen = Open;
        v.xAccess = Access;
        v.xDelete = Delete;
    });
    return layer;
}

}  // namespace

bool MayBePlayed(const struct stat& journal, const struct stat& drawing) {
    if (!S_ISREG(journal.st_mode) || journal.st_nlink != 1 || journal.st_uid != drawing.st_uid) return false;
    // Whoever may write the journal may write the drawing too: the group's bits only for the
    // drawing's own group.
    if ((journal.st_mode & S_IWOTH) != 0 && (drawing.st_mode & S_IWOTH) == 0) return false;
    if ((journal.st_mode & S_IWGRP) != 0 && ((drawing.st_mode & S_IWGRP) == 0 || journal.st_gid != drawing.st_gid))
        return false;
    return true;
}

JournalsBeside FindJournals(int folderFd, const std::string& name, const struct stat& drawing) {
    JournalsBeside found;
    if (folderFd < 0) return found;
    for (const char* suffix : kJournalSuffixes) {
        const std::string entry = name + suffix;
        struct stat st {};
        if (::fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!MayBePlayed(st, drawing)) {
            found.unplayed.push_back(entry);
        } else if (st.st_size > 0) {
            found.played.push_back(suffix);
        }
    }
    return found;
}

const char* GuardedJournalVfs() { return Layer().Name(); }

}  // namespace kestrum_opening
