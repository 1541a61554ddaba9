// Exporting the drawing and copying layers out: the bound rectangle, tiles at full size that
// stitch into the whole, the scaled export of a drawing larger than the image, refused sizes,
// the layer copy, and direct cell access.
#include "ImportTestUtil.h"

#include <climits>
#include <cstring>

#include "kestrum/VirtualLayer.h"

using namespace canvas_test;
using namespace import_test;

namespace {

class ExportTest : public ImportTest {};

bool SameRect(const ZP_RECT& a, const ZP_RECT& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

TEST_F(ExportTest, BoundRectangleIsTheUnionOfTheOrdinaryLayers) {
    auto bound = [&](int id, ZP_RECT& r) { return ZPD_GetBoundRect(handle, id, &r.x, &r.y, &r.width, &r.height); };
    ZP_RECT r{};
    // A new document: its one empty layer reports one cell at the origin.
    ASSERT_EQ(bound(-1, r), 0);
    EXPECT_TRUE(SameRect(r, ZP_RECT{0, 0, 64, 64}));

    const std::vector<unsigned char> red = Solid(64, 64, 255, 0, 0, 255);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, red.data(), 64, 64, -100, 0), 0);
    ASSERT_EQ(ZPD_Layer_Add(handle, 1), 2);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 2, red.data(), 64, 64, 128, 192), 0);
    // A selection mask far away takes no part.
    const int mask = ZPD_Layer_Add2(handle, 2, SELECTION_LAYER);
    ASSERT_GE(mask, SELECTION_LAYER_FIRST_ID);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, mask, red.data(), 64, 64, 1000, 1000), 0);

    ASSERT_EQ(bound(1, r), 0);
    EXPECT_TRUE(SameRect(r, ZP_RECT{-128, 0, 128, 64}));
    ASSERT_EQ(bound(-1, r), 0);
    EXPECT_TRUE(SameRect(r, ZP_RECT{-128, 0, 320, 256}));
    EXPECT_EQ(bound(77, r), -1);
    EXPECT_TRUE(SameRect(r, ZP_RECT{0, 0, 0, 0}));
}

TEST_F(ExportTest, TilesSmallerThanTheDisplayStitchIntoTheWholeExport) {
    // Cells 0-3 each way, bound (0, 0, 256, 256): the export covers cells -1 to 5, 448 pixels.
    const std::vector<unsigned char> red = Solid(250, 250, 255, 0, 0, 255);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, red.data(), 250, 250, 0, 0), 0);

    int columns = 0, rows = 0;
    ASSERT_EQ(ZPD_GetExprotImageCount(handle, &columns, &rows, 2048, 2048), 0);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(rows, 1);
    // One tile larger than the display: four display-sized patches, the last ones clipped.
    int w = 0, h = 0;
    std::vector<unsigned char> whole(2048 * 2048 * 4, 0);
    ASSERT_EQ(ZPD_ExportToImageBuf(handle, whole.data(), 0, 0, &w, &h, 2048, 2048), 0);
    ASSERT_EQ(w, 448);
    ASSERT_EQ(h, 448);
    for (int p : {64, 200, 255, 256, 300, 313}) EXPECT_EQ(At(whole, w, p, p), kRed) << p;
    for (int p : {0, 63, 314, 447}) EXPECT_EQ(At(whole, w, p, p), kWhite) << p;

    // Tiles of two cells, half the display's height: each gets exactly its own rows.
    ASSERT_EQ(ZPD_GetExprotImageCount(handle, &columns, &rows, 128, 128), 0);
    ASSERT_EQ(columns, 4);
    ASSERT_EQ(rows, 4);
    const size_t guard = 64 * 1024;
    int y0 = 0;
    for (int row = 0; row < rows; ++row) {
        int x0 = 0, th = 0;
        for (int column = 0; column < columns; ++column) {
            std::vector<unsigned char> tile(128 * 128 * 4 + guard, 0xA5);
            int tw = 0;
            ASSERT_EQ(ZPD_ExportToImageBuf(handle, tile.data(), column, row, &tw, &th, 128, 128), 0);
            ASSERT_LE(tw, 128);
            ASSERT_LE(th, 128);
            for (size_t i = size_t(tw) * th * 4; i < tile.size(); ++i)
                ASSERT_EQ(tile[i], 0xA5) << "written past the tile at " << column << ", " << row;
            for (int y = 0; y < th; ++y)
                ASSERT_EQ(std::memcmp(&tile[size_t(y) * tw * 4], &whole[(size_t(y0 + y) * w + x0) * 4], size_t(tw) * 4),
                          0)
                    << "tile " << column << ", " << row << " row " << y;
            x0 += tw;
        }
        EXPECT_EQ(x0, w);
        y0 += th;
    }
    EXPECT_EQ(y0, h);

    std::vector<unsigned char> small(64 * 64 * 4);
    const struct {
        int column, row, tw, th;
    } refused[] = {{0, 0, 0, 2048},  {0, 0, 2048, 0},  {0, 0, 32, 64},
                   {9, 0, 128, 128}, {0, 9, 128, 128}, {-1, 0, 128, 128}};
    for (const auto& c : refused) {
        int rw = 5, rh = 5;
        EXPECT_EQ(ZPD_ExportToImageBuf(handle, small.data(), c.column, c.row, &rw, &rh, c.tw, c.th), -1);
        EXPECT_EQ(rw, 0);
        EXPECT_EQ(rh, 0);
    }
    EXPECT_EQ(ZPD_GetExprotImageCount(handle, &columns, &rows, 0, 128), -1);
    EXPECT_EQ(ZPD_GetExprotImageCount(handle, &columns, &rows, 128, 0), -1);
    EXPECT_TRUE(PumpUntilIdle());
}

