// The layer cell cache and the brush engine's tile callback.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "StoreTestUtil.h"
#include "kestrum/store/CellBufferCache.h"
#include "kestrum/kestrum.h"
#include "TempDir.h"

using pelorin_test::TempDir;
using store_test::Cell;

namespace {

// Exercises the in-memory cell cache of one layer against a real database file. The fixture opens
// a fresh database for a test, and Save writes uniform cells under chosen stroke numbers. Tests
// then build a cache at a history point and fetch tiles through ZPD_GetTileMemory, whose last
// argument is 1 for reading and 0 for writing. Returned pointers are compared as well as pixels,
// because callers paint straight into the cache's own buffers.
class CellCache : public ::testing::Test {
protected:
    void SetUp() override {
        db_.reset(new CDatabase(dir_.file("c.pel").c_str(), 8000));
        // A fatal failure here makes the framework skip the test body, so no test dereferences an
        // unopened database.
        ASSERT_TRUE(db_->IsOpen());
    }
    void Save(int stroke, int x, int y, unsigned char value, int layer = 1) {
        auto c = Cell(value);
        db_->SaveCellInfo(c.data(), x, y, stroke, layer);
    }
    // Declared before db_ so that it is destroyed after it: the database goes first, while its
    // directory object still exists.
    TempDir dir_;
    std::unique_ptr<CDatabase> db_;
};

}  // namespace

TEST_F(CellCache, TileMemoryLoadsCreatesAndMarksWrittenCells) {
    Save(3, 1, 1, 7);
    CCellBufferCache cache(db_.get(), 1, 10, 256, 0, 0);
    EXPECT_EQ(cache.GetCellMaxStroke(1, 1), 3);

    unsigned char* stored = ZPD_GetTileMemory(&cache, 1, 1, 1);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(stored, stored + CELL_BYTES), Cell(7));
    EXPECT_EQ(cache.GetCellMaxStroke(1, 1), 3);  // read only: still the stored version

    // Cell (-4, 2) has no stored version, so the write request creates a zeroed buffer and stamps
    // it with the cache's current stroke, 10.
    unsigned char* fresh = ZPD_GetTileMemory(&cache, -4, 2, 0);
    EXPECT_EQ(std::vector<unsigned char>(fresh, fresh + CELL_BYTES), Cell(0));
    EXPECT_EQ(ZPD_GetTileMemory(&cache, -4, 2, 0), fresh);
    EXPECT_EQ(cache.GetCellMaxStroke(-4, 2), 10);
    STROKE_POSXY_MAP dirty;
    cache.GetDirtyCells(dirty);
    EXPECT_EQ(dirty, (STROKE_POSXY_MAP{{{-4, 2}, 10}}));
    cache.ClearDirty();
    // The map still holds the earlier entry, so this also proves that GetDirtyCells empties what
    // it is given.
    cache.GetDirtyCells(dirty);
    EXPECT_TRUE(dirty.empty());

    // Writing through the buffer is what the cache hands out next.
    fresh[0] = 42;
    std::vector<unsigned char> out(CELL_BYTES);
    ASSERT_EQ(cache.GetCellBuffer(-4, 2, -1, out.data()), 0);
    EXPECT_EQ(out[0], 42);
    unsigned int pixel = 0;
    // With 64-pixel cells, -256 / 64 = -4 and 128 / 64 = 2, so this is the first pixel of the cell
    // just written.
    ASSERT_EQ(cache.GetPixelValue(-256, 128, 10, pixel), 0);
    EXPECT_EQ(pixel, 42u);
}

