// The writes the store makes on a connection other than its save thread's batches (DatabaseUnwritten.h):
// a layer row, a delete flag, where the history stands, a statement of integers; and what the
// file lacks after a failed write, written into a copy.
#include "kestrum/store/DatabaseUnwritten.h"

#include <cstring>
#include <utility>

#include "kestrum/store/CellBlob.h"
#include "kestrum/store/DatabaseInternal.h"
#include "kestrum/store/HistoryEvents.h"
#include "kestrum/files/ObjectList.h"
#include "kestrum/files/Schema.h"

namespace kestrum_store {

using kestrum_common::Statement;

namespace {

int Done(int rc) { return rc == SQLITE_DONE ? SQLITE_OK : rc; }

bool TableExists(sqlite3* db, const char* table) {
    const kestrum_files::ObjectList list(db);
    return list.Find("table", table) != nullptr;
}

int WriteLayerRow(sqlite3* db, const qv_layer_info& row) {
    Statement st(db, kInsertLayerRow);
    if (!st.ok()) return sqlite3_errcode(db);
    st.bindInts({row.layerID, row.layerType});
    st.bindDouble(3, row.dOrder);
    const int rest[] = {row.bVisible, row.nOffsetX, row.nOffsetY, row.nAlpha, row.nMethod, row.bActive,
                        row.bDelete,  row.nLeft,    row.nTop,     row.nWidth, row.nHeight};
    for (int i = 0; i < 11; ++i) st.bindInt(4 + i, rest[i]);
    return Done(st.step());
}

// Whether an event of the class records a change the canvas also writes into layer rows.
bool ChangesLayerRows(int eventClass) {
    switch (eventClass) {
    case EVENT_ENABLE_SELECTION_OPERATION:
    case EVENT_LAYER_ADD:
    case EVENT_LAYER_DELETE:
    case EVENT_LAYER_SET_ACTIVE:
    case EVENT_LAYER_CHANGE_ORDER:
    case EVENT_LAYER_SET_VISIBLE:
    case EVENT_LAYER_SET_OFFSET:
    case EVENT_LAYER_SET_ALPHA:
    case EVENT_LAYER_SET_LIMITED:
    case EVENT_LAYER_CREATE_SELECTION_MASK:
        return true;
    default:
        return false;
    }
}

// Whether an event of the class is an edit by itself, outside any stroke: a text, background or
// filter change. (Other events are a stroke's, or recorded whole with one: counted by its number.)
bool IsEditOfItsOwn(int eventClass) {
    switch (eventClass) {
    case EVENT_SET_BACKGROUND_OLD:
    case EVENT_SET_BACKGROUND_OLDER:
    case EVENT_SET_BACKGROUND:
    case EVENT_SET_BACKGROUND_RATIO:
    case EVENT_TEXT_SET_FONT:
    case EVENT_TEXT_SET_TEXT:
    case EVENT_TEXT_SET_FORMAT:
    case EVENT_LAYER_SET_FILTERS:
        return true;
    default:
        return false;
    }
}

int Run(sqlite3* db, const char* sql, const std::vector<long long>& params) {
    Statement st(db, sql);
    if (!st.ok()) return sqlite3_errcode(db);
    for (size_t i = 0; i < params.size(); ++i) st.bindInt(int(i) + 1, params[i]);
    return Done(st.step());
}

}  // namespace

DirectWrite LayerRowWrite(const qv_layer_info& row) {
    DirectWrite write;
    write.kind = DirectWrite::Kind::LayerRow;
    write.row = row;
    return write;
}

DirectWrite DeleteFlagWrite(int layerID, int bDelete) {
    DirectWrite write;
    write.kind = DirectWrite::Kind::DeleteFlag;
    write.row.layerID = layerID;
    write.row.bDelete = bDelete;
    return write;
}

DirectWrite HistoryPositionWrite(int cursor, int newest) {
    DirectWrite write = HistoryAtItsEndWrite();
    write.params = {cursor, newest};
    return write;
}

DirectWrite HistoryAtItsEndWrite() {
    DirectWrite write;
    write.kind = DirectWrite::Kind::HistoryPosition;
    return write;
}

DirectWrite StatementWrite(const char* sql, std::vector<long long> params, const char* table) {
    DirectWrite write;
    write.sql = sql;
    write.params = std::move(params);
    write.table = table;
    return write;
}

int ApplyDirectWrite(sqlite3* db, const DirectWrite& write) {
    switch (write.kind) {
    case DirectWrite::Kind::LayerRow:
        return WriteLayerRow(db, write.row);
    case DirectWrite::Kind::DeleteFlag:
        return Run(db, "UPDATE Layer SET bDelete = ? WHERE LayerID = ?", {write.row.bDelete, write.row.layerID});
    case DirectWrite::Kind::HistoryPosition: {
        if (write.params.empty())
            return TableExists(db, kestrum_files::kHistoryPositionTable.name)
                       ? Run(db, "DELETE FROM HistoryPosition", {})
                       : SQLITE_OK;
        const int rc = sqlite3_exec(db, kestrum_files::kHistoryPositionTable.create, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK || write.params.size() != 2) return rc != SQLITE_OK ? rc : SQLITE_MISUSE;
        return Run(db, "INSERT OR REPLACE INTO HistoryPosition(id, EventIndex, NewestEventIndex) VALUES(?, ?, ?)",
                   {kHistoryPositionRow, write.params[0], write.params[1]});
    }
    case DirectWrite::Kind::Statement:
        if (write.table != nullptr && !TableExists(db, write.table)) return SQLITE_OK;
        return Run(db, write.sql.c_str(), write.params);
    }
    return SQLITE_MISUSE;
}

void UnwrittenRows::AddCell(const STROKE_POS& key, int layerID, const unsigned char* data) {
    if (givenAfterTheFailure.count(key) != 0) return;
    Cell& cell = cells[key];
    cell.layerID = layerID;
    cell.data.assign(data, data + CELL_BYTES);
}

void UnwrittenRows::AddNewestCell(const STROKE_POS& key, int layerID, const unsigned char* data) {
    givenAfterTheFailure.erase(key);
    AddCell(key, layerID, data);
    givenAfterTheFailure.insert(key);
}

int UnwrittenRows::Edits() const {
    // A stroke (and what is recorded whole with it: an import, a layer copy) once, by its number.
    std::set<int> strokes;
    for (const auto& c : cells) strokes.insert(c.first.StrokeID);
    int changes = 0;
    for (const myeventinfo& e : events) {
        // A layer's change is in its row, counted with the writes below (or in the file, which
        // then shows it); a brush's change or a point of a stroke changes nothing by itself.
        if (!EventChangesDrawing(e.EventClass) || ChangesLayerRows(e.EventClass)) continue;
        if (IsEditOfItsOwn(e.EventClass))
            ++changes;
        else
            strokes.insert(e.StrokeID);
    }
    // (a unit's writes are counted with its rows)
    for (const DirectWrite& w : writes) changes += w.sameChange || w.ofUnit ? 0 : 1;
    return int(strokes.size()) + changes;
}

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
