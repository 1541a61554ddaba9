// Consistent copies of a document to another path: everything pending written first, the file
// copied through SQLite's online backup into a temporary file beside the target, synced, and
// renamed over the target, so that the target is always either what it was or the whole copy.
// The copy gets the replaced file's permission bits once it is written. In a folder others may
// write, the temporary file's name is no proof of what it names: the save writes into no file but
// the one it made and puts no other in the target's place, or fails and says so. The temporary
// files of earlier saves to the same target that were killed before they ended are removed by
// the next save to it; those of saves still running stay.
#include "kestrum/Database.h"

#include "kestrum/DatabaseInternal.h"

#include "kestrum/kestrum.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Names tried for the temporary file before giving up.
const int kTempNameAttempts = 16;
// The temporary file of a save to NAME is ".NAME.<16 hex digits>.tmp" in the target's folder,
// made as ".NAME.<16 hex digits>.new" (which a save killed in that instant leaves behind).
const char* const kTempSuffix = ".tmp";
const char* const kMakingSuffix = ".new";
const size_t kTempRandomDigits = 16;

// The folder of a path ("." for a bare name), and its last component; false for a path that
// names no file (empty, or ending in "/").
bool SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.find_last_of('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return !name.empty() && name != "." && name != "..";
}

// Whether entry is a name a save to `name` gives its temporary file.
bool IsTempNameOf(const std::string& entry, const std::string& name) {
    const std::string head = "." + name + ".";
    if (entry.size() != head.size() + kTempRandomDigits + std::strlen(kTempSuffix)) return false;
    if (entry.compare(0, head.size(), head) != 0) return false;
    if (entry.compare(entry.size() - std::strlen(kTempSuffix), std::string::npos, kTempSuffix) != 0) return false;
    for (size_t i = head.size(); i < head.size() + kTempRandomDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(entry[i])) || std::isupper(static_cast<unsigned char>(entry[i])))
            return false;
    return true;
}

