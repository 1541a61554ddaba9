// A document that opens and reads but can no longer be written (its file can no longer grow, as
// on a full disk: every write fails): a failed cut of the history changes nothing and refuses the
// stroke, the host is told once, every edit is refused, and the file keeps what it held. A
// document its host takes as one that can no longer be written is refused alike, without telling
// the host.
#include <memory>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "FileSizeLimit.h"
#include "ImageFiles.h"

using namespace canvas_test;
using pelorin_test::FileBytes;
using store_test::RawDb;

namespace {

class UnwritableDocumentTest : public CanvasTest {
protected:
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
};

}  // namespace

TEST_F(UnwritableDocumentTest, AFailedCutOfTheHistoryChangesNothingAndRefusesTheStroke) {
    OpenDocumentOfTwoStrokes();
    EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITABLE);
    const std::vector<unsigned char> both = Shown();
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    const std::vector<unsigned char> first = Shown();
    ASSERT_NE(first, both);
    const int cursor = canvas()->GetEventIndex(), stroke = canvas()->GetStrokeID();
    StopTheFileFromGrowing();

    // Painting after the undo must drop the redo branch, and the file refuses it.
    EXPECT_EQ(Stroke(brush, 0xFF00FF, 60, 10, 60, 240), ZPD_ERR_STORE_FAILED);
    EXPECT_EQ(canvas()->GetEventIndex(), cursor);
    EXPECT_EQ(canvas()->GetStrokeID(), stroke);
    EXPECT_EQ(canvas()->GetPaintingStatus(), PAINTING_STATUS_UNDOING);
    EXPECT_TRUE(Shown() == first);
    EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITE_FAILED);
    EXPECT_EQ(StoreFailedCalls(), 1);
    ExpectEditsRefused();

    // Nothing was written: the file is the one left, and it still reads whole, where it was left.
    full.reset();
    Close();
    EXPECT_TRUE(FileBytes(path) == unwritten);
    Open();
    EXPECT_TRUE(Shown() == first);
    EXPECT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_TRUE(Shown() == both);
}

TEST_F(UnwritableDocumentTest, AWriteOfTheSaveThreadThatFailsIsToldOnceAndStopsEditing) {
    OpenDocumentOfTwoStrokes();
    StopTheFileFromGrowing();
    // The stroke is taken: nothing has failed yet. Its rows fail on the save thread; the end of
    // the stroke, or at the latest the next frame, tells the host.
    EXPECT_GT(Stroke(brush, 0xFF00FF, 60, 10, 60, 240), 0);
    canvas()->GetDatabase()->WaitFinfishSaving();
    EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITE_FAILED);
    EXPECT_LE(StoreFailedCalls(), 1);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(StoreFailedCalls(), 1);
    for (const HostCalls::Call& call : Calls().Snapshot()) {
        if (call.kind == ZPD_NOTIFY_STORE_FAILED) {
            EXPECT_EQ(call.thread, std::this_thread::get_id());
        }
    }
    ExpectEditsRefused();

    full.reset();
    Close();
    EXPECT_TRUE(FileBytes(path) == unwritten);
    // It opens again, whole, without the stroke that could not be written.
    Open();
    RefreshAll();
    Close();
    EXPECT_EQ(RawDb(path).one("PRAGMA integrity_check"), "ok");
}

TEST_F(UnwritableDocumentTest, ADocumentItsHostTakesAsUnwritableRefusesEveryEditWithoutTellingTheHost) {
    // a document whose writes go on, as the host finds it when it opens it again
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    canvas()->GetDatabase()->WaitFinfishSaving();
    const std::string before = FileBytes(path);
    EXPECT_EQ(ZPD_RefuseWrites(handle), ZPD_OK);
    testing::internal::CaptureStderr();
    ExpectEditsRefused(0);
    ASSERT_TRUE(PumpUntilIdle());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(StoreFailedCalls(), 0) << "the host knows";
    Close();
    EXPECT_TRUE(FileBytes(path) == before);
}
