// The removal of what a killed save left (its private folder beside the target) by the next save
// to the target, where another user can get in its way: in a folder everyone may write and in one
// with the sticky bit, with root and with an ordinary user saving. A folder of the saver's that
// the other user renamed to a private folder's name keeps what it holds while the true leftover
// goes. The other user acts at the leftover's name before the next save, once that save has found
// the leftover, and once it has emptied it: it moves the leftover aside, and puts a link, a file of
// its own, a folder of its own (empty or holding a file) or a folder of the saver's (renamed from
// beside it) in its place. Every save succeeds, no file of the saver's or of the other user loses
// a byte, and where the other user cannot rename the saver's entries (the sticky folder) the
// leftover is gone after the save.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EnvSetting.h"
#include "KilledSave.h"
#include "SaveAttackScene.h"
#include "TempDir.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"

using namespace save_attack;
using canvas_test::KillSavesAt;

namespace {

const char kSaversBytes[] = "the saver's own bytes";

// A folder of the saver's beside the target (mode 0700), holding a file of the saver's when
// `file` is not empty.
fs::path MakeSaversFolder(const AttackedFolder& scene, const std::string& name, const std::string& file) {
    const fs::path folder = scene.Shared() / name;
    scene.AsSaver([&] {
        ::mkdir(folder.c_str(), 0700);
        if (!file.empty()) std::ofstream(folder / file) << kSaversBytes;
    });
    return folder;
}

// The private folders saves to target left beside it.
std::vector<fs::path> LeftBy(const fs::path& target) {
    return PrivateFolders(target.parent_path(), target.filename().string());
}

struct Setting {
    const char* name;
    mode_t folderMode;
    bool rootSaves;
};

const Setting kSettings[] = {
    {"a sticky folder, root saving", 01777, true},
    {"a sticky folder, a user saving", 01777, false},
    {"an open folder, root saving", 0777, true},
    {"an open folder, a user saving", 0777, false},
};

canvas_test::Saver SaverOf(const AttackedFolder& scene) { return {scene.Saver(), scene.SaversGroup()}; }

}  // namespace

TEST(DocumentCopyLeftover, AFolderOfTheSaversRenamedToAPrivateFoldersNameKeepsItsFilesWhileATrueLeftoverGoes) {
    if (!pelorin_test::RunsAsRoot()) GTEST_SKIP() << "acting as another user needs a root test process";
    for (const bool rootSaves : {true, false}) {
        SCOPED_TRACE(rootSaves ? "root saving" : "a user saving");
        AttackedFolder scene(0777, rootSaves);
        const fs::path target = scene.Target();
        ASSERT_TRUE(KillSavesAt(CDatabase::CopyStep::Written, SaverOf(scene), (scene.Home() / "killed.qvdb").string(),
                                {target.string()}));
        const std::vector<fs::path> leftover = LeftBy(target);
        ASSERT_EQ(leftover.size(), 1u);
        // The saver's folders: one holding a file of its own, one holding a file named as a
        // save's copy is; the other user gives them names of private folders of saves to target.
        const struct {
            fs::path folder;
            const char* file;
            fs::path renamed;
        } renamed[] = {
            {MakeSaversFolder(scene, "keep", "precious.txt"), "precious.txt",
             scene.Shared() / ".drawing.qvdb.0123456789abcdef.save"},
            {MakeSaversFolder(scene, "backup", "copy.qvdb"), "copy.qvdb",
             scene.Shared() / ".drawing.qvdb.fedcba9876543210.save"},
        };
        for (const auto& r : renamed) {
            bool moved = false;
            scene.Other().Do([&] { moved = ::rename(r.folder.c_str(), r.renamed.c_str()) == 0; });
            ASSERT_TRUE(moved);
        }
        SaversDocument document(scene);
        std::string why;
        ASSERT_EQ(document.Save(&why), ZPD_COPY_OK) << why;
        EXPECT_FALSE(fs::exists(leftover[0])) << "the leftover of the killed save stayed";
        for (const auto& r : renamed) EXPECT_EQ(FileBytes(r.renamed / r.file), kSaversBytes) << r.renamed;
        scene.ExpectTheTargetIsTheSaversCopy(0644);
    }
}

