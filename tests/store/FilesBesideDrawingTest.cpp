// Files beside a drawing at the names SQLite gives its journal and log (NAME-journal, NAME-wal,
// NAME-shm), put there before the drawing is opened or while it is open, by the drawing's owner
// (another drawing's, copied or renamed in by a program of the owner's) or by another user, through
// the library's open in place and the copy export. None is ever played, written nor removed: the
// library keeps the drawing's journal in a private folder of its own, and plays only that one. The
// drawing opens as it stands on disk, a file found there is said, and every stroke is written.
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

// Cells painted on the drawing once it is open: each a write of its own.
const int kPaintedCells = 6;

// What is put at the names beside the drawing X: what another drawing, "other.qvdb", left there
// when a writer of it died in the middle of a write (a hot journal; a log and its shared memory
// file), the owner's (in the owner's own folder) or another user's (in a folder all may write).
enum class Beside { Journal, LogAndSharedMemory };
enum class Whose { Owners, AnotherUsers };

struct Row {
    const char* name;
    Beside beside;
    Whose whose;
};

const Row kRows[] = {
    {"OwnersJournalOfAnotherDrawing", Beside::Journal, Whose::Owners},
    {"OwnersLogOfAnotherDrawing", Beside::LogAndSharedMemory, Whose::Owners},
    {"AnotherUsersJournal", Beside::Journal, Whose::AnotherUsers},
    {"AnotherUsersLog", Beside::LogAndSharedMemory, Whose::AnotherUsers},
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
        if (row.whose == Whose::AnotherUsers && !pelorin_test::RunsAsRoot())
            GTEST_SKIP() << "another user's file is made only as root";
        folder = dir.file("folder");
        fs::create_directory(folder);
        chmod(dir.path().c_str(), 0755);
        ASSERT_EQ(chmod(folder.c_str(), row.whose == Whose::Owners ? 0755 : 01777), 0);
        path = folder + "/drawing.qvdb";
        copy = folder + "/copy.qvdb";
        MakeDrawing(path);
        rows = CellRows(path);
    }

    // The names beside drawing x that the row puts something at.
    std::vector<std::string> NamesBeside(const std::string& x) const {
        if (row.beside == Beside::LogAndSharedMemory) return {x + "-wal", x + "-shm"};
        return {x + "-journal"};
    }

    // Puts the row's file(s) beside drawing x.
    void Place(const std::string& x) {
        const std::string other = folder + "/other.qvdb";
        MakeDrawing(other, 3);
        const std::vector<std::string> suffixes = row.beside == Beside::Journal
                                                      ? std::vector<std::string>{"-journal"}
                                                      : std::vector<std::string>{"-wal", "-shm"};
        if (row.beside == Beside::Journal) {
            LeaveHotJournal(other);
        } else {
            ASSERT_TRUE(RawDb(other).exec("PRAGMA journal_mode = WAL"));
            LeaveLog(other);
        }
        for (const std::string& suffix : suffixes) {
            ASSERT_GT(fs::file_size(other + suffix), 0u);
            fs::rename(other + suffix, x + suffix);
            if (row.whose == Whose::AnotherUsers) {
                ASSERT_EQ(chown((x + suffix).c_str(), pelorin_test::kAnotherUser, pelorin_test::kAnotherUser), 0);
            }
        }
    }

    std::vector<Standing> StandingBeside(const std::string& x) const {
        std::vector<Standing> s;
        for (const std::string& name : NamesBeside(x)) s.push_back(Standing::At(name));
        return s;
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

}  // namespace

TEST_P(FilesBesideDrawing, AreNeverPlayedWrittenNorRemovedAndEveryStrokeIsWritten) {
    const When when = std::get<1>(GetParam());
    const Route route = std::get<2>(GetParam());
    // The drawing the store opens and writes: the file itself, or its working copy.
    const std::string opened = route == Route::InPlace ? path : copy;

    StderrKept kept;
    if (when == When::BeforeTheOpen) Place(path);
    const std::vector<Standing> placed = StandingBeside(path);
    if (route == Route::CopyExport) {
        const std::string source = FileBytes(path);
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
    EXPECT_TRUE(writable) << said;
    if (when == When::BeforeTheOpen) {
        EXPECT_TRUE(StandingBeside(path) == placed) << "a file beside the drawing was written or removed";
        EXPECT_EQ(damage, ZPD_DAMAGE_JOURNAL) << said;
        EXPECT_NE(said.find(fs::path(NamesBeside(path)[0]).filename().string()), std::string::npos) << said;
    } else {
        EXPECT_TRUE(StandingBeside(opened) == placedWhileOpen) << "a file beside the drawing was written or removed";
        EXPECT_EQ(damage, 0) << said;
    }
    // The drawing holds its own cells and every one painted, read as it stands on disk (SQLite's
    // own layer would play what stands beside it).
    EXPECT_EQ(RawDb(opened, store_test::OnDisk{}).one("PRAGMA quick_check"), "ok");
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
