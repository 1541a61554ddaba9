// The consistent copy behind Save (CDatabase::CopyTo, which ZPD_SaveCopyTo calls) where others
// can get in its way. Another user (a thread of the test that runs as another user) acts after
// every step of a save, in a folder everyone may write and in one with the sticky bit, with root
// and with an ordinary user saving, a document written as usual and one rebuilt: it puts a link,
// a file of its own or a folder at every name the save uses, or moves what is there aside until
// the next step. Each save then succeeds with the target the saver's own copy, or fails and says
// why (never in the sticky folder), and no file of the other user holds a byte of the drawing. A
// file or a link another user put at the target before the first save makes the drawing neither
// theirs nor writable by all, and another file of the saver's that they linked or renamed to the
// target's name leaves it no more open than the saver's umask allows. An ordinary user saves over a drawing made
// read-only, which stays read-only, also when the document can no longer be written and is rebuilt; two saves to one
// target at once never take each other's private folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../store/StoreTestUtil.h"
#include "SaveAttackScene.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"

using namespace save_attack;
using pelorin_test::TempDir;
using store_test::RawDb;

namespace {

const struct {
    Attack attack;
    const char* name;
} kAttacks[] = {
    {Attack::Link, "a link to the other user's file"},
    {Attack::OwnFile, "a file of the other user's own"},
    {Attack::Folder, "a folder"},
    {Attack::MovedAside, "what is there moved aside until the next step"},
};

// The names a save uses.
enum class SaveName { Target, PrivateFolder, Copy };
const struct {
    SaveName name;
    const char* text;
} kSaveNames[] = {
    {SaveName::Target, "at the target"},
    {SaveName::PrivateFolder, "at the private folder"},
    {SaveName::Copy, "at the copy in the private folder"},
};

const struct {
    CDatabase::CopyStep step;
    const char* name;
} kSteps[] = {
    {CDatabase::CopyStep::Made, "once the copy is made"},
    {CDatabase::CopyStep::OpenedBySQLite, "once SQLite has it open"},
    {CDatabase::CopyStep::Written, "once it is written"},
    {CDatabase::CopyStep::Synced, "once it is synced"},
    {CDatabase::CopyStep::GivenMode, "once it has its mode"},
    {CDatabase::CopyStep::BeforeRename, "just before the rename"},
};

struct Setting {
    const char* name;
    mode_t folderMode;
    bool rootSaves;
    bool writable;  // a document written as usual, else one rebuilt
};

class DocumentCopyUnderAttack : public ::testing::TestWithParam<Setting> {};

}  // namespace

TEST_P(DocumentCopyUnderAttack, EverySaveSucceedsWithItsOwnCopyOrSaysWhyAndNoOtherFileGetsTheDrawing) {
    if (!pelorin_test::RunsAsRoot()) GTEST_SKIP() << "acting as another user needs a root test process";
    const Setting& setting = GetParam();
    const bool sticky = (setting.folderMode & S_ISVTX) != 0;
    AttackedFolder scene(setting.folderMode, setting.rootSaves);
    std::unique_ptr<CDatabase> db;
    scene.AsSaver([&] { db = MakeDocument(scene.Home() / "doc.qvdb", setting.writable); });
    ASSERT_NE(db, nullptr);
    const fs::path target = scene.Target();
    int saved = 0;
    for (const auto& step : kSteps) {
        for (const auto& name : kSaveNames) {
            for (const auto& attack : kAttacks) {
                SCOPED_TRACE(std::string(attack.name) + " " + name.text + " " + step.name);
                // the saver's earlier save
                scene.Clear();
                scene.AsSaver([&] {
                    std::ofstream(target) << "the earlier save";
                    ::chmod(target.c_str(), 0640);
                });
                std::vector<fs::path> aside;
                bool attacked = false;
                int status = ZPD_COPY_OK;
                std::string why;
                scene.AsSaver([&] {
                    db->SetCopyHook([&](const CDatabase::CopyStepInfo& info) {
                        scene.Other().Do([&] { PutBack(&aside); });
                        if (info.step != step.step) return;
                        const std::string at = name.name == SaveName::Target          ? info.target
                                               : name.name == SaveName::PrivateFolder ? info.privateFolder
                                                                                      : info.copy;
                        scene.Other().Do([&] { Plant(attack.attack, at, scene.Bait(), &aside); });
                        attacked = true;
                    });
                    ::testing::internal::CaptureStderr();
                    status = db->CopyTo(target.c_str());
                    ::testing::internal::GetCapturedStderr();
                    why = CDatabase::LastCopyError();
                    db->SetCopyHook({});
                });
                scene.Other().Do([&] { PutBack(&aside); });
                EXPECT_TRUE(attacked);
                if (status == ZPD_COPY_OK) {
                    ++saved;
                    EXPECT_EQ(why, "");
                    scene.ExpectTheTargetIsTheSaversCopy(0640);
                } else {
                    EXPECT_FALSE(sticky) << "a save failed in a sticky folder: " << why;
                    EXPECT_NE(why, "") << "a save failed without saying why";
                }
                if (sticky) {
                    EXPECT_TRUE(PrivateFolders(scene.Shared(), target.filename()).empty());
                }
                scene.ExpectNoFileOfTheOtherUserHoldsTheDrawing();
            }
        }
    }
    // Most attacks cannot stop a save even where others may rename its entries.
    EXPECT_GT(saved, int(std::size(kSteps) * std::size(kSaveNames) * std::size(kAttacks)) / 2);
    scene.AsSaver([&] { db.reset(); });
}

