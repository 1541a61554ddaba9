// A drawing the opener may not write, opened in place. A damaged one is left as it was (its bytes,
// its mode, nothing beside it) and opened from a working copy in the opener's caches folder,
// which is what is written, as another user's damaged drawing is; a sound one is refused as
// before, the file left as it was. Run as an ordinary user, whom permissions bind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EnvSetting.h"
#include "OpeningFixtures.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/kestrum.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

struct ReadOnlyCase {
    const char* name;
    bool damaged;       // a trigger the store never makes: only a copy without it is opened
    mode_t fileMode;    // the opener's own drawing, with these permissions
    mode_t folderMode;  // in a folder of the opener's own, with these
    enum { OpenedPrivately, Refused } outcome;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"ADamagedOneOfTheOpenersMadeReadOnly", true, 0444, 0755, ReadOnlyCase::OpenedPrivately},
    {"ADamagedOneInAFolderTheOpenerMayNotWrite", true, 0644, 0555, ReadOnlyCase::OpenedPrivately},
    {"ASoundOneMadeReadOnly", false, 0444, 0755, ReadOnlyCase::Refused},
};

class ReadOnlyDrawing : public testing::TestWithParam<ReadOnlyCase> {};

}  // namespace

TEST_P(ReadOnlyDrawing, IsLeftAsItWasADamagedOneOpenedFromAPrivateCopyASoundOneRefused) {
    const ReadOnlyCase& c = GetParam();
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string folder = dir.file("mine"), path = folder + "/drawing.qvdb";
    const std::string state = dir.file("state"), caches = dir.file("cache");
    for (const std::string& made : {folder, state, caches}) {
        fs::create_directory(made);
        pelorin_test::GiveToUnprivilegedUser(made);
    }
    chmod(state.c_str(), 0700);
    chmod(caches.c_str(), 0700);
    MakeDrawing(path);
    if (c.damaged) {
        ASSERT_TRUE(RawDb(path).exec(kForeignTrigger));
    }
    pelorin_test::GiveToUnprivilegedUser(path);
    ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const std::string before = FileBytes(path);
    const std::vector<std::string> rows = CellRows(path);
    struct stat was {};
    ASSERT_EQ(stat(path.c_str(), &was), 0);
    const pelorin_test::EnvSetting stateHome("XDG_STATE_HOME", state.c_str()), cache("XDG_CACHE_HOME", caches.c_str());

    std::string privateCopy, said;
    pelorin_test::RunAsUnprivilegedUser([&] {
        testing::internal::CaptureStderr();
        CDatabase db(path.c_str(), 8000);
        said = testing::internal::GetCapturedStderr();
        if (c.outcome == ReadOnlyCase::Refused) {
            EXPECT_FALSE(db.IsOpen()) << said;
            return;
        }
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError() << "\n" << said;
        EXPECT_NE(db.GetOpeningDamage() & ZPD_DAMAGE_FOREIGN_OBJECTS, 0);
        EXPECT_NE(db.GetOpeningDamage() & ZPD_DAMAGE_PRIVATE_COPY, 0) << said;
        privateCopy = db.GetCheckFindings().privateCopy;
        EXPECT_TRUE(db.GetCheckFindings().keptAside.empty()) << db.GetCheckFindings().keptAside;
        EXPECT_NE(said.find(privateCopy), std::string::npos) << said;
        // What is painted goes to the copy.
        const std::vector<unsigned char> cell = store_test::Cell(99);
        db.SaveCellInfo(const_cast<unsigned char*>(cell.data()), 30, 30, 500, 1);
        db.WaitFinfishSaving();
        EXPECT_TRUE(db.Writable());
    });
    chmod(folder.c_str(), 0755);

    // The file is as it was, its permissions too, and nothing is beside it.
    struct stat now {};
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_mode & 07777, c.fileMode);
    EXPECT_TRUE(FileBytes(path) == before) << "the drawing was written";
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(folder)) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"drawing.qvdb"}) << said;
    if (c.outcome == ReadOnlyCase::Refused) return;
    // The working copy is the opener's alone, and holds the drawing and what was painted.
    ASSERT_EQ(privateCopy.rfind(caches + "/pelorin/opened-copies/", 0), 0u) << privateCopy;
    ASSERT_EQ(stat(privateCopy.c_str(), &now), 0);
    EXPECT_EQ(now.st_uid, pelorin_test::UnprivilegedUser());
    EXPECT_EQ(now.st_mode & 077, 0u);
    std::vector<std::string> copied = CellRows(privateCopy);
    ASSERT_EQ(copied.size(), rows.size() + 1);
    copied.pop_back();
    EXPECT_EQ(copied, rows);
}

INSTANTIATE_TEST_SUITE_P(Holding, ReadOnlyDrawing, testing::ValuesIn(kReadOnlyCases),
                         [](const testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });
