// The playback canvas: a recorded document replayed onto a scratch document shows at every
// point what the original showed there, ends with the same pixels, and leaves a scratch
// document whose history runs to the point where the replay stopped and goes on from there.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "TestPluginModule.h"
#include "kestrum/PlayBackPaintCanvas.h"

using namespace canvas_test;

namespace {

typedef std::map<std::pair<int, int>, std::vector<unsigned char>> Cells;

// The cells of a layer at a history point, fully transparent ones left out (a cleared cell is
// stored as a transparent version).
Cells LayerCells(CDatabase* db, int layer, int stroke = INT_MAX) {
    db->WaitFinfishSaving();
    STROKE_POSXY_MAP newest;
    db->GetMaxStrokesInfo(stroke, newest, layer);
    Cells out;
    std::vector<unsigned char> cell(CELL_BYTES);
    for (const auto& e : newest) {
        if (db->GetCellInfoDirect(cell.data(), e.first.posX, e.first.posY, e.second) != 0) continue;
        bool any = false;
        for (unsigned char c : cell) any = any || c != 0;
        if (any) out[{e.first.posX, e.first.posY}] = cell;
    }
    return out;
}

class PlaybackTest : public CanvasTest {
protected:
    void TearDown() override {
        ClosePlayback();
        CanvasTest::TearDown();
    }

    // A recorded history with one snapshot of what the canvas shows after each action, with the
    // event index the action ended at.
    struct Point {
        int eventIndex;
        std::vector<unsigned char> shown;
    };
    std::vector<Point> points;

    void Record(const std::vector<std::function<void()>>& actions) {
        ASSERT_TRUE(PumpUntilIdle());
        points.push_back({canvas()->GetEventIndex(), Shown()});
        for (const auto& act : actions) {
            act();
            ASSERT_TRUE(PumpUntilIdle());
            points.push_back({canvas()->GetEventIndex(), Shown()});
        }
    }

    // A history over two layers: strokes, a brush-size change, a new layer, a clear, an
    // imported picture, a hidden and re-shown layer and an alpha change.
    void RecordTypical() {
        void* b = Brush();
        std::vector<unsigned char> square(64 * 48 * 4);
        for (size_t i = 0; i < square.size(); i += 4) {
            square[i] = 0;
            square[i + 1] = 160;
            square[i + 2] = 0;
            square[i + 3] = 255;
        }
        Record({
            [=] { Stroke(b, 0x0000FF, 20, 20, 200, 60); },
            [=] {
                ZPD_SetBrushParam(handle, b, 2, 2.5f);
                Stroke(b, 0x00FF00, 30, 200, 220, 120);
            },
            [=] { ZPD_Layer_Add(handle, 1); },
            [=] { Stroke(b, 0xFF0000, 10, 128, 240, 140); },
            [=] { ZPD_LayerPaint_ImportImageData(handle, 2, square.data(), 64, 48, 100, 30); },
            [=] { ZPD_Layer_SetActive(handle, 1); },
            [=] { ZPD_Layer_Clear(handle, 1); },
            [=] { Stroke(b, 0xFF00FF, 60, 10, 60, 240); },
            [=] { ZPD_Layer_SetVisible(handle, 2, false); },
            [=] { ZPD_Layer_SetVisible(handle, 2, true); },
            [=] { ZPD_Layer_SetAlpha(handle, 2, 128, true); },
        });
        ASSERT_NE(points[1].shown, points[0].shown);
    }

