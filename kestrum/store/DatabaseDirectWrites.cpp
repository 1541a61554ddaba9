// Direct writes: what threads other than the save thread write straight into the document (a
// layer's row or delete flag, where the history stands, a cut of the history, a statement of
// integers), every one through one helper (see "direct writes" in Database.h). A write is made in a
// transaction of its own, or in a savepoint of the save thread's transaction open at the time;
// when the file does not take it, what the canvas shows whatever the store answers is kept for a copy and counted,
// and the rest is refused before the canvas shows it.
#include "kestrum/store/Database.h"

#include "kestrum/store/DatabaseInternal.h"
#include "kestrum/store/DatabaseUnwritten.h"
#include "kestrum/common/Sayable.h"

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
    {
        std::lock_guard<std::mutex> queue(m_queueMutex);
        for (DirectWrite& write : writes) write.ofUnit = m_wholeDepth > 0;
    }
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
    // Inside the save thread's transaction (rows of a stroke not yet ended, or a batch that let this
    // writer in) the writes join it as a savepoint, committed with it; otherwise they take a
    // transaction of their own.
    const bool own = sqlite3_get_autocommit(m_db) != 0;
    bool said = false;
    bool ok = false;
    if (own) {
        ok = BeginWriteLocked("a change of the drawing");
        said = !ok;
    } else {
        ok = Exec("SAVEPOINT direct_write") == SQLITE_OK;
    }
    for (size_t i = 0; ok && i < writes.size(); ++i) {
        ok = kestrum_store::ApplyDirectWrite(m_db, writes[i]) == SQLITE_OK;
        if (ok && afterEach != nullptr) afterEach(int(i + 1));
    }
    if (ok) ok = Exec(own ? "COMMIT" : "RELEASE direct_write") == SQLITE_OK;
    if (ok) {
        for (const DirectWrite& write : writes) NoteDirectWriteLocked(write);
        return DirectOutcome::Written;
    }
    if (!said)
        std::fprintf(stderr, "kestrum: \"%s\": a change could not be written: %s\n",
                     kestrum_common::SayablePath(m_fileName).c_str(),
                     kestrum_common::Sayable(sqlite3_errmsg(m_db)).c_str());
    // Nothing of the change stays in the file (a savepoint that SQLite rolled back with its whole
    // transaction is gone already).
    if (!own) Exec("ROLLBACK TO direct_write; RELEASE direct_write");
    if (own && sqlite3_get_autocommit(m_db) == 0) Exec("ROLLBACK");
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
    // The writes of a unit go with its rows, which the rollback took out of the file: kept with
    // them, for a copy, so that the file holds nothing of the unit (no layer without its picture).
    const auto ofUnit =
        std::stable_partition(writes.begin(), writes.end(), [](const DirectWrite& write) { return !write.ofUnit; });
    if (ofUnit != writes.end()) {
        std::lock_guard<std::mutex> queue(m_queueMutex);
        m_unwritten->writes.insert(m_unwritten->writes.end(), ofUnit, writes.end());
    }
    writes.erase(ofUnit, writes.end());
    if (writes.empty()) return;
    const size_t count = writes.size();
    if (DirectWritesLocked(std::move(writes), DirectWriteMode::Again) == DirectOutcome::Written) {
        std::fprintf(stderr,
                     "kestrum: \"%s\": %zu changes made while the rows that could not be written were being written "
                     "are written again on their own\n",
                     kestrum_common::SayablePath(m_fileName).c_str(), count);
        return;
    }
    std::fprintf(stderr,
                 "kestrum: \"%s\": %zu changes made while the rows that could not be written were being "
                 "written could not be written again; the file does not hold them\n",
                 kestrum_common::SayablePath(m_fileName).c_str(), count);
}
