// The damaged drawings a reliability run found losing work or passing unsaid, each opened through
// the library: a trigger carried in the file, a cell row whose stroke number is a text or beyond
// every int, cells of a layer id beyond the ids a drawing gives and without a row, a zeroed page
// and changed header bytes, and a drawing without its history or its layer table, with a newest
// position that cannot be, or a layer whose order is NULL. Each opens at once, says its damage,
// shows what its sound rows hold and takes a stroke that is recorded whole.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../store/StoreTestUtil.h"
#include "DrawingRows.h"
#include "TwoLayerDrawing.h"

using namespace canvas_test;
using store_test::RawDb;

namespace {

class ReportedDamageTest : public TwoLayerDrawingTest {
protected:
    // Two paint layers, two strokes each (the second over the first), closed; the cells each layer
    // shows are kept.
    void MakeDrawing(bool leftAfterUndos = false) {
        ASSERT_NO_FATAL_FAILURE(PaintTwoLayers());
        if (leftAfterUndos) {
            ASSERT_EQ(ZPD_UndoStroke(handle), 0);
            ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        }
        for (int layer : {1, 2}) shown[layer] = LayerCells(layer);
        Close();
    }

    std::vector<std::vector<unsigned char>> LayerCells(int layer) { return drawing_rows::LayerCells(handle, layer); }

    // Opens the damaged drawing: at once, and saying its damage.
    void OpenDamaged() {
        Calls().Clear();
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        handle = ZPD_OpenDatabaseAndTable2(path.c_str(), HostCallback, 0, 0, kSize, kSize, kSize, kSize);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        said = testing::internal::GetCapturedStderr();
        ASSERT_NE(handle, nullptr) << said;
        Frame();
        RefreshAll();
        bool told = ZPD_GetDocumentDamage(handle) != 0;
        for (int order = 0; order < ZPD_Layer_GetCount(handle); ++order)
            told = told || ZPD_Layer_GetDamage(handle, ZPD_Layer_GetIDWithOrder(handle, order)) > 0;
        for (const HostCalls::Call& c : Calls().Snapshot()) told = told || c.kind == ZPD_NOTIFY_DAMAGE_FOUND;
        EXPECT_TRUE(told) << said;
    }

    // A stroke on the active layer: it is stored, and all of it is there when the drawing opens
    // again (as are the cells of the layers that showed them).
    void ExpectAStrokeRecordedWhole(const std::vector<int>& layersKept) {
        const int active = ZPD_Layer_GetActive(handle);
        ASSERT_EQ(ZPD_Layer_GetType(handle, active), PAINT_LAYER);
        const std::vector<std::vector<unsigned char>> before = LayerCells(active);
        EXPECT_GE(Stroke(Brush(), 0xFF00FF, 10, 120, 240, 100), 0);
        canvas()->GetDatabase()->WaitFinfishSaving();
        EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITABLE) << said;
        const std::vector<std::vector<unsigned char>> painted = LayerCells(active);
        EXPECT_NE(painted, before) << "the stroke painted nothing";
        std::map<int, std::vector<std::vector<unsigned char>>> kept;
        for (int layer : layersKept) kept[layer] = LayerCells(layer);
        Close();
        testing::internal::CaptureStderr();
        Open();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(LayerCells(active) == painted) << "the stroke is not whole";
        for (const auto& k : kept) EXPECT_TRUE(LayerCells(k.first) == k.second) << "layer " << k.first;
    }

    std::map<int, std::vector<std::vector<unsigned char>>> shown;
    std::string said;
};

}  // namespace

