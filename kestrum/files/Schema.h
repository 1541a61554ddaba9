// What the store makes in a document file: its tables with their columns and keys, its indexes,
// and the statements that make them. Whatever else a file holds was not made by the store: the
// opening check (WorkingCopy.h) and the store's opening (Database.cpp) tell the two apart by
// these alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kestrum_files {

// A column of a store table; `later` ones were added after the first files were written (older
// files lack them and the opening adds them).
struct StoreColumn {
    const char* name;
    bool later;
};

// A table of the store. The first keyColumns columns, in order, are its primary key; a key of one
// column is declared INTEGER, so that it takes whole numbers only.
constexpr int kMaxStoreColumns = 15;
struct StoreTable {
    const char* name;
    const char* create;  // CREATE TABLE IF NOT EXISTS ...
    StoreColumn columns[kMaxStoreColumns];
    int columnCount;
    int keyColumns;
};

// An index of the store, on one of its tables.
struct StoreIndex {
    const char* name;
    const char* table;
    const char* columns[4];
    int columnCount;
    const char* create;  // CREATE index IF NOT EXISTS ...
};

extern const StoreTable kLayerTable;
extern const StoreTable kStrokesTable;
extern const StoreTable kEventsTable;
extern const StoreTable kHistoryPositionTable;
// Every table of the store, the order in which they are made.
extern const StoreTable* const kStoreTables[4];
extern const StoreIndex kStoreIndexes[4];

// The store's table or index of the name (compared as Names.h compares names: a name holding a NUL
// or control byte is none of them); null for none.
const StoreTable* FindStoreTable(std::string_view name);
const StoreIndex* FindStoreIndex(std::string_view name);

// How a table that a file holds under a store table's name compares with the store's.
enum class TableShape {
    Absent,  // no table of the name
    Store,   // the store's columns (older files: without the later ones), key and nothing more
    Other,   // another table: other or missing columns, another key, constraints, a virtual table
};
// The shape of table t in db; why, when given, receives what differs for Other.
TableShape ShapeOf(sqlite3* db, const StoreTable& t, std::string* why = nullptr);

// The store's names for the columns a damaged definition of store table t declares, by their
// places: when it declares as many columns as the store has (older files: without the later ones)
// and each name it gives is either the store's at that place or no store column's at all (a name
// whose text was damaged), names receives the store's names in order and the answer is true.
// Another shape (a store column at another place or twice, more or fewer columns) gives false.
bool StoreNamesByPlace(const StoreTable& t, const std::vector<std::string>& declared, std::vector<std::string>& names);

// Whether the index of the name in db, whose entry of the list of tables names listedTable, is the
// store's index of that name as the store makes it (its table, columns in order, neither unique nor
// partial). The caller reads the list (once, whatever it holds); this asks SQLite of the index alone.
bool IsStoreIndexAsMade(sqlite3* db, const StoreIndex& index, std::string_view listedTable);

// The generated columns of table (those declared with an expression their values are computed
// from, AS (...)), as SQLite gives them from the definition it parsed: none of them is evaluated.
// The store never makes one; any read of such a column, or a check of its rows, runs its
// expression, for as long as the file makes it take.
std::vector<std::string> GeneratedColumns(sqlite3* db, const std::string& table);

// Whether a table's stored definition holds the word CHECK anywhere (as a word of the text, quoted or
// not): a constraint SQLite evaluates for every row it checks. The store never declares one.
bool MayDeclareCheck(const std::string& sql);

// How the findings name a generated column, and a CHECK of a table, that were left out: the type,
// and the name ColumnOfTable gives ("nAlpha of table Layer").
extern const char kGeneratedColumn[];
extern const char kCheckOfTable[];
std::string ColumnOfTable(const std::string& column, const std::string& table);

// name in double quotes, as an SQL identifier.
std::string QuotedName(const std::string& name);

}  // namespace kestrum_files
