// What another program writes into a drawing while it is open (a trigger, a table with triggers
// on the layer table, a view in a store table's place) never runs on the library's connection:
// strokes, layer changes and a new layer painted through the library afterwards leave every layer
// row where it was, and the foreign code's own table empty. The library writes nothing more once
// it finds the drawing changed, and tells the host why, once.
#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"

using namespace canvas_test;
using store_test::RawDb;

namespace {

// What the other program writes: each trigger notes that it ran in the table Ran before it does
// its damage. rowsTable: where the layer rows are afterwards.
struct Foreign {
    const char* name;
    const char* sql;
    const char* rowsTable;
};

const Foreign kForeign[] = {
    {"TriggerOnTheCellsDeletingEveryLayerRow",
     "CREATE TABLE Ran(what TEXT);"
     "CREATE TRIGGER t AFTER INSERT ON StrokesDataInfo BEGIN INSERT INTO Ran VALUES('cells'); DELETE FROM Layer; END;",
     "Layer"},
    {"TriggerOnTheLogDeletingEveryLayerRow",
     "CREATE TABLE Ran(what TEXT);"
     "CREATE TRIGGER t BEFORE INSERT ON EventDataInfo BEGIN INSERT INTO Ran VALUES('log'); DELETE FROM Layer; END;",
     "Layer"},
    {"TableWithTriggersOnTheLayerTable",
     "CREATE TABLE Ran(what TEXT);"
     "CREATE TRIGGER t1 AFTER UPDATE ON Layer BEGIN INSERT INTO Ran VALUES('update'); DELETE FROM Layer; END;"
     "CREATE TRIGGER t2 AFTER INSERT ON Layer BEGIN INSERT INTO Ran VALUES('insert'); DELETE FROM Layer; END;",
     "Layer"},
    {"ViewInTheLayerTablesPlace",
     "CREATE TABLE Ran(what TEXT);"
     "ALTER TABLE Layer RENAME TO LayerKept;"
     "CREATE VIEW Layer AS SELECT * FROM LayerKept;"
     "CREATE TRIGGER t1 INSTEAD OF INSERT ON Layer BEGIN INSERT INTO Ran VALUES('view insert'); DELETE FROM "
     "LayerKept; END;"
     "CREATE TRIGGER t2 INSTEAD OF UPDATE ON Layer BEGIN INSERT INTO Ran VALUES('view update'); DELETE FROM "
     "LayerKept; END;",
     "LayerKept"},
};

class StoredCodeInAnOpenDrawingTest : public CanvasTest, public ::testing::WithParamInterface<Foreign> {};

}  // namespace

TEST_P(StoredCodeInAnOpenDrawingTest, NeverRunsAndEveryLayerRowStays) {
    const Foreign& foreign = GetParam();
    void* brush = Brush();
    // Three layers and a stroke on each, in the file.
    ASSERT_GE(ZPD_Layer_Add(handle, 1), 0);
    ASSERT_GE(ZPD_Layer_Add(handle, 2), 0);
    for (int i = 0; i < 3; ++i) {
        ZPD_Layer_SetActive(handle, ZPD_Layer_GetIDWithOrder(handle, i));
        Stroke(brush, 0x3060C0, 20 + 30 * i, 20, 200, 220);
    }
    canvas()->GetDatabase()->WaitFinfishSaving();
    const std::string rowsBefore = RawDb(path).one("SELECT count(*) FROM Layer");
    ASSERT_EQ(rowsBefore, "3");

    // Another program writes into the open drawing.
    ASSERT_TRUE(RawDb(path).exec(foreign.sql)) << foreign.sql;

    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) Stroke(brush, 0x10A040, 10 + 40 * i, 240, 240, 10);
    ZPD_Layer_SetVisible(handle, ZPD_Layer_GetIDWithOrder(handle, 1), false);
    ZPD_Layer_SetAlpha(handle, ZPD_Layer_GetIDWithOrder(handle, 2), 128, true);
    ZPD_Layer_Add(handle, 3);
    Stroke(brush, 0x902020, 30, 30, 220, 60);
    Close();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Calls().Count(ZPD_NOTIFY_STORE_FAILED, ZPD_STORE_CHANGED_BY_ANOTHER_PROGRAM), 1) << said;

    RawDb raw(path);
    EXPECT_EQ(raw.one("SELECT count(*) FROM Ran"), "0")
        << "the foreign code ran: " << raw.one("SELECT group_concat(what) FROM Ran");
    EXPECT_GE(std::stoi(raw.one(std::string("SELECT count(*) FROM ") + foreign.rowsTable)), 3)
        << "layer rows were deleted";
}

INSTANTIATE_TEST_SUITE_P(Foreign, StoredCodeInAnOpenDrawingTest, ::testing::ValuesIn(kForeign),
                         [](const ::testing::TestParamInfo<Foreign>& info) { return std::string(info.param.name); });
