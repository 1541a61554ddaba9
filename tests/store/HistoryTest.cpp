// Cell versions and history queries.
#include <gtest/gtest.h>

#include "StoreTestUtil.h"
#include "kestrum/store/Database.h"
#include "TempDir.h"

using pelorin_test::TempDir;
using store_test::Cell;
using store_test::RawDb;

namespace {

// Every test starts on an empty store in its own temporary directory. Tests that need the file
// itself go through RawDb, either with db_ closed or beside it.
class History : public ::testing::Test {
protected:
    void SetUp() override {
        db_.reset(new CDatabase(dir_.file("h.pel").c_str(), 8000));
        // A fatal failure in SetUp makes googletest skip the test body, so no test calls into a
        // store that did not open.
        ASSERT_TRUE(db_->IsOpen());
    }
    // Takes the stroke first, whereas SaveCellInfo wants it after the position. The value fills
    // the cell, so one byte read back tells which version came out. The write may still be pending
    // on return.
    void Save(int stroke, int x, int y, int layer, unsigned char value) {
        auto c = Cell(value);
        db_->SaveCellInfo(c.data(), x, y, stroke, layer);
    }
    // Members are destroyed in reverse order, so db_ is gone before dir_ is; keep this order.
    TempDir dir_;
    std::unique_ptr<CDatabase> db_;
};

}  // namespace

TEST_F(History, NewestVersionAtOrBelowAHistoryPoint) {
    Save(4, 2, 3, 1, 4);
    Save(7, 2, 3, 1, 7);
    Save(9, 2, 3, 1, 9);
    Save(8, 2, 3, 2, 88);  // another layer's version of the same position
    struct Case {
        int at;
        int result;
        int found;
    };
    auto check = [&](const char* when) {
        // Point 8 has no version of its own on layer 1, so it gives stroke 7 and not layer 2's 88.
        // Point 3 lies before the first version and gives -1; 100 lies past the last and gives 9.
        for (Case c : {Case{8, 0, 7}, Case{3, -1, -1}, Case{9, 0, 9}, Case{100, 0, 9}}) {
            std::vector<unsigned char> out(CELL_BYTES, 0xEE);
            int found = -1;
            EXPECT_EQ(db_->GetCellInfo(out.data(), 2, 3, c.at, 1, &found), c.result) << when << c.at;
            EXPECT_EQ(found, c.found) << when << c.at;
            // Each value saved on layer 1 equals its stroke, so the byte must match found. On a
            // miss the caller's buffer keeps its 0xEE filling.
            EXPECT_EQ(out[100], c.result == 0 ? c.found : 0xEE) << when << c.at;
        }
    };
    // The same answers are required before and after the wait, so a lookup has to cover versions
    // not yet in the file as well as those in it.
    check("pending or partly written: ");
    db_->WaitFinfishSaving();
    check("written: ");
    // A newer pending version of the same cell beats the file's.
    Save(8, 2, 3, 1, 80);
    int found = -1;
    std::vector<unsigned char> out(CELL_BYTES);
    EXPECT_EQ(db_->GetCellInfo(out.data(), 2, 3, 8, 1, &found), 0);
    EXPECT_EQ(found, 8);
    EXPECT_EQ(out[0], 80);
}

TEST_F(History, DamagedBlobsReadAsMissingVersions) {
    Save(1, 0, 0, 1, 1);
    db_.reset();
    {
        RawDb raw(dir_.file("h.pel"));
        // Stroke 2 puts a two-byte blob on (0,0), above the sound stroke 1; stroke 3 puts a NULL
        // on (5,5), which has no other version.
        ASSERT_TRUE(
            raw.exec("INSERT INTO StrokesDataInfo VALUES(2,0,0,1,x'0102');"
                     "INSERT INTO StrokesDataInfo VALUES(3,5,5,1,NULL);"));
    }
    db_.reset(new CDatabase(dir_.file("h.pel").c_str(), 8000));
    ASSERT_TRUE(db_->IsOpen());
    // Capturing starts after the reopening, so only messages of the reads below can satisfy the
    // search for "damaged".
    testing::internal::CaptureStderr();
    std::vector<unsigned char> out(CELL_BYTES, 0xEE);
    EXPECT_EQ(db_->GetCellInfoDirect(out.data(), 0, 0, 2), -1);
    EXPECT_EQ(db_->GetCellInfoDirect(out.data(), 5, 5, 3), -1);
    EXPECT_EQ(out[0], 0xEE);
    // Point 5 selects stroke 2 as the newest version, and its damage is not bridged by falling
    // back to stroke 1. The null pointer shows that the found stroke is optional.
    EXPECT_EQ(db_->GetCellInfo(out.data(), 0, 0, 5, 1, nullptr), -1);
    STROKE_CELLS_MAP versions;
    // Reading a whole stroke still succeeds: the damaged version is left out of the map.
    EXPECT_EQ(db_->GetStrokeInfo(2, true, versions), 0);
    EXPECT_TRUE(versions.empty());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("damaged"), std::string::npos);
}

