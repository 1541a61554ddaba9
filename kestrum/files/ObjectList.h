// The list of a file's objects (its schema table: tables, indexes, triggers, views) and the
// columns of its tables, looked up by the one rule of names (Names.h). SQL compares names by
// other rules: "=" keeps letter case, COLLATE NOCASE and LIKE stop at a NUL byte. So no statement
// compares a name read from a file: each entry is read with every byte of its texts and compared
// here.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

namespace kestrum_files {

// An entry of the list, its texts as stored (every byte; "" for NULL).
struct ListedObject {
    sqlite3_int64 rowid = 0;
    std::string type, name, table;
    // It holds a definition: not an index SQLite makes itself for a key or a constraint.
    bool defined = false;
};

class ObjectList {
public:
    // db's list (of its main database) as it stands.
    explicit ObjectList(sqlite3* db);

    // Whether the whole list was read (when not, sqlite3_errmsg says why).
    bool Read() const { return m_read; }
    const std::vector<ListedObject>& Entries() const { return m_entries; }

    // The first entry of the type ("table", "index" ...) named name; null for none. The entry is the
    // list's: a list about to go (a temporary) is not asked, so none is read after it.
    const ListedObject* Find(std::string_view type, std::string_view name) const&;
    const ListedObject* Find(std::string_view type, std::string_view name) const&& = delete;
    // Whether an entry of any type is named name.
    bool Names(std::string_view name) const;
    // The entries of the type of the table named table (their tbl_name) that hold a definition.
    std::vector<const ListedObject*> DefinedOn(std::string_view type, std::string_view table) const&;
    std::vector<const ListedObject*> DefinedOn(std::string_view type, std::string_view table) const&& = delete;

private:
    std::vector<ListedObject> m_entries;
    bool m_read = false;
};

// The definition of an entry of db's list, "" for none.
std::string DefinitionOf(sqlite3* db, const ListedObject& entry);

// The names of the columns of db's table named table, in order, as stored; none when it has none
// or they cannot be read.
std::vector<std::string> ColumnNames(sqlite3* db, std::string_view table);

// Whether db's table named table has a column named column.
bool HasColumn(sqlite3* db, std::string_view table, std::string_view column);

}  // namespace kestrum_files
