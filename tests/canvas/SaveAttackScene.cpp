// The scene of the tests of saves that others get in the way of (SaveAttackScene.h).
#include "SaveAttackScene.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "../store/StoreTestUtil.h"
#include "FileSizeLimit.h"
#include "kestrum/kestrum.h"

using store_test::Cell;
using store_test::RawDb;

namespace save_attack {

// Its terminating zero is not part of the content: MakeOwnFile writes one byte less than sizeof,
// so such a file holds 26 bytes.
const char kOtherUsersBytes[] = "the other user's own bytes";

namespace {

// Cell versions that need new pages of the file: noise, which does not compress.
void SaveNoise(CDatabase& db, int stroke, int cells) {
    // Seeded by the stroke number, so a stroke's noise is the same in every run.
    std::mt19937 random(static_cast<unsigned>(stroke));
    std::vector<unsigned char> cell(CELL_BYTES);
    for (int i = 0; i < cells; ++i) {
        for (unsigned char& byte : cell) byte = static_cast<unsigned char>(random());
        db.SaveCellInfo(cell.data(), i, 1, stroke, 1);
    }
}

}  // namespace

int StoredCells(const fs::path& document) {
    return std::stoi(RawDb(document.string()).one("SELECT count(*) FROM StrokesDataInfo"));
}

// Each i is both a cell's position and its stroke number, so first 5 and count 3 store strokes 5,
// 6 and 7 in three different cells, none a later version of another.
void SaveCells(CDatabase& db, int first, int count) {
    for (int i = first; i < first + count; ++i) {
        auto cell = Cell(static_cast<unsigned char>(i));
        db.SaveCellInfo(cell.data(), i, 0, i, 1);
    }
}

// The first connection is closed by its block before the file is opened again, so the returned
// database starts from cells already stored. Only the noise saved through that second connection
// meets the size limit.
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
        // Waits while the size limit still stands, because the limit ends with this block and a
        // write left pending could then succeed.
        db->WaitFinfishSaving();
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(db->Writable(), writable);
    return db;
}

std::vector<fs::path> PrivateFolders(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string entry = e.path().filename().string();
        // Only the two ends of the name are compared: for "drawing.qvdb" it must start with
        // ".drawing.qvdb." and have the extension ".save". The digits between are not checked.
        if (entry.rfind("." + name + ".", 0) == 0 && e.path().extension() == ".save") found.push_back(e.path());
    }
    return found;
}

// The thread starts in the initializer and uses the mutex, the condition and both flags at once,
// so m_thread must stay the last member declared.
OtherUser::OtherUser() : m_thread([this] { pelorin_test::RunAsUser(kOtherUser, kOtherGroup, [this] { Serve(); }); }) {}

