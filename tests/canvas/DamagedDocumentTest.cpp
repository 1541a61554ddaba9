// Documents left damaged by a crash, an older library or a broken copy: each opens (or is
// refused with a message), and the canvas then refreshes, takes strokes and undoes them. Also the
// open without a GL context, which is refused once and clearly. Damage is never shown as another
// picture: a database that is not a drawing is refused with the reason, layer rows gone or out of
// range are shown as the nearest sound layer, and the host is told of every damage met, once.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../store/OpeningFixtures.h"
#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "DrawingPages.h"
#include "ImageFiles.h"

using namespace canvas_test;
using store_test::RawDb;

namespace {

class DamagedDocumentTest : public CanvasTest {
protected:
    // A document of two painted paint layers, layer 2 active; the canvas is closed afterwards.
    void MakeTwoPaintedLayers() {
        void* b = Brush();
        ASSERT_TRUE(PumpUntilIdle());
        Stroke(b, 0x0000FF, 20, 20, 200, 60);
        ZPD_Layer_Add(handle, 1);
        ASSERT_TRUE(PumpUntilIdle());
        Stroke(b, 0x00FF00, 30, 200, 220, 120);
        Close();
    }

    // What every opened document must allow: an active ordinary layer, a refresh that completes,
    // a stroke that paints and an undo that takes it back.
    void ExpectUsable() {
        ASSERT_NE(handle, nullptr);
        const int active = ZPD_Layer_GetActive(handle);
        ASSERT_NE(active, -1);
        EXPECT_NE(ZPD_Layer_GetType(handle, active), SELECTION_LAYER);
        const std::vector<unsigned char> before = Shown();
        void* b = Brush();
        const int stroke = canvas()->GetStrokeID();
        EXPECT_EQ(Stroke(b, 0xFF00FF, 60, 10, 60, 240), stroke + 1);
        const std::vector<unsigned char> after = Shown();
        EXPECT_NE(after, before);
        EXPECT_EQ(ZPD_UndoStroke(handle), 0);
        EXPECT_EQ(Shown(), before);
        EXPECT_EQ(ZPD_RedoStroke(handle), 0);
        EXPECT_EQ(Shown(), after);
    }

    // How often the host heard of damage, and the cells it was told of.
    static std::vector<int> DamageTold() {
        std::vector<int> cells;
        for (const HostCalls::Call& c : Calls().Snapshot())
            if (c.kind == ZPD_NOTIFY_DAMAGE_FOUND) cells.push_back(c.value);
        return cells;
    }

    // Reopens, keeping what the library said on standard error.
    std::string ReopenTellingWhy() {
        Close();
        testing::internal::CaptureStderr();
        Open();
        return testing::internal::GetCapturedStderr();
    }
};

}  // namespace

TEST_F(DamagedDocumentTest, EveryLayerInactiveOpensWithTheTopmostActive) {
    MakeTwoPaintedLayers();
    ASSERT_TRUE(RawDb(path).exec("UPDATE Layer SET bActive = 0"));
    const std::string said = ReopenTellingWhy();
    EXPECT_NE(said.find("no active layer"), std::string::npos) << said;
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 2);
    ExpectUsable();
    // The choice is stored: the next opening finds it.
    Reopen();
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 2);
}

TEST_F(DamagedDocumentTest, OnlyAnInactiveTextLayerLeftBecomesActive) {
    Close();
    ASSERT_TRUE(RawDb(path).exec("UPDATE Layer SET bActive = 0, layerType = 1"));
    Open();
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 1);
    RefreshAll();
    // Strokes on a text layer are ignored, as on any canvas whose active layer is text.
    void* b = Brush();
    EXPECT_EQ(Stroke(b, 0xFF00FF, 60, 10, 60, 240), 1);
}

TEST_F(DamagedDocumentTest, OnlyASelectionMaskLeftGetsANewPaintLayer) {
    MakeTwoPaintedLayers();
    ASSERT_TRUE(RawDb(path).exec("UPDATE Layer SET bDelete = 1 WHERE layerID < 99999") &&
                RawDb(path).exec("INSERT INTO Layer VALUES(99999, 3, 99999.0, 1, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0)"));
    const std::string said = ReopenTellingWhy();
    EXPECT_NE(said.find("is added"), std::string::npos) << said;
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 1);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 3);  // deleted rows keep their ids
    EXPECT_EQ(Classes().back(), EVENT_LAYER_ADD);
    ExpectUsable();
}

