// The columns a table's stored definition declares, read as data: the CREATE TABLE text is split
// into SQL tokens and its first list of columns read (names, declared types, the key that is
// the rows' id, literal defaults); nothing of the text is run, and whatever follows the list
// (further statements) is passed over.
#pragma once

#include <string>
#include <vector>

#include "kestrum/opening/Records.h"

namespace kestrum_opening {

// A literal value of a definition (a column's default), of the kinds a record's field is.
struct Literal {
    Field::Kind kind = Field::Null;
    long long integer = 0;
    double real = 0;
    std::string bytes;  // a text (UTF-8) or a blob
};

struct DeclaredColumn {
    std::string name;
    std::string type;  // its words as declared, "" for none
    // SQLite reads the type as INTEGER ("INTEGER(10)" or "INTEGER KEY" it does not).
    bool typeInteger = false;
    // Declared INTEGER PRIMARY KEY: the rows' ids are its values, and rows store none.
    bool rowidAlias = false;
    // What rows written before the column was added hold in it: its default when that is a
    // literal, NULL otherwise.
    Literal defaultValue;
    // Declared with an expression its values are computed from (AS (...)): a virtual one has no
    // field in the records, a stored one holds its last value there.
    enum class Generated { No, Virtual, Stored } generated = Generated::No;
};

struct DeclaredTable {
    std::vector<DeclaredColumn> columns;
    bool withoutRowid = false;  // rows kept by their key, in an index's pages
    bool virtualTable = false;  // CREATE VIRTUAL TABLE: its rows are another module's
    bool checked = false;       // it declares a CHECK, an expression its rows are tested with
};

// Reads the columns of the stored definition sql; false when it declares no list of columns (no
// CREATE TABLE, a virtual table, a table made from a query, a text cut short).
bool ReadTableDefinition(const std::string& sql, DeclaredTable& table);

}  // namespace kestrum_opening