    void OpenPlayback() {
        scratch = dir.file("scratch.qvdb");
        pb = ZPD_PB_OpenDatabaseAndTable2(scratch.c_str(), path.c_str(), HostCallback, ZP_RECT{0, 0, kSize, kSize});
        ASSERT_NE(pb, nullptr);
        FramePB();
    }
    void ClosePlayback() {
        if (pb == nullptr) return;
        ZPD_PB_Close_Database(pb);
        pb = nullptr;
    }
    CPlayBackPaintCanvas* player() const { return static_cast<CPlayBackPaintCanvas*>(pb->canvas); }
    void FramePB() {
        float mvp[16];
        cMat4OrthographicProjection(mvp, 0, float(kSize), 0, float(kSize), -1, 1);
        for (int kind = 0; kind < 3; ++kind) ZPD_Set_GLShaderMatrix(pb, kind, mvp);
        ZPD_Set_ViewWindowSize(pb, kSize, kSize);
    }
    bool PumpPB() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pelorin_test::kWaitLimitMs);
        while (std::chrono::steady_clock::now() < end) {
            FramePB();
            ZPD_CanvasDisplayPrepare(pb);
            if (player()->GetRefreshStatus() == REFRESH_STATUS_IDLE) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::vector<unsigned char> ShownPB() {
        ZPD_StartRefreshing(pb);
        EXPECT_TRUE(PumpPB());
        return Pixels(player()->GetCompositeTexture());
    }
    // Steps live until the cursor reaches index; false when the log ended first.
    bool PlayTo(int index) {
        while (player()->GetPlaybackCursor() < index)
            if (ZPD_PB_PlayBackNextEvent(pb, true) < 0) return false;
        return player()->GetPlaybackCursor() == index;
    }
    void PlayToEnd() {
        int steps = 0;
        while (ZPD_PB_PlayBackNextEvent(pb, true) >= 0) ASSERT_LT(++steps, 100000);
    }
    void ExpectSameCellsAsRecorded() {
        CDatabase* recorded = player()->GetRecordedDatabase();
        std::vector<qv_layer_info> rows;
        recorded->GetLayerInfo(-1, rows);
        ASSERT_FALSE(rows.empty());
        for (const qv_layer_info& row : rows)
            EXPECT_TRUE(LayerCells(recorded, row.layerID) == LayerCells(player()->GetDatabase(), row.layerID))
                << "layer " << row.layerID;
    }

    std::string scratch;
    CanvasHandle pb = nullptr;
};

}  // namespace

TEST_F(PlaybackTest, ReplayShowsWhatTheOriginalShowedAtEveryPointAndEndsWithItsPixels) {
    RecordTypical();
    Close();
    // The recorded document stores versions against their cells' previous versions: replay
    // reads them through their chains.
    EXPECT_NE(store_test::RawDb(path).one("SELECT count(*) FROM StrokesDataInfo WHERE length(getData) <> 16384 "
                                          "AND substr(getData, 3, 1) IN (x'03', x'83')"),
              "0");
    OpenPlayback();
    // Closing the canvas logged the destruction of its brush after the last point.
    ASSERT_EQ(ZPD_PB_GetMaxEventIndex(pb), points.back().eventIndex + 1);
    // Event 1 is the first layer, which the playback canvas made itself.
    EXPECT_EQ(player()->GetPlaybackCursor(), 1);
    for (size_t i = 1; i < points.size(); ++i) {
        ASSERT_TRUE(PlayTo(points[i].eventIndex)) << "point " << i;
        EXPECT_TRUE(ShownPB() == points[i].shown) << "point " << i;
    }
    PlayToEnd();
    const int end = player()->GetPlaybackCursor();
    ASSERT_EQ(end, ZPD_PB_GetMaxEventIndex(pb));
    const int strokes = player()->GetStrokeID();
    EXPECT_EQ(ZPD_PB_PlayBackNextEvent(pb, true), -1);
    EXPECT_EQ(player()->GetPlaybackCursor(), end);
    EXPECT_EQ(player()->GetStrokeID(), strokes);
    ExpectSameCellsAsRecorded();
}

