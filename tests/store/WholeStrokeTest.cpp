// Whole strokes: the rows of a stroke, from its begin event to its end event, are committed in
// one transaction with its end, so that a disk that fills, or a process killed, while it is
// painted keeps all of it or none of it, and every stroke finished before it stays whole. A
// reader of the store that looks inside a stroke sees its rows so far, another connection none.
//
// The disk fills in a child process of this program, on a small file system of its own
// (SmallDisk.h): it paints strokes until the document can no longer be written, opens it again
// there and copies it out; this process reads what the copy holds.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "SelfAsChild.h"
#include "SmallDisk.h"
#include "StoreTestUtil.h"
#include "TempDir.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"

using pelorin_test::TempDir;
using store_test::Event;
using store_test::RawDb;

namespace {

namespace fs = std::filesystem;

// A stroke paints 14 cells in three passes, the cells of stroke s at (0..13, s % 3): each stroke
// paints over cells of the strokes before it.
const int kCellsPerStroke = 14;
const int kPasses = 3;
// Enough strokes to fill every disk of these tests.
const int kMostStrokes = 40;

// The version of cell c of stroke s after a pass: bytes that do not compress, as translucent
// dabs of many colours hardly do, so that every stroke takes about the same room.
std::vector<unsigned char> Version(int stroke, int c, int pass) {
    std::mt19937 random(unsigned((stroke * 100 + c) * 10 + pass));
    std::vector<unsigned char> cell(CELL_BYTES);
    for (size_t i = 0; i < cell.size(); i += 4) {
        const unsigned v = random();
        std::memcpy(&cell[i], &v, 4);
    }
    return cell;
}

// Saves cell c of stroke s as a pass leaves it, with the point that painted it.
void PaintCell(CDatabase& db, int stroke, int c, int pass, int& index) {
    std::vector<unsigned char> cell = Version(stroke, c, pass);
    db.SaveCellInfo(cell.data(), c, stroke % 3, stroke, 1);
    myeventinfo point = Event(++index, 5, stroke);
    db.SaveEventInfo(&point);
}

// Stroke s as the canvas records one: its begin event, its cells painted over pass by pass, each
// dab saved with its point, and its end event. In every other stroke a reader of the store
// looks at the layer halfway through the first pass (as an image layer, a transform or a
// refresh does).
void PaintStroke(CDatabase& db, int stroke, int& index) {
    myeventinfo begin = Event(++index, 10, stroke, 1.0f);
    db.SaveEventInfo(&begin);
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int c = 0; c < kCellsPerStroke; ++c) {
            PaintCell(db, stroke, c, pass, index);
            if (pass == 0 && c == kCellsPerStroke / 2 && stroke % 2 == 1) db.GetMaxStroke(1);
        }
    }
    myeventinfo end = Event(++index, 11, stroke, 1.0f);
    db.SaveEventInfo(&end);
}

int Count(RawDb& raw, const std::string& sql) { return std::stoi(raw.one(sql)); }

// What the document at path holds of strokes 1 to `strokes`: the number of whole ones (its
// begin and end events, every cell as its last pass left it). Whole strokes come first and every
// other one is absent; each one that is neither is a failure of the test.
int WholeStrokesIn(const std::string& path, int strokes) {
    RawDb raw(path, store_test::OnDisk{});
    int whole = 0;
    bool absentSeen = false;
    for (int s = 1; s <= strokes; ++s) {
        const std::string id = std::to_string(s);
        const int begins = Count(raw, "SELECT count(*) FROM EventDataInfo WHERE EventClass = 10 AND StrokeID = " + id);
        const int ends = Count(raw, "SELECT count(*) FROM EventDataInfo WHERE EventClass = 11 AND StrokeID = " + id);
        const int cells = Count(raw, "SELECT count(*) FROM StrokesDataInfo WHERE StrokeID = " + id);
        if (begins == 0 && ends == 0 && cells == 0) {
            absentSeen = true;
            continue;
        }
        int right = 0;
        for (int c = 0; c < kCellsPerStroke; ++c) right += raw.cell(s, c, s % 3) == Version(s, c, kPasses - 1);
        const bool isWhole = begins == 1 && ends == 1 && cells == kCellsPerStroke && right == kCellsPerStroke;
        EXPECT_TRUE(isWhole) << "stroke " << s << " is torn: " << begins << " begin, " << ends << " end, " << cells
                             << " cells (" << right << " as painted) of " << kCellsPerStroke;
        EXPECT_FALSE(absentSeen) << "stroke " << s << " is kept after one left out";
        if (isWhole) ++whole;
    }
    return whole;
}

