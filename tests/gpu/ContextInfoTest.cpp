// The per-canvas registry of shared GL objects: records are seen only under their canvas, are
// released exactly once, and the most recent live canvas becomes current again.
#include "kestrum/kestrum_gl/ContextInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Releases are counted by address, file-wide because the callback receives nothing but the object.
// Reading an address that was never released inserts and returns 0.
std::map<void*, int> g_freed;
void CountingFree(void* object) { ++g_freed[object]; }

// Save files a record under the canvas that is current at that moment, so tests call
// SetCurrentContext first.
OBJECT_INFO_SAVE Record(GLOABL_OBJECT_ID id, void* object) {
    return OBJECT_INFO_SAVE{id, nullptr, object, CountingFree};
}

class ContextInfoTest : public ::testing::Test {
protected:
    // The registry outlives each test, so the counts start afresh here and tear-down frees both
    // canvases. That must happen while the fixture exists, since the records point at its members.
    void SetUp() override {
        g_freed.clear();
        info = CQVContextInfo::GetCQVContextInfo();
    }
    void TearDown() override {
        info->FreeAll(&canvasA);
        info->FreeAll(&canvasB);
    }
    CQVContextInfo* info = nullptr;
    int canvasA = 0, canvasB = 0;
    int obj1 = 0, obj2 = 0, obj3 = 0;
};

TEST_F(ContextInfoTest, SavingAnIdAgainReleasesTheOldObjectAndKeepsOneRecord) {
    info->SetCurrentContext(&canvasA);
    // Other tests in the process may have left records, so the count is compared with its starting
    // value and not with 1.
    const size_t before = info->GetRecordCount();
    info->Save(Record(OBJECT_MVP_MATRIX, &obj1));
    info->Save(Record(OBJECT_MVP_MATRIX, &obj2));
    EXPECT_EQ(info->GetRecordCount(), before + 1);
    EXPECT_EQ(g_freed[&obj1], 1);
    EXPECT_EQ(g_freed[&obj2], 0);
    EXPECT_EQ(info->GetObject(OBJECT_MVP_MATRIX), &obj2);
    info->FreeAll(&canvasA);
    EXPECT_EQ(g_freed[&obj2], 1);
    EXPECT_EQ(g_freed[&obj1], 1);  // exactly once
}

TEST_F(ContextInfoTest, LookupsSeeOnlyTheCurrentCanvasAndTheOlderOneReturns) {
    info->SetCurrentContext(&canvasA);
    info->Save(Record(OBJECT_UCOLOR_PROGRAM, &obj1));
    info->SetCurrentContext(&canvasB);
    // The same id is already saved under canvas A, yet it must not be found while B is current.
    EXPECT_EQ(info->GetObject(OBJECT_UCOLOR_PROGRAM), nullptr);
    info->Save(Record(OBJECT_UCOLOR_PROGRAM, &obj2));
    EXPECT_EQ(info->GetObject(OBJECT_UCOLOR_PROGRAM), &obj2);

    // FreeAll prints its warning to standard output, which is captured so that the text can be
    // checked.
    testing::internal::CaptureStdout();
    info->FreeAll(&canvasB);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_freed[&obj2], 1);
    EXPECT_EQ(g_freed[&obj1], 0);
    EXPECT_EQ(info->GetCurrentContext(), &canvasA);
    EXPECT_EQ(info->GetObject(OBJECT_UCOLOR_PROGRAM), &obj1);
    // The misspelt text is matched exactly as the registry prints it. It appears because canvas A
    // still has a record.
    EXPECT_NE(printed.find("waring! there is other object in CQVContextInfo."), std::string::npos);
}

