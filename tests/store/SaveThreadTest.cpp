// Save thread and pending writes: readers see every saved version at once, the file gets every
// row, closing waits for them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "FileSizeLimit.h"
#include "StoreTestUtil.h"
#include "kestrum/store/Database.h"
#include "kestrum/store/DatabaseInternal.h"
#include "TempDir.h"

using pelorin_test::TempDir;
using store_test::Cell;
using store_test::Event;
using store_test::RawDb;

namespace {

// A file-size limit with room for the lines a failed write says (standard error captured into a
// file), and none for a page of a journal.
const rlim_t kRoomForWhatIsSaid = 4096;

// Holds the save thread in each batch it takes until the test lets that batch through.
class Turnstile {
public:
    // On the save thread: counts the batch and waits until it may pass.
    void Enter() {
        std::unique_lock<std::mutex> lk(m_mutex);
        const int mine = ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lk, [&] { return m_allowed >= mine; });
    }
    void WaitEntered(int batches) {
        std::unique_lock<std::mutex> lk(m_mutex);
        m_changed.wait(lk, [&] { return m_entered >= batches; });
    }
    // Lets the first batches through.
    void Allow(int batches) {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_allowed = batches;
        m_changed.notify_all();
    }
    void OpenForGood() { Allow(std::numeric_limits<int>::max()); }

    // Lets every batch through when the test ends, also after a failed assertion, so that the
    // store (declared after the turnstile, before this) can finish.
    struct OpenOnExit {
        Turnstile& gate;
        ~OpenOnExit() { gate.OpenForGood(); }
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    int m_allowed = 0;
};

// Makes the thread take a batch of one cell (stroke 1 at (99, 99)) and holds it there, so that
// whatever is saved next stays pending until the test lets the batch through.
void HoldFirstBatch(CDatabase& db, Turnstile& gate) {
    auto cell = Cell(1);
    db.SaveCellInfo(cell.data(), 99, 99, 1, 2);
    gate.WaitEntered(1);
}

}  // namespace

TEST(SaveThread, SecondSaveOfAPendingKeyKeepsFirstLayerAndSecondData) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    {
        Turnstile gate;
        CDatabase db(path.c_str(), 8000);
        Turnstile::OpenOnExit open{gate};
        ASSERT_TRUE(db.IsOpen());
        db.SetSaveThreadHooks({[&] { gate.Enter(); }, {}});
        HoldFirstBatch(db, gate);
        // The thread is held: both saves of the key stay pending, the second overwrites.
        auto first = Cell(10), second = Cell(20);
        db.SaveCellInfo(first.data(), 0, 0, 7, 3);
        db.SaveCellInfo(second.data(), 0, 0, 7, 4);
        std::vector<unsigned char> out(CELL_BYTES);
        ASSERT_EQ(db.GetCellInfoDirect(out.data(), 0, 0, 7), 0);
        EXPECT_EQ(out, second);
        gate.OpenForGood();
        db.WaitFinfishSaving();
        db.SetSaveThreadHooks({});
    }
    RawDb raw(path);
    EXPECT_EQ(raw.rows("SELECT layerID FROM StrokesDataInfo WHERE StrokeID=7"), std::vector<std::string>{"3"});
    EXPECT_EQ(raw.cell(7, 0, 0), Cell(20));
}

TEST(SaveThread, SecondSaveOfAKeyBeingWrittenIsWrittenWholeAfterIt) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    {
        Turnstile gate;
        CDatabase db(path.c_str(), 8000);
        Turnstile::OpenOnExit open{gate};
        ASSERT_TRUE(db.IsOpen());
        db.SetSaveThreadHooks({[&] { gate.Enter(); }, {}});
        HoldFirstBatch(db, gate);
        auto first = Cell(10), second = Cell(20);
        db.SaveCellInfo(first.data(), 0, 0, 7, 3);
        // The next batch, with the key, is being written when the key is saved again.
        gate.Allow(1);
        gate.WaitEntered(2);
        db.SaveCellInfo(second.data(), 0, 0, 7, 4);
        std::vector<unsigned char> out(CELL_BYTES);
        ASSERT_EQ(db.GetCellInfoDirect(out.data(), 0, 0, 7), 0);
        EXPECT_EQ(out, second);
        gate.OpenForGood();
        db.WaitFinfishSaving();
        db.SetSaveThreadHooks({});
    }
    RawDb raw(path);
    EXPECT_EQ(raw.rows("SELECT layerID FROM StrokesDataInfo WHERE StrokeID=7"), std::vector<std::string>{"4"});
    EXPECT_EQ(raw.cell(7, 0, 0), Cell(20));
}