TEST_F(PlaybackTest, LiveStrokesAreRecordedWithTheScratchDocumentsOwnStrokeNumbers) {
    void* b = Brush();
    Record({[=] { Stroke(b, 0x0000FF, 20, 20, 200, 60, 4); }});
    Close();
    OpenPlayback();
    PlayToEnd();
    CDatabase* db = player()->GetDatabase();
    db->WaitFinfishSaving();
    std::vector<int> classes;
    std::vector<int> strokes;
    for (int index = 0; index < db->GetMaxEventIndex(); ++index) {
        myeventinfo ev;
        if (db->GetNextEventInfo(&ev, index, false) != index + 1) continue;
        classes.push_back(ev.EventClass);
        if (ev.EventClass == 10 || ev.EventClass == 5 || ev.EventClass == 11) strokes.push_back(ev.StrokeID);
    }
    // The opening's layer, the playback's own first layer, the brush, then the stroke.
    const std::vector<int> expected = {30, 30, 3, 10, 5, 5, 5, 5, 5, 11, 7};
    EXPECT_EQ(classes, expected);
    for (int s : strokes) EXPECT_EQ(s, 1);
}

TEST_F(PlaybackTest, StrokesAfterADroppedBranchReplayToTheOriginalsPixels) {
    // The undone stroke is gone from the log once painting goes on, but it was painted with the
    // same brush: every stroke must start from the same brush state whatever came before it.
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    // Strokes with the pen pressed harder than the default, ending pressed.
    auto stroke = [&](unsigned colour, int x0, int y0, int x1, int y1) {
        ZPD_BeginOneStroke(handle);
        for (int i = 0; i < 10; ++i)
            ZPD_StrokeTo(handle, b, colour, x0 + (x1 - x0) * i / 9, y0 + (y1 - y0) * i / 9, 0.6f + 0.03f * i,
                         i == 0 ? 5.1f : 0.02f);
        ZPD_StrokeTo(handle, b, colour, x1, y1, 0.9f, -1.0f);
        ZPD_EndOneStroke(handle);
    };
    stroke(0x0000FF, 20, 20, 200, 60);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    stroke(0x00FF00, 40, 200, 220, 40);  // drops the branch
    stroke(0xFF0000, 10, 128, 240, 140);
    ZPD_Layer_Add(handle, 1);
    stroke(0x00FFFF, 200, 20, 30, 230);
    Close();
    OpenPlayback();
    PlayToEnd();
    ExpectSameCellsAsRecorded();
}

// A brush changed between an undo and the next stroke: the replay paints that stroke with the
// changed brush, as the document holds it.
TEST_F(PlaybackTest, ABrushChangedAfterAnUndoPaintsTheNextStrokeAsTheDocumentHoldsIt) {
    const struct {
        const char* name;
        int setting;  // -1: the brush is replaced by the entry
        float value;
        const char* entry;
    } cases[] = {
        {"wider", 3, 3.2f, nullptr},
        {"narrower", 3, 0.4f, nullptr},
        {"fainter", 0, 0.3f, nullptr},
        {"another brush", -1, 0.0f, "Deco_2.bru"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].name);
        OpenAnother(i);
        void* b = Brush();
        Stroke(b, 0x0000FF, 20, 20, 200, 60);
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        if (cases[i].setting >= 0) {
            ZPD_SetBrushParam(handle, b, cases[i].setting, cases[i].value);
        } else {
            ZPD_DestroyBursh(handle, b);
            brushes.clear();
            b = ZPD_CreateBrushFromPackage(handle, cases[i].entry);
            ASSERT_NE(b, nullptr);
            brushes.push_back(b);
        }
        Stroke(b, 0x00FF00, 30, 200, 220, 120);
        Close();
        OpenPlayback();
        PlayToEnd();
        ExpectSameCellsAsRecorded();
        ClosePlayback();
        std::filesystem::remove(scratch);
    }
}

