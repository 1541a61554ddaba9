// Direct writes: what threads other than the save thread write straight into the document (a
// layer's row or delete flag, where the history stands, a cut of the history, a statement of
// integers), every one through one helper (see "direct writes" in Database.h). A write is made in a
// transaction of its own, or in a savepoint of the save thread's transaction open at the time,
// only once the drawing is found to hold nothing but the store's own tables; when the file does
// not take it, what the canvas shows whatever the store answers is kept for a copy and counted,
// and the rest is refused before the canvas shows it.
#include "kestrum/Database.h"

#include "kestrum/DatabaseInternal.h"
#include "kestrum/DatabaseUnwritten.h"
#include "kestrum/KnownRows.h"
#include "kestrum/opening/Sayable.h"
#include "kestrum/opening/SchemaWatch.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <utility>

using kestrum_store::DirectWrite;

CDatabase::DirectWriteLock::DirectWriteLock(CDatabase& db) : m_db(db) {
    ++m_db.m_directWriters;
    m_db.m_writeMutex.lock();
    --m_db.m_directWriters;
}

CDatabase::DirectWriteLock::~DirectWriteLock() { m_db.m_writeMutex.unlock(); }

int CDatabase::ExecWrite(const char* sql, std::initializer_list<long long> params) {
    return DirectWrites({kestrum_store::StatementWrite(sql, std::vector<long long>(params))});
}

void CDatabase::SetDirectWriteHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lk(m_queueMutex);
    m_directWriteHook = std::move(hook);
}

void CDatabase::BeforeDirectWrite() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        hook = m_directWriteHook;
    }
    if (hook) hook();
}

int CDatabase::DirectWrites(std::vector<DirectWrite> writes, LayerRowHook afterEach) {
    if (writes.empty()) return 0;
    BeforeDirectWrite();
    DirectWriteLock lk(*this);
    return DirectWritesLocked(std::move(writes), DirectWriteMode::New, afterEach) == DirectOutcome::Written ? 0 : -1;
}

CDatabase::DirectOutcome CDatabase::DirectWritesLocked(std::vector<DirectWrite> writes, DirectWriteMode mode,
                                                       LayerRowHook afterEach) {
    if (writes.empty()) return DirectOutcome::Written;
    const bool again = mode == DirectWriteMode::Again;
    // New writes are one change (the count of what the file lacks counts it once).
    if (!again)
        for (size_t i = 0; i < writes.size(); ++i) writes[i].sameChange = i > 0;
    if (m_db == nullptr) return DirectOutcome::Refused;  // no document
    if (!again && !Writable()) {
        // What the save thread's transaction held, older than these, is made again or kept first.
        AbandonTransactionLocked();
        return KeepOrRefuseLocked(writes, mode);
    }
    // Behind writes another program's lock holds back, these wait as well (in order).
    if (!again && JoinWritesHeldForLockLocked(writes)) return DirectOutcome::Written;
    // Inside the save thread's transaction (rows of a stroke not yet ended, or a batch that let this
    // writer in) the writes join it as a savepoint, committed with it; otherwise they take a
    // transaction of their own, whose lock keeps the schema as checked until they are committed.
    const bool own = sqlite3_get_autocommit(m_db) != 0;
    bool said = false;
    bool ok = false;
    bool busy = false;
    if (own) {
        ok = BeginWriteLocked(nullptr, "a change of the drawing", &busy);
        said = !ok;
    } else if (Exec("SAVEPOINT direct_write") == SQLITE_OK) {
        ok = SchemaOwnLocked();
        said = !ok;
    }
    for (size_t i = 0; ok && i < writes.size(); ++i) {
        ok = kestrum_store::ApplyDirectWrite(m_db, writes[i]) == SQLITE_OK;
        if (ok && m_knownRows != nullptr) m_knownRows->Wrote(writes[i]);
        if (ok && afterEach != nullptr) afterEach(int(i + 1));
    }
    if (ok) {
        const int rc = own ? CommitKnownLocked([this] { return Exec("COMMIT"); }) : Exec("RELEASE direct_write");
        ok = rc == SQLITE_OK;
        busy = own && ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED);
    }
    if (ok) {
        for (const DirectWrite& write : writes) NoteDirectWriteLocked(write);
        return DirectOutcome::Written;
    }
    if (busy && !again) {
        // Another program holds a lock on the file (a reader, say): no failure of the file. The
        // writes wait for the save thread, which makes them once the lock is gone; the caller
        // never waits for it.
        if (sqlite3_get_autocommit(m_db) == 0) Exec("ROLLBACK");
        if (m_knownRows != nullptr) m_knownRows->RolledBack();
        if (m_schemaWatch != nullptr) m_schemaWatch->Forget();
        HoldWritesForLock(writes);
        return DirectOutcome::Written;
    }
    if (!said)
        std::fprintf(stderr, "kestrum: \"%s\": a change could not be written: %s\n",
                     kestrum_opening::SayablePath(m_fileName).c_str(),
                     kestrum_opening::Sayable(sqlite3_errmsg(m_db)).c_str());
    // Nothing of the change stays in the file (a savepoint that SQLite rolled back with its whole
    // transaction is gone already).
    if (!own) Exec("ROLLBACK TO direct_write; RELEASE direct_write");
    if (own && sqlite3_get_autocommit(m_db) == 0) Exec("ROLLBACK");
    if (m_schemaWatch != nullptr) m_schemaWatch->Forget();
    if (own && m_knownRows != nullptr) m_knownRows->RolledBack();
    NoteWriteFailure();
    if (!again) AbandonTransactionLocked();
    return KeepOrRefuseLocked(writes, mode);
}

