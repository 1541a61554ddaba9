// The working copy a host opens instead of a drawing it was handed (ZPD_CopyDocumentForOpening):
// it writes only its own copy (never the source, under any name, nor a file that holds anything),
// reads the drawing as it stands on disk (locked to be read; a journal beside it never played, and
// said), makes the store's indexes again, leaves out what the
// store never makes, virtual tables too, and stores what it found in the copy, so that an open in
// another process says it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>

#include "OpeningFixtures.h"
#include "SelfAsChild.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/kestrum.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

// In the child: the drawing to open; it prints the damage its store found when it opened.
constexpr const char* kOpenVariable = "PELORIN_TEST_OPEN_AND_SAY_DAMAGE";

void OpenAndSayDamage(const char* path) {
    CDatabase db(path, 8000);
    std::printf("%d\n", db.IsOpen() ? db.GetOpeningDamage() : -1);
    std::fflush(stdout);
}

const bool kIsChild = pelorin_test::RunJobWhenChild(kOpenVariable, OpenAndSayDamage);

// The damage another process's store finds when it opens path (-1 when it does not open).
int DamageSaidByAnotherProcess(const std::string& path) {
    const std::string said = pelorin_test::OutputOfChildJob(kOpenVariable, path);
    return said.empty() ? -2 : std::atoi(said.c_str());
}

std::string CopyError() {
    std::string why(size_t(ZPD_GetCopyForOpeningError(nullptr, 0)), '\0');
    ZPD_GetCopyForOpeningError(&why[0], int(why.size()) + 1);
    return why;
}

class CopyForOpeningTest : public ::testing::Test {
protected:
    void SetUp() override { MakeDrawing(source); }

    // Makes the copy, keeping what the library said on standard error.
    int Copy(const std::string& destination) {
        testing::internal::CaptureStderr();
        const int status = ZPD_CopyDocumentForOpening(source.c_str(), destination.c_str());
        said = testing::internal::GetCapturedStderr();
        return status;
    }

    TempDir dir;
    const std::string source = dir.file("drawing.qvdb");
    const std::string copy = dir.file("copy.qvdb");
    std::string said;
};

}  // namespace

TEST_F(CopyForOpeningTest, WritesOnlyItsOwnCopyAndLeavesAnythingElseAtTheDestinationAsItWas) {
    struct Case {
        const char* name;
        std::function<std::string()> destination;  // made, and named
        int status;
    } cases[] = {
        {"the same path twice", [this] { return source; }, ZPD_COPY_BAD_PATH},
        {"a hard link to the source",
         [this] {
             fs::create_hard_link(source, dir.file("linked.qvdb"));
             return dir.file("linked.qvdb");
         },
         ZPD_COPY_BAD_PATH},
        {"a file that holds text",
         [this] {
             std::ofstream(dir.file("notes.txt")) << "my notes\n";
             return dir.file("notes.txt");
         },
         ZPD_COPY_CANNOT_CREATE},
        {"a link to a file",
         [this] {
             std::ofstream(dir.file("empty.qvdb")).flush();
             fs::create_symlink(dir.file("empty.qvdb"), dir.file("link.qvdb"));
             return dir.file("link.qvdb");
         },
         ZPD_COPY_CANNOT_CREATE},
    };
    const std::string drawing = FileBytes(source);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string destination = c.destination();
        const std::string before = FileBytes(destination);
        const bool wasLink = fs::is_symlink(destination);
        EXPECT_EQ(Copy(destination), c.status) << said;
        EXPECT_FALSE(CopyError().empty());
        EXPECT_TRUE(FileBytes(source) == drawing) << "the drawing was written";
        EXPECT_TRUE(FileBytes(destination) == before) << "what stood at the destination was written";
        EXPECT_EQ(fs::is_symlink(destination), wasLink);
    }
    // An absent name, or an empty file of one's own, takes the copy; the reason is then empty.
    EXPECT_EQ(Copy(copy), ZPD_COPY_OK) << said;
    EXPECT_EQ(CopyError(), "");
    std::ofstream(dir.file("empty.qvdb")).flush();
    EXPECT_EQ(Copy(dir.file("empty.qvdb")), ZPD_COPY_OK) << said;
    EXPECT_EQ(CellRows(dir.file("empty.qvdb")), CellRows(source));
}

