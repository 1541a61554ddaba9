// Files beside a drawing at its journals' names (NAME-journal, NAME-wal, NAME-shm), put there before
// the drawing is opened or while it is open, through the library's open in place and the copy
// export. A file that could be another's than the drawing's own (another user's, one others may
// write, a link, the owner's journal of another drawing renamed in where others may rename
// entries) is never played, written nor removed: the drawing opens as it stands on disk, that is
// said, and the store goes on writing every stroke (its journal in memory while the name is
// taken, said once). Only in the owner's own folder is the owner's journal played.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OpeningFixtures.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "WaitLimit.h"
#include "kestrum/kestrum.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

const gid_t kSharingGroup = 4243;
// Cells painted on the drawing once it is open: each a write of its own.
const int kPaintedCells = 6;
const char kJournalInMemory[] = "written with its journal in memory";

// Where the drawing lies.
enum class Folder {
    OwnersOwn,  // 0755, the owner's: no one else may make or rename entries
    Shared,     // 0777: anyone may
    Group,      // 2775, of a group whose members may
    Sticky,     // 1777: anyone may make entries (and links), none rename another's
};

// What is put at the names beside the drawing X (in the folder), and what a drawing of the
// owner's own, "other.qvdb", with a journal left hot, gives it.
enum class Beside {
    AnotherUsersJournal,             // another user's hot journal (of a drawing of theirs)
    OwnersJournalAllMayWrite,        // the owner's hot journal, mode 0666
    HardLinkToOwnersJournal,         // a second name of the owner's hot journal
    SymlinkToOwnersJournal,          // a link to the owner's hot journal
    OwnersJournalRenamedIn,          // the owner's hot journal of another drawing under X's journal name
    AnotherUsersLogAndSharedMemory,  // another user's log and shared memory file, X written with a log
};

struct Row {
    const char* name;
    Beside beside;
    Folder folder;
    bool played;     // the file is the drawing's own journal for the rule: played
    bool needsRoot;  // (a file of another user, a folder of another group)
};

const Row kRows[] = {
    {"AnotherUsersJournal", Beside::AnotherUsersJournal, Folder::Sticky, false, true},
    {"OwnersJournalAllMayWrite", Beside::OwnersJournalAllMayWrite, Folder::OwnersOwn, false, false},
    {"HardLinkToOwnersJournal", Beside::HardLinkToOwnersJournal, Folder::OwnersOwn, false, false},
    {"SymlinkToOwnersJournal", Beside::SymlinkToOwnersJournal, Folder::OwnersOwn, false, false},
    {"OwnersJournalOfAnotherDrawingInASharedFolder", Beside::OwnersJournalRenamedIn, Folder::Shared, false, false},
    {"OwnersJournalOfAnotherDrawingInAGroupsFolder", Beside::OwnersJournalRenamedIn, Folder::Group, false, true},
    {"OwnersJournalOfAnotherDrawingInAStickyFolder", Beside::OwnersJournalRenamedIn, Folder::Sticky, false, false},
    {"OwnersJournalOfAnotherDrawingInTheOwnersFolder", Beside::OwnersJournalRenamedIn, Folder::OwnersOwn, true, false},
    {"AnotherUsersLogAndSharedMemory", Beside::AnotherUsersLogAndSharedMemory, Folder::Sticky, false, true},
};

enum class When { BeforeTheOpen, WhileOpen };
enum class Route { InPlace, CopyExport };

// What stands at a name, to tell that it was left as it was.
struct Standing {
    bool there = false;
    struct stat st {};
    std::string bytes;
    static Standing At(const std::string& path) {
        Standing s;
        s.there = lstat(path.c_str(), &s.st) == 0;
        if (s.there && S_ISREG(s.st.st_mode)) s.bytes = FileBytes(path);
        return s;
    }
    bool operator==(const Standing& o) const {
        return there == o.there && st.st_ino == o.st.st_ino && st.st_uid == o.st.st_uid && st.st_mode == o.st.st_mode &&
               st.st_nlink == o.st.st_nlink && bytes == o.bytes;
    }
};

