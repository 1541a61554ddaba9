// Where the history stands is kept in the document: a document left after an undo, closed or
// killed, opens again showing what was shown, with the undone steps there to redo; painting on
// from there drops them as it always did. Documents without a stored position open at the end
// of their log.
#include <filesystem>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "kestrum/TextLayer.h"

using namespace canvas_test;

namespace {

class HistoryPositionTest : public CanvasTest {
protected:
    // Strokes A and B, a text layer with its text, a new paint layer and stroke C on it; then
    // undo back over C, the new layer and the text. The pictures after B, after the text and
    // after C.
    void PaintAndUndo() {
        void* b = Brush();
        ASSERT_TRUE(PumpUntilIdle());
        Stroke(b, 0x0000FF, 20, 20, 200, 60);
        Stroke(b, 0x00FF00, 30, 200, 220, 120);
        afterB = Shown();
        const int text = ZPD_Layer_Add2(handle, 1, TEXT_LAYER);
        ASSERT_GE(text, 0);
        ZPD_LayerText_SetFont(handle, text, GetTextLayerFallbackFont().c_str(), 40, 0);
        ZPD_LayerText_SetText(handle, text, "first");
        ZPD_LayerText_SetText(handle, text, "second");
        ZPD_Layer_Add(handle, 2);
        Stroke(b, 0xFF0000, 10, 128, 240, 140);
        afterC = Shown();
        for (int i = 0; i < 3; ++i) ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        ASSERT_TRUE(PumpUntilIdle());
        afterText = Shown();
        ASSERT_NE(afterText, afterC);
        ASSERT_EQ(ZPD_Layer_GetCount(handle), 2);
        cursor = canvas()->GetEventIndex();
    }

    std::vector<unsigned char> afterB, afterText, afterC;
    int cursor = 0;
};

}  // namespace

TEST_F(HistoryPositionTest, AKilledOrClosedDocumentOpensWhereItsHistoryStoodWithTheUndoneStepsToRedo) {
    PaintAndUndo();
    // What a process killed here leaves on the disk: the file as it stands, not closed.
    const std::string killed = dir.file("killed.qvdb");
    std::filesystem::copy_file(path, killed);
    const std::string closed = path;
    Close();
    for (const std::string& document : {killed, closed}) {
        SCOPED_TRACE(document);
        path = document;
        Open();
        EXPECT_EQ(canvas()->GetEventIndex(), cursor);
        EXPECT_FALSE(canvas()->IsRecording());
        EXPECT_EQ(ZPD_Layer_GetCount(handle), 2);
        char text[64] = {};
        ZPD_LayerText_GetText(handle, ZPD_Layer_GetIDWithOrder(handle, 1), text, sizeof text - 1);
        EXPECT_STREQ(text, "first");
        EXPECT_TRUE(Shown() == afterText);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        EXPECT_EQ(ZPD_Layer_GetCount(handle), 3);
        EXPECT_TRUE(Shown() == afterC);
        // Back where it was, and closed there again.
        for (int i = 0; i < 3; ++i) ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        Close();
    }

    // Painting on from there drops the undone steps, as it does in the same session, and the
    // document opens at the end of its log again.
    path = closed;
    Open();
    void* b = Brush();
    ASSERT_EQ(ZPD_Layer_SetActive(handle, 1), 0);  // the text layer was active
    Stroke(b, 0xFF00FF, 60, 10, 60, 240);
    const std::vector<unsigned char> painted = Shown();
    Reopen();
    EXPECT_TRUE(canvas()->IsRecording());
    EXPECT_EQ(canvas()->GetEventIndex(), canvas()->GetMaxEventIndex());
    EXPECT_TRUE(Shown() == painted);
    EXPECT_EQ(ZPD_RedoStroke(handle), -1);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(Shown() == afterText);
}

TEST_F(HistoryPositionTest, AStoredPositionTheLogNoLongerEndsAtIsLeftAlone) {
    PaintAndUndo();
    Close();
    // A reader that knows nothing of the position painted on: its log ends elsewhere now.
    store_test::RawDb(path).exec(
        "INSERT INTO EventDataInfo(EventIndex, Time, EventClass, StrokeID, FileName, Para1, Para2, Para3, Para4, "
        "Para5, Para6, Para7, Para8, Para9, FileNameFrom) SELECT MAX(EventIndex) + 1, 0, 36, 0, '', 1, 1, 0, 0, 0, 0, "
        "0, 0, 0, '' FROM EventDataInfo");
    Open();
    EXPECT_TRUE(canvas()->IsRecording());
    EXPECT_EQ(canvas()->GetEventIndex(), canvas()->GetMaxEventIndex());
    // As such documents always opened: the layer rows as they were written, the newest text.
    EXPECT_EQ(ZPD_Layer_GetCount(handle), 2);
    char text[64] = {};
    ZPD_LayerText_GetText(handle, ZPD_Layer_GetIDWithOrder(handle, 1), text, sizeof text - 1);
    EXPECT_STREQ(text, "second");
}

TEST_F(HistoryPositionTest, ASavedCopyHoldsWhatWasShownAndStandsAtItsEnd) {
    PaintAndUndo();
    const std::string copy = dir.file("saved.qvdb");
    ASSERT_EQ(ZPD_SaveCopyTo(handle, copy.c_str()), ZPD_COPY_OK);
    Close();
    EXPECT_EQ(store_test::RawDb(copy).one("SELECT count(*) FROM sqlite_master WHERE name = 'HistoryPosition'"), "0");
    path = copy;
    Open();
    EXPECT_TRUE(canvas()->IsRecording());
    EXPECT_TRUE(Shown() == afterText);
    EXPECT_EQ(ZPD_RedoStroke(handle), -1);
}

TEST_F(HistoryPositionTest, EveryPlaceAnUndoOrRedoLeavesOpensThereAgain) {
    // Actions of many kinds, with the events a step passes over between them: brush changes (the
    // first of them among the document's first events, which undo never takes back), the ends of
    // strokes, an import's, a clear's.
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    ZPD_SetBrushParam(handle, b, 0, 0.5f);
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    ZPD_SetBrushParam(handle, b, 0, 0.7f);
    Stroke(b, 0x00FF00, 30, 200, 220, 120);
    const int second = ZPD_Layer_Add(handle, 1);
    Stroke(b, 0xFF0000, 10, 128, 240, 140);
    ASSERT_EQ(ZPD_Layer_SetVisible(handle, 1, false), 0);
    ASSERT_EQ(ZPD_Layer_SetAlpha(handle, second, 100, true), 0);
    const std::vector<unsigned char> red(16 * 16 * 4, 0xFF);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, second, red.data(), 16, 16, 40, 40), 0);
    ASSERT_EQ(ZPD_Layer_Clear(handle, second), 0);
    ZPD_SetBrushParam(handle, b, 0, 0.3f);
    Stroke(b, 0xFF00FF, 60, 10, 60, 240);

    // Down to the first step and up again, closing and opening the document after each.
    for (auto step : {&ZPD_UndoStroke, &ZPD_RedoStroke}) {
        int steps = 0;
        while (step(handle) == 0) {
            ++steps;
            const int cursor = canvas()->GetEventIndex();
            Reopen();
            ASSERT_EQ(canvas()->GetEventIndex(), cursor) << "after " << steps << " steps";
            ASSERT_EQ(ZPD_GetDocumentDamage(handle), 0);
        }
        EXPECT_GE(steps, 8);
    }
    EXPECT_EQ(canvas()->GetEventIndex(), canvas()->GetMaxEventIndex());
}