TEST_F(PlaybackTest, EditingFromAPointOfTheReplayContinuesThatHistory) {
    RecordTypical();
    Close();
    OpenPlayback();
    // Stop inside the fourth action's stroke, right after one of its points.
    const size_t at = 4;
    ASSERT_TRUE(PlayTo(points[at - 1].eventIndex + 3));
    int x = 0, y = 0, w = 0, h = 0;
    char brush[512];
    std::memset(brush, 'x', sizeof brush);
    float settings[5];
    EXPECT_EQ(ZPD_PB_EnterEdit(pb, nullptr, &x, &y, &w, &h, brush, settings), pb);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, kSize, kSize}));
    EXPECT_STREQ(brush, "brush_1.bru");
    EXPECT_EQ(settings[2], 2.5f);
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(settings[i], -5.0f) << i;
    ClosePlayback();

    // The scratch document opened as an ordinary canvas: the open stroke was ended there, the
    // selection mask that leaving the replay switches off was made, and closing the playback
    // canvas destroyed the replayed brush.
    path = scratch;
    Open();
    const std::vector<int> classes = Classes();
    ASSERT_GE(classes.size(), 3u);
    EXPECT_EQ(std::vector<int>(classes.end() - 3, classes.end()), (std::vector<int>{11, 44, 7}));
    const std::vector<unsigned char> stopped = Shown();
    EXPECT_NE(stopped, points[at - 1].shown);

    // Going on: a new stroke, then undo walks back through the new stroke, the cut stroke (with
    // the mask made after it, no step of the user's) and the replayed actions before it.
    void* b = Brush();
    Stroke(b, 0x00FFFF, 200, 20, 20, 240);
    EXPECT_NE(Shown(), stopped);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(Shown(), stopped);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(Shown(), points[at - 1].shown);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(Shown(), points[at - 2].shown);
}

TEST_F(PlaybackTest, PlayingAgainStartsTheScratchDocumentOverWithRisingStrokeNumbers) {
    RecordTypical();
    Close();
    OpenPlayback();
    ASSERT_TRUE(PlayTo(points[5].eventIndex));
    const int strokesBefore = player()->GetStrokeID();
    EXPECT_EQ(ZPD_PB_PlayAgain(pb), 1);
    EXPECT_GE(player()->GetStrokeID(), strokesBefore);
    EXPECT_EQ(ZPD_Layer_GetCount(pb), 1);
    ASSERT_TRUE(PumpPB());
    // The view the replay starts over with.
    int x = 0, y = 0, w = 0, h = 0;
    ZPD_GetPos(pb, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{-512, -512, 1024, 1024}));
    ZPD_MoivingToPos(pb, ZP_RECT{0, 0, kSize, kSize});

    ASSERT_TRUE(PlayTo(points[2].eventIndex));
    EXPECT_TRUE(ShownPB() == points[2].shown);
    PlayToEnd();
    EXPECT_TRUE(ShownPB() == points.back().shown);
    ExpectSameCellsAsRecorded();

    // One run in the scratch log: its first layer and the replayed events, nothing of before.
    CDatabase* db = player()->GetDatabase();
    db->WaitFinfishSaving();
    int layerAdds = 0;
    for (int index = 0; index < db->GetMaxEventIndex(); ++index) {
        myeventinfo ev;
        if (db->GetNextEventInfo(&ev, index, false) == index + 1) layerAdds += ev.EventClass == 30;
    }
    EXPECT_EQ(layerAdds, 2);
}

TEST_F(PlaybackTest, SeekingForwardAndBackShowsTheOriginalAtThatPoint) {
    RecordTypical();
    Close();
    OpenPlayback();
    for (size_t i : {size_t(8), size_t(3), size_t(11), size_t(1)}) {
        EXPECT_EQ(ZPD_PB_PlayBackSeekTo(pb, points[i].eventIndex), points[i].eventIndex) << i;
        EXPECT_TRUE(ShownPB() == points[i].shown) << "point " << i;
    }
    // Live steps go on from where the seek stopped.
    ASSERT_TRUE(PlayTo(points[2].eventIndex));
    EXPECT_TRUE(ShownPB() == points[2].shown);
}

