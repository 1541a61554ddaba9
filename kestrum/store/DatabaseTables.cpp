// What the store finds wrong with a document, so that damage is refused or said, never shown as
// another picture: the tables a drawing needs (a database that is not a drawing is refused, a
// table of the store that is missing or of another shape is made again), layer rows gone while
// their cells stay (made again from the cells), layer rows whose numbers are out of range (read as
// sound ones that hide nothing), and damaged cell versions met while reading, counted for the
// canvas to tell its host.
#include "kestrum/store/Database.h"

#include "kestrum/common/CanvasLimits.h"
#include "kestrum/store/DatabaseInternal.h"
#include "kestrum/common/Names.h"
#include "kestrum/files/ObjectList.h"
#include "kestrum/files/Schema.h"
#include "kestrum/kestrum.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using kestrum_common::Statement;
using kestrum_files::QuotedName;
using kestrum_files::StoreTable;

namespace {

// The layer types a row may hold (paint 0 to mask 3).
const int kPaintLayerType = 0;
const int kMaskLayerType = 3;

// v when it lies in [low, high]; otherwise `repaired`, and `what` gets the field's name and v.
int Sound(long long v, long long low, long long high, long long repaired, const char* field, std::string& what) {
    if (v >= low && v <= high) return int(v);
    if (!what.empty()) what += ", ";
    what += field + std::string(" ") +
            (v == std::numeric_limits<int>::min() ? "not a whole number of the int range" : std::to_string(v));
    return int(repaired);
}

// v held to [low, high]; `what` gets the field's name when v was outside.
int Hold(long long v, long long low, long long high, const char* field, std::string& what) {
    return Sound(v, low, high, std::clamp(v, low, high), field, what);
}

}  // namespace

void CDatabase::NoteDamagedTable(const StoreTable& table, const std::string& what) {
    const char* holds = "its layers";
    if (&table == &kestrum_files::kHistoryPositionTable) {
        m_historyPositionDamaged = true;
        holds = "its history position";
    } else if (&table == &kestrum_files::kEventsTable) {
        m_openingDamage |= ZPD_DAMAGE_HISTORY;
        holds = "its history";
    } else {
        m_openingDamage |= ZPD_DAMAGE_TABLES;
        if (&table == &kestrum_files::kStrokesTable) holds = "its cells";
    }
    std::fprintf(stderr, "kestrum: \"%s\": the table of %s, %s, %s\n", kestrum_common::SayablePath(m_fileName).c_str(),
                 holds, table.name, what.c_str());
}

