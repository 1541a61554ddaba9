// Another program changes the tables of a drawing the library holds open (a second connection on
// the same file): a unique or partial index that would have the store's writes replace rows, an
// index or a CHECK that would have them fail, a trigger, a view. None of it acts on the store's
// writes: the first write after the change finds it, inside its transaction, before any statement
// of the store's runs, and the store writes nothing more. The file keeps every row it held, the
// host is told once why, the edit that found the change is kept for a copy (a refused one is not
// shown), and a copy saved afterwards shows what the canvas shows, without the other program's
// objects.
#include <string>
#include <vector>

#include "CopyShowsTheCanvas.h"

using namespace canvas_test;
using store_test::RawDb;

namespace {

// The other program's change, made with what the drawing holds at the time.
struct Change {
    const char* name;
    std::string (*sql)(RawDb& raw);
};

const Change kChanges[] = {
    // The third layer given the opacity the host sets takes the first layer's key: writing its row
    // replaces (deletes) the first layer's.
    {"UniqueExpressionIndexOnTheLayerTable",
     [](RawDb& raw) {
         return "CREATE UNIQUE INDEX OneKey ON Layer(CASE WHEN nAlpha = 128 THEN " +
                raw.one("SELECT min(layerID) FROM Layer") + " ELSE layerID END)";
     }},
    // A new version of a cell replaces the layer's older ones: the history loses them.
    {"UniqueIndexOnTheCellsTable",
     [](RawDb&) { return std::string("CREATE UNIQUE INDEX OneVersion ON StrokesDataInfo(posX, posY, layerID)"); }},
    // Every new event replaces the first one, and each other.
    {"UniqueIndexOnTheEventsTable",
     [](RawDb& raw) {
         return "CREATE UNIQUE INDEX OneNewEvent ON EventDataInfo(CASE WHEN EventIndex > " +
                raw.one("SELECT max(EventIndex) FROM EventDataInfo") + " THEN 1 ELSE EventIndex END)";
     }},
    // The second layer hidden replaces the first.
    {"PartialIndex",
     [](RawDb&) { return std::string("CREATE UNIQUE INDEX OneHidden ON Layer(bVisible) WHERE bVisible = 0"); }},
    // The opacity the host sets overflows the index's expression: the write fails.
    {"IndexWhoseExpressionRaisesAnError",
     [](RawDb&) {
         return std::string(
             "CREATE INDEX Overflow ON Layer(abs(CASE WHEN nAlpha = 128 THEN -9223372036854775807 - 1 ELSE 0 END))");
     }},
    // The layer table refuses the opacity the host sets.
    {"TableRewrittenWithACheckThroughWritableSchema",
     [](RawDb& raw) {
         return "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'PRIMARY KEY', "
                "'CHECK(nAlpha <> 128), PRIMARY KEY') WHERE name = 'Layer'; PRAGMA schema_version = " +
                std::to_string(std::stoi(raw.one("PRAGMA schema_version")) + 1) + "; PRAGMA writable_schema = OFF";
     }},
    {"Trigger",
     [](RawDb&) {
         return std::string(
             "CREATE TABLE Ran(what TEXT);"
             "CREATE TRIGGER Emptied AFTER UPDATE ON Layer BEGIN INSERT INTO Ran VALUES('layer'); DELETE FROM Layer; "
             "END;"
             "CREATE TRIGGER Wiped AFTER INSERT ON StrokesDataInfo BEGIN INSERT INTO Ran VALUES('cells'); DELETE FROM "
             "StrokesDataInfo; END;");
     }},
    {"View", [](RawDb&) { return std::string("CREATE VIEW EveryLayer AS SELECT * FROM Layer"); }},
};

class SchemaChangeTest : public ThreeLayersTest {
public:
    // Another program changes the open drawing.
    void ChangeTheDrawing(std::string (*sql)(RawDb&)) {
        RawDb raw(path);
        const std::string change = sql(raw);
        ASSERT_TRUE(raw.exec(change)) << change << ": " << sqlite3_errmsg(raw.get());
    }

