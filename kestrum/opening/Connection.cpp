// Hardening of the connections that read an untrusted drawing, write its copy or are the store's
// own (Connection.h): SQLite's defensive settings, no attached database, and one authorizer, a
// table of the actions each role lets through (what the check, the copy and the store do); and
// the three ways such a connection is opened.
#include "kestrum/opening/Connection.h"

#include <sqlite3.h>

#include <cstring>

#include "kestrum/files/DescriptorFileVfs.h"
#include "kestrum/common/Names.h"
#include "kestrum/opening/StoreAccess.h"

namespace kestrum_opening {

using kestrum_common::NameBeginsWith;
using kestrum_common::SameName;
using kestrum_files::DescriptorFileUri;
using kestrum_files::DescriptorFileVfs;

namespace {

// The pragmas that describe the file, whose argument (when given) names what they describe.
const char* const kInfoPragmas[] = {"quick_check", "integrity_check", "table_info", "table_xinfo",
                                    "index_list",  "index_info",      "index_xinfo"};
// The pragmas the check reads a value with; given a value they would set it.
const char* const kReadPragmas[] = {"page_size", "page_count", "freelist_count", "user_version", "schema_version"};
// The pragmas that set how the copy is written (the copy's own settings).
const char* const kCopyPragmas[] = {"journal_mode", "synchronous", "page_size",
                                    "user_version", "cache_size",  "max_page_count"};

bool Listed(const char* name, const char* const* list, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (name != nullptr && SameName(name, list[i])) return true;
    return false;
}

// What a role lets an action do, given the two names SQLite gives with it (a table and a column,
// an index and its table, a pragma and its value, a function's name second).
using Permit = bool (*)(const char* a, const char* b);

bool Always(const char*, const char*) { return true; }
bool Never(const char*, const char*) { return false; }
// A pragma with a value (b) sets something: the file's connection only describes and reads.
bool FilePragma(const char* pragma, const char* value) {
    return Listed(pragma, kInfoPragmas, sizeof kInfoPragmas / sizeof *kInfoPragmas) ||
           (value == nullptr && Listed(pragma, kReadPragmas, sizeof kReadPragmas / sizeof *kReadPragmas));
}
// The copy's connection sets the copy's own settings as well.
bool CopyPragma(const char* pragma, const char* value) {
    return FilePragma(pragma, value) || Listed(pragma, kCopyPragmas, sizeof kCopyPragmas / sizeof *kCopyPragmas);
}
// Loading the schema asks for its table's columns as for an update; the defensive setting keeps
// any statement from writing that table itself.
bool SchemaLoad(const char* table, const char*) {
    return table != nullptr && (SameName(table, "sqlite_master") || SameName(table, "sqlite_temp_master"));
}

// Every action a connection may take, and what each role lets it do; any other (ATTACH, DETACH,
// triggers, views, virtual tables made, ANALYZE, temporary objects) is refused to every role.
struct ActionRule {
    int action;
    Permit readFile;   // ConnectionRole::ReadFile: reads, no write of any kind
    Permit writeCopy;  // ConnectionRole::WriteCopy: its own tables, rows and indexes
    Permit store;      // ConnectionRole::Store: the store's own tables (StoreAccess.h)
};
const ActionRule kActionRules[] = {
    {SQLITE_SELECT, Always, Always, Always},
    {SQLITE_TRANSACTION, Always, Always, Always},
    {SQLITE_SAVEPOINT, Always, Always, Always},
    {SQLITE_READ, Always, Always, StoreMayRead},
    {SQLITE_FUNCTION, Always, Always, StoreMayCall},
    {SQLITE_RECURSIVE, Always, Always, Never},
    {SQLITE_PRAGMA, FilePragma, CopyPragma, StoreMayRunPragma},
    {SQLITE_UPDATE, SchemaLoad, Always, StoreMayWrite},
    {SQLITE_INSERT, Never, Always, StoreMayWrite},
    {SQLITE_DELETE, Never, Always, StoreMayWrite},
    {SQLITE_CREATE_TABLE, Never, Always, StoreMayMakeTable},
    {SQLITE_CREATE_INDEX, Never, Always, StoreMayMakeIndex},
    {SQLITE_REINDEX, Never, Always, StoreMayMakeIndex},
    {SQLITE_DROP_TABLE, Never, Always, StoreMayDropTable},
    {SQLITE_DROP_INDEX, Never, Always, StoreMayDropIndex},
    {SQLITE_ALTER_TABLE, Never, Always, StoreMayAlter},
    {SQLITE_DROP_TRIGGER, Never, Always, Never},
    {SQLITE_DROP_VIEW, Never, Always, Never},
    {SQLITE_DROP_VTABLE, Never, Always, Never},
};

Permit PermitOf(const ActionRule& rule, ConnectionRole role) {
    switch (role) {
    case ConnectionRole::ReadFile:
        return rule.readFile;
    case ConnectionRole::WriteCopy:
        return rule.writeCopy;
    case ConnectionRole::Store:
        return rule.store;
    }
    return Never;
}

// The authorizer every hardened connection has (sqlite3_set_authorizer), given its role.
int Authorize(void* role, int action, const char* a, const char* b, const char* database, const char* trigger) {
    return Authorization(*static_cast<const ConnectionRole*>(role), action, a, b, database, trigger);
}

// The reader's own questions on a scratch connection: the columns, kind and keys of the table made.
const char* const kDefinitionPragmas[] = {"table_xinfo", "table_list", "index_list"};

bool IsSchemaTable(const char* name) {
    return name != nullptr && (SameName(name, "sqlite_master") || SameName(name, "sqlite_temp_master"));
}

int AuthorizeDefinition(void* state, int action, const char* a, const char*, const char* database, const char*) {
    DefinitionScratch& scratch = *static_cast<DefinitionScratch*>(state);
    if (database != nullptr && std::strcmp(database, "main") != 0 && std::strcmp(database, "temp") != 0)
        return SQLITE_DENY;
    if (scratch.making) {
        switch (action) {
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_TEMP_TABLE:
            // (the statement's table comes first; SQLite's own follow, sqlite_sequence for one
            // with AUTOINCREMENT)
            if (scratch.table.empty()) {
                scratch.table = a != nullptr ? a : "";
                scratch.database = database != nullptr ? database : "";
            }
            return SQLITE_OK;
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TEMP_INDEX:
            // (the index SQLite makes itself for a key or a constraint)
            return a != nullptr && NameBeginsWith(a, "sqlite_autoindex_") ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
            return IsSchemaTable(a) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_READ:      // the names a CHECK, default or generated column resolves
        case SQLITE_FUNCTION:  // (resolved, not called: nothing of the statement runs but the CREATE)
            return SQLITE_OK;
        case SQLITE_CREATE_VTABLE:
            scratch.virtualTable = true;
            return SQLITE_DENY;
        default:
            // A query (CREATE TABLE ... AS SELECT), a transaction's end, any other object.
            return SQLITE_DENY;
        }
    }
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_ALTER_TABLE:
        return SQLITE_OK;
    case SQLITE_PRAGMA:
        // (their argument names the table or index they describe)
        return Listed(a, kDefinitionPragmas, sizeof kDefinitionPragmas / sizeof *kDefinitionPragmas) ? SQLITE_OK
                                                                                                     : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

}  // namespace

int Authorization(ConnectionRole role, int action, const char* a, const char* b, const char* database,
                  const char* trigger) {
    // Nothing runs inside a trigger (they are off besides), and only the main database (and
    // SQLite's temp schema, for sorting) is ever reached.
    if (trigger != nullptr) return SQLITE_DENY;
    if (database != nullptr && std::strcmp(database, "main") != 0 && std::strcmp(database, "temp") != 0)
        return SQLITE_DENY;
    for (const ActionRule& rule : kActionRules)
        if (rule.action == action) return PermitOf(rule, role)(a, b) ? SQLITE_OK : SQLITE_DENY;
    return SQLITE_DENY;
}

void HardenConnection(sqlite3* db, ConnectionRole role) {
    if (db == nullptr) return;
    static const ConnectionRole kRoles[] = {ConnectionRole::ReadFile, ConnectionRole::WriteCopy, ConnectionRole::Store};
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    // No database can be attached, so neither ATTACH nor VACUUM INTO (which attaches its target)
    // can reach another file, whatever the authorizer lets through.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(db, Authorize, const_cast<ConnectionRole*>(&kRoles[int(role)]));
}

void HardenDefinitionScratch(sqlite3* db, DefinitionScratch* state) {
    HardenConnection(db, ConnectionRole::ReadFile);
    if (db != nullptr) sqlite3_set_authorizer(db, AuthorizeDefinition, state);
}

void ConnectionCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Connection OpenHardened(const std::string& path, int flags, const char* vfs, ConnectionRole role, const char* what,
                        std::string& why, const char* setup) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, vfs);
    Connection c(db);
    if (rc != SQLITE_OK) {
        why = std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        return nullptr;
    }
    if (setup != nullptr && sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = std::string(what) + ": " + sqlite3_errmsg(db);
        return nullptr;
    }
    HardenConnection(db, role);
    return c;
}

Connection OpenAsItStands(int fd, std::string& why) {
    return OpenHardened(DescriptorFileUri(fd, false), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, DescriptorFileVfs(),
                        ConnectionRole::ReadFile, "the file cannot be read", why);
}

Connection OpenCopyToWrite(int fd, std::string& why) {
    Connection c = OpenHardened(DescriptorFileUri(fd, true), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI,
                                DescriptorFileVfs(), ConnectionRole::WriteCopy, "the working copy cannot be made", why);
    if (c != nullptr) {
        // Written once, whole, and synced by its maker; nobody reads it before. (Its journal is kept in
        // memory: a defensive connection keeps one.)
        sqlite3_exec(c.get(), "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
    }
    return c;
}

const char kDrawingInUse[] =
    "the drawing is in use: another program is reading or writing it; open it again when it is done";

}  // namespace kestrum_opening
