// ZPD_SaveCopyTo: a copy of a canvas's document taken while strokes are still being written holds
// every stroke recorded so far and opens with the same picture and history; a copy that cannot
// be made leaves the target as it was and no private folder behind; a document that can no
// longer be written is copied into one that can; a copy that fails says why (ZPD_GetSaveError); a
// copy keeps the replaced file's permissions (as an ordinary user too: DocumentCopySafetyTest.cpp)
// and, where the system allows, its owner; and it removes what killed copies to the same target
// left beside it, and nothing else, however like theirs its name is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "EnvSetting.h"
#include "FileSizeLimit.h"
#include "ImageFiles.h"
#include "KilledSave.h"
#include "Unprivileged.h"

using namespace canvas_test;
using pelorin_test::FileBytes;
using store_test::RawDb;
namespace fs = std::filesystem;

namespace {

// The files of a folder but the open document's own journal, which comes and goes as the save
// thread writes.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != "doc.qvdb-journal") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the process's umask for the life of the object.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_old); }

private:
    mode_t m_old;
};

class DocumentCopyTest : public CanvasTest {
protected:
    // The document at `from` opened in place of the canvas's own.
    void OpenInstead(const std::string& from) {
        Close();
        path = from;
        Open();
    }
};

}  // namespace

TEST_F(DocumentCopyTest, ACopyTakenWhileStrokesAreWrittenHoldsThemAllAndItsHistory) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    const std::vector<unsigned char> first = Shown();
    // Strokes whose rows the save thread has not written yet.
    Stroke(b, 0x00FF00, 30, 200, 220, 120);
    Stroke(b, 0xFF0000, 10, 128, 240, 140);
    const std::string copy = dir.file("copy.qvdb");
    {
        std::ofstream old(copy);
        old << "an earlier version of the target";
    }
    ASSERT_EQ(ZPD_SaveCopyTo(handle, copy.c_str()), ZPD_COPY_OK);
    const std::vector<unsigned char> all = Shown();
    // Painting goes on in the document itself, not in the copy.
    Stroke(b, 0xFF00FF, 60, 10, 60, 240);
    EXPECT_EQ(RawDb(copy).one("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Listing(dir.path().string()), (std::vector<std::string>{"copy.qvdb", "doc.qvdb"}));

    OpenInstead(copy);
    EXPECT_TRUE(Shown() == all);
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(Shown() == first);
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(ZPD_UndoStroke(handle), ZPD_ERR_NOTHING_TO_DO);
}

TEST_F(DocumentCopyTest, ACopyThatCannotBeMadeLeavesTheTargetAndNoPrivateFolderAndSaysWhy) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    const std::string folder = dir.file("folder.qvdb");
    fs::create_directory(folder);
    { std::ofstream(folder + "/inside") << "kept"; }
    struct Case {
        const char* name;
        std::string target;
        int status;
        const char* why;  // part of what ZPD_GetSaveError says
    } cases[] = {
        {"no file name", dir.path().string() + "/", ZPD_COPY_BAD_PATH, "names no file"},
        {"empty", "", ZPD_COPY_BAD_PATH, "names no file"},
        {"the document itself", path, ZPD_COPY_BAD_PATH, "the open document itself"},
        {"the document through another name", dir.path().string() + "/./doc.qvdb", ZPD_COPY_BAD_PATH,
         "the open document itself"},
        {"a folder that does not exist", dir.file("missing/copy.qvdb"), ZPD_COPY_CANNOT_CREATE,
         "missing cannot be opened: No such file or directory"},
        {"a folder in the target's place", folder, ZPD_COPY_REPLACE_FAILED, "a folder stands at"},
    };
    const std::vector<std::string> before = Listing(dir.path().string());
    const std::string document = (canvas()->GetDatabase()->WaitFinfishSaving(), FileBytes(path));
    testing::internal::CaptureStderr();
    char why[512];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZPD_SaveCopyTo(handle, c.target.c_str()), c.status);
        EXPECT_EQ(Listing(dir.path().string()), before);
        EXPECT_GT(ZPD_GetSaveError(why, sizeof why), 0);
        EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
    }
    EXPECT_EQ(ZPD_SaveCopyTo(handle, nullptr), ZPD_COPY_BAD_PATH);
    testing::internal::GetCapturedStderr();
    // said until a save succeeds
    EXPECT_GT(ZPD_GetSaveError(nullptr, 0), 0);
    ASSERT_EQ(ZPD_SaveCopyTo(handle, dir.file("saved.qvdb").c_str()), ZPD_COPY_OK);
    EXPECT_EQ(ZPD_GetSaveError(why, sizeof why), 0);
    EXPECT_STREQ(why, "");
    fs::remove(dir.file("saved.qvdb"));
    EXPECT_EQ(FileBytes(folder + "/inside"), "kept");
    EXPECT_TRUE(FileBytes(path) == document);
    // The canvas goes on as before.
    EXPECT_GT(Stroke(b, 0x00FF00, 30, 200, 220, 120), 0);
}