class FilesBesideDrawing : public ::testing::TestWithParam<std::tuple<Row, When, Route>> {
protected:
    void SetUp() override {
        row = std::get<0>(GetParam());
        if (row.needsRoot && !pelorin_test::RunsAsRoot()) GTEST_SKIP() << "made only as root";
        folder = dir.file("folder");
        fs::create_directory(folder);
        chmod(dir.path().c_str(), 0755);
        const mode_t modes[] = {0755, 0777, 02775, 01777};
        if (row.folder == Folder::Group) {
            ASSERT_EQ(chown(folder.c_str(), geteuid(), kSharingGroup), 0);
        }
        ASSERT_EQ(chmod(folder.c_str(), modes[int(row.folder)]), 0);
        path = folder + "/drawing.qvdb";
        copy = folder + "/copy.qvdb";
        MakeDrawing(path);
        if (row.beside == Beside::AnotherUsersLogAndSharedMemory) {
            ASSERT_TRUE(RawDb(path).exec("PRAGMA journal_mode = WAL"));
        }
        rows = CellRows(path);
    }

    // The names beside drawing x that the row puts something at.
    std::vector<std::string> NamesBeside(const std::string& x) const {
        if (row.beside == Beside::AnotherUsersLogAndSharedMemory) return {x + "-wal", x + "-shm"};
        return {x + "-journal"};
    }

    // Puts the row's file(s) beside drawing x.
    void Place(const std::string& x) {
        const std::string other = folder + "/other.qvdb", journal = x + "-journal";
        MakeDrawing(other, 3);
        if (row.beside == Beside::AnotherUsersLogAndSharedMemory) {
            ASSERT_TRUE(RawDb(other).exec("PRAGMA journal_mode = WAL"));
            LeaveLog(other);
            for (const char* suffix : {"-wal", "-shm"}) {
                fs::rename(other + suffix, x + suffix);
                ASSERT_EQ(chown((x + suffix).c_str(), pelorin_test::kAnotherUser, pelorin_test::kAnotherUser), 0);
            }
            return;
        }
        LeaveHotJournal(other);
        ASSERT_GT(fs::file_size(other + "-journal"), 0u);
        switch (row.beside) {
        case Beside::AnotherUsersJournal:
            fs::rename(other + "-journal", journal);
            ASSERT_EQ(chown(journal.c_str(), pelorin_test::kAnotherUser, pelorin_test::kAnotherUser), 0);
            break;
        case Beside::OwnersJournalAllMayWrite:
            fs::rename(other + "-journal", journal);
            ASSERT_EQ(chmod(journal.c_str(), 0666), 0);
            break;
        case Beside::HardLinkToOwnersJournal:
            fs::create_hard_link(other + "-journal", journal);
            break;
        case Beside::SymlinkToOwnersJournal:
            fs::create_symlink(other + "-journal", journal);
            break;
        case Beside::OwnersJournalRenamedIn:
            fs::rename(other + "-journal", journal);
            break;
        case Beside::AnotherUsersLogAndSharedMemory:
            break;
        }
    }

    std::vector<Standing> StandingBeside(const std::string& x) const {
        std::vector<Standing> s;
        for (const std::string& name : NamesBeside(x)) s.push_back(Standing::At(name));
        return s;
    }
    // Removes what stands beside x (SQLite itself, reading x below, would play it).
    void RemoveBeside(const std::string& x) const {
        for (const std::string& name : NamesBeside(x)) fs::remove(name);
    }

    Row row;
    TempDir dir;
    std::string folder, path, copy;
    std::vector<std::string> rows;
};

// Paints cells on the open store, each written on its own; whether the store took them all.
bool Paint(CDatabase& db, int from, int count) {
    for (int i = 0; i < count; ++i) {
        const std::vector<unsigned char> cell = store_test::Cell(static_cast<unsigned char>(90 + i));
        db.SaveCellInfo(const_cast<unsigned char*>(cell.data()), 30 + from + i, 30, 500 + from + i, 1);
        db.WaitFinfishSaving();
    }
    return db.Writable();
}