// Layer transforms: their pixels are not made by points, yet the replay shows each one where the
// original did, live and when seeking, and a document edited from a point after one has it and
// undoes it.
TEST_F(PlaybackTest, TransformsReplayAtEveryPointAndADocumentEditedAfterOneHasThem) {
    void* b = Brush();
    std::vector<unsigned char> picture(48 * 40 * 4);
    for (size_t i = 0; i < picture.size(); i += 4) {
        picture[i] = (unsigned char)(i / 5);
        picture[i + 1] = 90;
        picture[i + 2] = (unsigned char)(255 - i / 9);
        picture[i + 3] = 255;
    }
    // Rotation by angle about (cx, cy), scaled by s.
    auto turn = [this](int id, float angle, float s, float cx, float cy) {
        const float cs = s * std::cos(angle), sn = s * std::sin(angle);
        return ZPD_Layer_ApplyTransform(handle, id, cs, sn, -sn, cs, cx - cs * cx + sn * cy, cy - sn * cx - cs * cy);
    };
    auto move = [this](int id, float dx, float dy) { return ZPD_Layer_ApplyTransform(handle, id, 1, 0, 0, 1, dx, dy); };
    int image = -1;
    Record({
        [=] { Stroke(b, 0x0000FF, 20, 20, 200, 60); },
        [=] { ASSERT_EQ(move(1, 37, 21), 0); },
        [=] {
            ZPD_Layer_Add(handle, 1);
            Stroke(b, 0x00FF00, 30, 200, 220, 120);
        },
        [=] { ASSERT_EQ(turn(2, 0.6f, 1.0f, 128, 128), 0); },
        // Applied, undone and redone.
        [=] {
            ASSERT_EQ(turn(2, 0.0f, 1.4f, 100, 150), 0);
            ASSERT_EQ(ZPD_UndoStroke(handle), 0);
            ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        },
        // A layer beside the active one, then one while the selection mask takes the strokes.
        [=] {
            ZPD_Layer_SetActive(handle, 1);
            ASSERT_EQ(turn(2, -0.3f, 0.8f, 128, 128), 0);
        },
        [=] {
            ZPD_EnableSeletionLayerOperation(handle, true);
            ASSERT_EQ(move(1, -15, 40), 0);
            ZPD_EnableSeletionLayerOperation(handle, false);
        },
        [&] {
            image = ZPD_Layer_Add_ImageData(handle, 2, picture.data(), 48, 40, 100, 100) == 0
                        ? ZPD_Layer_GetActive(handle)
                        : -1;
        },
        [&] { ASSERT_EQ(turn(image, 0.4f, 1.3f, 124, 120), 0); },
        [&] { ASSERT_EQ(move(image, 64, -30), 0); },
        // A moved layer keeps its offset through the transform.
        [=] {
            ZPD_Layer_SetOffset(handle, 1, 12, -7);
            ASSERT_EQ(move(1, -20, 30), 0);
        },
        // Undone, then cut by the next stroke.
        [=] {
            ASSERT_EQ(move(2, 50, 50), 0);
            ASSERT_EQ(ZPD_UndoStroke(handle), 0);
            Stroke(b, 0xFF00FF, 60, 10, 60, 240);
        },
    });
    ASSERT_GT(image, 0);
    Close();

    OpenPlayback();
    for (size_t i = 1; i < points.size(); ++i) {
        ASSERT_TRUE(PlayTo(points[i].eventIndex)) << "point " << i;
        EXPECT_TRUE(ShownPB() == points[i].shown) << "point " << i;
    }
    PlayToEnd();
    ExpectSameCellsAsRecorded();
    for (size_t i : {size_t(7), size_t(2), size_t(10), size_t(5)}) {
        ASSERT_EQ(ZPD_PB_PlayBackSeekTo(pb, points[i].eventIndex), points[i].eventIndex) << i;
        EXPECT_TRUE(ShownPB() == points[i].shown) << "sought to point " << i;
    }
    ClosePlayback();

    // Edited from right after the transform of the layer beside the active one, which undo then
    // takes back.
    const size_t at = 6;
    std::filesystem::remove(scratch);
    OpenPlayback();
    ASSERT_TRUE(PlayTo(points[at].eventIndex));
    ZPD_PB_EnterEdit(pb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ClosePlayback();
    path = scratch;
    Open();
    EXPECT_TRUE(Shown() == points[at].shown);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(Shown() == points[at - 1].shown);
}

// A document whose transform's stroke events name the active layer while another layer's cells
// were transformed: the cells go to the layer they belong to.
TEST_F(PlaybackTest, ATransformNamingTheActiveLayerIsReplayedIntoTheLayerItsCellsBelongTo) {
    void* b = Brush();
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    ZPD_Layer_Add(handle, 1);
    Stroke(b, 0x00FF00, 30, 200, 220, 120);
    ASSERT_EQ(ZPD_Layer_ApplyTransform(handle, 1, 1, 0, 0, 1, 30, 40), 0);
    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<unsigned char> shown = Shown();
    std::vector<myeventinfo> events = Events();
    Close();
    {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
        // The transform is the last stroke.
        const int transform = events.back().StrokeID;
        int renamed = 0;
        for (myeventinfo& ev : events)
            if ((ev.EventClass == 10 || ev.EventClass == 11) && ev.StrokeID == transform) {
                ASSERT_EQ(ev.Para1, 1.0f);
                ev.Para1 = 2.0f;
                db.SaveEventInfo(&ev);
                ++renamed;
            }
        ASSERT_EQ(renamed, 2);
    }
    OpenPlayback();
    PlayToEnd();
    EXPECT_TRUE(ShownPB() == shown);
    ExpectSameCellsAsRecorded();
}

TEST_F(PlaybackTest, PluginEventsAreReplayedByTheModuleRegisteredOnThePlaybackCanvas) {
    test_plugin::Log().clear();
    ZPD_RegisterPlugin(handle, test_plugin::Module(test_plugin::kShape), nullptr);
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(test_plugin::DoAction(handle, test_plugin::kShape, 1, 64, 128, 64, 0x0000FFFFu), 0);
    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<unsigned char> shown = Shown();
    ZPD_UnregisterPlugin(handle, test_plugin::Name(test_plugin::kShape));
    Close();

    OpenPlayback();
    test_plugin::Log().clear();
    ZPD_RegisterPlugin(pb, test_plugin::Module(test_plugin::kShape), nullptr);
    ZPD_RunPlugin(pb, test_plugin::Name(test_plugin::kShape));
    PlayToEnd();
    const auto plays = test_plugin::CallsOf("play");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].instance->context, static_cast<void*>(pb));
    EXPECT_EQ(plays[0].event.EventClass, 90);
    EXPECT_EQ(plays[0].event.FileNameFrom, "TestShape");
    EXPECT_EQ(plays[0].event.FileName, "64#128#64#65535");
    EXPECT_EQ(plays[0].event.Para1, 1.0f);
    EXPECT_TRUE(ShownPB() == shown);
    // The module recorded the event again in the scratch document.
    CDatabase* db = player()->GetDatabase();
    db->WaitFinfishSaving();
    myeventinfo again;
    ASSERT_EQ(db->GetMaxEventFromClass(&again, 90, -1, -1), 0);
    EXPECT_EQ(again.FileName, "64#128#64#65535");
    ZPD_StopPlugin(pb, test_plugin::Name(test_plugin::kShape));
    ZPD_UnregisterPlugin(pb, test_plugin::Name(test_plugin::kShape));
    ClosePlayback();
    test_plugin::Log().clear();
}