OtherUser::~OtherUser() {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

// Only the address of act is handed over, which holds because the caller stays here until Serve
// has run it. One caller at a time: a second would overwrite m_act.
void OtherUser::Do(const std::function<void()>& act) {
    std::unique_lock<std::mutex> lk(m_mutex);
    m_act = &act;
    m_changed.notify_all();
    m_changed.wait(lk, [&] { return m_act == nullptr; });
}

void OtherUser::Serve() {
    std::unique_lock<std::mutex> lk(m_mutex);
    for (;;) {
        m_changed.wait(lk, [&] { return m_ending || m_act != nullptr; });
        // An act still pending is run even when the end was asked for; the thread leaves only with
        // nothing to do. Acts run with the mutex held, so an act that calls Do on the same object
        // would deadlock.
        if (m_act == nullptr) return;
        (*m_act)();
        m_act = nullptr;
        m_changed.notify_all();
    }
}

void MakeOwnFile(const fs::path& path) {
    // O_EXCL makes this fail on a name already taken, a link included, so nothing existing is
    // opened or changed. The umask can narrow the 0666 given here, hence the fchmod after it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    (void)::fchmod(fd, 0666);
    (void)!::write(fd, kOtherUsersBytes, sizeof kOtherUsersBytes - 1);
    ::close(fd);
}

void Plant(Attack attack, const fs::path& path, const fs::path& bait, std::vector<fs::path>* aside) {
    const fs::path moved = path.string() + ".aside";
    // The rename is tried for every kind, but only MovedAside is noted for PutBack. Where the
    // folder forbids it, the old entry keeps the name and the link, file or folder below cannot be
    // made over it.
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

// RENAME_NOREPLACE leaves alone whatever has taken the name since. The list is emptied either way,
// so an entry that could not return stays under its ".aside" name and is not tried again.
void PutBack(std::vector<fs::path>* aside) {
    for (const fs::path& path : *aside)
        (void)::renameat2(AT_FDCWD, (path.string() + ".aside").c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    aside->clear();
}

AttackedFolder::AttackedFolder(mode_t folderMode, bool rootSaves) : m_rootSaves(rootSaves) {
    ::chmod(m_dir.path().c_str(), 0755);
    fs::create_directory(Shared());
    ::chmod(Shared().c_str(), folderMode);
    fs::create_directory(Home());
    if (!rootSaves) pelorin_test::GiveToUnprivilegedUser(Home());
    fs::create_directory(OthersFolder());
    ::chown(OthersFolder().c_str(), kOtherUser, kOtherGroup);
    const fs::path records = m_dir.path() / "saver's state";
    fs::create_directory(records);
    ::chmod(records.c_str(), 0700);
    if (!rootSaves) pelorin_test::GiveToUnprivilegedUser(records);
    m_records = std::make_unique<pelorin_test::EnvSetting>("XDG_STATE_HOME", records.c_str());
    // Must follow the chown above, since the other user makes this file itself in its own folder.
    m_other.Do([&] { MakeOwnFile(Bait()); });
    // The umask belongs to the whole process, so it also governs the files the saver's and the
    // other user's threads make; the destructor restores the old one.
    m_savedUmask = ::umask(022);
}

AttackedFolder::~AttackedFolder() { ::umask(m_savedUmask); }

uid_t AttackedFolder::Saver() const { return m_rootSaves ? 0 : pelorin_test::UnprivilegedUser(); }

gid_t AttackedFolder::SaversGroup() const { return m_rootSaves ? 0 : pelorin_test::kNobodyGroup; }

void AttackedFolder::AsSaver(const std::function<void()>& part) const {
    if (m_rootSaves) {
        part();
    } else {
        pelorin_test::RunAsUnprivilegedUser(part);
    }
}

void AttackedFolder::Clear() const {
    // Removes the entries and not the folder, which so keeps the mode the constructor gave it.
    for (const auto& e : fs::directory_iterator(Shared())) fs::remove_all(e.path());
}

void AttackedFolder::ExpectNoFileOfTheOtherUserHoldsTheDrawing() const {
    for (const auto& e : fs::recursive_directory_iterator(m_dir.path())) {
        struct stat st {};
        // lstat looks at the entry itself, so a link the other user planted is skipped and not
        // judged by the file it points to.
        if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == kOtherUser) {
            EXPECT_EQ(FileBytes(e.path()), kOtherUsersBytes) << e.path();
        }
    }
}

void AttackedFolder::ExpectTheTargetIsTheSaversCopy(mode_t mode, const fs::path& target) const {
    const fs::path at = target.empty() ? Target() : target;
    struct stat st {};
    ASSERT_EQ(::lstat(at.c_str(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode)) << "the target is not a regular file";
    EXPECT_EQ(st.st_uid, Saver());
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(RawDb(at.string()).one("PRAGMA integrity_check"), "ok");
    // At least 12 rows, not exactly 12, so a document that was given more cells before the save
    // passes too.
    EXPECT_GE(StoredCells(at), kDocumentCells);
}

SaversDocument::SaversDocument(const AttackedFolder& scene) : m_scene(scene) {
    scene.AsSaver([&] { m_db = MakeDocument(scene.Home() / "doc.qvdb", true); });
}

SaversDocument::~SaversDocument() {
    // Reset here because the member's own destruction would close the database outside AsSaver, as
    // the user running the test.
    m_scene.AsSaver([&] { m_db.reset(); });
}

int SaversDocument::Save(std::string* why, const fs::path& target,
                         const std::function<void(const CDatabase::CopyStepInfo&)>& hook) {
    const fs::path at = target.empty() ? m_scene.Target() : target;
    int status = ZPD_COPY_OK;
    m_scene.AsSaver([&] {
        m_db->SetCopyHook(hook);
        ::testing::internal::CaptureStderr();
        status = m_db->CopyTo(at.c_str());
        ::testing::internal::GetCapturedStderr();
        *why = CDatabase::LastCopyError();
        // Drops the hook, so that a later copy cannot call into what the caller's function refers
        // to.
        m_db->SetCopyHook({});
    });
    return status;
}

}  // namespace save_attack
