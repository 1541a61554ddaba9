// Versions stored against the previous version of their cell: every version comes back exactly
// through every way the store reads, writes, cuts and copies them; a missing or changed base
// reads as a damaged cell, never as wrong pixels, and leaves the older versions readable; the
// versions kept by a cut of the history stay readable; documents of the older forms open as
// they were and take chained versions.
#include <gtest/gtest.h>
#include <zstd.h>

#include <cmath>
#include <map>

#include "StoreTestUtil.h"
#include "TempDir.h"
#include "kestrum/store/CellBlob.h"
#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/Database.h"

using pelorin_test::TempDir;
using store_test::RawDb;

namespace {

typedef std::vector<unsigned char> Bytes;

// Version v of a painting over one cell: a soft disc with v short bands laid over it, each a
// little change to the version before (what strokes crossing a cell leave). `seed` varies the
// colours from cell to cell.
Bytes Painted(int v, int seed = 0) {
    Bytes c(CELL_BYTES, 0);
    for (int j = 0; j < CELL_SIZE; ++j)
        for (int i = 0; i < CELL_SIZE; ++i) {
            const double d = std::hypot(i - 31.5, j - 31.5);
            const int a = d < 14 ? 255 : d > 30 ? 0 : int((30 - d) / 16 * 255);
            unsigned char* p = &c[size_t(j * CELL_SIZE + i) * 4];
            p[0] = static_cast<unsigned char>((60 + seed * 17) % 256 * a / 255);
            p[1] = static_cast<unsigned char>(120 * a / 255);
            p[2] = static_cast<unsigned char>((200 + seed * 5) % 256 * a / 255);
            p[3] = static_cast<unsigned char>(a);
        }
    for (int k = 1; k <= v; ++k) {
        const int row = (k * 7) % 60;
        for (int j = row; j < row + 3; ++j)
            for (int i = (k * 13) % 40; i < (k * 13) % 40 + 20; ++i) {
                unsigned char* p = &c[size_t(j * CELL_SIZE + i) * 4];
                p[0] = static_cast<unsigned char>(k * 29);
                p[1] = static_cast<unsigned char>(k * 53);
                p[2] = static_cast<unsigned char>(k * 71);
                p[3] = 255;
            }
    }
    return c;
}

class CellChain : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void Open() {
        db_.reset(new CDatabase(path_.c_str(), 8000));
        ASSERT_TRUE(db_->IsOpen());
    }
    void Reopen() {
        db_.reset();
        Open();
    }
    void Save(const Bytes& cell, int stroke, int x = 0, int y = 0, int layer = 1) {
        db_->SaveCellInfo(const_cast<unsigned char*>(cell.data()), x, y, stroke, layer);
    }
    // Versions 1..n of cell (x, y) of a layer, each written in a batch of its own, so that each
    // is stored against the one before.
    void SaveVersions(int n, int x = 0, int y = 0, int layer = 1, int firstStroke = 1) {
        for (int v = 1; v <= n; ++v) {
            Save(Painted(v), firstStroke + v - 1, x, y, layer);
            db_->WaitFinfishSaving();
        }
    }
    Bytes Direct(int stroke, int x = 0, int y = 0) {
        Bytes out(CELL_BYTES);
        if (db_->GetCellInfoDirect(out.data(), x, y, stroke) != 0) out.clear();
        return out;
    }
    // The forms of the stored versions of cell (0, 0), by stroke (see RawDb::form).
    std::map<int, std::string> Forms() {
        db_->WaitFinfishSaving();
        RawDb raw(path_, store_test::OnDisk{});
        std::map<int, std::string> forms;
        for (const std::string& s : raw.rows("SELECT StrokeID FROM StrokesDataInfo WHERE posX = 0 AND posY = 0"))
            forms[std::stoi(s)] = raw.form(std::stoi(s), 0, 0);
        return forms;
    }

    TempDir dir_;
    std::string path_ = dir_.file("c.pel");
    std::unique_ptr<CDatabase> db_;
};

}  // namespace

