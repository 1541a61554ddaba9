// The selection mask: its running classification of cells, when it is in effect, and how it
// restricts what a stroke on another layer keeps.
#include "LayerTestUtil.h"

using namespace layer_test;

namespace {

const ZP_RECT kView{0, 0, 256, 256};
const int kMaskID = 99999;

class SelectionLayer : public LayerTest {
protected:
    std::unique_ptr<CSelectionLayer> MakeMask() {
        qv_layer_info row = Row(kMaskID, SELECTION_LAYER);
        row.dOrder = kMaskID;
        return std::make_unique<CSelectionLayer>(&row, kView, db.get(), nullptr, nullptr, -1);
    }
};

TEST_F(SelectionLayer, CellsAreClassifiedAsTheyAreDrawn) {
    auto mask = MakeMask();
    EXPECT_FALSE(mask->bEffect());  // a new mask restricts nothing

    std::vector<unsigned char> oneByteOff = SolidCell(0xFFFFFFFF);
    oneByteOff[777] = 254;
    struct Step {
        int cx;
        std::vector<unsigned char> cell;
        int expectedClass;
        bool effect;
    } steps[] = {
        {0, SolidCell(0), 0, false},         {0, SolidCell(0xFFFFFFFF), 2, true}, {0, oneByteOff, 1, true},
        {1, SolidCell(0x00000080), 1, true}, {0, SolidCell(0), 0, true},  // cell 1 is still partial
        {1, SolidCell(0), 0, false},
    };
    for (Step& s : steps) {
        mask->UpdateCell(nullptr, s.cx, 0, s.cell.data(), false);
        EXPECT_EQ(mask->GetCellClass(s.cx, 0), s.expectedClass) << "cell " << s.cx;
        EXPECT_EQ(mask->bEffect(), s.effect);
    }
    EXPECT_EQ(mask->GetAlpha(), CSelectionLayer::kMaskAlpha);
    EXPECT_EQ(mask->GetRidgeFilter()->GetType(), IMAGE_ALGORITHM_RIDGE);

    // A hidden mask is never in effect.
    mask->UpdateCell(nullptr, 2, 0, oneByteOff.data(), false);
    mask->SetVisible(false);
    EXPECT_FALSE(mask->bEffect());
}

TEST_F(SelectionLayer, ClearingTheMaskEndsTheSelection) {
    StoreCell(kMaskID, 1, 0, 0, SolidCell(0xFFFFFFFF));
    StoreCell(kMaskID, 1, 1, 0, SolidCell(0x00000040));
    auto mask = MakeMask();
    EXPECT_FALSE(mask->bEffect());  // nothing drawn yet since it was opened
    EXPECT_EQ(mask->UpdateCellToDisplay(nullptr, 0, 0, false), 0);
    EXPECT_EQ(mask->UpdateCellToDisplay(nullptr, 1, 0, false), 0);
    EXPECT_EQ(mask->UpdateCellToDisplay(nullptr, 2, 0, false), -1);
    EXPECT_EQ(mask->GetCellClass(0, 0), 2);
    EXPECT_EQ(mask->GetCellClass(1, 0), 1);
    EXPECT_TRUE(mask->bEffect());

    ASSERT_EQ(mask->Clear(nullptr, 2), 0);
    EXPECT_EQ(mask->GetCellClass(0, 0), 0);
    EXPECT_EQ(mask->GetCellClass(1, 0), 0);
    EXPECT_FALSE(mask->bEffect());
}

TEST_F(SelectionLayer, PaintKeepsOnlyWhereTheMaskIsSet) {
    // Mask cell (0, 0): columns 0-31 fully selected, 32-47 at alpha 128, 48-63 at alpha 127.
    std::vector<unsigned char> maskCell(CELL_BYTES);
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            const unsigned char a = i < 32 ? 255 : i < 48 ? 128 : 127;
            for (int c = 0; c < 4; ++c) maskCell[(j * 64 + i) * 4 + c] = a;
        }
    StoreCell(kMaskID, 1, 0, 0, maskCell);
    auto mask = MakeMask();
    mask->UpdateCellToDisplay(nullptr, 0, 0, false);
    ASSERT_TRUE(mask->bEffect());

