// Another program (a child process of this one) holds a lock on the open drawing for longer than
// the store waits at a time: a read transaction (as another user who may only read the file can).
// The host paints, adds and hides layers meanwhile: none of its calls waits long, nothing is
// refused, the host hears once that the writes wait, and once the lock goes every stroke and layer
// change is in the file, with the store still writing.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "SelfAsChild.h"

using namespace canvas_test;

namespace {

constexpr const char* kLockVariable = "PELORIN_TEST_HOLD_A_LOCK_ON_THE_DRAWING";

// The longest a host call may take while the lock is held: far beyond the store's own short waits
// (a frame's worth on the host's thread), far below the lock's hold; generous under load.
const auto kHostCallBound = std::chrono::milliseconds(1500);

// In the child, "<path>": opens the drawing to read only, takes a read transaction, says "held",
// and keeps it until its standard input ends.
void HoldALock(const char* value) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(value, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return;
    bool held = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "SELECT count(*) FROM StrokesDataInfo", nullptr, nullptr, nullptr) == SQLITE_OK;
    std::printf("%s\n", held ? "held" : "not held");
    std::fflush(stdout);
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
const bool s_child = pelorin_test::RunJobWhenChild(kLockVariable, HoldALock);

class LockedByAnotherProgramTest : public CanvasTest {
protected:
    // Runs a host call and expects it back within the bound; its result.
    template <class Call>
    int Bounded(const char* what, Call call) {
        const auto start = std::chrono::steady_clock::now();
        const int result = call();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, kHostCallBound) << what << " waited "
                                        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                        << " ms for the other program's lock";
        return result;
    }
    // The whole strokes (a begin with its end) of the drawing's file.
    int WholeStrokesInTheFile() {
        // (-1 while the file cannot be read: the store is committing)
        store_test::RawDb raw(path);
        const std::string n = raw.one(
            "SELECT count(*) FROM EventDataInfo b WHERE b.EventClass = 10 AND EXISTS (SELECT 1 FROM "
            "EventDataInfo e WHERE e.EventClass = 11 AND e.StrokeID = b.StrokeID)");
        return n.empty() ? -1 : std::stoi(n);
    }
};

}  // namespace

TEST_F(LockedByAnotherProgramTest, AReaderHoldingTheFileDelaysTheWritesAndNeitherRefusesNorLosesAny) {
    void* brush = Brush();
    ASSERT_TRUE(PumpUntilIdle());
    Stroke(brush, 0x0000FF, 20, 40, 230, 120);
    ASSERT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    const int bottom = ZPD_Layer_GetIDWithOrder(handle, 0);

    pelorin_test::RunningChildJob reader(kLockVariable, path);
    ASSERT_TRUE(reader.started());
    ASSERT_EQ(reader.ReadLine(), "held");

    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Bounded("a stroke's begin", [&] { return ZPD_BeginOneStroke(handle); }), 0);
        for (int p = 0; p < 12; ++p)
            ZPD_StrokeTo(handle, brush, 0x00FF00, 20 + 18 * p, 60 + 50 * i, 0.5f, p == 0 ? 5.1f : 0.02f);
        ZPD_StrokeTo(handle, brush, 0x00FF00, 236, 60 + 50 * i, 0.5f, -1.0f);
        EXPECT_GE(Bounded("a stroke's end", [&] { return ZPD_EndOneStroke(handle); }), 0);
    }
    EXPECT_GE(Bounded("a layer added", [&] { return ZPD_Layer_Add(handle, 1); }), 0);
    EXPECT_GE(Bounded("a layer hidden", [&] { return ZPD_Layer_SetVisible(handle, bottom, false); }), 0);
    // The host hears, once, that the writes wait for another program.
    EXPECT_TRUE(store_test::WaitFor([&] {
        Bounded("a frame", [&] { return ZPD_CanvasDisplayPrepare(handle); });
        return Calls().Count(ZPD_NOTIFY_STORE_WAITING, 0) > 0;
    }));
    EXPECT_EQ(ZPD_GetStoreState(handle), ZPD_STORE_WRITABLE);

    reader.Wait();
    EXPECT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ZPD_GetUnrecordedEdits(handle), 0);
    EXPECT_EQ(Calls().Count(ZPD_NOTIFY_STORE_WAITING, 0), 1);
    EXPECT_EQ(Calls().Count(ZPD_NOTIFY_STORE_FAILED, int(ZPD_STORE_WRITE_FAILED)), 0);
    // Once the lock is gone the writes that waited for it are committed.
    EXPECT_TRUE(store_test::WaitFor([&] { return WholeStrokesInTheFile() == 4; }));
    {
        store_test::RawDb raw(path);
        EXPECT_EQ(raw.one("SELECT count(*) FROM Layer WHERE bDelete = 0"), "2") << "the added layer is not in the file";
        EXPECT_EQ(raw.one("SELECT bVisible FROM Layer WHERE layerID = " + std::to_string(bottom)), "0");
    }
    // And the store writes on.
    Stroke(brush, 0xFF0000, 120, 10, 140, 240);
    EXPECT_EQ(ZPD_WaitForWrites(handle), ZPD_STORE_WRITABLE);
    EXPECT_TRUE(store_test::WaitFor([&] { return WholeStrokesInTheFile() == 5; }));
}
