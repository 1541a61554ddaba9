// A save over a drawing left by a crash, or by another program of its owner's in the middle of a
// log: what stood beside the file it replaces at the names of its journal, log and log memory was
// that file's, and goes with it. The saved drawing opens with every stroke saved, by the library
// and by SQLite itself, with nothing played into it; where the copy cannot take the file's place,
// the file keeps what stood beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    // Leaves the drawing at path as a crash or a program of its owner's leaves it; the names beside
    // it that it leaves something at.
    std::function<std::vector<std::string>(const std::string& path)> leave;
};

const Case kCases[] = {
    {"ItsStoresCrashJournal",
     [](const std::string& p) {
         EXPECT_TRUE(LeaveStoreJournal(p));
         return std::vector<std::string>{p + "-journal"};
     }},
    {"AnotherProgramsJournal",
     [](const std::string& p) {
         LeaveHotJournal(p);
         return std::vector<std::string>{p + "-journal"};
     }},
    {"AnotherProgramsLog",
     [](const std::string& p) {
         EXPECT_TRUE(RawDb(p).exec("PRAGMA journal_mode = WAL"));
         LeaveLog(p);
         return std::vector<std::string>{p + "-wal", p + "-shm"};
     }},
};

class SaveOverACrashedDrawing : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(SaveOverACrashedDrawing, TakesWhatStoodBesideItAwayWithTheFileItReplaces) {
    TempDir dir;
    const std::string target = dir.file("drawing.qvdb"), work = dir.file("work.qvdb");
    MakeDrawing(target);
    const std::vector<std::string> beside = GetParam().leave(target);
    for (const std::string& name : beside) ASSERT_TRUE(fs::exists(name)) << name;
    MakeDrawing(work, 7);
    {
        CDatabase db(work.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
        const std::vector<unsigned char> cell = store_test::Cell(0x5a);
        db.SaveCellInfo(const_cast<unsigned char*>(cell.data()), 40, 40, 700, 1);
        db.WaitFinfishSaving();
        ASSERT_EQ(db.CopyTo(target.c_str()), ZPD_COPY_OK) << CDatabase::LastCopyError();
    }
    const std::vector<std::string> saved = CellRows(work);
    for (const std::string& name : beside)
        EXPECT_FALSE(fs::exists(name)) << name << " is still beside the saved drawing";
    // SQLite itself finds nothing to play: the drawing as saved.
    EXPECT_EQ(RawDb(target).one("PRAGMA quick_check"), "ok");
    EXPECT_EQ(CellRows(target), saved);
    CDatabase opened(target.c_str(), 8000);
    ASSERT_TRUE(opened.IsOpen()) << opened.GetOpenError();
    EXPECT_EQ(opened.GetOpeningDamage(), 0);
}

TEST_P(SaveOverACrashedDrawing, ThatCannotTakeTheFilesPlaceLeavesWhatStoodBesideIt) {
    TempDir dir;
    // A folder at the target's name refuses the copy; what stands at its side names stays there.
    const std::string target = dir.file("drawing.qvdb"), other = dir.file("other.qvdb"), work = dir.file("work.qvdb");
    MakeDrawing(other);
    const std::vector<std::string> left = GetParam().leave(other);
    fs::create_directory(target);
    for (const std::string& name : left) fs::rename(name, target + name.substr(other.size()));
    std::vector<std::string> before;
    for (const std::string& name : left) before.push_back(FileBytes(target + name.substr(other.size())));
    MakeDrawing(work, 3);
    CDatabase db(work.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
    EXPECT_EQ(db.CopyTo(target.c_str()), ZPD_COPY_REPLACE_FAILED);
    for (size_t i = 0; i < left.size(); ++i)
        EXPECT_TRUE(FileBytes(target + left[i].substr(other.size())) == before[i]) << left[i];
}

INSTANTIATE_TEST_SUITE_P(Left, SaveOverACrashedDrawing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
