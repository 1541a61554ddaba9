// A folder sync the drawing's file system refuses (EINVAL, EOPNOTSUPP: some network and FUSE mounts
// sync no folder) is let go, as SQLite's own layer lets it go: every stroke is written. A folder
// sync that fails (EIO) is a failed write: the store stops and says so, and what it confirmed
// before is kept.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "OpeningFixtures.h"
#include "TempDir.h"
#include "kestrum/files/DiskEvents.h"
#include "kestrum/kestrum.h"

using namespace opening_test;

namespace {

// Answers every folder sync with an error, as a file system gives it.
class FolderSyncAnswers : public kestrum_files::DiskEvents {
public:
    explicit FolderSyncAnswers(int error) : m_error(error) {}
    int SyncingFolder(int) override {
        ++asked;
        return m_error;
    }
    int asked = 0;

private:
    int m_error;
};

struct Case {
    const char* name;
    int error;
    bool written;  // every stroke written; otherwise the store stops and says so
};

const Case kCases[] = {
    {"RefusedWithEINVAL", EINVAL, true},
    {"RefusedWithEOPNOTSUPP", EOPNOTSUPP, true},
    {"FailingWithEIO", EIO, false},
};

const int kStrokes = 3;

class FolderSyncRefused : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(FolderSyncRefused, IsLetGoWhileAFailingOneStopsTheStoreAndIsSaid) {
    const Case& c = GetParam();
    pelorin_test::TempDir dir;
    const std::string path = dir.file("drawing.qvdb");
    MakeDrawing(path, 5);
    const size_t before = CellRows(path).size();
    FolderSyncAnswers answers(c.error);
    testing::internal::CaptureStderr();
    bool writable = true;
    kestrum_files::SetDiskEvents(&answers);
    {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
        int event = db.GetMaxEventIndex();
        for (int s = 100; s < 100 + kStrokes; ++s) {
            RecordStroke(db, event, s, 2, [s](int i) { return store_test::Cell(static_cast<unsigned char>(s + i)); });
            db.WaitFinfishSaving();
        }
        writable = db.Writable() && db.GetStoreError() == 0;
        kestrum_files::SetDiskEvents(nullptr);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GT(answers.asked, 0) << "no folder was synced";
    EXPECT_EQ(writable, c.written) << said;
    EXPECT_EQ(said.find("can no longer be written") != std::string::npos, !c.written) << said;
    EXPECT_EQ(store_test::RawDb(path).one("PRAGMA quick_check"), "ok");
    EXPECT_EQ(CellRows(path).size(), before + (c.written ? kStrokes * 2 : 0)) << said;
}

INSTANTIATE_TEST_SUITE_P(Answers, FolderSyncRefused, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
