// The drawing's change count: every recorded change of the drawing moves it, and every undo or
// redo that moved through the history moves it by one; brush changes, the choice of the active
// layer, previews and steps that change nothing leave it where it was.
#include "CanvasTestUtil.h"

#include <functional>

using namespace canvas_test;

TEST_F(CanvasTest, EveryChangeOfTheDrawingAndEveryUndoOrRedoStepMovesTheChangeCount) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    const int paintLayer = ZPD_Layer_GetActive(handle);
    int textLayer = -1;
    const unsigned char pixels[4 * 4 * 4] = {255, 0, 0, 255};
    struct Step {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    const Step steps[] = {
        {"a stroke", [&] { Stroke(b, 0x0000FF, 20, 20, 200, 60); }, true},
        // (recorded from here on, as the stroke switched recording on)
        {"a brush made", [&] { ZPD_DestroyBursh(handle, ZPD_CreateBrushFromPackage(handle, "brush_1.bru")); }, false},
        {"a brush setting", [&] { ZPD_SetBrushParam(handle, b, 3, 2.5f); }, false},
        {"a text layer added", [&] { textLayer = ZPD_Layer_Add2(handle, 1, 1); }, true},
        {"its text", [&] { ZPD_LayerText_SetText(handle, textLayer, "abc"); }, true},
        {"the paint layer made active", [&] { ZPD_Layer_SetActive(handle, paintLayer); }, false},
        {"an opacity preview", [&] { ZPD_Layer_SetAlpha(handle, paintLayer, 100, false); }, false},
        {"the opacity committed", [&] { ZPD_Layer_SetAlpha(handle, paintLayer, 120, true); }, true},
        {"hidden", [&] { ZPD_Layer_SetVisible(handle, paintLayer, false); }, true},
        {"hidden again", [&] { ZPD_Layer_SetVisible(handle, paintLayer, false); }, false},
        {"moved up", [&] { ZPD_Layer_ChangeOrder(handle, paintLayer, 1); }, true},
        {"the background", [&] { ZPD_SetBackground(handle, "null", false, false); }, true},
        {"an image pasted", [&] { ZPD_LayerPaint_ImportImageData(handle, paintLayer, pixels, 4, 4, 0, 0); }, true},
        {"a plug-in's event",
         [&] {
             myeventinfo event;
             event.EventClass = EVENT_PLUGIN_EVENT;
             ZPD_RecordEvent(handle, &event);
         },
         true},
        {"the text layer deleted", [&] { ZPD_Layer_Delete(handle, textLayer, false); }, true},
        {"one step back", [&] { ASSERT_EQ(ZPD_UndoStroke(handle), 0); }, true},
        {"one step forward", [&] { ASSERT_EQ(ZPD_RedoStroke(handle), 0); }, true},
        {"nothing left to redo", [&] { ASSERT_EQ(ZPD_RedoStroke(handle), ZPD_ERR_NOTHING_TO_DO); }, false},
    };
    for (const Step& step : steps) {
        const int before = ZPD_GetChangeCount(handle);
        step.act();
        if (step.changes) {
            EXPECT_GT(ZPD_GetChangeCount(handle), before) << step.what;
        } else {
            EXPECT_EQ(ZPD_GetChangeCount(handle), before) << step.what;
        }
    }
    // undo all the way back: one each, and nothing once there is nothing left
    int stepsBack = 0;
    int before = ZPD_GetChangeCount(handle);
    while (ZPD_UndoStroke(handle) == 0) {
        ++stepsBack;
        EXPECT_EQ(ZPD_GetChangeCount(handle) - before, stepsBack);
    }
    EXPECT_GT(stepsBack, 5);
    before = ZPD_GetChangeCount(handle);
    ZPD_UndoStroke(handle);
    EXPECT_EQ(ZPD_GetChangeCount(handle), before);

    // a canvas opened again starts at 0
    Reopen();
    EXPECT_EQ(ZPD_GetChangeCount(handle), 0);
}