int CDatabase::RepairStoreTables() {
    // A file without any table is a new document; one with tables must hold a drawing's.
    const kestrum_files::ObjectList listed(m_db);
    if (!listed.Read()) {
        m_openError = std::string("the file cannot be read: ") + sqlite3_errmsg(m_db);
        return -1;
    }
    int tables = 0;
    for (const kestrum_files::ListedObject& entry : listed.Entries())
        if (kestrum_common::SameName(entry.type, "table") && !kestrum_common::NameBeginsWith(entry.name, "sqlite_"))
            ++tables;
    int present = 0, replaced = 0;
    for (const StoreTable* t :
         {&kestrum_files::kLayerTable, &kestrum_files::kStrokesTable, &kestrum_files::kEventsTable}) {
        if (kestrum_files::ShapeOf(m_db, *t) != kestrum_files::TableShape::Absent) ++present;
        if (m_checkFindings.LeftOutNamed(t->name)) ++replaced;
    }
    if (present == 0 && replaced > 0) {
        m_openError = "the drawing is damaged beyond reading (none of its tables is left)";
        return -1;
    }
    if (tables == 0) return 0;
    if (present == 0) {
        m_openError = "the file is a database but not a Pelorin drawing (it holds none of a drawing's tables)";
        return -1;
    }
    for (const StoreTable* t : kestrum_files::kStoreTables) {
        std::string why;
        const kestrum_files::TableShape shape = kestrum_files::ShapeOf(m_db, *t, &why);
        if (shape == kestrum_files::TableShape::Absent) {
            // Made again by the opening; what took its name was left out of the copy.
            if (m_checkFindings.LeftOutNamed(t->name))
                NoteDamagedTable(*t, "was replaced by another object; it is made again");
            continue;
        }
        if (shape == kestrum_files::TableShape::Store) continue;
        // A table with a generated column is never set aside and kept: every read of its rows
        // would run the expression. (The opening check makes such a drawing again from its rows,
        // without it; one that reaches the store otherwise is not opened.)
        if (!kestrum_files::GeneratedColumns(m_db, t->name).empty()) {
            m_openError = std::string("the drawing's table ") + t->name +
                          " holds a generated column, which Pelorin never makes: it is not opened as it stands";
            return -1;
        }
        // Set aside under a name of its own, its indexes dropped (their names are the store's),
        // and made again as the store makes it with the rows it can take: those whose key is of
        // the key's type.
        // (its entry in the list as the list stands now, after the tables set aside before it)
        const kestrum_files::ObjectList now(m_db);
        const kestrum_files::ListedObject* entry = now.Find("table", t->name);
        if (entry == nullptr) {
            m_openError = std::string("the drawing's table ") + t->name + " cannot be read";
            return -1;
        }
        const std::string name = entry->name;
        const std::string aside = FreeAsideName(t->name);
        std::vector<std::string> indexes;
        for (const kestrum_files::ListedObject* index : now.DefinedOn("index", name)) indexes.push_back(index->name);
        // Its columns by name, or by place when only their names were damaged.
        std::vector<std::string> byPlace;
        const std::vector<std::string> declared = kestrum_files::ColumnNames(m_db, name);
        std::string columns, taken;
        std::string key = t->columns[0].name;  // the key's column in the table set aside
        if (kestrum_files::StoreNamesByPlace(*t, declared, byPlace)) {
            key = declared[0];
            for (size_t i = 0; i < byPlace.size(); ++i) {
                columns += (columns.empty() ? "" : ", ") + QuotedName(byPlace[i]);
                taken += (taken.empty() ? "" : ", ") + QuotedName(declared[i]);
            }
        } else {
            for (int i = 0; i < t->columnCount; ++i)
                if (ColumnExisted(name, t->columns[i].name))
                    columns += (columns.empty() ? "" : ", ") + QuotedName(t->columns[i].name);
            taken = columns;
        }
        std::vector<std::string> steps = {"ALTER TABLE " + QuotedName(name) + " RENAME TO " + QuotedName(aside)};
        for (const std::string& index : indexes) steps.push_back("DROP INDEX " + QuotedName(index));
        steps.push_back(t->create);
        if (!columns.empty()) {
            std::string insert = "INSERT OR IGNORE INTO " + QuotedName(t->name) + "(" + columns + ") SELECT " + taken +
                                 " FROM " + QuotedName(aside);
            if (t->keyColumns == 1) insert += " WHERE typeof(" + QuotedName(key) + ") = 'integer'";
            steps.push_back(insert);
        }
        for (const std::string& sql : steps) {
            if (aside.empty() || Exec(sql.c_str()) != SQLITE_OK) {
                m_openError = std::string("the drawing's table ") + t->name +
                              " cannot be made again: " + (aside.empty() ? "no name is free" : sqlite3_errmsg(m_db));
                return -1;
            }
        }
        // Read by place, every column it has is taken: when every row was too, nothing is left
        // in the table set aside.
        if (!byPlace.empty() &&
            QueryInt(("SELECT count(*) FROM " + QuotedName(aside)).c_str(), {}, -1) ==
                QueryInt(("SELECT count(*) FROM " + QuotedName(t->name)).c_str(), {}, -2) &&
            Exec(("DROP TABLE " + QuotedName(aside)).c_str()) == SQLITE_OK) {
            NoteDamagedTable(*t, "was not as Pelorin makes it (" + why + "); it is made again with all its rows");
            continue;
        }
        NoteDamagedTable(*t, "was not as Pelorin makes it (" + why + "); it is kept as " + aside +
                                 " and made again with the rows it could take");
    }
    return 0;
}

