// The store's indexes made again, or compared with their rows (see Indexes.h).
#include "kestrum/opening/Indexes.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestrum/common/Statement.h"
#include "kestrum/common/Names.h"
#include "kestrum/files/ObjectList.h"
#include "kestrum/files/Schema.h"

namespace kestrum_opening {

using kestrum_common::ColumnText;
using kestrum_common::SameName;
using kestrum_common::Statement;
using kestrum_files::FindStoreTable;
using kestrum_files::HasColumn;
using kestrum_files::kStoreIndexes;
using kestrum_files::kStoreTables;
using kestrum_files::ListedObject;
using kestrum_files::ObjectList;
using kestrum_files::QuotedName;
using kestrum_files::StoreIndex;
using kestrum_files::StoreTable;
using kestrum_files::TableShape;

namespace {

// The entries read at each end of an index when it is compared with its rows.
const int kEntriesAtEachEnd = 16;

// The indexes of table t in db (its key's too), each with its columns in order; a column that is
// an expression has an empty name.
struct IndexColumns {
    std::string name;
    std::vector<std::string> columns;
};
std::vector<IndexColumns> IndexesOf(sqlite3* db, const StoreTable& t) {
    std::vector<IndexColumns> indexes;
    {
        Statement st(db, "SELECT name FROM pragma_index_list(?)");
        if (!st.ok()) return indexes;
        sqlite3_bind_text(st.get(), 1, t.name, -1, SQLITE_STATIC);
        while (st.step() == SQLITE_ROW) indexes.push_back({ColumnText(st.get(), 0), {}});
    }
    for (IndexColumns& index : indexes) {
        // The order by seqno matters: EndMatchesRows sorts by these columns in turn, and only the
        // index's own order puts the entries of its ends first.
        Statement st(db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
        // The index stays in the list without columns. EndMatchesRows then builds an empty ORDER
        // BY, which SQLite refuses to prepare, so the index counts as not matching.
        if (!st.ok()) continue;
        sqlite3_bind_text(st.get(), 1, index.name.c_str(), -1, SQLITE_TRANSIENT);
        while (st.step() == SQLITE_ROW) index.columns.push_back(ColumnText(st.get(), 0));
    }
    return indexes;
}

bool HasColumns(sqlite3* db, const StoreIndex& index) {
    for (int i = 0; i < index.columnCount; ++i)
        if (!HasColumn(db, index.table, index.columns[i])) return false;
    return true;
}

// Compares types before values, since SQLite's column readers would convert: an integer 1 and a
// real 1.0 differ here. Two NULLs are equal, unlike in SQL. Text and blobs are compared byte by
// byte, whatever the column's collation.
bool SameValue(sqlite3_stmt* a, int i, sqlite3_stmt* b, int j) {
    const int type = sqlite3_column_type(a, i);
    if (type != sqlite3_column_type(b, j)) return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(a, i) == sqlite3_column_int64(b, j);
    case SQLITE_FLOAT:
        return sqlite3_column_double(a, i) == sqlite3_column_double(b, j);
    default: {
        const void* x = sqlite3_column_blob(a, i);
        const void* y = sqlite3_column_blob(b, j);
        const int n = sqlite3_column_bytes(a, i);
        // An empty value may come back as a null pointer, so memcmp is called only when there are
        // bytes.
        return n == sqlite3_column_bytes(b, j) && (n == 0 || std::memcmp(x, y, size_t(n)) == 0);
    }
    }
}

// Whether the entries at one end of the index are rows of the table as the index says.
bool EndMatchesRows(sqlite3* db, const StoreTable& t, const IndexColumns& index, bool descending) {
    // For columns a and b read descending, list becomes "a, b, " (rowid follows its last comma)
    // and order "a DESC, b DESC", quoting aside.
    std::string list, order;
    for (const std::string& c : index.columns) {
        if (c.empty()) return false;
        list += QuotedName(c) + ", ";
        order += (order.empty() ? "" : ", ") + QuotedName(c) + (descending ? " DESC" : "");
    }
    const std::string table = QuotedName(t.name);
    // INDEXED BY makes the prepare fail rather than let SQLite choose another way to the rows. The
    // index holds all that is selected, its columns and the row id, so the values come from its
    // entries and not from the table.
    Statement entries(db, ("SELECT " + list + "rowid FROM " + table + " INDEXED BY " + QuotedName(index.name) +
                           " ORDER BY " + order + " LIMIT " + std::to_string(kEntriesAtEachEnd))
                              .c_str());
    // The same columns from the table's own tree: NOT INDEXED still allows the lookup by row id.
    Statement row(db, ("SELECT " + list + "rowid FROM " + table + " NOT INDEXED WHERE rowid = ?").c_str());
    if (!entries.ok() || !row.ok()) return false;
    const int n = int(index.columns.size());
    int rc;
    while ((rc = entries.step()) == SQLITE_ROW) {
        // The row id comes after the n index columns, so at position n.
        if (sqlite3_column_type(entries.get(), n) != SQLITE_INTEGER) return false;
        sqlite3_reset(row.get());
        row.bindInt(1, sqlite3_column_int64(entries.get(), n));
        if (row.step() != SQLITE_ROW) return false;
        for (int i = 0; i < n; ++i)
            if (!SameValue(entries.get(), i, row.get(), i)) return false;
    }
    // An error while stepping ends the loop too, and counts as a mismatch.
    return rc == SQLITE_DONE;
}

}  // namespace

int MakeStoreIndexesAgain(sqlite3* db) {
    std::vector<std::string> drops;
    {
        // The names are gathered before the first drop changes the schema being listed. SQLite
        // refuses to drop the index behind a PRIMARY KEY or UNIQUE constraint, and such a refusal
        // would end the whole function below.
        const ObjectList listed(db);
        if (!listed.Read()) return sqlite3_errcode(db);
        for (const ListedObject& entry : listed.Entries())
            if (entry.defined && SameName(entry.type, "index") && FindStoreTable(entry.table) != nullptr)
                drops.push_back("DROP INDEX " + QuotedName(entry.name));
    }
    for (const std::string& sql : drops) {
        // No transaction is begun here: after a failure the drops already made stand, unless the
        // caller has one open to roll back.
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    // What is left are the indexes of the tables' keys.
    for (const StoreTable* t : kStoreTables) {
        if (ShapeOf(db, *t) == TableShape::Absent) continue;
        // Done before the store's own indexes are created, so that those are not built twice.
        const int rc = sqlite3_exec(db, ("REINDEX " + QuotedName(t->name)).c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    for (const StoreIndex& index : kStoreIndexes) {
        if (!HasColumns(db, index)) continue;
        const int rc = sqlite3_exec(db, index.create, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

bool StoreIndexesMatchRows(sqlite3* db) {
    // Each index is read from both ends, 16 entries at a time: one of 20 entries is covered whole,
    // with 12 read twice, while one of 100 leaves its middle 68 unread.
    for (const StoreTable* t : kStoreTables)
        for (const IndexColumns& index : IndexesOf(db, *t))
            if (!EndMatchesRows(db, *t, index, false) || !EndMatchesRows(db, *t, index, true)) return false;
    return true;
}

}  // namespace kestrum_opening
