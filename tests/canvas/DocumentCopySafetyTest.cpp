// The consistent copy behind Save (CDatabase::CopyTo, which ZPD_SaveCopyTo calls) where others
// can get in its way. Another user (a thread of the test that runs as another user) acts after
// every step of a save, in a folder everyone may write and in one with the sticky bit, with root
// and with an ordinary user saving, a document written as usual and one rebuilt: it puts a link,
// a file of its own or a folder at every name the save uses, or moves what is there aside until
// the next step. Each save then succeeds with the target the saver's own copy, or fails and says
// why (never in the sticky folder), and no file of the other user holds a byte of the drawing. A
// file or a link another user put at the target before the first save makes the drawing neither
// theirs nor writable by all. An ordinary user saves over a drawing made read-only, which stays
// read-only, also when the document can no longer be written and is rebuilt; two saves to one
// target at once never take each other's private folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../store/StoreTestUtil.h"
#include "FileSizeLimit.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/Database.h"
#include "kestrum/kestrum.h"

using pelorin_test::TempDir;
using store_test::Cell;
using store_test::RawDb;
namespace fs = std::filesystem;

namespace {

constexpr int kDocumentCells = 12;
// The other user, who attacks the saves.
constexpr uid_t kOtherUser = pelorin_test::kAnotherUser;
constexpr gid_t kOtherGroup = pelorin_test::kAnotherUser;
// What every file of the other user holds, and must still hold after every save.
const std::string kOtherUsersBytes = "the other user's own bytes";

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int StoredCells(const fs::path& document) {
    return std::stoi(RawDb(document.string()).one("SELECT count(*) FROM StrokesDataInfo"));
}

// Cell versions of strokes 1, 2, ... of layer 1, written (or held, while the save thread is held).
void SaveCells(CDatabase& db, int first, int count) {
    for (int i = first; i < first + count; ++i) {
        auto cell = Cell(static_cast<unsigned char>(i));
        db.SaveCellInfo(cell.data(), i, 0, i, 1);
    }
}

// Cell versions that need new pages of the file: noise, which does not compress.
void SaveNoise(CDatabase& db, int stroke, int cells) {
    std::mt19937 random(static_cast<unsigned>(stroke));
    std::vector<unsigned char> cell(CELL_BYTES);
    for (int i = 0; i < cells; ++i) {
        for (unsigned char& byte : cell) byte = static_cast<unsigned char>(random());
        db.SaveCellInfo(cell.data(), i, 1, stroke, 1);
    }
}

// A document of kDocumentCells cells at path; with writable false, one whose writes have failed
// since, which a save rebuilds.
std::unique_ptr<CDatabase> MakeDocument(const fs::path& path, bool writable) {
    {
        CDatabase db(path.c_str(), 8000);
        EXPECT_TRUE(db.IsOpen());
        SaveCells(db, 1, kDocumentCells);
    }
    auto db = std::make_unique<CDatabase>(path.c_str(), 8000);
    EXPECT_TRUE(db->IsOpen());
    if (!writable) {
        ::testing::internal::CaptureStderr();
        // Its writes fail (the file can no longer grow) until it takes no more.
        FileSizeLimit full;
        SaveNoise(*db, kDocumentCells + 1, 8);
        db->WaitFinfishSaving();
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(db->Writable(), writable);
    return db;
}

// The private folders of saves to `name` in folder (".name.<16 hex digits>.save").
std::vector<fs::path> PrivateFolders(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string entry = e.path().filename().string();
        if (entry.rfind("." + name + ".", 0) == 0 && e.path().extension() == ".save") found.push_back(e.path());
    }
    return found;
}

// The other user: a thread of its own that runs as kOtherUser and does what it is asked, one act
// at a time, while the asking thread waits.
class OtherUser {
public:
    OtherUser() : m_thread([this] { pelorin_test::RunAsUser(kOtherUser, kOtherGroup, [this] { Serve(); }); }) {}
    ~OtherUser() {
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void Do(const std::function<void()>& act) {
        std::unique_lock<std::mutex> lk(m_mutex);
        m_act = &act;
        m_changed.notify_all();
        m_changed.wait(lk, [&] { return m_act == nullptr; });
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> lk(m_mutex);
        for (;;) {
            m_changed.wait(lk, [&] { return m_ending || m_act != nullptr; });
            if (m_act == nullptr) return;
            (*m_act)();
            m_act = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()>* m_act = nullptr;
    bool m_ending = false;
    std::thread m_thread;
};

// What the other user does at a name.
enum class Attack { Link, OwnFile, Folder, MovedAside };
const struct {
    Attack attack;
    const char* name;
} kAttacks[] = {
    {Attack::Link, "a link to the other user's file"},
    {Attack::OwnFile, "a file of the other user's own"},
    {Attack::Folder, "a folder"},
    {Attack::MovedAside, "what is there moved aside until the next step"},
};

// The other user's file `path`, holding kOtherUsersBytes, writable by all.
void MakeOwnFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    (void)::fchmod(fd, 0666);
    (void)!::write(fd, kOtherUsersBytes.data(), kOtherUsersBytes.size());
    ::close(fd);
}

// The attack at path, as the other user: what stands there moved aside first (where the folder
// lets it), then a link to bait, a file or a folder of its own put there. What moved aside for
// Attack::MovedAside is noted in aside, to be put back.
void Plant(Attack attack, const fs::path& path, const fs::path& bait, std::vector<fs::path>* aside) {
    const fs::path moved = path.string() + ".aside";
    if (::rename(path.c_str(), moved.c_str()) == 0 && attack == Attack::MovedAside) aside->push_back(path);
    switch (attack) {
    case Attack::Link:
        (void)::symlink(bait.c_str(), path.c_str());
        break;
    case Attack::OwnFile:
        MakeOwnFile(path);
        break;
    case Attack::Folder:
        if (::mkdir(path.c_str(), 0777) == 0) (void)::chmod(path.c_str(), 0777);
        break;
    case Attack::MovedAside:
        break;
    }
}

// Puts back what Plant moved aside, where its name is free.
void PutBack(std::vector<fs::path>* aside) {
    for (const fs::path& path : *aside)
        (void)::renameat2(AT_FDCWD, (path.string() + ".aside").c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    aside->clear();
}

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

// A folder others may write, the saver, the other user and the other user's file: the scene of
// the attacks. Needs a root test process, which alone can act as two users.
class AttackedFolder {
public:
    AttackedFolder(mode_t folderMode, bool rootSaves) : m_rootSaves(rootSaves) {
        ::chmod(m_dir.path().c_str(), 0755);
        fs::create_directory(Shared());
        ::chmod(Shared().c_str(), folderMode);
        fs::create_directory(Home());
        if (!rootSaves) pelorin_test::GiveToUnprivilegedUser(Home());
        fs::create_directory(OthersFolder());
        ::chown(OthersFolder().c_str(), kOtherUser, kOtherGroup);
        m_other.Do([&] { MakeOwnFile(Bait()); });
        m_savedUmask = ::umask(022);
    }
    ~AttackedFolder() { ::umask(m_savedUmask); }

    fs::path Shared() const { return m_dir.path() / "shared"; }
    fs::path Target() const { return Shared() / "drawing.qvdb"; }
    // The saver's own folder, where its document is.
    fs::path Home() const { return m_dir.path() / "home"; }
    fs::path OthersFolder() const { return m_dir.path() / "other"; }
    fs::path Bait() const { return OthersFolder() / "file"; }
    OtherUser& Other() { return m_other; }
    uid_t Saver() const { return m_rootSaves ? 0 : pelorin_test::UnprivilegedUser(); }

    // Runs part as the saver.
    void AsSaver(const std::function<void()>& part) const {
        if (m_rootSaves) {
            part();
        } else {
            pelorin_test::RunAsUnprivilegedUser(part);
        }
    }
    // The shared folder emptied.
    void Clear() const {
        for (const auto& e : fs::directory_iterator(Shared())) fs::remove_all(e.path());
    }
    // Fails the test for every file of the other user that holds anything but its own bytes.
    void ExpectNoFileOfTheOtherUserHoldsTheDrawing() const {
        for (const auto& e : fs::recursive_directory_iterator(m_dir.path())) {
            struct stat st {};
            if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == kOtherUser) {
                EXPECT_EQ(FileBytes(e.path()), kOtherUsersBytes) << e.path();
            }
        }
    }
    // Fails the test unless the target is the saver's own regular file, of the mode given, holding
    // the document.
    void ExpectTheTargetIsTheSaversCopy(mode_t mode) const {
        struct stat st {};
        ASSERT_EQ(::lstat(Target().c_str(), &st), 0);
        ASSERT_TRUE(S_ISREG(st.st_mode)) << "the target is not a regular file";
        EXPECT_EQ(st.st_uid, Saver());
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(RawDb(Target().string()).one("PRAGMA integrity_check"), "ok");
        EXPECT_GE(StoredCells(Target()), kDocumentCells);
    }

private:
    TempDir m_dir;
    OtherUser m_other;
    bool m_rootSaves;
    mode_t m_savedUmask = 022;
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
        int status = ZPD_COPY_OK;
        std::string why;
        scene.AsSaver([&] {
            std::unique_ptr<CDatabase> db = MakeDocument(scene.Home() / "doc.qvdb", true);
            ::testing::internal::CaptureStderr();
            status = db->CopyTo(target.c_str());
            ::testing::internal::GetCapturedStderr();
            why = CDatabase::LastCopyError();
        });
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