// ---- the child: a disk that fills --------------------------------------------------------------

constexpr const char* kFillVariable = "PELORIN_TEST_FILL_A_SMALL_DISK";
constexpr const char* kKillVariable = "PELORIN_TEST_KILLED_INSIDE_A_STROKE";

// "<folder> <bytes>": paints strokes into <folder>/disk/d.qvdb on a small disk of that many
// bytes over <folder>/disk until the document can no longer be written, closes it, opens it
// again there and copies it to <folder>/out.qvdb. Prints the strokes begun and whether the
// document could no longer be written (1 or 0).
void FillASmallDisk(const char* value) {
    std::istringstream in(value);
    std::string folder;
    unsigned long long bytes = 0;
    in >> folder >> bytes;
    pelorin_test::SmallDisk disk(folder + "/disk", bytes);
    const std::string path = folder + "/disk/d.qvdb";
    int painted = 0;
    bool failed = false;
    {
        CDatabase db(path.c_str(), 8000);
        int index = 0;
        while (db.IsOpen() && db.Writable() && painted < kMostStrokes) PaintStroke(db, ++painted, index);
        db.WaitFinfishSaving();
        failed = !db.Writable();
    }
    { CDatabase again(path.c_str(), 8000); }
    disk.giveRoomBack();
    std::error_code error;
    fs::copy_file(path, folder + "/out.qvdb", error);
    std::printf("%d %d\n", painted, failed ? 1 : 0);
    std::fflush(stdout);
}

// "<path> <reader>": paints two strokes into the document at path and waits for them to be
// written, paints half the first pass of a third (a reader of the store looking at it then when
// <reader> is 1) and is killed.
void KilledInsideAStroke(const char* value) {
    std::istringstream in(value);
    std::string path;
    int reader = 0;
    in >> path >> reader;
    CDatabase db(path.c_str(), 8000);
    int index = 0;
    PaintStroke(db, 1, index);
    PaintStroke(db, 2, index);
    db.WaitFinfishSaving();
    myeventinfo begin = Event(++index, 10, 3, 1.0f);
    db.SaveEventInfo(&begin);
    for (int c = 0; c < kCellsPerStroke / 2; ++c) PaintCell(db, 3, c, 0, index);
    if (reader != 0) db.GetMaxStroke(1);
    raise(SIGKILL);
}

class ChildJobs : public ::testing::Environment {
public:
    void SetUp() override {
        pelorin_test::RunJobWhenChild(kFillVariable, FillASmallDisk);
        pelorin_test::RunJobWhenChild(kKillVariable, KilledInsideAStroke);
    }
};
const ::testing::Environment* const s_jobs = ::testing::AddGlobalTestEnvironment(new ChildJobs);

class WholeStrokeTest : public ::testing::Test {
protected:
    // Bytes of a document of one stroke and of two, painted with room.
    void SetUp() override {
        const std::string path = dir.file("room.qvdb");
        CDatabase db(path.c_str(), 8000);
        int index = 0;
        PaintStroke(db, 1, index);
        db.WaitFinfishSaving();
        oneStroke = fs::file_size(path);
        PaintStroke(db, 2, index);
        db.WaitFinfishSaving();
        twoStrokes = fs::file_size(path);
        ASSERT_GT(twoStrokes, oneStroke);
    }