INSTANTIATE_TEST_SUITE_P(Folders, DocumentCopyUnderAttack,
                         ::testing::Values(Setting{"StickyFolderRootSaves", 01777, true, true},
                                           Setting{"StickyFolderRootRebuilds", 01777, true, false},
                                           Setting{"StickyFolderUserSaves", 01777, false, true},
                                           Setting{"StickyFolderUserRebuilds", 01777, false, false},
                                           Setting{"OpenFolderRootSaves", 0777, true, true},
                                           Setting{"OpenFolderRootRebuilds", 0777, true, false},
                                           Setting{"OpenFolderUserSaves", 0777, false, true},
                                           Setting{"OpenFolderUserRebuilds", 0777, false, false}),
                         [](const ::testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

TEST(DocumentCopySafety, AFileOrLinkAnotherUserPutAtTheTargetMakesTheDrawingNeitherTheirsNorWritableByAll) {
    if (!pelorin_test::RunsAsRoot()) GTEST_SKIP() << "acting as another user needs a root test process";
    const struct {
        const char* name;
        mode_t folderMode;
        bool rootSaves;
        bool link;
        bool saved;  // else refused: in a sticky folder only the other user may replace what is theirs
    } cases[] = {
        {"a file in a sticky folder, root saving", 01777, true, false, true},
        {"a link in a sticky folder, root saving", 01777, true, true, true},
        {"a file in a sticky folder, a user saving", 01777, false, false, false},
        {"a link in a sticky folder, a user saving", 01777, false, true, false},
        {"a file in an open folder, root saving", 0777, true, false, true},
        {"a link in an open folder, root saving", 0777, true, true, true},
        {"a file in an open folder, a user saving", 0777, false, false, true},
        {"a link in an open folder, a user saving", 0777, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttackedFolder scene(c.folderMode, c.rootSaves);
        const fs::path target = scene.Target();
        scene.Other().Do([&] {
            if (c.link) {
                fs::create_symlink(scene.Bait(), target);
            } else {
                MakeOwnFile(target);
            }
        });
        std::string why;
        const int status = SaversDocument(scene).Save(&why);
        if (c.saved) {
            EXPECT_EQ(status, ZPD_COPY_OK) << why;
            // the saver's, with 0666 less the umask (022)
            scene.ExpectTheTargetIsTheSaversCopy(0644);
        } else {
            EXPECT_EQ(status, ZPD_COPY_REPLACE_FAILED);
            EXPECT_NE(why.find("of another user"), std::string::npos) << why;
            struct stat st {};
            ASSERT_EQ(::lstat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kOtherUser);
        }
        EXPECT_TRUE(PrivateFolders(scene.Shared(), target.filename()).empty());
        scene.ExpectNoFileOfTheOtherUserHoldsTheDrawing();
        EXPECT_EQ(FileBytes(scene.Bait()), kOtherUsersBytes);
    }
}

TEST(DocumentCopySafety, AFileOfTheSaversLinkedOrRenamedToTheNameLeavesTheDrawingNoWiderThanTheUmask) {
    if (!pelorin_test::RunsAsRoot()) GTEST_SKIP() << "acting as another user needs a root test process";
    enum class How { HardLink, Rename };
    const struct {
        const char* name;
        How how;
        mode_t folderMode;
        bool rootSaves;
    } cases[] = {
        {"hard-linked in a sticky folder, root saving", How::HardLink, 01777, true},
        {"hard-linked in a sticky folder, a user saving", How::HardLink, 01777, false},
        {"hard-linked in an open folder, root saving", How::HardLink, 0777, true},
        {"hard-linked in an open folder, a user saving", How::HardLink, 0777, false},
        {"renamed into a sticky folder, root saving", How::Rename, 01777, true},
        {"renamed into a sticky folder, a user saving", How::Rename, 01777, false},
        {"renamed into an open folder, root saving", How::Rename, 0777, true},
        {"renamed into an open folder, a user saving", How::Rename, 0777, false},
    };
    const std::string saversOtherBytes = "another file of the saver's";
    for (const auto& c : cases) {
        for (const mode_t umask : {mode_t(077), mode_t(022)}) {
            SCOPED_TRACE(std::string(c.name) + (umask == 077 ? ", umask 077" : ", umask 022"));
            AttackedFolder scene(c.folderMode, c.rootSaves);
            ::umask(umask);
            // Another file of the saver's, readable and writable by all, where the other user can
            // link it from (the saver's own folder) or move it from (a folder of the other user's
            // that all may write).
            const fs::path drop = scene.OthersFolder() / "drop";
            fs::create_directory(drop);
            ::chown(drop.c_str(), kOtherUser, kOtherGroup);
            ::chmod(drop.c_str(), 0777);
            const fs::path file = (c.how == How::HardLink ? scene.Home() : drop) / "another.qvdb";
            scene.AsSaver([&] {
                std::ofstream(file) << saversOtherBytes;
                ::chmod(file.c_str(), 0666);
            });
            const fs::path target = scene.Target();
            bool planted = false;
            scene.Other().Do([&] {
                planted = (c.how == How::HardLink ? ::link(file.c_str(), target.c_str())
                                                  : ::rename(file.c_str(), target.c_str())) == 0;
            });
            ASSERT_TRUE(planted);
            std::string why;
            const int status = SaversDocument(scene).Save(&why);
            EXPECT_EQ(status, ZPD_COPY_OK) << why;
            scene.ExpectTheTargetIsTheSaversCopy(0666 & ~umask);
            if (c.how == How::HardLink) {
                EXPECT_EQ(FileBytes(file), saversOtherBytes);
            }
        }
    }
}

TEST(DocumentCopySafety, AnOrdinaryUserSavesOverADrawingMadeReadOnlyWhichStaysReadOnly) {
    TempDir dir;
    pelorin_test::GiveToUnprivilegedUser(dir.path());
    pelorin_test::RunAsUnprivilegedUser([&] {
        // the copy of a document that is written as usual, and the rebuild of one that can no
        // longer be written
        for (bool writable : {true, false}) {
            SCOPED_TRACE(writable ? "a document written as usual" : "a document that can no longer be written");
            const fs::path target = dir.path() / (writable ? "saved.qvdb" : "rescued.qvdb");
            std::unique_ptr<CDatabase> db =
                MakeDocument(dir.path() / (writable ? "written.qvdb" : "unwritable.qvdb"), writable);
            std::ofstream(target) << "an earlier save";
            ASSERT_EQ(chmod(target.c_str(), 0400), 0);
            ::testing::internal::CaptureStderr();
            const int status = db->CopyTo(target.c_str());
            const std::string said = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(status, ZPD_COPY_OK) << said;
            struct stat st {};
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0400u);
            EXPECT_EQ(st.st_uid, pelorin_test::UnprivilegedUser());
            EXPECT_EQ(RawDb(target.string()).one("PRAGMA integrity_check"), "ok");
            EXPECT_GE(StoredCells(target), kDocumentCells);
            EXPECT_TRUE(PrivateFolders(dir.path(), target.filename().string()).empty());
        }
    });
}

TEST(DocumentCopySafety, TwoSavesToOneTargetAtOnceNeverTakeEachOthersPrivateFolder) {
    constexpr int kSaves = 300;
    TempDir dir;
    const fs::path target = dir.path() / "drawing.qvdb";
    // Two documents saved to one target on two threads, as two processes would: each save
    // removes the private folders of the target that no save holds.
    std::vector<std::unique_ptr<CDatabase>> documents;
    for (const char* name : {"a.qvdb", "b.qvdb"}) {
        documents.push_back(std::make_unique<CDatabase>(dir.file(name).c_str(), 8000));
        ASSERT_TRUE(documents.back()->IsOpen());
        SaveCells(*documents.back(), 1, kDocumentCells);
        documents.back()->WaitFinfishSaving();
    }
    int failed[2] = {0, 0};
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> savers;
    for (int i = 0; i < 2; ++i) {
        savers.emplace_back([&, i] {
            for (int save = 0; save < kSaves; ++save)
                if (documents[i]->CopyTo(target.c_str()) != ZPD_COPY_OK) ++failed[i];
        });
    }
    for (std::thread& saver : savers) saver.join();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed[0] + failed[1], 0) << said;
    EXPECT_EQ(said.find("left by a save that did not end"), std::string::npos) << said;
    EXPECT_EQ(RawDb(target.string()).one("PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(PrivateFolders(dir.path(), "drawing.qvdb").empty());
}
