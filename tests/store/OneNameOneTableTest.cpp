// Entries of a drawing's list of tables that SQLite takes for one table, opened through the open
// in place and through the copy export (the window's route), in both orders of the entries:
// - a table of a store table's name in other letters (STROKESDATAINFO, LAYER) beside the store's
//   own, of other columns, of the store's columns holding rows whose keys are the drawing's, or
//   declared IF NOT EXISTS on the store table's own pages (a file SQLite reads without a fault):
//   the drawing's own rows are the ones opened, none replaced by the other table's; the other is
//   left out and said, and rows of it that the copy does not hold are counted, never said as
//   nothing lost;
// - a table of a store index's name, listed before or after the index: it is left out, and the
//   drawing opens with its index made again;
// - the store table's own entry renamed with a NUL byte (SQLite's name, not the store's), another
//   of the name beside it: the renamed one is left out, and its rows are counted;
// - a table of the cells' own name and columns, of a few rows of its own, listed first: the
//   drawing's cells are opened, the larger tree;
// - a store table listed a second time with another store table's pages, or given them as its
//   own: every row is in the copy, and no page is said lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DrawingPages.h"
#include "OpeningRoutes.h"
#include "TempDir.h"

using namespace opening_test;
using drawing_pages::ChangeSchema;
using drawing_pages::Literal;
namespace fs = std::filesystem;

namespace {

// The drawing's rows, each table's in order, as SQLite reads them.
std::vector<std::string> LayerRows(const std::string& path) {
    return RawDb(path).rows("SELECT * FROM Layer NOT INDEXED ORDER BY layerID");
}
std::vector<std::string> EventRows(const std::string& path) {
    return RawDb(path).rows("SELECT * FROM EventDataInfo NOT INDEXED ORDER BY EventIndex");
}

const char kNothingLost[] = "0 rows and 0 pages of rows lost";

std::string Upper(std::string name) {
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// What the other table of the store table's name holds.
enum class Other {
    OtherColumns,              // six columns of its own, a row of them
    StoreColumns,              // the store table's columns, a row whose key is one of the drawing's
    SamePages,                 // declared IF NOT EXISTS on the store table's own pages: listed last, SQLite reads the
                               // file soundly
    SamePagesBothIfNotExists,  // and the store's own declared so: SQLite reads the file soundly, the
                               // first entry's columns on the store table's pages
};

struct Case {
    const char* name;
    const char* table;
    Other other;
    bool otherFirst;  // listed before the store's own entry (SQLite takes the first)
    long long rowsLeftOut;
};

// Puts the other table in the drawing at path, listed first or last.
bool PutOther(const std::string& path, const Case& c) {
    const std::string upper = Upper(c.table);
    const bool cells = std::string(c.table) == "StrokesDataInfo";
    std::string sql;
    switch (c.other) {
    case Other::OtherColumns:
        if (!RawDb(path).exec("CREATE TABLE decoy(a, b, c, d, e, f); INSERT INTO decoy VALUES(1, 2, 3, 4, 5, 6)"))
            return false;
        sql = "CREATE TABLE " + upper + "(a, b, c, d, e, f)";
        break;
    case Other::StoreColumns: {
        const std::string definition =
            RawDb(path).one("SELECT sql FROM sqlite_master WHERE name = '" + std::string(c.table) + "'");
        const std::string decoy = "CREATE TABLE decoy" + definition.substr(definition.find('('));
        // (the drawing's first cell's key, another picture; a layer 1 hidden)
        if (!RawDb(path).exec(decoy) ||
            !RawDb(path).exec(cells ? "INSERT INTO decoy VALUES(1, 1, 0, 2, x'00')"
                                    : "INSERT INTO decoy VALUES(1, 0, 1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"))
            return false;
        sql = "CREATE TABLE " + upper + definition.substr(definition.find('('));
        break;
    }
    case Other::SamePagesBothIfNotExists:
        if (!ChangeSchema(path,
                          "UPDATE sqlite_master SET sql = replace(sql, 'CREATE TABLE', 'CREATE TABLE IF NOT "
                          "EXISTS') WHERE name = '" +
                              std::string(c.table) + "'"))
            return false;
        [[fallthrough]];
    case Other::SamePages:
        // (an entry of no pages of its own: no page of the file is left unused)
        sql = "CREATE TABLE IF NOT EXISTS " + upper + "(a)";
        if (!ChangeSchema(path,
                          "INSERT INTO sqlite_master SELECT 'table', 'decoy', 'decoy', rootpage, '' FROM "
                          "sqlite_master WHERE name = '" +
                              std::string(c.table) + "'"))
            return false;
        break;
    }
    if (!ChangeSchema(path, "UPDATE sqlite_master SET name = '" + upper + "', tbl_name = '" + upper +
                                "', sql = " + Literal(sql) + " WHERE name = 'decoy'"))
        return false;
    return !c.otherFirst || ChangeSchema(path, "UPDATE sqlite_master SET rowid = -rowid WHERE name = '" + upper + "'");
}

class OneNameOneTable : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new pelorin_test::TempDir;
        s_drawing = s_dir->file("drawing.qvdb");
        MakeDrawing(s_drawing, 200);
        s_cells = CellRows(s_drawing);
        s_layers = LayerRows(s_drawing);
        s_events = EventRows(s_drawing);
    }
    static void TearDownTestSuite() { delete s_dir; }