TEST_F(CellCache, CellBufferReadsVersionsWithoutKeepingOlderOnes) {
    Save(2, 0, 0, 2);
    Save(5, 0, 0, 5);
    CCellBufferCache cache(db_.get(), 1, 10, 256, 0, 0);
    std::vector<unsigned char> out(CELL_BYTES, 0xEE);
    // A failed read returns -1 and must leave the caller's buffer as it was, hence the 0xEE fill.
    EXPECT_EQ(cache.GetCellBuffer(3, 3, -1, out.data()), -1);
    EXPECT_EQ(out[0], 0xEE);
    // Stroke 4 lies between the saved 2 and 5; an explicit stroke must match exactly and does not
    // fall back to 2.
    EXPECT_EQ(cache.GetCellBuffer(0, 0, 4, out.data()), -1);  // no such version
    ASSERT_EQ(cache.GetCellBuffer(0, 0, 2, out.data()), 0);
    EXPECT_EQ(out[0], 2);
    // The older version was not kept: the tile is the newest one.
    unsigned char* tile = ZPD_GetTileMemory(&cache, 0, 0, 1);
    EXPECT_EQ(tile[0], 5);

    unsigned int pixel = 0;
    // Saved after the cache was built, so the read must find a version that was absent at
    // construction.
    Save(1, -1, -1, 9);
    EXPECT_EQ(cache.GetPixelValue(-1, -1, 1, pixel), 0);  // pixel (63, 63) of cell (-1, -1)
    EXPECT_EQ(pixel, 0x09090909u);
    EXPECT_EQ(cache.GetPixelValue(700, 700, 1, pixel), -1);
}

TEST_F(CellCache, MovingTheHistoryPointKeepsUnchangedBuffers) {
    // Even strokes land in cell (0, 0) and odd ones in (1, 0), so a move of the history point
    // changes which version is newest.
    for (int s = 1; s <= 20; ++s) Save(s, s % 2, 0, static_cast<unsigned char>(s));
    Save(1, 5, 5, 1);  // never changes
    CCellBufferCache cache(db_.get(), 1, 10, 256, 0, 0);
    unsigned char* steady = ZPD_GetTileMemory(&cache, 5, 5, 1);
    ZPD_GetTileMemory(&cache, 0, 0, 1);
    // The points jump both back and forward, with the database's own answer as the reference for
    // each.
    for (int to : {6, 18, 5, 19, 10, 14, 3}) {
        cache.SetCache(to);
        STROKE_POSXY_MAP expected, actual;
        db_->GetMaxStrokesInfo(to, expected, 1);
        cache.GetMaxStrokesInfo(actual);
        EXPECT_EQ(actual, expected) << to;
        EXPECT_EQ(ZPD_GetTileMemory(&cache, 5, 5, 1), steady) << to;
        unsigned char* even = ZPD_GetTileMemory(&cache, 0, 0, 1);
        // Stroke 5 gives 4 here, the newest even stroke not above it, while 18 gives 18.
        EXPECT_EQ(even[0], to % 2 == 0 ? to : to - 1) << to;
    }
    cache.RemoveCache(true, 20);
    EXPECT_EQ(cache.GetCellMaxStroke(1, 0), 19);
    EXPECT_EQ(ZPD_GetTileMemory(&cache, 1, 0, 1)[0], 19);
}

TEST_F(CellCache, BackupKeepsTheFirstContentOfAStroke) {
    Save(1, 0, 0, 1);
    CCellBufferCache cache(db_.get(), 1, 1, 256, 0, 0);
    cache.SetCacheForPainting(2);
    cache.BeginBackupCell();
    unsigned char* tile = ZPD_GetTileMemory(&cache, 0, 0, 0);
    tile[0] = 99;
    // Asking again within the stroke must not replace the backup, which would then hold 99 instead
    // of 1.
    ZPD_GetTileMemory(&cache, 0, 0, 0);
    ZPD_GetTileMemory(&cache, 3, 3, 1);  // read only: no backup
    cache.EndBackupCell();
    ZPD_GetTileMemory(&cache, 4, 4, 0);  // after the stroke: no backup
    const unsigned char* backup = cache.GetBackUpCell(0, 0);
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(backup[0], 1);
    EXPECT_EQ(cache.GetBackUpCell(3, 3), nullptr);
    EXPECT_EQ(cache.GetBackUpCell(4, 4), nullptr);
    auto other = Cell(5);
    EXPECT_EQ(cache.Backup(0, 0, other.data()), -1);
    cache.ClearBackCells();
    EXPECT_EQ(cache.GetBackUpCell(0, 0), nullptr);
}

