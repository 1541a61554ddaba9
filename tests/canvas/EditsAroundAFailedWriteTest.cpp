// Edits of the host met by a write that fails (no file of the process may grow, or grow by more
// than a few pages, as on a full disk), one table of cases: each edit at each moment of the
// failure. The edits: a stroke, an undo, a redo, a stroke during which a layer is added, hidden or
// faded, an image layer added, a layer copied; and the changes of a layer alone (added, deleted,
// reordered, given another opacity, moved). The moments: before the edit (the canvas knows); while
// the rows of the stroke before it are still being written (the failure comes as the edit waits
// for them or makes its first direct write, or once it is done); in the edit's own rows, with no
// room at all or with room for a layer's row alone; and, for a change of a layer, inside a stroke
// whose rows then fail (the change ends the stroke first).
//
// Whatever the canvas shows afterwards is in a copy saved then (or the edit was refused and
// nothing of it is shown); the file shows it too when ZPD_GetUnrecordedEdits says it lacks nothing,
// and that count is at least the strokes it lacks. An edit recorded whole with a layer of its own
// (an image layer, a layer's copy) that the file lacks leaves no layer in it. A change of a layer
// is counted exactly, and the copy's history holds its event.
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CopyShowsTheCanvas.h"
#include "FileSizeLimit.h"
#include "SaveThreadGate.h"

using namespace canvas_test;

namespace {

// When the write fails, against the edit.
enum class Moment {
    Before,                         // a stroke whose write failed, known to the canvas
    WhileTheStrokeBeforeIsWritten,  // the stroke before is held by the save thread, and fails
    InItsOwnRows,                   // no file may grow from the edit (halfway through a stroke) on
    InItsOwnRowsWithRoomForARow,    // the file may grow by a few pages from the edit on
    InTheStrokeItEnds,              // a change of a layer, made in a stroke whose last rows fail
};
const char* const kMomentNames[] = {"FailedBefore", "FailingWhileTheStrokeBeforeIsWritten", "FailingInItsOwnRows",
                                    "FailingInItsOwnRowsWithRoomForARow", "FailingInTheStrokeItEnds"};

// The room a file has from the edit on, at InItsOwnRowsWithRoomForARow: a layer's row, not a
// picture's cells.
const unsigned long long kRoomForARow = 2 * 4096;
// The picture an image layer is added with: noise, which no encoding makes smaller.
const int kPictureSide = 192;

class EditsAroundAFailedWriteTest;

// What an edit is, and what is asked of it.
enum class Kind {
    Edit,         // an edit of any kind: the file lacks no more strokes than are counted
    LayerChange,  // a change of a layer alone: counted exactly, its event in the copy's history
};

struct EditCase {
    const char* name;
    Kind kind;
    // Makes the edit; with fill, the disk fills as it is made (halfway through a stroke). The
    // export's result (the begin's, for a stroke).
    int (*make)(EditsAroundAFailedWriteTest& t, bool fill);
    // Or, for a change of a layer, the change of layer a (the bottom one, inactive; b is above
    // it, active), the disk filled first with fill.
    int (*change)(CanvasHandle handle, int a);
    // Whether the stroke painted last is taken back first (a redo has something to redo).
    bool undoTheLast;
    // Whether it is recorded whole with a layer of its own: when the file lacks it, the file has
    // no more layers than before it.
    bool addsALayerWithItsRows;
};

struct Case {
    EditCase edit;
    Moment moment;
};

namespace fs = std::filesystem;

class EditsAroundAFailedWriteTest : public CopyShowsTheCanvasTest, public ::testing::WithParamInterface<Case> {
public:
    using CanvasTest::handle;

