// Where a document's history stands: the event cursor of a document left after an undo, kept in
// the file so that the document opens again showing what was shown, with the undone steps still
// there to redo. A table of one row, made when first needed; documents without it (and readers
// that know nothing of it) stand at the end of their log, as they always did. A stored position
// that no undo or redo could have left, and a table of another shape (or something else under its
// name), are damage: the document opens at the end of its log and the damage is said.
#include "kestrum/store/Database.h"

#include "kestrum/store/DatabaseInternal.h"
#include "kestrum/store/DatabaseUnwritten.h"
#include "kestrum/files/ObjectList.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/files/Schema.h"
#include "kestrum/store/HistorySteps.h"

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

using kestrum_common::Statement;

bool CDatabase::HasHistoryPositionTable() {
    if (m_historyPositionTable.load() < 0) {
        const kestrum_files::ObjectList listed(m_db);
        m_historyPositionTable = listed.Find("table", kestrum_files::kHistoryPositionTable.name) != nullptr ? 1 : 0;
    }
    return m_historyPositionTable.load() == 1;
}

int CDatabase::StoreHistoryPosition(int cursor, int newest) {
    if (DirectWrites({kestrum_store::HistoryPositionWrite(cursor, newest)}) != 0) return -1;
    m_historyPositionTable = 1;
    return 0;
}

int CDatabase::ClearHistoryPosition() {
    // Nothing to forget: no position in the file, nor one kept for a copy.
    if (!HasHistoryPositionTable() && !KeepsHistoryPosition()) return 0;
    return DirectWrites({kestrum_store::HistoryAtItsEndWrite()});
}

bool CDatabase::IsHistoryStop(int cursor, int newest) {
    // Undo and redo move the cursor from event to event: it stands on one of the log (a log that
    // lost it, to damage, no longer tells which strokes were in effect there).
    if (cursor > 0 && GetEventClassFromEventIndex(cursor) < 0) return false;
    // An undo leaves the cursor just before the event it took back last: an action of the
    // painter's, or whatever it reached when nothing more could be taken back. It took that event
    // from a cursor it could take back from, with only stroke points between.
    const int after = GetEventClassFromEventIndex(cursor + 1);
    if (after >= 0 && after != EVENT_STROKE_TO && (!UndoGoesOnPast(after) || cursor < kFirstUndoableCursor)) {
        const int next = QueryInt("SELECT MIN(EventIndex) FROM EventDataInfo WHERE EventIndex > ? AND EventClass <> ?",
                                  {static_cast<long long>(cursor) + 1, EVENT_STROKE_TO}, newest + 1);
        if (next > kFirstUndoableCursor) return true;
    }
    // A redo, which needs a cursor above 0 to start from, leaves it at the action it applied.
    const int at = GetEventClassFromEventIndex(cursor);
    return cursor > 1 && at >= 0 && at != EVENT_STROKE_TO && !RedoGoesOnPast(at);
}

int CDatabase::GetStoredHistoryPosition(bool* damaged) {
    if (damaged != nullptr) *damaged = m_historyPositionDamaged;
    if (!HasHistoryPositionTable()) return -1;
    Statement st(m_db, "SELECT EventIndex, NewestEventIndex FROM HistoryPosition WHERE id = ?");
    if (!st.ok()) return -1;
    st.bindInt(1, kestrum_store::kHistoryPositionRow);
    if (st.step() != SQLITE_ROW) {
        // The store writes its one row alone: other rows are a position whose key is damaged.
        if (QueryInt("SELECT count(*) FROM HistoryPosition", {}, 0) == 0) return -1;
        std::fprintf(stderr,
                     "kestrum: \"%s\": the stored history position is under another key; the drawing opens at the end "
                     "of its history\n",
                     kestrum_common::SayablePath(m_fileName).c_str());
        if (damaged != nullptr) *damaged = true;
        return -1;
    }
    const bool whole =
        sqlite3_column_type(st.get(), 0) == SQLITE_INTEGER && sqlite3_column_type(st.get(), 1) == SQLITE_INTEGER;
    const long long cursor = sqlite3_column_int64(st.get(), 0);
    const long long newest = sqlite3_column_int64(st.get(), 1);
    // An undo leaves the cursor below the newest event, both within the numbers a log holds.
    const bool possible = whole && cursor >= 0 && cursor < newest && newest <= STORED_NUMBER_LIMIT;
    // A log that grew or shrank since (a reader that knows nothing of the position painted on)
    // stands at its end.
    if (possible && newest != GetMaxEventIndex()) return -1;
    if (possible && IsHistoryStop(int(cursor), int(newest))) return int(cursor);
    // (what the row holds is said as any value of a file is: it may be any text)
    std::fprintf(stderr,
                 "kestrum: \"%s\": the stored history position (event %s of %s) is no place an undo or redo "
                 "leaves; the drawing opens at the end of its history\n",
                 kestrum_common::SayablePath(m_fileName).c_str(),
                 kestrum_store::SaidValue(sqlite3_column_value(st.get(), 0)).c_str(),
                 kestrum_store::SaidValue(sqlite3_column_value(st.get(), 1)).c_str());
    if (damaged != nullptr) *damaged = true;
    return -1;
}

void CDatabase::SetEventsInEffect(int last) { m_eventsInEffect = last; }
