// Undo and redo: the cursor walk over the log, exact restoration of pixels and layer rows any
// number of steps back and forth, and the redo branch dropped when painting resumes.
#include <algorithm>

#include "CanvasTestUtil.h"

#include "kestrum/VirtualLayer.h"

using namespace canvas_test;

TEST_F(CanvasTest, UndoAndRedoOfAStrokeMoveTheCursorOverTheWholeStroke) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<unsigned char> empty = Shown();
    ZPD_BeginOneStroke(handle);
    ZPD_StrokeTo(handle, b, 0xFF0000, 50, 50, 0.5f, 5.1f);
    ZPD_StrokeTo(handle, b, 0xFF0000, 120, 90, 0.5f, 0.05f);
    ZPD_StrokeTo(handle, b, 0xFF0000, 160, 90, 0.5f, -1.0f);
    ZPD_EndOneStroke(handle);
    ASSERT_EQ(canvas()->GetEventIndex(), 7);
    const std::vector<unsigned char> painted = Shown();
    ASSERT_NE(painted, empty);

    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(canvas()->GetEventIndex(), 2);
    EXPECT_EQ(canvas()->GetMaxEventIndex(), 7);
    EXPECT_EQ(canvas()->GetPaintingStatus(), PAINTING_STATUS_UNDOING);
    EXPECT_FALSE(canvas()->IsRecording());
    EXPECT_EQ(Shown(), empty);
    EXPECT_EQ(ZPD_UndoStroke(handle), -1);
    EXPECT_EQ(canvas()->GetEventIndex(), 2);

    // With recording off a new brush logs nothing, and redo still finds the stroke.
    void* b2 = ZPD_CreateBrushFromPackage(handle, "brush_1.bru");
    ASSERT_NE(b2, nullptr);
    brushes.push_back(b2);
    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(canvas()->GetEventIndex(), 7);
    EXPECT_EQ(canvas()->GetPaintingStatus(), PAINTING_STATUS_REDOING);
    EXPECT_EQ(Shown(), painted);
    EXPECT_EQ(ZPD_RedoStroke(handle), -1);
    EXPECT_EQ(Events().size(), 7u);
}

TEST_F(CanvasTest, UndoAndRedoRestoreEveryEarlierStateExactly) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    struct State {
        std::vector<unsigned char> pixels;
        std::vector<qv_layer_info> rows;
        int active;
    };
    std::vector<State> states;
    auto snap = [&] { states.push_back({Shown(), Rows(), ZPD_Layer_GetActive(handle)}); };
    snap();
    // One action per step, each a kind that undo reverses on its own.
    std::vector<std::function<void()>> actions = {
        [&] { Stroke(b, 0x0000FF, 20, 20, 200, 60); },
        [&] { ZPD_Layer_Add(handle, 1); },
        [&] { Stroke(b, 0x00FF00, 40, 200, 220, 40); },
        [&] { ZPD_Layer_SetVisible(handle, 1, false); },
        [&] { ZPD_Layer_SetOffset(handle, 2, 16, -8); },
        [&] { ZPD_Layer_SetAlpha(handle, 2, 128, true); },
        [&] { ZPD_Layer_ChangeOrder(handle, 2, 0); },
        [&] { ZPD_Layer_SetActive(handle, 1); },
        [&] { ZPD_Layer_Clear(handle, 1); },
        [&] { ZPD_Layer_SetVisible(handle, 1, true); },
        [&] { ZPD_Layer_Delete(handle, 2, false); },
        [&] { Stroke(b, 0xFF00FF, 10, 128, 240, 128); },
    };
    for (auto& act : actions) {
        ASSERT_TRUE(PumpUntilIdle());
        act();
        snap();
        ASSERT_NE(states.back().pixels.size(), 0u);
    }
    auto check = [&](size_t i, const char* how) {
        const State now{Shown(), Rows(), ZPD_Layer_GetActive(handle)};
        EXPECT_TRUE(now.pixels == states[i].pixels) << how << " state " << i;
        EXPECT_TRUE(SameRows(now.rows, states[i].rows)) << how << " state " << i;
        EXPECT_EQ(now.active, states[i].active) << how << " state " << i;
    };
    const size_t n = actions.size();
    for (size_t i = n; i-- > 0;) {
        ASSERT_EQ(ZPD_UndoStroke(handle), 0) << i;
        check(i, "undo to");
    }
    EXPECT_EQ(ZPD_UndoStroke(handle), -1);
    for (size_t i = 1; i <= n; ++i) {
        ASSERT_EQ(ZPD_RedoStroke(handle), 0) << i;
        check(i, "redo to");
    }
    EXPECT_EQ(ZPD_RedoStroke(handle), -1);
    // Back and forth in uneven steps.
    size_t at = n;
    for (int step : {-3, 2, -5, 1, -4, 6, -7, 10}) {
        for (int k = 0; k < std::abs(step); ++k) {
            if (step < 0) {
                ASSERT_EQ(ZPD_UndoStroke(handle), 0);
                --at;
            } else {
                ASSERT_EQ(ZPD_RedoStroke(handle), 0);
                ++at;
            }
        }
        check(at, "back and forth to");
    }
}