    // Every stroke number belongs to one layer, as in a document.
    StoreCell(1, 2, 0, 0, SolidCell(0x00FF00FF));  // green before the stroke
    qv_layer_info row = Row(1);
    CPaintLayer layer(&row, kView, db.get(), nullptr, nullptr, -1);
    layer.SetMask(mask.get());
    CDisplayTexture target(256, 256);
    target.ClearFBO(0, 0, 0, 0, nullptr);

    Brush* brush = ZP_CreateBrush(nullptr, WriteBrush(2.0f).c_str());
    ASSERT_NE(brush, nullptr);
    auto paint = [&](CPaintLayer& on, int stroke) {
        STROKE_POS_MAP touched;
        on.BeginOneStroke(stroke);
        on.StrokeTo(&target, brush, 0x0000FF, 4, 30, 0.5f, 5.1f, touched);
        for (int x = 8; x <= 120; x += 4) on.StrokeTo(&target, brush, 0x0000FF, x, 30, 0.5f, 0.01f, touched);
        on.StrokeTo(&target, brush, 0x0000FF, 120, 30, 0.5f, -1.0f, touched);
        on.EndOneStroke();
        return touched;
    };
    const STROKE_POS_MAP touched = paint(layer, 3);
    ASSERT_TRUE(touched.count(STROKE_POS{3, 1, 0}));

    const auto stored = StoredCell(3, 0, 0, 1);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(PixelAt(stored.data(), 10, 30), 0xFF0000FFu);  // selected
    EXPECT_EQ(PixelAt(stored.data(), 40, 30), 0xFF0000FFu);  // alpha 128 keeps the paint
    EXPECT_EQ(PixelAt(stored.data(), 55, 30), 0x00FF00FFu);  // alpha 127: as before the stroke
    EXPECT_EQ(TargetPixel(&target, 55, 30), 0x00FF00FFu);
    // Where the mask has nothing the cell is restored and not stored at all.
    EXPECT_TRUE(StoredCell(3, 1, 0, 1).empty());
    std::vector<unsigned char> cell(CELL_BYTES);
    layer.CopyCellFromPositon(64, 0, cell.data());
    EXPECT_EQ(cell, SolidCell(0));
    EXPECT_EQ(TargetPixel(&target, 80, 30), 0u);

    // The mask itself paints without restriction.
    mask->SetMask(mask.get());
    paint(*mask, 4);
    EXPECT_FALSE(StoredCell(4, 1, 0, kMaskID).empty());
    ZP_DestroyBursh(nullptr, brush);
}

TEST_F(SelectionLayer, AStrokeBegunWithoutSelectionStaysUnrestricted) {
    std::vector<unsigned char> maskCell(CELL_BYTES, 0);
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 32; ++i) maskCell[(j * 64 + i) * 4 + 3] = 255;
    StoreCell(kMaskID, 1, 0, 0, maskCell);
    auto mask = MakeMask();  // not drawn yet: not in effect
    StoreCell(1, 2, 0, 0, SolidCell(0x00FF00FF));
    qv_layer_info row = Row(1);
    CPaintLayer layer(&row, kView, db.get(), nullptr, nullptr, -1);
    layer.SetMask(mask.get());

    Brush* brush = ZP_CreateBrush(nullptr, WriteBrush(1.0f).c_str());
    ASSERT_NE(brush, nullptr);
    STROKE_POS_MAP touched;
    layer.BeginOneStroke(3);
    layer.StrokeTo(nullptr, brush, 0x0000FF, 50, 40, 0.5f, 5.1f, touched);
    mask->UpdateCellToDisplay(nullptr, 0, 0, false);  // the selection comes into force mid-stroke
    ASSERT_TRUE(mask->bEffect());
    for (int x = 51; x <= 56; ++x) layer.StrokeTo(nullptr, brush, 0x0000FF, x, 40, 0.5f, 0.01f, touched);
    layer.StrokeTo(nullptr, brush, 0x0000FF, 56, 40, 0.5f, -1.0f, touched);
    layer.EndOneStroke();
    ZP_DestroyBursh(nullptr, brush);

    const auto stored = StoredCell(3, 0, 0, 1);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(PixelAt(stored.data(), 60, 5), 0x00FF00FFu);   // untouched paint is kept
    EXPECT_EQ(PixelAt(stored.data(), 53, 40), 0xFF0000FFu);  // the stroke itself is kept
}

}  // namespace
