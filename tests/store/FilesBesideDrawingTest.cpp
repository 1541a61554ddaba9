// Files beside a drawing at the names SQLite gives its journal and log (NAME-journal, NAME-wal,
// NAME-shm), through the library's open in place and the copy export:
// - what is the drawing's own (its own crash's journal, its own log, and, as SQLite trusts the
//   owner's programs, another drawing's journal the owner renamed there) is played as SQLite itself
//   plays it: into the drawing in place, into the copy only by the export, which never writes its
//   source; and a plain SQLite open afterwards finds every cell the library confirmed;
// - what is not (another user's file, a link, a FIFO, a folder, the owner's log beside a drawing
//   written with a rollback journal), put there before the open or while the drawing is open, is
//   never played, written nor removed: the drawing opens as it stands on disk, a file found there is
//   said, the drawing is not written in place while it stands (it is painted in a private copy),
//   and every stroke is written; but a file put over the journal's name while the drawing is open
//   leaves the store no journal anyone would find after a crash: the store stops at its next commit
//   and says so, every stroke written before kept.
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

// Paints cells on the open store, each written on its own; whether the store took them all, and
// whether it reads them back.
bool Paint(CDatabase& db, int from, int count) {
    bool read = true;
    for (int i = 0; i < count; ++i) {
        const std::vector<unsigned char> cell = store_test::Cell(static_cast<unsigned char>(90 + i));
        db.SaveCellInfo(const_cast<unsigned char*>(cell.data()), 30 + from + i, 30, 500 + from + i, 1);
        db.WaitFinfishSaving();
        std::vector<unsigned char> out(CELL_BYTES);
        read = read && db.GetCellInfoDirect(out.data(), 30 + from + i, 30, 500 + from + i) == 0 && out == cell;
    }
    return db.Writable() && read;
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

// What is put beside the drawing X, by whom, and at which names.
enum class Planted {
    AnotherUsersJournal,        // another drawing's hot journal, another user's, at X-journal
    AnotherUsersLog,            // another drawing's log and its memory, another user's
    OwnersLogOfAnotherDrawing,  // the same, the owner's, beside X written with a rollback journal
    LinkAtTheJournalsName,      // the owner's link to another drawing's hot journal
    FifoAtTheJournalsName,      //
    FolderAtTheJournalsName,    //
};

struct Row {
    const char* name;
    Planted planted;
};

// Files, which can also be renamed over the names while the drawing is open.
const Row kNeverPlayedFiles[] = {
    {"AnotherUsersJournal", Planted::AnotherUsersJournal},
    {"AnotherUsersLog", Planted::AnotherUsersLog},
    {"OwnersLogOfAnotherDrawing", Planted::OwnersLogOfAnotherDrawing},
};
const Row kNeverPlayedOthers[] = {
    {"LinkAtTheJournalsName", Planted::LinkAtTheJournalsName},
    {"FifoAtTheJournalsName", Planted::FifoAtTheJournalsName},
    {"FolderAtTheJournalsName", Planted::FolderAtTheJournalsName},
};

bool AnotherUsers(Planted p) { return p == Planted::AnotherUsersJournal || p == Planted::AnotherUsersLog; }
bool Logs(Planted p) { return p == Planted::AnotherUsersLog || p == Planted::OwnersLogOfAnotherDrawing; }

class FilesBesideDrawing : public ::testing::TestWithParam<std::tuple<Row, When, Route>> {
protected:
    void SetUp() override {
        row = std::get<0>(GetParam());
        if (AnotherUsers(row.planted) && !pelorin_test::RunsAsRoot())
            GTEST_SKIP() << "another user's file is made only as root";
        folder = dir.file("folder");
        fs::create_directory(folder);
        chmod(dir.path().c_str(), 0755);
        ASSERT_EQ(chmod(folder.c_str(), AnotherUsers(row.planted) ? 01777 : 0755), 0);
        path = folder + "/drawing.qvdb";
        copy = folder + "/copy.qvdb";
        MakeDrawing(path);
        rows = CellRows(path);
    }

    // The names beside drawing x that the row puts something at.
    std::vector<std::string> NamesBeside(const std::string& x) const {
        if (Logs(row.planted)) return {x + "-wal", x + "-shm"};
        return {x + "-journal"};
    }

    // Puts the row's file(s) beside drawing x.
    void Place(const std::string& x) {
        const std::string other = dir.file("other.qvdb");
        MakeDrawing(other, 3);
        switch (row.planted) {
        case Planted::FifoAtTheJournalsName:
            ASSERT_EQ(mkfifo((x + "-journal").c_str(), 0666), 0);
            return;
        case Planted::FolderAtTheJournalsName:
            ASSERT_TRUE(fs::create_directory(x + "-journal"));
            return;
        case Planted::LinkAtTheJournalsName:
            LeaveHotJournal(other);
            fs::create_symlink(other + "-journal", x + "-journal");
            return;
        default:
            break;
        }
        if (Logs(row.planted)) {
            ASSERT_TRUE(RawDb(other).exec("PRAGMA journal_mode = WAL"));
            LeaveLog(other);
        } else {
            LeaveHotJournal(other);
        }
        for (const std::string& name : NamesBeside(x)) {
            const std::string suffix = name.substr(x.size());
            ASSERT_GT(fs::file_size(other + suffix), 0u);
            fs::rename(other + suffix, name);
            if (AnotherUsers(row.planted)) {
                ASSERT_EQ(chown(name.c_str(), pelorin_test::kAnotherUser, pelorin_test::kAnotherUser), 0);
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

}  // namespace

TEST_P(FilesBesideDrawing, AreNeverPlayedWrittenNorRemovedAndEveryStrokeIsWritten) {
    const When when = std::get<1>(GetParam());
    const Route route = std::get<2>(GetParam());
    // The drawing the store opens: the file itself, or its working copy.
    const std::string opened = route == Route::InPlace ? path : copy;
    // Placed before the open, they keep the drawing from being written in place; put over the
    // journal's name while it is open, they stop the store at its next commit.
    const bool privately = route == Route::InPlace && when == When::BeforeTheOpen;
    const bool stops = when == When::WhileOpen && !Logs(row.planted);

    StderrKept kept;
    if (when == When::BeforeTheOpen) Place(path);
    const std::vector<Standing> placed = StandingBeside(path);
    const std::string before = FileBytes(path);
    if (route == Route::CopyExport) {
        ASSERT_EQ(ZPD_CopyDocumentForOpening(path.c_str(), copy.c_str()), ZPD_COPY_OK);
        EXPECT_TRUE(FileBytes(path) == before) << "the drawing was written";
    }
    int damage = -1;
    bool painted = false;
    std::vector<Standing> placedWhileOpen;
    {
        CDatabase db(opened.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
        damage = db.GetOpeningDamage();
        painted = Paint(db, 0, kPaintedCells / 2);
        if (when == When::WhileOpen) {
            Place(opened);
            placedWhileOpen = StandingBeside(opened);
        }
        painted = painted && Paint(db, kPaintedCells / 2, kPaintedCells - kPaintedCells / 2);
    }
    const std::string said = kept.Said();
    EXPECT_EQ(painted, !stops) << said;
    if (stops) {
        EXPECT_NE(said.find("can no longer be written"), std::string::npos) << said;
    }
    if (when == When::BeforeTheOpen) {
        EXPECT_TRUE(StandingBeside(path) == placed) << "a file beside the drawing was written or removed";
        EXPECT_EQ(damage, privately ? ZPD_DAMAGE_JOURNAL | ZPD_DAMAGE_PRIVATE_COPY : ZPD_DAMAGE_JOURNAL) << said;
        EXPECT_NE(said.find(fs::path(NamesBeside(path)[0]).filename().string()), std::string::npos) << said;
    } else {
        EXPECT_TRUE(StandingBeside(opened) == placedWhileOpen) << "a file beside the drawing was written or removed";
        EXPECT_EQ(damage, 0) << said;
    }
    // The drawing holds its own cells, read as it stands on disk (SQLite's own layer would play
    // what stands beside it), and, where it was written, every one painted.
    EXPECT_EQ(RawDb(opened, store_test::OnDisk{}).one("PRAGMA quick_check"), "ok");
    std::vector<std::string> cells = CellRows(opened);
    if (privately) {
        EXPECT_TRUE(FileBytes(path) == before) << "the drawing was written in place";
        EXPECT_EQ(cells, rows);
        return;
    }
    ASSERT_EQ(cells.size(), rows.size() + (stops ? kPaintedCells / 2 : kPaintedCells)) << said;
    cells.resize(rows.size());
    EXPECT_EQ(cells, rows) << said;
}

namespace {
std::string FilesBesideName(const ::testing::TestParamInfo<FilesBesideDrawing::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == When::BeforeTheOpen ? "_PlacedBeforeTheOpen" : "_PlacedWhileOpen") +
           (std::get<2>(info.param) == Route::InPlace ? "_InPlace" : "_CopyExport");
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Files, FilesBesideDrawing,
                         ::testing::Combine(::testing::ValuesIn(kNeverPlayedFiles),
                                            ::testing::Values(When::BeforeTheOpen, When::WhileOpen),
                                            ::testing::Values(Route::InPlace, Route::CopyExport)),
                         FilesBesideName);
INSTANTIATE_TEST_SUITE_P(Others, FilesBesideDrawing,
                         ::testing::Combine(::testing::ValuesIn(kNeverPlayedOthers),
                                            ::testing::Values(When::BeforeTheOpen),
                                            ::testing::Values(Route::InPlace, Route::CopyExport)),
                         FilesBesideName);

namespace {

// What of the drawing's own stands beside it before the open.
enum class Own {
    CrashsJournal,            // its store killed in the middle of a write
    Log,                      // a program of the owner's wrote it with a log, and died with commits in it
    JournalOfAnotherDrawing,  // a program of the owner's renamed another drawing's hot journal there
};

struct OwnRow {
    const char* name;
    Own own;
};

const OwnRow kOwnRows[] = {
    {"ItsCrashsJournal", Own::CrashsJournal},
    {"ItsLog", Own::Log},
    {"AnotherDrawingsJournalTheOwnerPutThere", Own::JournalOfAnotherDrawing},
};

class DrawingsOwnFilesBeside : public ::testing::TestWithParam<std::tuple<OwnRow, Route>> {};

// The cells (and whether the file is sound) that SQLite itself reads in a copy of the drawing at
// path with the files of suffixes beside it (those that stand there), copied to a folder of their
// own: SQLite's own open plays a journal or a log there (and checkpoints a log as it closes).
struct AsSQLiteReadsIt {
    bool sound = false;
    std::vector<std::string> cells;
};
AsSQLiteReadsIt ReadBySQLite(const std::string& path, const std::string& scratch,
                             const std::vector<std::string>& suffixes = {"-journal", "-wal", "-shm"}) {
    fs::create_directory(scratch);
    const std::string copied = scratch + "/drawing.qvdb";
    fs::copy_file(path, copied);
    for (const std::string& suffix : suffixes)
        if (fs::exists(path + suffix)) fs::copy_file(path + suffix, copied + suffix);
    AsSQLiteReadsIt read;
    read.sound = RawDb(copied).one("PRAGMA quick_check") == "ok";
    if (read.sound) read.cells = CellRows(copied);
    return read;
}

}  // namespace

TEST_P(DrawingsOwnFilesBeside, ArePlayedAsSQLitePlaysThemAndAPlainOpenFindsWhatTheLibraryConfirmed) {
    const Own own = std::get<0>(GetParam()).own;
    const Route route = std::get<1>(GetParam());
    TempDir dir;
    const std::string path = dir.file("drawing.qvdb"), copy = dir.file("copy.qvdb");
    MakeDrawing(path);
    std::vector<std::string> names = {path + "-journal"};
    switch (own) {
    case Own::CrashsJournal:
        ASSERT_TRUE(LeaveStoreJournal(path));
        break;
    case Own::Log:
        ASSERT_TRUE(RawDb(path).exec("PRAGMA journal_mode = WAL"));
        LeaveLog(path);
        names = {path + "-wal", path + "-shm"};
        break;
    case Own::JournalOfAnotherDrawing: {
        const std::string other = dir.file("other.qvdb");
        MakeDrawing(other, 3);
        LeaveHotJournal(other);
        fs::rename(other + "-journal", path + "-journal");
        break;
    }
    }
    ASSERT_TRUE(fs::exists(names[0]));
    const AsSQLiteReadsIt expected = ReadBySQLite(path, dir.file("scratch"));
    const std::string before = FileBytes(path), beside = FileBytes(names[0]);

    StderrKept kept;
    if (route == Route::CopyExport) {
        ASSERT_EQ(ZPD_CopyDocumentForOpening(path.c_str(), copy.c_str()), ZPD_COPY_OK) << kept.Said();
        // (read routes never write their source)
        EXPECT_TRUE(FileBytes(path) == before);
        EXPECT_TRUE(FileBytes(names[0]) == beside);
    }
    const std::string opened = route == Route::InPlace ? path : copy;
    {
        CDatabase db(opened.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError() << kept.Said();
        // As SQLite reads it: sound with the same cells, or damaged and said so.
        EXPECT_EQ(db.GetOpeningDamage() == 0, expected.sound) << kept.Said();
        EXPECT_TRUE(Paint(db, 0, kPaintedCells));
    }
    const std::string said = kept.Said();
    if (route == Route::InPlace) {
        names.push_back(path + "-journal");
        for (const std::string& name : names) EXPECT_FALSE(fs::exists(name)) << name << " is still there";
    }
    // A plain SQLite open afterwards finds what the library confirmed.
    RawDb plain(opened);
    EXPECT_EQ(plain.one("PRAGMA quick_check"), "ok") << said;
    std::vector<std::string> cells = CellRows(opened);
    ASSERT_GE(cells.size(), size_t(kPaintedCells)) << said;
    EXPECT_EQ(plain.one("SELECT count(*) FROM StrokesDataInfo WHERE StrokeID >= 500"), std::to_string(kPaintedCells));
    if (expected.sound) {
        cells.resize(expected.cells.size());
        EXPECT_EQ(cells, expected.cells) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DrawingsOwnFilesBeside,
                         ::testing::Combine(::testing::ValuesIn(kOwnRows),
                                            ::testing::Values(Route::InPlace, Route::CopyExport)),
                         [](const ::testing::TestParamInfo<DrawingsOwnFilesBeside::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Route::InPlace ? "_InPlace" : "_CopyExport");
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

// An empty file at the journal's name holds nothing to play: the drawing's own is taken as its
// journal (and goes when the drawing closes, as SQLite's journal goes); another user's is said,
// and keeps the drawing from being written in place, since the store could not make its journal
// there.
TEST(FilesBesideDrawingEmpty, TheOwnersIsTakenAsTheJournalAndAnotherUsersKeepsTheDrawingFromBeingWrittenInPlace) {
    for (const bool anotherUsers : {false, true}) {
        if (anotherUsers && !pelorin_test::RunsAsRoot()) continue;
        for (const Route route : {Route::InPlace, Route::CopyExport}) {
            SCOPED_TRACE(std::string(anotherUsers ? "another user's" : "the owner's") +
                         (route == Route::InPlace ? ", in place" : ", copy export"));
            TempDir dir;
            chmod(dir.path().c_str(), 0755);
            const std::string folder = dir.file("shared"), path = folder + "/drawing.qvdb",
                              copy = folder + "/copy.qvdb";
            fs::create_directory(folder);
            ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
            MakeDrawing(path);
            const std::vector<std::string> rows = CellRows(path);
            const std::string empty = path + "-journal";
            std::ofstream(empty).flush();
            if (anotherUsers) {
                ASSERT_EQ(chown(empty.c_str(), pelorin_test::kAnotherUser, pelorin_test::kAnotherUser), 0);
            }
            const Standing placed = Standing::At(empty);
            StderrKept kept;
            if (route == Route::CopyExport) {
                ASSERT_EQ(ZPD_CopyDocumentForOpening(path.c_str(), copy.c_str()), ZPD_COPY_OK);
            }
            const std::string opened = route == Route::InPlace ? path : copy;
            const bool privately = anotherUsers && route == Route::InPlace;
            {
                CDatabase db(opened.c_str(), 8000);
                ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
                EXPECT_EQ(db.GetOpeningDamage(), !anotherUsers ? 0
                                                 : privately   ? ZPD_DAMAGE_JOURNAL | ZPD_DAMAGE_PRIVATE_COPY
                                                               : ZPD_DAMAGE_JOURNAL)
                    << kept.Said();
                EXPECT_TRUE(Paint(db, 0, 1));
            }
            const std::string said = kept.Said();
            EXPECT_EQ(said.find("drawing.qvdb-journal") != std::string::npos, anotherUsers) << said;
            if (anotherUsers || route == Route::CopyExport) {
                EXPECT_TRUE(Standing::At(empty) == placed) << "the empty file was written or removed";
            } else {
                EXPECT_FALSE(fs::exists(empty)) << "the journal stayed once the drawing closed";
            }
            EXPECT_EQ(CellRows(opened).size(), rows.size() + (privately ? 0 : 1)) << said;
        }
    }
}

// Another user's journal beside a drawing its owner's program left in WAL mode: the owner's log is
// played, and only into a copy (SQLite, playing the log in place, would find the other user's
// journal too), from which the drawing is painted privately; the drawing, its log and the other
// user's file are left as they were.
TEST(FilesBesideDrawingMixed, AnotherUsersJournalBesideTheOwnersLogKeepsBothFromTheDrawingsOwnFile) {
    if (!pelorin_test::RunsAsRoot()) GTEST_SKIP() << "another user's file is made only as root";
    TempDir dir;
    const std::string path = dir.file("drawing.qvdb"), theirs = dir.file("theirs.qvdb");
    MakeDrawing(path);
    ASSERT_TRUE(RawDb(path).exec("PRAGMA journal_mode = WAL"));
    LeaveLog(path);
    MakeDrawing(theirs, 3);
    LeaveHotJournal(theirs);
    fs::rename(theirs + "-journal", path + "-journal");
    ASSERT_EQ(chown((path + "-journal").c_str(), pelorin_test::kAnotherUser, pelorin_test::kAnotherUser), 0);
    // What SQLite reads of the drawing with its own log, without the other user's file.
    const AsSQLiteReadsIt expected = ReadBySQLite(path, dir.file("scratch"), {"-wal", "-shm"});
    ASSERT_TRUE(expected.sound);
    std::vector<Standing> before;
    for (const char* suffix : {"", "-wal", "-journal"}) before.push_back(Standing::At(path + suffix));

    StderrKept kept;
    {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
        EXPECT_EQ(db.GetOpeningDamage(), ZPD_DAMAGE_JOURNAL | ZPD_DAMAGE_PRIVATE_COPY) << kept.Said();
        STROKE_POSXY_MAP cells;
        db.GetMaxStrokesInfo(1000, cells, 1);
        db.GetMaxStrokesInfo(1000, cells, 2);
        // (the log deleted every cell)
        EXPECT_TRUE(expected.cells.empty());
        EXPECT_TRUE(cells.empty()) << "the drawing was not read with its log";
        EXPECT_TRUE(Paint(db, 0, 1));
    }
    const std::string said = kept.Said();
    std::vector<Standing> after;
    for (const char* suffix : {"", "-wal", "-journal"}) after.push_back(Standing::At(path + suffix));
    EXPECT_TRUE(after == before) << "the drawing, its log or the other user's file was written\n" << said;
}
