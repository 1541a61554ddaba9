// A drawing is written by one store at a time: a second open of the same file in place, by
// another store of this process or of another process, is refused with its reason before anything
// is written, and the first store's file keeps every row it wrote; once the first is closed, the
// drawing opens again.
#include <gtest/gtest.h>

#include <string>

#include "SelfAsChild.h"
#include "StoreTestUtil.h"
#include "TempDir.h"
#include "kestrum/store/Database.h"

using pelorin_test::TempDir;
using store_test::RawDb;

namespace {

constexpr const char* kSecondStoreVariable = "PELORIN_TEST_SECOND_STORE";

// The child's job: opens the drawing at path, writes a cell of stroke 99 when it opened, and says
// "opened" or why it did not.
void OpenInAnotherProcess(const char* path) {
    CDatabase db(path, 8000);
    if (db.IsOpen()) {
        const std::vector<unsigned char> cell = store_test::Cell(9);
        db.SaveCellInfo(const_cast<unsigned char*>(cell.data()), 0, 0, 99, 1);
        db.WaitFinfishSaving();
    }
    std::printf("\n%s\n", db.IsOpen() ? "opened" : db.GetOpenError().c_str());
    std::fflush(stdout);
}

class ChildJobs : public ::testing::Environment {
public:
    void SetUp() override { pelorin_test::RunJobWhenChild(kSecondStoreVariable, OpenInAnotherProcess); }
};
const ::testing::Environment* const s_jobs = ::testing::AddGlobalTestEnvironment(new ChildJobs);

// A store with a layer and four cells of stroke 1 written.
void Paint(CDatabase& db) {
    qv_layer_info row = {1, 0, 1.0, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0};
    db.UpdateOrCreateLayer(&row);
    const std::vector<unsigned char> cell = store_test::Cell(3);
    for (int x = 0; x < 4; ++x) db.SaveCellInfo(const_cast<unsigned char*>(cell.data()), x, 0, 1, 1);
    db.WaitFinfishSaving();
}

class OneStoreADrawingTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string path = dir.file("d.qvdb");
};

}  // namespace

TEST_F(OneStoreADrawingTest, ASecondStoreOfThisProcessIsRefusedAndTheFirstWritesOn) {
    CDatabase first(path.c_str(), 8000);
    ASSERT_TRUE(first.IsOpen()) << first.GetOpenError();
    Paint(first);
    {
        testing::internal::CaptureStderr();
        CDatabase second(path.c_str(), 8000);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(second.IsOpen());
        EXPECT_NE(second.GetOpenError().find("open in another program"), std::string::npos) << second.GetOpenError();
    }
    const std::vector<unsigned char> cell = store_test::Cell(4);
    first.SaveCellInfo(const_cast<unsigned char*>(cell.data()), 0, 1, 2, 1);
    first.WaitFinfishSaving();
    EXPECT_TRUE(first.Writable());
    EXPECT_EQ(RawDb(path, store_test::OnDisk{}).one("SELECT count(*) FROM StrokesDataInfo"), "5");
}

TEST_F(OneStoreADrawingTest, AStoreOfAnotherProcessIsRefusedBeforeItWritesAndTheFileIsIntact) {
    {
        CDatabase first(path.c_str(), 8000);
        ASSERT_TRUE(first.IsOpen()) << first.GetOpenError();
        Paint(first);
        const std::string said = pelorin_test::LastLineOfChildJob(kSecondStoreVariable, path);
        EXPECT_NE(said.find("open in another program"), std::string::npos) << said;
        EXPECT_TRUE(first.Writable());
        EXPECT_EQ(RawDb(path, store_test::OnDisk{}).one("SELECT count(*) FROM StrokesDataInfo WHERE StrokeID = 99"),
                  "0");
        EXPECT_EQ(RawDb(path, store_test::OnDisk{}).one("SELECT count(*) FROM StrokesDataInfo"), "4");
    }
    // Closed, the drawing is any store's again.
    EXPECT_EQ(pelorin_test::LastLineOfChildJob(kSecondStoreVariable, path), "opened");
}