TEST_F(History, MapsMoveBetweenHistoryPoints) {
    Save(4, 0, 0, 1, 1);
    Save(7, 0, 0, 1, 1);  // changed at 4 and 7
    Save(6, 1, 0, 1, 1);  // first written at 6
    // Stroke 8 is saved before 5, so the maps must go by stroke number and not by the order of
    // writing.
    Save(8, 2, 0, 1, 1);  // changed at 6 and 8
    Save(5, 2, 0, 1, 1);
    Save(6, 3, 0, 2, 1);  // another layer
    STROKE_POSXY_MAP at9, at5;
    ASSERT_EQ(db_->GetMaxStrokesInfo(9, at9, 1), 0);
    EXPECT_EQ(at9, (STROKE_POSXY_MAP{{{0, 0}, 7}, {{1, 0}, 6}, {{2, 0}, 8}}));

    STROKE_POSXY_MAP back;
    // Going back to 5 turns (0,0) from 7 to 4 and (2,0) from 8 to 5. (1,0) was first written at 6,
    // so it must drop out and not keep a stale entry.
    ASSERT_EQ(db_->GetStrokesInfoFrom(9, &at9, 5, &back, 1), 0);
    EXPECT_EQ(back, (STROKE_POSXY_MAP{{{0, 0}, 4}, {{2, 0}, 5}}));
    ASSERT_EQ(db_->GetMaxStrokesInfo(5, at5, 1), 0);
    EXPECT_EQ(back, at5);

    STROKE_POSXY_MAP forward;
    ASSERT_EQ(db_->GetStrokesInfoFrom(5, &at5, 9, &forward, 1), 0);
    EXPECT_EQ(forward, at9);

    STROKE_POSXY_MAP all;
    // Layer -1 takes in all layers, which adds layer 2's (3,0) to the three positions of layer 1.
    db_->GetMaxStrokesInfo(100, all, -1);
    EXPECT_EQ(all.size(), 4u);
}

TEST_F(History, NumbersAndBoundsOverManyRows) {
    // With nothing stored, the maximum is 0 over all layers but -1 for a single layer.
    EXPECT_EQ(db_->GetMaxStroke(-1), 0);
    EXPECT_EQ(db_->GetMaxStroke(1), -1);
    EXPECT_EQ(db_->GetMinStroke(-1), 0);
    // The nines prove that an empty store still writes all four outputs.
    int a = 9, b = 9, c = 9, d = 9;
    EXPECT_EQ(db_->GetBoundRect(a, b, c, d, 1, -1), 0);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({0, 0, 0, 0}));

    Save(3, -2, 5, 1, 1);
    Save(6, 4, -1, 1, 1);
    Save(9, 10, 10, 2, 1);
    EXPECT_EQ(db_->GetMaxStroke(-1), 9);
    EXPECT_EQ(db_->GetMaxStroke(1), 6);
    EXPECT_EQ(db_->GetMinStroke(1), 3);
    // Both neighbours exclude the stroke given: below 6 comes 3, above 3 comes 6, and 0 means
    // there is none.
    EXPECT_EQ(db_->GetLastStroke(6, 1), 3);
    EXPECT_EQ(db_->GetNextStroke(3, 1), 6);
    EXPECT_EQ(db_->GetNextStroke(6, 1), 0);
    EXPECT_EQ(db_->GetStrokeLayerID(9), 2);
    EXPECT_EQ(db_->GetStrokeLayerID(99), -1);
    struct Case {
        int layer, stroke;
        std::vector<int> rect;
    };
    // A stroke limits the rectangle to versions at or below it, and -1 lifts the limit. Layer 1 at
    // 3 leaves only (-2,5), so left equals right: the edges are inclusive. All layers at 6 leave
    // out stroke 9's (10,10).
    for (const Case& k : {Case{1, -1, {-2, -1, 4, 5}}, Case{1, 3, {-2, 5, -2, 5}}, Case{-1, -1, {-2, -1, 10, 10}},
                          Case{-1, 6, {-2, -1, 4, 5}}}) {
        ASSERT_EQ(db_->GetBoundRect(a, b, c, d, k.layer, k.stroke), 0);
        EXPECT_EQ(std::vector<int>({a, b, c, d}), k.rect) << k.layer << " " << k.stroke;
    }
    ASSERT_EQ(db_->GetStrokeBoundRect(6, a, b, c, d), 0);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({4, -1, 4, -1}));

    STROKE_CELLS_MAP versions;
    ASSERT_EQ(db_->GetStrokeInfo(3, true, versions), 0);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions.begin()->second[5], 1);
}