    // Fills a disk of that many bytes in a child (in a folder of its own, `name`); the strokes it
    // began, and the document as it was left, opened again, in `out`.
    int Fill(const std::string& name, unsigned long long bytes, std::string& out) {
        const fs::path folder = dir.path() / name;
        fs::create_directories(folder / "disk");
        const std::string said =
            pelorin_test::LastLineOfChildJob(kFillVariable, folder.string() + " " + std::to_string(bytes));
        int painted = 0, failed = 0;
        std::istringstream(said) >> painted >> failed;
        EXPECT_EQ(failed, 1) << "the disk did not fill: " << said;
        out = (folder / "out.qvdb").string();
        EXPECT_TRUE(fs::exists(out)) << said;
        return painted;
    }

    TempDir dir;
    unsigned long long oneStroke = 0, twoStrokes = 0;
};

}  // namespace

TEST_F(WholeStrokeTest, AStrokeTheDiskFillsDuringIsLeftOutAndTheOnesBeforeStayWhole) {
    // Room for two strokes and three quarters of the third, which a reader looks into when half
    // of its cells are painted.
    const unsigned long long bytes = twoStrokes + (twoStrokes - oneStroke) * 3 / 4;
    std::string out;
    const int painted = Fill("fill", bytes, out);
    ASSERT_GE(painted, 3);
    EXPECT_EQ(WholeStrokesIn(out, painted), 2);
}

TEST_F(WholeStrokeTest, NoTornStrokeIn20FillingsOfASmallDisk) {
    // Each disk a quarter of a stroke larger than the one before: the disk fills at every point
    // of a stroke, in strokes a reader looked into and in others.
    const unsigned long long step = (twoStrokes - oneStroke) / 4;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("filling " + std::to_string(i));
        std::string out;
        const int painted = Fill("fill" + std::to_string(i), oneStroke + step * (i + 2), out);
        EXPECT_GE(WholeStrokesIn(out, painted), 1);
    }
}

TEST_F(WholeStrokeTest, AProcessKilledInsideAStrokeLosesThatStrokeAlone) {
    for (int reader : {0, 1}) {
        SCOPED_TRACE(reader ? "a reader looked into the stroke" : "no reader looked into the stroke");
        const std::string path = dir.file("killed" + std::to_string(reader) + ".qvdb");
        pelorin_test::OutputOfChildJob(kKillVariable, path + " " + std::to_string(reader));
        // The next opening rolls back what the killed process left unfinished.
        { CDatabase again(path.c_str(), 8000); }
        EXPECT_EQ(WholeStrokesIn(path, 3), 2);
    }
}

TEST_F(WholeStrokeTest, TheRowsOfAStrokeBeingPaintedAreCommittedOnlyWithItsEnd) {
    const std::string path = dir.file("reader.qvdb");
    CDatabase db(path.c_str(), 8000);
    int index = 0;
    PaintStroke(db, 1, index);
    myeventinfo begin = Event(++index, 10, 2, 1.0f);
    db.SaveEventInfo(&begin);
    for (int c = 0; c < kCellsPerStroke; ++c) PaintCell(db, 2, c, 0, index);

    // The store's own readers see the stroke so far; another connection, and a copy, the strokes
    // that have ended.
    EXPECT_EQ(db.GetMaxStroke(1), 2);
    std::vector<unsigned char> out(CELL_BYTES);
    ASSERT_EQ(db.GetCellInfoDirect(out.data(), 3, 2, 2), 0);
    EXPECT_EQ(out, Version(2, 3, 0));
    EXPECT_EQ(WholeStrokesIn(path, 2), 1);
    const std::string copy = dir.file("copy.qvdb");
    ASSERT_EQ(db.CopyTo(copy.c_str()), ZPD_COPY_OK);
    EXPECT_EQ(WholeStrokesIn(copy, 2), 1);

    for (int pass = 1; pass < kPasses; ++pass)
        for (int c = 0; c < kCellsPerStroke; ++c) PaintCell(db, 2, c, pass, index);
    myeventinfo end = Event(++index, 11, 2, 1.0f);
    db.SaveEventInfo(&end);
    db.WaitFinfishSaving();
    EXPECT_EQ(WholeStrokesIn(path, 2), 2);
}