TEST_F(CopyForOpeningTest, AReasonLongerThanTheBufferIsCutAndItsWholeLengthTold) {
    const std::string deep = dir.file(std::string(200, 'd') + "/" + std::string(200, 'e') + ".qvdb");
    ASSERT_NE(Copy(deep), ZPD_COPY_OK);
    const int length = ZPD_GetCopyForOpeningError(nullptr, 0);
    char cut[16];
    EXPECT_EQ(ZPD_GetCopyForOpeningError(cut, sizeof cut), length);
    EXPECT_GT(length, int(sizeof cut));
    EXPECT_EQ(std::string(cut), CopyError().substr(0, sizeof cut - 1));
}

// A journal a crash left beside the drawing, the drawing's own, is played into the copy as SQLite
// would play it: the copy holds the drawing as it was before the write that was cut, and the
// drawing and its journal are only read.
TEST_F(CopyForOpeningTest, ACrashsJournalIsPlayedIntoTheCopyWhileTheDrawingIsOnlyRead) {
    const std::vector<std::string> rows = CellRows(source);
    LeaveHotJournal(source);
    const std::string torn = FileBytes(source), journal = FileBytes(source + "-journal");
    ASSERT_FALSE(journal.empty());
    ASSERT_EQ(Copy(copy), ZPD_COPY_OK) << said;
    EXPECT_TRUE(FileBytes(source) == torn);
    EXPECT_TRUE(FileBytes(source + "-journal") == journal);
    EXPECT_EQ(said.find("drawing.qvdb-journal"), std::string::npos) << said;
    EXPECT_EQ(CellRows(copy), rows);
    CDatabase opened(copy.c_str(), 8000);
    ASSERT_TRUE(opened.IsOpen());
    EXPECT_EQ(opened.GetOpeningDamage(), 0);
}

TEST_F(CopyForOpeningTest, AJournalOfAnotherUserIsNotPlayedAndIsSaid) {
    if (!pelorin_test::RunsAsRoot()) GTEST_SKIP() << "a file of another user can be made only as root";
    const std::vector<std::string> rows = CellRows(source);
    // Another user's hot journal, made from a drawing of theirs, beside the painter's (from here on
    // only the library opens the painter's drawing: SQLite itself would play it).
    const std::string theirs = dir.file("theirs.qvdb");
    MakeDrawing(theirs, 3);
    LeaveHotJournal(theirs);
    fs::rename(theirs + "-journal", source + "-journal");
    ASSERT_EQ(chown((source + "-journal").c_str(), pelorin_test::kAnotherUser, pelorin_test::kAnotherUser), 0);
    chmod((source + "-journal").c_str(), 0666);
    const std::string drawing = FileBytes(source);
    ASSERT_EQ(Copy(copy), ZPD_COPY_OK) << said;
    EXPECT_TRUE(FileBytes(source) == drawing);
    EXPECT_EQ(CellRows(copy), rows);
    EXPECT_NE(said.find("drawing.qvdb-journal"), std::string::npos) << said;
    CDatabase opened(copy.c_str(), 8000);
    ASSERT_TRUE(opened.IsOpen());
    EXPECT_EQ(opened.GetOpeningDamage(), ZPD_DAMAGE_JOURNAL);
}

TEST_F(CopyForOpeningTest, WhatTheCheckFoundIsSaidByAnOpenInAnotherProcessAndNotByASaveOfIt) {
    RawDb(source).exec(kForeignTrigger);
    ASSERT_EQ(Copy(copy), ZPD_COPY_OK) << said;
    EXPECT_EQ(DamageSaidByAnotherProcess(copy), ZPD_DAMAGE_FOREIGN_OBJECTS);
    // ... at every open, and a copy of the copy says it too.
    EXPECT_EQ(DamageSaidByAnotherProcess(copy), ZPD_DAMAGE_FOREIGN_OBJECTS);
    const std::string again = dir.file("again.qvdb");
    ASSERT_EQ(ZPD_CopyDocumentForOpening(copy.c_str(), again.c_str()), ZPD_COPY_OK);
    EXPECT_EQ(DamageSaidByAnotherProcess(again), ZPD_DAMAGE_FOREIGN_OBJECTS);
    // The drawing saved from it is what the painter chose to keep: it opens sound.
    const std::string saved = dir.file("saved.qvdb");
    {
        CDatabase opened(copy.c_str(), 8000);
        ASSERT_TRUE(opened.IsOpen());
        ASSERT_EQ(opened.CopyTo(saved.c_str(), 0, INT_MAX), ZPD_COPY_OK);
    }
    EXPECT_EQ(DamageSaidByAnotherProcess(saved), 0);
}

