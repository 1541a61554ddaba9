// Cells collected and drawn together must land exactly as cells drawn one at a time: same pixels
// in the target and the thumbnail, same order, whatever the view, the blend or the layer's
// opacity. A stroke leaves its thumbnail cells to the end of the stroke, but whoever reads the
// thumbnail sees every cell painted so far.
#include "LayerTestUtil.h"

#include "zarvolib/brush.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

using namespace layer_test;

namespace {

// A cell with a different premultiplied colour in every pixel, partly transparent.
std::vector<unsigned char> GradientCell(int seed) {
    std::vector<unsigned char> cell(CELL_BYTES);
    for (int j = 0; j < CELL_SIZE; ++j)
        for (int i = 0; i < CELL_SIZE; ++i) {
            unsigned char* p = &cell[(j * CELL_SIZE + i) * 4];
            const int a = 40 + (i * 3 + j * 2 + seed * 17) % 216;
            p[0] = static_cast<unsigned char>((i * 4 + seed * 31) % (a + 1));
            p[1] = static_cast<unsigned char>((j * 4 + seed * 7) % (a + 1));
            p[2] = static_cast<unsigned char>(((i + j) * 2) % (a + 1));
            p[3] = static_cast<unsigned char>(a);
        }
    return cell;
}

std::vector<unsigned char> Pixels(CDisplayTexture& texture) {
    std::vector<unsigned char> out(size_t(texture.GetWidth()) * texture.GetHeight() * 4);
    texture.GetPixelData(out.data(), nullptr);
    return out;
}

std::vector<unsigned char> Thumbnail(CPaintLayer& layer) {
    int w = 0, h = 0;
    layer.GetThumbSize(w, h);
    std::vector<unsigned char> out(size_t(w) * h * 4);
    EXPECT_EQ(layer.GetThumbBuffer(out.data()), 0);
    return out;
}

// The first differing pixel, for a readable failure.
std::string FirstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width) {
    if (a.size() != b.size()) return "sizes differ";
    for (size_t p = 0; p < a.size(); p += 4)
        if (std::memcmp(&a[p], &b[p], 4) != 0) {
            char text[160];
            std::snprintf(text, sizeof(text), "pixel (%d, %d): %d %d %d %d against %d %d %d %d", int(p / 4) % width,
                          int(p / 4) / width, a[p], a[p + 1], a[p + 2], a[p + 3], b[p], b[p + 1], b[p + 2], b[p + 3]);
            return text;
        }
    return "";
}

using PaintLayerBatch = LayerTest;

TEST_F(PaintLayerBatch, CollectedCellsDrawTheSamePixelsAsSingleDraws) {
    struct Case {
        const char* what;
        ZP_RECT view;
        bool over;
        int offsetX, offsetY;
        int alpha;
        const char* filter = nullptr;
        bool mask = false;  // the selection mask, which draws at its own opacity
    };
    const Case cases[] = {
        {"one to one, replacing", {0, 0, 256, 256}, false, 0, 0, 255},
        {"one to one, blended", {0, 0, 256, 256}, true, 0, 0, 255},
        {"scaled down and shifted, replacing", {-50, -30, 512, 512}, false, 0, 0, 255},
        {"scaled down and shifted, blended", {-50, -30, 512, 512}, true, 0, 0, 255},
        {"scaled up", {10, 20, 100, 100}, true, 0, 0, 255},
        {"layer offset off the cell grid", {0, 0, 256, 256}, false, 10, -7, 255},
        {"half opacity", {0, 0, 256, 256}, true, 0, 0, 128},
        {"half opacity, one to one, replacing", {0, 0, 256, 256}, false, 0, 0, 128},
        {"hue filter", {0, 0, 256, 256}, true, 0, 0, 255, "Hue"},
        {"grey filter at half opacity, scaled, replacing", {-50, -30, 512, 512}, false, 0, 0, 128, "Grayscale"},
        // A filter that reads texture positions is drawn cell by cell all the same.
        {"pixellating filter", {10, 20, 100, 100}, true, 0, 0, 255, "PixellatePosition"},
        {"selection mask", {-50, -30, 512, 512}, true, 0, 0, 255, nullptr, true},
    };
    // Cells inside, across the edges and outside the target; (1, 1) twice, so that the order shows.
    const std::pair<int, int> cells[] = {{0, 0}, {1, 0}, {1, 1}, {3, 3}, {-1, 2}, {4, 1}, {2, -1}, {1, 1}, {9, 9}};

    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> targets[2], thumbs[2];
        for (int batched = 0; batched < 2; ++batched) {
            qv_layer_info row = Row(++id, c.mask ? SELECTION_LAYER : PAINT_LAYER, c.offsetX, c.offsetY);
            row.nAlpha = c.alpha;
            std::unique_ptr<CPaintLayer> made;
            if (c.mask)
                made = std::make_unique<CSelectionLayer>(&row, c.view, db.get(), nullptr, nullptr, -1);
            else
                made = std::make_unique<CPaintLayer>(&row, c.view, db.get(), nullptr, nullptr, -1);
            CPaintLayer& layer = *made;
            if (c.filter) {
                ASSERT_EQ(layer.AddImageFilter(c.filter), 0);
            }
            CDisplayTexture target(256, 256);
            target.ClearFBO(20, 40, 60, 100, nullptr);  // something for the blend to show
            if (batched) layer.BeginCellDraws();
            int seed = 0;
            for (const auto& cell : cells) {
                std::vector<unsigned char> pixels = GradientCell(++seed);
                layer.UpdateCell(&target, cell.first, cell.second, pixels.data(), c.over);
            }
            if (batched) layer.EndCellDraws();
            targets[batched] = Pixels(target);
            thumbs[batched] = Thumbnail(layer);
        }
        EXPECT_EQ(FirstDifference(targets[1], targets[0], 256), "");
        EXPECT_EQ(FirstDifference(thumbs[1], thumbs[0], 256), "");
    }
}