    // The host was told once that another program changed the drawing, and the state says so.
    void ExpectToldOnce() {
        EXPECT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITE_FAILED);
        EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITE_FAILED);
        EXPECT_EQ(Calls().Count(ZPD_NOTIFY_STORE_FAILED, ZPD_STORE_CHANGED_BY_ANOTHER_PROGRAM), 1);
        EXPECT_EQ(Calls().Count(ZPD_NOTIFY_STORE_FAILED, ZPD_STORE_WRITE_FAILED), 0);
    }

    // Nothing of another program's ran: its triggers, when it made them, noted nothing.
    void ExpectNothingRan() {
        RawDb raw(path);
        if (raw.one("SELECT name FROM sqlite_master WHERE name = 'Ran'").empty()) return;
        EXPECT_EQ(raw.one("SELECT count(*) FROM Ran"), "0") << raw.one("SELECT group_concat(what) FROM Ran");
    }

    int text = 0;  // a text layer made before the change
};

class SchemaChangedInAnOpenDrawingTest : public SchemaChangeTest, public ::testing::WithParamInterface<Change> {};

}  // namespace

TEST_P(SchemaChangedInAnOpenDrawingTest, NothingIsLostNothingOfItRunsTheHostIsToldAndACopyHoldsWhatIsShown) {
    PaintThreeLayers();
    const std::vector<std::string> before = FileRows(path);
    ChangeTheDrawing(GetParam().sql);

    // The host changes layers and paints: the first of it finds the change, the rest is refused.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZPD_Layer_SetVisible(handle, ids[0], false), ZPD_OK);
    ZPD_Layer_SetActive(handle, ids[0]);
    StrokeOn(0, 0x10A040);
    ZPD_Layer_SetVisible(handle, ids[1], false);
    ZPD_Layer_SetAlpha(handle, ids[2], 128, true);
    ZPD_Layer_Add(handle, 3);
    StrokeOn(1, 0x902020);
    ExpectToldOnce();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("changed by another program"), std::string::npos) << said;

    EXPECT_EQ(RowsLost(before, FileRows(path)), std::vector<std::string>{}) << "rows of the file were lost";
    ExpectNothingRan();
    // The layer hidden first is shown hidden, and kept for a copy.
    EXPECT_FALSE(ZPD_Layer_IsVisible(handle, ids[0]));
    EXPECT_EQ(ZPD_GetUnrecordedEdits(handle), 1);
    ExpectACopyShowsWhatIsShown();
}

