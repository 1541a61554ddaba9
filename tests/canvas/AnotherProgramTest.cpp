// Another program (a process of its own, through SQLite's own file layer) and a drawing a canvas
// holds open: before and after every operation of the store (a stroke, an undo, a redo, a layer
// added or deleted, a copy saved) it can neither read the drawing nor take a lock on it nor commit
// to it, and what the canvas shows is what the file holds once it is closed; once closed, the
// drawing is any program's again. A program that writes into the file without SQLite's locks, and
// a name that no longer names the file (removed, renamed, replaced), are found at the store's next
// write: the store writes nothing more and the host is told why.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "SelfAsChild.h"

using namespace canvas_test;

namespace {

constexpr const char* kTryVariable = "PELORIN_TEST_ANOTHER_PROGRAM_TRIES";
constexpr const char* kWriteVariable = "PELORIN_TEST_ANOTHER_PROGRAM_WRITES_WITHOUT_LOCKS";

// What the other program tries, each in a transaction of its own that it then rolls back: a read,
// the reserved lock, the exclusive lock, a row, a trigger.
const char* const kTries[] = {
    "BEGIN; SELECT count(*) FROM StrokesDataInfo",
    "BEGIN IMMEDIATE",
    "BEGIN EXCLUSIVE",
    "BEGIN; INSERT INTO Layer(layerID, layerType, dOrder, bVisible) VALUES(777, 0, 9.0, 1)",
    "BEGIN; CREATE TRIGGER theirs AFTER INSERT ON StrokesDataInfo BEGIN DELETE FROM StrokesDataInfo; END",
};

// In the child, "<path>": each try on a connection of its own that waits for no lock; prints the
// result codes on one line.
void TryEach(const char* path) {
    for (const char* sql : kTries) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr);
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::printf("%d ", rc);
    }
    std::printf("\n");
    std::fflush(stdout);
}
const bool s_tries = pelorin_test::RunJobWhenChild(kTryVariable, TryEach);

// In the child, "<path>": writes over the bytes of the file's second page in place, taking no lock.
void WriteWithoutLocks(const char* path) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    const std::vector<char> bytes(64, 'x');
    std::printf("%s\n", fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), 4096 + 100) == 64 ? "written" : "failed");
    std::fflush(stdout);
}
const bool s_writes = pelorin_test::RunJobWhenChild(kWriteVariable, WriteWithoutLocks);

// The result codes of the other program's tries on the drawing at path.
std::vector<int> Tries(const std::string& path) {
    pelorin_test::RunningChildJob child(kTryVariable, path);
    std::istringstream line(child.ReadLine());
    std::vector<int> codes;
    int rc = 0;
    while (line >> rc) codes.push_back(rc);
    return codes;
}

enum class Op { Stroke, Undo, Redo, LayerAdd, LayerDelete, Copy, Close };

struct OpCase {
    const char* name;
    Op op;
};

const OpCase kOps[] = {
    {"Stroke", Op::Stroke},           {"Undo", Op::Undo}, {"Redo", Op::Redo},   {"LayerAdd", Op::LayerAdd},
    {"LayerDelete", Op::LayerDelete}, {"Copy", Op::Copy}, {"Close", Op::Close},
};

class AnotherProgramTest : public CanvasTest, public ::testing::WithParamInterface<OpCase> {};

}  // namespace

