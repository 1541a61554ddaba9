// What the store's own connection may do (StoreAccess.h): the store's tables, the pragmas it
// reads and sets, the functions its statements (and SQLite's own statements behind its CREATE,
// ALTER and DROP) call, and nothing more.
#include "kestrum/opening/StoreAccess.h"

#include <string>
#include <string_view>

#include "kestrum/opening/Findings.h"
#include "kestrum/common/Names.h"
#include "kestrum/files/Schema.h"

namespace kestrum_opening {

using kestrum_common::NameBeginsWith;
using kestrum_common::SameName;
using kestrum_files::FindStoreIndex;
using kestrum_files::FindStoreTable;
using kestrum_files::kStoreTables;
using kestrum_files::StoreIndex;
using kestrum_files::StoreTable;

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
    {"synchronous", false, true, "FULL"},   //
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

bool StoreMayRead(const char* table, const char*) { return Readable(table); }

bool StoreMayCall(const char*, const char* function) { return Listed(function, kStoreFunctions); }

bool StoreMayRunPragma(const char* pragma, const char* value) { return PragmaAllowed(pragma, value); }

bool StoreMayWrite(const char* table, const char*) { return Writable(table); }

bool StoreMayMakeTable(const char* table, const char*) { return IsStoreOwnTable(table); }

// Only a table rows were set aside into, once its rows are all taken back.
bool StoreMayDropTable(const char* table, const char*) {
    return IsStoreOwnTable(table) && FindStoreTable(table) == nullptr;
}

bool StoreMayMakeIndex(const char* index, const char* table) { return OwnIndex(index, table); }

// The indexes of a store table set aside, whatever their names, and the store's own.
bool StoreMayDropIndex(const char*, const char* table) { return table != nullptr && IsStoreOwnTable(table); }

// A store table set aside under another name, or given a column.
bool StoreMayAlter(const char*, const char* table) { return FindStoreTable(table) != nullptr; }

}  // namespace kestrum_opening
