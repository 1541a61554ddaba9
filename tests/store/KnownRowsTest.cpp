// The store's record of the events its drawing's file holds: read at the open, kept through its
// own commits, and compared with the file before a copy. Whatever the history's indexes are at the
// open (one span, a span with a hole, none, the ends of the whole numbers, or, in a file whose
// table does not keep its rows by their index, repeated or missing ones), an event another program
// adds, deletes or renumbers afterwards is found, and a file left alone passes. The record itself
// is a set kept as runs: it has one form whatever order its values came in.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <climits>
#include <string>
#include <vector>

#include "StoreTestUtil.h"
#include "TempDir.h"
#include "kestrum/DatabaseInternal.h"
#include "kestrum/DatabaseUnwritten.h"
#include "kestrum/IndexRuns.h"
#include "kestrum/KnownRows.h"
#include "kestrum/opening/Schema.h"

using kestrum_store::IndexRuns;
using kestrum_store::KnownRows;
using pelorin_test::TempDir;
using store_test::RawDb;

namespace {

const char* const kStoreEvents = nullptr;
// Declared with no key: its indexes may repeat or be NULL.
const char* const kUnkeyedEvents =
    "CREATE TABLE EventDataInfo(EventIndex INTEGER,Time Double,EventClass INTEGER,StrokeID INTEGER ,FileName "
    "VARCHAR, Para1 Double, Para2 Double, Para3 Double,Para4 Double,Para5 Double,Para6 Double,Para7 Double,Para8 "
    "Double,Para9 Double, FileNameFrom VARCHAR)";
// A key declared on the column with DESC: unique, but not the rows' ids, so NULL may stand in it.
const char* const kDescendingKeyEvents =
    "CREATE TABLE EventDataInfo(EventIndex INTEGER PRIMARY KEY DESC,Time Double,EventClass INTEGER,StrokeID "
    "INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 Double,Para4 Double,Para5 Double,Para6 "
    "Double,Para7 Double,Para8 Double,Para9 Double, FileNameFrom VARCHAR)";

// A key whose type is given a size: not the rows' ids either.
const char* const kSizedKeyEvents =
    "CREATE TABLE EventDataInfo(EventIndex INTEGER(10) PRIMARY KEY,Time Double,EventClass INTEGER,StrokeID "
    "INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 Double,Para4 Double,Para5 Double,Para6 "
    "Double,Para7 Double,Para8 Double,Para9 Double, FileNameFrom VARCHAR)";

struct EventsCase {
    const char* name;
    const char* table;    // the events table's definition; null for the store's
    const char* indexes;  // the indexes at the open, as SQL values: "(1),(2)"; "" for none
    const char* other;    // what another program runs afterwards; "" for nothing
    const char* differs;  // a phrase of what the comparison says; "" when the file passes
};

const EventsCase kEventsCases[] = {
    {"OneSpanLeftAlone", kStoreEvents, "(1),(2),(3),(4),(5),(6)", "", ""},
    {"OneSpanAnEventDeleted", kStoreEvents, "(1),(2),(3),(4),(5),(6)", "DELETE FROM EventDataInfo WHERE EventIndex = 4",
     "event 4 of its history"},
    {"OneSpanAnEventAdded", kStoreEvents, "(1),(2),(3),(4),(5),(6)", "INSERT INTO EventDataInfo(EventIndex) VALUES(7)",
     "only the store's history"},
    {"OneSpanAnEventRenumbered", kStoreEvents, "(1),(2),(3),(4),(5),(6)",
     "UPDATE EventDataInfo SET EventIndex = 60 WHERE EventIndex = 6", "event 6 of its history"},
    {"AHoleLeftAlone", kStoreEvents, "(1),(2),(4),(5),(6)", "", ""},
    {"AHoleFilled", kStoreEvents, "(1),(2),(4),(5),(6)", "INSERT INTO EventDataInfo(EventIndex) VALUES(3)",
     "only the store's history"},
    {"AHoleAndTheLastDeleted", kStoreEvents, "(1),(2),(4),(5),(6)", "DELETE FROM EventDataInfo WHERE EventIndex = 6",
     "event 6 of its history"},
    {"NoneLeftAlone", kStoreEvents, "", "", ""},
    {"NoneAndOneAdded", kStoreEvents, "", "INSERT INTO EventDataInfo(EventIndex) VALUES(1)",
     "only the store's history"},
    {"TheEndsOfTheWholeNumbersLeftAlone", kStoreEvents, "(-9223372036854775808),(0),(9223372036854775807)", "", ""},
    {"TheEndsOfTheWholeNumbersTheGreatestDeleted", kStoreEvents, "(-9223372036854775808),(0),(9223372036854775807)",
     "DELETE FROM EventDataInfo WHERE EventIndex > 0", "event 9223372036854775807 of its history"},
    {"UnkeyedRepeatedLeftAlone", kUnkeyedEvents, "(1),(1),(3)", "", ""},
    {"UnkeyedRepeatedTheMissingOneAdded", kUnkeyedEvents, "(1),(1),(3)",
     "INSERT INTO EventDataInfo(EventIndex) VALUES(2)", "only the store's history"},
    {"DescendingKeyWithANullTheNullMadeTheMissingOne", kDescendingKeyEvents, "(NULL),(1),(3)",
     "UPDATE EventDataInfo SET EventIndex = 2 WHERE EventIndex IS NULL", "event 0 of its history"},
    {"SizedKeyWithANullTheNullMadeTheMissingOne", kSizedKeyEvents, "(NULL),(1),(3)",
     "UPDATE EventDataInfo SET EventIndex = 2 WHERE EventIndex IS NULL", "event 0 of its history"},
};

class KnownEvents : public ::testing::Test {
protected:
    // Makes the drawing's file as c has it at the open, and reads the record on the store's
    // connection.
    void Open(const EventsCase& c) {
        {
            RawDb raw(path);
            ASSERT_TRUE(raw.exec(kestrum_opening::kLayerTable.create));
            ASSERT_TRUE(raw.exec(kestrum_opening::kStrokesTable.create));
            ASSERT_TRUE(raw.exec(c.table != nullptr ? c.table : kestrum_opening::kEventsTable.create));
            ASSERT_TRUE(raw.exec("INSERT INTO Layer(layerID, layerType) VALUES(1, 0)"));
            if (*c.indexes != '\0') {
                ASSERT_TRUE(raw.exec(std::string("INSERT INTO EventDataInfo(EventIndex) VALUES") + c.indexes));
            }
        }
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_TRUE(known.ReadAll(db));
    }
    void TearDown() override { sqlite3_close(db); }