TEST_F(ReportedDamageTest, ATriggerCarriedInTheFileNeverRunsOnThePaintersWrites) {
    MakeDrawing();
    ASSERT_TRUE(
        RawDb(path).exec("CREATE TRIGGER t1 AFTER INSERT ON StrokesDataInfo BEGIN DELETE FROM StrokesDataInfo; END"));
    ASSERT_NO_FATAL_FAILURE(OpenDamaged());
    for (int layer : {1, 2}) EXPECT_TRUE(LayerCells(layer) == shown[layer]) << layer;
    ExpectAStrokeRecordedWhole({1, 2});
    EXPECT_EQ(RawDb(path, store_test::OnDisk{}).one("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "0");
}

TEST_F(ReportedDamageTest, ACellRowWhoseStrokeNumberIsATextOrBeyondIntHidesNothingButItself) {
    for (const char* value : {"'s'", "9223372036854775807"}) {
        SCOPED_TRACE(value);
        OpenAnother(value[0] == '\'' ? 0 : 1);
        MakeDrawing();
        // A version of layer 2 that a later version of its cell is stored against.
        ASSERT_TRUE(RawDb(path).exec(
            std::string("UPDATE StrokesDataInfo SET StrokeID = ") + value +
            " WHERE rowid = (SELECT a.rowid FROM StrokesDataInfo a WHERE a.layerID = 2 AND EXISTS (SELECT 1 FROM "
            "StrokesDataInfo b WHERE b.layerID = 2 AND b.posX = a.posX AND b.posY = a.posY AND b.StrokeID > "
            "a.StrokeID) LIMIT 1)"));
        ASSERT_NO_FATAL_FAILURE(OpenDamaged());
        for (int layer : {1, 2}) EXPECT_TRUE(LayerCells(layer) == shown[layer]) << layer;
        ExpectAStrokeRecordedWhole({1, 2});
    }
}

TEST_F(ReportedDamageTest, CellsOfALayerIdBeyondTheIdsADrawingGivesWithoutARowAreShownInALayerMadeFromThem) {
    MakeDrawing();
    ASSERT_TRUE(RawDb(path).exec(
        "UPDATE StrokesDataInfo SET layerID = 2147483647 WHERE layerID = 2; DELETE FROM Layer WHERE layerID = 2"));
    ASSERT_NO_FATAL_FAILURE(OpenDamaged());
    // Some paint layer other than layer 1 shows what layer 2 held.
    bool found = false;
    for (int order = 0; order < ZPD_Layer_GetCount(handle); ++order) {
        const int id = ZPD_Layer_GetIDWithOrder(handle, order);
        if (id != 1 && ZPD_Layer_GetType(handle, id) == PAINT_LAYER && ZPD_Layer_IsVisible(handle, id))
            found = found || LayerCells(id) == shown[2];
    }
    EXPECT_TRUE(found) << said;
    EXPECT_TRUE(LayerCells(1) == shown[1]);
    ExpectAStrokeRecordedWhole({1});
}

TEST_F(ReportedDamageTest, AZeroedPageOrChangedHeaderBytesOpenFromWhatCanBeReadAndAStrokeIsNeverTorn) {
    struct Case {
        const char* name;
        std::function<void(std::fstream&)> damage;
    } cases[] = {
        {"page 4 zeroed",
         [](std::fstream& f) {
             f.seekp(3 * 4096);
             const std::string zeros(4096, '\0');
             f.write(zeros.data(), std::streamsize(zeros.size()));
         }},
        {"header bytes 54 and 83",
         [](std::fstream& f) {
             f.seekp(54);
             f.put(char(0x78));
             f.seekp(83);
             f.put(char(0x8c));
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        OpenAnother(i);
        MakeDrawing();
        ASSERT_EQ(RawDb(path).one("PRAGMA page_size"), "4096");
        {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            cases[i].damage(f);
        }
        ASSERT_NO_FATAL_FAILURE(OpenDamaged());
        ExpectAStrokeRecordedWhole({});
    }
}

TEST_F(ReportedDamageTest, AMissingHistoryOrLayerTableAnImpossibleNewestPositionOrANullOrderIsSaid) {
    struct Case {
        const char* name;
        bool leftAfterUndos;
        const char* damage;
    } cases[] = {
        {"the history dropped", false, "DROP TABLE EventDataInfo"},
        {"a newest position of 1 left after undos", true, "UPDATE HistoryPosition SET NewestEventIndex = 1"},
        {"a layer's order NULL", false, "UPDATE Layer SET dOrder = NULL WHERE layerID = 2"},
        {"the layer table dropped", false, "DROP TABLE Layer"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        OpenAnother(i);
        MakeDrawing(cases[i].leftAfterUndos);
        ASSERT_TRUE(RawDb(path).exec(cases[i].damage));
        ASSERT_NO_FATAL_FAILURE(OpenDamaged());
        if (!cases[i].leftAfterUndos) {
            for (int layer : {1, 2}) EXPECT_TRUE(LayerCells(layer) == shown[layer]) << layer;
        }
        ExpectAStrokeRecordedWhole({1});
    }
}