TEST(SaveThread, VersionsAreReadableAtEveryMomentFromAnyThread) {
    TempDir dir;
    CDatabase db(dir.file("d.pel").c_str(), 8000);
    ASSERT_TRUE(db.IsOpen());
    std::atomic<int> saved{0};
    std::atomic<bool> missed{false};
    const int kCells = 600;
    // A reader chases the writer: whatever has been saved must be found, pending, being
    // written or in the file.
    std::thread reader([&] {
        std::vector<unsigned char> out(CELL_BYTES);
        while (saved.load() < kCells) {
            int n = saved.load();
            for (int i = std::max(0, n - 20); i < n; ++i) {
                int found = -1;
                if (db.GetCellInfoDirect(out.data(), i % 30, i / 30, 1 + i) != 0 ||
                    out[0] != static_cast<unsigned char>(i) ||
                    db.GetCellInfo(nullptr, i % 30, i / 30, 100000, 5, &found) != 0 || found != 1 + i)
                    missed = true;
            }
        }
    });
    for (int i = 0; i < kCells; ++i) {
        auto c = Cell(static_cast<unsigned char>(i));
        db.SaveCellInfo(c.data(), i % 30, i / 30, 1 + i, 5);
        saved = i + 1;
    }
    reader.join();
    EXPECT_FALSE(missed.load());
}

TEST(SaveThread, ClosingWritesEveryPendingRow) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
        for (int i = 0; i < 1000; ++i) {
            auto c = Cell(static_cast<unsigned char>(i));
            db.SaveCellInfo(c.data(), i % 40, i / 40, 1, 1);
            // Layer rows are written directly while the thread writes its batches.
            if (i % 20 == 0) {
                qv_layer_info row = {1 + i / 20, 0, 1.0, 1, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
                db.UpdateOrCreateLayer(&row);
            }
        }
        for (int i = 1; i <= 10; ++i) {
            myeventinfo ev = Event(i, 5, 1, static_cast<float>(i), "e" + std::to_string(i));
            db.SaveEventInfo(&ev);
        }
    }
    RawDb raw(path);
    EXPECT_EQ(raw.one("SELECT count(*) FROM StrokesDataInfo"), "1000");
    EXPECT_EQ(raw.one("SELECT count(*) FROM EventDataInfo"), "10");
    EXPECT_EQ(raw.one("SELECT count(*) FROM Layer"), "50");
    EXPECT_EQ(raw.one("SELECT FileName FROM EventDataInfo WHERE EventIndex=10"), "e10");
}