TEST_F(CellChain, VersionsAreStoredAgainstTheirPredecessorsAndReadBackExactly) {
    const int kVersions = 2 * kestrum_store::CELL_CHAIN_LIMIT + 3;
    SaveVersions(kVersions);
    // Two versions of another cell queued together: the second is stored against the first,
    // whether the thread writes them in one batch or not.
    Save(Painted(1), kVersions + 1, 5, 5);
    Save(Painted(2), kVersions + 2, 5, 5);
    Reopen();
    const std::map<int, std::string> forms = Forms();
    ASSERT_EQ(forms.size(), size_t(kVersions));
    EXPECT_EQ(forms.at(1), "zstd");
    EXPECT_EQ(forms.at(2), "delta 1 of 1");
    EXPECT_EQ(RawDb(path_, store_test::OnDisk{}).form(kVersions + 2, 5, 5),
              "delta 1 of " + std::to_string(kVersions + 1));
    EXPECT_EQ(Direct(kVersions + 2, 5, 5), Painted(2));
    // Chains are bounded: standing alone comes back at least every CELL_CHAIN_LIMIT versions.
    int run = 0, longest = 0;
    for (const auto& f : forms) {
        run = f.second.compare(0, 5, "delta") == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GT(longest, 2);
    EXPECT_LT(longest, kestrum_store::CELL_CHAIN_LIMIT);
    // Every way of reading gives every version exactly.
    STROKE_CELLS_MAP byStroke;
    for (int v = 1; v <= kVersions; ++v) {
        EXPECT_EQ(Direct(v), Painted(v)) << v;
        Bytes out(CELL_BYTES);
        int found = 0;
        ASSERT_EQ(db_->GetCellInfo(out.data(), 0, 0, v, 1, &found), 0) << v;
        EXPECT_EQ(found, v);
        EXPECT_EQ(out, Painted(v)) << v;
        ASSERT_EQ(db_->GetStrokeInfo(v, true, byStroke), 0);
        const auto it = byStroke.find(STROKE_POS{v, 0, 0});
        ASSERT_NE(it, byStroke.end());
        EXPECT_EQ(0, std::memcmp(it->second.get(), Painted(v).data(), CELL_BYTES)) << v;
        EXPECT_EQ(RawDb(path_, store_test::OnDisk{}).cell(v, 0, 0), Painted(v)) << v;
    }
    // The cursor over the newest versions of a rectangle.
    CELLS_CURSOR cursor = db_->BeginGetCellsInfo(kVersions, ZP_RECT{0, 0, 1, 1});
    std::vector<CELL_ITEM> items;
    EXPECT_EQ(db_->GetNextCellsInfo(cursor, items, 4, nullptr, nullptr), 1);
    db_->EndGetCellsInfo(cursor);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(0, std::memcmp(items[0].data, Painted(kVersions).data(), CELL_BYTES));
}

TEST_F(CellChain, AStrokeThatWritesItsCellAgainInALaterBatchKeepsItsBase) {
    SaveVersions(3);
    // A long stroke: stroke 4 writes the cell, the thread writes it, the stroke writes it again.
    Save(Painted(10), 4);
    db_->WaitFinfishSaving();
    Save(Painted(4), 4);
    db_->WaitFinfishSaving();
    EXPECT_EQ(Forms().at(4), "delta 3 of 3");
    Reopen();
    // After reopening the thread reads the base back from the file.
    Save(Painted(11), 4);
    db_->WaitFinfishSaving();
    Save(Painted(5), 5);
    db_->WaitFinfishSaving();
    EXPECT_EQ(Forms().at(4), "delta 3 of 3");
    EXPECT_EQ(Forms().at(5), "delta 4 of 4");
    for (int v = 1; v <= 3; ++v) EXPECT_EQ(Direct(v), Painted(v)) << v;
    EXPECT_EQ(Direct(4), Painted(11));
    EXPECT_EQ(Direct(5), Painted(5));
}

TEST_F(CellChain, CuttingTheRedoBranchLeavesEveryOlderVersionReadable) {
    SaveVersions(10);
    ASSERT_EQ(db_->DeleteAboveStrokes(5), 0);
    // Versions are stored only against older ones: nothing kept names a version that went.
    RawDb raw(path_, store_test::OnDisk{});
    for (const std::string& row : raw.rows("SELECT StrokeID, posX, posY FROM StrokesDataInfo")) {
        int stroke = 0, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(row.c_str(), "%d|%d|%d", &stroke, &x, &y), 3);
        Bytes blob;
        ASSERT_TRUE(raw.blob(stroke, x, y, blob));
        kestrum_store::CellBlobHeader h;
        ASSERT_TRUE(kestrum_store::ReadCellBlobHeader(blob.data(), blob.size(), h));
        if (h.method == kestrum_store::CELL_BLOB_DELTA) {
            EXPECT_LT(h.baseStroke, stroke);
        }
    }
    for (int v = 1; v <= 5; ++v) EXPECT_EQ(Direct(v), Painted(v)) << v;
    for (int v = 6; v <= 10; ++v) EXPECT_TRUE(Direct(v).empty()) << v;
    // Painting goes on from 5: the new version is stored against 5, not the cut version 10 the
    // save thread wrote last.
    Save(Painted(20), 6);
    db_->WaitFinfishSaving();
    EXPECT_EQ(Forms().at(6).substr(Forms().at(6).find(" of ")), " of 5");
    EXPECT_EQ(Direct(6), Painted(20));
}