TEST_F(CopyForOpeningTest, ObjectsTheStoreNeverMakesVirtualTablesTooAreLeftOutOfTheCopy) {
    ASSERT_TRUE(
        RawDb(source).exec("CREATE VIRTUAL TABLE words USING fts5(text); INSERT INTO words VALUES('hello');"
                           "CREATE VIRTUAL TABLE boxes USING rtree(id, x0, x1); INSERT INTO boxes VALUES(1, 0, 1);"
                           "CREATE VIRTUAL TABLE older USING fts4(text);"
                           "CREATE VIEW v AS SELECT 1; CREATE TRIGGER t AFTER INSERT ON Layer BEGIN SELECT 1; END;"
                           "CREATE INDEX mine ON StrokesDataInfo(posY); ANALYZE;"));
    ASSERT_EQ(Copy(copy), ZPD_COPY_OK) << said;
    EXPECT_EQ(RawDb(copy).rows("SELECT type, name FROM sqlite_master WHERE sql LIKE '%VIRTUAL%' OR type IN "
                               "('view', 'trigger') OR name IN ('mine', 'sqlite_stat1')"),
              std::vector<std::string>{});
    for (const char* object : {"words", "boxes", "older", "v", "t", "mine", "sqlite_stat1"})
        EXPECT_NE(said.find(std::string(" ") + object + " was not made by Pelorin"), std::string::npos) << object;
    EXPECT_EQ(CellRows(copy), CellRows(source));
    CDatabase opened(copy.c_str(), 8000);
    ASSERT_TRUE(opened.IsOpen());
    EXPECT_EQ(opened.GetOpeningDamage(), ZPD_DAMAGE_FOREIGN_OBJECTS);
}

TEST_F(CopyForOpeningTest, IndexesWhoseRootPagesAreSwappedAreMadeAgainInTheCopy) {
    ASSERT_TRUE(SwapIndexRoots(source, "StrokesDataInfoIndex1", "StrokesDataInfoIndex2"));
    const std::string drawing = FileBytes(source);
    ASSERT_EQ(Copy(copy), ZPD_COPY_OK) << said;
    EXPECT_TRUE(FileBytes(source) == drawing);
    EXPECT_EQ(RawDb(copy).one("PRAGMA integrity_check"), "ok");
    CDatabase opened(copy.c_str(), 8000);
    ASSERT_TRUE(opened.IsOpen()) << opened.GetOpenError();
    // Every place layer 2 painted is found by the layer's index.
    STROKE_POSXY_MAP cells;
    opened.GetMaxStrokesInfo(1000, cells, 2);
    EXPECT_EQ(std::to_string(cells.size()),
              RawDb(copy, store_test::OnDisk{})
                  .one("SELECT count(*) FROM (SELECT DISTINCT posX, posY FROM StrokesDataInfo NOT INDEXED "
                       "WHERE layerID = 2)"));
}

// Whatever lock another program's write holds (the reserved lock of a write begun, with its
// journal beside the drawing or none yet, the exclusive lock, or the writer's lock of a log), the
// drawing is refused as in use and never read; a program that only reads it keeps no copy from
// being made.
TEST_F(CopyForOpeningTest, ADrawingAnotherProgramIsWritingIsRefusedWithTheReason) {
    const struct {
        const char* sql;
        bool writing;
    } cases[] = {
        {"BEGIN IMMEDIATE", true},
        {"BEGIN IMMEDIATE; UPDATE Layer SET nAlpha = 7", true},
        {"BEGIN EXCLUSIVE; UPDATE Layer SET nAlpha = 7", true},
        {"BEGIN; SELECT count(*) FROM Layer", false},
        // (last: the drawing stays in that mode) a write through a log, which takes none of the
        // drawing's own locks
        {"PRAGMA journal_mode = WAL; BEGIN IMMEDIATE; UPDATE Layer SET nAlpha = 7", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        std::filesystem::remove(copy);
        {
            const AnotherProgram other(source, c.sql);
            ASSERT_EQ(other.Began(), SQLITE_OK);
            if (c.writing) {
                EXPECT_EQ(Copy(copy), ZPD_COPY_READ_FAILED) << said;
                EXPECT_NE(CopyError().find("the drawing is in use"), std::string::npos) << CopyError();
                EXPECT_FALSE(std::filesystem::exists(copy));
            } else {
                EXPECT_EQ(Copy(copy), ZPD_COPY_OK) << said;
                std::filesystem::remove(copy);
            }
        }
        EXPECT_EQ(Copy(copy), ZPD_COPY_OK) << said;
    }
}
