// Edits of the host (a stroke, an undo, a redo, a stroke during which a layer is added, hidden or
// faded, an image layer added, a layer copied) met by a write that fails (no file of the process may grow, as on a full
// disk) at each point: before the edit (the canvas knows), while the rows of the stroke before it are still being
// written (the failure comes as the edit waits for them or makes its first direct write, or once
// it is done), and in the edit's own rows. What the canvas shows afterwards is in a copy saved then
// (or the edit was refused and nothing of it is shown), the file shows it too when
// ZPD_GetUnrecordedEdits says it lacks nothing, and that count is at least the strokes it lacks.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CopyShowsTheCanvas.h"
#include "FileSizeLimit.h"
#include "SaveThreadGate.h"

using namespace canvas_test;

namespace {

enum class Edit {
    Stroke,
    Undo,
    Redo,
    StrokeAddingALayer,
    StrokeHidingALayer,
    StrokeFadingALayer,
    ImageLayerAdded,
    LayerCopied
};
const char* const kEditNames[] = {
    "Stroke",          "Undo",       "Redo", "StrokeAddingALayer", "StrokeHidingALayer", "StrokeFadingALayer",
    "ImageLayerAdded", "LayerCopied"};

// When the write fails, against the edit.
enum class Failure { Before, WhileTheStrokeBeforeIsWritten, InItsOwnRows };
const char* const kFailureNames[] = {"FailedBefore", "FailingWhileTheStrokeBeforeIsWritten", "FailingInItsOwnRows"};

struct Case {
    Edit edit;
    Failure failure;
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (int e = 0; e <= int(Edit::LayerCopied); ++e)
        for (int f = 0; f <= int(Failure::InItsOwnRows); ++f) cases.push_back({Edit(e), Failure(f)});
    return cases;
}

class EditsAroundAFailedWriteTest : public CopyShowsTheCanvasTest, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override {
        if (handle != nullptr) {
            db()->SetDirectWriteHook({});
            db()->SetSaveThreadHooks({});
        }
        gate.Open();
        limit.reset();
        CopyShowsTheCanvasTest::TearDown();
    }
    CDatabase* db() { return canvas()->GetDatabase(); }

    // A red stroke on the bottom layer a, a blue one crossing it on layer b above (active), all in
    // the file; for a redo, the blue one taken back (and that written) as well.
    void PaintTwoLayers(bool undoTheLast) {
        brush = Brush();
        ASSERT_TRUE(PumpUntilIdle());
        a = ZPD_Layer_GetIDWithOrder(handle, 0);
        Stroke(brush, 0x0000FF, 20, 40, 230, 120);
        ASSERT_GE(ZPD_Layer_Add(handle, 1), 0);
        b = ZPD_Layer_GetIDWithOrder(handle, 1);
        Stroke(brush, 0xFF0000, 120, 10, 140, 240);
        if (undoTheLast) {
            ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        }
        ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    }

    // From now on no file of the process grows: the next write fails.
    void Fill() {
        if (limit == nullptr) limit.reset(new FileSizeLimit);
    }
    // The write of the rows held at the gate fails now, and the store knows it.
    void FailTheHeldRows() {
        if (failed) return;
        failed = true;
        Fill();
        gate.Open();
        store_test::WaitFor([this] { return !db()->Writable(); });
    }

    // A stroke of a green line on the active layer; halfway through, `middle` (a layer change) and,
    // with fillHalfway, the disk fills. The begin's result.
    int GreenStroke(int (*middle)(CanvasHandle, int), bool fillHalfway) {
        const int begun = ZPD_BeginOneStroke(handle);
        const int points = 12;
        for (int i = 0; i < points; ++i) {
            if (i == points / 2) {
                if (middle != nullptr) middle(handle, a);
                if (fillHalfway) Fill();
            }
            ZPD_StrokeTo(handle, brush, 0x00FF00, 30 + 200 * i / (points - 1), 200 - 150 * i / (points - 1), 0.5f,
                         i == 0 ? 5.1f : 0.02f);
        }
        ZPD_StrokeTo(handle, brush, 0x00FF00, 230, 50, 0.5f, -1.0f);
        ZPD_EndOneStroke(handle);
        return begun;
    }

    // The edit of the case; its result (the begin's, for a stroke).
    int MakeEdit(Edit edit, bool fillHalfway) {
        switch (edit) {
        case Edit::Stroke:
            return GreenStroke(nullptr, fillHalfway);
        case Edit::Undo:
            if (fillHalfway) Fill();
            return ZPD_UndoStroke(handle);
        case Edit::Redo:
            if (fillHalfway) Fill();
            return ZPD_RedoStroke(handle);
        case Edit::StrokeAddingALayer:
            return GreenStroke([](CanvasHandle h, int) { return ZPD_Layer_Add(h, 2); }, fillHalfway);
        case Edit::StrokeHidingALayer:
            return GreenStroke([](CanvasHandle h, int layer) { return ZPD_Layer_SetVisible(h, layer, false); },
                               fillHalfway);
        case Edit::StrokeFadingALayer:
            return GreenStroke([](CanvasHandle h, int layer) { return ZPD_Layer_SetAlpha(h, layer, 90, true); },
                               fillHalfway);
        case Edit::ImageLayerAdded: {
            if (fillHalfway) Fill();
            const std::vector<unsigned char> rgba(32 * 32 * 4, 0xC0);
            return ZPD_Layer_Add_ImageData(handle, 2, rgba.data(), 32, 32, 150, 60);
        }
        case Edit::LayerCopied:
            if (fillHalfway) Fill();
            return ZPD_Layer_Copy(handle, a);
        }
        return -1;
    }

    // The whole strokes (a begin with its end) of the drawing at p.
    static std::vector<std::string> WholeStrokes(const std::string& p) {
        store_test::RawDb raw(p);
        return raw.rows(
            "SELECT b.StrokeID FROM EventDataInfo b WHERE b.EventClass = 10 AND EXISTS (SELECT 1 FROM "
            "EventDataInfo e WHERE e.EventClass = 11 AND e.StrokeID = b.StrokeID) ORDER BY 1");
    }

    void* brush = nullptr;
    int a = 0, b = 0;
    Gate gate;
    std::unique_ptr<FileSizeLimit> limit;
    bool failed = false;
};

}  // namespace

TEST_P(EditsAroundAFailedWriteTest, WhatIsShownIsInACopyOrWasRefusedAndTheFileLacksOnlyWhatIsCounted) {
    const Case& c = GetParam();
    PaintTwoLayers(c.edit == Edit::Redo);
    testing::internal::CaptureStderr();
    switch (c.failure) {
    case Failure::Before: {
        // A stroke whose write fails, known to the canvas before the edit.
        Fill();
        Stroke(brush, 0xFF00FF, 10, 10, 240, 240);
        ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITE_FAILED);
        break;
    }
    case Failure::WhileTheStrokeBeforeIsWritten: {
        // A magenta stroke is taken by the save thread and held there; its write fails as soon as
        // the edit waits for the writes or makes a direct write of its own, or else once the edit
        // is done and the host waits.
        db()->SetSaveThreadHooks({[this] { gate.Wait(); }, [this] { FailTheHeldRows(); }});
        Stroke(brush, 0xFF00FF, 10, 10, 240, 240);
        db()->SetDirectWriteHook([this] { FailTheHeldRows(); });
        break;
    }
    case Failure::InItsOwnRows:
        break;
    }
    const std::vector<ShownLayer> layersBefore = ShownLayers(handle);
    const std::vector<unsigned char> pictureBefore = Shown();
    ASSERT_FALSE(failed) << "the held rows failed before the edit";

    const int result = MakeEdit(c.edit, c.failure == Failure::InItsOwnRows);
    ZPD_WaitForWrites(handle);
    db()->SetDirectWriteHook({});
    db()->SetSaveThreadHooks({});
    gate.Open();
    ZPD_WaitForWrites(handle);
    testing::internal::GetCapturedStderr();
    limit.reset();

    if (c.failure == Failure::Before) {
        EXPECT_EQ(result, ZPD_ERR_STORE_FAILED) << "an edit after the failure was known is accepted";
        EXPECT_EQ(ShownLayers(handle), layersBefore) << "a refused edit is shown";
        EXPECT_TRUE(Shown() == pictureBefore) << "a refused edit is shown";
    }
    if (result == ZPD_ERR_STORE_FAILED) {
        EXPECT_EQ(ShownLayers(handle), layersBefore) << "a refused edit is shown";
        EXPECT_TRUE(Shown() == pictureBefore) << "a refused edit is shown";
    }
    const int unrecorded = ZPD_GetUnrecordedEdits(handle);
    const std::vector<ShownLayer> layers = ShownLayers(handle);
    const std::vector<unsigned char> picture = Shown();
    const std::string file = path;
    ExpectACopyShowsWhatIsShown();

    // The file lacks no more strokes than are counted; and when nothing is counted, it shows all.
    std::vector<std::string> inTheFile = WholeStrokes(file);
    std::sort(inTheFile.begin(), inTheFile.end());
    int lacked = 0;
    for (const std::string& stroke : WholeStrokes(path))
        lacked += std::binary_search(inTheFile.begin(), inTheFile.end(), stroke) ? 0 : 1;
    EXPECT_GE(unrecorded, lacked) << "the file lacks strokes that are not counted";
    if (unrecorded == 0) {
        Close();
        path = file;
        Open();
        EXPECT_EQ(ShownLayers(handle), layers) << "nothing is counted, yet the file's layers are not those shown";
        EXPECT_TRUE(Shown() == picture) << "nothing is counted, yet the file shows another picture";
    }
}

INSTANTIATE_TEST_SUITE_P(EditsAndFailures, EditsAroundAFailedWriteTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(kEditNames[int(info.param.edit)]) +
                                    kFailureNames[int(info.param.failure)];
                         });