CDatabase::DirectOutcome CDatabase::KeepOrRefuseLocked(const std::vector<DirectWrite>& writes, DirectWriteMode mode) {
    const bool keep =
        mode == DirectWriteMode::Again ||
        std::all_of(writes.begin(), writes.end(), [](const DirectWrite& write) { return write.KeptWhenUnwritten(); });
    if (!keep) return DirectOutcome::Refused;
    std::lock_guard<std::mutex> lk(m_queueMutex);
    m_unwritten->writes.insert(m_unwritten->writes.end(), writes.begin(), writes.end());
    return DirectOutcome::Kept;
}

bool CDatabase::JoinWritesHeldForLockLocked(const std::vector<DirectWrite>& writes) {
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        if (m_writesHeldForLock.empty() && !m_heldForLockInFlight) return false;
        m_writesHeldForLock.insert(m_writesHeldForLock.end(), writes.begin(), writes.end());
    }
    m_queueChanged.notify_all();
    return true;
}

void CDatabase::HoldWritesForLock(const std::vector<DirectWrite>& writes) {
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        m_writesHeldForLock.insert(m_writesHeldForLock.end(), writes.begin(), writes.end());
    }
    m_queueChanged.notify_all();
}

int CDatabase::NewestHeldLayerID(bool all) const {
    std::lock_guard<std::mutex> lk(m_queueMutex);
    int newest = 0;
    for (const DirectWrite& write : m_writesHeldForLock)
        if (write.kind == DirectWrite::Kind::LayerRow && write.row.layerID >= 0 &&
            write.row.layerID <= (all ? STORED_NUMBER_LIMIT : FIRST_MASK_LAYER_ID - 1))
            newest = std::max(newest, write.row.layerID);
    return newest;
}