TEST_F(DocumentCopyTest, ADocumentThatCanNoLongerBeWrittenIsCopiedIntoOneThatCanWithWhatItShows) {
    // What the two strokes show, painted with room.
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    const std::vector<unsigned char> first = Shown();
    Stroke(b, 0x00FF00, 30, 200, 220, 120);
    const std::vector<unsigned char> both = Shown();
    ASSERT_FALSE(both == first);

    OpenAnother(1);
    b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    Close();
    Open();
    b = Brush();
    canvas()->GetDatabase()->WaitFinfishSaving();
    testing::internal::CaptureStderr();
    {
        // The file can no longer grow: the stroke's writes fail.
        FileSizeLimit full;
        Stroke(b, 0x00FF00, 30, 200, 220, 120);
        canvas()->GetDatabase()->WaitFinfishSaving();
    }
    ASSERT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITE_FAILED);
    EXPECT_EQ(ZPD_GetUnrecordedEdits(handle), 1);
    // The canvas shows the stroke its file lacks, refreshed as well.
    EXPECT_TRUE(Shown() == both);

    const std::string copy = dir.file("saved-as.qvdb");
    ASSERT_EQ(ZPD_SaveCopyTo(handle, copy.c_str()), ZPD_COPY_OK);
    // The file holds the first stroke alone; the copy holds the second as well, as the canvas
    // showed it.
    Reopen();
    EXPECT_TRUE(Shown() == first);
    testing::internal::GetCapturedStderr();
    OpenInstead(copy);
    EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITABLE);
    EXPECT_TRUE(Shown() == both);
    b = Brush();
    EXPECT_GT(Stroke(b, 0xFF0000, 10, 128, 240, 140), 0);
    canvas()->GetDatabase()->WaitFinfishSaving();
    EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITABLE);
    EXPECT_FALSE(Shown() == both);
    Close();
    EXPECT_EQ(RawDb(copy).one("PRAGMA integrity_check"), "ok");
}

TEST_F(DocumentCopyTest, ACopyTakenAfterAnUndoHoldsTheDocumentAsShownWithoutTheUndoneStrokes) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    const std::vector<unsigned char> first = Shown();
    Stroke(b, 0x00FF00, 30, 200, 220, 120);
    Stroke(b, 0xFF0000, 10, 128, 240, 140);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_TRUE(Shown() == first);
    const std::string copy = dir.file("copy.qvdb");
    ASSERT_EQ(ZPD_SaveCopyTo(handle, copy.c_str()), ZPD_COPY_OK);
    EXPECT_EQ(RawDb(copy).one("PRAGMA integrity_check"), "ok");
    // the document itself keeps its redo branch
    ASSERT_EQ(ZPD_RedoStroke(handle), 0);
    EXPECT_FALSE(Shown() == first);

    OpenInstead(copy);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(Shown() == first) << "the copy shows strokes that were undone when it was taken";
    EXPECT_EQ(ZPD_RedoStroke(handle), ZPD_ERR_NOTHING_TO_DO);
    // painting goes on in the copy, and undo walks back to the first stroke and no further
    Stroke(b = Brush(), 0xFF00FF, 60, 10, 60, 240);
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_TRUE(Shown() == first);
    EXPECT_EQ(ZPD_UndoStroke(handle), 0);
    EXPECT_EQ(ZPD_UndoStroke(handle), ZPD_ERR_NOTHING_TO_DO);
}

TEST_F(DocumentCopyTest, ACopyKeepsThePermissionsOfTheFileItReplaces) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    const UmaskScope umask(022);
    struct Case {
        const char* name;
        bool existing;
        mode_t mode;      // of the file replaced
        mode_t expected;  // of the copy
    } cases[] = {
        {"a private drawing", true, 0600, 0600}, {"shared with the group", true, 0640, 0640},
        {"readable by all", true, 0644, 0644},   {"read-only for its owner", true, 0400, 0400},
        {"a new file", false, 0, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir.file(std::string(c.name) + ".qvdb");
        if (c.existing) {
            std::ofstream(target) << "an earlier save";
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        }
        ASSERT_EQ(ZPD_SaveCopyTo(handle, target.c_str()), ZPD_COPY_OK);
        EXPECT_EQ(ModeOf(target), c.expected);
        // and again over the copy itself, as the next Save does
        ASSERT_EQ(ZPD_SaveCopyTo(handle, target.c_str()), ZPD_COPY_OK);
        EXPECT_EQ(ModeOf(target), c.expected);
    }
    {
        // A new file follows the umask.
        const UmaskScope strict(077);
        const std::string target = dir.file("new under a strict umask.qvdb");
        ASSERT_EQ(ZPD_SaveCopyTo(handle, target.c_str()), ZPD_COPY_OK);
        EXPECT_EQ(ModeOf(target), 0600u);
    }
}

