// The one authorizer of the hardened connections, by role. The store's own connection is let
// through what the store's statements do on its own tables, and refused everything else a
// statement could ask: another database, triggers, views, virtual and temporary objects, tables
// that are not the store's, pragmas that write the schema or change how the file is kept,
// functions the store never calls. The connection that reads a file someone else made writes
// nothing and sets no pragma; the one that writes its copy sets the copy's own settings alone; and
// neither reaches another database.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "kestrum/opening/Connection.h"

namespace {

using kestrum_opening::ConnectionRole;

// Puts a table of requests to the authorizer and compares each answer with the one the table
// expects. A row holds a connection's role and the values SQLite passes to an authorizer callback:
// the action, two arguments whose meaning depends on that action, the database, and the trigger or
// view the request comes from. The rows go straight to the function as test parameters, so no
// database is opened and no statement runs. Many permitted requests stand beside a refused one
// that differs in a single value, which shows where the line is drawn.
struct Ask {
    const char* name;
    ConnectionRole role;
    int action;
    const char* a;
    const char* b;
    const char* database;
    const char* trigger;
    bool allowed;
};

// This role goes by exact names. The case of letters does not matter ("eventdatainfo" passes), and
// a table set aside needs a number and nothing after it: LayerUnreadable12 passes, LayerUnreadable
// and LayerUnreadable1x do not. A table set aside may be dropped, Layer itself may not. The
// findings table can be read but not inserted into. An index must have a name the store uses, so
// "evil" is refused even on Layer.
const ConnectionRole Store = ConnectionRole::Store;
const ConnectionRole File = ConnectionRole::ReadFile;
// This role may create tables and insert rows, and may name an index freely: "i" passes here,
// while the store's role refuses a name of that kind. It may set journal_mode to MEMORY, which the
// store's role may not, and bound the page count, but writable_schema stays refused, as do
// triggers and views.
const ConnectionRole Copy = ConnectionRole::WriteCopy;

const Ask kAsks[] = {
    // ---- the store's own connection
    // What the store does.
    {"ReadALayerRow", Store, SQLITE_READ, "Layer", "nAlpha", "main", nullptr, true},
    {"ReadACountOfCells", Store, SQLITE_READ, "StrokesDataInfo", "", nullptr, nullptr, true},
    {"ReadTheSchema", Store, SQLITE_READ, "sqlite_master", "name", "main", nullptr, true},
    {"ReadWhatTheCheckFound", Store, SQLITE_READ, "FileCheckFindings", "finding", "main", nullptr, true},
    {"ReadRowsSetAside", Store, SQLITE_READ, "LayerUnreadable12", "layerID", "main", nullptr, true},
    {"WriteACell", Store, SQLITE_INSERT, "StrokesDataInfo", nullptr, "main", nullptr, true},
    {"WriteAnEventOfAnotherCase", Store, SQLITE_INSERT, "eventdatainfo", nullptr, "main", nullptr, true},
    {"UpdateADeleteFlag", Store, SQLITE_UPDATE, "Layer", "bDelete", "main", nullptr, true},
    {"CutTheHistory", Store, SQLITE_DELETE, "StrokesDataInfo", nullptr, "main", nullptr, true},
    {"MakeTheHistoryPosition", Store, SQLITE_CREATE_TABLE, "HistoryPosition", nullptr, "main", nullptr, true},
    {"SetATableAside", Store, SQLITE_ALTER_TABLE, "main", "Layer", nullptr, nullptr, true},
    {"DropATableSetAside", Store, SQLITE_DROP_TABLE, "EventDataInfoUnreadable1", nullptr, "main", nullptr, true},
    {"MakeAStoreIndex", Store, SQLITE_CREATE_INDEX, "StrokesDataInfoIndex4", "StrokesDataInfo", "main", nullptr, true},
    {"MakeAKeyIndex", Store, SQLITE_CREATE_INDEX, "sqlite_autoindex_Layer_1", "Layer", "main", nullptr, true},
    {"SetTheCacheSize", Store, SQLITE_PRAGMA, "cache_size", "8000", nullptr, nullptr, true},
    {"ChangeTheJournalMode", Store, SQLITE_PRAGMA, "journal_mode", "MEMORY", nullptr, nullptr, false},
    {"ReadThePageCount", Store, SQLITE_PRAGMA, "page_count", nullptr, nullptr, nullptr, true},
    {"DescribeAStoreTable", Store, SQLITE_PRAGMA, "table_xinfo", "StrokesDataInfo", nullptr, nullptr, true},
    {"ReadTheSchemaCookie", Store, SQLITE_PRAGMA, "schema_version", nullptr, nullptr, nullptr, true},
    {"ListTheIndexesOfAStoreTable", Store, SQLITE_PRAGMA, "index_list", "Layer", nullptr, nullptr, true},
    {"DescribeAStoreIndex", Store, SQLITE_PRAGMA, "index_xinfo", "StrokesDataInfoIndex4", nullptr, nullptr, true},
    {"ReadTheIndexesOfAStoreTable", Store, SQLITE_READ, "pragma_index_list", "name", "main", nullptr, true},
    {"CountRows", Store, SQLITE_FUNCTION, nullptr, "count", nullptr, nullptr, true},
    {"BeginATransaction", Store, SQLITE_TRANSACTION, "BEGIN", nullptr, nullptr, nullptr, true},
    // What it never does.
    {"Attach", Store, SQLITE_ATTACH, "/tmp/other.db", nullptr, nullptr, nullptr, false},
    {"Detach", Store, SQLITE_DETACH, "other", nullptr, nullptr, nullptr, false},
    {"ReadAnotherDatabase", Store, SQLITE_READ, "Layer", "nAlpha", "other", nullptr, false},
    {"MakeATrigger", Store, SQLITE_CREATE_TRIGGER, "t", "Layer", "main", nullptr, false},
    {"MakeAView", Store, SQLITE_CREATE_VIEW, "v", nullptr, "main", nullptr, false},
    {"MakeATemporaryTable", Store, SQLITE_CREATE_TEMP_TABLE, "t", nullptr, "temp", nullptr, false},
    {"MakeAVirtualTable", Store, SQLITE_CREATE_VTABLE, "v", "fts5", "main", nullptr, false},
    {"DropATrigger", Store, SQLITE_DROP_TRIGGER, "t", "Layer", "main", nullptr, false},
    {"AnythingInsideATrigger", Store, SQLITE_DELETE, "Layer", nullptr, "main", "t", false},
    {"ReadAnotherTable", Store, SQLITE_READ, "people", "name", "main", nullptr, false},
    {"WriteAnotherTable", Store, SQLITE_INSERT, "Ran", nullptr, "main", nullptr, false},
    {"WriteWhatTheCheckFound", Store, SQLITE_INSERT, "FileCheckFindings", nullptr, "main", nullptr, false},
    {"ReadANameLikeASetAsideOne", Store, SQLITE_READ, "LayerUnreadable", "layerID", "main", nullptr, false},
    {"ReadANameWithMoreAfterTheNumber", Store, SQLITE_READ, "LayerUnreadable1x", "layerID", "main", nullptr, false},
    {"DropAStoreTable", Store, SQLITE_DROP_TABLE, "Layer", nullptr, "main", nullptr, false},
    {"AlterAnotherTable", Store, SQLITE_ALTER_TABLE, "main", "people", nullptr, nullptr, false},
    {"MakeAnIndexOfItsOwnName", Store, SQLITE_CREATE_INDEX, "evil", "Layer", "main", nullptr, false},
    {"MakeAKeyIndexOfAnotherTable", Store, SQLITE_CREATE_INDEX, "sqlite_autoindex_people_1", "people", "main", nullptr,
     false},
    {"WriteTheSchema", Store, SQLITE_PRAGMA, "writable_schema", "ON", nullptr, nullptr, false},
    {"SetTheSchemaVersion", Store, SQLITE_PRAGMA, "schema_version", "7", nullptr, nullptr, false},
    {"TurnTheJournalOff", Store, SQLITE_PRAGMA, "journal_mode", "OFF", nullptr, nullptr, false},
    {"TurnTriggersBackOn", Store, SQLITE_PRAGMA, "recursive_triggers", "ON", nullptr, nullptr, false},
    {"TrustTheSchema", Store, SQLITE_PRAGMA, "trusted_schema", "ON", nullptr, nullptr, false},
    {"DescribeAnotherTable", Store, SQLITE_PRAGMA, "table_info", "people", nullptr, nullptr, false},
    {"ListTheIndexesOfAnotherTable", Store, SQLITE_PRAGMA, "index_list", "people", nullptr, nullptr, false},
    {"DescribeAnotherIndex", Store, SQLITE_PRAGMA, "index_xinfo", "evil", nullptr, nullptr, false},
    {"LoadAnExtension", Store, SQLITE_FUNCTION, nullptr, "load_extension", nullptr, nullptr, false},
    {"CallAFunctionItNeverCalls", Store, SQLITE_FUNCTION, nullptr, "randomblob", nullptr, nullptr, false},
    {"RecurseAQuery", Store, SQLITE_RECURSIVE, nullptr, nullptr, nullptr, nullptr, false},
    {"Analyze", Store, SQLITE_ANALYZE, "Layer", nullptr, "main", nullptr, false},
    // ---- the connection that reads a file someone else made
    {"FileReadATable", File, SQLITE_READ, "people", "name", "main", nullptr, true},
    {"FileDescribeATable", File, SQLITE_PRAGMA, "table_info", "people", nullptr, nullptr, true},
    {"FileReadThePageSize", File, SQLITE_PRAGMA, "page_size", nullptr, nullptr, nullptr, true},
    {"FileLoadTheSchema", File, SQLITE_UPDATE, "sqlite_master", "sql", "main", nullptr, true},
    {"FileRecurseAQuery", File, SQLITE_RECURSIVE, nullptr, nullptr, nullptr, nullptr, true},
    {"FileSetThePageSize", File, SQLITE_PRAGMA, "page_size", "512", nullptr, nullptr, false},
    {"FileSetTheJournal", File, SQLITE_PRAGMA, "journal_mode", "MEMORY", nullptr, nullptr, false},
    {"FileWriteARow", File, SQLITE_INSERT, "Layer", nullptr, "main", nullptr, false},
    {"FileUpdateARow", File, SQLITE_UPDATE, "Layer", "bDelete", "main", nullptr, false},
    {"FileMakeAnIndex", File, SQLITE_CREATE_INDEX, "i", "Layer", "main", nullptr, false},
    {"FileAttach", File, SQLITE_ATTACH, "/tmp/other.db", nullptr, nullptr, nullptr, false},
    {"FileReadAnotherDatabase", File, SQLITE_READ, "Layer", "nAlpha", "other", nullptr, false},
    // ---- the connection that writes a copy
    {"CopyWriteARow", Copy, SQLITE_INSERT, "Layer", nullptr, "main", nullptr, true},
    {"CopyMakeATable", Copy, SQLITE_CREATE_TABLE, "Layer", nullptr, "main", nullptr, true},
    {"CopyMakeAnIndex", Copy, SQLITE_CREATE_INDEX, "i", "Layer", "main", nullptr, true},
    {"CopyKeepTheJournalInMemory", Copy, SQLITE_PRAGMA, "journal_mode", "MEMORY", nullptr, nullptr, true},
    {"CopyBoundItsPages", Copy, SQLITE_PRAGMA, "max_page_count", "100", nullptr, nullptr, true},
    {"CopyWriteTheSchema", Copy, SQLITE_PRAGMA, "writable_schema", "ON", nullptr, nullptr, false},
    {"CopyMakeATrigger", Copy, SQLITE_CREATE_TRIGGER, "t", "Layer", "main", nullptr, false},
    {"CopyMakeAView", Copy, SQLITE_CREATE_VIEW, "v", nullptr, "main", nullptr, false},
    {"CopyAnalyze", Copy, SQLITE_ANALYZE, "Layer", nullptr, "main", nullptr, false},
    {"CopyDetach", Copy, SQLITE_DETACH, "other", nullptr, nullptr, nullptr, false},
};

// Has no state and no set-up, so the cases do not depend on their order. The parameters are copies
// of the rows, whose pointers lead to string literals and stay valid for the whole run.
class ConnectionAccessTest : public ::testing::TestWithParam<Ask> {};

}  // namespace

// Judges one request at a time. SQLite may make several requests for one statement, and a single
// denial makes the whole statement fail to prepare, so a new statement in the store can need more
// than one permission.
TEST_P(ConnectionAccessTest, AllowsWhatTheRoleDoesAndNothingElse) {
    const Ask& ask = GetParam();
    // The four strings have the same type, so the compiler would not notice two of them swapped;
    // they keep the order of SQLite's own callback. A refusal must be SQLITE_DENY and not
    // SQLITE_IGNORE, with which a refused column would read as NULL and the statement would go on.
    EXPECT_EQ(kestrum_opening::Authorization(ask.role, ask.action, ask.a, ask.b, ask.database, ask.trigger),
              ask.allowed ? SQLITE_OK : SQLITE_DENY);
}

// Makes each row's name part of the test's name, so a failure points at its row. GoogleTest
// accepts just letters, digits and underscores there and no name twice, which is why the rows of
// the other two roles begin with File or Copy: "Attach" and "FileAttach" ask the same of different
// roles.
INSTANTIATE_TEST_SUITE_P(Asks, ConnectionAccessTest, ::testing::ValuesIn(kAsks),
                         [](const ::testing::TestParamInfo<Ask>& info) { return std::string(info.param.name); });
