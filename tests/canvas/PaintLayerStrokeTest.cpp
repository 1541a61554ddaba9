// A paint layer over a real document: strokes through the brush engine, the versions they
// store, history moves, clearing, bounds and reading blocks at any position.
#include "LayerTestUtil.h"

#include "zarvolib/brush.h"

using namespace layer_test;

namespace {

// Each layer here opens with this view. Its 256 pixels a side are four cells of 64, and the target
// has the same size, so with a zero offset one pair of coordinates serves both layer and target.
const ZP_RECT kView{0, 0, 256, 256};

// Teardown releases in the reverse order of setup: brush, target, then the base fixture.
class PaintLayerStroke : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        target = std::make_unique<CDisplayTexture>(256, 256);
        // Tests read pixels no stroke reached as 0, which needs a target that starts out
        // transparent.
        target->ClearFBO(0, 0, 0, 0, nullptr);
        brush = ZP_CreateBrush(nullptr, WriteBrush().c_str());
        ASSERT_NE(brush, nullptr);
    }
    void TearDown() override {
        ZP_DestroyBursh(nullptr, brush);
        target.reset();
        LayerTest::TearDown();
    }

    // A horizontal stroke from (20, y) to (140, y) in the colour 0x00BBGGRR.
    STROKE_POS_MAP Paint(CPaintLayer& layer, int stroke, unsigned colour, int y) {
        // The same map goes to every StrokeTo of the stroke, so the result covers the cells of the
        // whole line.
        STROKE_POS_MAP touched;
        layer.BeginOneStroke(stroke);
        layer.StrokeTo(target.get(), brush, colour, 20, y, 0.5f, 5.1f, touched);
        // Twenty points, 26, 32 and on to 140, so the closing call repeats the last position and
        // adds no length.
        for (int x = 26; x <= 140; x += 6) layer.StrokeTo(target.get(), brush, colour, x, y, 0.5f, 0.01f, touched);
        layer.StrokeTo(target.get(), brush, colour, 140, y, 0.5f, -1.0f, touched);
        layer.EndOneStroke();
        return touched;
    }

    static std::vector<unsigned char> Block(CPaintLayer& layer, int x, int y, int* result = nullptr) {
        // The 0xEE filling shows that a 0 read for a missing cell was written by the copy, not
        // left over in the buffer.
        std::vector<unsigned char> out(CELL_BYTES, 0xEE);
        const int r = layer.CopyCellFromPositon(x, y, out.data());
        if (result) *result = r;
        return out;
    }

    std::unique_ptr<CDisplayTexture> target;
    Brush* brush = nullptr;
};