TEST_F(History, CuttingTheHistory) {
    for (int s = 1; s <= 5; ++s) {
        Save(s, 0, 0, 1, static_cast<unsigned char>(s));
        Save(s + 10, s, 1, 1, 1);
    }
    // Strokes 13 to 15 go; 12 itself stays.
    EXPECT_EQ(db_->DeleteAboveStrokes(12), 0);
    EXPECT_EQ(db_->GetMaxStroke(-1), 12);
    // Strokes 1 to 4 go because 5 supersedes them at (0,0). Strokes 5 and 11 stay although they
    // are below 12, being the newest at their positions; without them those cells would be lost.
    EXPECT_EQ(db_->DeleteBelowStrokes(12, -1), 0);
    RawDb raw(dir_.file("h.pel"), store_test::OnDisk{});
    EXPECT_EQ(raw.rows("SELECT StrokeID, posX, posY FROM StrokesDataInfo ORDER BY StrokeID"),
              (std::vector<std::string>{"5|0|0", "11|1|1", "12|2|1"}));
}

TEST_F(History, PastingAnImageIntoEmptyCells) {
    std::vector<unsigned char> image(1024 * 1024 * 4);
    for (size_t i = 0; i < image.size(); i += 4) image[i + 3] = 255, image[i] = 9;
    ASSERT_EQ(db_->PasteImageDataToLayer(0, 0, 1, image.data(), 1024, 1024, 3), 0);
    STROKE_POSXY_MAP cells;
    db_->GetMaxStrokesInfo(3, cells, 1);
    // 1024 pixels fill 16 cells of 64, yet one more column and row are stored. Those cells are all
    // zero, as (16,3) shows below.
    EXPECT_EQ(cells.size(), 17u * 17u);
    std::vector<unsigned char> out(CELL_BYTES);
    ASSERT_EQ(db_->GetCellInfoDirect(out.data(), 15, 15, 3), 0);
    EXPECT_EQ(out[CELL_BYTES - 1], 255);
    ASSERT_EQ(db_->GetCellInfoDirect(out.data(), 16, 3, 3), 0);
    EXPECT_EQ(out, std::vector<unsigned char>(CELL_BYTES, 0));
}

TEST_F(History, PastingOverStoredCellsReplacesInTheFirstColumnAndMergesUnderElsewhere) {
    Save(1, 0, 0, 1, 255);  // fully opaque white
    Save(1, 1, 0, 1, 255);
    // From x 30 the image reaches x 129, so cell 0 receives its pixels 30 to 63 and cell 1 is
    // covered whole.
    const int w = 100, h = 10;
    std::vector<unsigned char> image(w * h * 4);
    for (int i = 0; i < w * h; ++i) {
        image[i * 4 + 0] = 10;
        image[i * 4 + 3] = 200;
    }
    ASSERT_EQ(db_->PasteImageDataToLayer(30, 0, 1, image.data(), w, h, 2), 0);
    std::vector<unsigned char> cell(CELL_BYTES);
    ASSERT_EQ(db_->GetCellInfoDirect(cell.data(), 0, 0, 2), 0);
    // A cell is 64 rows of 64 four-byte pixels, so px(63, 9) starts at byte (9 * 64 + 63) * 4 =
    // 2556.
    auto px = [&](int i, int j) { return cell.data() + (j * 64 + i) * 4; };
    EXPECT_EQ(px(30, 0)[0], 10);
    EXPECT_EQ(px(30, 0)[3], 200);
    EXPECT_EQ(px(63, 9)[0], 10);
    EXPECT_EQ(px(29, 0)[0], 255);   // left of the image
    EXPECT_EQ(px(30, 10)[0], 255);  // below the image
    ASSERT_EQ(db_->GetCellInfoDirect(cell.data(), 1, 0, 2), 0);
    EXPECT_EQ(cell, std::vector<unsigned char>(CELL_BYTES, 255));  // opaque: nothing shows under
}

