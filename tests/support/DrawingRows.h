// What a drawing's file holds, row by row, to tell what damage left of it: the rows of the
// store's tables read as texts of SQL literals, the rows a damaged copy still gives unchanged
// (its sound rows) and those of them a drawing no longer holds, and the cells a canvas's layer
// shows. For the tests of damaged drawings and the mutation tool.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kestrum/kestrum.h"
#include "tests/store/StoreTestUtil.h"

namespace drawing_rows {

// The store's tables and the columns it reads from each.
struct TableColumns {
    const char* table;
    std::vector<const char*> columns;
    const char* key;  // its key of whole numbers only, or null
};
inline const std::vector<TableColumns>& StoreTables() {
    static const std::vector<TableColumns> tables = {
        {"StrokesDataInfo", {"StrokeID", "posX", "posY", "layerID", "getData"}, nullptr},
        {"EventDataInfo",
         {"EventIndex", "Time", "EventClass", "StrokeID", "FileName", "Para1", "Para2", "Para3", "Para4", "Para5",
          "Para6", "Para7", "Para8", "Para9", "FileNameFrom"},
         "EventIndex"},
        {"Layer",
         {"layerID", "layerType", "dOrder", "bVisible", "nOffsetX", "nOffsetY", "nAlpha", "nMethod", "bActive",
          "bDelete", "nLeft", "nTop", "nWidth", "nHeight"},
         "layerID"},
        {"HistoryPosition", {"id", "EventIndex", "NewestEventIndex"}, "id"},
    };
    return tables;
}

// A row of the table as one text: its columns as SQL literals.
inline std::string RowText(const std::string& table) {
    for (const TableColumns& t : StoreTables()) {
        if (table != t.table) continue;
        std::string text;
        for (const char* c : t.columns) text += (text.empty() ? "quote(" : "||'|'||quote(") + std::string(c) + ")";
        return text;
    }
    return "NULL";
}

// text as an SQL string literal.
inline std::string Literal(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// Rows by table and row id, as RowText gives them.
typedef std::map<std::pair<std::string, long long>, std::string> StoredRows;

// Every row of the store's tables in the file at path.
inline StoredRows ReadRows(const std::string& path) {
    StoredRows rows;
    store_test::RawDb raw(path);
    for (const TableColumns& t : StoreTables()) {
        for (const std::string& row : raw.rows("SELECT rowid, " + RowText(t.table) + " FROM " + t.table)) {
            const size_t bar = row.find('|');
            rows[{t.table, std::stoll(row.substr(0, bar))}] = row.substr(bar + 1);
        }
    }
    return rows;
}

// The rows of reference that the file at path gives unchanged when asked for by their row id.
inline StoredRows SoundRows(const std::string& path, const StoredRows& reference) {
    StoredRows sound;
    store_test::RawDb raw(path);
    for (const auto& r : reference) {
        const std::string& table = r.first.first;
        const std::string got =
            raw.one("SELECT " + RowText(table) + " FROM " + table + " WHERE rowid = " + std::to_string(r.first.second));
        if (!got.empty() && got == r.second) sound.insert(r);
    }
    return sound;
}

// The sound rows the file at path no longer holds: cells and layers all, events up to the cursor
// where the drawing was left (painting on cuts what was undone, and forgets the history
// position). A description of each.
inline std::vector<std::string> MissingRows(const std::string& path, const StoredRows& sound, long long cursor) {
    std::vector<std::string> missing;
    store_test::RawDb raw(path);
    for (const auto& r : sound) {
        const std::string& table = r.first.first;
        if (table == "HistoryPosition") continue;
        if (table == "EventDataInfo" && r.first.second > cursor) continue;
        const std::string query =
            table == "Layer" ? "SELECT count(*) FROM Layer WHERE layerID = " + std::to_string(r.first.second)
                             : "SELECT count(*) FROM " + table + " WHERE " + RowText(table) + " = " + Literal(r.second);
        if (raw.one(query) != "1") missing.push_back(table + " row " + std::to_string(r.first.second));
    }
    return missing;
}

// The cells of the first 4 x 4 a layer of the canvas shows (empty for none).
inline std::vector<std::vector<unsigned char>> LayerCells(CanvasHandle handle, int layer) {
    std::vector<std::vector<unsigned char>> cells;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const unsigned char* c = ZPD_Layer_GetCellBuffer(handle, layer, x, y, 1);
            cells.emplace_back(c != nullptr ? std::vector<unsigned char>(c, c + CELL_BYTES)
                                            : std::vector<unsigned char>());
        }
    return cells;
}

}  // namespace drawing_rows
