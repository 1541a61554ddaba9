// The columns a table's stored definition declares, as SQLite reads them: the definition is made,
// its first statement alone, on an empty database in memory whose authorizer lets through only
// what SQLite's own CREATE TABLE does (Connection.h), and SQLite is asked what it made (its
// columns, declared types and defaults, generated columns, which column is the rows' id, WITHOUT
// ROWID, CHECKs). Nothing of the text runs: a query, a virtual table or any other object it would
// make is refused, and the definition is then read as declaring no list of columns.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrum/opening/Connection.h"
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
    // The rows' ids are its values (SQLite made it the table's INTEGER PRIMARY KEY), and rows
    // store none.
    bool rowidAlias = false;
    // The text of its default as SQLite keeps it, none for none. What rows written before the
    // column was added hold in it is read from it (DefinitionReader::DefaultValue).
    std::optional<std::string> defaultText;
    // Declared with an expression its values are computed from (AS (...)): a virtual one has no
    // field in the records, a stored one holds its last value there.
    enum class Generated { No, Virtual, Stored } generated = Generated::No;
};

struct DeclaredTable {
    std::string name;  // as SQLite made it (ends at a NUL byte of the entry's name)
    std::vector<DeclaredColumn> columns;
    bool withoutRowid = false;  // rows kept by their key, in an index's pages
    bool virtualTable = false;  // CREATE VIRTUAL TABLE: its rows are another module's
    bool checked = false;       // it declares a CHECK, an expression its rows are tested with
};

// A scratch connection of its own (an empty database in memory) on which definitions are made one
// at a time, each taken away again before the next.
class DefinitionReader {
public:
    // Null, with why, when no database can be made in memory.
    static std::unique_ptr<DefinitionReader> Open(std::string& why);
    ~DefinitionReader();
    DefinitionReader(const DefinitionReader&) = delete;
    DefinitionReader& operator=(const DefinitionReader&) = delete;

    // Reads the columns of the stored definition sql, up to its first NUL byte and its first
    // statement's end; false when SQLite makes no table of a list of columns from it (no CREATE
    // TABLE, a virtual table, a table made from a query, a text cut short or refused: unknown
    // functions or collations in its expressions, a reserved name, two columns of one name).
    bool Read(const std::string& sql, DeclaredTable& table);

    // What a row written before a column was added holds in it: SQLite's value of the column's
    // default (its text as DeclaredColumn gives it), as SQLite reads a record too short for the
    // column (a literal, signed or cast; NULL for any other expression). At most
    // kMostDefaultsRead defaults are read by one reader: past them, a default reads as NULL.
    Literal DefaultValue(const std::string& defaultText);
    static constexpr int kMostDefaultsRead = 4096;

private:
    DefinitionReader() = default;
    // Whether the default text, as a DEFAULT clause of a column added to a table of one row, is
    // taken; value receives what the row then holds in it.
    bool AddedColumnHolds(const std::string& clause, bool rowBefore, Literal& value);

    DefinitionScratch m_state;  // (its address is the authorizer's: it outlives the connection)
    Connection m_db;
    int m_defaultsRead = 0;
};

// Reads sql as DefinitionReader::Read does, on a scratch connection made for it.
bool ReadTableDefinition(const std::string& sql, DeclaredTable& table);

}  // namespace kestrum_opening
