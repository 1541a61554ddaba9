// The writes the store makes on a connection other than its save thread's batches (DatabaseUnwritten.h):
// a layer row, a delete flag, where the history stands, a statement of integers; and what the
// file lacks after a failed write, written into a copy.
#include "kestrum/DatabaseUnwritten.h"

#include <cstring>

#include "kestrum/CellBlob.h"
#include "kestrum/DatabaseInternal.h"
#include "kestrum/opening/ObjectList.h"
#include "kestrum/opening/Schema.h"

namespace kestrum_store {

namespace {

// A finished step gives SQLITE_DONE, which is not zero, so it is turned into the SQLITE_OK the
// callers test for. Every other code, SQLITE_ROW among them, passes through and counts as a
// failure.
int Done(int rc) { return rc == SQLITE_DONE ? SQLITE_OK : rc; }

bool TableExists(sqlite3* db, const char* table) {
    const kestrum_opening::ObjectList list(db);
    return list.Find("table", table) != nullptr;
}

int WriteLayerRow(sqlite3* db, const qv_layer_info& row) {
    Statement st(db, kInsertLayerRow);
    if (!st.ok()) return sqlite3_errcode(db);
    st.bindInts({row.layerID, row.layerType});
    st.bindDouble(3, row.dOrder);
    const int rest[] = {row.bVisible, row.nOffsetX, row.nOffsetY, row.nAlpha, row.nMethod, row.bActive,
                        row.bDelete,  row.nLeft,    row.nTop,     row.nWidth, row.nHeight};
    // Parameters 1 and 2 are the ids and 3 is the order, bound as a double, so the eleven integers
    // fill 4 to 14. The order of rest must stay that of the parameters in kInsertLayerRow.
    for (int i = 0; i < 11; ++i) st.bindInt(4 + i, rest[i]);
    return Done(st.step());
}

int Run(sqlite3* db, const char* sql, const std::vector<long long>& params) {
    Statement st(db, sql);
    if (!st.ok()) return sqlite3_errcode(db);
    for (size_t i = 0; i < params.size(); ++i) st.bindInt(int(i) + 1, params[i]);
    return Done(st.step());
}

}  // namespace

int ApplyDirectWrite(sqlite3* db, const DirectWrite& write) {
    switch (write.kind) {
    case DirectWrite::Kind::LayerRow:
        return WriteLayerRow(db, write.row);
    case DirectWrite::Kind::DeleteFlag:
        return Run(db, "UPDATE Layer SET bDelete = ? WHERE LayerID = ?", {write.row.bDelete, write.row.layerID});
    case DirectWrite::Kind::HistoryPosition: {
        const int rc = sqlite3_exec(db, kestrum_opening::kHistoryPositionTable.create, nullptr, nullptr, nullptr);
        // The table is made before the parameters are counted, so a write without exactly two of
        // them gives SQLITE_MISUSE after the create statement has run.
        if (rc != SQLITE_OK || write.params.size() != 2) return rc != SQLITE_OK ? rc : SQLITE_MISUSE;
        return Run(db, "INSERT OR REPLACE INTO HistoryPosition(id, EventIndex, NewestEventIndex) VALUES(?, ?, ?)",
                   {kHistoryPositionRow, write.params[0], write.params[1]});
    }
    case DirectWrite::Kind::Statement:
        // A statement tied to a table this database lacks has nothing to change there and counts
        // as written; with a null table it is run without the check.
        if (write.table != nullptr && !TableExists(db, write.table)) return SQLITE_OK;
        return Run(db, write.sql.c_str(), write.params);
    }
    return SQLITE_MISUSE;
}

// Copies CELL_BYTES bytes, so data must hold that many and may be freed afterwards. A second cell
// with the same key replaces the layer and pixels of the first.
void UnwrittenRows::AddCell(const STROKE_POS& key, int layerID, const unsigned char* data) {
    Cell& cell = cells[key];
    cell.layerID = layerID;
    cell.data.assign(data, data + CELL_BYTES);
}

// A stroke counts once however many cells and events it left, and writes marked sameChange add
// nothing. Cells of strokes 4 and 5, an event of stroke 5 and three writes, the last two marked,
// give 2 + 1 = 3.
int UnwrittenRows::Edits() const {
    std::set<int> strokes;
    for (const auto& c : cells) strokes.insert(c.first.StrokeID);
    for (const myeventinfo& e : events) strokes.insert(e.StrokeID);
    int changes = 0;
    for (const DirectWrite& w : writes) changes += w.sameChange ? 0 : 1;
    return int(strokes.size()) + changes;
}

// Opens no transaction and stops at the first error, so the rows written before it stay unless the
// caller rolls back. The direct writes run last, in the order they were kept, since a later one
// may change the row of an earlier one.
int WriteUnwrittenRows(sqlite3* db, const UnwrittenRows& rows) {
    if (!rows.cells.empty()) {
        Statement st(db, kInsertCell);
        if (!st.ok()) return sqlite3_errcode(db);
        CellEncoder encoder;
        std::vector<unsigned char> blob;
        for (const auto& c : rows.cells) {
            const STROKE_POS& key = c.first;
            blob.clear();
            encoder.Encode(CellKey{key.StrokeID, key.posX, key.posY}, c.second.data.data(), blob);
            st.bindInts({key.StrokeID, key.posX, key.posY, c.second.layerID});
            // SQLITE_STATIC makes SQLite read the blob in place, so it must stay unchanged until
            // the step is done; only the next round refills it.
            sqlite3_bind_blob(st.get(), 5, blob.data(), int(blob.size()), SQLITE_STATIC);
            const int rc = st.step();
            sqlite3_reset(st.get());
            if (rc != SQLITE_DONE) return rc;
        }
    }
    if (!rows.events.empty()) {
        Statement st(db, kInsertEvent);
        if (!st.ok()) return sqlite3_errcode(db);
        for (const myeventinfo& e : rows.events) {
            BindEventRow(st.get(), e);
            const int rc = st.step();
            sqlite3_reset(st.get());
            if (rc != SQLITE_DONE) return rc;
        }
    }
    for (const DirectWrite& w : rows.writes) {
        const int rc = ApplyDirectWrite(db, w);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

}  // namespace kestrum_store