    void TearDown() override {
        // (the hooks reach the gate, which goes with the test)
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
    // the file; with undoTheLast, the blue one taken back (and that written) as well.
    void PaintTwoLayers(bool undoTheLast) {
        brush = Brush();
        ASSERT_TRUE(PumpUntilIdle());
        a = ZPD_Layer_GetIDWithOrder(handle, 0);
        Stroke(brush, 0x0000FF, 20, 40, 230, 120);
        ASSERT_GE(ZPD_Layer_Add(handle, 1), 0);
        b = ZPD_Layer_GetIDWithOrder(handle, 1);
        ASSERT_EQ(ZPD_Layer_GetActive(handle), b);
        Stroke(brush, 0xFF0000, 120, 10, 140, 240);
        if (undoTheLast) {
            ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        }
        ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    }
    // Every point of a green stroke on layer b, the stroke not yet ended.
    void PaintAStrokeNotEnded() {
        ZPD_BeginOneStroke(handle);
        for (int i = 0; i < 8; ++i)
            ZPD_StrokeTo(handle, brush, 0x00FF00, 30 + 25 * i, 200, 0.5f, i == 0 ? 5.1f : 0.02f);
        ZPD_StrokeTo(handle, brush, 0x00FF00, 230, 200, 0.5f, -1.0f);
    }

    // From now on no file of the process grows (or, with room, grows by more than kRoomForARow):
    // the next write fails.
    void Fill() {
        if (limit != nullptr) return;
        limit.reset(room ? new FileSizeLimit(true, fs::file_size(path) + kRoomForARow) : new FileSizeLimit);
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
    // with fill, the disk fills. The begin's result.
    int GreenStroke(int (*middle)(CanvasHandle, int), bool fill) {
        const int begun = ZPD_BeginOneStroke(handle);
        const int points = 12;
        for (int i = 0; i < points; ++i) {
            if (i == points / 2) {
                if (middle != nullptr) middle(handle, a);
                if (fill) Fill();
            }
            ZPD_StrokeTo(handle, brush, 0x00FF00, 30 + 200 * i / (points - 1), 200 - 150 * i / (points - 1), 0.5f,
                         i == 0 ? 5.1f : 0.02f);
        }
        ZPD_StrokeTo(handle, brush, 0x00FF00, 230, 50, 0.5f, -1.0f);
        ZPD_EndOneStroke(handle);
        return begun;
    }
    // An edit made on its own, the disk filled first with fill.
    template <class Make>
    int FilledFirst(bool fill, Make make) {
        if (fill) Fill();
        return make();
    }
    // A picture of noise.
    static std::vector<unsigned char> Noise() {
        std::vector<unsigned char> rgba(size_t(kPictureSide) * kPictureSide * 4);
        std::mt19937 random(77);
        for (unsigned char& byte : rgba) byte = static_cast<unsigned char>(random());
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0xFF;
        return rgba;
    }

    // The whole strokes (a begin with its end) of the drawing at p.
    static std::vector<std::string> WholeStrokes(const std::string& p) {
        store_test::RawDb raw(p, store_test::OnDisk{});
        return raw.rows(
            "SELECT b.StrokeID FROM EventDataInfo b WHERE b.EventClass = 10 AND EXISTS (SELECT 1 FROM "
            "EventDataInfo e WHERE e.EventClass = 11 AND e.StrokeID = b.StrokeID) ORDER BY 1");
    }
    // The layers the drawing at p holds, not deleted.
    static std::vector<std::string> FileLayers(const std::string& p) {
        return store_test::RawDb(p, store_test::OnDisk{})
            .rows("SELECT layerID FROM Layer WHERE bDelete = 0 ORDER BY 1");
    }

    // The failure of the moment, made ready before the edit (Before: made already).
    void FailAtTheMoment(Moment moment) {
        switch (moment) {
        case Moment::Before:
            Fill();
            Stroke(brush, 0xFF00FF, 10, 10, 240, 240);
            ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITE_FAILED);
            break;
        case Moment::WhileTheStrokeBeforeIsWritten:
            // A magenta stroke is taken by the save thread and held there; its write fails as soon
            // as the edit waits for the writes or makes a direct write of its own, or else once
            // the edit is done and the host waits.
            db()->SetSaveThreadHooks({[this] { gate.Wait(); }, [this] { FailTheHeldRows(); }});
            Stroke(brush, 0xFF00FF, 10, 10, 240, 240);
            db()->SetDirectWriteHook([this] { FailTheHeldRows(); });
            break;
        case Moment::InItsOwnRows:
        case Moment::InItsOwnRowsWithRoomForARow:
            room = moment == Moment::InItsOwnRowsWithRoomForARow;
            break;
        case Moment::InTheStrokeItEnds:
            // The stroke's rows are in the save thread's open transaction. The change, made while
            // the stroke is painted, ends it first; the save thread holds the stroke's last rows,
            // and the change's write joins the transaction before they are written, or, for a
            // change that waits for the stroke to be written first, the disk is full from that
            // wait on.
            PaintAStrokeNotEnded();
            ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
            db()->SetSaveThreadHooks({[this] { gate.Wait(); }, [this] { FailTheHeldRows(); }});
            break;
        }
    }
    // Makes the edit at the moment; its result.
    int MakeEdit(const Case& c) {
        const bool inItsOwnRows = c.moment == Moment::InItsOwnRows || c.moment == Moment::InItsOwnRowsWithRoomForARow;
        const int result = c.edit.change != nullptr
                               ? FilledFirst(inItsOwnRows, [&] { return c.edit.change(handle, a); })
                               : c.edit.make(*this, inItsOwnRows);
        if (c.moment == Moment::InTheStrokeItEnds) {
            FailTheHeldRows();
            ZPD_EndOneStroke(handle);
        }
        ZPD_WaitForWrites(handle);
        db()->SetDirectWriteHook({});
        db()->SetSaveThreadHooks({});
        gate.Open();
        ZPD_WaitForWrites(handle);
        return result;
    }

    void* brush = nullptr;
    int a = 0, b = 0;
    Gate gate;
    std::unique_ptr<FileSizeLimit> limit;
    bool room = false;
    bool failed = false;
};

const EditCase kEdits[] = {
    {"Stroke", Kind::Edit, [](EditsAroundAFailedWriteTest& t, bool fill) { return t.GreenStroke(nullptr, fill); },
     nullptr, false, false},
    {"Undo", Kind::Edit,
     [](EditsAroundAFailedWriteTest& t, bool fill) {
         return t.FilledFirst(fill, [&t] { return ZPD_UndoStroke(t.handle); });
     },
     nullptr, false, false},
    {"Redo", Kind::Edit,
     [](EditsAroundAFailedWriteTest& t, bool fill) {
         return t.FilledFirst(fill, [&t] { return ZPD_RedoStroke(t.handle); });
     },
     nullptr, true, false},
    {"StrokeAddingALayer", Kind::Edit,
     [](EditsAroundAFailedWriteTest& t, bool fill) {
         return t.GreenStroke([](CanvasHandle h, int) { return ZPD_Layer_Add(h, 2); }, fill);
     },
     nullptr, false, false},
    {"StrokeHidingALayer", Kind::Edit,
     [](EditsAroundAFailedWriteTest& t, bool fill) {
         return t.GreenStroke([](CanvasHandle h, int layer) { return ZPD_Layer_SetVisible(h, layer, false); }, fill);
     },
     nullptr, false, false},
    {"StrokeFadingALayer", Kind::Edit,
     [](EditsAroundAFailedWriteTest& t, bool fill) {
         return t.GreenStroke([](CanvasHandle h, int layer) { return ZPD_Layer_SetAlpha(h, layer, 90, true); }, fill);
     },
     nullptr, false, false},
    {"ImageLayerAdded", Kind::Edit,
     [](EditsAroundAFailedWriteTest& t, bool fill) {
         const std::vector<unsigned char> rgba = EditsAroundAFailedWriteTest::Noise();
         return t.FilledFirst(fill, [&] {
             return ZPD_Layer_Add_ImageData(t.handle, 2, rgba.data(), kPictureSide, kPictureSide, 40, 30);
         });
     },
     nullptr, false, true},
    {"LayerCopied", Kind::Edit,
     [](EditsAroundAFailedWriteTest& t, bool fill) {
         return t.FilledFirst(fill, [&t] { return ZPD_Layer_Copy(t.handle, t.a); });
     },
     nullptr, false, true},
    {"LayerAdded", Kind::LayerChange, nullptr, [](CanvasHandle h, int) { return ZPD_Layer_Add(h, 2); }, false, false},
    {"LayerDeleted", Kind::LayerChange, nullptr, [](CanvasHandle h, int a) { return ZPD_Layer_Delete(h, a, false); },
     false, false},
    {"LayerReordered", Kind::LayerChange, nullptr, [](CanvasHandle h, int a) { return ZPD_Layer_ChangeOrder(h, a, 1); },
     false, false},
    {"LayerFaded", Kind::LayerChange, nullptr,
     [](CanvasHandle h, int a) { return ZPD_Layer_SetAlpha(h, a, 100, true); }, false, false},
    {"LayerMoved", Kind::LayerChange, nullptr, [](CanvasHandle h, int a) { return ZPD_Layer_SetOffset(h, a, 40, 24); },
     false, false},
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const EditCase& edit : kEdits) {
        std::vector<Moment> moments = {Moment::Before, Moment::WhileTheStrokeBeforeIsWritten, Moment::InItsOwnRows};
        if (edit.kind == Kind::LayerChange) moments.push_back(Moment::InTheStrokeItEnds);
        if (edit.addsALayerWithItsRows) moments.push_back(Moment::InItsOwnRowsWithRoomForARow);
        for (Moment moment : moments) cases.push_back({edit, moment});
    }
    return cases;
}

// The edits a change of a layer leaves the file lacking, at each moment: the stroke that failed
// before it (refusing it), its own, or both (the stroke held before it, or the one it ended).
int LayerChangeUnrecorded(Moment moment) { return moment == Moment::Before || moment == Moment::InItsOwnRows ? 1 : 2; }

}  // namespace

