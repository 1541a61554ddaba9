// The scene of the tests of saves that others get in the way of: a folder others may write (with
// or without the sticky bit), the saver (root or an ordinary user) with a document of its own in a
// folder of its own, and another user, who acts in the folder on a thread of the test that runs as
// that user, and whose own files must never hold a byte of the drawing. Needs a root test process,
// which alone can act as two users.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EnvSetting.h"
#include "ImageFiles.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/store/Database.h"

namespace save_attack {

namespace fs = std::filesystem;

constexpr int kDocumentCells = 12;
// The other user, who attacks the saves.
constexpr uid_t kOtherUser = pelorin_test::kAnotherUser;
constexpr gid_t kOtherGroup = pelorin_test::kAnotherUser;
// What every file of the other user holds, and must still hold after every save.
extern const char kOtherUsersBytes[];

using pelorin_test::FileBytes;
int StoredCells(const fs::path& document);
// Cell versions of strokes first, first + 1, ... of layer 1, written (or held, while the save
// thread is held).
void SaveCells(CDatabase& db, int first, int count);
// A document of kDocumentCells cells at path; with writable false, one whose writes have failed
// since, which a save rebuilds.
std::unique_ptr<CDatabase> MakeDocument(const fs::path& path, bool writable);
// The private folders of saves to `name` in folder (".name.<16 hex digits>.save").
std::vector<fs::path> PrivateFolders(const fs::path& folder, const std::string& name);

// The other user: a thread of its own that runs as kOtherUser and does what it is asked, one act
// at a time, while the asking thread waits.
class OtherUser {
public:
    OtherUser();
    ~OtherUser();
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;
    void Do(const std::function<void()>& act);

private:
    void Serve();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()>* m_act = nullptr;
    bool m_ending = false;
    std::thread m_thread;
};

// The other user's file `path`, holding kOtherUsersBytes, writable by all.
void MakeOwnFile(const fs::path& path);

// What the other user does at a name.
enum class Attack { Link, OwnFile, Folder, MovedAside };
// The attack at path, as the other user: what stands there moved aside first (where the folder
// lets it), then a link to bait, a file or a folder of its own put there. What moved aside for
// Attack::MovedAside is noted in aside, to be put back.
void Plant(Attack attack, const fs::path& path, const fs::path& bait, std::vector<fs::path>* aside);
// Puts back what Plant moved aside, where its name is free.
void PutBack(std::vector<fs::path>* aside);

// The folder others may write, the saver, the other user and the other user's file. The saver's
// saves keep their records in a folder of the saver's own.
class AttackedFolder {
public:
    AttackedFolder(mode_t folderMode, bool rootSaves);
    ~AttackedFolder();
    AttackedFolder(const AttackedFolder&) = delete;
    AttackedFolder& operator=(const AttackedFolder&) = delete;

    fs::path Shared() const { return m_dir.path() / "shared"; }
    fs::path Target() const { return Shared() / "drawing.qvdb"; }
    // The saver's own folder, where its document is.
    fs::path Home() const { return m_dir.path() / "home"; }
    fs::path OthersFolder() const { return m_dir.path() / "other"; }
    fs::path Bait() const { return OthersFolder() / "file"; }
    OtherUser& Other() { return m_other; }
    uid_t Saver() const;
    gid_t SaversGroup() const;

    // Runs part as the saver.
    void AsSaver(const std::function<void()>& part) const;
    // The shared folder emptied.
    void Clear() const;
    // Fails the test for every file of the other user that holds anything but its own bytes.
    void ExpectNoFileOfTheOtherUserHoldsTheDrawing() const;
    // Fails the test unless the target (or the one given) is the saver's own regular file, of the
    // mode given, holding the document.
    void ExpectTheTargetIsTheSaversCopy(mode_t mode, const fs::path& target = {}) const;

private:
    pelorin_test::TempDir m_dir;
    OtherUser m_other;
    bool m_rootSaves;
    mode_t m_savedUmask = 022;
    std::unique_ptr<pelorin_test::EnvSetting> m_records;
};

// The saver's document, made in its own folder; it goes as the saver too.
class SaversDocument {
public:
    explicit SaversDocument(const AttackedFolder& scene);
    ~SaversDocument();
    SaversDocument(const SaversDocument&) = delete;
    SaversDocument& operator=(const SaversDocument&) = delete;

    // Saves it to target (the scene's by default), as the saver, with the copy hook given; the
    // status, and why it failed.
    int Save(std::string* why, const fs::path& target = {},
             const std::function<void(const CDatabase::CopyStepInfo&)>& hook = {});

private:
    const AttackedFolder& m_scene;
    std::unique_ptr<CDatabase> m_db;
};

}  // namespace save_attack