TEST_F(History, CopyingALayer) {
    // Copying a layer onto itself succeeds and adds no stroke.
    EXPECT_EQ(db_->CopyLayer(1, 1), 0);
    EXPECT_EQ(db_->GetMaxStroke(-1), 0);
    qv_layer_info row = {1, 0, 1.0, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0};
    db_->UpdateOrCreateLayer(&row);
    Save(2, 0, 0, 1, 2);
    Save(5, 0, 0, 1, 5);
    Save(3, 1, 1, 1, 3);
    Save(6, 0, 0, 7, 6);  // another layer's newer stroke decides the new stroke number
    ASSERT_EQ(db_->CopyLayer(1, 4), 0);
    STROKE_POSXY_MAP copied;
    db_->GetMaxStrokesInfo(100, copied, 4);
    // The highest stroke anywhere is 6, so every copied cell gets 7. Only the newest versions are
    // carried over: (0,0) holds 5's content, not 2's.
    EXPECT_EQ(copied, (STROKE_POSXY_MAP{{{0, 0}, 7}, {{1, 1}, 7}}));
    std::vector<unsigned char> out(CELL_BYTES);
    ASSERT_EQ(db_->GetCellInfoDirect(out.data(), 0, 0, 7), 0);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(db_->CopyLayer(9, 4), -1);  // no cells to copy
}

TEST_F(History, CursorOverTheNewestVersionsOfARectangle) {
    Save(1, 0, 0, 1, 1);
    Save(2, 0, 0, 1, 2);
    Save(1, 1, 0, 1, 3);
    Save(1, 5, 5, 1, 4);  // outside
    CELLS_CURSOR cursor = db_->BeginGetCellsInfo(10, ZP_RECT{0, 0, 1, 1});
    ASSERT_NE(cursor, nullptr);
    std::vector<CELL_ITEM> items;
    std::mutex itemsMutex, cancel;
    cancel.lock();  // held: not cancelled
    // Asking for zero items returns 0 and does not advance the cursor, as the next call still
    // delivers both cells.
    EXPECT_EQ(db_->GetNextCellsInfo(cursor, items, 0, &itemsMutex, &cancel), 0);
    EXPECT_EQ(db_->GetNextCellsInfo(cursor, items, 10, &itemsMutex, &cancel), 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, 2);
    EXPECT_EQ(items[0].data[0], 2);
    EXPECT_EQ(items[1].x, 1);
    db_->EndGetCellsInfo(cursor);

    cursor = db_->BeginGetCellsInfo(10, ZP_RECT{0, 0, 10, 10});
    cancel.unlock();  // released: the next step stops
    EXPECT_EQ(db_->GetNextCellsInfo(cursor, items, 10, &itemsMutex, &cancel), -1);
    db_->EndGetCellsInfo(cursor);
}

TEST_F(History, MovingBackOverManyChangedCellsMatchesARebuiltMap) {
    // Enough cells change that the move answers from one grouped query instead of per cell.
    for (int x = 0; x < 60; ++x) {
        if (x % 3 != 0) Save(2, x, 0, 1, 1);
        Save(4 + x % 4, x, 0, 1, 1);
        if (x % 5 == 0) Save(9, x, 0, 1, 1);
    }
    // Cell 5 has versions 2, 5 and 9, so it shows 5 at point 6 and 2 at point 3. Cell 0 has only 4
    // and 9 and disappears at 3. Point 1 precedes every version, so both maps must be empty.
    for (int to : {8, 6, 5, 3, 1}) {
        STROKE_POSXY_MAP from, moved, rebuilt;
        db_->GetMaxStrokesInfo(9, from, 1);
        ASSERT_EQ(db_->GetStrokesInfoFrom(9, &from, to, &moved, 1), 0);
        db_->GetMaxStrokesInfo(to, rebuilt, 1);
        EXPECT_EQ(moved, rebuilt) << to;
    }
}