    // Opens a copy of the drawing changed by change, by each route: every row of the drawing is in
    // the file opened (but its layers', unless layersOpened); what was said to each is checked by
    // check.
    template <class Change, class Check>
    void OpenByEachRoute(const Change& change, const Check& check, bool layersOpened = true) {
        for (Route route : Routes()) {
            SCOPED_TRACE(RouteName(route));
            const pelorin_test::TempDir dir;
            const std::string path = dir.file("drawing.qvdb");
            fs::copy_file(s_drawing, path);
            ASSERT_TRUE(change(path));
            const RouteRun run = OpenByRoute(route, path);
            ASSERT_TRUE(run.ended) << "the open did not end, or crashed: " << run.said;
            ASSERT_TRUE(run.opened) << run.said;
            EXPECT_EQ(CellRows(run.file), s_cells) << run.said;
            if (layersOpened) {
                EXPECT_EQ(LayerRows(run.file), s_layers) << run.said;
            }
            EXPECT_EQ(EventRows(run.file), s_events) << run.said;
            check(run.said);
        }
    }

    static pelorin_test::TempDir* s_dir;
    static std::string s_drawing;
    static std::vector<std::string> s_cells, s_layers, s_events;
};

pelorin_test::TempDir* OneNameOneTable::s_dir = nullptr;
std::string OneNameOneTable::s_drawing;
std::vector<std::string> OneNameOneTable::s_cells, OneNameOneTable::s_layers, OneNameOneTable::s_events;

class TwoEntriesOfOneName : public OneNameOneTable, public testing::WithParamInterface<Case> {};

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

std::vector<Case> Cases() {
    std::vector<Case> cases;
    static std::vector<std::string> names;  // (the cases' names live as long as the cases)
    names.reserve(16);
    for (const char* table : {"StrokesDataInfo", "Layer"})
        for (const auto& other : {std::make_pair(Other::OtherColumns, "OfOtherColumns"),
                                  std::make_pair(Other::StoreColumns, "OfTheStoresColumns"),
                                  std::make_pair(Other::SamePages, "OnTheSamePages"),
                                  std::make_pair(Other::SamePagesBothIfNotExists, "OnTheSamePagesBothIfNotExists")})
            for (bool first : {true, false}) {
                names.push_back(Upper(table) + other.second + (first ? "ListedFirst" : "ListedLast"));
                cases.push_back({names.back().c_str(), table, other.first, first,
                                 other.first == Other::OtherColumns || other.first == Other::StoreColumns ? 1 : 0});
            }
    return cases;
}

}  // namespace

TEST_P(TwoEntriesOfOneName, TheDrawingsOwnRowsAreOpenedAndTheOtherIsLeftOutAndCounted) {
    const Case& c = GetParam();
    OpenByEachRoute(
        [&c](const std::string& path) { return PutOther(path, c); },
        [&c](const std::string& said) {
            EXPECT_NE(said.find("its table " + Upper(c.table) + " was not made by Pelorin"), std::string::npos) << said;
            const size_t counted = said.find(" rows of tables that SQLite takes for one of Pelorin's are left out");
            if (c.rowsLeftOut > 0) {
                EXPECT_NE(said.find(std::to_string(c.rowsLeftOut) +
                                    " rows of tables that SQLite takes for one of Pelorin's are left out"),
                          std::string::npos)
                    << said;
            } else {
                EXPECT_EQ(counted, std::string::npos) << said;
            }
        });
}

INSTANTIATE_TEST_SUITE_P(Names, TwoEntriesOfOneName, testing::ValuesIn(Cases()), CaseName);