TEST_F(PaintLayerStroke, StrokesAreStoredUnderTheirNumberAndReadBackAtEachHistoryPoint) {
    qv_layer_info row = Row(1);
    CPaintLayer layer(&row, kView, db.get(), nullptr, nullptr, 0);

    const STROKE_POS_MAP first = Paint(layer, 1, 0x0000FF, 30);  // red
    ASSERT_FALSE(first.empty());
    std::map<std::pair<int, int>, std::vector<unsigned char>> afterFirst;
    for (const auto& e : first) {
        EXPECT_EQ(e.first.StrokeID, 1);
        const auto stored = StoredCell(1, e.first.posX, e.first.posY, 1);
        ASSERT_FALSE(stored.empty());
        // Cell index times 64 is the cell's corner, so this copy is aligned and must match the
        // stored bytes exactly.
        EXPECT_EQ(stored, Block(layer, 64 * e.first.posX, 64 * e.first.posY));
        afterFirst[{e.first.posX, e.first.posY}] = stored;
    }
    // Without this check, operator[] below would insert an empty vector for a missing cell and
    // PixelAt would read from no data.
    ASSERT_TRUE((afterFirst.count({1, 0})));
    // The stroke is opaque red in the middle, on the layer and in the target.
    EXPECT_EQ(PixelAt((afterFirst[{1, 0}]).data(), 0, 30), 0xFF0000FFu);
    // Target x 64 is column 0 of cell (1, 0). Colours go in as 0x00BBGGRR and are read as
    // 0xRRGGBBAA, so 0x0000FF comes back as 0xFF0000FF.
    EXPECT_EQ(TargetPixel(target.get(), 64, 30), 0xFF0000FFu);
    EXPECT_EQ(TargetPixel(target.get(), 64, 80), 0u);

    const STROKE_POS_MAP second = Paint(layer, 2, 0xFF0000, 34);  // blue, over the first
    for (const auto& e : second) EXPECT_EQ(e.first.StrokeID, 2);
    const auto blue = StoredCell(2, 1, 0, 1);
    EXPECT_EQ(PixelAt(blue.data(), 0, 34), 0x0000FFFFu);
    EXPECT_EQ(TargetPixel(target.get(), 64, 34), 0x0000FFFFu);

    // Layers opened at either history point, and the first layer moved back and forth.
    qv_layer_info again = Row(1);
    // The last argument picks the history point: 1 shows the cells as stroke 1 left them, -1 takes
    // the newest stored stroke, here 2.
    CPaintLayer atFirst(&again, kView, db.get(), nullptr, nullptr, 1);
    CPaintLayer atNewest(&again, kView, db.get(), nullptr, nullptr, -1);
    EXPECT_EQ(atNewest.GetCurrentStroke(), 2);
    EXPECT_EQ(Block(atFirst, 64, 0), (afterFirst[{1, 0}]));
    EXPECT_EQ(Block(atNewest, 64, 0), blue);
    layer.UndoOneStroke(nullptr, 1);
    EXPECT_EQ(Block(layer, 64, 0), (afterFirst[{1, 0}]));
    layer.RedoOneStroke(nullptr, 2);
    EXPECT_EQ(Block(layer, 64, 0), blue);
}

TEST_F(PaintLayerStroke, WithoutRecordingNothingIsStored) {
    qv_layer_info row = Row(2);
    CPaintLayer layer(&row, kView, db.get(), nullptr, nullptr, 0);
    layer.SetRecord(false);
    const STROKE_POS_MAP touched = Paint(layer, 1, 0x00FF00, 30);
    ASSERT_FALSE(touched.empty());
    EXPECT_EQ(db->GetMaxStroke(2), -1);
    EXPECT_EQ(TargetPixel(target.get(), 64, 30), 0x00FF00FFu);  // still drawn
}

TEST_F(PaintLayerStroke, ClearZeroesAndStoresEveryCell) {
    qv_layer_info row = Row(3);
    CPaintLayer empty(&row, kView, db.get(), nullptr, nullptr, -1);
    // With no cells there is nothing to clear, and the result is -1 instead of 0.
    EXPECT_EQ(empty.Clear(target.get(), 5), -1);

    StoreCell(3, 1, 0, 0, SolidCell(0x10203040));
    StoreCell(3, 1, 2, 1, SolidCell(0x10203040));
    CPaintLayer layer(&row, kView, db.get(), nullptr, nullptr, -1);
    // Shown before clearing, so the 0 read from the target at the end proves that Clear also
    // updates the display.
    layer.UpdateCellToDisplay(target.get(), 0, 0, false);
    EXPECT_EQ(TargetPixel(target.get(), 5, 5), 0x10203040u);
    ASSERT_EQ(layer.Clear(target.get(), 7), 0);
    EXPECT_EQ(layer.GetCurrentStroke(), 7);
    // StoredCell takes the stroke first and the layer last, while StoreCell above takes the layer
    // first.
    EXPECT_EQ(StoredCell(7, 0, 0, 3), SolidCell(0));
    EXPECT_EQ(StoredCell(7, 2, 1, 3), SolidCell(0));
    EXPECT_EQ(TargetPixel(target.get(), 5, 5), 0u);
}

