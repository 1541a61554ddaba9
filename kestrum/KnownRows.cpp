// What the store knows its file holds (see KnownRows.h).
#include "kestrum/KnownRows.h"

#include <sqlite3.h>

#include "kestrum/DatabaseInternal.h"
#include "kestrum/DatabaseUnwritten.h"
#include "kestrum/opening/Names.h"
#include "kestrum/opening/ObjectList.h"
#include "kestrum/opening/Schema.h"

namespace kestrum_store {

namespace {

// The tables every drawing has, whose columns are known.
const kestrum_opening::StoreTable* const kKnownTables[] = {
    &kestrum_opening::kLayerTable, &kestrum_opening::kStrokesTable, &kestrum_opening::kEventsTable};

// A value as text that tells its type apart ("i12", "tabc", "n").
std::string Typed(sqlite3_stmt* st, int column) {
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL:
        return "n";
    case SQLITE_INTEGER:
        return "i" + std::to_string(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT:
        return "f" + ColumnText(st, column);
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, column));
        return "b" + std::string(bytes != nullptr ? bytes : "", size_t(sqlite3_column_bytes(st, column)));
    }
    default:
        return "t" + ColumnText(st, column);
    }
}

}  // namespace

bool KnownRows::ReadCells(sqlite3* db, std::map<int, long long>& cells) {
    Statement st(db, "SELECT StrokeID, count(*) FROM StrokesDataInfo GROUP BY StrokeID");
    if (!st.ok()) return false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) cells[sqlite3_column_int(st.get(), 0)] = sqlite3_column_int64(st.get(), 1);
    return rc == SQLITE_DONE;
}

bool KnownRows::ReadEvents(sqlite3* db, std::set<long long>& events) {
    Statement st(db, "SELECT EventIndex FROM EventDataInfo");
    if (!st.ok()) return false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) events.insert(sqlite3_column_int64(st.get(), 0));
    return rc == SQLITE_DONE;
}

bool KnownRows::ReadLayers(sqlite3* db, std::vector<std::string>& layers) {
    // The store's columns alone: a column another program added holds nothing the store wrote.
    // (the table's columns read once: a layer row is settled at each commit that wrote one)
    const std::vector<std::string> present = kestrum_opening::ColumnNames(db, kestrum_opening::kLayerTable.name);
    std::string columns;
    for (int i = 0; i < kestrum_opening::kLayerTable.columnCount; ++i) {
        const char* column = kestrum_opening::kLayerTable.columns[i].name;
        for (const std::string& p : present)
            if (kestrum_opening::SameName(p, column)) {
                columns += (columns.empty() ? "" : ", ") + kestrum_opening::QuotedName(column);
                break;
            }
    }
    if (columns.empty()) return false;
    Statement st(db, ("SELECT " + columns + " FROM Layer ORDER BY layerID").c_str());
    if (!st.ok()) return false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st.get()); ++i) {
            const std::string value = Typed(st.get(), i);
            row += std::to_string(value.size()) + ":" + value;
        }
        layers.push_back(row);
    }
    return rc == SQLITE_DONE;
}

bool KnownRows::ReadColumns(sqlite3* db, std::vector<std::vector<std::string>>& columns) {
    columns.clear();
    for (const kestrum_opening::StoreTable* t : kKnownTables) {
        columns.push_back(kestrum_opening::ColumnNames(db, t->name));
        if (columns.back().empty()) return false;
    }
    return true;
}

bool KnownRows::ReadAll(sqlite3* db) {
    Snapshot s;
    s.known =
        ReadColumns(db, s.columns) && ReadCells(db, s.cells) && ReadEvents(db, s.events) && ReadLayers(db, s.layers);
    m_known = std::move(s);
    RolledBack();
    return m_known.known;
}

void KnownRows::Wrote(const DirectWrite& write) {
    switch (write.kind) {
    case DirectWrite::Kind::LayerRow:
    case DirectWrite::Kind::DeleteFlag:
        m_touchedLayers = true;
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
    m_next.known = m_known.known;
    if (!m_next.known) return;
    if (m_touchedAll) {
        m_next.known = ReadColumns(db, m_next.columns) && ReadCells(db, m_next.cells) &&
                       ReadEvents(db, m_next.events) && ReadLayers(db, m_next.layers);
        return;
    }
    // Only what the transaction touched: the counts of its strokes, its events, the layers.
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
    if (m_touchedLayers && !ReadLayers(db, m_next.layers)) m_next.known = false;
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
            m_known.events.insert(m_touchedEvents.begin(), m_touchedEvents.end());
            if (m_touchedLayers) m_known.layers = std::move(m_next.layers);
        }
    } else if (!m_touchedStrokes.empty() || !m_touchedEvents.empty() || m_touchedLayers || m_touchedAll) {
        // Committed unread: what the file holds is no longer known.
        m_known.known = false;
    }
    RolledBack();
}

void KnownRows::RolledBack() {
    m_touchedStrokes.clear();
    m_touchedEvents.clear();
    m_touchedLayers = false;
    m_touchedAll = false;
    m_settled = false;
    m_next = Snapshot();
}

std::string KnownRows::Differs(sqlite3* db) const {
    if (!m_known.known) return "what the store wrote into it is not known";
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
    std::set<long long> events;
    if (!ReadEvents(db, events)) return "its history, which cannot be read";
    for (long long e : m_known.events)
        if (events.count(e) == 0) return "event " + std::to_string(e) + " of its history";
    if (events.size() != m_known.events.size()) return "only the store's history (it holds other events)";
    std::vector<std::string> layers;
    if (!ReadLayers(db, layers)) return "its layers, which cannot be read";
    if (layers != m_known.layers) return "its layers as the store wrote them";
    return std::string();
}

}  // namespace kestrum_store