// Removes what earlier saves to `name` left in folder when they were killed: files of the
// temporary name only, plain files of this user with no other name, that no save holds (a save
// gives its file the temporary name only once it holds it locked, and keeps it locked while it
// runs).
void RemoveLeftoverTempFiles(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int dirFd = ::dirfd(dir);
    while (const struct dirent* entry = ::readdir(dir)) {
        if (!IsTempNameOf(entry->d_name, name)) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() && held.st_nlink == 1 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            if (::unlinkat(dirFd, entry->d_name, 0) == 0)
                std::fprintf(stderr, "kestrum: removed \"%s/%s\", left by a save that did not end\n", folder.c_str(),
                             entry->d_name);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// The permission bits, and the owner and group where the system allows, that the copy is to
// have in place: those of the file it replaces, so that a private drawing stays private; for a
// new target, the usual 0666 less the umask.
struct CopyMode {
    mode_t mode;
    bool keepsOwner;
    uid_t owner;
    gid_t group;
};

CopyMode ModeFor(const std::string& target) {
    struct stat replaced;
    if (::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        return {mode_t(replaced.st_mode & 0777), true, replaced.st_uid, replaced.st_gid};
    // The umask can only be read by setting another one for an instant: a strict one, so that a
    // file another thread makes meanwhile is only the more private for it.
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return {mode_t(0666 & ~mask), false, 0, 0};
}

// The temporary file a save builds its copy in, beside the target. It is made with O_EXCL, so
// that nothing already there is ever opened, readable and writable by this user alone until it
// is in place, and locked before it has its name and until the save ends, so that another save
// to the same target never takes it for a leftover. In a folder others may write, its name can
// be made to name another file at any moment: SQLite opens it by that name, so the name is
// checked to still name this file once SQLite has it open and again before the file takes the
// target's place.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Create(const std::string& folder, const std::string& name) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        std::string made;
        for (int attempt = 0; attempt < kTempNameAttempts && m_fd < 0; ++attempt) {
            char suffix[24];
            std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
            const std::string base = folder + "/." + name + suffix;
            made = base + kMakingSuffix;
            m_fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (m_fd >= 0) m_path = base + kTempSuffix;
            if (m_fd < 0 && errno != EEXIST) break;
        }
        if (m_fd < 0) return false;
        // Locked before it takes the temporary name, under which another save to the same target
        // removes the files no save holds.
        struct stat st;
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(m_fd, &st) != 0 ||
            ::rename(made.c_str(), m_path.c_str()) != 0) {
            const int error = errno;
            ::unlink(made.c_str());
            ::close(m_fd);
            m_fd = -1;
            m_path.clear();
            errno = error;
            return false;
        }
        m_device = st.st_dev;
        m_inode = st.st_ino;
        return true;
    }
    const std::string& Path() const { return m_path; }
    // Whether path names the file this made (not a link to it, nor another file).
    bool Names(const std::string& path) const {
        struct stat named;
        return m_fd >= 0 && ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_dev == m_device &&
               named.st_ino == m_inode;
    }
    // Whether the temporary name still names the file this made.
    bool StillNamed() const { return Names(m_path); }
    // Whether the file this made holds a database: what SQLite wrote went into it, and not into
    // another file that had its name for a moment.
    bool HoldsDatabase() const {
        static const char kHeader[] = "SQLite format 3";
        char header[sizeof kHeader] = {0};
        return ::pread(m_fd, header, sizeof header, 0) == ssize_t(sizeof header) &&
               std::memcmp(header, kHeader, sizeof header) == 0;
    }
    // Flushes what SQLite wrote into the file to the disk.
    bool Sync() const { return m_fd >= 0 && ::fsync(m_fd) == 0; }
    // Gives the file the owner and mode it is to have in place; it is written and synced by then,
    // so that bits that forbid writing (a drawing its owner made read-only) take effect only now.
    bool GiveMode(const CopyMode& mode) const {
        if (mode.keepsOwner && ::fchown(m_fd, mode.owner, mode.group) != 0) (void)::fchown(m_fd, uid_t(-1), mode.group);
        return ::fchmod(m_fd, mode.mode) == 0;
    }
    // Removes the temporary name when it still names the file this made; whatever someone else
    // put in its place stays.
    void Remove() const {
        if (StillNamed()) ::unlink(m_path.c_str());
    }

private:
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::string m_path;
};

// Says that the temporary name of a save no longer names the file the save made.
int TempFileTaken(const std::string& temp, const char* when) {
    std::fprintf(stderr,
                 "kestrum: \"%s\" no longer names the temporary file this save made (%s): someone else replaced "
                 "or removed it; the copy is not put in place\n",
                 temp.c_str(), when);
    return ZPD_COPY_REPLACE_FAILED;
}