// Without a limit the bounds span the cells of all strokes: columns -1 to 3 give a width of 5 * 64
// = 320, and the left edge is -64 plus the offset 10, so -54. A limit keeps its own size and only
// its corner moves by the offset: 1 + 10 = 11.
TEST_F(PaintLayerStroke, BoundRect) {
    StoreCell(21, 1, -1, 2, SolidCell(0x01010101));
    StoreCell(21, 3, 3, 4, SolidCell(0x01010101));
    struct Case {
        int layerID, offsetX, offsetY;
        ZP_RECT limit;
        ZP_RECT expected;
    } cases[] = {
        {20, 5, -3, {0, 0, 0, 0}, {5, -3, 64, 64}},                  // no stored cell
        {21, 10, 0, {0, 0, 0, 0}, {-64 + 10, 128, 5 * 64, 3 * 64}},  // cells (-1, 2) to (3, 4)
        {21, 10, 20, {1, 2, 30, 40}, {11, 22, 30, 40}},              // a limit wins
        {21, 0, 0, {1, 2, 0, 40}, {-64, 128, 5 * 64, 3 * 64}},       // zero width: no limit
    };
    for (const Case& c : cases) {
        qv_layer_info row = Row(c.layerID, PAINT_LAYER, c.offsetX, c.offsetY);
        row.nLeft = c.limit.x;
        row.nTop = c.limit.y;
        row.nWidth = c.limit.width;
        row.nHeight = c.limit.height;
        CPaintLayer layer(&row, kView, db.get(), nullptr, nullptr, -1);
        const ZP_RECT r = layer.GetBoundRect();
        EXPECT_EQ(r.x, c.expected.x) << c.layerID;
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST_F(PaintLayerStroke, BlocksAtAnyPositionAreAssembledFromNeighbours) {
    StoreCell(30, 1, 0, 0, SolidCell(0xA00000A0));
    StoreCell(30, 1, 1, 1, SolidCell(0x00B000B0));
    // The offset puts layer x 0 at canvas x 10, hence the 10 in each position below.
    qv_layer_info row = Row(30, PAINT_LAYER, 10, 0);
    CPaintLayer layer(&row, kView, db.get(), nullptr, nullptr, -1);

    int r = 0;
    EXPECT_EQ(Block(layer, 10, 0, &r), SolidCell(0xA00000A0));  // aligned, through the offset
    EXPECT_EQ(r, 0);
    // Layer position (128, 128) is exactly cell (2, 2), which is not stored, so no source cell is
    // found.
    Block(layer, 10 + 128, 128, &r);
    EXPECT_EQ(r, -1);
    Block(layer, 10 + 70, 70, &r);  // cells (1, 1), (2, 1), (1, 2), (2, 2): only the first
    EXPECT_EQ(r, 0);

    // Layer position (32, 32) takes a 32-pixel quarter from each of four cells: (0, 0) fills the
    // top left, (1, 1) the bottom right, and the two missing ones must read as 0.
    const auto mid = Block(layer, 10 + 32, 32, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(PixelAt(mid.data(), 0, 0), 0xA00000A0u);
    EXPECT_EQ(PixelAt(mid.data(), 31, 31), 0xA00000A0u);
    EXPECT_EQ(PixelAt(mid.data(), 32, 0), 0u);  // cell (1, 0) is missing
    EXPECT_EQ(PixelAt(mid.data(), 0, 32), 0u);
    EXPECT_EQ(PixelAt(mid.data(), 32, 32), 0x00B000B0u);
    EXPECT_EQ(PixelAt(mid.data(), 63, 63), 0x00B000B0u);

    // Layer x is -16, which must round down to cell -1, where plain integer division would give 0.
    // Columns 0 to 15 come from that missing cell and column 16 is the first of cell (0, 0).
    const auto above = Block(layer, 10 - 16, 0, &r);  // one row of cells: (-1, 0) and (0, 0)
    EXPECT_EQ(r, 0);
    EXPECT_EQ(PixelAt(above.data(), 15, 5), 0u);
    EXPECT_EQ(PixelAt(above.data(), 16, 5), 0xA00000A0u);
}

}  // namespace
