// What the store finds wrong with a document, so that damage is refused or said, never shown as
// another picture: the schema a drawing needs (a database that is not a drawing is refused), layer
// rows gone while their cells stay (made again from the cells), cells whose layer id is no layer's
// (left out and counted), layer rows whose numbers are out of range (read as sound ones that hide
// nothing), and damaged cell versions met while reading, counted for the canvas to tell its host.
#include "kestrum/Database.h"

#include "kestrum/CanvasLimits.h"
#include "kestrum/DatabaseInternal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using kestrum_store::Statement;

namespace {

// The tables of a drawing with the columns the store reads from each, whichever older form
// the file has (the columns added later are brought in by the upgrade when missing). Other
// tables and other columns are left alone. Constant data: opening may run before the dynamic
// initialisation of this file (from another file's static initialiser).
struct NeededTable {
    const char* name;
    const char* columns[12];  // up to the first null
};
constexpr NeededTable kNeededTables[] = {
    {"StrokesDataInfo", {"StrokeID", "posX", "posY", "getData"}},
    {"Layer", {"layerID", "dOrder", "bVisible", "nOffsetX", "nOffsetY", "nAlpha", "bActive", "bDelete"}},
    {"EventDataInfo",
     {"EventIndex", "Time", "EventClass", "StrokeID", "FileName", "Para1", "Para2", "Para3", "Para4", "Para5",
      "Para6"}},
};

// The first id of selection masks, and the layer types a row may hold (paint 0 to mask 3).
const int kFirstMaskID = 99999;
const int kPaintLayerType = 0;
const int kMaskLayerType = 3;

// v when it lies in [low, high]; otherwise `repaired`, and `what` gets the field's name and v.
int Sound(long long v, long long low, long long high, long long repaired, const char* field, std::string& what) {
    if (v >= low && v <= high) return int(v);
    if (!what.empty()) what += ", ";
    what += field + std::string(" ") + std::to_string(v);
    return int(repaired);
}

// v held to [low, high]; `what` gets the field's name when v was outside.
int Hold(long long v, long long low, long long high, const char* field, std::string& what) {
    return Sound(v, low, high, std::clamp(v, low, high), field, what);
}

// Whether a stored layer id names a layer: a whole number from 0 to the largest int.
bool IsSoundLayerID(sqlite3_value* id) {
    return sqlite3_value_type(id) == SQLITE_INTEGER && sqlite3_value_int64(id) >= 0 &&
           sqlite3_value_int64(id) <= std::numeric_limits<int>::max();
}

}  // namespace