// Opens the temporary file as a database: by its name, which must not be a link, and still be
// the file the save made once SQLite has it open. An SQLite result code, SQLITE_CANTOPEN with
// *taken set when the name names another file.
int OpenTempFile(const TempFile& temp, sqlite3** copy, bool* taken) {
    *taken = false;
    int rc = sqlite3_open_v2(temp.Path().c_str(), copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (!temp.StillNamed()) {
        *taken = true;
        rc = SQLITE_CANTOPEN;
    }
    return rc;
}

// Flushes a folder to the disk (the names it holds); false when the system refuses.
bool SyncFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Whether two paths name the same existing file.
bool SameFile(const char* a, const char* b) {
    struct stat sa, sb;
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The status for a failed backup or rebuild: a read of the source, a write of the copy (a full
// disk, most likely), or the copy's file that could not be opened (no full disk).
int CopyFailure(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_FULL:
        return ZPD_COPY_WRITE_FAILED;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return ZPD_COPY_CANNOT_CREATE;
    case SQLITE_IOERR:
        // The extended codes of a failed write or sync of the copy; any other is a failed read.
        return rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_FSYNC || rc == SQLITE_IOERR_TRUNCATE
                   ? ZPD_COPY_WRITE_FAILED
                   : ZPD_COPY_READ_FAILED;
    default:
        return ZPD_COPY_READ_FAILED;
    }
}

// Leaves the history above keptStroke / keptEvent out of a copy (the brush events stay, as when
// painting on after an undo drops a redo branch). An SQLite result code.
int CutCopyHistory(sqlite3* copy, int keptStroke, int keptEvent) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(copy, "DELETE FROM StrokesDataInfo WHERE StrokeID > ?", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int(st, 1, keptStroke);
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(copy);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_prepare_v2(copy, kestrum_store::kDeleteAboveEvents, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        const int values[] = {keptEvent, 3, 4, 7, 8};
        for (int i = 0; i < 5; ++i) sqlite3_bind_int(st, i + 1, values[i]);
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(copy);
    }
    sqlite3_finalize(st);
    // The copy stands at the end of what it holds.
    if (rc == SQLITE_OK) rc = sqlite3_exec(copy, "DROP TABLE IF EXISTS HistoryPosition", nullptr, nullptr, nullptr);
    return rc;
}

// Copies the document page by page through SQLite's online backup into the temporary file. A
// ZPD_COPY_ status.
int BackUp(sqlite3* document, const char* documentPath, const TempFile& temp, const char* target, int keptStroke,
           int keptEvent) {
    sqlite3* copy = nullptr;
    bool taken = false;
    int rc = OpenTempFile(temp, &copy, &taken);
    if (rc == SQLITE_OK) {
        // The copy is synced once, whole, below; until it is in place nobody reads it.
        sqlite3_exec(copy, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", document, "main");
        if (backup == nullptr) {
            rc = sqlite3_extended_errcode(copy);
        } else {
            rc = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
            if (rc != SQLITE_OK && sqlite3_extended_errcode(copy) != SQLITE_OK) rc = sqlite3_extended_errcode(copy);
        }
    }
    if (rc == SQLITE_OK && keptEvent != INT_MAX) rc = CutCopyHistory(copy, keptStroke, keptEvent);
    int status = ZPD_COPY_OK;
    if (taken) {
        status = TempFileTaken(temp.Path(), "when the copy was opened");
    } else if (rc != SQLITE_OK) {
        std::fprintf(stderr, "kestrum: copying \"%s\" to \"%s\" failed: %s\n", documentPath, target,
                     sqlite3_errstr(rc));
        status = CopyFailure(rc);
    }
    if (sqlite3_close(copy) != SQLITE_OK && status == ZPD_COPY_OK) status = ZPD_COPY_WRITE_FAILED;
    return status;
}

// Builds the copy again from the rows the document holds (VACUUM INTO the temporary file): a
// document whose writes fail would hand its damage on page by page. The rebuild runs on a
// connection of its own, whose flags SQLite gives the file it writes: that file must not be a
// link. A ZPD_COPY_ status.
int Rebuild(sqlite3* document, const char* documentPath, const TempFile& temp, const char* target, int keptStroke,
            int keptEvent) {
    // A journal that a failed write left is rolled back by the document's own connection at its
    // next read, before another connection reads the file.
    sqlite3_exec(document, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    char resolved[PATH_MAX];
    sqlite3* source = nullptr;
    int rc = ::realpath(documentPath, resolved) == nullptr
                 ? SQLITE_CANTOPEN
                 : sqlite3_open_v2(resolved, &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    std::string error;
    if (rc == SQLITE_OK) {
        kestrum_store::Statement st(source, "VACUUM INTO ?");
        rc = st.ok() ? SQLITE_OK : sqlite3_extended_errcode(source);
        if (st.ok()) {
            sqlite3_bind_text(st.get(), 1, temp.Path().c_str(), -1, SQLITE_TRANSIENT);
            rc = st.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(source);
        }
    }
    if (rc != SQLITE_OK) error = source != nullptr ? sqlite3_errmsg(source) : sqlite3_errstr(rc);
    sqlite3_close(source);
    if (!temp.StillNamed()) return TempFileTaken(temp.Path(), "when the rebuilt copy was written");
    if (rc == SQLITE_OK && keptEvent != INT_MAX) {
        sqlite3* copy = nullptr;
        bool taken = false;
        rc = OpenTempFile(temp, &copy, &taken);
        if (rc == SQLITE_OK) rc = CutCopyHistory(copy, keptStroke, keptEvent);
        if (rc != SQLITE_OK) error = sqlite3_errmsg(copy);
        if (sqlite3_close(copy) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR_WRITE;
        if (taken) return TempFileTaken(temp.Path(), "when the rebuilt copy was opened");
    }
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "kestrum: rebuilding \"%s\" into \"%s\" failed: %s\n", documentPath, target,
                     error.c_str());
        return CopyFailure(rc);
    }
    return ZPD_COPY_OK;
}

// Puts the written and synced copy in place of the target, once its name is found to still name
// it and what SQLite wrote is found in it. A ZPD_COPY_ status.
int PutInPlace(const TempFile& temp, const char* target) {
    if (!temp.StillNamed()) return TempFileTaken(temp.Path(), "before it was to take the target's place");
    if (!temp.HoldsDatabase()) {
        std::fprintf(stderr,
                     "kestrum: the copy for \"%s\" went into another file than the one this save made; it is "
                     "not put in place\n",
                     target);
        return ZPD_COPY_REPLACE_FAILED;
    }
    if (::rename(temp.Path().c_str(), target) != 0) {
        std::fprintf(stderr, "kestrum: cannot put the copy in place of \"%s\": %s\n", target, std::strerror(errno));
        return ZPD_COPY_REPLACE_FAILED;
    }
    return ZPD_COPY_OK;
}

}  // namespace

void CDatabase::SetCopyHook(std::function<void(const std::string& temporary)> beforePutInPlace) {
    m_copyHook = std::move(beforePutInPlace);
}

int CDatabase::CopyTo(const char* path, int keptStroke, int keptEvent) {
    std::string folder, name;
    if (path == nullptr || !SplitPath(path, folder, name) || m_db == nullptr) return ZPD_COPY_BAD_PATH;
    // Renamed over the document itself, the copy would take its place under the open connection.
    if (SameFile(path, m_fileName)) return ZPD_COPY_BAD_PATH;
    RemoveLeftoverTempFiles(folder, name);
    const CopyMode mode = ModeFor(path);
    TempFile tempFile;
    if (!tempFile.Create(folder, name)) {
        std::fprintf(stderr, "kestrum: cannot make a temporary file in \"%s\": %s\n", folder.c_str(),
                     std::strerror(errno));
        return ZPD_COPY_CANNOT_CREATE;
    }

    WaitFinfishSaving();
    int status = ZPD_COPY_OK;
    {
        // No write of the save thread or of another thread lands while the copy is read.
        DirectWriteLock lk(*this);
        status = Writable() ? BackUp(m_db, m_fileName, tempFile, path, keptStroke, keptEvent)
                            : Rebuild(m_db, m_fileName, tempFile, path, keptStroke, keptEvent);
    }
    if (status == ZPD_COPY_OK && !tempFile.Sync()) status = ZPD_COPY_WRITE_FAILED;
    if (status == ZPD_COPY_OK && !tempFile.GiveMode(mode)) {
        std::fprintf(stderr, "kestrum: the copy for \"%s\" cannot be given its permissions: %s\n", path,
                     std::strerror(errno));
        status = ZPD_COPY_REPLACE_FAILED;
    }
    if (status == ZPD_COPY_OK && m_copyHook) m_copyHook(tempFile.Path());
    if (status == ZPD_COPY_OK) status = PutInPlace(tempFile, path);
    if (status != ZPD_COPY_OK) {
        tempFile.Remove();
        return status;
    }
    // The rename itself reaches the disk with the folder.
    SyncFolder(folder);
    return ZPD_COPY_OK;
}
