// The watch over an open drawing's schema finds what another program added to the drawing where the
// store reads and writes (an index on its tables, a table of its declared otherwise, a trigger, a
// view, statistics, a table of it gone) and leaves alone what the opening leaves alone (tables of
// other names and their indexes), judged on the store's own connection inside a write
// transaction. It reads the list again only when the schema cookie moved, and after a rollback.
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
    {"TableOfAnotherName", "CREATE TABLE Notes(day TEXT, text TEXT)", ""},
    {"IndexOnATableOfAnotherName", "CREATE TABLE Notes(day TEXT); CREATE UNIQUE INDEX NotesDay ON Notes(day)", ""},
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
    {"GeneratedColumnOfATableOfAnotherName", "CREATE TABLE Notes(day TEXT, n AS (length(day)) STORED)", ""},
};

// A drawing the store made, with a few rows.
std::string MakeDrawing(const TempDir& dir) {
    const std::string path = dir.file("d.qvdb");
    CDatabase db(path.c_str(), 8000);
    qv_layer_info row = {1, 0, 1.0, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0};
    db.UpdateOrCreateLayer(&row);
    const std::vector<unsigned char> cell = store_test::Cell(3);
    for (int x = 0; x < 4; ++x) db.SaveCellInfo(const_cast<unsigned char*>(cell.data()), x, 0, 1, 1);
    db.WaitFinfishSaving();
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

TEST_P(SchemaWatchTest, FindsWhatReachesTheStoresTablesAndLeavesOtherTablesAlone) {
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

TEST(SchemaWatch, ReadsTheListAgainOnlyWhenTheCookieMovedOrAfterARollback) {
    TempDir dir;
    const std::string path = MakeDrawing(dir);
    Watched watched(path);
    ASSERT_EQ(watched.Ask(), "");
    // Another program adds a trigger and sets the cookie back: the list is not read again (the
    // connection goes on with the schema it read, which holds no trigger)...
    {
        RawDb raw(path);
        const std::string cookie = raw.one("PRAGMA schema_version");
        ASSERT_TRUE(
            raw.exec("PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES('trigger', 't', 'Layer', 0, "
                     "'CREATE TRIGGER t AFTER INSERT ON Layer BEGIN SELECT 1; END'); PRAGMA schema_version = " +
                     cookie));
    }
    EXPECT_EQ(watched.Ask(), "");
    // ...until a rollback, after which SQLite may read the schema afresh: then it is found.
    watched.watch().Forget();
    EXPECT_NE(watched.Ask().find("trigger t"), std::string::npos);
}