TEST_F(DamagedDocumentTest, ALostLayerTableIsMadeAgainFromTheCells) {
    MakeTwoPaintedLayers();
    opening_test::ZeroRootPageOf(path, "Layer");
    const std::string said = ReopenTellingWhy();
    EXPECT_NE(said.find("made again"), std::string::npos) << said;
    // Both painted layers are back, stacked by id, the top one active, showing their strokes.
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 2);
    EXPECT_EQ(ZPD_Layer_GetIDWithOrder(handle, 0), 1);
    EXPECT_EQ(ZPD_Layer_GetIDWithOrder(handle, 1), 2);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 2);
    RefreshAll();
    EXPECT_NE(PixelAt(canvas()->GetCompositeTexture(), 110, 40), 0u);
    ExpectUsable();
    // The new table is whole: the next opening reads it as it is.
    testing::internal::CaptureStderr();
    Reopen();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("made again"), std::string::npos);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 2);
}

TEST_F(DamagedDocumentTest, StoredNumbersBeyondTheCanvasAreHeldToIt) {
    MakeTwoPaintedLayers();
    {
        RawDb raw(path);
        // A cell far beyond any canvas, and offsets and a limit rectangle at the ends of int.
        ASSERT_TRUE(
            raw.exec("INSERT INTO StrokesDataInfo SELECT StrokeID, 40000000, -40000000, layerID, "
                     "getData FROM StrokesDataInfo WHERE layerID = 1 LIMIT 1"));
        ASSERT_TRUE(raw.exec("UPDATE Layer SET nOffsetX = 2147483647, nOffsetY = -2147483648 WHERE layerID = 2"));
    }
    Open();
    // The offsets are damage: the layer comes back into view, where it was painted.
    int ox = 0, oy = 0;
    ASSERT_EQ(ZPD_Layer_GetOffset(handle, 2, &ox, &oy), 0);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
    RefreshAll();
    int x = 0, y = 0, w = 0, h = 0;
    for (int layer : {1, 2, -1}) {
        ZPD_GetBoundRect(handle, layer, &x, &y, &w, &h);
        EXPECT_GE(int64_t(x), -(int64_t(1) << 24)) << layer;
        EXPECT_LE(int64_t(x) + w, int64_t(1) << 24) << layer;
        EXPECT_GE(w, 0) << layer;
        EXPECT_GE(h, 0) << layer;
    }
    // Exports over such a drawing take what lies in the canvas; nothing overflows on the way.
    std::vector<unsigned char> out(size_t(kSize) * kSize * 4);
    w = h = kSize;
    EXPECT_EQ(ZPD_ExportAllToImageBuf(handle, out.data(), &w, &h), 0);
    EXPECT_LE(w, kSize);
    EXPECT_LE(h, kSize);
    int columns = 0, rows = 0;
    ZPD_GetExprotImageCount(handle, &columns, &rows, 1024, 1024);
    // Offsets set through the interface are held to the canvas as well.
    EXPECT_EQ(ZPD_Layer_SetOffset(handle, 1, 2147483647, 5), 0);
    ZPD_Layer_GetOffset(handle, 1, &ox, &oy);
    EXPECT_EQ(ox, 1 << 24);
    RefreshAll();
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    RefreshAll();
    ZPD_Layer_GetOffset(handle, 1, &ox, &oy);
    EXPECT_EQ(ox, 0);
}

