// A document that opens and reads but can no longer be written (its file can no longer grow, as
// on a full disk: every write fails), one table of the ways it comes to be so: a failed cut of the
// history changes nothing and refuses the stroke; a write of the save thread that fails is told
// once, on the host's thread; a document its host takes as one that can no longer be written is
// refused alike, without telling the host. Every edit is then refused, the host told as often as
// it should be, and the file keeps what it held.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "FileSizeLimit.h"
#include "ImageFiles.h"

using namespace canvas_test;
using pelorin_test::FileBytes;
using store_test::RawDb;

namespace {

class UnwritableDocumentTest : public CanvasTest {
public:
    // (the table of cases below drives the fixture)
    using CanvasTest::Brush;
    using CanvasTest::canvas;
    using CanvasTest::Close;
    using CanvasTest::handle;
    using CanvasTest::path;
    using CanvasTest::PumpUntilIdle;
    using CanvasTest::RefreshAll;
    using CanvasTest::Shown;
    using CanvasTest::Stroke;

    // Two strokes of two colours on a closed document, open again with a brush, its writes done.
    void OpenDocumentOfTwoStrokes() {
        void* b = Brush();
        ASSERT_TRUE(PumpUntilIdle());
        Stroke(b, 0x0000FF, 20, 20, 200, 60);
        Stroke(b, 0x00FF00, 30, 200, 220, 120);
        Close();
        Open();
        brush = Brush();
        canvas()->GetDatabase()->WaitFinfishSaving();
    }

    // From now on no file of the process can grow: the document reads, and every write fails.
    void StopTheFileFromGrowing() {
        canvas()->GetDatabase()->WaitFinfishSaving();
        unwritten = FileBytes(path);
        full.reset(new FileSizeLimit);
    }

    int StoreFailedCalls() { return Calls().Count(ZPD_NOTIFY_STORE_FAILED, ZPD_STORE_WRITE_FAILED); }

    // Every kind of edit is refused and changes nothing that is shown; the host was told as often
    // as given.
    void ExpectEditsRefused(int told = 1) {
        const std::vector<unsigned char> before = Shown();
        const int layers = ZPD_Layer_GetCount(handle);
        void* b = Brush();
        EXPECT_EQ(Stroke(b, 0xFF00FF, 60, 10, 60, 240), ZPD_ERR_STORE_FAILED);
        EXPECT_EQ(ZPD_UndoStroke(handle), ZPD_ERR_STORE_FAILED);
        EXPECT_EQ(ZPD_RedoStroke(handle), ZPD_ERR_STORE_FAILED);
        EXPECT_EQ(ZPD_Layer_Add(handle, 1), ZPD_ERR_STORE_FAILED);
        EXPECT_EQ(ZPD_Layer_SetVisible(handle, ZPD_Layer_GetActive(handle), false), ZPD_ERR_STORE_FAILED);
        EXPECT_EQ(ZPD_SetBackground(handle, "null", false, false), ZPD_ERR_STORE_FAILED);
        const std::vector<unsigned char> red(64 * 64 * 4, 0xFF);
        EXPECT_EQ(ZPD_LayerPaint_ImportImageData(handle, ZPD_Layer_GetActive(handle), red.data(), 64, 64, 0, 0),
                  ZPD_ERR_STORE_FAILED);
        EXPECT_EQ(ZPD_Layer_Add_ImageData(handle, 1, red.data(), 64, 64, 0, 0), ZPD_ERR_STORE_FAILED);
        EXPECT_EQ(ZPD_Layer_GetCount(handle), layers);
        EXPECT_TRUE(Shown() == before);
        EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITE_FAILED);
        EXPECT_EQ(StoreFailedCalls(), told);
    }

    void* brush = nullptr;
    std::string unwritten;  // the file when it stopped growing
    std::unique_ptr<FileSizeLimit> full;
    std::vector<unsigned char> first, both;  // what is shown after the undo, and before it
};

// How a document comes to be one that can no longer be written, with what is checked on the way
// and once it is opened again from the file left (when it is); and how often its host was told.
struct HowItStops {
    const char* name;
    void (*stop)(UnwritableDocumentTest& t);
    int told;
    void (*reopened)(UnwritableDocumentTest& t);
};

void PrintTo(const HowItStops& how, std::ostream* out) { *out << how.name; }