TEST_F(CellChain, CompactingTheHistoryMakesTheKeptVersionsStandAlone) {
    SaveVersions(6);
    SaveVersions(4, 1, 0, 1, 7);
    ASSERT_EQ(db_->DeleteBelowStrokes(db_->GetMaxStroke(-1), -1), 0);
    RawDb raw(path_, store_test::OnDisk{});
    EXPECT_EQ(raw.rows("SELECT StrokeID, posX FROM StrokesDataInfo ORDER BY posX"),
              (std::vector<std::string>{"6|0", "10|1"}));
    EXPECT_EQ(raw.form(6, 0, 0), "zstd");
    EXPECT_EQ(raw.form(10, 1, 0), "zstd");
    EXPECT_EQ(Direct(6), Painted(6));
    EXPECT_EQ(Direct(10, 1, 0), Painted(4));
    // The save thread forgot what the compaction took away: the next version chains to 6.
    Save(Painted(7), 11);
    db_->WaitFinfishSaving();
    EXPECT_EQ(RawDb(path_, store_test::OnDisk{}).form(11, 0, 0), "delta 1 of 6");
    EXPECT_EQ(Direct(11), Painted(7));
}

TEST_F(CellChain, ReplacingAVersionOthersAreStoredAgainstKeepsThemReadable) {
    SaveVersions(6);
    ASSERT_EQ(Forms().at(4), "delta 3 of 3");
    // Stroke 3 written again (with another layer, too): the versions stored against the old 3
    // are made to stand alone first; the new 3 stands alone.
    struct Case {
        const char* name;
        int layer;
    };
    for (Case c : {Case{"same layer", 1}, Case{"another layer", 2}}) {
        Save(Painted(30 + c.layer), 3, 0, 0, c.layer);
        db_->WaitFinfishSaving();
        EXPECT_EQ(Direct(3), Painted(30 + c.layer)) << c.name;
        for (int v : {1, 2, 4, 5, 6}) EXPECT_EQ(Direct(v), Painted(v)) << c.name << " " << v;
        EXPECT_EQ(Forms().at(3), "zstd") << c.name;
        EXPECT_EQ(Forms().at(4), "zstd") << c.name;
    }
    // Layer 1 goes on from 6 (one deeper than 6 says it is), layer 2 from its 3.
    Save(Painted(7), 7);
    Save(Painted(40), 8, 0, 0, 2);
    db_->WaitFinfishSaving();
    EXPECT_EQ(Forms().at(7), "delta 6 of 6");
    EXPECT_EQ(Forms().at(8), "delta 1 of 3");
    EXPECT_EQ(Direct(7), Painted(7));
    EXPECT_EQ(Direct(8), Painted(40));
}

