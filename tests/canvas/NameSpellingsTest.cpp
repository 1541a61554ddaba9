// The store's names as a drawing spells them, in letters of either case (the same names to
// SQLite) or with a NUL byte (no store name): the table of where the history stands, the table
// its cells' indexes say they belong to, a column of the history. Opened in place and through the
// copy export, a drawing takes each spelling in other letters for the store's own name, as SQLite
// does: a position stored under it is read (and its damage said), a cells table of another shape
// is set aside with its indexes and made again, a column is not added twice. A spelling with a NUL
// byte names nothing of the store's: what bears it is left out, and the drawing opens.
#include <string>
#include <tuple>
#include <vector>

#include "DrawingPages.h"
#include "HostileDrawingSuite.h"

using namespace canvas_test;
using drawing_pages::ChangeSchema;
using drawing_pages::SqlBytes;
using store_test::RawDb;

namespace {

// What bears the spelling.
enum class Bearer {
    HistoryPositionTable,  // the table of where the history stands, holding a damaged position
    CellIndexesTable,      // the tbl_name of the cells' indexes, the cells table of another shape
    HistoryColumn,         // the history's column FileNameFrom
};

struct Case {
    const char* name;
    Bearer bearer;
    std::string spelling;
    bool storeName;  // the spelling is the store's name in other letters
};

// Gives the drawing at path the case's spelling.
bool Spell(const Case& c, const std::string& path) {
    switch (c.bearer) {
    case Bearer::HistoryPositionTable:
        // A position no undo leaves (-5 of 3), under the table named as spelt.
        return RawDb(path).exec(
                   "DROP TABLE IF EXISTS HistoryPosition;"
                   "CREATE TABLE HistoryPosition(id INTEGER PRIMARY KEY, EventIndex INTEGER, NewestEventIndex "
                   "INTEGER); INSERT INTO HistoryPosition VALUES(1, -5, 3)") &&
               ChangeSchema(path, "UPDATE sqlite_master SET name = " + SqlBytes(c.spelling) +
                                      ", tbl_name = " + SqlBytes(c.spelling) + " WHERE name = 'HistoryPosition'");
    case Bearer::CellIndexesTable:
        return RawDb(path).exec("ALTER TABLE StrokesDataInfo ADD COLUMN junk") &&
               ChangeSchema(path, "UPDATE sqlite_master SET tbl_name = " + SqlBytes(c.spelling) +
                                      " WHERE type = 'index' AND name LIKE 'StrokesDataInfoIndex%'");
    case Bearer::HistoryColumn:
        return ChangeSchema(path, "UPDATE sqlite_master SET sql = replace(sql, 'FileNameFrom', " +
                                      SqlBytes(c.spelling) + ") WHERE name = 'EventDataInfo'");
    }
    return false;
}

class NameSpellingsTest : public hostile_drawing::HostileDrawingSuite<Case> {};

}  // namespace

TEST_P(NameSpellingsTest, AStoreNameInOtherLettersIsTheStoresAndOneWithANulIsNone) {
    const Case& c = std::get<0>(GetParam());
    std::string said;
    ASSERT_NO_FATAL_FAILURE(OpenAChangedCopy(
        "spelt.qvdb", [&c](const std::string& spelt) { return Spell(c, spelt); }, said));
    const int damage = ZPD_GetDocumentDamage(handle);

    switch (c.bearer) {
    case Bearer::HistoryPositionTable:
        // The damaged position is read, said and shown, under every spelling of the store's name.
        EXPECT_EQ((damage & ZPD_DAMAGE_HISTORY_POSITION) != 0, c.storeName) << said;
        EXPECT_EQ(said.find("the stored history position (event -5 of 3)") != std::string::npos, c.storeName) << said;
        if (!c.storeName) {
            EXPECT_NE(damage & ZPD_DAMAGE_FOREIGN_OBJECTS, 0) << said;
        }
        break;
    case Bearer::CellIndexesTable:
        // Made again as the store makes it, its cells all there.
        EXPECT_NE(damage & ZPD_DAMAGE_TABLES, 0) << said;
        EXPECT_EQ(RawDb(path, store_test::OnDisk{}).one("SELECT count(*) FROM StrokesDataInfo"),
                  RowsInTheDrawing("StrokesDataInfo"));
        break;
    case Bearer::HistoryColumn:
        EXPECT_EQ(RawDb(path, store_test::OnDisk{}).one("SELECT count(*) FROM EventDataInfo"),
                  RowsInTheDrawing("EventDataInfo"));
        break;
    }
    // The store's indexes are the store's, on its tables.
    EXPECT_EQ(RawDb(path, store_test::OnDisk{})
                  .one("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE "
                       "'StrokesDataInfoIndex%' AND tbl_name = 'StrokesDataInfo'"),
              RawDb(s_drawing).one("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE "
                                   "'StrokesDataInfoIndex%'"));
    // Painting goes on.
    void* brush = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_NE(Stroke(brush, 0x00FF00, 10, 10, 200, 200), ZPD_ERR_STORE_FAILED) << said;
}

namespace {

std::vector<Case> Cases() {
    const std::string nul(1, '\0');
    return {
        {"HistoryPositionAsTheStoreSpellsIt", Bearer::HistoryPositionTable, "HistoryPosition", true},
        {"HistoryPositionInSmallLetters", Bearer::HistoryPositionTable, "historyposition", true},
        {"HistoryPositionInCapitals", Bearer::HistoryPositionTable, "HISTORYPOSITION", true},
        {"HistoryPositionInMixedLetters", Bearer::HistoryPositionTable, "hIsToRyPoSiTiOn", true},
        {"HistoryPositionWithANulAfter", Bearer::HistoryPositionTable, "HistoryPosition" + nul, false},
        {"HistoryPositionInSmallLettersWithANulAndMore", Bearer::HistoryPositionTable, "historyposition" + nul + "x",
         false},
        {"CellIndexesOnTheTableAsTheStoreSpellsIt", Bearer::CellIndexesTable, "StrokesDataInfo", true},
        {"CellIndexesOnTheTableInSmallLetters", Bearer::CellIndexesTable, "strokesdatainfo", true},
        {"CellIndexesOnTheTableInCapitals", Bearer::CellIndexesTable, "STROKESDATAINFO", true},
        {"CellIndexesOnTheTableInMixedLetters", Bearer::CellIndexesTable, "sTrOkEsDaTaInFo", true},
        {"CellIndexesOnTheTableWithANulAfter", Bearer::CellIndexesTable, "StrokesDataInfo" + nul, false},
        {"CellIndexesOnTheTableWithANulAndMore", Bearer::CellIndexesTable, "strokesdatainfo" + nul + "x", false},
        {"HistoryColumnInSmallLetters", Bearer::HistoryColumn, "filenamefrom", true},
        {"HistoryColumnInCapitals", Bearer::HistoryColumn, "FILENAMEFROM", true},
    };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Spellings, NameSpellingsTest,
                         testing::Combine(testing::ValuesIn(Cases()), hostile_drawing::Routes()),
                         NameSpellingsTest::CaseName);