// Rows saved while a WholeRows lives (a layer copied, a picture imported as a new layer) are one
// unit with the stroke inside it: its rows may all be written before the unit ends, and the unit's
// end, with no row after it, commits them.
TEST_F(WholeStrokeTest, AUnitWhoseRowsWereAllWrittenIsCommittedWhenItEndsThoughNoRowFollows) {
    const std::string path = dir.file("unit.qvdb");
    CDatabase db(path.c_str(), 8000);
    int index = 0;
    {
        CDatabase::WholeRows unit(&db);
        PaintStroke(db, 1, index);
        db.WaitFinfishSaving();
        EXPECT_EQ(WholeStrokesIn(path, 1), 0) << "rows of a unit not yet ended are seen by another connection";
    }
    db.WaitFinfishSaving();
    EXPECT_EQ(WholeStrokesIn(path, 1), 1) << "the unit ended, and its rows are not committed";
}

// A unit whose rows the save thread takes while it is open, which ends, and a stroke begun at
// once after it, before the thread looks again: the unit is committed on its own (it never waits
// for the stroke's end), and the store's wait says so only once it is.
TEST_F(WholeStrokeTest, AUnitEndedJustBeforeAStrokeBeganIsCommittedWithoutWaitingForTheStroke) {
    const int kTrials = 8;
    int late = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(trial);
        const std::string path = dir.file("race" + std::to_string(trial) + ".qvdb");
        CDatabase db(path.c_str(), 8000);
        // The thread is held in each of its first two batches until let go: the first a row of its
        // own, so that the unit's rows are all queued before the second takes them.
        std::mutex m;
        std::condition_variable changed;
        int taken = 0, letGo = 0;
        db.SetSaveThreadHooks({[&] {
                                   std::unique_lock<std::mutex> lk(m);
                                   const int batch = ++taken;
                                   changed.notify_all();
                                   changed.wait_for(lk, std::chrono::milliseconds(pelorin_test::kWaitLimitMs),
                                                    [&] { return letGo >= batch || batch > 2; });
                               },
                               {}});
        const auto waitTaken = [&](int batch) {
            std::unique_lock<std::mutex> lk(m);
            return changed.wait_for(lk, std::chrono::milliseconds(pelorin_test::kWaitLimitMs),
                                    [&] { return taken >= batch; });
        };
        const auto let = [&](int batch) {
            {
                std::lock_guard<std::mutex> lk(m);
                letGo = batch;
            }
            changed.notify_all();
        };
        const std::vector<unsigned char> own = store_test::Cell(1);
        db.SaveCellInfo(const_cast<unsigned char*>(own.data()), 50, 50, 99, 1);
        ASSERT_TRUE(waitTaken(1));
        int index = 0;
        {
            // (an even stroke: no reader of the store waits for its rows halfway through)
            CDatabase::WholeRows unit(&db);
            PaintStroke(db, 2, index);
            let(1);
            ASSERT_TRUE(waitTaken(2));
        }
        // The unit has ended; a stroke begins before the thread is let go.
        myeventinfo begin = Event(++index, 10, 4, 1.0f);
        db.SaveEventInfo(&begin);
        let(2);
        db.WaitFinfishSaving();
        const std::string committed =
            RawDb(path, store_test::OnDisk{}).one("SELECT count(*) FROM StrokesDataInfo WHERE StrokeID = 2");
        late += committed != std::to_string(kCellsPerStroke);
        EXPECT_EQ(committed, std::to_string(kCellsPerStroke)) << "the unit waits for the stroke begun after it";
        myeventinfo end = Event(++index, 11, 4, 1.0f);
        db.SaveEventInfo(&end);
        db.WaitFinfishSaving();
        db.SetSaveThreadHooks({});
    }
    std::printf("a unit committed late: %d of %d trials\n", late, kTrials);
}