int CDatabase::CheckDrawingSchema() {
    // A file without any table is a new document; one with tables must hold a drawing's.
    const int tables = QueryInt(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'", {}, 0);
    if (tables < 0) {
        m_openError = std::string("the file cannot be read: ") + sqlite3_errmsg(m_db);
        return -1;
    }
    if (tables == 0) return 0;
    auto columnsOf = [this](const char* table) {
        std::vector<std::string> names;
        Statement st(m_db, "SELECT name FROM pragma_table_info(?)");
        if (!st.ok()) return names;
        sqlite3_bind_text(st.get(), 1, table, -1, SQLITE_STATIC);
        while (st.step() == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(st.get(), 0);
            if (name != nullptr) names.emplace_back(reinterpret_cast<const char*>(name));
        }
        return names;
    };
    std::vector<std::string> present[3];
    int found = 0;
    for (int i = 0; i < 3; ++i) {
        present[i] = columnsOf(kNeededTables[i].name);
        if (!present[i].empty()) ++found;
    }
    if (found == 0) {
        m_openError = "the file is a database but not a Pelorin drawing (it holds none of a drawing's tables)";
        return -1;
    }
    if (present[0].empty()) {
        m_openError = "the drawing is damaged: its table of cells (StrokesDataInfo) is missing";
        return -1;
    }
    for (int i = 0; i < 3; ++i) {
        if (present[i].empty()) continue;  // made by the opening (a log, or the layers of an older file)
        for (const char* column : kNeededTables[i].columns) {
            if (column == nullptr) break;
            if (std::find(present[i].begin(), present[i].end(), column) == present[i].end()) {
                m_openError = std::string("the drawing is damaged: its table ") + kNeededTables[i].name +
                              " has no column " + column;
                return -1;
            }
        }
    }
    return 0;
}

bool MakeLayerRowSound(qv_layer_info& row, std::string& what) {
    what.clear();
    if (row.layerType < kPaintLayerType || row.layerType > kMaskLayerType) {
        what = "type " + std::to_string(row.layerType);
        row.layerType = row.layerID >= kFirstMaskID ? kMaskLayerType : kPaintLayerType;
    }
    if (!std::isfinite(row.dOrder)) {
        if (!what.empty()) what += ", ";
        what += "order " + std::to_string(row.dOrder);
        row.dOrder = row.layerID;
    }
    // A repaired value never hides what the layer holds: shown, opaque, where it was painted.
    row.bVisible = Sound(row.bVisible, 0, 1, 1, "visible", what);
    row.nAlpha = Sound(row.nAlpha, 0, 255, 255, "opacity", what);
    row.bActive = Hold(row.bActive, 0, 1, "active", what);
    // Read only when not flagged deleted: any other value is shown.
    row.bDelete = Hold(row.bDelete, 0, 0, "deleted", what);
    const long long limit = kCanvasCoordinateLimit;
    row.nOffsetX = Sound(row.nOffsetX, -limit, limit, 0, "offset x", what);
    row.nOffsetY = Sound(row.nOffsetY, -limit, limit, 0, "offset y", what);
    row.nLeft = Hold(row.nLeft, -limit, limit, "limit left", what);
    row.nTop = Hold(row.nTop, -limit, limit, "limit top", what);
    row.nWidth = Hold(row.nWidth, 0, limit, "limit width", what);
    row.nHeight = Hold(row.nHeight, 0, limit, "limit height", what);
    return what.empty();
}

int CDatabase::RestoreMissingLayerRows(std::vector<std::pair<int, int>>& restored) {
    restored.clear();
    // The layer ids the cells name, one index probe each: the next is the smallest above the one
    // before, compared as stored, so that a damaged id (a fraction, a text, a number beyond int)
    // is passed like any other. Cells whose id is no layer's are noted as damage.
    std::vector<int> owners;
    {
        Statement first(m_db, "SELECT MIN(layerID) FROM StrokesDataInfo");
        Statement next(m_db, "SELECT MIN(layerID) FROM StrokesDataInfo WHERE layerID > ?");
        if (!first.ok() || !next.ok()) return -1;
        auto taken = [](Statement& st) -> sqlite3_value* {
            if (st.step() != SQLITE_ROW || sqlite3_column_type(st.get(), 0) == SQLITE_NULL) return nullptr;
            return sqlite3_value_dup(sqlite3_column_value(st.get(), 0));
        };
        for (sqlite3_value* id = taken(first); id != nullptr;) {
            if (IsSoundLayerID(id))
                owners.push_back(int(sqlite3_value_int64(id)));
            else
                NoteCellsWithoutLayer(id);
            sqlite3_reset(next.get());
            sqlite3_bind_value(next.get(), 1, id);
            sqlite3_value_free(id);
            id = taken(next);
        }
        NoteCellsWithoutLayer(nullptr);
    }
    double top = 0;
    bool haveMask = false;
    {
        Statement st(m_db, "SELECT MAX(dOrder) FROM Layer WHERE layerID < ?");
        if (st.ok()) {
            st.bindInt(1, kFirstMaskID);
            if (st.step() == SQLITE_ROW) top = sqlite3_column_double(st.get(), 0);
        }
        haveMask = QueryInt("SELECT count(*) FROM Layer WHERE layerID >= ?", {kFirstMaskID}, 0) > 0;
    }
    for (int id : owners) {
        qv_layer_info row;
        if (GetLayerRow(id, row) == 0) continue;
        const bool mask = id >= kFirstMaskID;
        if (mask && haveMask) continue;  // one mask at most: these cells stay unshown
        // A paint layer above the others (the mask above everything), shown, not active.
        row = qv_layer_info{id,
                            mask ? kMaskLayerType : kPaintLayerType,
                            mask ? double(id) : (top += 1.0),
                            1,
                            0,
                            0,
                            255,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0};
        if (UpdateOrCreateLayer(&row) != 0) continue;
        haveMask = haveMask || mask;
        const int cells = QueryInt(
            "SELECT count(*) FROM (SELECT 1 FROM StrokesDataInfo WHERE layerID = ? GROUP BY posX, posY)", {id}, 0);
        restored.emplace_back(id, std::max(cells, 0));
        std::fprintf(stderr, "kestrum: \"%s\": layer %d had cells but no row; it is made again from its cells\n",
                     m_fileName, id);
    }
    return 0;
}

void CDatabase::NoteCellsWithoutLayer(sqlite3_value* id) {
    Statement versions(m_db, id != nullptr ? "SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE layerID = ?"
                                           : "SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE layerID IS NULL");
    // A stroke number writes the cells of one layer: the version's layer is that of the other
    // cells of its stroke, when they name one.
    Statement owner(m_db,
                    "SELECT layerID FROM StrokesDataInfo WHERE StrokeID = ? AND typeof(layerID) = 'integer' AND "
                    "layerID BETWEEN 0 AND ? LIMIT 1");
    if (!versions.ok() || !owner.ok()) return;
    if (id != nullptr) sqlite3_bind_value(versions.get(), 1, id);
    int noted = 0;
    while (versions.step() == SQLITE_ROW) {
        const int stroke = sqlite3_column_int(versions.get(), 0);
        const int x = sqlite3_column_int(versions.get(), 1);
        const int y = sqlite3_column_int(versions.get(), 2);
        sqlite3_reset(owner.get());
        owner.bindInts({stroke, std::numeric_limits<int>::max()});
        const int layer = owner.step() == SQLITE_ROW ? sqlite3_column_int(owner.get(), 0) : -1;
        std::lock_guard<std::mutex> lk(m_damageMutex);
        if (!m_damagedVersions.insert({stroke, x, y}).second) continue;
        if (layer >= 0) ++m_damagedCellsByLayer[layer];
        ++m_untoldDamagedCells;
        ++m_cellsWithoutLayer;
        ++noted;
    }
    if (noted == 0) return;
    const unsigned char* text = id != nullptr ? sqlite3_value_text(id) : nullptr;
    std::fprintf(stderr, "kestrum: \"%s\": %d cell versions name layer %s, which is no layer id; they are left out\n",
                 m_fileName, noted, text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
}

int CDatabase::GetCellsWithoutLayer() {
    std::lock_guard<std::mutex> lk(m_damageMutex);
    return m_cellsWithoutLayer;
}

// ---- damaged cells --------------------------------------------------------------------------

void CDatabase::NoteDamagedCell(int stroke, int x, int y, size_t bytes, int layerID) {
    if (layerID < 0) {
        Statement st(m_db, "SELECT layerID FROM StrokesDataInfo WHERE StrokeID = ? AND posX = ? AND posY = ?");
        if (st.ok()) {
            st.bindInts({stroke, x, y});
            if (st.step() == SQLITE_ROW) layerID = sqlite3_column_int(st.get(), 0);
        }
    }
    std::lock_guard<std::mutex> lk(m_damageMutex);
    // Each damaged version is counted and said once, however often it is read.
    if (!m_damagedVersions.insert({stroke, x, y}).second) return;
    ++m_damagedCellsByLayer[layerID];
    ++m_untoldDamagedCells;
    std::fprintf(stderr, "kestrum: skipping damaged cell version (stroke %d, cell %d,%d of layer %d: %zu bytes)\n",
                 stroke, x, y, layerID, bytes);
}

int CDatabase::TakeUntoldDamagedCells() {
    std::lock_guard<std::mutex> lk(m_damageMutex);
    const int cells = m_untoldDamagedCells;
    m_untoldDamagedCells = 0;
    return cells;
}

int CDatabase::GetDamagedCellCount(int layerID) {
    std::lock_guard<std::mutex> lk(m_damageMutex);
    auto it = m_damagedCellsByLayer.find(layerID);
    return it == m_damagedCellsByLayer.end() ? 0 : it->second;
}