INSTANTIATE_TEST_SUITE_P(Changes, SchemaChangedInAnOpenDrawingTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

namespace {

// A write of the host's, the first after the change: what is made ready before the change, the
// write, whether the canvas shows it (kept for a copy) or refuses it, and what the copy opened
// shows of it besides its layers and picture.
struct WritePath {
    const char* name;
    void (*before)(SchemaChangeTest& t);
    int (*write)(SchemaChangeTest& t);
    bool shown;
    bool (*copyHolds)(SchemaChangeTest& t);  // asked with the copy open
};

const char kTextBefore[] = "before the change";
const char kTextAfter[] = "after the change";

const WritePath kWritePaths[] = {
    {"AStroke", [](SchemaChangeTest&) {}, [](SchemaChangeTest& t) { return t.StrokeOn(2, 0x10A040) > 0 ? 0 : -1; },
     true, [](SchemaChangeTest&) { return true; }},
    {"ALayerRow", [](SchemaChangeTest&) {},
     [](SchemaChangeTest& t) { return ZPD_Layer_SetVisible(t.handle, t.ids[1], false); }, true,
     [](SchemaChangeTest&) { return true; }},
    // (the layer is not the active one: its delete flag is all that is written)
    {"ADeleteFlag", [](SchemaChangeTest&) {},
     [](SchemaChangeTest& t) { return ZPD_Layer_Delete(t.handle, t.ids[0], false); }, true,
     [](SchemaChangeTest& t) { return ZPD_Layer_GetType(t.handle, t.ids[0]) == ZPD_ERR_NO_LAYER; }},
    {"WhereTheHistoryStands", [](SchemaChangeTest&) {}, [](SchemaChangeTest& t) { return ZPD_UndoStroke(t.handle); },
     true, [](SchemaChangeTest&) { return true; }},
    // Painting after an undo drops the redo branch first: the cut is refused, and the stroke.
    {"ACutOfTheHistory", [](SchemaChangeTest& t) { ASSERT_EQ(ZPD_UndoStroke(t.handle), ZPD_OK); },
     [](SchemaChangeTest& t) { return t.StrokeOn(2, 0x10A040); }, false, [](SchemaChangeTest&) { return true; }},
    {"ATextChange",
     [](SchemaChangeTest& t) {
         t.text = ZPD_Layer_Add2(t.handle, 3, TEXT_LAYER);
         ASSERT_GT(t.text, 0);
         ASSERT_EQ(ZPD_LayerText_SetText(t.handle, t.text, kTextBefore), ZPD_OK);
     },
     [](SchemaChangeTest& t) { return ZPD_LayerText_SetText(t.handle, t.text, kTextAfter); }, true,
     [](SchemaChangeTest& t) {
         char text[64] = {0};
         ZPD_LayerText_GetText(t.handle, t.text, text, int(sizeof text) - 1);
         return std::string(text) == kTextAfter;
     }},
    {"AnImport", [](SchemaChangeTest&) {},
     [](SchemaChangeTest& t) {
         const std::vector<unsigned char> red(64 * 64 * 4, 0xFF);
         return ZPD_LayerPaint_ImportImageData(t.handle, t.ids[1], red.data(), 64, 64, 100, 100);
     },
     true, [](SchemaChangeTest&) { return true; }},
};

class WritesAfterTheSchemaChangedTest : public SchemaChangeTest, public ::testing::WithParamInterface<WritePath> {};

}  // namespace

TEST_P(WritesAfterTheSchemaChangedTest, AreRefusedBeforeAnyStatementRunsAndNothingIsLostFromTheCopy) {
    const WritePath& w = GetParam();
    PaintThreeLayers();
    w.before(*this);
    ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    const std::vector<std::string> before = FileRows(path);
    const std::vector<ShownLayer> layers = ShownLayers(handle);
    const std::vector<unsigned char> picture = Shown();
    // A new version of a cell would replace the layer's older ones, and any trigger would run.
    ChangeTheDrawing([](RawDb&) {
        return std::string(
            "CREATE UNIQUE INDEX OneVersion ON StrokesDataInfo(posX, posY, layerID);"
            "CREATE TABLE Ran(what TEXT);"
            "CREATE TRIGGER Noted AFTER INSERT ON EventDataInfo BEGIN INSERT INTO Ran VALUES('event'); END;");
    });

    testing::internal::CaptureStderr();
    const int result = w.write(*this);
    ExpectToldOnce();
    testing::internal::GetCapturedStderr();
    if (w.shown) {
        EXPECT_EQ(result, ZPD_OK);
        EXPECT_EQ(ZPD_GetUnrecordedEdits(handle), 1);
    } else {
        EXPECT_EQ(result, ZPD_ERR_STORE_FAILED);
        EXPECT_EQ(ShownLayers(handle), layers);
        EXPECT_TRUE(Shown() == picture);
        EXPECT_EQ(ZPD_GetUnrecordedEdits(handle), 0);
    }
    // Nothing was written: the file is as it was before the change.
    EXPECT_EQ(FileRows(path), before);
    ExpectNothingRan();
    ExpectACopyShowsWhatIsShown();
    EXPECT_TRUE(w.copyHolds(*this));
}

INSTANTIATE_TEST_SUITE_P(Writes, WritesAfterTheSchemaChangedTest, ::testing::ValuesIn(kWritePaths),
                         [](const ::testing::TestParamInfo<WritePath>& info) { return std::string(info.param.name); });
