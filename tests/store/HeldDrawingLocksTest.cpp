// The store reads and writes the drawing through the descriptor the check held open (its own file
// layer, not SQLite's): its locks hold as SQLite's own layer's do, against a connection of SQLite's
// own layer in this process, another held connection in this process and another process, both
// ways; and another descriptor of the file that this process closes leaves them held (a process's
// ordinary locks would go with it).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "OpeningFixtures.h"
#include "TempDir.h"
#include "kestrum/files/StoreVfs.h"

using namespace opening_test;
using pelorin_test::TempDir;

namespace {

const char kRead[] = "SELECT count(*) FROM Layer";
const char kWrite[] = "BEGIN IMMEDIATE";

// A connection of the store's to the drawing at path, through a descriptor of its own.
class HeldConnection {
public:
    explicit HeldConnection(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(sqlite3_open_v2(kestrum_files::StoreDrawingName(path, m_fd).c_str(), &m_db,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, kestrum_files::StoreVfs()),
                  SQLITE_OK);
        close(m_fd);  // (the store's file has a descriptor of its own)
    }
    ~HeldConnection() { sqlite3_close_v2(m_db); }
    int Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    int m_fd;
    sqlite3* m_db = nullptr;
};

// Who meets the store's locks, and holds locks the store meets.
enum class Other { OwnLayerHere, HeldHere, AnotherProcess };

// What sql gives (an SQLite result code) run on the drawing at path by connection of SQLite's own
// layer that waits for no lock: in this process, or in a child.
int OwnLayerRuns(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return rc;
}

int InAnotherProcess(const std::function<int()>& job) {
    const pid_t child = fork();
    if (child == 0) _exit(job());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int OtherRuns(Other other, const std::string& path, const char* sql) {
    switch (other) {
    case Other::OwnLayerHere:
        return OwnLayerRuns(path, sql);
    case Other::HeldHere: {
        HeldConnection held(path);
        const int rc = held.Exec(sql);
        held.Exec("ROLLBACK");
        return rc;
    }
    case Other::AnotherProcess:
        return InAnotherProcess([&] { return OwnLayerRuns(path, sql); });
    }
    return -1;
}

// Holds a write lock of the other's (BEGIN EXCLUSIVE) on the drawing at path while during runs.
void WhileOtherWrites(Other other, const std::string& path, const std::function<void()>& during) {
    if (other == Other::AnotherProcess) {
        int held[2], done[2];
        ASSERT_EQ(pipe(held), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        if (child == 0) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            const char rc = char(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
            (void)!write(held[1], &rc, 1);
            char end = 0;
            (void)!read(done[0], &end, 1);
            _exit(0);
        }
        char rc = -1;
        ASSERT_EQ(read(held[0], &rc, 1), 1);
        ASSERT_EQ(rc, SQLITE_OK);
        during();
        ASSERT_EQ(write(done[1], "x", 1), 1);
        waitpid(child, nullptr, 0);
        for (int fd : {held[0], held[1], done[0], done[1]}) close(fd);
        return;
    }
    if (other == Other::HeldHere) {
        HeldConnection held(path);
        ASSERT_EQ(held.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        during();
        held.Exec("ROLLBACK");
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    during();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

struct OtherCase {
    const char* name;
    Other other;
};

class HeldDrawingLocks : public ::testing::TestWithParam<OtherCase> {
protected:
    void SetUp() override { MakeDrawing(path, 3); }

    TempDir dir;
    const std::string path = dir.file("drawing.qvdb");
};

}  // namespace

TEST_P(HeldDrawingLocks, HoldAgainstAnotherConnectionBothWays) {
    const Other other = GetParam().other;
    HeldConnection store(path);
    // The store writing: no other reads; the store about to write: another reads, but never writes.
    ASSERT_EQ(store.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    EXPECT_EQ(OtherRuns(other, path, kRead), SQLITE_BUSY);
    ASSERT_EQ(store.Exec("ROLLBACK"), SQLITE_OK);
    ASSERT_EQ(store.Exec(kWrite), SQLITE_OK);
    EXPECT_EQ(OtherRuns(other, path, kRead), SQLITE_OK);
    EXPECT_EQ(OtherRuns(other, path, kWrite), SQLITE_BUSY);
    ASSERT_EQ(store.Exec("ROLLBACK"), SQLITE_OK);
    // Free again, for the other; and the other writing: the store neither reads nor writes.
    EXPECT_EQ(OtherRuns(other, path, kWrite), SQLITE_OK);
    WhileOtherWrites(other, path, [&] {
        EXPECT_EQ(store.Exec(kRead), SQLITE_BUSY);
        EXPECT_EQ(store.Exec(kWrite), SQLITE_BUSY);
        store.Exec("ROLLBACK");
    });
    EXPECT_EQ(store.Exec(kRead), SQLITE_OK);
}

INSTANTIATE_TEST_SUITE_P(Others, HeldDrawingLocks,
                         ::testing::Values(OtherCase{"SQLitesOwnLayerInThisProcess", Other::OwnLayerHere},
                                           OtherCase{"AnotherHeldConnectionInThisProcess", Other::HeldHere},
                                           OtherCase{"AnotherProcess", Other::AnotherProcess}),
                         [](const ::testing::TestParamInfo<OtherCase>& info) { return info.param.name; });

TEST(HeldDrawingLock, StaysWhenThisProcessClosesAnotherDescriptorOfTheFile) {
    TempDir dir;
    const std::string path = dir.file("drawing.qvdb");
    MakeDrawing(path, 3);
    HeldConnection store(path);
    ASSERT_EQ(store.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    const int another = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(another, 0);
    close(another);
    EXPECT_EQ(InAnotherProcess([&] { return OwnLayerRuns(path, kRead); }), SQLITE_BUSY);
    store.Exec("ROLLBACK");
}
