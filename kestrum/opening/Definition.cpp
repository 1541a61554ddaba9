// A table's stored definition read by SQLite (see Definition.h): made in a savepoint of the
// scratch connection, asked about with SQLite's own pragmas and the program of an INSERT it
// prepares (never run), then rolled back.
#include "kestrum/opening/Definition.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kestrum/common/Statement.h"
#include "kestrum/files/Schema.h"

namespace kestrum_opening {

using kestrum_common::ColumnText;
using kestrum_common::Statement;
using kestrum_files::QuotedName;

namespace {

// The columns of pragma table_xinfo's rows, of table_list's and of index_list's.
enum { kXinfoName = 1, kXinfoType = 2, kXinfoDefault = 4, kXinfoKey = 5, kXinfoHidden = 6 };
enum { kListWithoutRowid = 4 };
enum { kIndexOrigin = 3 };
// The values of table_xinfo's hidden column that mark a generated column: virtual, stored.
const int kHiddenVirtual = 2, kHiddenStored = 3;
// The columns of an EXPLAIN's rows: the instruction and its first operand.
enum { kExplainOpcode = 1, kExplainP1 = 2 };

// Runs one statement of the reader's own; false when it fails or leaves text unread.
bool RunOne(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, &tail) != SQLITE_OK || st == nullptr) {
        sqlite3_finalize(st);
        return false;
    }
    bool whole = true;
    for (const char* p = tail; p != nullptr && *p != '\0'; ++p)
        whole = whole && std::isspace(static_cast<unsigned char>(*p));
    const bool done = whole && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return done;
}

// A savepoint of the scratch connection, rolled back and released when it goes: whatever was made
// in it is gone.
class Undone {
public:
    explicit Undone(sqlite3* db) : m_db(db), m_open(RunOne(db, "SAVEPOINT scratch")) {}
    ~Undone() {
        if (m_open) {
            RunOne(m_db, "ROLLBACK TO scratch");
            RunOne(m_db, "RELEASE scratch");
        }
    }
    Undone(const Undone&) = delete;
    Undone& operator=(const Undone&) = delete;
    bool Open() const { return m_open; }

private:
    sqlite3* m_db;
    bool m_open;
};

Literal LiteralOf(sqlite3_stmt* st, int column) {
    Literal v;
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER:
        v.kind = Field::Integer;
        v.integer = sqlite3_column_int64(st, column);
        break;
    case SQLITE_FLOAT:
        v.kind = Field::Real;
        v.real = sqlite3_column_double(st, column);
        break;
    case SQLITE_TEXT:
        v.kind = Field::Text;
        v.bytes = ColumnText(st, column);
        break;
    case SQLITE_BLOB: {
        v.kind = Field::Blob;
        const void* bytes = sqlite3_column_blob(st, column);
        if (bytes != nullptr) v.bytes.assign(static_cast<const char*>(bytes), size_t(sqlite3_column_bytes(st, column)));
        break;
    }
    default:
        break;
    }
    return v;
}

// Whether the program of an INSERT into the table can stop on a CHECK's failure: whether SQLite
// tests its rows with one. (Prepared, never run; a program that cannot be prepared is taken to.)
bool TestsRowsWithACheck(sqlite3* db, const std::string& table, size_t storedColumns) {
    std::string values;
    for (size_t i = 0; i < storedColumns; ++i) values += i == 0 ? "NULL" : ", NULL";
    Statement st(db, ("EXPLAIN INSERT INTO " + table + " VALUES(" + values + ")").c_str());
    if (!st.ok()) return true;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        if (ColumnText(st.get(), kExplainOpcode) == "Halt" &&
            sqlite3_column_int(st.get(), kExplainP1) == SQLITE_CONSTRAINT_CHECK)
            return true;
    return rc != SQLITE_DONE;
}

// Orders texts by their bytes: the collation a definition names that the scratch connection does
// not know. SQLite reads a file whose definitions name collations it lacks, and the reader reads
// the definitions as it does.
int CompareBytes(void*, int lengthA, const void* a, int lengthB, const void* b) {
    const int common = std::memcmp(a, b, size_t(std::min(lengthA, lengthB)));
    return common != 0 ? common : lengthA - lengthB;
}

void MakeCollation(void*, sqlite3* db, int, const char* name) {
    sqlite3_create_collation(db, name, SQLITE_UTF8, nullptr, CompareBytes);
}

}  // namespace

