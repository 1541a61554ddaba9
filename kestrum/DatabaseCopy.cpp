// Consistent copies of a document to another path (CDatabase::CopyTo, behind Save): everything
// pending written first, then the file copied through SQLite's online backup (or rebuilt from its
// rows, for a document whose writes failed, with the rows and writes the failure took with it)
// into a new file in a private folder of the saver's own beside the target, synced, given its
// owner and permissions, and renamed from there over the target, so that the target is always
// either what it was or the whole copy. Every connection the copy opens is hardened as the
// store's own (opening/Connection.h): nothing the document holds runs while it is copied. No step passes
// through a name another user can change: the target's folder is opened once, the private folder
// is reached only through its descriptor (SaveTarget.h, PrivateSaveFolder.h), SQLite opens the
// copy through that descriptor (DescriptorPathVfs.h), and what stands at the target's name is
// never followed. A copy that fails leaves the target as it was, removes its private folder and
// says why (LastCopyError, and standard error).
#include "kestrum/Database.h"

#include "kestrum/DatabaseInternal.h"
#include "kestrum/DatabaseUnwritten.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/opening/ObjectList.h"
#include "kestrum/opening/Sayable.h"
#include "kestrum/opening/Schema.h"
#include "kestrum/saving/DescriptorPathVfs.h"
#include "kestrum/saving/PrivateSaveFolder.h"
#include "kestrum/saving/SaveTarget.h"
#include "kestrum/opening/Findings.h"

#include "kestrum/kestrum.h"

#include <sqlite3.h>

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

// Copies the document page by page through SQLite's online backup into the copy, which SQLite
// opens at copyPath (through the private folder's descriptor). A ZPD_COPY_ status; why, on failure.
int BackUp(sqlite3* document, const std::string& copyPath, int keptStroke, int keptEvent, const Steps& steps,
           std::string* why) {
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(copyPath.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                             kestrum_saving::DescriptorPathVfs());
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
        *why = std::string("the drawing could not be copied: ") + sqlite3_errstr(rc);
        return CopyFailure(rc);
    }
    steps(CDatabase::CopyStep::Written);
    return ZPD_COPY_OK;
}

// The columns of the store table t that the source's table has, as a list for a statement.
std::string ColumnsOf(sqlite3* source, const kestrum_opening::StoreTable& t) {
    std::string list;
    for (int i = 0; i < t.columnCount; ++i)
        if (kestrum_opening::HasColumn(source, t.name, t.columns[i].name))
            list += (list.empty() ? "" : ", ") + kestrum_opening::QuotedName(t.columns[i].name);
    return list;
}