bool IsOpeningLayerID(long long id, int layerType) {
    return (id >= 0 && id < FIRST_MASK_LAYER_ID) ||
           (id >= FIRST_MASK_LAYER_ID && id <= STORED_NUMBER_LIMIT && layerType == kMaskLayerType);
}

int SoundLayerType(long long id, int layerType) {
    if (id >= FIRST_MASK_LAYER_ID) return kMaskLayerType;
    return layerType >= kPaintLayerType && layerType < kMaskLayerType ? layerType : kPaintLayerType;
}

bool MakeLayerRowSound(qv_layer_info& row, std::string& what) {
    what.clear();
    if (SoundLayerType(row.layerID, row.layerType) != row.layerType) {
        what = "type " + std::to_string(row.layerType);
        row.layerType = SoundLayerType(row.layerID, row.layerType);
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
    // The combination method is kept as stored; only what is no whole number is damage.
    row.nMethod =
        Sound(row.nMethod, std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max(), 0, "method", what);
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

int CDatabase::LayersWithoutRows(std::vector<int>& layers) {
    layers.clear();
    // The layer ids the cells name (all sound: the opening set the others aside), one index probe
    // each.
    Statement next(m_db, "SELECT MIN(layerID) FROM StrokesDataInfo WHERE layerID > ?");
    if (!next.ok()) return -1;
    for (long long after = -1;;) {
        sqlite3_reset(next.get());
        next.bindInt(1, after);
        if (next.step() != SQLITE_ROW || sqlite3_column_type(next.get(), 0) != SQLITE_INTEGER) break;
        after = sqlite3_column_int64(next.get(), 0);
        // A layer that opens, or one deleted (undo brings it back), keeps its cells; one whose row
        // is gone or is left out of the opening (its id is none a drawing gives) needs it again.
        qv_layer_info row;
        if (GetLayerRow(int(after), row) == 0 && (row.bDelete == 1 || IsOpeningLayerID(int(after), row.layerType)))
            continue;
        layers.push_back(int(after));
    }
    return 0;
}

int CDatabase::RestoreMissingLayerRows(std::vector<int>& restored) {
    restored.clear();
    std::vector<int> owners;
    if (LayersWithoutRows(owners) != 0) return -1;
    double top = 0;
    {
        Statement st(m_db, "SELECT MAX(dOrder) FROM Layer WHERE layerID < ? AND typeof(dOrder) IN ('integer', 'real')");
        if (st.ok()) {
            st.bindInt(1, FIRST_MASK_LAYER_ID);
            if (st.step() == SQLITE_ROW) top = sqlite3_column_double(st.get(), 0);
        }
    }
    for (int id : owners) {
        int shownAs = id;
        if (id >= FIRST_MASK_LAYER_ID) {
            // Shown as a paint layer, which takes an ordinary id.
            shownAs = GetMaxLayerID(false) + 1;
            if (shownAs <= 0 || shownAs >= FIRST_MASK_LAYER_ID ||
                ExecWrite("UPDATE StrokesDataInfo SET layerID = ? WHERE layerID = ?", {shownAs, id}) != 0)
                continue;
        }
        // A paint layer above the others, shown, not active.
        qv_layer_info row{shownAs, kPaintLayerType, top += 1.0, 1, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
        if (UpdateOrCreateLayer(&row) != 0) continue;
        restored.push_back(shownAs);
        const std::string path = kestrum_common::SayablePath(m_fileName);
        if (shownAs != id)
            m_saidOfDamage.Say("layers made again from their cells",
                               "kestrum: \"%s\": layer %d had cells but no row; it is made again from its cells as "
                               "paint layer %d",
                               path.c_str(), id, shownAs);
        else
            m_saidOfDamage.Say("layers made again from their cells",
                               "kestrum: \"%s\": layer %d had cells but no row; it is made again from its cells",
                               path.c_str(), id);
    }
    SayRestOfDamage();
    return 0;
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
    m_saidOfDamage.Say("damaged cell versions skipped",
                       "kestrum: skipping damaged cell version (stroke %d, cell %d,%d of layer %d: %zu bytes)", stroke,
                       x, y, layerID, bytes);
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