TEST_F(ContextInfoTest, ClosingTheOlderCanvasLeavesTheNewerCurrentAndWarns) {
    // Records and the canvas of other tests run in this process, if any, stay as they are.
    const size_t foreign = info->GetRecordCount();
    void* const outer = info->GetCurrentContext();
    info->SetCurrentContext(&canvasA);
    info->Save(Record(OBJECT_DEFAULT_IMAGE_FILTER, &obj1));
    info->SetCurrentContext(&canvasB);
    info->Save(Record(OBJECT_DEFAULT_IMAGE_FILTER, &obj2));

    testing::internal::CaptureStdout();
    // Canvas A is not the current one here, so freeing it must neither touch B's record nor change
    // the current canvas.
    info->FreeAll(&canvasA);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_freed[&obj1], 1);
    EXPECT_EQ(g_freed[&obj2], 0);
    EXPECT_EQ(info->GetCurrentContext(), &canvasB);
    EXPECT_EQ(info->GetObject(OBJECT_DEFAULT_IMAGE_FILTER), &obj2);
    EXPECT_NE(printed.find("waring!"), std::string::npos);

    testing::internal::CaptureStdout();
    info->FreeAll(&canvasB);
    const std::string last = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_freed[&obj2], 1);
    // Closing the newer one as well leaves what was there before both; the warning only when
    // records of others remain.
    EXPECT_EQ(info->GetRecordCount(), foreign);
    // Both sides are truth values: the warning must appear exactly when records from outside this
    // test remain.
    EXPECT_EQ(last.find("waring!") != std::string::npos, foreign != 0) << last;
    EXPECT_EQ(info->GetCurrentContext(), outer);
}

TEST_F(ContextInfoTest, ObjectsSavedWithoutACanvasAreFoundOnlyWithoutOne) {
    // With another canvas current, the record would be saved under that canvas and the test would
    // prove nothing.
    if (info->GetCurrentContext() != nullptr) GTEST_SKIP() << "another canvas is alive in this process";
    info->Save(Record(OBJECT_SCREENVIEW_SIZE, &obj3));
    EXPECT_EQ(info->GetObject(OBJECT_SCREENVIEW_SIZE), &obj3);
    info->SetCurrentContext(&canvasA);
    EXPECT_EQ(info->GetObject(OBJECT_SCREENVIEW_SIZE), nullptr);
    info->FreeAll(&canvasA);
    EXPECT_EQ(info->GetObject(OBJECT_SCREENVIEW_SIZE), &obj3);
    // Tear-down frees only canvases A and B, so a record saved without a canvas has to be freed
    // here, by passing null.
    info->FreeAll(nullptr);
    EXPECT_EQ(g_freed[&obj3], 1);
}

TEST_F(ContextInfoTest, ValueSettersOverwriteInPlace) {
    info->SetCurrentContext(&canvasA);
    float m[16] = {};
    m[0] = 3.0f;
    // Index 2 stores the model-view-projection matrix and index 0, used further down, the
    // projection matrix. Index 3 is refused with -1 and stores nothing.
    ASSERT_EQ(QVSetShaderMatrix(2, m), 0);
    const float* first = static_cast<const float*>(info->GetObject(OBJECT_MVP_MATRIX));
    ASSERT_NE(first, nullptr);
    m[0] = 5.0f;
    QVSetShaderMatrix(2, m);
    // A pointer obtained earlier therefore stays usable and sees the new values after a later set.
    EXPECT_EQ(info->GetObject(OBJECT_MVP_MATRIX), first);  // the same array, new contents
    EXPECT_EQ(first[0], 5.0f);
    EXPECT_EQ(QVSetShaderMatrix(3, m), -1);
    EXPECT_EQ(info->GetObject(OBJECT_PROJECTION_MATRIX), nullptr);
    EXPECT_EQ(QVSetShaderMatrix(0, m), 0);
    EXPECT_NE(info->GetObject(OBJECT_PROJECTION_MATRIX), nullptr);

    QVSetViewWindowSize(800, 600);
    QVSetViewWindowSize(1024, 768);
    const int* size = static_cast<const int*>(info->GetObject(OBJECT_SCREENVIEW_SIZE));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size[0], 1024);
    EXPECT_EQ(size[1], 768);
}

}  // namespace
