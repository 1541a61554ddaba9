// The copy a salvage writes: its tables made from the store's own definitions or, for any other
// table, from the names of its columns alone, quoted, with no constraint; each row written with
// its row id through a prepared INSERT that keeps the first row of an id or key; the whole held
// within a size limit (a row that would take the copy past it is not written).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrum/opening/Definition.h"
#include "kestrum/opening/Pages.h"
#include "kestrum/opening/Records.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kestrum_common {
class Statement;
}
namespace kestrum_files {
struct StoreTable;
}

namespace kestrum_opening {

class SalvageCopy {
public:
    // A copy written to db (a new, empty database) of no more than limitBytes, from a file whose
    // texts are in encoding; the defaults of its tables' columns are read by definitions.
    SalvageCopy(sqlite3* db, long long limitBytes, TextEncoding encoding, DefinitionReader& definitions);
    ~SalvageCopy();
    SalvageCopy(const SalvageCopy&) = delete;
    SalvageCopy& operator=(const SalvageCopy&) = delete;

    bool Begin(std::string& why);
    // Writes the copy; false (why says so, nothing kept) when it cannot be.
    bool Commit(std::string& why);

    // How the fields of a table's records go into a table of the copy.
    struct Columns {
        std::vector<std::string> names;  // a column for each field, in the record's order
        // For each column: the text of its default, read when a record too short for it is met.
        std::vector<std::optional<std::string>> defaults;
        int rowidField = -1;       // the field whose NULL stands for the row's id
        bool rowidWritten = true;  // whether the row's id is written besides the fields
    };
    // Makes a table: as the store makes `store`, or (store null) as `name` with the columns'
    // names alone. Its number in the copy, or -1 (why says so).
    int MakeTable(const kestrum_files::StoreTable* store, const std::string& name, const Columns& columns,
                  std::string& why);

    enum class Put {
        Written,    // the row is in the copy
        Duplicate,  // the copy holds a row of its id or key already
        Refused,    // the table does not take the row's values
        Full,       // the copy would grow past its limit
        Failed,     // the copy cannot be written at all (Error() says why)
    };
    Put Insert(int table, int64_t rowid, const std::vector<Field>& fields);
    const std::string& Error() const { return m_error; }
    // The rows a table of the copy holds.
    long long Rows(int table);

    // A field holding a text of the file, in UTF-8 (empty for anything but a text).
    std::string Utf8(const Field& field);

private:
    struct Table;
    // The copy's size in bytes, as its pages are counted now.
    long long MeasuredBytes();
    bool Fits(long long moreBytes);
    // Binds a field, its text in the encoding (an SQLITE_UTF constant).
    static void Bind(sqlite3_stmt* st, int at, const Field& field, int encoding);
    // What a record too short for a column of the table holds in it.
    const Literal& DefaultOf(Table& table, size_t column);

    sqlite3* m_db;
    DefinitionReader& m_definitions;
    long long m_limit;
    int m_encoding;
    long long m_measured = 0, m_sinceMeasured = 0;
    std::vector<std::unique_ptr<Table>> m_tables;
    std::unique_ptr<kestrum_common::Statement> m_text;  // turns a text of the file into UTF-8
    std::string m_error;
};

}  // namespace kestrum_opening