TEST_F(CanvasTest, PaintingAfterAnUndoDropsTheRedoBranch) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    const int firstStroke = canvas()->GetStrokeID();  // the second stroke's number
    const std::vector<unsigned char> one = Shown();
    Stroke(b, 0x00FF00, 20, 200, 200, 120);
    const int newestBefore = canvas()->GetMaxEventIndex();
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    const int cursor = canvas()->GetEventIndex();
    EXPECT_LT(cursor, newestBefore);

    ZPD_Layer_SetVisible(handle, 1, false);
    EXPECT_EQ(ZPD_RedoStroke(handle), -1);
    EXPECT_EQ(canvas()->GetPaintingStatus(), PAINTING_STATUS_PAINTING);
    EXPECT_TRUE(canvas()->IsRecording());
    // The undone stroke's events and cells are gone; the first edit after an undo made the mask
    // (class 44) before its own event.
    const std::vector<myeventinfo> ev = Events();
    std::vector<int> tail;
    for (const myeventinfo& e : ev)
        if (e.EventIndex > cursor) tail.push_back(e.EventClass);
    EXPECT_EQ(tail, (std::vector<int>{EVENT_LAYER_CREATE_SELECTION_MASK, EVENT_LAYER_SET_VISIBLE}));
    EXPECT_EQ(ev.back().EventIndex, cursor + 2);
    EXPECT_EQ(canvas()->GetMaxEventIndex(), cursor + 2);
    // The stroke number goes on from the event at the cursor (the first stroke's end).
    EXPECT_EQ(canvas()->GetStrokeID(), firstStroke);
    EXPECT_EQ(canvas()->GetDatabase()->GetMaxStroke(1), firstStroke - 1);
    // What is shown after making the layer visible again is the first stroke alone.
    ZPD_Layer_SetVisible(handle, 1, true);
    EXPECT_EQ(Shown(), one);
    // Undo goes back over the new actions (two visibility changes), then the mask together with
    // the first stroke (the mask is no step of the user's), never into the dropped branch.
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_FALSE(ZPD_Layer_IsVisible(handle, 1));
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(ZPD_Layer_IsVisible(handle, 1));
    EXPECT_EQ(canvas()->Layer_GetSelectionMaskID(), SELECTION_LAYER_FIRST_ID);
    EXPECT_EQ(Shown(), one);
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(canvas()->Layer_GetSelectionMaskID(), -1);
    EXPECT_NE(Shown(), one);
    EXPECT_EQ(ZPD_UndoStroke(handle), -1);
    // Redo brings the first stroke back, then the mask with the edit after it.
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(Shown(), one);
    EXPECT_EQ(canvas()->Layer_GetSelectionMaskID(), -1);
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(canvas()->Layer_GetSelectionMaskID(), SELECTION_LAYER_FIRST_ID);
    EXPECT_FALSE(ZPD_Layer_IsVisible(handle, 1));
}

