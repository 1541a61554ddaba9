// Where a document's history stands: the event cursor of a document left after an undo, kept in
// the file so that the document opens again showing what was shown, with the undone steps still
// there to redo. A table of one row, made when first needed; documents without it (and readers
// that know nothing of it) stand at the end of their log, as they always did.
#include "kestrum/Database.h"

#include "kestrum/DatabaseInternal.h"

#include <sqlite3.h>

#include <climits>
#include <cstdio>

using kestrum_store::Statement;

namespace {

const char* const kCreatePositionTable =
    "CREATE TABLE IF NOT EXISTS HistoryPosition(id INTEGER PRIMARY KEY, EventIndex INTEGER, "
    "NewestEventIndex INTEGER);";
// The one row's key.
const int kPositionRow = 1;

}  // namespace

bool CDatabase::HasHistoryPositionTable() {
    if (m_historyPositionTable < 0)
        m_historyPositionTable =
            QueryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'HistoryPosition'", {}, 0) > 0
                ? 1
                : 0;
    return m_historyPositionTable == 1;
}

int CDatabase::StoreHistoryPosition(int cursor, int newest) {
    DirectWriteLock lk(*this);
    if (!Writable()) return -1;
    bool ok = HasHistoryPositionTable() || Exec(kCreatePositionTable) == SQLITE_OK;
    if (ok) {
        m_historyPositionTable = 1;
        Statement st(m_db, "INSERT OR REPLACE INTO HistoryPosition(id, EventIndex, NewestEventIndex) VALUES(?, ?, ?)");
        ok = st.ok() && (st.bindInts({kPositionRow, cursor, newest}), st.step() == SQLITE_DONE);
    }
    if (ok) return 0;
    std::fprintf(stderr, "kestrum: document write failed: %s\n", sqlite3_errmsg(m_db));
    NoteWriteFailure();
    return -1;
}

int CDatabase::ClearHistoryPosition() {
    if (!HasHistoryPositionTable()) return 0;
    return ExecWrite("DELETE FROM HistoryPosition", {});
}

int CDatabase::GetStoredHistoryPosition() {
    if (!HasHistoryPositionTable()) return -1;
    Statement st(m_db, "SELECT EventIndex, NewestEventIndex FROM HistoryPosition WHERE id = ?");
    if (!st.ok()) return -1;
    st.bindInt(1, kPositionRow);
    if (st.step() != SQLITE_ROW) return -1;
    const long long cursor = sqlite3_column_int64(st.get(), 0);
    const long long newest = sqlite3_column_int64(st.get(), 1);
    // A log that grew or shrank since (a reader that knows nothing of the position painted on)
    // stands at its end.
    if (cursor < 0 || cursor >= newest || newest != GetMaxEventIndex()) return -1;
    return int(cursor);
}

void CDatabase::SetEventsInEffect(int last) { m_eventsInEffect = last; }