TEST_F(PaintLayerBatch, DrainedRefreshMatchesCellsDrawnOneAtATime) {
    // 300 cells: the producer pauses once, so the drain takes more than one call.
    std::set<std::pair<int, int>> positions;
    for (int i = 0; i < 300; ++i) positions.insert({(i * 7) % 20 - 2, (i * 3) % 17 - 1});
    int seed = 0;
    for (const auto& p : positions) StoreCell(1, 1, p.first, p.second, GradientCell(++seed));

    const ZP_RECT view{-64, -64, 1024, 1024};
    qv_layer_info row = Row(1);
    CPaintLayer refreshed(&row, view, db.get(), nullptr, nullptr, -1);
    CDisplayTexture target(512, 512);
    target.ClearFBO(0, 0, 0, 0, nullptr);
    refreshed.SetViewPos(view);
    refreshed.StartRefresh(true);
    ASSERT_TRUE(WaitFor([&] { return refreshed.UpdateInfoToTexture(&target, true) == LAYER_STATUS_JUST_FINISHED; }));

    // The same cells, drawn one at a time in the refresh's order (row by row).
    qv_layer_info otherRow = Row(2);
    CPaintLayer single(&otherRow, view, db.get(), nullptr, nullptr, -1);
    CDisplayTexture expected(512, 512);
    expected.ClearFBO(0, 0, 0, 0, nullptr);
    std::vector<std::pair<int, int>> order(positions.begin(), positions.end());
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.second < b.second; });
    std::vector<unsigned char> cell(CELL_BYTES);
    for (const auto& p : order) {
        ASSERT_EQ(refreshed.CopyCellFromPositon(64 * p.first, 64 * p.second, cell.data()), 0);
        single.UpdateCell(&expected, p.first, p.second, cell.data(), true);
    }
    EXPECT_EQ(FirstDifference(Pixels(target), Pixels(expected), 512), "");
    EXPECT_EQ(FirstDifference(Thumbnail(refreshed), Thumbnail(single), 256), "");
}

TEST_F(PaintLayerBatch, ThumbnailShowsEveryPaintedCellDuringAndAfterAStroke) {
    Brush* brush = ZP_CreateBrush(nullptr, WriteBrush(2.2f).c_str());
    ASSERT_NE(brush, nullptr);
    const ZP_RECT view{0, 0, 512, 512};  // the thumbnail shows it at half size
    qv_layer_info row = Row(1);
    CPaintLayer layer(&row, view, db.get(), nullptr, nullptr, 0);
    CDisplayTexture target(512, 512);
    target.ClearFBO(0, 0, 0, 0, nullptr);

    // What drawing the layer's cells one at a time, as they are now, gives.
    auto expectDrawnAsTheyAre = [&](const STROKE_POS_MAP& touched) {
        qv_layer_info refRow = Row(2);
        CPaintLayer reference(&refRow, view, db.get(), nullptr, nullptr, 0);
        CDisplayTexture expected(512, 512);
        expected.ClearFBO(0, 0, 0, 0, nullptr);
        std::vector<unsigned char> cell(CELL_BYTES);
        for (const auto& e : touched) {
            ASSERT_EQ(layer.CopyCellFromPositon(64 * e.first.posX, 64 * e.first.posY, cell.data()), 0);
            reference.UpdateCell(&expected, e.first.posX, e.first.posY, cell.data(), false);
        }
        EXPECT_EQ(FirstDifference(Thumbnail(layer), Thumbnail(reference), 256), "");
        EXPECT_EQ(FirstDifference(Pixels(target), Pixels(expected), 512), "");
    };

    STROKE_POS_MAP touched;
    layer.BeginOneStroke(1);
    layer.StrokeTo(&target, brush, 0x0000FF, 30, 60, 0.6f, 5.1f, touched);
    for (int x = 40; x <= 300; x += 10) layer.StrokeTo(&target, brush, 0x0000FF, x, 60 + x / 4, 0.6f, 0.01f, touched);
    ASSERT_GE(touched.size(), 5u);
    expectDrawnAsTheyAre(touched);  // read in the middle of the stroke

    // Back over the cells already painted, in another colour.
    for (int x = 300; x >= 20; x -= 10) layer.StrokeTo(&target, brush, 0xFF8000, x, 70, 0.6f, 0.01f, touched);
    layer.StrokeTo(&target, brush, 0xFF8000, 20, 70, 0.6f, -1.0f, touched);
    layer.EndOneStroke();
    expectDrawnAsTheyAre(touched);
    ZP_DestroyBursh(nullptr, brush);
}

}  // namespace