TEST_P(AnotherProgramTest, NeitherReadsLocksNorCommitsToTheOpenDrawingAndNothingShownIsLost) {
    const std::vector<int> refused(std::size(kTries), SQLITE_BUSY);
    void* brush = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(brush, 0x0000FF, 20, 40, 230, 120);
    Stroke(brush, 0x00FF00, 20, 160, 230, 200);
    if (GetParam().op == Op::Redo) {
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
    }
    if (GetParam().op == Op::LayerDelete) {
        ASSERT_GE(ZPD_Layer_Add(handle, 1), 0);
    }
    ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    EXPECT_EQ(Tries(path), refused) << "before the operation";

    switch (GetParam().op) {
    case Op::Stroke:
        Stroke(brush, 0xFF0000, 40, 20, 200, 240);
        break;
    case Op::Undo:
        ASSERT_EQ(ZPD_UndoStroke(handle), 0);
        break;
    case Op::Redo:
        ASSERT_EQ(ZPD_RedoStroke(handle), 0);
        break;
    case Op::LayerAdd:
        ASSERT_GE(ZPD_Layer_Add(handle, 1), 0);
        break;
    case Op::LayerDelete:
        ASSERT_EQ(ZPD_Layer_Delete(handle, ZPD_Layer_GetActive(handle), true), 0);
        break;
    case Op::Copy:
        ASSERT_EQ(ZPD_SaveCopyTo(handle, dir.file("copy.qvdb").c_str()), ZPD_COPY_OK);
        break;
    case Op::Close:
        Close();
        // Closed, the drawing is any program's again.
        EXPECT_EQ(Tries(path), std::vector<int>(std::size(kTries), SQLITE_OK));
        return;
    }
    ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    EXPECT_EQ(Tries(path), refused) << "after the operation";
    EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITABLE);

    // What was shown is what the file holds.
    const std::vector<unsigned char> shown = Shown();
    const int layers = ZPD_Layer_GetCount(handle);
    Reopen();
    EXPECT_EQ(ZPD_Layer_GetCount(handle), layers);
    EXPECT_TRUE(Shown() == shown) << "the drawing reopened shows another picture";
    EXPECT_EQ(store_test::RawDb(path, store_test::OnDisk{}).one("SELECT count(*) FROM Layer WHERE layerID = 777"), "0");
}

INSTANTIATE_TEST_SUITE_P(Operations, AnotherProgramTest, ::testing::ValuesIn(kOps),
                         [](const ::testing::TestParamInfo<OpCase>& info) { return info.param.name; });

namespace {

// What becomes of the drawing's file or name while the canvas holds it, and what the host is told.
struct FileCase {
    const char* name;
    void (*take)(const std::string& path, const std::string& other);
    int told;           // the value ZPD_NOTIFY_STORE_FAILED comes with
    bool copyHoldsAll;  // a copy holds every stroke shown (not so where another program wrote over them)
};

const FileCase kFileCases[] = {
    {"WrittenWithoutLocks",
     [](const std::string& path, const std::string&) {
         pelorin_test::RunningChildJob writer(kWriteVariable, path);
         ASSERT_EQ(writer.ReadLine(), "written");
     },
     ZPD_STORE_CHANGED_BY_ANOTHER_PROGRAM, false},
    {"Removed", [](const std::string& path, const std::string&) { ASSERT_EQ(unlink(path.c_str()), 0); },
     ZPD_STORE_WRITE_FAILED, true},
    {"RenamedAway",
     [](const std::string& path, const std::string& other) { ASSERT_EQ(rename(path.c_str(), other.c_str()), 0); },
     ZPD_STORE_WRITE_FAILED, true},
    {"AnotherFileRenamedOverIt",
     [](const std::string& path, const std::string& other) {
         store_test::RawDb(other).exec("CREATE TABLE theirs(x)");
         ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
     },
     ZPD_STORE_WRITE_FAILED, true},
};

class HeldFileTest : public CanvasTest, public ::testing::WithParamInterface<FileCase> {};

}  // namespace

// The store writes nothing more into a file another program wrote without locks, nor into one no
// one reaches by the drawing's name: it is found at the next write and the host is told why; a
// copy keeps every stroke shown, unless another program wrote over them.
TEST_P(HeldFileTest, ChangedOrTakenAwayIsFoundAtTheNextWriteAndTheHostIsTold) {
    void* brush = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(brush, 0x0000FF, 20, 40, 230, 120);
    ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    Calls().Clear();
    ASSERT_NO_FATAL_FAILURE(GetParam().take(path, dir.file("other.qvdb")));
    Stroke(brush, 0x00FF00, 20, 160, 230, 200);
    ZPD_WaitForWrites(handle);
    Frame();
    ZPD_CanvasDisplayPrepare(handle);
    EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITE_FAILED);
    EXPECT_EQ(Calls().Count(ZPD_NOTIFY_STORE_FAILED, GetParam().told), 1);
    EXPECT_GE(ZPD_GetUnrecordedEdits(handle), 1);
    if (!GetParam().copyHoldsAll) return;

    ASSERT_TRUE(PumpUntilIdle());
    const std::vector<unsigned char> shown = Shown();
    const std::string copy = dir.file("copy.qvdb");
    ASSERT_EQ(ZPD_SaveCopyTo(handle, copy.c_str()), ZPD_COPY_OK);
    Close();
    path = copy;
    Open();
    EXPECT_TRUE(Shown() == shown) << "the copy shows another picture";
}

INSTANTIATE_TEST_SUITE_P(Ways, HeldFileTest, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });
