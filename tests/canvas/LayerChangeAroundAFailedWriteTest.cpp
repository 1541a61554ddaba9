// A change of a layer (added, deleted, reordered, given another opacity, moved) made around a
// write that fails (no file of the process may grow, as on a full disk): before it (inside a stroke
// whose rows then fail), during it (its own write fails), just after it (the save thread's write
// failed after the canvas took the change and before the change was written) and well after it
// (the canvas knows). Whatever the canvas shows is in the file or in a copy saved afterwards, and
// ZPD_GetUnrecordedEdits counts what the file lacks; a change the canvas refuses is not shown. A
// change made while a stroke is painted ends the stroke first.
#include <chrono>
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

// A layer change on layer a (the bottom one, inactive; b is above it, active): the export's result,
// 0 or more when the canvas took it.
struct LayerChange {
    const char* name;
    int (*make)(CanvasHandle handle, int a);
};

const LayerChange kChanges[] = {
    {"Add", [](CanvasHandle handle, int) { return ZPD_Layer_Add(handle, 2); }},
    {"Delete", [](CanvasHandle handle, int a) { return ZPD_Layer_Delete(handle, a, false); }},
    {"Reorder", [](CanvasHandle handle, int a) { return ZPD_Layer_ChangeOrder(handle, a, 1); }},
    {"Opacity", [](CanvasHandle handle, int a) { return ZPD_Layer_SetAlpha(handle, a, 100, true); }},
    {"Move", [](CanvasHandle handle, int a) { return ZPD_Layer_SetOffset(handle, a, 40, 24); }},
};

// When the change is made, against the write that fails.
enum class Moment { Before, During, JustAfter, WellAfter };
const Moment kMoments[] = {Moment::Before, Moment::During, Moment::JustAfter, Moment::WellAfter};
const char* const kMomentNames[] = {"Before", "During", "JustAfter", "WellAfter"};

struct Case {
    LayerChange change;
    Moment moment;
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const LayerChange& change : kChanges)
        for (Moment moment : kMoments) cases.push_back({change, moment});
    return cases;
}

class LayerChangeAroundAFailedWriteTest : public CopyShowsTheCanvasTest, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override {
        // (the hooks reach the gate, which goes with the test)
        if (handle != nullptr) {
            canvas()->GetDatabase()->SetDirectWriteHook({});
            canvas()->GetDatabase()->SetSaveThreadHooks({});
        }
        gate.Open();
        CopyShowsTheCanvasTest::TearDown();
    }

    // A red stroke on the bottom layer, a blue one crossing it on the layer above, all in the file.
    void PaintTwoLayers() {
        brush = Brush();
        ASSERT_TRUE(PumpUntilIdle());
        a = ZPD_Layer_GetIDWithOrder(handle, 0);
        Stroke(brush, 0x0000FF, 20, 40, 230, 120);
        ASSERT_GE(ZPD_Layer_Add(handle, 1), 0);
        b = ZPD_Layer_GetIDWithOrder(handle, 1);
        ASSERT_EQ(ZPD_Layer_GetActive(handle), b);
        Stroke(brush, 0xFF0000, 120, 10, 140, 240);
        ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    }
    // Every point of a stroke on layer b, the stroke not yet ended.
    void PaintAStrokeNotEnded() {
        ZPD_BeginOneStroke(handle);
        for (int i = 0; i < 8; ++i)
            ZPD_StrokeTo(handle, brush, 0x00FF00, 30 + 25 * i, 200, 0.5f, i == 0 ? 5.1f : 0.02f);
        ZPD_StrokeTo(handle, brush, 0x00FF00, 230, 200, 0.5f, -1.0f);
    }
    CDatabase* db() { return canvas()->GetDatabase(); }

    void* brush = nullptr;
    int a = 0, b = 0;
    Gate gate;
};

}  // namespace

TEST_P(LayerChangeAroundAFailedWriteTest, WhatIsShownIsInTheFileOrACopyAndCountedOrItWasRefused) {
    const Case& c = GetParam();
    PaintTwoLayers();
    const std::vector<ShownLayer> before = ShownLayers(handle);
    int result = 0;
    int unrecorded = 0;  // the edits the file lacks afterwards: the failed stroke's, the change's
    testing::internal::CaptureStderr();
    switch (c.moment) {
    case Moment::Before: {
        // The stroke's rows are in the save thread's open transaction. The change, made while the
        // stroke is painted, ends it first; the save thread holds the stroke's last rows, and the
        // change's write joins the transaction before they are written, or, for a change that
        // waits for the stroke to be written first, the disk is full from that wait on.
        PaintAStrokeNotEnded();
        ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
        std::unique_ptr<FileSizeLimit> full;
        const auto fill = [this, &full] {
            if (full == nullptr) full.reset(new FileSizeLimit);
            gate.Open();
        };
        db()->SetSaveThreadHooks({[this] { gate.Wait(); }, fill});
        result = c.change.make(handle, a);
        fill();
        ZPD_EndOneStroke(handle);
        ZPD_WaitForWrites(handle);
        db()->SetSaveThreadHooks({});
        unrecorded = 2;
        break;
    }
    case Moment::During: {
        FileSizeLimit full;
        result = c.change.make(handle, a);
        ZPD_WaitForWrites(handle);
        unrecorded = 1;
        break;
    }
    case Moment::JustAfter: {
        // A stroke is taken by the save thread, held there; the canvas takes the change, and just
        // before it is written (or before the canvas waits for the save thread while it makes the
        // change) the stroke's write fails.
        db()->SetSaveThreadHooks({[this] { gate.Wait(); }, [this] { gate.Open(); }});
        Stroke(brush, 0x00FF00, 30, 200, 230, 200);
        FileSizeLimit full;
        db()->SetDirectWriteHook([this] {
            gate.Open();
            store_test::WaitFor([this] { return !db()->Writable(); });
        });
        result = c.change.make(handle, a);
        db()->SetDirectWriteHook({});
        gate.Open();
        ZPD_WaitForWrites(handle);
        db()->SetSaveThreadHooks({});
        unrecorded = 2;
        break;
    }
    case Moment::WellAfter: {
        {
            FileSizeLimit full;
            Stroke(brush, 0x00FF00, 30, 200, 230, 200);
            ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITE_FAILED);
        }
        result = c.change.make(handle, a);
        unrecorded = 1;
        break;
    }
    }
    testing::internal::GetCapturedStderr();

    ASSERT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITE_FAILED);
    if (c.moment == Moment::WellAfter) {
        EXPECT_EQ(result, ZPD_ERR_STORE_FAILED);
        EXPECT_EQ(ShownLayers(handle), before) << "a refused change is shown";
    } else {
        EXPECT_GE(result, 0) << "the canvas refused the change";
        EXPECT_NE(ShownLayers(handle), before) << "the change is not shown";
    }
    EXPECT_EQ(ZPD_GetUnrecordedEdits(handle), unrecorded);
    // The copy's history holds every event the canvas recorded, the change's among them, so that
    // its replay shows what its picture shows.
    const int newest = canvas()->GetMaxEventIndex();
    ExpectACopyShowsWhatIsShown();
    store_test::RawDb raw(path, store_test::OnDisk{});
    EXPECT_EQ(raw.one("SELECT count(*) || ' ' || max(EventIndex) FROM EventDataInfo"),
              std::to_string(newest) + " " + std::to_string(newest))
        << "the copy's history lacks events of what it shows";
}

INSTANTIATE_TEST_SUITE_P(ChangesAndMoments, LayerChangeAroundAFailedWriteTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.change.name) + kMomentNames[int(info.param.moment)];
                         });