TEST_F(CanvasTest, ReadingAlphaMaskAndPixelsAfterAnUndoKeepsTheRedoBranch) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    const std::vector<unsigned char> painted = Shown();
    const std::vector<int> logged = Classes();
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    const int cursor = canvas()->GetEventIndex();
    const int stroke = canvas()->GetStrokeID();

    // What a layer panel reads while the user looks at an undone state.
    EXPECT_EQ(ZPD_Layer_GetAlpha(handle, 1), 255);
    EXPECT_EQ(ZPD_GetSelectionMaskID(handle), -1);
    std::vector<unsigned char> copy(512 * 512 * 4);
    int w = 512, h = 512;
    ZPD_Layer_CopyToImageBuf(handle, 1, copy.data(), &w, &h);

    EXPECT_EQ(canvas()->GetPaintingStatus(), PAINTING_STATUS_UNDOING);
    EXPECT_FALSE(canvas()->IsRecording());
    EXPECT_EQ(canvas()->GetEventIndex(), cursor);
    EXPECT_EQ(canvas()->GetStrokeID(), stroke);
    EXPECT_EQ(Classes(), logged);  // no mask made, nothing dropped
    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_EQ(Shown(), painted);
}

TEST_F(CanvasTest, UndoBringsADeletedLayerBackFromItsRow) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    ZPD_Layer_Add(handle, 1);
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x00FFFF, 60, 60, 180, 180);
    ZPD_Layer_SetOffset(handle, 2, 12, 4);
    ZPD_Layer_SetAlpha(handle, 2, 90, true);
    const std::vector<qv_layer_info> rows = Rows();
    const std::vector<unsigned char> before = Shown();
    ZPD_Layer_Delete(handle, 2, false);
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 1);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(SameRows(Rows(), rows));
    EXPECT_EQ(ZPD_Layer_GetType(handle, 2), PAINT_LAYER);
    EXPECT_EQ(ZPD_Layer_GetActive(handle), 2);
    EXPECT_EQ(ZPD_Layer_GetAlpha(handle, 2), 90);
    EXPECT_EQ(Shown(), before);
}

TEST_F(CanvasTest, UndoingTheMaskOperationAlsoUndoesTheActionBeforeAndOneRedoBringsBothBack) {
    ASSERT_TRUE(PumpUntilIdle());
    ZPD_Layer_Add2(handle, 0, SELECTION_LAYER);
    ZPD_Layer_SetVisible(handle, 1, false);
    ZPD_EnableSeletionLayerOperation(handle, true);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(canvas()->GetRealActiveLayer()->GetLayerID(), 1);
    EXPECT_TRUE(ZPD_Layer_IsVisible(handle, 1));
    // The log ends with the mask operation: the redo of the visibility change takes it too.
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_FALSE(ZPD_Layer_IsVisible(handle, 1));
    EXPECT_EQ(canvas()->GetRealActiveLayer()->GetLayerID(), SELECTION_LAYER_FIRST_ID);
    EXPECT_EQ(ZPD_RedoStroke(handle), ZPD_ERR_NOTHING_TO_DO);
}

TEST_F(CanvasTest, UndoSkipsPluginEventsOfModulesNotRegistered) {
    ASSERT_TRUE(PumpUntilIdle());
    ZPD_Layer_SetVisible(handle, 1, false);
    myeventinfo ev;
    ev.EventClass = EVENT_PLUGIN_EVENT;
    ev.FileNameFrom = "DrawGraphic";
    ev.Para1 = 1;
    EXPECT_EQ(ZPD_RecordEvent(handle, &ev), 0);
    // A caller's event moves the cursor but not the newest index.
    EXPECT_EQ(canvas()->GetEventIndex(), 3);
    EXPECT_EQ(canvas()->GetMaxEventIndex(), 2);
    EXPECT_EQ(Events().back().FileNameFrom, "DrawGraphic");
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(canvas()->GetEventIndex(), 2);
    EXPECT_FALSE(ZPD_Layer_IsVisible(handle, 1));
}

TEST_F(CanvasTest, AfterUndoTheStrokeNumberGoesOnFromTheEventAtTheCursor) {
    // Log: 1 first layer (stroke 0), 2 brush (stroke 1), 3.. the stroke (stroke 1).
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    ASSERT_EQ(canvas()->GetEventIndex(), 2);
    ZPD_Layer_SetVisible(handle, 1, false);
    // The brush event at the cursor carries stroke number 1, so painting goes on with 2; the
    // undone stroke's cells are gone all the same.
    EXPECT_EQ(canvas()->GetStrokeID(), 2);
    EXPECT_LT(canvas()->GetDatabase()->GetMaxStroke(1), 0);
    ZPD_Layer_SetVisible(handle, 1, true);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_GT(Stroke(b, 0x00FF00, 40, 40, 90, 90), 2);
    const myeventinfo end = Events().back();
    EXPECT_EQ(end.EventClass, EVENT_END_ONE_STROKE);
    EXPECT_EQ(end.StrokeID, 2);
}