TEST_F(CellChain, AMissingOrChangedBaseReadsAsADamagedCellAndOlderVersionsStayReadable) {
    struct Case {
        const char* name;
        const char* sql;
    };
    for (Case c : {Case{"missing", "DELETE FROM StrokesDataInfo WHERE StrokeID = 2"},
                   // A well-formed version with other pixels in place of the base.
                   Case{"changed",
                        "UPDATE StrokesDataInfo SET getData = (SELECT getData FROM StrokesDataInfo "
                        "WHERE StrokeID = 1) WHERE StrokeID = 2"},
                   // Another layer's version under the base's key.
                   Case{"another layer", "UPDATE StrokesDataInfo SET layerID = 7 WHERE StrokeID = 2"}}) {
        SCOPED_TRACE(c.name);
        db_.reset();
        std::remove(path_.c_str());
        Open();
        SaveVersions(4);
        ASSERT_EQ(Forms().at(3), "delta 2 of 2");
        db_.reset();
        ASSERT_TRUE(RawDb(path_).exec(c.sql));
        Open();
        testing::internal::CaptureStderr();
        Bytes out(CELL_BYTES, 0xEE);
        EXPECT_EQ(db_->GetCellInfoDirect(out.data(), 0, 0, 3), -1);
        EXPECT_EQ(db_->GetCellInfoDirect(out.data(), 0, 0, 4), -1);
        int found = 0;
        // The newest version at 4 is damaged: the cell reads as having none there.
        EXPECT_EQ(db_->GetCellInfo(out.data(), 0, 0, 4, 1, &found), -1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
        EXPECT_EQ(Direct(1), Painted(1));
        // A layer's cache loads the damaged version as a transparent cell.
        testing::internal::CaptureStderr();
        CCellBufferCache cache(db_.get(), 1, 4, 256, 0, 0);
        EXPECT_EQ(cache.LoadCells(ZP_RECT{0, 0, 0, 0}), 0);
        EXPECT_EQ(Bytes(ZPD_GetTileMemory(&cache, 0, 0, 1), ZPD_GetTileMemory(&cache, 0, 0, 1) + CELL_BYTES),
                  Bytes(CELL_BYTES, 0));
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(CellChain, ALayerCacheLoadsManyCellsAtOnceAsItLoadsThemOneByOne) {
    // 12 x 12 cells of chains of 1 to 5 versions, some of the newest still queued.
    const int kSide = 12;
    for (int v = 1; v <= 5; ++v) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if ((x + y) % 5 < v) Save(Painted(v, x * kSide + y), v, x, y);
        if (v < 5) db_->WaitFinfishSaving();
    }
    // Another layer's versions in the same rectangle stay out.
    Save(Painted(9), 6, 3, 3, 2);
    CCellBufferCache all(db_.get(), 1, 5, 256, 0, 0);
    EXPECT_EQ(all.LoadCells(ZP_RECT{0, 0, kSide - 1, kSide - 1}), kSide * kSide);
    CCellBufferCache one(db_.get(), 1, 5, 256, 0, 0);
    STROKE_POSXY_MAP history;
    one.GetMaxStrokesInfo(history);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int v = history.at(STROKE_POSXY{x, y});
            const Bytes expected = Painted(v, x * kSide + y);
            const unsigned char* loaded = ZPD_GetTileMemory(&all, x, y, 1);
            const unsigned char* single = ZPD_GetTileMemory(&one, x, y, 1);
            EXPECT_EQ(Bytes(loaded, loaded + CELL_BYTES), expected) << x << "," << y;
            EXPECT_EQ(Bytes(single, single + CELL_BYTES), expected) << x << "," << y;
        }
    // Only the cells of the rectangle, and none a second time.
    CCellBufferCache part(db_.get(), 1, 5, 256, 0, 0);
    EXPECT_EQ(part.LoadCells(ZP_RECT{2, 2, 1, 2}), 6);
    EXPECT_EQ(part.LoadCells(ZP_RECT{0, 0, kSide - 1, kSide - 1}), kSide * kSide - 6);
}

TEST_F(CellChain, CopiedLayersHoldTheSameCellsInChainsOfTheirOwn) {
    SaveVersions(5);
    SaveVersions(3, 2, 1, 1, 6);
    qv_layer_info row = {1, 0, 1.0, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0};
    ASSERT_EQ(db_->UpdateOrCreateLayer(&row), 0);
    ASSERT_EQ(db_->CopyLayer(1, 2), 0);
    db_->WaitFinfishSaving();
    const int copied = db_->GetMaxStroke(2);
    EXPECT_EQ(Direct(copied), Painted(5));
    EXPECT_EQ(Direct(copied, 2, 1), Painted(3));
    // The copies stand alone: layer 2 had nothing to store them against.
    RawDb raw(path_, store_test::OnDisk{});
    EXPECT_EQ(raw.form(copied, 0, 0), "zstd");
    // Deleting the source layer's row leaves its cells readable.
    ASSERT_EQ(db_->DeleteLayer(1), 0);
    Reopen();
    for (int v = 1; v <= 5; ++v) EXPECT_EQ(Direct(v), Painted(v)) << v;
    EXPECT_EQ(Direct(copied), Painted(5));
}

TEST_F(CellChain, DocumentsOfTheOlderFormsReadAsTheyWereAndTakeChainedVersions) {
    db_.reset();
    // Version 1 a raw cell (documents from before compression), 2 a frame of the first
    // compressed documents (literals compressed, no depth), 3 one fill pixel.
    {
        RawDb raw(path_);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw.get(), "INSERT INTO StrokesDataInfo VALUES(?,0,0,1,?)", -1, &st, nullptr),
                  SQLITE_OK);
        Bytes frame = {'K', 'c', kestrum_store::CELL_BLOB_ZSTD, 0};
        frame.resize(4 + ZSTD_compressBound(CELL_BYTES));
        ZSTD_CCtx* cctx = ZSTD_createCCtx();
        ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
        const Bytes two = Painted(2);
        frame.resize(4 + ZSTD_compress2(cctx, frame.data() + 4, frame.size() - 4, two.data(), CELL_BYTES));
        ZSTD_freeCCtx(cctx);
        const Bytes one = Painted(1), fill = {'K', 'c', kestrum_store::CELL_BLOB_FILL, 0, 10, 20, 30, 255};
        const Bytes* blobs[] = {&one, &frame, &fill};
        for (int v = 1; v <= 3; ++v) {
            sqlite3_bind_int(st, 1, v);
            sqlite3_bind_blob(st, 2, blobs[v - 1]->data(), int(blobs[v - 1]->size()), SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    Open();
    EXPECT_EQ(Direct(1), Painted(1));
    EXPECT_EQ(Direct(2), Painted(2));
    Bytes fill(CELL_BYTES);
    for (size_t i = 0; i < fill.size(); i += 4) fill[i] = 10, fill[i + 1] = 20, fill[i + 2] = 30, fill[i + 3] = 255;
    EXPECT_EQ(Direct(3), fill);
    // New versions chain onto the older forms (here onto the first compressed one, read back).
    db_.reset();
    ASSERT_TRUE(RawDb(path_).exec("DELETE FROM StrokesDataInfo WHERE StrokeID = 3"));
    Open();
    Save(Painted(3), 3);
    db_->WaitFinfishSaving();
    EXPECT_EQ(RawDb(path_, store_test::OnDisk{}).form(3, 0, 0), "delta 1 of 2");
    EXPECT_EQ(Direct(3), Painted(3));
}
