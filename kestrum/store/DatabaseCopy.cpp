// Consistent copies of a document to another path (CDatabase::CopyTo, behind Save): everything
// pending written first, then the file copied through SQLite's online backup (or rebuilt from its
// rows, for a document whose writes failed, with the rows and writes the failure took with it)
// into a new file in a private folder of the saver's own beside the target, synced, given its
// owner and permissions, and renamed from there over the target, so that the target is always
// either what it was or the whole copy. The document is read through the store's own connection
// (no other program, nor another connection of this one, may read it while the store has it), and
// the copy is written on a connection hardened as the store's own (opening/Connection.h): nothing
// the document holds runs while it is copied. No step passes
// through a name another user can change: the target's folder is opened once, the private folder
// is reached only through its descriptor (SaveTarget.h, PrivateSaveFolder.h), SQLite opens the
// copy through that descriptor (DescriptorPathVfs.h), and what stands at the target's name is
// never followed. A copy that fails leaves the target as it was, removes its private folder and
// says why (LastCopyError, and standard error).
#include "kestrum/store/Database.h"

#include "kestrum/store/DatabaseInternal.h"
#include "kestrum/store/DatabaseUnwritten.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/files/ObjectList.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/files/Schema.h"
#include "kestrum/common/SizeLimit.h"
#include "kestrum/files/DescriptorPathVfs.h"
#include "kestrum/saving/PrivateSaveFolder.h"
#include "kestrum/saving/SaveTarget.h"
#include "kestrum/opening/Findings.h"

#include "kestrum/kestrum.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using kestrum_saving::CopyFile;
using kestrum_saving::CopyMode;
using kestrum_saving::PrivateSaveFolder;
using kestrum_saving::SaveTarget;

namespace {

// The copy's name in its private folder.
const char kCopyEntry[] = "copy.qvdb";

// Tells the copy hook, when there is one, that a step is done: a step of the copy in the private
// folder, or of the removal of one a killed save left.
class Steps {
public:
    Steps(const std::function<void(const CDatabase::CopyStepInfo&)>& hook, const SaveTarget& target)
        : m_hook(hook), m_target(target.Path()) {}
    void Into(const PrivateSaveFolder& folder) { m_folder = folder.Path(); }
    void operator()(CDatabase::CopyStep step) const { Tell(step, m_folder); }
    void operator()(PrivateSaveFolder::LeftoverStep step, const std::string& leftover) const {
        Tell(step == PrivateSaveFolder::LeftoverStep::Found ? CDatabase::CopyStep::LeftoverFound
                                                            : CDatabase::CopyStep::LeftoverEmptied,
             leftover);
    }

private:
    void Tell(CDatabase::CopyStep step, const std::string& folder) const {
        if (m_hook) m_hook({step, m_target, folder, folder + "/" + kCopyEntry});
    }