std::unique_ptr<DefinitionReader> DefinitionReader::Open(std::string& why) {
    std::unique_ptr<DefinitionReader> reader(new DefinitionReader);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    reader->m_db.reset(db);
    // (its temporary database too is held in memory: a definition of a temporary table is made there)
    if (rc != SQLITE_OK || sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = std::string("no database can be made in memory: ") +
              (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        return nullptr;
    }
    HardenDefinitionScratch(db, &reader->m_state);
    sqlite3_collation_needed(db, nullptr, MakeCollation);
    return reader;
}

DefinitionReader::~DefinitionReader() = default;

bool DefinitionReader::Read(const std::string& sql, DeclaredTable& table) {
    table = DeclaredTable();
    sqlite3* db = m_db.get();
    const Undone undone(db);
    if (!undone.Open()) return false;
    m_state = DefinitionScratch();
    m_state.making = true;
    sqlite3_stmt* st = nullptr;
    // (the text up to its first NUL byte, as SQLite reads a stored definition; its first statement)
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    m_state.making = false;
    table.virtualTable = m_state.virtualTable;
    const bool made = rc == SQLITE_OK && st != nullptr && !m_state.table.empty() && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!made) return false;

    table.name = m_state.table;
    const std::string schema = m_state.database == "temp" ? "temp." : "main.";
    const std::string named = QuotedName(table.name);
    std::vector<int> keys;
    size_t stored = 0;
    {
        Statement columns(db, ("PRAGMA " + schema + "table_xinfo(" + named + ")").c_str());
        if (!columns.ok()) return false;
        while (columns.step() == SQLITE_ROW) {
            DeclaredColumn c;
            c.name = ColumnText(columns.get(), kXinfoName);
            c.type = ColumnText(columns.get(), kXinfoType);
            if (sqlite3_column_type(columns.get(), kXinfoDefault) != SQLITE_NULL)
                c.defaultText = ColumnText(columns.get(), kXinfoDefault);
            const int hidden = sqlite3_column_int(columns.get(), kXinfoHidden);
            c.generated = hidden == kHiddenVirtual  ? DeclaredColumn::Generated::Virtual
                          : hidden == kHiddenStored ? DeclaredColumn::Generated::Stored
                                                    : DeclaredColumn::Generated::No;
            stored += c.generated == DeclaredColumn::Generated::No ? 1 : 0;
            keys.push_back(sqlite3_column_int(columns.get(), kXinfoKey));
            table.columns.push_back(c);
        }
    }
    if (table.columns.empty()) return false;
    {
        Statement list(db, ("PRAGMA " + schema + "table_list(" + named + ")").c_str());
        if (!list.ok() || list.step() != SQLITE_ROW) return false;
        table.withoutRowid = sqlite3_column_int(list.get(), kListWithoutRowid) != 0;
    }
    // A key of one column is the rows' id unless SQLite keeps an index for it (of origin "pk"):
    // a key of another type than INTEGER, or declared DESC with the column.
    size_t keyColumn = 0, keyed = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] > 0) {
            keyColumn = i;
            ++keyed;
        }
    if (!table.withoutRowid && keyed == 1) {
        Statement indexes(db, ("PRAGMA " + schema + "index_list(" + named + ")").c_str());
        if (!indexes.ok()) return false;
        bool ownIndex = false;
        while (indexes.step() == SQLITE_ROW) ownIndex = ownIndex || ColumnText(indexes.get(), kIndexOrigin) == "pk";
        table.columns[keyColumn].rowidAlias = !ownIndex;
    }
    table.checked = TestsRowsWithACheck(db, schema + named, stored);
    return true;
}

bool DefinitionReader::AddedColumnHolds(const std::string& clause, bool rowBefore, Literal& value) {
    sqlite3* db = m_db.get();
    const Undone undone(db);
    if (!undone.Open() || !RunOne(db, "CREATE TABLE main.probe(x)") ||
        (rowBefore && !RunOne(db, "INSERT INTO main.probe VALUES(0)")) ||
        !RunOne(db, "ALTER TABLE main.probe ADD COLUMN v DEFAULT " + clause))
        return false;
    if (!rowBefore) return true;
    Statement st(db, "SELECT v FROM main.probe");
    if (!st.ok() || st.step() != SQLITE_ROW) return false;
    value = LiteralOf(st.get(), 0);
    return true;
}

Literal DefinitionReader::DefaultValue(const std::string& defaultText) {
    Literal value;
    if (m_defaultsRead >= kMostDefaultsRead) return value;
    ++m_defaultsRead;
    // SQLite keeps the text of a default without the parentheses it may be written in. As an
    // expression in parentheses, the text is a constant one (added to an empty table) unless it
    // was a bare word, which SQLite reads as a text ("DEFAULT word"). Added to a table of one row,
    // the column then holds in it what SQLite reads from a record too short for it, the default's
    // value; a default SQLite takes no value from is refused, and reads as NULL.
    const std::string expression = "(" + defaultText + ")";
    Literal none;
    const std::string clause = AddedColumnHolds(expression, false, none) ? expression : defaultText;
    if (!AddedColumnHolds(clause, true, value)) value = Literal();
    return value;
}

bool ReadTableDefinition(const std::string& sql, DeclaredTable& table) {
    std::string why;
    const std::unique_ptr<DefinitionReader> reader = DefinitionReader::Open(why);
    if (reader == nullptr) {
        table = DeclaredTable();
        return false;
    }
    return reader->Read(sql, table);
}

}  // namespace kestrum_opening