// Copies the rows of the store's tables from source into copy, table by table as the store makes
// them: the rows alone, never a definition or anything else the file holds. copy's result on
// failure, with the connection that failed in `failed`.
int CopyRows(sqlite3* source, sqlite3* copy, sqlite3*& failed) {
    for (const kestrum_opening::StoreTable* t : kestrum_opening::kStoreTables) {
        const bool present = kestrum_opening::ShapeOf(source, *t) != kestrum_opening::TableShape::Absent;
        // The tables every drawing has are made whatever the source holds; the others when it
        // has them (or when a write kept for the copy makes them).
        if (!present && t == &kestrum_opening::kHistoryPositionTable) continue;
        failed = copy;
        int rc = sqlite3_exec(copy, t->create, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK || !present) {
            if (rc != SQLITE_OK) return rc;
            continue;
        }
        const std::string columns = ColumnsOf(source, *t);
        failed = source;
        if (columns.empty()) return SQLITE_CORRUPT;
        const std::string table = kestrum_opening::QuotedName(t->name);
        kestrum_store::Statement read(source, ("SELECT " + columns + " FROM " + table).c_str());
        if (!read.ok()) return sqlite3_extended_errcode(source);
        std::string marks;
        for (int i = 0; i < sqlite3_column_count(read.get()); ++i) marks += i == 0 ? "?" : ", ?";
        failed = copy;
        kestrum_store::Statement write(copy,
                                       ("INSERT INTO " + table + "(" + columns + ") VALUES(" + marks + ")").c_str());
        if (!write.ok()) return sqlite3_extended_errcode(copy);
        const int count = sqlite3_column_count(read.get());
        while ((rc = read.step()) == SQLITE_ROW) {
            for (int i = 0; i < count; ++i) sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i));
            rc = write.step();
            sqlite3_reset(write.get());
            if (rc != SQLITE_DONE) return sqlite3_extended_errcode(copy);
        }
        failed = source;
        if (rc != SQLITE_DONE) return sqlite3_extended_errcode(source);
    }
    failed = copy;
    for (const kestrum_opening::StoreIndex& index : kestrum_opening::kStoreIndexes) {
        const int rc = sqlite3_exec(copy, index.create, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Builds the copy again from the rows the document holds, and from what a failed write took with
// it (unwritten), in a fresh file: a document whose writes fail would hand its damage on page by
// page, and it lacks what the canvas shows. The document's file is read on a connection of its
// own (what it has committed; a stroke being painted is not), the copy written on another, each
// hardened, both through the private folder's descriptor or the document's resolved path. A
// ZPD_COPY_ status; why, on failure.
int Rebuild(sqlite3* document, const char* documentPath, const std::string& copyPath, int keptStroke, int keptEvent,
            const kestrum_store::UnwrittenRows& unwritten, const Steps& steps, std::string* why) {
    // A journal that a failed write left is rolled back by the document's own connection at its
    // next read, before another connection reads the file.
    sqlite3_exec(document, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    char resolved[PATH_MAX];
    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    int rc = ::realpath(documentPath, resolved) == nullptr
                 ? SQLITE_CANTOPEN
                 : sqlite3_open_v2(resolved, &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW,
                                   kestrum_saving::DescriptorPathVfs());
    sqlite3* failed = source;
    if (rc == SQLITE_OK) {
        kestrum_opening::HardenConnection(source, kestrum_opening::ConnectionRole::ReadFile);
        failed = nullptr;
        rc = sqlite3_open_v2(copyPath.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                             kestrum_saving::DescriptorPathVfs());
        failed = copy;
    }
    if (rc == SQLITE_OK) {
        kestrum_opening::HardenConnection(copy, kestrum_opening::ConnectionRole::WriteCopy);
        steps(CDatabase::CopyStep::OpenedBySQLite);
        // The copy is synced once, whole, afterwards; until it is in place nobody reads it. It
        // has the document's page size and version.
        const int pageSize = [source] {
            kestrum_store::Statement st(source, "PRAGMA page_size");
            return st.ok() && st.step() == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : 0;
        }();
        const int version = [source] {
            kestrum_store::Statement st(source, "PRAGMA user_version");
            return st.ok() && st.step() == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : 0;
        }();
        const std::string settings =
            "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA page_size = " + std::to_string(pageSize) +
            "; PRAGMA user_version = " + std::to_string(version) + "; BEGIN";
        rc = sqlite3_exec(copy, settings.c_str(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = CopyRows(source, copy, failed);
        failed = copy;
        if (rc == SQLITE_OK) rc = kestrum_store::WriteUnwrittenRows(copy, unwritten);
        if (rc == SQLITE_OK && keptEvent != INT_MAX) rc = CutCopyHistory(copy, keptStroke, keptEvent);
        if (rc == SQLITE_OK) rc = sqlite3_exec(copy, "COMMIT", nullptr, nullptr, nullptr);
    }
    std::string error;
    if (rc != SQLITE_OK) {
        error = failed != nullptr ? sqlite3_errmsg(failed) : sqlite3_errstr(rc);
        if (failed != nullptr && sqlite3_extended_errcode(failed) != SQLITE_OK) rc = sqlite3_extended_errcode(failed);
    }
    sqlite3_close(source);
    if (sqlite3_close(copy) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR_WRITE;
    if (rc != SQLITE_OK) {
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
        reason = kestrum_opening::Sayable(why, kestrum_opening::kSaidReasonBytes);
        std::fprintf(stderr, "kestrum: saving to \"%s\" failed: %s\n", kestrum_opening::SayablePath(path).c_str(),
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

    const std::string copyPath = kestrum_saving::PathThroughDescriptor(folder->Fd(), kCopyEntry);
    WaitFinfishSaving();
    int status = ZPD_COPY_OK;
    {
        // No write of the save thread or of another thread lands while the copy is read. Inside
        // a stroke, whose rows are written but not committed until it ends, the connection cannot
        // be backed up: the copy is built from the file as committed, without that stroke.
        DirectWriteLock lk(*this);
        // A store that stopped writing inside a unit gives its transaction up first: what it held
        // is kept in memory, for the copy.
        if (!Writable()) AbandonTransactionLocked();
        if (Writable() && !m_unitInTransaction) {
            status = BackUp(m_db, copyPath, keptStroke, keptEvent, steps, &why);
        } else {
            kestrum_store::UnwrittenRows unwritten;
            {
                std::lock_guard<std::mutex> queue(m_queueMutex);
                unwritten = *m_unwritten;
            }
            status = Rebuild(m_db, m_fileName, copyPath, keptStroke, keptEvent, unwritten, steps, &why);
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