void CDatabase::WriteWritesHeldForLock() {
    std::vector<DirectWrite> writes;
    {
        std::lock_guard<std::mutex> queue(m_queueMutex);
        if (m_writesHeldForLock.empty()) return;
        writes.swap(m_writesHeldForLock);
        m_heldForLockInFlight = true;
    }
    std::unique_lock<std::mutex> lk(m_writeMutex);
    bool written = false;
    if (Writable() && m_db != nullptr) {
        // Inside the save thread's transaction (a stroke not yet ended) they join it as the direct
        // writes let into it do; otherwise they take one of their own, the lock waited out.
        const bool own = sqlite3_get_autocommit(m_db) != 0;
        bool ok = own ? BeginWriteLocked(&lk, "a change of the drawing")
                      : Exec("SAVEPOINT direct_write") == SQLITE_OK && SchemaOwnLocked();
        for (size_t i = 0; ok && i < writes.size(); ++i) {
            ok = kestrum_store::ApplyDirectWrite(m_db, writes[i]) == SQLITE_OK;
            if (ok && m_knownRows != nullptr) m_knownRows->Wrote(writes[i]);
        }
        if (ok)
            ok = (own ? CommitKnownLocked([this, &lk] { return WaitOutLock([this] { return Exec("COMMIT"); }, lk); })
                      : Exec("RELEASE direct_write")) == SQLITE_OK;
        if (ok) {
            for (const DirectWrite& write : writes) NoteDirectWriteLocked(write);
            written = true;
        } else {
            if (!own) Exec("ROLLBACK TO direct_write; RELEASE direct_write");
            if (own && sqlite3_get_autocommit(m_db) == 0) Exec("ROLLBACK");
            if (m_schemaWatch != nullptr) m_schemaWatch->Forget();
            if (own && m_knownRows != nullptr) m_knownRows->RolledBack();
            if (Writable()) ReportWriteError("a change of the drawing");
            AbandonTransactionLocked();
        }
    }
    if (!written) KeepOrRefuseLocked(writes, DirectWriteMode::Again);
    {
        std::lock_guard<std::mutex> queue(m_queueMutex);
        m_heldForLockInFlight = false;
    }
    m_queueChanged.notify_all();
}

bool CDatabase::KeepsHistoryPosition() const {
    std::lock_guard<std::mutex> lk(m_queueMutex);
    return std::any_of(m_unwritten->writes.begin(), m_unwritten->writes.end(),
                       [](const DirectWrite& write) { return write.kind == DirectWrite::Kind::HistoryPosition; });
}

void CDatabase::NoteDirectWriteLocked(const DirectWrite& write) {
    if (m_inSaveTransaction) m_writesInTransaction.push_back(write);
}

void CDatabase::RewriteDirectWritesLocked() {
    std::vector<DirectWrite> writes;
    writes.swap(m_writesInTransaction);
    // A table made in the transaction rolled back is gone with it, and a cut of the history
    // made again changes what the save thread knows of the file.
    m_historyPositionTable = -1;
    ++m_cutGeneration;
    if (writes.empty()) return;
    const size_t count = writes.size();
    if (DirectWritesLocked(std::move(writes), DirectWriteMode::Again) == DirectOutcome::Written) {
        std::fprintf(stderr,
                     "kestrum: \"%s\": %zu changes made while the rows that could not be written were being written "
                     "are written again on their own\n",
                     kestrum_opening::SayablePath(m_fileName).c_str(), count);
        return;
    }
    std::fprintf(stderr,
                 "kestrum: \"%s\": %zu changes made while the rows that could not be written were being "
                 "written could not be written again; the file does not hold them\n",
                 kestrum_opening::SayablePath(m_fileName).c_str(), count);
}

bool CDatabase::SchemaOwnLocked() {
    std::string why;
    bool rowsToJudge = false;
    if (m_schemaWatch == nullptr) return true;
    if (m_schemaWatch->OnlyOwn(why, &rowsToJudge)) {
        // After a rollback of the store's own, another program's commit is told by the rows: the
        // file must hold exactly what the store knows it wrote.
        const std::string lacks = rowsToJudge && m_knownRows != nullptr ? m_knownRows->Differs(m_db) : std::string();
        if (lacks.empty()) return true;
        why = "it no longer holds what the store wrote: it lacks " + lacks;
    }
    // (what the watch found is said as any text of the file is)
    std::fprintf(stderr, "kestrum: \"%s\": the drawing's tables were changed by another program (%s)\n",
                 kestrum_opening::SayablePath(m_fileName).c_str(), why.c_str());
    NoteWriteFailure(STORE_ERROR_CHANGED);
    return false;
}