    // What the comparison says of the file now, read as one state.
    std::string Differs() {
        EXPECT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        const std::string said = known.Differs(db);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return said;
    }
    // A transaction of the store's own: sql, run on its connection, recorded by what it wrote.
    void OwnCommit(const std::string& sql, const std::vector<long long>& eventsWritten, bool cut) {
        ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        for (long long e : eventsWritten) known.WroteEvent(e);
        if (cut) {
            kestrum_store::DirectWrite statement;
            statement.kind = kestrum_store::DirectWrite::Kind::Statement;
            known.Wrote(statement);
        }
        known.Settle(db);
        ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        known.Committed();
    }

    TempDir dir;
    const std::string path = dir.file("drawing.qvdb");
    sqlite3* db = nullptr;
    KnownRows known;
};

class KnownEventsTest : public KnownEvents, public ::testing::WithParamInterface<EventsCase> {
protected:
    void SetUp() override { Open(GetParam()); }
};

}  // namespace

TEST_P(KnownEventsTest, AnotherProgramsChangeIsFoundAndAFileLeftAlonePasses) {
    const EventsCase& c = GetParam();
    EXPECT_EQ(Differs(), "");
    if (*c.other != '\0') {
        RawDb other(path);
        ASSERT_TRUE(other.exec(c.other)) << sqlite3_errmsg(other.get());
    }
    const std::string said = Differs();
    if (*c.differs == '\0') {
        EXPECT_EQ(said, "");
    } else {
        EXPECT_NE(said.find(c.differs), std::string::npos) << said;
    }
}