TEST_F(CellCache, OrderFollowsTheCentre) {
    CCellBufferCache cache(db_.get(), 1, 1, 256, 0, 0);
    auto sorted = [&](std::vector<std::pair<int, int>> cells) {
        std::map<STROKE_POSXY_CLASS, int, stroke_posxy_class_cmp> m;
        // The key carries the cache so that the comparison can use its centre. A new map is built
        // per call, since moving the centre under a filled map would break its ordering.
        for (auto& c : cells) m[{c.first, c.second, &cache}] = 0;
        std::vector<std::pair<int, int>> out;
        for (auto& e : m) out.push_back({e.first.posX, e.first.posY});
        return out;
    };
    // Squared distances from (0, 0) are 50, 9, 9 and 2, so the farthest cell comes first.
    EXPECT_EQ(sorted({{1, 1}, {3, 0}, {0, 3}, {5, 5}}),
              (std::vector<std::pair<int, int>>{{5, 5}, {0, 3}, {3, 0}, {1, 1}}));
    // Re-centring keeps every buffer reachable while another thread reads cells.
    std::vector<unsigned char*> tiles;
    for (int i = 0; i < 20; ++i) tiles.push_back(ZPD_GetTileMemory(&cache, i, -i, 0));
    std::atomic<bool> stop{false}, lost{false};
    std::thread reader([&] {
        std::vector<unsigned char> out(CELL_BYTES);
        while (!stop)
            for (int i = 0; i < 20; ++i)
                if (cache.GetCellBuffer(i, -i, -1, out.data()) != 0) lost = true;
    });
    for (int c = 0; c < 200; ++c) cache.SetCacheCenter(c % 17, -(c % 13));
    // Must precede the join, as the reader loops until it sees this flag.
    stop = true;
    reader.join();
    EXPECT_FALSE(lost.load());
    // From centre (5, 5) the same cells come in another order: (1, 1) is farthest now, and
    // (0, 3) and (3, 0) are equally far, the larger row first.
    cache.SetCacheCenter(5, 5);
    EXPECT_EQ(sorted({{1, 1}, {3, 0}, {0, 3}, {5, 5}}),
              (std::vector<std::pair<int, int>>{{1, 1}, {0, 3}, {3, 0}, {5, 5}}));
    // Identical pointers show that re-sorting moved no buffer, so pointers handed out earlier
    // still hold.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ZPD_GetTileMemory(&cache, i, -i, 0), tiles[i]);
}

TEST_F(CellCache, BufferHandedInIsServedAndFreedByTheCache) {
    CCellBufferCache cache(db_.get(), 1, 1, 256, 0, 0);
    // Allocated with new[] and not deleted here: once the cache accepts the buffer, it owns it.
    unsigned char* external = new unsigned char[CELL_BYTES];
    std::memset(external, 77, CELL_BYTES);
    {
        // AddCellBufferToCache is called with the cache's mutex held by the caller; the scope
        // releases it before the next tile request.
        std::lock_guard<std::mutex> lk(cache.CacheMutex());
        EXPECT_EQ(cache.AddCellBufferToCache(8, 8, external), 0);
    }
    EXPECT_EQ(ZPD_GetTileMemory(&cache, 8, 8, 0), external);
    // The external pointer is dangling from here on; the following request shows that the emptied
    // cache still works.
    cache.RemoveCache(false, 1);  // frees it; a sanitizer build checks how
    EXPECT_NE(ZPD_GetTileMemory(&cache, 1, 1, 0), nullptr);
}
