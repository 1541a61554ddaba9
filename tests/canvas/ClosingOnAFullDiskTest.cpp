// A host paints strokes through the exports and closes the drawing while the disk fills: every
// stroke the file lacks afterwards was told to the host, through its callback, before
// ZPD_CloseDatabase returned; a host whose strokes all reached the file hears nothing. A host that
// waits for the writes instead, is told, and saves a copy elsewhere, gets every stroke it painted
// in the copy.
//
// A child process of this program paints on a disk of a given size (SmallDisk.h: a small file
// system of its own, or a file-size limit where it may not mount) or under a file-size limit,
// with the store's save thread held until the close begins: every row is written while the
// drawing closes, so that the disk fills during the close. Sizes from a few strokes' worth up to
// room for them all make it fill at many points of the close. This process counts, run by run,
// the strokes the file lacks and whether the host was told.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../store/StoreTestUtil.h"
#include "CanvasTestUtil.h"
#include "FileSizeLimit.h"
#include "PaintingOnAFullDisk.h"
#include "SaveThreadGate.h"
#include "SelfAsChild.h"
#include "SmallDisk.h"

using namespace canvas_test;
using store_test::RawDb;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCloseVariable = "PELORIN_TEST_CLOSE_ON_A_FULL_DISK";
const int kStrokes = 16;

// How the child's writes are bounded: a disk of its own, or a limit on the size of its files.
enum class Bound { SmallDisk, FileSizeLimit };

// The host's callback in the child: the store failures it was told of.
int s_toldStoreFailed = 0;
int CountingCallback(int kind, int) {
    if (kind == ZPD_NOTIFY_STORE_FAILED) ++s_toldStoreFailed;
    return 0;
}

// The whole strokes the drawing at path holds: its begin events with an end event.
int WholeStrokes(const std::string& path) {
    RawDb raw(path);
    return std::stoi(
        raw.one("SELECT count(*) FROM EventDataInfo b WHERE b.EventClass = 10 AND EXISTS (SELECT 1 FROM "
                "EventDataInfo e WHERE e.EventClass = 11 AND e.StrokeID = b.StrokeID)"));
}

// In the child, "<folder> <bound> <bytes> <copy>": paints kStrokes strokes into
// <folder>/disk/d.qvdb with the save thread held, bytes 0 meaning room, and closes it; with copy
// 1 it first waits for the writes and, given room again, saves a copy to <folder>/copy.qvdb.
// Prints the strokes painted, the whole strokes the file holds, how often the host was told of a
// failed write, whether it had failed before the close, and the whole strokes the copy holds.
void CloseOnAFullDisk(const char* value) {
    std::istringstream in(value);
    std::string folder;
    int bound = 0, copy = 0;
    unsigned long long bytes = 0;
    in >> folder >> bound >> bytes >> copy;
    std::unique_ptr<pelorin_test::SmallDisk> disk;
    std::unique_ptr<FileSizeLimit> limit;
    if (bytes > 0 && Bound(bound) == Bound::SmallDisk) disk.reset(new pelorin_test::SmallDisk(folder + "/disk", bytes));
    if (bytes > 0 && Bound(bound) == Bound::FileSizeLimit) limit.reset(new FileSizeLimit(true, bytes));
    pelorin_test::HeadlessGL gl;
    if (!StartChildLibrary(gl)) return;
    const std::string path = folder + "/disk/d.qvdb";
    CanvasHandle handle = OpenChildCanvas(path, CountingCallback);
    if (handle == nullptr) return;
    // The save thread is held before its first batch until the owner waits for it (the close).
    static Gate gate;
    static_cast<CPaintCanvas*>(handle->canvas)
        ->GetDatabase()
        ->SetSaveThreadHooks({[] { gate.Wait(); }, [] { gate.Open(); }});
    void* brush = ZPD_CreateBrushFromPackage(handle, "brush_1.bru");
    for (int n = 1; n <= kStrokes; ++n) PaintNumberedStroke(handle, brush, n);
    ZPD_DestroyBursh(handle, brush);
    const std::string copyPath = folder + "/copy.qvdb";
    if (copy != 0) {
        ZPD_WaitForWrites(handle);
        limit.reset();  // (the disk stays full; the copy goes beside it)
        ZPD_SaveCopyTo(handle, copyPath.c_str());
    }
    const bool failedBefore = ZPD_GetStoreState(handle) != ZPD_STORE_WRITABLE;
    ZPD_CloseDatabase(handle);
    const int told = s_toldStoreFailed;
    ZPD_Exit();
    if (disk != nullptr) disk->giveRoomBack();
    limit.reset();
    std::printf("%d %d %d %d %d\n", kStrokes, WholeStrokes(path), told, failedBefore ? 1 : 0,
                copy != 0 ? WholeStrokes(copyPath) : -1);
    std::fflush(stdout);
}