// What the library says on standard error while it lives (or until Said()).
class StderrKept {
public:
    StderrKept() { testing::internal::CaptureStderr(); }
    ~StderrKept() { Said(); }
    const std::string& Said() {
        if (m_capturing) m_said = testing::internal::GetCapturedStderr();
        m_capturing = false;
        return m_said;
    }

private:
    bool m_capturing = true;
    std::string m_said;
};

// The lines of text that name the drawing at path and hold part.
size_t LinesSaying(const std::string& text, const std::string& path, const std::string& part) {
    size_t n = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        n += line.find("\"" + path + "\"") != std::string::npos && line.find(part) != std::string::npos;
        at = end + 1;
    }
    return n;
}

}  // namespace

TEST_P(FilesBesideDrawing, NeverPlayedNorWrittenUnlessTheDrawingsOwnAndEveryStrokeIsWritten) {
    const When when = std::get<1>(GetParam());
    const Route route = std::get<2>(GetParam());
    const std::string source = FileBytes(path);
    // The drawing the store opens and writes: the file itself, or its working copy.
    const std::string opened = route == Route::InPlace ? path : copy;

    StderrKept kept;
    if (when == When::BeforeTheOpen) Place(path);
    const std::vector<Standing> placed = StandingBeside(path);
    if (route == Route::CopyExport) {
        ASSERT_EQ(ZPD_CopyDocumentForOpening(path.c_str(), copy.c_str()), ZPD_COPY_OK);
        EXPECT_TRUE(FileBytes(path) == source) << "the drawing was written";
    }
    int damage = -1;
    bool writable = false;
    std::vector<Standing> placedWhileOpen;
    {
        CDatabase db(opened.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
        damage = db.GetOpeningDamage();
        writable = Paint(db, 0, kPaintedCells / 2);
        if (when == When::WhileOpen) {
            Place(opened);
            placedWhileOpen = StandingBeside(opened);
        }
        writable = writable && Paint(db, kPaintedCells / 2, kPaintedCells - kPaintedCells / 2);
    }
    const std::string said = kept.Said();
    const std::vector<Standing> after = StandingBeside(opened);
    const bool placedBesideSource = when == When::BeforeTheOpen;

    if (row.played) {
        // The owner's own folder: only the owner can have put it there; it is played as a
        // crash's own journal is (in place: into the file; the copy export: into the copy only),
        // whatever it then makes of the drawing.
        EXPECT_EQ(damage & ZPD_DAMAGE_JOURNAL, 0) << said;
        if (route == Route::InPlace || when == When::WhileOpen) {
            EXPECT_FALSE(after[0].there) << said;
        }
        if (route == Route::CopyExport && placedBesideSource) {
            EXPECT_TRUE(StandingBeside(path) == placed);
        }
        return;
    }
    EXPECT_TRUE(writable) << said;
    // Never played, written nor removed ...
    if (placedBesideSource) {
        EXPECT_TRUE(StandingBeside(path) == placed) << "a file beside the drawing was written or removed";
        EXPECT_EQ(damage, ZPD_DAMAGE_JOURNAL) << said;
        EXPECT_NE(said.find(fs::path(NamesBeside(path)[0]).filename().string()), std::string::npos) << said;
    } else {
        EXPECT_TRUE(after == placedWhileOpen) << "a file beside the drawing was written or removed";
        // ... and while its name is taken the store's journal is in memory, said once.
        if (row.beside != Beside::AnotherUsersLogAndSharedMemory) {
            EXPECT_EQ(LinesSaying(said, opened, kJournalInMemory), 1u) << said;
        }
    }
    // ... and the drawing holds its own cells and every one painted.
    RemoveBeside(opened);
    RemoveBeside(path);
    EXPECT_EQ(RawDb(opened).one("PRAGMA quick_check"), "ok");
    std::vector<std::string> cells = CellRows(opened);
    ASSERT_EQ(cells.size(), rows.size() + kPaintedCells) << said;
    cells.resize(rows.size());
    EXPECT_EQ(cells, rows) << said;
}

INSTANTIATE_TEST_SUITE_P(Table, FilesBesideDrawing,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(When::BeforeTheOpen, When::WhileOpen),
                                            ::testing::Values(Route::InPlace, Route::CopyExport)),
                         [](const ::testing::TestParamInfo<FilesBesideDrawing::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == When::BeforeTheOpen ? "_PlacedBeforeTheOpen"
                                                                                    : "_PlacedWhileOpen") +
                                    (std::get<2>(info.param) == Route::InPlace ? "_InPlace" : "_CopyExport");
                         });