TEST_F(DocumentCopyTest, ACopyKeepsTheOwnerAndGroupOfTheFileItReplacesWhereTheSystemAllows) {
    if (!pelorin_test::RunsAsRoot()) GTEST_SKIP() << "giving a file to another user needs root, which this test is not";
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    const std::string target = dir.file("someone else's.qvdb");
    std::ofstream(target) << "an earlier save";
    ASSERT_EQ(::chown(target.c_str(), pelorin_test::kAnotherUser, 4343), 0);
    ASSERT_EQ(ZPD_SaveCopyTo(handle, target.c_str()), ZPD_COPY_OK);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, pelorin_test::kAnotherUser);
    EXPECT_EQ(st.st_gid, 4343u);
}

TEST_F(DocumentCopyTest, ACopyRemovesThePrivateFoldersKilledCopiesToItsTargetLeftAndNothingElse) {
    void* b = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(b, 0x0000FF, 20, 20, 200, 60);
    const pelorin_test::EnvSetting records("XDG_STATE_HOME", dir.file("state").c_str());
    const std::string target = dir.file("saved.qvdb");
    const canvas_test::Saver self{::geteuid(), ::getegid()};
    // A save to the target killed once its copy was made, and another once it was written: the
    // second removes what the first left, and leaves its own.
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().extension() == ".save") names.push_back(e.path().string());
        return names;
    };
    ASSERT_TRUE(canvas_test::KillSavesAt(CDatabase::CopyStep::Made, self, dir.file("killed.qvdb"), {target}));
    const std::vector<std::string> first = leftovers();
    ASSERT_TRUE(canvas_test::KillSavesAt(CDatabase::CopyStep::Written, self, dir.file("killed.qvdb"), {target}));
    const std::vector<std::string> second = leftovers();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first, second);
    // What stands beside them under names like theirs, and was not made by a save.
    const std::string other = dir.file("other folder");
    fs::create_directory(other);
    std::ofstream(other + "/file") << "someone's file";
    enum Kind { LikeALeftover, OpenFolder, OtherUsersFolder, File, Link };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        {".saved.qvdb.0123456789abcdef.save", LikeALeftover},
        {".saved.qvdb.fedcba9876543210.save", LikeALeftover},
        {".saved.qvdb.0123456789ABCDEF.save", LikeALeftover},
        {".saved.qvdb.0123456789abcde.save", LikeALeftover},
        {".saved.qvdb.0123456789abcdef.save~", LikeALeftover},
        {"saved.qvdb.0123456789abcdef.save", LikeALeftover},
        {".other.qvdb.0123456789abcdef.save", LikeALeftover},
        {".saved.qvdb.1111111111111111.save", OpenFolder},
        {".saved.qvdb.2222222222222222.save", OtherUsersFolder},
        {".saved.qvdb.3333333333333333.save", File},
        {".saved.qvdb.4444444444444444.save", Link},
    };
    for (const auto& c : cases) {
        const std::string entry = dir.file(c.name);
        switch (c.kind) {
        case LikeALeftover:
        case OpenFolder:
        case OtherUsersFolder:
            fs::create_directory(entry);
            std::ofstream(entry + "/copy.qvdb") << "SQLite format 3";
            ::chmod(entry.c_str(), c.kind == OpenFolder ? 0755 : 0700);
            // (a folder of another user can be made by root alone; elsewhere it is this user's)
            if (c.kind == OtherUsersFolder && pelorin_test::RunsAsRoot()) {
                ASSERT_EQ(::chown(entry.c_str(), pelorin_test::kAnotherUser, pelorin_test::kAnotherUser), 0);
            }
            break;
        case File:
            std::ofstream(entry) << "SQLite format 3";
            break;
        case Link:
            fs::create_directory_symlink(other, entry);
            break;
        }
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(ZPD_SaveCopyTo(handle, target.c_str()), ZPD_COPY_OK);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(second[0])) << second[0];
    // (said of the one that held a copy)
    EXPECT_NE(said.find("left by a save that did not end"), std::string::npos) << said;
    for (const auto& c : cases) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir.file(c.name)))) << c.name;
        EXPECT_EQ(said.find("/" + std::string(c.name) + "\""), std::string::npos) << said;
        if (c.kind != File && c.kind != Link) {
            EXPECT_EQ(FileBytes(dir.file(c.name) + "/copy.qvdb"), "SQLite format 3") << c.name;
        }
    }
    EXPECT_EQ(FileBytes(other + "/file"), "someone's file");
    EXPECT_EQ(RawDb(target).one("PRAGMA integrity_check"), "ok");
}
