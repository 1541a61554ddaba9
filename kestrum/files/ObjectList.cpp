// A file's list of objects and its tables' columns, read whole and compared by the one rule of
// names (ObjectList.h).
#include "kestrum/files/ObjectList.h"

#include "kestrum/common/Statement.h"
#include "kestrum/common/Names.h"

namespace kestrum_files {

using kestrum_common::ColumnText;
using kestrum_common::SameName;
using kestrum_common::Statement;

namespace {

void BindName(sqlite3_stmt* st, int index, std::string_view name) {
    // The length is passed, so a NUL byte inside the name doesn't end it; SQLITE_TRANSIENT has
    // SQLite copy the bytes, so the view need not outlive this call.
    sqlite3_bind_text(st, index, name.data(), int(name.size()), SQLITE_TRANSIENT);
}

}  // namespace

ObjectList::ObjectList(sqlite3* db) {
    // The definition's text stays unread here, only whether there is one; DefinitionOf fetches it
    // later by the rowid kept.
    Statement st(db, "SELECT rowid, type, name, tbl_name, sql IS NOT NULL FROM sqlite_master");
    if (!st.ok()) return;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        m_entries.push_back(ListedObject{sqlite3_column_int64(st.get(), 0), ColumnText(st.get(), 1),
                                         ColumnText(st.get(), 2), ColumnText(st.get(), 3),
                                         sqlite3_column_int(st.get(), 4) != 0});
    // Any end but SQLITE_DONE is an error partway: the entries read so far stay in the list, but
    // Read() answers false.
    m_read = rc == SQLITE_DONE;
}

// The type counts too, since a trigger may bear the name of a table. The pointer leads into
// m_entries and lasts no longer than the list.
const ListedObject* ObjectList::Find(std::string_view type, std::string_view name) const& {
    for (const ListedObject& entry : m_entries)
        if (SameName(entry.type, type) && SameName(entry.name, name)) return &entry;
    return nullptr;
}

bool ObjectList::Names(std::string_view name) const {
    for (const ListedObject& entry : m_entries)
        if (SameName(entry.name, name)) return true;
    return false;
}

std::vector<const ListedObject*> ObjectList::DefinedOn(std::string_view type, std::string_view table) const& {
    std::vector<const ListedObject*> found;
    for (const ListedObject& entry : m_entries)
        if (entry.defined && SameName(entry.type, type) && SameName(entry.table, table)) found.push_back(&entry);
    return found;
}

// Looked up by rowid, so no name is compared in SQL; db must be the one the entry was listed from.
std::string DefinitionOf(sqlite3* db, const ListedObject& entry) {
    Statement st(db, "SELECT sql FROM sqlite_master WHERE rowid = ?");
    if (!st.ok()) return std::string();
    st.bindInt(1, entry.rowid);
    return st.step() == SQLITE_ROW ? ColumnText(st.get(), 0) : std::string();
}

std::vector<std::string> ColumnNames(sqlite3* db, std::string_view table) {
    std::vector<std::string> names;
    Statement st(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    if (!st.ok()) return names;
    BindName(st.get(), 1, table);
    while (st.step() == SQLITE_ROW) names.push_back(ColumnText(st.get(), 0));
    return names;
}

// False also when the table is missing or its columns cannot be read.
bool HasColumn(sqlite3* db, std::string_view table, std::string_view column) {
    for (const std::string& name : ColumnNames(db, table))
        if (SameName(name, column)) return true;
    return false;
}

}  // namespace kestrum_files