const HowItStops kHowItStops[] = {
    {"AFailedCutOfTheHistoryChangesNothingAndRefusesTheStroke",
     [](UnwritableDocumentTest& t) {
         t.OpenDocumentOfTwoStrokes();
         EXPECT_EQ(ZPD_GetStoreState(t.handle), ZPD_STORE_WRITABLE);
         t.both = t.Shown();
         ASSERT_EQ(ZPD_UndoStroke(t.handle), 0);
         t.first = t.Shown();
         ASSERT_NE(t.first, t.both);
         const int cursor = t.canvas()->GetEventIndex(), stroke = t.canvas()->GetStrokeID();
         t.StopTheFileFromGrowing();
         // Painting after the undo must drop the redo branch, and the file refuses it.
         EXPECT_EQ(t.Stroke(t.brush, 0xFF00FF, 60, 10, 60, 240), ZPD_ERR_STORE_FAILED);
         EXPECT_EQ(t.canvas()->GetEventIndex(), cursor);
         EXPECT_EQ(t.canvas()->GetStrokeID(), stroke);
         EXPECT_EQ(t.canvas()->GetPaintingStatus(), PAINTING_STATUS_UNDOING);
         EXPECT_TRUE(t.Shown() == t.first);
         EXPECT_EQ(ZPD_GetStoreState(t.handle), ZPD_STORE_WRITE_FAILED);
         EXPECT_EQ(t.StoreFailedCalls(), 1);
     },
     1,
     // It still reads whole, where it was left.
     [](UnwritableDocumentTest& t) {
         EXPECT_TRUE(t.Shown() == t.first);
         EXPECT_EQ(ZPD_RedoStroke(t.handle), 0);
         EXPECT_TRUE(t.Shown() == t.both);
     }},
    {"AWriteOfTheSaveThreadThatFailsIsToldOnceAndStopsEditing",
     [](UnwritableDocumentTest& t) {
         t.OpenDocumentOfTwoStrokes();
         t.StopTheFileFromGrowing();
         // The stroke is taken: nothing has failed yet. Its rows fail on the save thread; the end
         // of the stroke, or at the latest the next frame, tells the host.
         EXPECT_GT(t.Stroke(t.brush, 0xFF00FF, 60, 10, 60, 240), 0);
         t.canvas()->GetDatabase()->WaitFinfishSaving();
         EXPECT_EQ(ZPD_GetStoreState(t.handle), ZPD_STORE_WRITE_FAILED);
         EXPECT_LE(t.StoreFailedCalls(), 1);
         ASSERT_TRUE(t.PumpUntilIdle());
         EXPECT_EQ(t.StoreFailedCalls(), 1);
         for (const HostCalls::Call& call : Calls().Snapshot()) {
             if (call.kind == ZPD_NOTIFY_STORE_FAILED) {
                 EXPECT_EQ(call.thread, std::this_thread::get_id());
             }
         }
     },
     1,
     // It opens again, whole, without the stroke that could not be written.
     [](UnwritableDocumentTest& t) {
         t.RefreshAll();
         t.Close();
         EXPECT_EQ(RawDb(t.path).one("PRAGMA integrity_check"), "ok");
     }},
    {"ADocumentItsHostTakesAsUnwritableRefusesEveryEditWithoutTellingTheHost",
     [](UnwritableDocumentTest& t) {
         // a document whose writes go on, as the host finds it when it opens it again
         void* b = t.Brush();
         ASSERT_TRUE(t.PumpUntilIdle());
         t.Stroke(b, 0x0000FF, 20, 20, 200, 60);
         t.canvas()->GetDatabase()->WaitFinfishSaving();
         t.unwritten = FileBytes(t.path);
         EXPECT_EQ(ZPD_RefuseWrites(t.handle), ZPD_OK);
     },
     0, nullptr},
};

class UnwritableDocument : public UnwritableDocumentTest, public ::testing::WithParamInterface<HowItStops> {};

}  // namespace

TEST_P(UnwritableDocument, RefusesEveryEditTellsTheHostAsOftenAsItShouldAndKeepsTheFile) {
    const HowItStops& how = GetParam();
    how.stop(*this);
    if (HasFatalFailure()) return;
    testing::internal::CaptureStderr();
    ExpectEditsRefused(how.told);
    ASSERT_TRUE(PumpUntilIdle());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(StoreFailedCalls(), how.told) << "told more often than the host should be";

    // Nothing was written: the file is the one left.
    full.reset();
    Close();
    EXPECT_TRUE(FileBytes(path) == unwritten);
    if (how.reopened != nullptr) {
        Open();
        how.reopened(*this);
    }
}

INSTANTIATE_TEST_SUITE_P(HowItStops, UnwritableDocument, ::testing::ValuesIn(kHowItStops),
                         [](const ::testing::TestParamInfo<HowItStops>& info) { return std::string(info.param.name); });
