// The authorizer of the store's own connection lets through what the store's statements do on
// its own tables, and refuses everything else a statement could ask: another database, triggers,
// views, virtual and temporary objects, tables that are not the store's, pragmas that write the
// schema or change how the file is kept, functions the store never calls.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "kestrum/opening/StoreAccess.h"

namespace {

struct Ask {
    const char* name;
    int action;
    const char* a;
    const char* b;
    const char* database;
    const char* trigger;
    bool allowed;
};

const Ask kAsks[] = {
    // What the store does.
    {"ReadALayerRow", SQLITE_READ, "Layer", "nAlpha", "main", nullptr, true},
    {"ReadACountOfCells", SQLITE_READ, "StrokesDataInfo", "", nullptr, nullptr, true},
    {"ReadTheSchema", SQLITE_READ, "sqlite_master", "name", "main", nullptr, true},
    {"ReadWhatTheCheckFound", SQLITE_READ, "FileCheckFindings", "finding", "main", nullptr, true},
    {"ReadRowsSetAside", SQLITE_READ, "LayerUnreadable12", "layerID", "main", nullptr, true},
    {"WriteACell", SQLITE_INSERT, "StrokesDataInfo", nullptr, "main", nullptr, true},
    {"WriteAnEventOfAnotherCase", SQLITE_INSERT, "eventdatainfo", nullptr, "main", nullptr, true},
    {"UpdateADeleteFlag", SQLITE_UPDATE, "Layer", "bDelete", "main", nullptr, true},
    {"CutTheHistory", SQLITE_DELETE, "StrokesDataInfo", nullptr, "main", nullptr, true},
    {"MakeTheHistoryPosition", SQLITE_CREATE_TABLE, "HistoryPosition", nullptr, "main", nullptr, true},
    {"SetATableAside", SQLITE_ALTER_TABLE, "main", "Layer", nullptr, nullptr, true},
    {"DropATableSetAside", SQLITE_DROP_TABLE, "EventDataInfoUnreadable1", nullptr, "main", nullptr, true},
    {"MakeAStoreIndex", SQLITE_CREATE_INDEX, "StrokesDataInfoIndex4", "StrokesDataInfo", "main", nullptr, true},
    {"MakeAKeyIndex", SQLITE_CREATE_INDEX, "sqlite_autoindex_Layer_1", "Layer", "main", nullptr, true},
    {"SetTheCacheSize", SQLITE_PRAGMA, "cache_size", "8000", nullptr, nullptr, true},
    {"ChangeTheJournalMode", SQLITE_PRAGMA, "journal_mode", "MEMORY", nullptr, nullptr, false},
    {"ReadThePageCount", SQLITE_PRAGMA, "page_count", nullptr, nullptr, nullptr, true},
    {"DescribeAStoreTable", SQLITE_PRAGMA, "table_xinfo", "StrokesDataInfo", nullptr, nullptr, true},
    {"ReadTheSchemaCookie", SQLITE_PRAGMA, "schema_version", nullptr, nullptr, nullptr, true},
    {"ListTheIndexesOfAStoreTable", SQLITE_PRAGMA, "index_list", "Layer", nullptr, nullptr, true},
    {"DescribeAStoreIndex", SQLITE_PRAGMA, "index_xinfo", "StrokesDataInfoIndex4", nullptr, nullptr, true},
    {"ReadTheIndexesOfAStoreTable", SQLITE_READ, "pragma_index_list", "name", "main", nullptr, true},
    {"CountRows", SQLITE_FUNCTION, nullptr, "count", nullptr, nullptr, true},
    {"BeginATransaction", SQLITE_TRANSACTION, "BEGIN", nullptr, nullptr, nullptr, true},
    // What it never does.
    {"Attach", SQLITE_ATTACH, "/tmp/other.db", nullptr, nullptr, nullptr, false},
    {"Detach", SQLITE_DETACH, "other", nullptr, nullptr, nullptr, false},
    {"ReadAnotherDatabase", SQLITE_READ, "Layer", "nAlpha", "other", nullptr, false},
    {"MakeATrigger", SQLITE_CREATE_TRIGGER, "t", "Layer", "main", nullptr, false},
    {"MakeAView", SQLITE_CREATE_VIEW, "v", nullptr, "main", nullptr, false},
    {"MakeATemporaryTable", SQLITE_CREATE_TEMP_TABLE, "t", nullptr, "temp", nullptr, false},
    {"MakeAVirtualTable", SQLITE_CREATE_VTABLE, "v", "fts5", "main", nullptr, false},
    {"DropATrigger", SQLITE_DROP_TRIGGER, "t", "Layer", "main", nullptr, false},
    {"AnythingInsideATrigger", SQLITE_DELETE, "Layer", nullptr, "main", "t", false},
    {"ReadAnotherTable", SQLITE_READ, "people", "name", "main", nullptr, false},
    {"WriteAnotherTable", SQLITE_INSERT, "Ran", nullptr, "main", nullptr, false},
    {"WriteWhatTheCheckFound", SQLITE_INSERT, "FileCheckFindings", nullptr, "main", nullptr, false},
    {"ReadANameLikeASetAsideOne", SQLITE_READ, "LayerUnreadable", "layerID", "main", nullptr, false},
    {"ReadANameWithMoreAfterTheNumber", SQLITE_READ, "LayerUnreadable1x", "layerID", "main", nullptr, false},
    {"DropAStoreTable", SQLITE_DROP_TABLE, "Layer", nullptr, "main", nullptr, false},
    {"AlterAnotherTable", SQLITE_ALTER_TABLE, "main", "people", nullptr, nullptr, false},
    {"MakeAnIndexOfItsOwnName", SQLITE_CREATE_INDEX, "evil", "Layer", "main", nullptr, false},
    {"MakeAKeyIndexOfAnotherTable", SQLITE_CREATE_INDEX, "sqlite_autoindex_people_1", "people", "main", nullptr, false},
    {"WriteTheSchema", SQLITE_PRAGMA, "writable_schema", "ON", nullptr, nullptr, false},
    {"SetTheSchemaVersion", SQLITE_PRAGMA, "schema_version", "7", nullptr, nullptr, false},
    {"TurnTheJournalOff", SQLITE_PRAGMA, "journal_mode", "OFF", nullptr, nullptr, false},
    {"TurnTriggersBackOn", SQLITE_PRAGMA, "recursive_triggers", "ON", nullptr, nullptr, false},
    {"TrustTheSchema", SQLITE_PRAGMA, "trusted_schema", "ON", nullptr, nullptr, false},
    {"DescribeAnotherTable", SQLITE_PRAGMA, "table_info", "people", nullptr, nullptr, false},
    {"ListTheIndexesOfAnotherTable", SQLITE_PRAGMA, "index_list", "people", nullptr, nullptr, false},
    {"DescribeAnotherIndex", SQLITE_PRAGMA, "index_xinfo", "evil", nullptr, nullptr, false},
    {"LoadAnExtension", SQLITE_FUNCTION, nullptr, "load_extension", nullptr, nullptr, false},
    {"CallAFunctionItNeverCalls", SQLITE_FUNCTION, nullptr, "randomblob", nullptr, nullptr, false},
    {"RecurseAQuery", SQLITE_RECURSIVE, nullptr, nullptr, nullptr, nullptr, false},
    {"Analyze", SQLITE_ANALYZE, "Layer", nullptr, "main", nullptr, false},
};

class StoreAccessTest : public ::testing::TestWithParam<Ask> {};

}  // namespace

TEST_P(StoreAccessTest, AllowsWhatTheStoreDoesAndNothingElse) {
    const Ask& ask = GetParam();
    EXPECT_EQ(kestrum_opening::AuthorizeStore(nullptr, ask.action, ask.a, ask.b, ask.database, ask.trigger),
              ask.allowed ? SQLITE_OK : SQLITE_DENY);
}

INSTANTIATE_TEST_SUITE_P(Asks, StoreAccessTest, ::testing::ValuesIn(kAsks),
                         [](const ::testing::TestParamInfo<Ask>& info) { return std::string(info.param.name); });