TEST(DocumentCopyLeftover, AnotherUserActingAtTheLeftoversNameAtEachStepOfItsRemovalTakesNothingFromAnyone) {
    if (!pelorin_test::RunsAsRoot()) GTEST_SKIP() << "acting as another user needs a root test process";
    enum class Act { Planted, OwnFolderHoldingAFile, SaversFolderHoldingAFile, SaversEmptyFolder };
    const struct {
        const char* name;
        Act act;
        Attack attack;  // what the other user does first
    } kActs[] = {
        {"the leftover moved aside", Act::Planted, Attack::MovedAside},
        {"a link to the other user's file", Act::Planted, Attack::Link},
        {"a file of the other user's own", Act::Planted, Attack::OwnFile},
        {"an empty folder of the other user's", Act::Planted, Attack::Folder},
        {"a folder of the other user's holding a file", Act::OwnFolderHoldingAFile, Attack::Folder},
        {"a folder of the saver's holding a file", Act::SaversFolderHoldingAFile, Attack::MovedAside},
        {"an empty folder of the saver's", Act::SaversEmptyFolder, Attack::MovedAside},
    };
    // When: before the next save, or after a step of the removal (the hook's).
    const struct {
        const char* name;
        bool beforeTheSave;
        CDatabase::CopyStep step;
    } kMoments[] = {
        {"before the next save", true, CDatabase::CopyStep::Made},
        {"once the leftover is found", false, CDatabase::CopyStep::LeftoverFound},
        {"once the leftover is emptied", false, CDatabase::CopyStep::LeftoverEmptied},
    };
    for (const Setting& setting : kSettings) {
        SCOPED_TRACE(setting.name);
        const bool sticky = (setting.folderMode & S_ISVTX) != 0;
        AttackedFolder scene(setting.folderMode, setting.rootSaves);
        // One target for each act at each moment, and a killed save's leftover beside each.
        std::vector<std::string> targets;
        for (size_t i = 0; i < std::size(kMoments) * std::size(kActs); ++i)
            targets.push_back((scene.Shared() / ("drawing-" + std::to_string(i) + ".qvdb")).string());
        ASSERT_TRUE(KillSavesAt(CDatabase::CopyStep::Written, SaverOf(scene), (scene.Home() / "killed.qvdb").string(),
                                targets));
        SaversDocument document(scene);
        size_t next = 0;
        for (const auto& moment : kMoments) {
            for (const auto& act : kActs) {
                SCOPED_TRACE(std::string(act.name) + " " + moment.name);
                const fs::path target = targets[next++];
                const std::vector<fs::path> left = LeftBy(target);
                ASSERT_EQ(left.size(), 1u);
                const fs::path leftover = left[0];
                const fs::path kept = MakeSaversFolder(scene, target.stem().string() + "-keep", "precious.txt");
                const fs::path empty = MakeSaversFolder(scene, target.stem().string() + "-empty", "");
                const fs::path othersFolderFile = leftover / "file";
                const auto attack = [&] {
                    scene.Other().Do([&] {
                        std::vector<fs::path> aside;
                        Plant(act.attack, leftover, scene.Bait(), &aside);
                        switch (act.act) {
                        case Act::Planted:
                            break;
                        case Act::OwnFolderHoldingAFile:
                            MakeOwnFile(othersFolderFile);
                            break;
                        case Act::SaversFolderHoldingAFile:
                            (void)::rename(kept.c_str(), leftover.c_str());
                            break;
                        case Act::SaversEmptyFolder:
                            (void)::rename(empty.c_str(), leftover.c_str());
                            break;
                        }
                    });
                };
                bool attacked = false;
                if (moment.beforeTheSave) {
                    attack();
                    attacked = true;
                }
                std::string why;
                const int status = document.Save(&why, target, [&](const CDatabase::CopyStepInfo& info) {
                    if (moment.beforeTheSave || info.step != moment.step || attacked) return;
                    EXPECT_EQ(info.privateFolder, leftover.string());
                    attack();
                    attacked = true;
                });
                EXPECT_TRUE(attacked) << "the save never came to the moment";
                EXPECT_EQ(status, ZPD_COPY_OK) << why;
                scene.ExpectTheTargetIsTheSaversCopy(0644, target);
                // The saver's file, wherever the other user put its folder.
                const fs::path precious = fs::exists(kept) ? kept / "precious.txt" : leftover / "precious.txt";
                EXPECT_EQ(FileBytes(precious), kSaversBytes);
                if (act.act == Act::OwnFolderHoldingAFile && !sticky) {
                    EXPECT_TRUE(fs::exists(othersFolderFile)) << "the other user's file is gone";
                }
                if (sticky) {
                    EXPECT_TRUE(LeftBy(target).empty()) << "the leftover stayed";
                }
                scene.ExpectNoFileOfTheOtherUserHoldsTheDrawing();
                EXPECT_EQ(FileBytes(scene.Bait()), kOtherUsersBytes);
            }
        }
    }
}

TEST(DocumentCopyLeftover, ASaveThatRunsKeepsItsFolderWhileAnotherSavesToTheSameTarget) {
    pelorin_test::TempDir dir;
    const pelorin_test::EnvSetting records("XDG_STATE_HOME", dir.file("state").c_str());
    const fs::path target = dir.path() / "drawing.qvdb";
    std::unique_ptr<CDatabase> running = MakeDocument(dir.path() / "a.qvdb", true);
    std::unique_ptr<CDatabase> other = MakeDocument(dir.path() / "b.qvdb", true);
    int otherStatus = -1;
    std::string runningFolder;
    running->SetCopyHook([&](const CDatabase::CopyStepInfo& info) {
        if (info.step != CDatabase::CopyStep::Written || otherStatus != -1) return;
        runningFolder = info.privateFolder;
        // the other save's clean-up comes upon this save's folder, its record held
        otherStatus = other->CopyTo(target.c_str());
        EXPECT_TRUE(fs::exists(info.copy)) << "the running save's copy was taken";
    });
    ::testing::internal::CaptureStderr();
    const int runningStatus = running->CopyTo(target.c_str());
    const std::string said = ::testing::internal::GetCapturedStderr();
    running->SetCopyHook({});
    EXPECT_EQ(otherStatus, ZPD_COPY_OK) << said;
    EXPECT_EQ(runningStatus, ZPD_COPY_OK) << said;
    EXPECT_FALSE(runningFolder.empty());
    EXPECT_EQ(said.find("left by a save that did not end"), std::string::npos) << said;
    EXPECT_EQ(StoredCells(target), kDocumentCells);
    EXPECT_TRUE(LeftBy(target).empty());
}