TEST(FilesBesideDrawingOfItsOwner, ACrashsOwnLogInTheOwnersFolderIsPlayedOnBothRoutesAndTheDrawingThenKeepsAJournal) {
    for (const Route route : {Route::InPlace, Route::CopyExport}) {
        SCOPED_TRACE(route == Route::InPlace ? "in place" : "copy export");
        TempDir dir;
        const std::string path = dir.file("drawing.qvdb"), copy = dir.file("copy.qvdb");
        MakeDrawing(path);
        ASSERT_TRUE(RawDb(path).exec("PRAGMA journal_mode = WAL"));
        // A writer killed after it committed the deletion of every cell to the log.
        LeaveLog(path);
        ASSERT_GT(fs::file_size(path + "-wal"), 0u);
        if (route == Route::CopyExport) {
            ASSERT_EQ(ZPD_CopyDocumentForOpening(path.c_str(), copy.c_str()), ZPD_COPY_OK);
        }
        const std::string opened = route == Route::InPlace ? path : copy;
        {
            CDatabase db(opened.c_str(), 8000);
            ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
            EXPECT_EQ(db.GetOpeningDamage(), 0);
            ASSERT_TRUE(Paint(db, 0, 1));
        }
        // What the log held is in the drawing, and what was painted after.
        EXPECT_EQ(RawDb(opened).one("SELECT count(*) FROM StrokesDataInfo"), "1");
        // The drawing is written with a rollback journal from then on: no log beside it.
        EXPECT_EQ(RawDb(opened).one("PRAGMA journal_mode"), "delete");
        if (route == Route::InPlace) {
            EXPECT_FALSE(fs::exists(path + "-wal"));
        }
    }
}

namespace {

// Where others may put entries beside a drawing, and how it is opened.
struct ComingAndGoingCase {
    const char* name;
    mode_t folderMode;
    Route route;
};

const ComingAndGoingCase kComingAndGoingCases[] = {
    {"InAStickyFolder_InPlace", 01777, Route::InPlace},
    {"InAStickyFolder_CopyExport", 01777, Route::CopyExport},
    {"InAFolderAllMayWrite_InPlace", 0777, Route::InPlace},
    {"InAFolderAllMayWrite_CopyExport", 0777, Route::CopyExport},
};

// Strokes the host paints, each a write of its own, while the other user's files come and go.
const int kStrokesWhileOthersPlay = 40;
// The other user's rounds at most (each puts files at both names, then removes them).
const long kMostRounds = 10000000;

class FilesComingAndGoingBesideDrawing : public ::testing::TestWithParam<ComingAndGoingCase> {};

}  // namespace

TEST_P(FilesComingAndGoingBesideDrawing, AnotherUserPuttingAndRemovingThemNeverStopsAWriteAndEveryStrokeIsKept) {
    const ComingAndGoingCase& c = GetParam();
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string folder = dir.file("shared"), path = folder + "/drawing.qvdb", copy = folder + "/copy.qvdb";
    fs::create_directory(folder);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    MakeDrawing(path);
    const std::vector<std::string> rows = CellRows(path);
    StderrKept kept;
    if (c.route == Route::CopyExport) {
        ASSERT_EQ(ZPD_CopyDocumentForOpening(path.c_str(), copy.c_str()), ZPD_COPY_OK);
    }
    const std::string opened = c.route == Route::InPlace ? path : copy;

    std::unique_ptr<CDatabase> db(new CDatabase(opened.c_str(), 8000));
    ASSERT_TRUE(db->IsOpen()) << db->GetOpenError();
    // Another user puts files at the journal's and the log's names and removes them again, round
    // after round (some empty, some holding a byte), until the host has painted.
    std::atomic<bool> painted{false};
    std::atomic<long> rounds{0};
    std::thread other([&] {
        pelorin_test::RunAsUnprivilegedUser([&] {
            for (long round = 0; round < kMostRounds && !painted; ++round) {
                for (const std::string& name : {opened + "-journal", opened + "-wal"}) {
                    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
                    if (fd < 0) continue;
                    if (round % 2 == 1) (void)!write(fd, "x", 1);
                    close(fd);
                }
                for (const std::string& name : {opened + "-journal", opened + "-wal"}) unlink(name.c_str());
                rounds = round + 1;
            }
        });
    });
    bool writable = true;
    bool othersPlayed = true;
    for (int i = 0; i < kStrokesWhileOthersPlay && writable && othersPlayed; ++i) {
        // (at least one round of theirs between any two writes)
        const long seen = rounds;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pelorin_test::kWaitLimitMs);
        while (rounds == seen && rounds < kMostRounds && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        othersPlayed = rounds != seen;
        writable = Paint(*db, i, 1);
    }
    painted = true;
    other.join();
    const std::string said = kept.Said();
    ASSERT_TRUE(othersPlayed) << "the other user's files stopped coming and going";
    EXPECT_TRUE(writable) << said;
    EXPECT_EQ(db->GetStoreError(), 0) << said;
    db.reset();

    // Every stroke is in the file, and it is sound.
    for (const std::string& name : {opened + "-journal", opened + "-wal"}) fs::remove(name);
    EXPECT_EQ(RawDb(opened).one("PRAGMA quick_check"), "ok");
    std::vector<std::string> cells = CellRows(opened);
    ASSERT_EQ(cells.size(), rows.size() + kStrokesWhileOthersPlay) << said;
    cells.resize(rows.size());
    EXPECT_EQ(cells, rows) << said;
}

INSTANTIATE_TEST_SUITE_P(Folders, FilesComingAndGoingBesideDrawing, ::testing::ValuesIn(kComingAndGoingCases),
                         [](const ::testing::TestParamInfo<ComingAndGoingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FilesBesideDrawingEmpty, AnEmptyFileAtTheJournalsNameHoldsNothingToPlayAndIsNotSaidAsAJournal) {
    for (const Route route : {Route::InPlace, Route::CopyExport}) {
        SCOPED_TRACE(route == Route::InPlace ? "in place" : "copy export");
        TempDir dir;
        chmod(dir.path().c_str(), 0755);
        const std::string folder = dir.file("shared"), path = folder + "/drawing.qvdb", copy = folder + "/copy.qvdb";
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
        MakeDrawing(path);
        const std::vector<std::string> rows = CellRows(path);
        // Another user's empty file (the owner's own where no other user can be had).
        const std::string empty = path + "-journal";
        std::ofstream(empty).flush();
        if (pelorin_test::RunsAsRoot()) {
            ASSERT_EQ(chown(empty.c_str(), pelorin_test::kAnotherUser, pelorin_test::kAnotherUser), 0);
        }
        const Standing placed = Standing::At(empty);
        StderrKept kept;
        if (route == Route::CopyExport) {
            ASSERT_EQ(ZPD_CopyDocumentForOpening(path.c_str(), copy.c_str()), ZPD_COPY_OK);
        }
        const std::string opened = route == Route::InPlace ? path : copy;
        {
            CDatabase db(opened.c_str(), 8000);
            ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
            EXPECT_EQ(db.GetOpeningDamage() & ZPD_DAMAGE_JOURNAL, 0) << kept.Said();
            EXPECT_TRUE(Paint(db, 0, 1));
        }
        const std::string said = kept.Said();
        EXPECT_EQ(said.find("drawing.qvdb-journal"), std::string::npos) << said;
        EXPECT_TRUE(Standing::At(empty) == placed) << "the empty file was written or removed";
        EXPECT_EQ(CellRows(opened).size(), rows.size() + 1) << said;
    }
}
