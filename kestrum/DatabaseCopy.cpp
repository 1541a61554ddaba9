// Consistent copies of a document to another path: everything pending written first, the file
// copied through SQLite's online backup into a temporary file beside the target, synced, and
// renamed over the target, so that the target is always either what it was or the whole copy.
// The copy keeps the replaced file's permission bits; the temporary files of earlier saves to the
// same target that were killed before they ended are removed by the next save to it.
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
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

// Names tried for the temporary file before giving up.
const int kTempNameAttempts = 16;
// The temporary file of a save to NAME is ".NAME.<16 hex digits>.tmp" in the target's folder.
const char* const kTempSuffix = ".tmp";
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
// keeps its temporary file locked while it runs).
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

// The temporary file a save builds its copy in, beside the target: made with O_EXCL so that
// nothing already there is ever opened, and kept open and locked until the save ends, so that
// another save to the same target never takes it for a leftover. It gets the permission bits
// (and the owner and group, where the system allows) of the file it is to replace, so that a
// private drawing stays private; for a new target, the usual 0666 less the umask.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Create(const std::string& folder, const std::string& name, const std::string& target) {
        struct stat replaced;
        const bool replaces = ::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
            char suffix[24];
            std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
            m_path = folder + "/." + name + suffix + kTempSuffix;
            // Readable by this user alone until it has the replaced file's bits.
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, replaces ? 0600 : 0666);
            if (m_fd >= 0) break;
            if (errno != EEXIST) break;
        }
        if (m_fd < 0) {
            m_path.clear();
            return false;
        }
        ::flock(m_fd, LOCK_EX | LOCK_NB);
        if (replaces) {
            if (::fchown(m_fd, replaced.st_uid, replaced.st_gid) != 0) (void)::fchown(m_fd, uid_t(-1), replaced.st_gid);
            ::fchmod(m_fd, replaced.st_mode & 0777);
        }
        return true;
    }
    const std::string& Path() const { return m_path; }
    // Flushes what SQLite wrote into the file to the disk.
    bool Sync() const { return m_fd >= 0 && ::fsync(m_fd) == 0; }

private:
    int m_fd = -1;
    std::string m_path;
};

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

// The status for a failed backup or rebuild: a read of the source, or a write of the copy.
int CopyFailure(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
        return ZPD_COPY_WRITE_FAILED;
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

}  // namespace

int CDatabase::CopyTo(const char* path, int keptStroke, int keptEvent) {
    std::string folder, name;
    if (path == nullptr || !SplitPath(path, folder, name) || m_db == nullptr) return ZPD_COPY_BAD_PATH;
    // Renamed over the document itself, the copy would take its place under the open connection.
    if (SameFile(path, m_fileName)) return ZPD_COPY_BAD_PATH;
    RemoveLeftoverTempFiles(folder, name);
    TempFile tempFile;
    if (!tempFile.Create(folder, name, path)) {
        std::fprintf(stderr, "kestrum: cannot make a temporary file in \"%s\": %s\n", folder.c_str(),
                     std::strerror(errno));
        return ZPD_COPY_CANNOT_CREATE;
    }
    const std::string& temp = tempFile.Path();

    WaitFinfishSaving();
    int status = ZPD_COPY_OK;
    {
        // No write of the save thread or of another thread lands while the copy is read.
        DirectWriteLock lk(*this);
        if (Writable()) {
            sqlite3* copy = nullptr;
            int rc = sqlite3_open_v2(temp.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr);
            if (rc == SQLITE_OK) {
                // The copy is synced once, whole, below; until it is renamed nobody reads it.
                sqlite3_exec(copy, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
                sqlite3_backup* backup = sqlite3_backup_init(copy, "main", m_db, "main");
                if (backup == nullptr) {
                    rc = sqlite3_extended_errcode(copy);
                } else {
                    rc = sqlite3_backup_step(backup, -1);
                    sqlite3_backup_finish(backup);
                    if (rc == SQLITE_DONE) rc = SQLITE_OK;
                    if (rc != SQLITE_OK && sqlite3_extended_errcode(copy) != SQLITE_OK)
                        rc = sqlite3_extended_errcode(copy);
                }
            }
            if (rc == SQLITE_OK && keptEvent != INT_MAX) rc = CutCopyHistory(copy, keptStroke, keptEvent);
            if (rc != SQLITE_OK) {
                std::fprintf(stderr, "kestrum: copying \"%s\" to \"%s\" failed: %s\n", m_fileName, path,
                             sqlite3_errstr(rc));
                status = CopyFailure(rc);
            }
            if (sqlite3_close(copy) != SQLITE_OK && status == ZPD_COPY_OK) status = ZPD_COPY_WRITE_FAILED;
        } else {
            // A file whose writes fail would hand its damage on page by page: the copy is built
            // again from the rows it holds.
            sqlite3_stmt* st = Prepare("VACUUM INTO ?");
            int rc = st == nullptr ? sqlite3_extended_errcode(m_db) : SQLITE_OK;
            if (st != nullptr) {
                sqlite3_bind_text(st, 1, temp.c_str(), -1, SQLITE_TRANSIENT);
                rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(m_db);
                sqlite3_finalize(st);
            }
            if (rc == SQLITE_OK && keptEvent != INT_MAX) {
                sqlite3* copy = nullptr;
                rc = sqlite3_open_v2(temp.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr);
                if (rc == SQLITE_OK) rc = CutCopyHistory(copy, keptStroke, keptEvent);
                if (sqlite3_close(copy) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR_WRITE;
            }
            if (rc != SQLITE_OK) {
                std::fprintf(stderr, "kestrum: rebuilding \"%s\" into \"%s\" failed: %s\n", m_fileName, path,
                             sqlite3_errmsg(m_db));
                status = CopyFailure(rc);
            }
        }
    }
    if (status == ZPD_COPY_OK && !tempFile.Sync()) status = ZPD_COPY_WRITE_FAILED;
    if (status == ZPD_COPY_OK && ::rename(temp.c_str(), path) != 0) {
        std::fprintf(stderr, "kestrum: cannot put the copy in place of \"%s\": %s\n", path, std::strerror(errno));
        status = ZPD_COPY_REPLACE_FAILED;
    }
    if (status != ZPD_COPY_OK) {
        ::unlink(temp.c_str());
        return status;
    }
    // The rename itself reaches the disk with the folder.
    SyncFolder(folder);
    return ZPD_COPY_OK;
}
