// The watch over an open drawing's file finds what another program committed to it (an index on
// its tables, a table of its declared otherwise, a trigger, a view, statistics, a table of it gone,
// a table of another name, rows changed), judged on the store's own connection inside a write
// transaction, whatever the schema cookie says; the store's own commits are its own.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>

#include "StoreTestUtil.h"
#include "TempDir.h"
#include "kestrum/Database.h"
#include "kestrum/opening/Connection.h"
#include "kestrum/opening/SchemaWatch.h"

using pelorin_test::TempDir;
using store_test::RawDb;

namespace {

// What another program does to the drawing, and a phrase of what the watch says of it ("" when it
// is left alone).
struct Change {
    const char* name;
    const char* sql;
    const char* found;
};

const Change kChanges[] = {
    // Any commit of another program: the file is no longer the record of the store's writing alone.
    {"TableOfAnotherName", "CREATE TABLE Notes(day TEXT, text TEXT)", "table Notes was added"},
    {"IndexOnATableOfAnotherName", "CREATE TABLE Notes(day TEXT); CREATE UNIQUE INDEX NotesDay ON Notes(day)",
     "table Notes was added"},
    {"RowsDeleted", "DELETE FROM StrokesDataInfo", "another program wrote into it"},
    {"StrokeIdDeclaredReal",
     "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'StrokeID INTEGER', 'StrokeID REAL') "
     "WHERE name = 'StrokesDataInfo'; PRAGMA schema_version = 99; PRAGMA writable_schema = OFF",
     "its column StrokeID is declared REAL"},
    {"StoreIndexDropped", "DROP INDEX StrokesDataInfoIndex3", "index StrokesDataInfoIndex3 is gone"},
    {"UniqueIndexOnTheLayerTable", "CREATE UNIQUE INDEX OneLayer ON Layer(bVisible)", "index OneLayer on Layer"},
    {"PartialIndexOnTheCells", "CREATE INDEX Some ON StrokesDataInfo(posX) WHERE posX > 3",
     "index Some on StrokesDataInfo"},
    {"StoreIndexMadeUnique",
     "DROP INDEX StrokesDataInfoIndex1; CREATE UNIQUE INDEX StrokesDataInfoIndex1 ON StrokesDataInfo(StrokeID, posX, "
     "posY)",
     "not as the store makes it"},
    {"IndexOnTheLog", "CREATE INDEX ByClass ON EventDataInfo(EventClass)", "index ByClass on EventDataInfo"},
    {"Trigger", "CREATE TRIGGER t AFTER INSERT ON Layer BEGIN SELECT 1; END", "trigger t"},
    {"View", "CREATE VIEW v AS SELECT * FROM Layer", "view v"},
    {"Statistics", "ANALYZE", "table sqlite_stat1"},
    {"LayerTableGone", "DROP TABLE Layer", "its table Layer is gone"},
    {"LayerTableDeclaredWithACheck",
     "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'PRIMARY KEY', 'CHECK(nAlpha < 9), "
     "PRIMARY KEY') WHERE name = 'Layer'; PRAGMA schema_version = 99; PRAGMA writable_schema = OFF",
     "table Layer, it is declared with CHECK"},
    {"GeneratedColumnAddedToTheLayerTable", "ALTER TABLE Layer ADD COLUMN shown INTEGER AS (nAlpha > 0) VIRTUAL",
     "table Layer, it is declared with AS"},
    {"GeneratedColumnAddedToTheCells",
     "ALTER TABLE StrokesDataInfo ADD COLUMN size GENERATED ALWAYS AS (length(getData))",
     "table StrokesDataInfo, it is declared with GENERATED"},
    {"GeneratedColumnOfATableOfAnotherName", "CREATE TABLE Notes(day TEXT, n AS (length(day)) STORED)",
     "table Notes was added"},
};

// A drawing the store made, with a few rows.
std::string MakeDrawing(const TempDir& dir) {
    const std::string path = dir.file("d.qvdb");
    store_test::MakeSmallDrawing(path, 3, 4);
    return path;
}

// The drawing on a connection hardened as the store's, and the watch over it.
class Watched {
public:
    explicit Watched(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        kestrum_opening::HardenConnection(m_db, kestrum_opening::ConnectionRole::Store);
        m_watch.reset(new kestrum_opening::SchemaWatch(m_db));
    }
    ~Watched() {
        m_watch.reset();
        sqlite3_close_v2(m_db);
    }
    // What the watch says inside a write transaction: "" when only the store's own is there.
    std::string Ask() {
        std::string why;
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const bool own = m_watch->OnlyOwn(why);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        EXPECT_EQ(own, why.empty()) << why;
        return why;
    }
    kestrum_opening::SchemaWatch& watch() { return *m_watch; }

private:
    sqlite3* m_db = nullptr;
    std::unique_ptr<kestrum_opening::SchemaWatch> m_watch;
};

class SchemaWatchTest : public ::testing::TestWithParam<Change> {
protected:
    TempDir dir;
};

}  // namespace

TEST_P(SchemaWatchTest, FindsWhatAnotherProgramCommittedToTheDrawing) {
    const Change& c = GetParam();
    const std::string path = MakeDrawing(dir);
    Watched watched(path);
    ASSERT_EQ(watched.Ask(), "") << "a drawing the store made";
    ASSERT_TRUE(RawDb(path).exec(c.sql)) << c.sql;
    const std::string found = watched.Ask();
    if (*c.found == '\0')
        EXPECT_EQ(found, "");
    else
        EXPECT_NE(found.find(c.found), std::string::npos) << found;
}

INSTANTIATE_TEST_SUITE_P(Changes, SchemaWatchTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST(SchemaWatch, FindsATriggerAddedWithTheCookieSetBack) {
    TempDir dir;
    const std::string path = MakeDrawing(dir);
    Watched watched(path);
    ASSERT_EQ(watched.Ask(), "");
    // Another program adds a trigger and sets the cookie back (the connection would go on with
    // the schema it read, which holds no trigger): its commit is found all the same.
    {
        RawDb raw(path);
        const std::string cookie = raw.one("PRAGMA schema_version");
        ASSERT_TRUE(
            raw.exec("PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES('trigger', 't', 'Layer', 0, "
                     "'CREATE TRIGGER t AFTER INSERT ON Layer BEGIN SELECT 1; END'); PRAGMA schema_version = " +
                     cookie));
    }
    EXPECT_NE(watched.Ask().find("trigger t"), std::string::npos);
}

TEST(SchemaWatch, TakesTheStoresOwnCommitsAndRollbacksForItsOwn) {
    TempDir dir;
    const std::string path = MakeDrawing(dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    kestrum_opening::HardenConnection(db, kestrum_opening::ConnectionRole::Store);
    {
        kestrum_opening::SchemaWatch watch(db);
        std::string why;
        // Rows and a table of the store's own, committed and rolled back on its connection.
        for (const char* sql :
             {"INSERT INTO Layer(layerID) VALUES(7); COMMIT", "INSERT INTO Layer(layerID) VALUES(8); ROLLBACK",
              "CREATE TABLE IF NOT EXISTS HistoryPosition(id INTEGER PRIMARY KEY, EventIndex "
              "INTEGER, NewestEventIndex INTEGER); COMMIT"}) {
            ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            EXPECT_TRUE(watch.OnlyOwn(why)) << sql << ": " << why;
            ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        }
        ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_TRUE(watch.OnlyOwn(why)) << why;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
}