TEST_F(KnownEvents, TheStoresOwnEventsAndCutsAreKnownAfterItsCommits) {
    Open(kEventsCases[0]);
    OwnCommit("INSERT INTO EventDataInfo(EventIndex) VALUES(100), (101)", {100, 101}, false);
    EXPECT_EQ(Differs(), "");
    OwnCommit("DELETE FROM EventDataInfo WHERE EventIndex > 1", {}, true);
    EXPECT_EQ(Differs(), "");
    OwnCommit("INSERT INTO EventDataInfo(EventIndex) VALUES(2)", {2}, false);
    EXPECT_EQ(Differs(), "");
    RawDb other(path);
    ASSERT_TRUE(other.exec("DELETE FROM EventDataInfo WHERE EventIndex = 2"));
    EXPECT_NE(Differs().find("event 2 of its history"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Histories, KnownEventsTest, ::testing::ValuesIn(kEventsCases),
                         [](const ::testing::TestParamInfo<EventsCase>& info) { return std::string(info.param.name); });

// The same set, its values given in any order and repeated, or added one by one, has one form.
TEST(IndexRunsTest, OneSetHasOneFormHoweverItsValuesCame) {
    const std::vector<std::vector<long long>> orders = {
        {1, 2, 3, 5, 7, 8, LLONG_MAX, LLONG_MIN},
        {LLONG_MAX, 8, 7, 5, 3, 2, 1, LLONG_MIN},
        {5, 1, 7, LLONG_MIN, 3, 2, 8, LLONG_MAX, 2, 5, 5},
    };
    IndexRuns first = IndexRuns::Of(std::vector<long long>(orders[0]));
    for (const std::vector<long long>& order : orders) {
        EXPECT_EQ(IndexRuns::Of(std::vector<long long>(order)), first);
        IndexRuns added;
        for (long long v : order) added.Add(IndexRuns::Range(v, v));
        EXPECT_EQ(added, first);
    }
    // Two sets added together, in one pass where they interleave.
    IndexRuns filled = first;
    filled.Add(IndexRuns::Of({0, 4, 6, 9, 10}));
    EXPECT_EQ(filled, IndexRuns::Of({LLONG_MIN, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, LLONG_MAX}));
    filled = first;
    filled.Add(IndexRuns::Of({4, 6}));
    EXPECT_EQ(IndexRuns::Of({LLONG_MIN, LLONG_MAX}), IndexRuns::Of({LLONG_MAX, LLONG_MIN}));
    long long lacked = 0;
    EXPECT_FALSE(first.FirstLackedBy(filled, lacked));
    ASSERT_TRUE(filled.FirstLackedBy(first, lacked));
    EXPECT_EQ(lacked, 4);
    ASSERT_TRUE(IndexRuns::Range(1, 8).FirstLackedBy(IndexRuns::Of({1, 2, 3, 4, 5, 6, 7}), lacked));
    EXPECT_EQ(lacked, 8);
    ASSERT_TRUE(first.FirstLackedBy(IndexRuns::Range(LLONG_MIN, LLONG_MAX - 1), lacked));
    EXPECT_EQ(lacked, LLONG_MAX);
    EXPECT_FALSE(first.FirstLackedBy(IndexRuns::Range(LLONG_MIN, LLONG_MAX), lacked));
    EXPECT_TRUE(IndexRuns::Range(2, 1).Empty());
}

// The reads of one state begin a transaction only where none is open and no statement runs, and
// end only the one they began: a caller's transaction, and a statement still running outside one,
// are left as they stand.
TEST(OneStateTest, BeginsAndEndsOnlyItsOwnTransaction) {
    TempDir dir;
    const std::string path = dir.file("drawing.qvdb");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES(1), (2)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        const kestrum_store::OneState together(db);
        EXPECT_TRUE(together.ok());
        EXPECT_EQ(sqlite3_get_autocommit(db), 0);
    }
    EXPECT_NE(sqlite3_get_autocommit(db), 0);

    ASSERT_EQ(sqlite3_exec(db, "BEGIN; INSERT INTO t VALUES(3)", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        const kestrum_store::OneState together(db);
        EXPECT_TRUE(together.ok());
    }
    EXPECT_EQ(sqlite3_get_autocommit(db), 0) << "the caller's transaction was ended";
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

    sqlite3_stmt* running = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t SELECT a + 10 FROM t RETURNING a", -1, &running, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(running), SQLITE_ROW);
    {
        const kestrum_store::OneState together(db);
        EXPECT_FALSE(together.ok());
    }
    while (sqlite3_step(running) == SQLITE_ROW) {
    }
    sqlite3_finalize(running);
    EXPECT_EQ(RawDb(path).one("SELECT count(*) FROM t"), "6") << "the running statement's rows were undone";
    sqlite3_close(db);
}