TEST_F(DamagedDocumentTest, AStrokeCutShortIsClosedAndKeepsItsNumber) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    const std::vector<unsigned char> first = Shown();
    // A second stroke that the process did not live to end: its begin and points are logged,
    // none of its cells reached the file.
    const int cut = canvas()->GetStrokeID();
    Stroke(b, 0x00FF00, 30, 200, 220, 120);
    Close();
    {
        RawDb raw(path);
        ASSERT_TRUE(
            raw.exec("DELETE FROM EventDataInfo WHERE EventIndex >= (SELECT MAX(EventIndex) FROM "
                     "EventDataInfo WHERE EventClass = 11)"));
        ASSERT_TRUE(raw.exec("DELETE FROM StrokesDataInfo WHERE StrokeID = " + std::to_string(cut)));
    }
    const std::string said = ReopenTellingWhy();
    EXPECT_NE(said.find("ended inside stroke"), std::string::npos) << said;
    // The log holds the cut stroke's end under its number, and the next stroke gets a new one.
    const std::vector<myeventinfo> ev = Events();
    ASSERT_EQ(ev.back().EventClass, EVENT_END_ONE_STROKE);
    EXPECT_EQ(ev.back().StrokeID, cut);
    EXPECT_EQ(canvas()->GetEventIndex(), ev.back().EventIndex);
    EXPECT_EQ(canvas()->GetMaxEventIndex(), ev.back().EventIndex);
    EXPECT_EQ(canvas()->GetStrokeID(), cut + 1);
    // Undo takes the cut stroke back as one step, then the first; redo brings both again.
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(Shown(), first);
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_NE(Shown(), first);
    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(Shown(), first);
    EXPECT_EQ(ZPD_RedoStroke(handle), -1);
    // Painting on after the redo gives the new stroke a number of its own.
    Stroke(Brush(), 0xFF0000, 10, 128, 240, 140);
    std::vector<int> begins;
    for (const myeventinfo& e : Events())
        if (e.EventClass == EVENT_BEGIN_ONE_STROKE) begins.push_back(e.StrokeID);
    ASSERT_EQ(begins.size(), 3u);
    EXPECT_EQ(begins[0], cut - 1);
    EXPECT_EQ(begins[1], cut);
    EXPECT_GT(begins[2], cut);
}

TEST_F(DamagedDocumentTest, NotADocumentIsRefusedWithANullHandle) {
    Close();
    std::ofstream(path, std::ios::trunc) << "These are my notes, not a drawing.\n" << std::string(4000, 'x');
    testing::internal::CaptureStderr();
    CanvasHandle refused = ZPD_OpenDatabaseAndTable2(path.c_str(), HostCallback, 0, 0, kSize, kSize, kSize, kSize);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(said.find(path), std::string::npos) << said;
}

TEST_F(DamagedDocumentTest, NoGLContextIsRefusedOnceAndClearly) {
    Close();
    const std::string fresh = dir.file("fresh.qvdb");
    CanvasHandle opened = nullptr;
    CanvasHandle played = nullptr;
    std::string out, err;
    // No context is current on a thread of its own.
    std::thread([&] {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        opened = ZPD_OpenDatabaseAndTable2(fresh.c_str(), HostCallback, 0, 0, kSize, kSize, kSize, kSize);
        played = ZPD_PB_OpenDatabaseAndTable2(fresh.c_str(), path.c_str(), HostCallback, ZP_RECT{0, 0, kSize, kSize});
        err = testing::internal::GetCapturedStderr();
        out = testing::internal::GetCapturedStdout();
    }).join();
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(played, nullptr);
    EXPECT_EQ(out, "");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("no OpenGL context"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(DamagedDocumentTest, ADatabaseThatIsNotADrawingIsRefusedWithTheReasonAndLeftAsItWas) {
    struct Case {
        const char* name;
        bool drawing;         // start from a painted drawing, or from an empty database
        const char* damage;   // what is done to it
        const char* refusal;  // a phrase of the reason; null: it opens
    } cases[] = {
        {"another program's database", false,
         "CREATE TABLE notes(day TEXT, text TEXT); INSERT INTO notes VALUES('mon', 'x')", "not a Pelorin drawing"},
        {"a table and a column more", true,
         "CREATE TABLE Later(k TEXT, v INTEGER); ALTER TABLE EventDataInfo ADD COLUMN Later INTEGER", nullptr},
        {"no table at all", false, "PRAGMA user_version = 7", nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Close();
        path = dir.file("case" + std::to_string(i) + ".qvdb");
        if (c.drawing) {
            Open();
            MakeTwoPaintedLayers();
        }
        ASSERT_TRUE(RawDb(path).exec(c.damage));
        const std::string before = pelorin_test::FileBytes(path);
        testing::internal::CaptureStderr();
        handle = ZPD_OpenDatabaseAndTable2(path.c_str(), HostCallback, 0, 0, kSize, kSize, kSize, kSize);
        testing::internal::GetCapturedStderr();
        char reason[256] = {0};
        ZPD_GetOpenError(reason, sizeof reason);
        if (c.refusal == nullptr) {
            ASSERT_NE(handle, nullptr) << reason;
            EXPECT_STREQ(reason, "");
            Frame();
            ExpectUsable();
            continue;
        }
        EXPECT_EQ(handle, nullptr);
        EXPECT_NE(std::string(reason).find(c.refusal), std::string::npos) << reason;
        EXPECT_TRUE(pelorin_test::FileBytes(path) == before);
    }
}

TEST_F(DamagedDocumentTest, LayerValuesOutOfRangeAreReadAsSoundOnesThatHideNothingAndTold) {
    struct Case {
        const char* name;
        const char* set;  // on layer 2's row
    } cases[] = {
        {"opacity far above", "nAlpha = 99999"},
        {"opacity below", "nAlpha = -1"},
        {"opacity just above", "nAlpha = 300"},
        {"opacity beyond int", "nAlpha = 4294967296"},
        {"visibility not a flag", "bVisible = 7"},
        {"visibility below", "bVisible = -1"},
        {"an offset beyond the canvas", "nOffsetX = 2147483647"},
        {"an offset of two billion", "nOffsetX = 2000000000"},
        {"an offset beyond int", "nOffsetX = 4294967396"},
        {"a delete flag not a flag", "bDelete = 2"},
        {"a type that does not exist", "layerType = 9"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        OpenAnother(i);
        MakeTwoPaintedLayers();
        ASSERT_TRUE(RawDb(path).exec(std::string("UPDATE Layer SET ") + c.set + " WHERE layerID = 2"));
        Calls().Clear();
        const std::string said = ReopenTellingWhy();
        EXPECT_NE(said.find("out of range"), std::string::npos) << said;
        ASSERT_EQ(ZPD_Layer_GetCount(handle), 2);
        // The layer is shown whole: a paint layer, visible, opaque, where it was painted.
        EXPECT_EQ(ZPD_Layer_GetType(handle, 2), 0);
        EXPECT_EQ(ZPD_Layer_GetAlpha(handle, 2), 255);
        EXPECT_TRUE(ZPD_Layer_IsVisible(handle, 2));
        int ox = -1, oy = -1;
        ZPD_Layer_GetOffset(handle, 2, &ox, &oy);
        EXPECT_EQ(ox, 0);
        EXPECT_EQ(oy, 0);
        EXPECT_EQ(ZPD_Layer_GetDamage(handle, 2), ZPD_DAMAGE_ROW_VALUES);
        EXPECT_EQ(ZPD_Layer_GetDamage(handle, 1), 0);
        RefreshAll();
        EXPECT_EQ(DamageTold(), std::vector<int>{0});
        // The sound values are kept: the next opening finds nothing to say.
        Calls().Clear();
        EXPECT_EQ(ReopenTellingWhy().find("out of range"), std::string::npos);
        RefreshAll();
        EXPECT_TRUE(DamageTold().empty());
    }
}

TEST_F(DamagedDocumentTest, CellsWhoseLayerRowIsGoneGetTheirLayerBackShownAsPaintedAndNotCountedDamaged) {
    MakeTwoPaintedLayers();
    Open();
    const std::vector<unsigned char> sound = Shown();
    Close();
    ASSERT_TRUE(RawDb(path).exec("DELETE FROM Layer WHERE layerID = 2"));
    Calls().Clear();
    const std::string said = ReopenTellingWhy();
    EXPECT_NE(said.find("layer 2 had cells but no row"), std::string::npos) << said;
    ASSERT_EQ(ZPD_Layer_GetCount(handle), 2);
    EXPECT_EQ(ZPD_Layer_GetIDWithOrder(handle, 1), 2);
    EXPECT_EQ(ZPD_Layer_GetDamage(handle, 2), ZPD_DAMAGE_ROW_MISSING);
    RefreshAll();
    // layer 2's stroke is shown again as it was painted, and the host heard of the lost row once,
    // with no cell counted as damaged: none is shown otherwise than painted
    EXPECT_NE(PixelAt(canvas()->GetCompositeTexture(), 125, 160), 0u);
    EXPECT_EQ(Shown(), sound);
    EXPECT_EQ(DamageTold(), std::vector<int>{0});
    RefreshAll();
    EXPECT_EQ(DamageTold().size(), 1u);
    ExpectUsable();
}

// A definition of a store table whose column names alone were damaged (a bit turned over in a
// name) still lays its rows out as the store does: every row is read by its place, nothing is set
// aside, and the damage is said; whether SQLite can still read the definition or not.
TEST_F(DamagedDocumentTest, ColumnNamesDamagedInATablesDefinitionLoseNoRow) {
    MakeTwoPaintedLayers();
    Open();
    const std::vector<unsigned char> sound = Shown();
    Close();
    const std::string painted = dir.file("painted.qvdb");
    std::filesystem::copy_file(path, painted);
    const struct {
        const char* name;
        const char* table;
        const char* from;
        const char* to;
    } cases[] = {
        {"a cell column renamed everywhere", "StrokesDataInfo", "posX", "porX"},
        {"a cell column renamed in its list alone", "StrokesDataInfo", "posX INTEGER", "porX INTEGER"},
        {"the layers' key renamed in its list alone", "Layer", "layerID INTEGER", "layerIE INTEGER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::copy_file(painted, path, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(drawing_pages::ChangeSchema(path, std::string("UPDATE sqlite_master SET sql = replace(sql, '") +
                                                          c.from + "', '" + c.to + "') WHERE name = '" + c.table +
                                                          "'"));
        const std::string said = ReopenTellingWhy();
        EXPECT_NE(ZPD_GetDocumentDamage(handle), 0) << said;
        EXPECT_EQ(ZPD_Layer_GetCount(handle), 2);
        EXPECT_EQ(Shown(), sound) << said;
        Close();
        EXPECT_EQ(RawDb(path).one("SELECT count(*) FROM sqlite_master WHERE name LIKE '%Unreadable%'"), "0");
    }
}

TEST_F(DamagedDocumentTest, DamagedCellsAreToldToTheHostOnceWithTheirNumberAndLayer) {
    MakeTwoPaintedLayers();
    // the cells of layer 2 in the view, which a refresh reads
    const int cells = std::stoi(
        RawDb(path).one("SELECT count(*) FROM (SELECT 1 FROM StrokesDataInfo WHERE layerID = 2 AND posX BETWEEN 0 "
                        "AND 3 AND posY BETWEEN 0 AND 3 GROUP BY posX, posY)"));
    // every version of layer 2 cut short by a byte, as a torn copy leaves them
    ASSERT_TRUE(RawDb(path).exec(
        "UPDATE StrokesDataInfo SET getData = substr(getData, 1, length(getData) - 1) WHERE layerID = 2"));
    Calls().Clear();
    Open();
    testing::internal::CaptureStderr();
    RefreshAll();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("skipping damaged cell"), std::string::npos) << said;
    EXPECT_EQ(DamageTold(), std::vector<int>{cells});
    EXPECT_EQ(ZPD_Layer_GetDamage(handle, 2), ZPD_DAMAGE_CELLS);
    EXPECT_EQ(ZPD_Layer_GetDamage(handle, 1), 0);
    EXPECT_EQ(ZPD_Layer_GetDamage(handle, 77), -1);
    // read again, the same damage is not told again
    testing::internal::CaptureStderr();
    RefreshAll();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("skipping damaged cell"), std::string::npos);
    EXPECT_EQ(DamageTold().size(), 1u);
}

TEST_F(DamagedDocumentTest, ADamagedHistoryPositionOpensAtTheEndOfTheLogWithTheDamageSaidAndLosesNothing) {
    struct Case {
        const char* name;
        const char* damage;  // done to a document left after undoing its fourth stroke
    } cases[] = {
        {"a cursor of 0", "UPDATE HistoryPosition SET EventIndex = 0"},
        {"a cursor in a text", "UPDATE HistoryPosition SET EventIndex = 'three'"},
        {"a cursor among a stroke's points",
         "UPDATE HistoryPosition SET EventIndex = (SELECT MIN(EventIndex) FROM EventDataInfo WHERE EventClass = 5)"},
        {"a table with other columns",
         "DROP TABLE HistoryPosition; CREATE TABLE HistoryPosition(place TEXT NOT NULL, at REAL); "
         "INSERT INTO HistoryPosition VALUES('kept', 1.5)"},
        {"a view by that name",
         "DROP TABLE HistoryPosition; CREATE VIEW HistoryPosition AS SELECT 1 AS id, 0 AS EventIndex, "
         "(SELECT MAX(EventIndex) FROM EventDataInfo) AS NewestEventIndex"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        OpenAnother(i);
        void* b = Brush();
        ASSERT_TRUE(PumpUntilIdle());
        for (int y : {20, 80, 140, 200}) Stroke(b, 0x0000FF, 20, y, 220, y + 10);
        const std::vector<unsigned char> all = Shown();
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        Close();
        ASSERT_TRUE(RawDb(path).exec(c.damage));
        Calls().Clear();
        const std::string said = ReopenTellingWhy();
        EXPECT_NE(said.find("history position"), std::string::npos) << said;
        // At the end of its log: every stroke shown, recording, nothing to redo.
        EXPECT_EQ(canvas()->GetEventIndex(), canvas()->GetMaxEventIndex());
        EXPECT_TRUE(canvas()->IsRecording());
        EXPECT_TRUE(Shown() == all);
        EXPECT_EQ(ZPD_RedoStroke(handle), ZPD_ERR_NOTHING_TO_DO);
        // (a view by that name is an object Pelorin never makes as well)
        EXPECT_EQ(ZPD_GetDocumentDamage(handle) & ~ZPD_DAMAGE_FOREIGN_OBJECTS, ZPD_DAMAGE_HISTORY_POSITION);
        EXPECT_EQ(DamageTold(), std::vector<int>{0});
        // Undo stores its position again and painting on keeps every earlier stroke.
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        Stroke(b = Brush(), 0x00FF00, 30, 240, 220, 240);
        EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITABLE);
        const std::vector<int> classes = Classes();
        EXPECT_EQ(std::count(classes.begin(), classes.end(), EVENT_BEGIN_ONE_STROKE), 5);
        // What another shape held is kept aside; the next opening finds nothing to say of the
        // position (a view left out of the file is said at every opening: the file is the copy
        // made without it).
        if (std::string(c.name) == "a table with other columns") {
            EXPECT_EQ(RawDb(path, store_test::OnDisk{}).one("SELECT place FROM HistoryPositionUnreadable1"), "kept");
        }
        Calls().Clear();
        EXPECT_EQ(ReopenTellingWhy().find("history position"), std::string::npos);
        EXPECT_EQ(ZPD_GetDocumentDamage(handle) & ~ZPD_DAMAGE_FOREIGN_OBJECTS, 0);
    }
}

TEST_F(DamagedDocumentTest, LayerIdsThatNameNoLayerOpenAtOnceWithTheirCellsLeftOutAndTold) {
    const std::string firstVersion = "(SELECT MIN(rowid) FROM StrokesDataInfo)";
    struct Case {
        const char* name;
        std::string damage;
        int layers;  // the layers the drawing then has
    } cases[] = {
        {"a fraction", "UPDATE StrokesDataInfo SET layerID = layerID + 0.5 WHERE rowid = " + firstVersion, 2},
        {"a text", "UPDATE StrokesDataInfo SET layerID = 'two' WHERE rowid = " + firstVersion, 2},
        {"none", "UPDATE StrokesDataInfo SET layerID = NULL WHERE rowid = " + firstVersion, 2},
        {"beyond int", "UPDATE StrokesDataInfo SET layerID = layerID + 4294967296 WHERE rowid = " + firstVersion, 2},
        {"a layer beyond int",
         "UPDATE Layer SET layerID = 4294967298 WHERE layerID = 2; "
         "UPDATE StrokesDataInfo SET layerID = 4294967298 WHERE layerID = 2",
         1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        OpenAnother(i);
        MakeTwoPaintedLayers();
        ASSERT_TRUE(RawDb(path).exec(c.damage));
        const int versions = std::stoi(RawDb(path).one(
            "SELECT count(*) FROM StrokesDataInfo WHERE NOT (typeof(layerID) = 'integer' AND layerID BETWEEN 0 AND "
            "2147483647) OR layerID IS NULL"));
        ASSERT_GT(versions, 0);
        Calls().Clear();
        const std::string said = ReopenTellingWhy();
        EXPECT_NE(said.find("no layer id"), std::string::npos) << said;
        EXPECT_EQ(ZPD_Layer_GetCount(handle), c.layers);
        EXPECT_EQ(ZPD_GetDocumentDamage(handle), ZPD_DAMAGE_LAYER_IDS);
        // A version is a damaged cell of the layer its stroke's other cells belong to.
        if (c.layers == 2) {
            EXPECT_EQ(ZPD_Layer_GetDamage(handle, 1), ZPD_DAMAGE_CELLS);
        }
        RefreshAll();
        EXPECT_EQ(DamageTold(), std::vector<int>{versions});
        ExpectUsable();
    }
}
