// Consistent copies of a document to another path: everything pending written first, the file
// copied through SQLite's online backup into a temporary file beside the target, synced, and
// renamed over the target, so that the target is always either what it was or the whole copy.
#include "kestrum/Database.h"

#include "kestrum/DatabaseInternal.h"

#include "kestrum/kestrum.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

// Names tried for the temporary file before giving up.
const int kTempNameAttempts = 16;

// The folder of a path ("." for a bare name), and its last component; false for a path that
// names no file (empty, or ending in "/").
bool SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.find_last_of('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return !name.empty() && name != "." && name != "..";
}

// A new empty file in folder, made with O_EXCL so that nothing already there is ever opened;
// its path into tempPath. False when none could be made.
bool CreateTempFile(const std::string& folder, const std::string& name, std::string& tempPath) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
        tempPath = folder + "/." + name + suffix + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return false;
}

// Flushes a file or folder to the disk; false when the system refuses.
bool SyncPath(const std::string& path, bool folder) {
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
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
    std::string temp;
    if (!CreateTempFile(folder, name, temp)) {
        std::fprintf(stderr, "kestrum: cannot make a temporary file in \"%s\": %s\n", folder.c_str(),
                     std::strerror(errno));
        return ZPD_COPY_CANNOT_CREATE;
    }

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
    if (status == ZPD_COPY_OK && !SyncPath(temp, false)) status = ZPD_COPY_WRITE_FAILED;
    if (status == ZPD_COPY_OK && ::rename(temp.c_str(), path) != 0) {
        std::fprintf(stderr, "kestrum: cannot put the copy in place of \"%s\": %s\n", path, std::strerror(errno));
        status = ZPD_COPY_REPLACE_FAILED;
    }
    if (status != ZPD_COPY_OK) {
        ::unlink(temp.c_str());
        return status;
    }
    // The rename itself reaches the disk with the folder.
    SyncPath(folder, true);
    return ZPD_COPY_OK;
}
