// A drawing its store left in the middle of a write, moved or copied with its journal (as a file
// manager moves or copies a file and what stands beside it) to another folder before it is opened
// again, opens there whole, with every cell it held before the write that was cut. One removed,
// with a new drawing made at its name, leaves the new drawing empty and sound: the crash's journal
// beside an empty drawing goes, as SQLite removes it, and is never played into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OpeningFixtures.h"
#include "TempDir.h"
#include "kestrum/kestrum.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

struct Case {
    const char* name;
    // Moves or copies the drawing at from, with what stands beside it, to to.
    std::function<void(const std::string& from, const std::string& to)> carry;
    bool copied;
};

const Case kCases[] = {
    {"MovedWithItsJournal",
     [](const std::string& from, const std::string& to) {
         fs::rename(from, to);
         fs::rename(from + "-journal", to + "-journal");
     },
     false},
    {"CopiedWithItsJournal",
     [](const std::string& from, const std::string& to) {
         fs::copy_file(from, to);
         fs::copy_file(from + "-journal", to + "-journal");
     },
     true},
};

class CrashedDrawingCarried : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(CrashedDrawingCarried, OpensWholeWhereItIsCarried) {
    TempDir dir;
    const std::string path = dir.file("drawing.qvdb"), there = dir.file("elsewhere/drawing.qvdb");
    fs::create_directory(dir.file("elsewhere"));
    MakeDrawing(path);
    const std::vector<std::string> rows = CellRows(path);
    ASSERT_TRUE(LeaveStoreJournal(path));
    GetParam().carry(path, there);
    {
        CDatabase db(there.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
        EXPECT_EQ(db.GetOpeningDamage(), 0);
    }
    EXPECT_FALSE(fs::exists(there + "-journal"));
    EXPECT_EQ(CellRows(there), rows);
    // A copy leaves the drawing where it was as it was, and it opens whole too.
    if (GetParam().copied) {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
        EXPECT_EQ(db.GetOpeningDamage(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, CrashedDrawingCarried, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CrashedDrawingRemoved, ANewDrawingMadeAtItsNameIsEmptyAndSoundAndTheJournalGoes) {
    TempDir dir;
    const std::string path = dir.file("drawing.qvdb");
    MakeDrawing(path);
    ASSERT_TRUE(LeaveStoreJournal(path));
    fs::remove(path);
    {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
        EXPECT_EQ(db.GetOpeningDamage(), 0);
    }
    EXPECT_FALSE(fs::exists(path + "-journal"));
    EXPECT_TRUE(CellRows(path).empty());
    EXPECT_EQ(store_test::RawDb(path).one("PRAGMA integrity_check"), "ok");
}
