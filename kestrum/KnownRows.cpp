// What the store knows its file holds (see KnownRows.h).
#include "kestrum/KnownRows.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "kestrum/DatabaseInternal.h"
#include "kestrum/DatabaseUnwritten.h"
#include "kestrum/opening/Definition.h"
#include "kestrum/opening/Names.h"
#include "kestrum/opening/ObjectList.h"
#include "kestrum/opening/Schema.h"

namespace kestrum_store {

namespace {

// The tables every drawing has, whose columns are known.
const kestrum_opening::StoreTable* const kKnownTables[] = {
    &kestrum_opening::kLayerTable, &kestrum_opening::kStrokesTable, &kestrum_opening::kEventsTable};

// Appends a value to out in a form that tells its type and every byte apart: a type letter, then
// an integer's or a real's eight bytes, or a text's or a blob's length and bytes.
void AppendTyped(sqlite3_value* v, std::string& out) {
    // The letter and the eight bytes or the length, appended as one.
    char head[1 + 8];
    const auto headWith = [&head](char letter, const void* bytes, size_t n) {
        head[0] = letter;
        std::memcpy(head + 1, bytes, n);
        return 1 + n;
    };
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        out += 'n';
        break;
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        out.append(head, headWith('i', &i, sizeof i));
        break;
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        out.append(head, headWith('f', &d, sizeof d));
        break;
    }
    default: {
        const bool blob = sqlite3_value_type(v) == SQLITE_BLOB;
        const void* bytes = blob ? sqlite3_value_blob(v) : static_cast<const void*>(sqlite3_value_text(v));
        const uint32_t n = uint32_t(sqlite3_value_bytes(v));
        out.append(head, headWith(blob ? 'b' : 't', &n, sizeof n));
        if (bytes != nullptr) out.append(static_cast<const char*>(bytes), n);
        break;
    }
    }
}

// The layer table's store columns that db's table has, quoted and in the table's order, and how
// many they are.
std::string LayerColumns(sqlite3* db, int& count) {
    const std::vector<std::string> present = kestrum_opening::ColumnNames(db, kestrum_opening::kLayerTable.name);
    std::string columns;
    count = 0;
    for (int i = 0; i < kestrum_opening::kLayerTable.columnCount; ++i) {
        const char* column = kestrum_opening::kLayerTable.columns[i].name;
        for (const std::string& p : present)
            if (kestrum_opening::SameName(p, column)) {
                columns += (columns.empty() ? "" : ", ") + kestrum_opening::QuotedName(column);
                ++count;
                break;
            }
    }
    return columns;
}

// Whether db's events table keeps its rows by their index: the indexes are then its rows' ids,
// whole numbers each held once.
bool IndexesAreRowIds(sqlite3* db) {
    const kestrum_opening::ObjectList list(db);
    const kestrum_opening::ListedObject* table = list.Find("table", kestrum_opening::kEventsTable.name);
    kestrum_opening::DeclaredTable declared;
    if (table == nullptr ||
        !kestrum_opening::ReadTableDefinition(kestrum_opening::DefinitionOf(db, *table), declared) ||
        declared.withoutRowid || declared.virtualTable)
        return false;
    for (const kestrum_opening::DeclaredColumn& column : declared.columns)
        if (kestrum_opening::SameName(column.name, "EventIndex")) return column.rowidAlias;
    return false;
}

}  // namespace

bool KnownRows::ReadCells(sqlite3* db, std::map<int, long long>& cells) {
    Statement st(db, "SELECT StrokeID, count(*) FROM StrokesDataInfo GROUP BY StrokeID");
    if (!st.ok()) return false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) cells[sqlite3_column_int(st.get(), 0)] = sqlite3_column_int64(st.get(), 1);
    return rc == SQLITE_DONE;
}

bool KnownRows::ReadEvents(sqlite3* db, IndexRuns& events, bool fromItsEnds) {
    if (fromItsEnds && IndexesAreRowIds(db)) {
        // Indexes held once each: when their count is the span from the least to the greatest, they
        // are every index of the span. SQLite counts the entries of the table's pages and finds its
        // first and last, no row being decoded (a drawing's history is one such span, however long).
        const auto one = [db](const char* sql, sqlite3_int64& value) {
            Statement st(db, sql);
            if (!st.ok() || st.step() != SQLITE_ROW || sqlite3_column_type(st.get(), 0) != SQLITE_INTEGER) return false;
            value = sqlite3_column_int64(st.get(), 0);
            return true;
        };
        sqlite3_int64 count = -1, least = 0, greatest = 0;
        if (one("SELECT count(*) FROM EventDataInfo", count) && count == 0) {
            events = IndexRuns();
            return true;
        }
        if (count > 0 && one("SELECT min(EventIndex) FROM EventDataInfo", least) &&
            one("SELECT max(EventIndex) FROM EventDataInfo", greatest) && least <= greatest &&
            static_cast<unsigned long long>(greatest) - static_cast<unsigned long long>(least) ==
                static_cast<unsigned long long>(count - 1)) {
            events = IndexRuns::Range(least, greatest);
            return true;
        }
    }
    Statement st(db, "SELECT EventIndex FROM EventDataInfo");
    if (!st.ok()) return false;
    std::vector<long long> indexes;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) indexes.push_back(sqlite3_column_int64(st.get(), 0));
    if (rc != SQLITE_DONE) return false;
    events = IndexRuns::Of(std::move(indexes));
    return true;
}

