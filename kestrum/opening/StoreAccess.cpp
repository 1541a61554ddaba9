// The authorizer of the store's own connection (StoreAccess.h): the store's tables, the pragmas
// it reads and sets, the functions its statements (and SQLite's own statements behind its
// CREATE, ALTER and DROP) call, and nothing more.
#include "kestrum/opening/StoreAccess.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <string_view>

#include "kestrum/opening/Findings.h"
#include "kestrum/opening/Names.h"
#include "kestrum/opening/Schema.h"

namespace kestrum_opening {

const char kSetAsideMark[] = "Unreadable";

namespace {

// A pragma the store runs: read without a value, set with one (any, or only `value`).
struct StorePragma {
    const char* name;
    bool read;
    bool set;
    const char* value;  // the one value it is set to, or null for any
};
const StorePragma kStorePragmas[] = {
    {"page_count", true, false, nullptr},   // the file-size limit at opening
    {"page_size", true, false, nullptr},    //
    {"user_version", true, true, nullptr},  // the probe of a write at opening sets it as it was
    {"cache_size", false, true, nullptr},   //
    {"synchronous", false, true, "OFF"},    //
    // The open reads it to take the shared lock of a drawing it only reads.
    {"schema_version", true, false, nullptr},
};
// The pragmas that describe a table, given its name (its indexes too).
const char* const kTablePragmas[] = {"table_info", "table_xinfo", "index_list"};
// The pragma that describes one of the store's indexes, given its name.
const char* const kIndexPragmas[] = {"index_xinfo"};
// The eponymous tables of those pragmas, which the store reads with a table's or an index's name.
const char* const kPragmaTables[] = {"pragma_table_info", "pragma_table_xinfo", "pragma_index_list",
                                     "pragma_index_xinfo"};
// SQLite's tables of the schema: read by the store, written by SQLite itself for the store's
// CREATE, ALTER and DROP (the defensive setting keeps any statement from writing them).
const char* const kSchemaTables[] = {"sqlite_master", "sqlite_schema", "sqlite_temp_master", "sqlite_temp_schema"};
// The functions the store's statements call, and those SQLite's statements behind a RENAME call.
const char* const kStoreFunctions[] = {
    "count", "max", "min", "typeof", "like", "substr", "length", "printf", "sqlite_rename_table", "sqlite_rename_test"};
// The prefix of the indexes SQLite makes for a table's key.
const char kAutoIndexPrefix[] = "sqlite_autoindex_";

template <size_t N>
bool Listed(const char* name, const char* const (&list)[N]) {
    if (name == nullptr) return false;
    for (const char* entry : list)
        if (SameName(name, entry)) return true;
    return false;
}

// A table the store reads: its own, what the check found, SQLite's schema, the table-describing
// pragmas.
bool Readable(const char* table) {
    return IsStoreOwnTable(table) || (table != nullptr && SameName(table, kFindingsTableName)) ||
           Listed(table, kSchemaTables) || Listed(table, kPragmaTables);
}

bool PragmaAllowed(const char* pragma, const char* value) {
    if (pragma == nullptr) return false;
    if (Listed(pragma, kTablePragmas)) return value != nullptr && Readable(value);
    if (Listed(pragma, kIndexPragmas)) return value != nullptr && FindStoreIndex(value) != nullptr;
    for (const StorePragma& p : kStorePragmas) {
        if (!SameName(pragma, p.name)) continue;
        if (value == nullptr) return p.read;
        return p.set && (p.value == nullptr || SameName(value, p.value));
    }
    return false;
}

// A table whose rows a statement of the store (or SQLite's, for the schema) writes.
bool Writable(const char* table) { return IsStoreOwnTable(table) || Listed(table, kSchemaTables); }

// An index the store makes, drops or makes again: its own, or the key index SQLite made for one
// of its tables.
bool OwnIndex(const char* index, const char* table) {
    if (index == nullptr) return false;
    if (const StoreIndex* own = FindStoreIndex(index)) return table == nullptr || SameName(own->table, table);
    return NameBeginsWith(index, kAutoIndexPrefix) && (table == nullptr || IsStoreOwnTable(table));
}

}  // namespace

bool IsStoreOwnTable(const char* name) {
    if (name == nullptr) return false;
    if (FindStoreTable(name) != nullptr) return true;
    const std::string_view whole(name);
    for (const StoreTable* t : kStoreTables) {
        const std::string mark = std::string(t->name) + kSetAsideMark;
        if (!NameBeginsWith(whole, mark)) continue;
        const std::string_view number = whole.substr(mark.size());
        if (number.empty()) return false;
        for (char c : number)
            if (c < '0' || c > '9') return false;
        return true;
    }
    return false;
}

int AuthorizeStore(void*, int action, const char* a, const char* b, const char* database, const char* trigger) {
    // Nothing runs inside a trigger (they are off besides), and only the main database (and
    // SQLite's temp schema) is ever reached.
    if (trigger != nullptr) return SQLITE_DENY;
    if (database != nullptr && std::strcmp(database, "main") != 0 && std::strcmp(database, "temp") != 0)
        return SQLITE_DENY;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_OK;
    case SQLITE_READ:
        return Readable(a) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        return Listed(b, kStoreFunctions) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_PRAGMA:
        return PragmaAllowed(a, b) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return Writable(a) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_CREATE_TABLE:
        return IsStoreOwnTable(a) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DROP_TABLE:
        // Only a table rows were set aside into, once its rows are all taken back.
        return IsStoreOwnTable(a) && FindStoreTable(a) == nullptr ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_ALTER_TABLE:
        // (a is the database) A store table set aside under another name, or given a column.
        return FindStoreTable(b) != nullptr ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_CREATE_INDEX:
    case SQLITE_REINDEX:
        return OwnIndex(a, b) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DROP_INDEX:
        // The indexes of a store table set aside, whatever their names, and the store's own.
        return b != nullptr && IsStoreOwnTable(b) ? SQLITE_OK : SQLITE_DENY;
    default:
        // ATTACH, DETACH, triggers, views, virtual tables, temporary objects, ANALYZE, recursive
        // queries.
        return SQLITE_DENY;
    }
}

}  // namespace kestrum_opening
