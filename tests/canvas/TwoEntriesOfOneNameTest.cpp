// A table of a store table's name in other letters (LAYER, STROKESDATAINFO), of six columns and a
// row of its own, beside the store's own entry, listed before or after it, opened by the canvas
// (ZPD_OpenDatabaseAndTable2) in place and from the copy export: the canvas shows the drawing's
// own layers and the file opened holds every cell; the other table is left out, said and counted,
// the host told of an object left out and of no rows lost.
#include <string>
#include <tuple>

#include "DrawingPages.h"
#include "HostileDrawingSuite.h"

using drawing_pages::ChangeSchema;
using store_test::RawDb;

namespace {

struct Case {
    const char* name;
    const char* table;  // the store table whose name the other bears
    const char* other;  // its name
    bool first;         // listed before the store's own entry
};

class TwoEntriesOfOneNameTest : public hostile_drawing::HostileDrawingSuite<Case> {};

}  // namespace

TEST_P(TwoEntriesOfOneNameTest, TheCanvasShowsTheDrawingsOwnRowsAndTheOtherIsLeftOut) {
    const Case& c = std::get<0>(GetParam());
    const std::string other = c.other;
    std::string said;
    ASSERT_NO_FATAL_FAILURE(OpenAChangedCopy(
        "two-entries.qvdb",
        [&](const std::string& path) {
            return RawDb(path).exec(
                       "CREATE TABLE decoy(a, b, c, d, e, f); INSERT INTO decoy VALUES(1, 2, 3, 4, 5, 6)") &&
                   ChangeSchema(path, "UPDATE sqlite_master SET name = '" + other + "', tbl_name = '" + other +
                                          "', sql = 'CREATE TABLE " + other + "(a, b, c, d, e, f)'" +
                                          (c.first ? ", rowid = -rowid" : "") + " WHERE name = 'decoy'");
        },
        said));
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 2) << said;
    EXPECT_EQ(RawDb(path, store_test::OnDisk{}).one("SELECT count(*) FROM StrokesDataInfo"),
              RowsInTheDrawing("StrokesDataInfo"))
        << said;
    EXPECT_EQ(RawDb(path, store_test::OnDisk{}).one("SELECT count(*) FROM Layer"), RowsInTheDrawing("Layer")) << said;
    EXPECT_NE(said.find("its table " + other + " was not made by Pelorin"), std::string::npos) << said;
    EXPECT_NE(said.find("1 rows of tables that SQLite takes for one of Pelorin's are left out"), std::string::npos)
        << said;
    EXPECT_NE(ZPD_GetDocumentDamage(handle) & ZPD_DAMAGE_FOREIGN_OBJECTS, 0) << said;
    EXPECT_EQ(ZPD_GetDocumentDamage(handle) & (ZPD_DAMAGE_ROWS_LOST | ZPD_DAMAGE_TABLES), 0) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Names, TwoEntriesOfOneNameTest,
    testing::Combine(testing::Values(Case{"LayerListedFirst", "Layer", "LAYER", true},
                                     Case{"LayerListedLast", "Layer", "LAYER", false},
                                     Case{"CellsListedFirst", "StrokesDataInfo", "STROKESDATAINFO", true},
                                     Case{"CellsListedLast", "StrokesDataInfo", "STROKESDATAINFO", false}),
                     hostile_drawing::Routes()),
    TwoEntriesOfOneNameTest::CaseName);