TEST_F(ExportTest, ExportOfAnEmptyDrawingIsTheBackgroundAroundTheFirstCell) {
    int w = 0, h = 0;
    const std::vector<unsigned char> image = ExportAll(w, h);
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 256);
    for (int y = 0; y < h; y += 17)
        for (int x = 0; x < w; x += 13) ASSERT_EQ(At(image, w, x, y), kWhite) << x << ", " << y;
}

TEST_F(ExportTest, DrawingLargerThanTheImageIsScaledDownToFitIt) {
    // Bound (0, 0, 640, 64): with the margin 12 cells across and 3 down, too wide for the four
    // cells of one display, so 13 cells go into the one patch.
    const std::vector<unsigned char> red = Solid(64, 64, 255, 0, 0, 255);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, red.data(), 64, 64, 0, 0), 0);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, red.data(), 64, 64, 576, 0), 0);
    int w = 0, h = 0;
    const std::vector<unsigned char> image = ExportAll(w, h);
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 4 * 256 / 13);
    // Canvas x = -64 + 832 * column / 256 (and y alike).
    const struct {
        int x, y;
        uint32_t expected;
    } probes[] = {{29, 29, kRed}, {206, 29, kRed}, {5, 5, kWhite}, {120, 29, kWhite}, {29, 60, kWhite}};
    for (const auto& p : probes) EXPECT_EQ(At(image, w, p.x, p.y), p.expected) << p.x << ", " << p.y;

    // Sizes the export cannot honour.
    std::vector<unsigned char> big(size_t(512) * 512 * 4);
    const int sizes[][2] = {{300, 300}, {256, 512}, {0, 0}, {-256, -256}};
    for (const auto& s : sizes) {
        int sw = s[0], sh = s[1];
        EXPECT_EQ(ZPD_ExportAllToImageBuf(handle, big.data(), &sw, &sh), -1) << s[0] << " x " << s[1];
    }
    EXPECT_TRUE(PumpUntilIdle());
}

TEST_F(ExportTest, LayerCopyGivesTheBoundRectangleBottomRowFirst) {
    // Row r of the picture in memory: (r, 2r, 100, 255); 100 x 70 at (0, 0) lies in cells 0-1.
    std::vector<unsigned char> picture(100 * 70 * 4);
    for (int r = 0; r < 70; ++r)
        for (int c = 0; c < 100; ++c) {
            unsigned char* p = &picture[(size_t(r) * 100 + c) * 4];
            p[0] = static_cast<unsigned char>(r), p[1] = static_cast<unsigned char>(2 * r), p[2] = 100, p[3] = 255;
        }
    int w = 128, h = 128;
    std::vector<unsigned char> out(128 * 128 * 4, 0);
    EXPECT_EQ(ZPD_Layer_CopyToImageBuf(handle, 1, out.data(), &w, &h), -1);  // never painted
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, picture.data(), 100, 70, 0, 0), 0);

    int sw = 127, sh = 128;
    EXPECT_EQ(ZPD_Layer_CopyToImageBuf(handle, 1, out.data(), &sw, &sh), -1);  // too small
    ASSERT_EQ(ZPD_Layer_CopyToImageBuf(handle, 1, out.data(), &w, &h), 0);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 128);
    // Layer row Y goes to row 127 - Y: the picture's rows land in rows 58 to 127.
    for (int r = 0; r < 70; ++r)
        ASSERT_EQ(std::memcmp(&out[size_t(58 + r) * 128 * 4], &picture[size_t(r) * 100 * 4], 100 * 4), 0) << r;
    EXPECT_EQ(At(out, 128, 100, 100), 0u);
    EXPECT_EQ(At(out, 128, 5, 57), 0u);
}