TEST_F(OneNameOneTable, ATableOfAStoreIndexsNameIsLeftOut) {
    for (const char* name : {"STROKESDATAINFOINDEX1", "StrokesDataInfoIndex4"})
        for (bool first : {true, false}) {
            SCOPED_TRACE(std::string(name) + (first ? " listed first" : " listed last"));
            const std::string named = "'" + std::string(name) + "'";
            OpenByEachRoute(
                [&](const std::string& path) {
                    return RawDb(path).exec("CREATE TABLE decoy(a); INSERT INTO decoy VALUES(1)") &&
                           ChangeSchema(path, "UPDATE sqlite_master SET name = " + named + ", tbl_name = " + named +
                                                  ", sql = 'CREATE TABLE ' || " + named + " || '(a)'" +
                                                  (first ? ", rowid = -rowid" : "") + " WHERE name = 'decoy'");
                },
                [name](const std::string& said) {
                    EXPECT_NE(said.find("its table " + std::string(name) + " was not made by Pelorin"),
                              std::string::npos)
                        << said;
                });
        }
}

// The layers' own entry renamed "Layer\0z", which SQLite reads as Layer, and a table LAYER of the
// store's columns beside it: a name holding a NUL byte is none the store takes, so LAYER's rows
// are opened; the drawing's own layer rows are left out, said, and counted.
TEST_F(OneNameOneTable, AStoreEntryRenamedWithANulIsLeftOutAndItsRowsCounted) {
    const Case beside = {"LayerBeside", "Layer", Other::StoreColumns, false, 1};
    OpenByEachRoute(
        [&beside](const std::string& path) {
            return PutOther(path, beside) &&
                   ChangeSchema(path,
                                "UPDATE sqlite_master SET name = CAST(X'4C61796572007A' AS TEXT) WHERE name = "
                                "'Layer'");
        },
        [](const std::string& said) {
            EXPECT_NE(said.find("its table Layer\\x00z was not made by Pelorin"), std::string::npos) << said;
            EXPECT_NE(said.find("2 rows of tables that SQLite takes for one of Pelorin's are left out"),
                      std::string::npos)
                << said;
        },
        false);
}

// Two entries alike but for their rows, of the store's own spelling: the cells' table of a few
// rows of a hostile author's listed before the drawing's of many. The larger tree is taken.
TEST_F(OneNameOneTable, OfTwoEntriesAlikeTheLargerTreeIsTaken) {
    OpenByEachRoute(
        [](const std::string& path) {
            const std::string definition =
                RawDb(path).one("SELECT sql FROM sqlite_master WHERE name = 'StrokesDataInfo'");
            return RawDb(path).exec("CREATE TABLE decoy" + definition.substr(definition.find('(')) +
                                    "; INSERT INTO decoy VALUES(1, 1, 0, 2, x'00'), (900, 1, 0, 2, x'01')") &&
                   ChangeSchema(path,
                                "UPDATE sqlite_master SET name = 'StrokesDataInfo', tbl_name = "
                                "'StrokesDataInfo', sql = replace(sql, 'decoy', 'StrokesDataInfo'), rowid = "
                                "-rowid WHERE name = 'decoy'");
        },
        [](const std::string& said) {
            EXPECT_NE(said.find("2 rows of tables that SQLite takes for one of Pelorin's are left out"),
                      std::string::npos)
                << said;
        });
}

// A store table named a second time with the pages of another (in either order), or given another's
// pages as its own: each tree is read by its table, and nothing is said lost.
TEST_F(OneNameOneTable, ATreeOfAnotherTableListedForAStoreTableLosesNothing) {
    const char* const tables[] = {"Layer", "StrokesDataInfo", "EventDataInfo"};
    const std::string first =
        "UPDATE sqlite_master SET rowid = -rowid WHERE rowid = (SELECT max(rowid) FROM sqlite_master)";
    for (const char* table : tables)
        for (const char* pages : tables) {
            if (std::string(table) == pages) continue;
            const std::string root = "(SELECT rootpage FROM sqlite_master WHERE name = '" + std::string(pages) + "')";
            const std::string listedAgain = "INSERT INTO sqlite_master SELECT type, name, tbl_name, " + root +
                                            ", sql FROM sqlite_master WHERE name = '" + table + "'";
            const std::string givenAsItsOwn =
                "UPDATE sqlite_master SET rootpage = " + root + " WHERE name = '" + table + "'";
            for (const std::string& sql : {listedAgain, listedAgain + "; " + first, givenAsItsOwn}) {
                SCOPED_TRACE(std::string(table) + " with the pages of " + pages + ": " + sql);
                OpenByEachRoute([&sql](const std::string& path) { return ChangeSchema(path, sql); },
                                [](const std::string& said) {
                                    EXPECT_NE(said.find(kNothingLost), std::string::npos) << said;
                                    EXPECT_EQ(said.find("tables lost whole"), std::string::npos) << said;
                                });
            }
        }
}
