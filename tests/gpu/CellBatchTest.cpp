// Cells streamed through one atlas draw land exactly where, and as, drawing each cell through
// its own texture puts them, at the target's scale and scaled down or up.
#include "kestrum/kestrum_gl/CellBatch.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"

#include "DisplayFixture.h"

#include <cstdlib>
#include <cstring>

using pelorin_test::DisplayTest;

namespace {

// A cell with a different colour in every pixel, so that any shift or flip shows.
std::vector<unsigned char> PatternCell(int seed) {
    std::vector<unsigned char> cell(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &cell[(y * 64 + x) * 4];
            const unsigned char a = (unsigned char)(128 + ((x + y + seed) % 128));
            p[0] = (unsigned char)((x * 4 + seed) % (a + 1));
            p[1] = (unsigned char)((y * 4) % (a + 1));
            p[2] = (unsigned char)((seed * 37) % (a + 1));
            p[3] = a;
        }
    return cell;
}

class CellBatchTest : public DisplayTest {};

TEST_F(CellBatchTest, BatchMatchesDrawingEachCellThroughItsOwnTexture) {
    const int kCells = 40;  // more than one row of atlas slots
    std::vector<std::vector<unsigned char>> cells;
    for (int i = 0; i < kCells; ++i) cells.push_back(PatternCell(i));

    for (float cellSide : {64.0f, 12.8f, 100.0f}) {
        const int side = int(cellSide * 8 + 0.5f);
        CDisplayTexture expected(side, side), actual(side, side);
        expected.ClearFBO(9, 9, 9, 255, nullptr);
        actual.ClearFBO(9, 9, 9, 255, nullptr);
        CTexture2D single(64, 64);
        CCellBatch batch;
        for (int i = 0; i < kCells; ++i) {
            if (i == 10 || i == 21) continue;  // gaps inside rows keep what the target holds
            const QV_RECT rect = QVRectMake((i % 8) * cellSide, (i / 8) * cellSide, cellSide, cellSide);
            // One texture per cell: the first row of the data goes to the texture's top row.
            std::vector<unsigned char> flipped(cells[i].size());
            for (int row = 0; row < 64; ++row) std::memcpy(&flipped[(63 - row) * 256], &cells[i][row * 256], 256);
            single.UpdateData(flipped.data(), 64, 64);
            single.SetImageFilter(nullptr, 1.0f);
            expected.UpdateTextureToFBOInRect(&single, rect.x, rect.y, rect.width, rect.height, 1, 1, false);
            batch.Add(cells[i].data(), rect);
        }
        const State before = Capture();
        ASSERT_EQ(batch.Flush(&actual, false), 0);
        EXPECT_TRUE(Capture() == before);
        EXPECT_EQ(batch.Count(), 0u);

        std::vector<unsigned char> a(size_t(side) * side * 4), e(a.size());
        actual.GetPixelData(a.data(), nullptr);
        expected.GetPixelData(e.data(), nullptr);
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(e[i])));
        EXPECT_LE(worst, 1) << "cells of " << cellSide << " pixels";
        // The first row of cell 0 lies along the top of the target.
        if (cellSide == 64.0f) {
            EXPECT_EQ(a[(size_t(side - 1) * side) * 4 + 3], cells[0][3]);
        }
    }
}

TEST_F(CellBatchTest, BlendedBatchComposesOverTheTarget) {
    std::vector<unsigned char> clear(64 * 64 * 4, 0);
    std::vector<unsigned char> half(64 * 64 * 4);
    for (size_t i = 0; i < half.size(); i += 4) half[i] = 0, half[i + 1] = 0, half[i + 2] = 128, half[i + 3] = 128;
    CDisplayTexture target(128, 64);
    target.ClearFBO(255, 0, 0, 255, nullptr);
    CCellBatch batch;
    batch.Add(clear.data(), QVRectMake(0, 0, 64, 64));
    batch.Add(half.data(), QVRectMake(64, 0, 64, 64));
    batch.Flush(&target, true);
    unsigned char px[4];
    ZP_RECT left = {10, 10, 1, 1}, right = {100, 10, 1, 1};
    target.GetPixelData(px, &left);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[3], 255);
    target.GetPixelData(px, &right);
    EXPECT_NEAR(px[0], 127, 1);
    EXPECT_EQ(px[2], 128);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(batch.Flush(&target, true), 0);  // an empty batch draws nothing
}

}  // namespace