void KnownRows::AddLayerRow(const RowValues& values, LayerRows& rows) {
    LayerRow row;
    if (values.count() > 0) row.id = sqlite3_value_int64(values[0]);
    row.values.reserve(size_t(values.count()) * 9);
    for (int i = 0; i < values.count(); ++i) AppendTyped(values[i], row.values);
    rows.push_back(std::move(row));
}

bool KnownRows::ReadLayers(sqlite3* db, LayerRows& layers, const long long* where) {
    // The store's columns alone: a column another program added holds nothing the store wrote.
    int count = 0;
    const std::string columns = LayerColumns(db, count);
    if (columns.empty()) return false;
    const std::string sql =
        "SELECT " + columns + " FROM Layer" + (where != nullptr ? " WHERE layerID = ?" : " ORDER BY layerID");
    Statement st(db, sql.c_str());
    if (!st.ok()) return false;
    if (where != nullptr) st.bindInt(1, *where);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) AddLayerRow(RowValues(st.get()), layers);
    return rc == SQLITE_DONE;
}

bool KnownRows::Keyed(const LayerRows& layers) {
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].values.empty() || layers[i].values[0] != 'i') return false;
        if (i > 0 && layers[i - 1].id >= layers[i].id) return false;
    }
    return true;
}

long long KnownRows::DataVersion(sqlite3* db) {
    Statement st(db, "PRAGMA data_version");
    return st.ok() && st.step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
}

bool KnownRows::ReadColumns(sqlite3* db, std::vector<std::vector<std::string>>& columns) {
    columns.clear();
    for (const kestrum_opening::StoreTable* t : kKnownTables) {
        columns.push_back(kestrum_opening::ColumnNames(db, t->name));
        if (columns.back().empty()) return false;
    }
    return true;
}

bool KnownRows::ReadAll(sqlite3* db, bool layersLater) {
    Snapshot s;
    const OneState together(db);
    m_versionRead = together.ok() ? DataVersion(db) : -1;
    s.known = m_versionRead >= 0 && ReadColumns(db, s.columns) && ReadCells(db, s.cells) &&
              ReadEvents(db, s.events, true) && (layersLater || ReadLayers(db, s.layers));
    s.layersPending = layersLater;
    s.layersKeyed = Keyed(s.layers);
    m_known = std::move(s);
    RolledBack();
    return m_known.known;
}

void KnownRows::TakeLayers(sqlite3* db, LayerRows&& rows) {
    if (!LayersPending()) return;
    // Rows of every store column, as ReadLayers reads them; else they are read at the next commit.
    int count = 0;
    LayerColumns(db, count);
    if (count != kestrum_opening::kLayerTable.columnCount) return;
    if (DataVersion(db) != m_versionRead) {
        // Another program committed since the open: the file the rows were read from is no longer
        // known to be what the store saw.
        m_known.known = false;
        return;
    }
    m_known.layers = std::move(rows);
    m_known.layersKeyed = Keyed(m_known.layers);
    m_known.layersPending = false;
}

void KnownRows::Wrote(const DirectWrite& write) {
    switch (write.kind) {
    case DirectWrite::Kind::LayerRow:
    case DirectWrite::Kind::DeleteFlag:
        m_touchedLayers.insert(write.row.layerID);
        break;
    case DirectWrite::Kind::HistoryPosition:
        break;
    case DirectWrite::Kind::Statement:
        m_touchedAll = true;
        break;
    }
}