class ClosingChild : public ::testing::Environment {
public:
    void SetUp() override { pelorin_test::RunJobWhenChild(kCloseVariable, CloseOnAFullDisk); }
};
const ::testing::Environment* const s_child = ::testing::AddGlobalTestEnvironment(new ClosingChild);

struct Closing {
    int painted = 0, kept = 0, told = 0, copied = -1;
    bool failedBefore = false;
    unsigned long long fileBytes = 0;
};

// What the host does before it closes: nothing, or wait for the writes and save a copy.
enum class BeforeClose { Nothing, WaitAndCopy };

Closing CloseInAChild(const pelorin_test::TempDir& dir, const std::string& name, Bound bound, unsigned long long bytes,
                      BeforeClose before = BeforeClose::Nothing) {
    const fs::path folder = dir.path() / name;
    fs::create_directories(folder / "disk");
    const std::string said = pelorin_test::LastLineOfChildJob(
        kCloseVariable, folder.string() + " " + std::to_string(int(bound)) + " " + std::to_string(bytes) + " " +
                            (before == BeforeClose::WaitAndCopy ? "1" : "0"));
    Closing c;
    int failedBefore = 0;
    std::istringstream(said) >> c.painted >> c.kept >> c.told >> failedBefore >> c.copied;
    c.failedBefore = failedBefore != 0;
    EXPECT_EQ(c.painted, kStrokes) << name << ": " << said;
    std::error_code error;
    c.fileBytes = fs::file_size(folder / "disk" / "d.qvdb", error);
    return c;
}

}  // namespace

TEST(ClosingOnAFullDiskTest, EveryStrokeTheFileLacksAfterTheCloseWasToldBeforeItReturned) {
    pelorin_test::TempDir dir;
    const Closing room = CloseInAChild(dir, "room", Bound::SmallDisk, 0);
    ASSERT_EQ(room.kept, kStrokes);
    EXPECT_EQ(room.told, 0);
    ASSERT_GT(room.fileBytes, 0u);

    // From about a fifth of the room the strokes take to more than all of it, on a disk of its
    // own and under a file-size limit.
    const int kSteps = 14;
    int runs = 0, runsWithLoss = 0, lost = 0, toldOfLoss = 0, lossAtTheClose = 0;
    for (Bound bound : {Bound::SmallDisk, Bound::FileSizeLimit}) {
        for (int step = 0; step < kSteps; ++step) {
            const unsigned long long bytes = room.fileBytes * (3 + step) / 14;
            const std::string name = (bound == Bound::SmallDisk ? "disk" : "limit") + std::to_string(step);
            SCOPED_TRACE(name + ", " + std::to_string(bytes) + " bytes");
            const Closing c = CloseInAChild(dir, name, bound, bytes);
            const int missing = c.painted - c.kept;
            ++runs;
            if (missing > 0) {
                ++runsWithLoss;
                lost += missing;
                lossAtTheClose += c.failedBefore ? 0 : 1;
                EXPECT_EQ(c.told, 1) << missing << " strokes missing and the host told " << c.told << " times";
                toldOfLoss += c.told > 0 ? 1 : 0;
            } else {
                EXPECT_EQ(c.told, 0) << "every stroke kept, and yet told";
            }
        }
    }
    std::printf("closing on a full disk: %d runs, %d lost strokes in %d of them (%d at the close), told in %d\n", runs,
                lost, runsWithLoss, lossAtTheClose, toldOfLoss);
    // The disk filled during the close in many of the runs.
    EXPECT_GE(lossAtTheClose, kSteps);
}

TEST(ClosingOnAFullDiskTest, ACopySavedAfterTheWritesFailedHoldsEveryStrokePainted) {
    pelorin_test::TempDir dir;
    const Closing room = CloseInAChild(dir, "room", Bound::SmallDisk, 0);
    ASSERT_EQ(room.kept, kStrokes);
    ASSERT_GT(room.fileBytes, 0u);
    int failed = 0;
    for (Bound bound : {Bound::SmallDisk, Bound::FileSizeLimit}) {
        for (int eighths : {2, 4, 6}) {
            const std::string name = (bound == Bound::SmallDisk ? "disk" : "limit") + std::to_string(eighths);
            SCOPED_TRACE(name);
            const Closing c =
                CloseInAChild(dir, name, bound, room.fileBytes * unsigned(eighths) / 8, BeforeClose::WaitAndCopy);
            ASSERT_LT(c.kept, c.painted) << "the disk did not fill";
            ++failed;
            EXPECT_EQ(c.told, 1);
            EXPECT_EQ(c.copied, c.painted) << "the copy lacks strokes the canvas showed";
        }
    }
    EXPECT_EQ(failed, 6);
}
