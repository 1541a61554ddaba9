// Save thread and pending writes: readers see every saved version at once, the file gets every
// row, closing waits for them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "StoreTestUtil.h"
#include "kestrum/Database.h"
#include "kestrum/DatabaseInternal.h"
#include "TempDir.h"

using store_test::Cell;
using store_test::Event;
using store_test::RawDb;
using pelorin_test::TempDir;

TEST(SaveThread, SecondSaveOfAPendingKeyKeepsFirstLayerAndSecondData) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    {
        CDatabase db(path.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen());
        // Many distinct keys ahead keep the thread busy, so the repeated key is still pending
        // or is written twice; either way the newer data must win.
        for (int i = 0; i < 200; ++i) {
            auto c = Cell(1);
            db.SaveCellInfo(c.data(), i, 1, 1, 1);
        }
        auto first = Cell(10), second = Cell(20);
        db.SaveCellInfo(first.data(), 0, 0, 7, 3);
        db.SaveCellInfo(second.data(), 0, 0, 7, 4);
        std::vector<unsigned char> out(CELL_BYTES);
        ASSERT_EQ(db.GetCellInfoDirect(out.data(), 0, 0, 7), 0);
        EXPECT_EQ(out, second);
    }
    RawDb raw(path);
    auto rows = raw.rows("SELECT layerID FROM StrokesDataInfo WHERE StrokeID=7");
    ASSERT_EQ(rows.size(), 1u);
    // The layer is the first save's when the second found it pending, the second's when the
    // thread had taken the first already.
    EXPECT_TRUE(rows[0] == "3" || rows[0] == "4") << rows[0];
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
                    db.GetCellInfo(nullptr, i % 30, i / 30, 100000, 5, &found) != 0 ||
                    found != 1 + i)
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
    CDatabase db(dir.file("d.pel").c_str(), 8000);
    ASSERT_TRUE(db.IsOpen());
    for (int round = 0; round < 20; ++round) {
        const int base = round * 50;
        for (int i = 0; i < 50; ++i) {
            auto c = Cell(static_cast<unsigned char>(round));
            db.SaveCellInfo(c.data(), i, round, base + i + 1, 2);
            myeventinfo ev = Event(base + i + 1, 5, base + i + 1);
            db.SaveEventInfo(&ev);
        }
        // The queries that combine many rows see all of them, never a row short.
        EXPECT_EQ(db.GetMaxStroke(2), base + 50);
        EXPECT_EQ(db.GetMaxEventIndex(), base + 50);
    }
    EXPECT_EQ(db.BeSaved(), 1);

    // An event readers cannot see before the thread has written it.
    myeventinfo ev = Event(5000, 11, 9);
    db.SaveEventInfo(&ev);
    myeventinfo out;
    out.EventIndex = -7;
    int seen = db.GetLastEventInfo(&out, 6000, false);
    EXPECT_TRUE(seen == 5000 || seen == 1000) << seen;
    db.WaitFinfishSaving();
    EXPECT_EQ(db.GetLastEventInfo(&out, 6000, false), 5000);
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

TEST(SaveThread, RowThatCannotBeWrittenIsReportedAndTheOthersAreKept) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen());
    {
        // Another program refuses one cell of the document.
        RawDb raw(path);
        ASSERT_TRUE(raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON StrokesDataInfo WHEN "
                             "NEW.posX = 999 BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    EXPECT_EQ(db.GetStoreError(), STORE_OK);
    testing::internal::CaptureStderr();
    for (int x : {1, 999, 2}) {
        auto c = Cell(5);
        db.SaveCellInfo(c.data(), x, 0, 1, 1);
    }
    db.WaitFinfishSaving();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(db.GetStoreError(), STORE_ERROR_WRITE);
    EXPECT_NE(err.find("could not write a cell"), std::string::npos) << err;
    STROKE_POSXY_MAP cells;
    db.GetMaxStrokesInfo(1, cells, 1);
    EXPECT_EQ(cells, (STROKE_POSXY_MAP{{{1, 0}, 1}, {{2, 0}, 1}}));
}

TEST(SaveThread, BusyDocumentIsWaitedForNotDropped) {
    TempDir dir;
    const std::string path = dir.file("d.pel");
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen());
    RawDb raw(path);
    ASSERT_TRUE(raw.exec("BEGIN EXCLUSIVE"));
    auto c = Cell(6);
    db.SaveCellInfo(c.data(), 3, 3, 2, 1);
    myeventinfo ev = Event(1, 10, 2);
    db.SaveEventInfo(&ev);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(raw.exec("COMMIT"));
    db.WaitFinfishSaving();
    EXPECT_EQ(db.GetStoreError(), STORE_OK);
    EXPECT_EQ(db.GetMaxStroke(1), 2);
    EXPECT_EQ(db.GetMaxEventIndex(), 1);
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