void KnownRows::Settle(sqlite3* db) {
    m_settled = true;
    m_next = Snapshot();
    m_nextLayerRows.clear();
    m_nextLayersWhole = false;
    m_next.known = m_known.known;
    if (!m_next.known) return;
    if (m_touchedAll) {
        m_next.known = ReadColumns(db, m_next.columns) && ReadCells(db, m_next.cells) &&
                       ReadEvents(db, m_next.events, true) && ReadLayers(db, m_next.layers);
        m_next.layersKeyed = Keyed(m_next.layers);
        return;
    }
    // Only what the transaction touched: the counts of its strokes, its events, its layers' rows.
    Statement count(db, "SELECT count(*) FROM StrokesDataInfo WHERE StrokeID = ?");
    for (int stroke : m_touchedStrokes) {
        if (!count.ok()) break;
        count.bindInt(1, stroke);
        const bool read = count.step() == SQLITE_ROW;
        m_next.cells[stroke] = read ? sqlite3_column_int64(count.get(), 0) : -1;
        sqlite3_reset(count.get());
        if (!read) m_next.known = false;
    }
    if (!count.ok() && !m_touchedStrokes.empty()) m_next.known = false;
    if (m_known.layersPending || (!m_touchedLayers.empty() && !m_known.layersKeyed)) {
        // Layer rows not yet read, or rows that cannot be read one by one: all of them.
        m_nextLayersWhole = true;
        if (!ReadLayers(db, m_next.layers)) m_next.known = false;
        return;
    }
    for (long long layer : m_touchedLayers)
        if (!ReadLayers(db, m_nextLayerRows[layer], &layer)) m_next.known = false;
}

void KnownRows::Committed() {
    if (m_settled) {
        if (m_touchedAll || !m_next.known) {
            m_known = std::move(m_next);
        } else {
            for (const auto& c : m_next.cells) {
                if (c.second == 0)
                    m_known.cells.erase(c.first);
                else
                    m_known.cells[c.first] = c.second;
            }
            m_known.events.Add(IndexRuns::Of(std::vector<long long>(m_touchedEvents.begin(), m_touchedEvents.end())));
            if (m_nextLayersWhole) {
                m_known.layers = std::move(m_next.layers);
                m_known.layersKeyed = Keyed(m_known.layers);
                m_known.layersPending = false;
            }
            for (auto& written : m_nextLayerRows) {
                // The layer's rows in key order replaced by what the commit left of them.
                LayerRows& layers = m_known.layers;
                const auto byID = [](const LayerRow& row, long long id) { return row.id < id; };
                auto first = std::lower_bound(layers.begin(), layers.end(), written.first, byID);
                auto last = first;
                while (last != layers.end() && last->id == written.first) ++last;
                first = layers.erase(first, last);
                layers.insert(first, std::make_move_iterator(written.second.begin()),
                              std::make_move_iterator(written.second.end()));
            }
            if (!m_nextLayerRows.empty()) m_known.layersKeyed = Keyed(m_known.layers);
        }
    } else if (!m_touchedStrokes.empty() || !m_touchedEvents.empty() || !m_touchedLayers.empty() || m_touchedAll) {
        // Committed unread: what the file holds is no longer known.
        m_known.known = false;
    }
    RolledBack();
}

void KnownRows::RolledBack() {
    m_touchedStrokes.clear();
    m_touchedEvents.clear();
    m_touchedLayers.clear();
    m_touchedAll = false;
    m_settled = false;
    m_next = Snapshot();
    m_nextLayerRows.clear();
    m_nextLayersWhole = false;
}

std::string KnownRows::Differs(sqlite3* db) const {
    if (!m_known.known || m_known.layersPending) return "what the store wrote into it is not known";
    // Every column the store's rows were in, under its name.
    for (size_t i = 0; i < m_known.columns.size(); ++i) {
        const std::vector<std::string> now = kestrum_opening::ColumnNames(db, kKnownTables[i]->name);
        if (now.empty()) return std::string("its table ") + kKnownTables[i]->name + ", which cannot be read";
        for (const std::string& column : m_known.columns[i]) {
            bool found = false;
            for (const std::string& c : now) found = found || c == column;
            if (!found) return std::string("the column ") + column + " of its table " + kKnownTables[i]->name;
        }
    }
    std::map<int, long long> cells;
    if (!ReadCells(db, cells)) return "its cells, which cannot be read";
    for (const auto& c : m_known.cells) {
        auto it = cells.find(c.first);
        if (it == cells.end() || it->second != c.second) return "the cells of stroke " + std::to_string(c.first);
    }
    for (const auto& c : cells)
        if (m_known.cells.count(c.first) == 0)
            return "only the store's cells (it holds cells of stroke " + std::to_string(c.first) + ")";
    IndexRuns events;
    if (!ReadEvents(db, events, false)) return "its history, which cannot be read";
    long long lacked = 0;
    if (m_known.events.FirstLackedBy(events, lacked)) return "event " + std::to_string(lacked) + " of its history";
    if (events != m_known.events) return "only the store's history (it holds other events)";
    LayerRows layers;
    if (!ReadLayers(db, layers)) return "its layers, which cannot be read";
    if (layers != m_known.layers) return "its layers as the store wrote them";
    return std::string();
}

}  // namespace kestrum_store