TEST(SaveThread, WaitCoversRowsBeingWrittenAndEventsAppearOnlyOnceWritten) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    // Everything the hooks reach outlives the store.
    Turnstile gate;
    std::mutex m;
    std::condition_variable changed;
    bool waiting = false, returned = false;
    CDatabase db(path.c_str(), 8000);
    Turnstile::OpenOnExit open{gate};
    ASSERT_TRUE(db.IsOpen());
    db.SetSaveThreadHooks({[&] { gate.Enter(); },
                           [&] {
                               std::lock_guard<std::mutex> lk(m);
                               waiting = true;
                               changed.notify_all();
                           }});
    HoldFirstBatch(db, gate);

    // Saved while the thread is held: pending. Events are not seen before they are written.
    for (int i = 0; i < 50; ++i) {
        auto c = Cell(static_cast<unsigned char>(i));
        db.SaveCellInfo(c.data(), i, 0, 2 + i, 2);
    }
    for (int i = 1; i <= 10; ++i) {
        myeventinfo ev = Event(i, 5, 2);
        db.SaveEventInfo(&ev);
    }
    myeventinfo out;
    EXPECT_EQ(db.GetLastEventInfo(&out, 1000, false), 0);

    // The next batch holds all of them: now they are being written, still not in the file.
    gate.Allow(1);
    gate.WaitEntered(2);
    EXPECT_EQ(db.BeSaved(), 0);
    std::vector<unsigned char> data(CELL_BYTES);
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(db.GetCellInfoDirect(data.data(), i, 0, 2 + i), 0) << i;
        EXPECT_EQ(data[0], i);
    }
    EXPECT_EQ(db.GetLastEventInfo(&out, 1000, false), 0);

    // A query over many rows waits for them; it must not end while they are being written.
    int maxStroke = -1;
    std::vector<std::string> fileRows;
    std::thread reader([&] {
        maxStroke = db.GetMaxStroke(2);
        fileRows = RawDb(path, store_test::OnDisk{}).rows("SELECT count(*) FROM StrokesDataInfo");
        std::lock_guard<std::mutex> lk(m);
        returned = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lk(m);
        changed.wait(lk, [&] { return waiting || returned; });
        EXPECT_FALSE(returned) << "the wait ended while rows were being written";
    }
    gate.OpenForGood();
    reader.join();
    EXPECT_EQ(maxStroke, 51);
    EXPECT_EQ(fileRows, std::vector<std::string>{"51"});
    EXPECT_EQ(db.GetLastEventInfo(&out, 1000, false), 10);
    EXPECT_EQ(db.BeSaved(), 1);
    db.SetSaveThreadHooks({});
}

TEST(SaveThread, EventFieldsRoundTripExactly) {
    TempDir dir;
    CDatabase db(dir.file("d.pel").c_str(), 8000);
    ASSERT_TRUE(db.IsOpen());
    myeventinfo ev = Event(1, 62, 3, 2.0f, "FontColor=1 text with spaces");
    ev.Time = 1234.567f;
    ev.Para3 = 0.1f;
    ev.Para9 = -1e-7f;
    ev.FileNameFrom = "older";
    db.SaveEventInfo(&ev);
    db.WaitFinfishSaving();
    myeventinfo out;
    ASSERT_EQ(db.GetNextEventInfo(&out, 0, false), 1);
    EXPECT_EQ(out.Time, ev.Time);
    EXPECT_EQ(out.Para3, 0.1f);
    EXPECT_EQ(out.Para9, ev.Para9);
    EXPECT_EQ(out.EventClass, 62);
    EXPECT_EQ(out.StrokeID, 3);
    EXPECT_EQ(out.FileName, ev.FileName);
    EXPECT_EQ(out.FileNameFrom, "older");
}

// A row the file refuses is reported, and from then on the store writes nothing more: the batch
// it was in is rolled back, later rows are refused, and the file keeps the state it had. Every
// row of stroke 2 is given while the save thread is held, before it writes any of them, so that
// the failure takes them all with it however the thread takes them into batches (a row given
// after the failure, outside the stroke, would be refused instead).
TEST(SaveThread, ARowThatCannotBeWrittenStopsAllWritingAndLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    Turnstile gate;
    CDatabase db(path.c_str(), 8000);
    Turnstile::OpenOnExit open{gate};
    ASSERT_TRUE(db.IsOpen());
    auto c = Cell(5);
    db.SaveCellInfo(c.data(), 7, 0, 1, 1);
    db.WaitFinfishSaving();
    EXPECT_EQ(db.GetStoreError(), STORE_OK);
    EXPECT_TRUE(db.Writable());
    db.SetSaveThreadHooks({[&] { gate.Enter(); }, {}});
    testing::internal::CaptureStderr();
    myeventinfo ev = Event(1, 10, 2);
    {
        // No file of the process may grow past a few kilobytes: room for what is said, none for
        // the journal of a page, so that the first row written fails.
        FileSizeLimit full(true, kRoomForWhatIsSaid);
        for (int x : {999, 1, 2}) db.SaveCellInfo(c.data(), x, 0, 2, 1);
        db.SaveEventInfo(&ev);
        EXPECT_TRUE(db.Writable()) << "a row was written before the thread was let go";
        gate.OpenForGood();
        db.WaitFinfishSaving();
    }
    db.SetSaveThreadHooks({});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(db.GetStoreError(), STORE_ERROR_WRITE);
    EXPECT_FALSE(db.Writable());
    EXPECT_NE(err.find("could not write a cell"), std::string::npos) << err;
    EXPECT_NE(err.find("can no longer be written"), std::string::npos) << err;
    // Later rows and direct writes are refused.
    EXPECT_EQ(db.SaveCellInfo(c.data(), 3, 0, 3, 1), -1);
    EXPECT_EQ(db.SaveEventInfo(&ev), -1);
    EXPECT_EQ(db.DeleteAboveStrokes(0), -1);
    db.WaitFinfishSaving();
    // The file keeps the state it had...
    {
        RawDb raw(path, store_test::OnDisk{});
        EXPECT_EQ(raw.rows("SELECT posX || ' ' || StrokeID FROM StrokesDataInfo"), std::vector<std::string>{"7 1"});
        EXPECT_EQ(raw.one("SELECT count(*) FROM EventDataInfo"), "0");
    }
    EXPECT_EQ(db.GetMaxEventIndex(), 0);
    std::vector<unsigned char> out(CELL_BYTES);
    ASSERT_EQ(db.GetCellInfoDirect(out.data(), 7, 0, 1), 0);
    EXPECT_EQ(out, c);
    // ...while the store still gives the cells the failure took, which a canvas goes on showing
    // (and a copy holds).
    STROKE_POSXY_MAP cells;
    db.GetMaxStrokesInfo(10, cells, 1);
    EXPECT_EQ(cells[(STROKE_POSXY{7, 0})], 1);
    for (int x : {999, 1, 2}) EXPECT_EQ(cells[(STROKE_POSXY{x, 0})], 2) << x;
    ASSERT_EQ(db.GetCellInfoDirect(out.data(), 999, 0, 2), 0);
    EXPECT_EQ(out, c);
}

// The store holds its drawing for itself while it is open: another connection (here of this
// process, through SQLite's own file layer) can neither read it nor take a lock on it, and nothing
// the store writes waits for one.
TEST(SaveThread, AnotherConnectionCanNeitherReadNorLockTheOpenDrawing) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen());
    RawDb raw(path);
    for (const char* sql : {"SELECT count(*) FROM StrokesDataInfo", "BEGIN IMMEDIATE", "BEGIN EXCLUSIVE",
                            "INSERT INTO Layer(layerID) VALUES(77)"}) {
        EXPECT_EQ(sqlite3_exec(raw.get(), sql, nullptr, nullptr, nullptr), SQLITE_BUSY) << sql;
        sqlite3_exec(raw.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    auto c = Cell(6);
    db.SaveCellInfo(c.data(), 3, 3, 2, 1);
    myeventinfo ev = Event(1, 10, 2);
    db.SaveEventInfo(&ev);
    db.WaitFinfishSaving();
    EXPECT_EQ(db.GetStoreError(), STORE_OK);
    EXPECT_EQ(db.GetMaxStroke(1), 2);
    EXPECT_EQ(db.GetMaxEventIndex(), 1);
    std::vector<qv_layer_info> rows;
    EXPECT_EQ(db.GetLayerInfo(77, rows), -1);
}

TEST(CellPool, SlotsAreDistinctReusedAndABurstIsGivenBack) {
    kestrum_store::CellPool pool;
    std::set<unsigned char*> slots;
    std::vector<unsigned char*> taken;
    for (int i = 0; i < 3000; ++i) {
        unsigned char* cell = pool.Acquire();
        std::memset(cell, i & 0xFF, CELL_BYTES);  // the whole cell is usable
        taken.push_back(cell);
        slots.insert(cell);
    }
    EXPECT_EQ(slots.size(), 3000u);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(taken[i][CELL_BYTES - 1], i & 0xFF);
    const size_t burst = pool.SlabCount();
    for (unsigned char* cell : taken) pool.Release(cell);
    // What stays ready after the burst is bounded; the rest went back to the system.
    EXPECT_LT(pool.SlabCount(), burst / 2);
    const size_t kept = pool.SlabCount();
    for (int i = 0; i < 500; ++i) taken[i] = pool.Acquire();
    EXPECT_EQ(pool.SlabCount(), kept);
    for (int i = 0; i < 500; ++i) pool.Release(taken[i]);
}