TEST_P(EditsAroundAFailedWriteTest, WhatIsShownIsInTheFileOrACopyAndCountedOrItWasRefused) {
    const Case& c = GetParam();
    PaintTwoLayers(c.edit.undoTheLast);
    testing::internal::CaptureStderr();
    FailAtTheMoment(c.moment);
    if (HasFatalFailure()) {
        testing::internal::GetCapturedStderr();
        return;
    }
    const std::vector<ShownLayer> layersBefore = ShownLayers(handle);
    const std::vector<unsigned char> pictureBefore = Shown();
    const std::vector<std::string> fileLayersBefore = FileLayers(path);
    ASSERT_FALSE(failed) << "the held rows failed before the edit";

    const int result = MakeEdit(c);
    testing::internal::GetCapturedStderr();
    limit.reset();

    if (c.moment == Moment::Before) {
        EXPECT_EQ(result, ZPD_ERR_STORE_FAILED) << "an edit after the failure was known is accepted";
    }
    if (c.moment == Moment::Before || result == ZPD_ERR_STORE_FAILED) {
        EXPECT_EQ(ShownLayers(handle), layersBefore) << "a refused edit is shown";
        EXPECT_TRUE(Shown() == pictureBefore) << "a refused edit is shown";
    }
    const int unrecorded = ZPD_GetUnrecordedEdits(handle);
    if (c.edit.kind == Kind::LayerChange) {
        ASSERT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITE_FAILED);
        if (c.moment != Moment::Before) {
            EXPECT_GE(result, 0) << "the canvas refused the change";
            EXPECT_NE(ShownLayers(handle), layersBefore) << "the change is not shown";
        }
        EXPECT_EQ(unrecorded, LayerChangeUnrecorded(c.moment));
    }
    const std::vector<ShownLayer> layers = ShownLayers(handle);
    const std::vector<unsigned char> picture = Shown();
    const std::string file = path;
    const int newest = canvas()->GetMaxEventIndex();
    ExpectACopyShowsWhatIsShown();
    if (c.edit.kind == Kind::LayerChange) {
        // The copy's history holds every event the canvas recorded, the change's among them, so
        // that its replay shows what its picture shows.
        store_test::RawDb raw(path, store_test::OnDisk{});
        EXPECT_EQ(raw.one("SELECT count(*) || ' ' || max(EventIndex) FROM EventDataInfo"),
                  std::to_string(newest) + " " + std::to_string(newest))
            << "the copy's history lacks events of what it shows";
    }

    // The file lacks no more strokes than are counted; and when nothing is counted, it shows all.
    std::vector<std::string> inTheFile = WholeStrokes(file);
    std::sort(inTheFile.begin(), inTheFile.end());
    int lacked = 0;
    for (const std::string& stroke : WholeStrokes(path))
        lacked += std::binary_search(inTheFile.begin(), inTheFile.end(), stroke) ? 0 : 1;
    EXPECT_GE(unrecorded, lacked) << "the file lacks strokes that are not counted";
    // An edit recorded whole with its layer, which the file lacks, left no layer in the file.
    if (c.edit.addsALayerWithItsRows && lacked > 0) {
        EXPECT_EQ(FileLayers(file), fileLayersBefore) << "the file holds a layer of an edit it lacks";
    }
    if (unrecorded == 0) {
        Close();
        path = file;
        Open();
        EXPECT_EQ(ShownLayers(handle), layers) << "nothing is counted, yet the file's layers are not those shown";
        EXPECT_TRUE(Shown() == picture) << "nothing is counted, yet the file shows another picture";
    }
}

INSTANTIATE_TEST_SUITE_P(EditsAndMoments, EditsAroundAFailedWriteTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.edit.name) + kMomentNames[int(info.param.moment)];
                         });