    const std::function<void(const CDatabase::CopyStepInfo&)>& m_hook;
    std::string m_target;
    std::string m_folder;
};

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

// The error of the last system call on db's main file that failed (0 for none).
int LastErrno(sqlite3* db) {
    int error = 0;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK ? error : 0;
}

// A copy the process's file-size limit stopped (a write of its file failed with EFBIG,
// systemErrno) says so (SizeLimit.h), whatever SQLite made of the write that failed ("disk I/O
// error", which may be taken for a failed read): why is the limit's then. Whether it was.
bool StoppedByTheLimit(int systemErrno, std::string* why) {
    const std::string limit = systemErrno == EFBIG ? kestrum_common::FileSizeLimit::Now().Met() : std::string();
    if (limit.empty()) return false;
    *why = limit;
    return true;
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

// Leaves out of a copy the rows of a unit that had not ended when it was made (a stroke being
// painted): the cell versions from its first stroke number on and the events from its first event
// on, which no row of an earlier unit reaches. An SQLite result code.
int LeaveUnitOut(sqlite3* copy, int unitStroke, int unitEvent) {
    kestrum_common::Statement cells(copy, "DELETE FROM StrokesDataInfo WHERE StrokeID >= ?");
    kestrum_common::Statement events(copy, "DELETE FROM EventDataInfo WHERE EventIndex >= ?");
    if (!cells.ok() || !events.ok()) return sqlite3_extended_errcode(copy);
    cells.bindInt(1, unitStroke);
    events.bindInt(1, unitEvent);
    if (cells.step() != SQLITE_DONE || events.step() != SQLITE_DONE) return sqlite3_extended_errcode(copy);
    return SQLITE_OK;
}

// Copies the document page by page through SQLite's online backup into the copy, which SQLite
// opens at copyPath (through the private folder's descriptor). A ZPD_COPY_ status; why, on failure.
int BackUp(sqlite3* document, const std::string& copyPath, int keptStroke, int keptEvent, const Steps& steps,
           std::string* why) {
    sqlite3* copy = nullptr;
    int systemErrno = 0;
    int rc = sqlite3_open_v2(copyPath.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                             kestrum_files::DescriptorPathVfs());
    if (rc == SQLITE_OK) {
        kestrum_opening::HardenConnection(copy, kestrum_opening::ConnectionRole::WriteCopy);
        steps(CDatabase::CopyStep::OpenedBySQLite);
        // The copy is synced once, whole, afterwards; until it is in place nobody reads it. (Its
        // journal is kept in memory: a hardened connection keeps one.)
        sqlite3_exec(copy, "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", document, "main");
        if (backup == nullptr) {
            rc = sqlite3_extended_errcode(copy);
        } else {
            rc = sqlite3_backup_step(backup, -1);
            systemErrno = LastErrno(copy);
            sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
            if (rc != SQLITE_OK && sqlite3_extended_errcode(copy) != SQLITE_OK) rc = sqlite3_extended_errcode(copy);
        }
    }
    if (rc == SQLITE_OK && keptEvent != INT_MAX) rc = CutCopyHistory(copy, keptStroke, keptEvent);
    // What the check found when the drawing was opened stays with the working copy, not the save.
    if (rc == SQLITE_OK) rc = kestrum_opening::LeaveFindingsOut(copy);
    if (sqlite3_close(copy) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR_WRITE;
    if (rc != SQLITE_OK) {
        if (StoppedByTheLimit(systemErrno, why)) return ZPD_COPY_WRITE_FAILED;
        *why = std::string("the drawing could not be copied: ") + sqlite3_errstr(rc);
        return CopyFailure(rc);
    }
    steps(CDatabase::CopyStep::Written);
    return ZPD_COPY_OK;
}

// The columns of the store table t that the source's table has, as a list for a statement.
std::string ColumnsOf(sqlite3* source, const kestrum_files::StoreTable& t) {
    std::string list;
    for (int i = 0; i < t.columnCount; ++i)
        if (kestrum_files::HasColumn(source, t.name, t.columns[i].name))
            list += (list.empty() ? "" : ", ") + kestrum_files::QuotedName(t.columns[i].name);
    return list;
}

// Copies the rows of the store's tables from source into copy, table by table as the store makes
// them: the rows alone, never a definition or anything else the file holds. SQLite's result on
// failure, with what the connection that failed said of it in message (read at once: a later
// statement on it would say "not an error"), and the error of the system call that failed in
// systemErrno.
int CopyRows(sqlite3* source, sqlite3* copy, std::string& message, int& systemErrno) {
    const auto failed = [&message, &systemErrno](sqlite3* db, int rc) {
        const int code = sqlite3_extended_errcode(db);
        message = code != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        systemErrno = LastErrno(db);
        return code != SQLITE_OK ? code : rc;
    };
    for (const kestrum_files::StoreTable* t : kestrum_files::kStoreTables) {
        const bool present = kestrum_files::ShapeOf(source, *t) != kestrum_files::TableShape::Absent;
        // The tables every drawing has are made whatever the source holds; the others when it
        // has them (or when a write kept for the copy makes them).
        if (!present && t == &kestrum_files::kHistoryPositionTable) continue;
        int rc = sqlite3_exec(copy, t->create, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failed(copy, rc);
        if (!present) continue;
        const std::string columns = ColumnsOf(source, *t);
        if (columns.empty()) {
            message = std::string("its table ") + t->name + " has none of its columns";
            return SQLITE_CORRUPT;
        }
        const std::string table = kestrum_files::QuotedName(t->name);
        kestrum_common::Statement read(source, ("SELECT " + columns + " FROM " + table).c_str());
        if (!read.ok()) return failed(source, SQLITE_ERROR);
        std::string marks;
        for (int i = 0; i < sqlite3_column_count(read.get()); ++i) marks += i == 0 ? "?" : ", ?";
        kestrum_common::Statement write(copy,
                                        ("INSERT INTO " + table + "(" + columns + ") VALUES(" + marks + ")").c_str());
        if (!write.ok()) return failed(copy, SQLITE_ERROR);
        const int count = sqlite3_column_count(read.get());
        while ((rc = read.step()) == SQLITE_ROW) {
            for (int i = 0; i < count; ++i) sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i));
            rc = write.step();
            sqlite3_reset(write.get());
            if (rc != SQLITE_DONE) return failed(copy, rc);
        }
        if (rc != SQLITE_DONE) return failed(source, rc);
    }
    for (const kestrum_files::StoreIndex& index : kestrum_files::kStoreIndexes) {
        const int rc = sqlite3_exec(copy, index.create, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failed(copy, rc);
    }
    return SQLITE_OK;
}

// Builds the copy again from the rows the document holds, and from what a failed write took with
// it (unwritten), in a fresh file: a document whose writes fail would hand its damage on page by
// page, and it lacks what the canvas shows. So is a document copied inside a unit that has not
// ended (a stroke being painted), whose connection has it open to write and cannot be backed up:
// its rows from unitStroke and unitEvent on (INT_MAX: none) are left out. The document is read on
// the store's connection, the copy written on another, hardened, through the private folder's
// descriptor. A ZPD_COPY_ status; why, on failure.
int Rebuild(sqlite3* document, const std::string& copyPath, int keptStroke, int keptEvent, int unitStroke,
            int unitEvent, const kestrum_store::UnwrittenRows& unwritten, const Steps& steps, std::string* why) {
    sqlite3* copy = nullptr;
    std::string error;
    int systemErrno = 0;
    int rc = sqlite3_open_v2(copyPath.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                             kestrum_files::DescriptorPathVfs());
    if (rc != SQLITE_OK) error = copy != nullptr ? sqlite3_errmsg(copy) : sqlite3_errstr(rc);
    if (rc == SQLITE_OK) {
        kestrum_opening::HardenConnection(copy, kestrum_opening::ConnectionRole::WriteCopy);
        steps(CDatabase::CopyStep::OpenedBySQLite);
        // The copy is synced once, whole, afterwards; until it is in place nobody reads it. It
        // has the document's page size and version.
        const auto read = [document](const char* sql) {
            kestrum_common::Statement st(document, sql);
            return st.ok() && st.step() == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : 0;
        };
        const std::string settings = "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA page_size = " +
                                     std::to_string(read("PRAGMA page_size")) +
                                     "; PRAGMA user_version = " + std::to_string(read("PRAGMA user_version")) +
                                     "; BEGIN";
        const auto onCopy = [&](int result) {
            if (result != SQLITE_OK && error.empty()) {
                error = sqlite3_errmsg(copy);
                systemErrno = LastErrno(copy);
            }
            return result;
        };
        rc = onCopy(sqlite3_exec(copy, settings.c_str(), nullptr, nullptr, nullptr));
        if (rc == SQLITE_OK) rc = CopyRows(document, copy, error, systemErrno);
        if (rc == SQLITE_OK) rc = onCopy(kestrum_store::WriteUnwrittenRows(copy, unwritten));
        if (rc == SQLITE_OK && (unitStroke != INT_MAX || unitEvent != INT_MAX))
            rc = onCopy(LeaveUnitOut(copy, unitStroke, unitEvent));
        if (rc == SQLITE_OK && keptEvent != INT_MAX) rc = onCopy(CutCopyHistory(copy, keptStroke, keptEvent));
        if (rc == SQLITE_OK) rc = onCopy(sqlite3_exec(copy, "COMMIT", nullptr, nullptr, nullptr));
    }
    if (sqlite3_close(copy) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR_WRITE;
    if (rc != SQLITE_OK) {
        if (StoppedByTheLimit(systemErrno, why)) return ZPD_COPY_WRITE_FAILED;
        *why = "the drawing could not be rebuilt into a copy: " +
               (error.empty() ? std::string(sqlite3_errstr(rc)) : error);
        return CopyFailure(rc);
    }
    steps(CDatabase::CopyStep::Written);
    return ZPD_COPY_OK;
}

}  // namespace

std::string& CDatabase::LastCopyError() {
    thread_local std::string error;
    return error;
}

void CDatabase::SetCopyHook(std::function<void(const CopyStepInfo&)> hook) { m_copyHook = std::move(hook); }

int CDatabase::CopyTo(const char* path, int keptStroke, int keptEvent) {
    std::string& reason = LastCopyError();
    reason.clear();
    const auto fail = [&](int status, const std::string& why) {
        // (a reason names paths, and may quote what SQLite said of the drawing)
        reason = kestrum_common::Sayable(why, kestrum_common::kSaidReasonBytes);
        std::fprintf(stderr, "kestrum: saving to \"%s\" failed: %s\n", kestrum_common::SayablePath(path).c_str(),
                     reason.c_str());
        return status;
    };
    if (m_db == nullptr) return fail(ZPD_COPY_BAD_PATH, "no document is open");
    if (path == nullptr || !SaveTarget::NamesAFile(path)) return fail(ZPD_COPY_BAD_PATH, "the path names no file");
    std::string why;
    const std::unique_ptr<SaveTarget> target = SaveTarget::Open(path, &why);
    if (target == nullptr) return fail(ZPD_COPY_CANNOT_CREATE, why);
    // Renamed over the document itself, the copy would take its place under the open connection.
    if (target->NamesFileAt(m_fileName)) return fail(ZPD_COPY_BAD_PATH, "it is the open document itself");
    Steps steps(m_copyHook, *target);
    PrivateSaveFolder::RemoveLeftovers(*target, [&steps](PrivateSaveFolder::LeftoverStep step,
                                                         const std::string& leftover) { steps(step, leftover); });
    const CopyMode mode = target->ModeForCopy();
    std::unique_ptr<PrivateSaveFolder> folder = PrivateSaveFolder::Make(*target, &why);
    if (folder == nullptr) return fail(ZPD_COPY_CANNOT_CREATE, why);
    const std::unique_ptr<CopyFile> copy = CopyFile::Make(*folder, kCopyEntry, &why);
    if (copy == nullptr) return fail(ZPD_COPY_CANNOT_CREATE, why);
    steps.Into(*folder);
    steps(CopyStep::Made);

    const std::string copyPath = kestrum_files::PathThroughDescriptor(folder->Fd(), kCopyEntry);
    WaitFinfishSaving();
    int status = ZPD_COPY_OK;
    {
        // No write of the save thread or of another thread lands while the copy is read.
        DirectWriteLock lk(*this);
        // A unit that ended is committed first; a store that stopped writing gives its transaction
        // up, and what it held is kept in memory, for the copy.
        if (Writable() && !HeldFileChanged()) CommitEndedUnitLocked();
        if (!Writable()) AbandonTransactionLocked();
        if (Writable() && !m_unitInTransaction) {
            status = BackUp(m_db, copyPath, keptStroke, keptEvent, steps, &why);
        } else {
            // Inside a unit that has not ended (a stroke being painted), whose rows are written but
            // not committed until it ends, the copy holds the drawing without that unit.
            int unitStroke = INT_MAX, unitEvent = INT_MAX;
            kestrum_store::UnwrittenRows unwritten;
            {
                std::lock_guard<std::mutex> queue(m_queueMutex);
                TransactionUnitStartLocked(unitStroke, unitEvent);
                unwritten = *m_unwritten;
            }
            status = Rebuild(m_db, copyPath, keptStroke, keptEvent, unitStroke, unitEvent, unwritten, steps, &why);
        }
    }
    if (status != ZPD_COPY_OK) return fail(status, why);
    if (!copy->Sync(&why)) return fail(ZPD_COPY_WRITE_FAILED, why);
    steps(CopyStep::Synced);
    if (!copy->GiveMode(mode, &why)) return fail(ZPD_COPY_REPLACE_FAILED, why);
    steps(CopyStep::GivenMode);
    steps(CopyStep::BeforeRename);
    if (!target->TakeFrom(folder->Fd(), copy->Entry(), &why)) return fail(ZPD_COPY_REPLACE_FAILED, why);
    folder.reset();
    // The rename itself reaches the disk with the folder.
    target->Sync();
    return ZPD_COPY_OK;
}