TEST_F(PlaybackTest, ALogThatDoesNotStartWithALayerIsReplayedFromItsFirstEvent) {
    Close();
    const std::string recorded = dir.file("brushes.qvdb");
    {
        CDatabase db(recorded.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
        myeventinfo create;
        create.EventIndex = 1;
        create.EventClass = 3;
        create.FileName = std::string(600, 'b');
        db.SaveEventInfo(&create);
        myeventinfo size;
        size.EventIndex = 3;  // a gap at 2
        size.EventClass = 8;
        size.Para1 = 2;
        size.Para2 = 4.0f;
        db.SaveEventInfo(&size);
    }
    path = recorded;
    OpenPlayback();
    EXPECT_EQ(player()->GetPlaybackCursor(), 0);
    EXPECT_EQ(ZPD_PB_PlayBackNextEvent(pb, true), 1);
    EXPECT_EQ(ZPD_PB_PlayBackNextEvent(pb, true), 3);
    EXPECT_EQ(ZPD_PB_PlayBackNextEvent(pb, true), -1);
    char brush[512];
    float settings[5];
    ZPD_PB_EnterEdit(pb, nullptr, nullptr, nullptr, nullptr, nullptr, brush, settings);
    // No such package entry: no brush, so the size was not set; the name is cut to 511 bytes.
    EXPECT_EQ(std::string(brush), std::string(511, 'b'));
    EXPECT_EQ(settings[2], -5.0f);
}

TEST_F(PlaybackTest, OpeningFailsCleanlyWithoutARecordedDocument) {
    Close();
    EXPECT_EQ(ZPD_PB_OpenDatabaseAndTable2(dir.file("s.qvdb").c_str(), dir.file("missing.qvdb").c_str(), HostCallback,
                                           ZP_RECT{0, 0, kSize, kSize}),
              nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.qvdb")));
    const std::string junk = dir.file("junk.qvdb");
    { std::ofstream(junk) << "not a document at all, just some text that is long enough"; }
    EXPECT_EQ(ZPD_PB_OpenDatabaseAndTable2(dir.file("s2.qvdb").c_str(), junk.c_str(), HostCallback,
                                           ZP_RECT{0, 0, kSize, kSize}),
              nullptr);
}

TEST_F(PlaybackTest, TheViewFollowsAStrokeThatLeavesIt) {
    Close();
    // Strokes 1 to 4 with known cell bounds.
    const std::string recorded = dir.file("bounds.qvdb");
    const struct {
        int x0, x1, y0, y1;
    } strokes[] = {{10, 12, 10, 12}, {40, 41, 10, 10}, {0, 40, 10, 10}, {10, 10, 30, 31}};
    {
        CDatabase db(recorded.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
        std::vector<unsigned char> cell(CELL_BYTES, 7);
        for (int s = 0; s < 4; ++s)
            for (int cx : {strokes[s].x0, strokes[s].x1})
                for (int cy : {strokes[s].y0, strokes[s].y1}) db.SaveCellInfo(cell.data(), cx, cy, s + 1, 1);
    }
    path = recorded;
    OpenPlayback();
    const struct {
        int stroke;
        ZP_RECT view;
        bool moved;
        int x, y;
    } cases[] = {
        {1, {-1024, -1024, 2048, 2048}, false, -1024, -1024}, {2, {-1024, -1024, 2048, 2048}, true, 640, -1024},
        {3, {-1024, -1024, 2048, 2048}, true, 768, -1024},    {4, {-1024, -1024, 2048, 1024}, true, -1024, 1024},
        {0, {-1024, -1024, 2048, 2048}, false, -1024, -1024},
    };
    for (const auto& c : cases) {
        ZPD_MoivingToPos(pb, c.view);
        EXPECT_EQ(player()->StrokeRequireMoving(c.stroke), c.moved) << c.stroke;
        const ZP_RECT now = player()->GetPos();
        EXPECT_EQ(now.x, c.x) << c.stroke;
        EXPECT_EQ(now.y, c.y) << c.stroke;
        EXPECT_EQ(now.width, c.view.width);
    }
}

TEST(StrokePlayer, SpeedAndPauseStates) {
    CStrokePlayBack player(nullptr);
    const bool steps[] = {true, true, false, false, false, true};
    const int speeds[] = {2, 4, 2, 1, 1, 2};
    for (size_t i = 0; i < 6; ++i) {
        player.SetPlayingSpeed(steps[i]);
        EXPECT_EQ(player.GetSpeed(), speeds[i]) << i;
    }
    EXPECT_EQ(player.PausePlayer(), 2);
    EXPECT_EQ(player.PausePlayer(), 1);
    EXPECT_EQ(player.GetProgress(), 0.0f);
    player.PlayNextFrame();  // no canvas: nothing, and it returns
}

TEST_F(PlaybackTest, ADamagedLogIsReplayedToItsEndWithoutHarm) {
    Close();
    const std::string recorded = dir.file("damaged.qvdb");
    const float nan = std::nanf("");
    struct Row {
        int eventClass;
        float p1, p2, p3, p4, p5;
        const char* text;
        const char* from;
    };
    const Row rows[] = {
        {5, 0, 255, 10, 10, 0.5f, "", ""},            // a point with no brush and no stroke begun
        {11, 1, 0, 0, 0, 0, "", ""},                  // an end with no begin
        {3, 0, 0, 0, 0, 0, "brush_1.bru", ""},        //
        {5, 0, nan, nan, 1e30f, nan, "", ""},         // a point outside any stroke
        {10, 77, 0, 0, 0, 0, "", ""},                 // a begin naming a layer that does not exist
        {5, 0, 4e9f, -1e30f, 1e30f, 0.5f, "", ""},    // absurd numbers inside the stroke
        {80, 7, 64, 64, 0, 0, "", ""},                // an import into a missing layer
        {40, 1, 0, 0, 0, 0, "", ""},                  //
        {11, 1, 0, 0, 0, 0, "", ""},                  //
        {37, nan, 1e30f, nan, 0, 0, "", ""},          //
        {37, 1, 2147483647.0f, 1e30f, 0, 0, "", ""},  // offsets beyond any canvas, then a refresh
        {37, 1, -1e30f, -2147483648.0f, 0, 0, "", ""},
        {90, 1, 0, 1, 0, 0, "1#2#3#4", "NoSuchPlugin"},
        {62, 1, 0, 0, 0, 0, "not a format", ""},  //
        {70, 5, 0, 0, 0, 0, "junk", ""},          //
        {32, 1, 0, 0, 0, 0, "", ""},              // the last ordinary layer is never deleted
        {999, 0, 0, 0, 0, 0, "", ""},             //
        {8, nan, 3, 0, 0, 0, "", ""},             //
        {10, 1, 0, 0, 0, 0, "", ""},              // a stroke the log ends inside
        {5, 0, 255, 100, 100, 0.5f, "", ""},
    };
    {
        CDatabase db(recorded.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
        int index = 1;
        for (const Row& r : rows) {
            myeventinfo ev;
            ev.EventIndex = index++;
            ev.EventClass = r.eventClass;
            ev.StrokeID = 1;
            ev.Para1 = r.p1;
            ev.Para2 = r.p2;
            ev.Para3 = r.p3;
            ev.Para4 = r.p4;
            ev.Para5 = r.p5;
            ev.FileName = r.text;
            ev.FileNameFrom = r.from;
            db.SaveEventInfo(&ev);
        }
    }
    path = recorded;
    for (bool live : {true, false}) {
        OpenPlayback();
        int steps = 0;
        while (ZPD_PB_PlayBackNextEvent(pb, live) >= 0) ASSERT_LT(++steps, 100);
        EXPECT_EQ(player()->GetPlaybackCursor(), int(sizeof rows / sizeof rows[0]));
        EXPECT_EQ(ZPD_Layer_GetCount(pb), 1);
        int ox = 0, oy = 0;
        ZPD_Layer_GetOffset(pb, 1, &ox, &oy);
        EXPECT_EQ(ox, -(1 << 24));  // held to the canvas
        EXPECT_EQ(oy, -(1 << 24));
        ZPD_PB_EnterEdit(pb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        ClosePlayback();
        std::filesystem::remove(scratch);
    }
}

// The scratch document a replay writes is copied whole (the host's way to keep a replay or go on
// from it), also halfway through the replay.
TEST_F(PlaybackTest, TheScratchDocumentIsCopiedWithWhatWasReplayedSoFar) {
    RecordTypical();
    Close();
    OpenPlayback();
    ASSERT_TRUE(PlayTo(points[4].eventIndex));
    const std::vector<unsigned char> halfway = ShownPB();
    const std::string copy = dir.file("replayed.qvdb");
    ASSERT_EQ(ZPD_SaveCopyTo(pb, copy.c_str()), ZPD_COPY_OK);
    PlayToEnd();
    ClosePlayback();
    path = copy;
    Open();
    EXPECT_TRUE(Shown() == halfway);
}