namespace {

// A history whose last events are ones every step of undo and redo passes over.
struct EndingHistory {
    const char* name;
    void (*make)(CanvasHandle handle, void* brush, std::vector<void*>& brushes);
};

void Line(CanvasHandle handle, void* brush, unsigned colour, int y) {
    ZPD_BeginOneStroke(handle);
    for (int x = 20; x <= 230; x += 30) ZPD_StrokeTo(handle, brush, colour, x, y, 0.5f, x == 20 ? 5.1f : 0.02f);
    ZPD_EndOneStroke(handle);
}

const EndingHistory kEndingHistories[] = {
    {"AStrokeThenANewBrush",
     [](CanvasHandle h, void* b, std::vector<void*>& brushes) {
         Line(h, b, 0x0000FF, 60);
         brushes.push_back(ZPD_CreateBrushFromPackage(h, "brush_3.bru"));
     }},
    {"AStrokeThenBrushSettings",
     [](CanvasHandle h, void* b, std::vector<void*>&) {
         Line(h, b, 0x0000FF, 60);
         ZPD_SetBrushParam(h, b, 0, 0.4f);
         ZPD_SetBrushParam(h, b, 3, 2.0f);
     }},
    {"ALayerThenTheBrushChanged",
     [](CanvasHandle h, void* b, std::vector<void*>& brushes) {
         Line(h, b, 0x0000FF, 60);
         ZPD_Layer_Add(h, 1);
         brushes.erase(std::find(brushes.begin(), brushes.end(), b));
         ZPD_DestroyBursh(h, b);
         brushes.push_back(ZPD_CreateBrushFromPackage(h, "brush_7.bru"));
     }},
    {"StrokesWithBrushSettingsBetweenAndAfter",
     [](CanvasHandle h, void* b, std::vector<void*>&) {
         Line(h, b, 0x0000FF, 60);
         ZPD_SetBrushParam(h, b, 0, 0.6f);
         Line(h, b, 0x00FF00, 120);
         ZPD_SetBrushParam(h, b, 0, 0.3f);
     }},
    {"AClearThenABrushSetting",
     [](CanvasHandle h, void* b, std::vector<void*>&) {
         Line(h, b, 0x0000FF, 60);
         ZPD_Layer_Clear(h, 1);
         ZPD_SetBrushParam(h, b, 2, 1.5f);
     }},
};

class StepCountTest : public CanvasTest, public ::testing::WithParamInterface<EndingHistory> {};

}  // namespace

TEST_P(StepCountTest, RedoSucceedsAsOftenAsUndoDidAndComesBackToTheEnd) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    GetParam().make(handle, b, brushes);
    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<unsigned char> painted = Shown();
    const int newest = canvas()->GetMaxEventIndex();
    ASSERT_EQ(canvas()->GetEventIndex(), newest);

    int undos = 0, redos = 0;
    while (ZPD_UndoStroke(handle) == 0) ASSERT_LT(++undos, 100);
    while (ZPD_RedoStroke(handle) == 0) ASSERT_LT(++redos, 100);
    EXPECT_GT(undos, 0);
    EXPECT_EQ(redos, undos);
    EXPECT_EQ(canvas()->GetEventIndex(), newest);
    EXPECT_TRUE(Shown() == painted);
    // Nothing of the history is left to redo, in the canvas or in the file.
    Reopen();
    EXPECT_TRUE(canvas()->IsRecording());
    EXPECT_EQ(canvas()->GetEventIndex(), newest);
    EXPECT_TRUE(Shown() == painted);
}

INSTANTIATE_TEST_SUITE_P(Histories, StepCountTest, ::testing::ValuesIn(kEndingHistories),
                         [](const ::testing::TestParamInfo<EndingHistory>& info) {
                             return std::string(info.param.name);
                         });