TEST_F(ExportTest, CellAccessFillsReadsDrawsAndSavesSingleCells) {
    ASSERT_TRUE(PumpUntilIdle());
    const size_t n = Events().size();
    ASSERT_EQ(ZPD_SetCellsColor(handle, 1, 1, 1, 0x11223344u, 2, 1), 0);
    for (int cx : {1, 2}) {
        const unsigned char* cell = ZPD_Layer_GetCellBuffer(handle, 1, cx, 1, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(Rgba(cell), 0x11223344u);
        EXPECT_EQ(Rgba(cell + CELL_BYTES - 4), 0x11223344u);
        // Filled, not stored: nothing recorded, no version.
        EXPECT_EQ(ZPD_Layer_GetCellBuffer(handle, 1, cx, 1, 1), nullptr);
    }
    EXPECT_EQ(PixelAt(canvas()->GetActiveTexture(), 100, 100), 0x11223344u);
    EXPECT_EQ(Events().size(), n);

    const std::vector<unsigned char> red = Solid(64, 64, 255, 0, 0, 255);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(handle, 1, red.data(), 64, 64, 0, 0), 0);
    EXPECT_EQ(ZPD_Layer_UpdateCell(handle, 1, 0, 0, true), 0);
    EXPECT_EQ(ZPD_Layer_UpdateCell(handle, 1, 5, 5, true), -1);  // no stored version
    EXPECT_EQ(ZPD_Layer_SaveCellInfo(handle, 1, 0, 0), 0);
    EXPECT_EQ(ZPD_Layer_SaveCellInfo(handle, 1, 5, 5), -1);

    // Wrong ids, wrong types and cells out of range.
    ASSERT_GT(ZPD_Layer_Add2(handle, 1, TEXT_LAYER), 0);
    const int text = ZPD_Layer_GetActive(handle);
    const std::vector<unsigned char> pixels = Solid(64, 64, 0, 0, 0, 255);
    ASSERT_EQ(ZPD_Layer_Add_ImageData(handle, 2, pixels.data(), 64, 64, 0, 0), 0);
    const int image = ZPD_Layer_GetActive(handle);
    const int mask = ZPD_Layer_Add2(handle, 0, SELECTION_LAYER);
    const struct {
        int layer, expectSet, expectUpdate, expectSave;
        bool buffer;
    } cases[] = {
        {77, -1, -1, -1, false},
        {text, -2, -2, -2, false},
        {image, -2, 0, 0, true},
        {mask, -2, -1, -1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZPD_SetCellsColor(handle, c.layer, 0, 0, 0xFFu, 1, 1), c.expectSet) << c.layer;
        EXPECT_EQ(ZPD_Layer_UpdateCell(handle, c.layer, 0, 0, true), c.expectUpdate) << c.layer;
        EXPECT_EQ(ZPD_Layer_SaveCellInfo(handle, c.layer, 0, 0), c.expectSave) << c.layer;
        EXPECT_EQ(ZPD_Layer_GetCellBuffer(handle, c.layer, 0, 0, 0) != nullptr, c.buffer) << c.layer;
    }
    EXPECT_EQ(ZPD_SetCellsColor(handle, 1, 0, 0, 0xFFu, 100000, 1), -1);
    EXPECT_EQ(ZPD_SetCellsColor(handle, 1, 0, 0, 0xFFu, 1, -1), -1);
    EXPECT_EQ(ZPD_SetCellsColor(handle, 1, INT_MAX, 0, 0xFFu, 1, 1), -1);
    EXPECT_EQ(ZPD_Layer_GetCellBuffer(handle, 1, INT_MIN, 0, 0), nullptr);
}

TEST_F(ExportTest, FixedSizeExportRendersTheSquaredDrawingOnceAsTheDisplayHoldsIt) {
    std::vector<unsigned char> out(size_t(1024) * 1024 * 4, 0);
    // Only a 1024 x 1024 display can fill a 1024 x 1024 image.
    EXPECT_EQ(canvas()->ExportAllToImageBuf(out.data(), 1024, 1024), -1);

    CanvasHandle fixed = ZPD_OpenDatabaseAndTable(dir.file("fixed.qvdb").c_str(), nullptr, 0, 0, 1024, 1024);
    ASSERT_NE(fixed, nullptr);
    CPaintCanvas* c = static_cast<CPaintCanvas*>(fixed->canvas);
    const std::vector<unsigned char> red = Solid(64, 64, 255, 0, 0, 255);
    ASSERT_EQ(ZPD_LayerPaint_ImportImageData(fixed, 1, red.data(), 64, 64, 0, 0), 0);
    EXPECT_EQ(c->ExportAllToImageBuf(out.data(), 1024, 512), -1);
    ASSERT_EQ(c->ExportAllToImageBuf(out.data(), 1024, 1024), 0);
    // Cells -1 to 2 each way, four display pixels a canvas pixel, the bottom row first: canvas
    // (0, 0) to (64, 64) fills columns 256-511 and rows 512-767.
    const struct {
        int x, y;
        uint32_t expected;
    } probes[] = {{300, 600, kRed}, {510, 513, kRed}, {300, 300, kWhite}, {600, 600, kWhite}, {300, 800, kWhite}};
    for (const auto& p : probes) EXPECT_EQ(At(out, 1024, p.x, p.y), p.expected) << p.x << ", " << p.y;
    ZPD_CloseDatabase(fixed);
}
