// Moving pixels between a paint layer and whole images: import with its placement and blending,
// export of the bound, limit or selection, and transforms baked into the cells.
#include "LayerTestUtil.h"

#include "kestrum/store/CellBufferCache.h"

#include <cmath>
#include <cstring>
#include <map>

using namespace layer_test;

namespace {

const ZP_RECT kView{0, 0, 256, 256};

uint32_t ImagePixel(const std::vector<unsigned char>& image, int w, int col, int row) {
    const unsigned char* p = &image[(size_t(row) * w + col) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Pixel (i, j) of the pattern cell is (4i, 4j, 0, 255).
std::vector<unsigned char> PatternCell() {
    std::vector<unsigned char> cell(CELL_BYTES);
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            unsigned char* p = &cell[(j * 64 + i) * 4];
            p[0] = static_cast<unsigned char>(4 * i);
            p[1] = static_cast<unsigned char>(4 * j);
            p[2] = 0;
            p[3] = 255;
        }
    return cell;
}
uint32_t Pattern(int i, int j) { return uint32_t(4 * i) << 24 | uint32_t(4 * j) << 16 | 0xFF; }

class PaintLayerImage : public LayerTest {
protected:
    std::unique_ptr<CPaintLayer> MakeLayer(int layerID, int stroke = -1, int offsetX = 0, int offsetY = 0) {
        qv_layer_info row = Row(layerID, PAINT_LAYER, offsetX, offsetY);
        return std::make_unique<CPaintLayer>(&row, kView, db.get(), nullptr, nullptr, stroke);
    }
    uint32_t LayerPixel(CPaintLayer& layer, int x, int y) {
        std::vector<unsigned char> cell(CELL_BYTES, 0);
        const int cx = int(std::floor(x / 64.0)), cy = int(std::floor(y / 64.0));
        layer.CopyCellFromPositon(64 * cx, 64 * cy, cell.data());
        return PixelAt(cell.data(), x - 64 * cx, y - 64 * cy);
    }
    // The newest stored version of cell (cx, cy) at or below stroke is exactly of stroke.
    bool StoredAt(int layerID, int stroke, int cx, int cy, std::vector<unsigned char>* out = nullptr) {
        db->WaitFinfishSaving();
        std::vector<unsigned char> cell(CELL_BYTES);
        int found = -1;
        if (db->GetCellInfo(cell.data(), cx, cy, stroke, layerID, &found) != 0 || found != stroke) return false;
        if (out) *out = cell;
        return true;
    }
};

TEST_F(PaintLayerImage, ImportPlacesTheImageBottomRowFirst) {
    auto layer = MakeLayer(1, 4);
    // Image pixel in memory row r, column c: (10 c + 1, 10 r + 1, 0, 255).
    std::vector<unsigned char> image(10 * 10 * 4);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            unsigned char* p = &image[(r * 10 + c) * 4];
            p[0] = static_cast<unsigned char>(10 * c + 1);
            p[1] = static_cast<unsigned char>(10 * r + 1);
            p[3] = 255;
        }
    ASSERT_EQ(layer->ImportImageData(nullptr, image.data(), 10, 10, 60, 60, 99), 0);
    for (auto cell : {std::make_pair(0, 0), {1, 0}, {0, 1}, {1, 1}})
        EXPECT_TRUE(StoredAt(1, 4, cell.first, cell.second)) << cell.first << "," << cell.second;
    EXPECT_FALSE(StoredAt(1, 4, 2, 1));
    EXPECT_EQ(LayerPixel(*layer, 60, 60), 0x015B00FFu);  // last row in memory on row 60
    EXPECT_EQ(LayerPixel(*layer, 69, 60), 0x5B5B00FFu);
    EXPECT_EQ(LayerPixel(*layer, 60, 69), 0x010100FFu);
    EXPECT_EQ(LayerPixel(*layer, 59, 60), 0u);
    EXPECT_EQ(LayerPixel(*layer, 70, 69), 0u);
}

TEST_F(PaintLayerImage, ImportBlendsOverExistingPaint) {
    struct Case {
        uint32_t existing;  // 0: the cell does not exist
        uint32_t image;
        uint32_t expected;
    } cases[] = {
        {0x64320AFF, 0x102030FF, 0x102030FF},  // opaque over opaque replaces
        {0x64320AFF, 0x40000080, 0x711804FF},  // 64 + 100*127/256, 50*127/256, 10*127/256
        {0x64320A80, 0x40000080, 0x711804C0},  // alpha 255 - 127*127/256
        {0x64320AFF, 0x11223300, 0x64320AFF},  // alpha 0 leaves the paint
        {0, 0x11223300, 0x11223300},           // an empty cell takes the image as it is
        {0, 0x40000080, 0x40000080},
    };
    int id = 10;
    for (const Case& c : cases) {
        ++id;
        // Every stroke number belongs to one layer, as in a document.
        if (c.existing) StoreCell(id, id, 0, 0, SolidCell(c.existing));
        auto layer = MakeLayer(id, 100 + id);
        std::vector<unsigned char> image = SolidCell(c.image);
        ASSERT_EQ(layer->ImportImageData(nullptr, image.data(), 2, 2, 5, 5, 0), 0);
        EXPECT_EQ(LayerPixel(*layer, 5, 6), c.expected) << std::hex << c.existing << " " << c.image;
        EXPECT_EQ(LayerPixel(*layer, 7, 7), c.existing) << std::hex << c.existing;
    }
}

TEST_F(PaintLayerImage, ImportRefusesImpossibleSizes) {
    auto layer = MakeLayer(2, 1);
    unsigned char pixel[4] = {1, 2, 3, 4};
    for (auto size : {std::make_pair(0, 1), {1, -1}, {CPaintLayer::kMaxImageSide + 1, 1}, {1, 1 << 30}})
        EXPECT_EQ(layer->ImportImageData(nullptr, pixel, size.first, size.second, 0, 0, 0), -1);
    EXPECT_EQ(layer->ImportImageData(nullptr, nullptr, 1, 1, 0, 0, 0), -1);
    EXPECT_EQ(db->GetMaxStroke(2), -1);
}

TEST_F(PaintLayerImage, ExportGivesTheBoundOrTheLimitRectangle) {
    StoreCell(3, 1, 0, 0, PatternCell());
    StoreCell(3, 1, 1, 0, SolidCell(0x10101010));
    auto layer = MakeLayer(3, -1, 100, 7);

    int w = 128, h = 63;
    std::vector<unsigned char> out(128 * 64 * 4, 0);
    EXPECT_EQ(layer->CopyToImageBuf(out.data(), &w, &h), -1);  // one row short
    EXPECT_EQ(w, 128);
    h = 64;
    ASSERT_EQ(layer->CopyToImageBuf(out.data(), &w, &h), 0);
    EXPECT_EQ(ImagePixel(out, 128, 0, 0), Pattern(0, 63));  // first row in memory: largest y
    EXPECT_EQ(ImagePixel(out, 128, 5, 63), Pattern(5, 0));
    EXPECT_EQ(ImagePixel(out, 128, 70, 10), 0x10101010u);

    layer->SetLayerLimited(ZP_RECT{10, 20, 30, 40});
    w = h = 1000;
    std::vector<unsigned char> limited(30 * 40 * 4, 0);
    ASSERT_EQ(layer->CopyToImageBuf(limited.data(), &w, &h), 0);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(ImagePixel(limited, 30, 0, 0), Pattern(10, 59));
    EXPECT_EQ(ImagePixel(limited, 30, 29, 39), Pattern(39, 20));
}

TEST_F(PaintLayerImage, ExportThroughTheMaskWeighsEachPixel) {
    // Mask over canvas cell (0, 0): columns 0-31 selected fully, 32-47 at 64, 48-63 not at all.
    std::vector<unsigned char> maskCell(CELL_BYTES);
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) maskCell[(j * 64 + i) * 4 + 3] = i < 32 ? 255 : i < 48 ? 64 : 0;
    StoreCell(99999, 1, 0, 0, maskCell);
    qv_layer_info maskRow = Row(99999, SELECTION_LAYER);
    CSelectionLayer mask(&maskRow, kView, db.get(), nullptr, nullptr, -1);
    mask.UpdateCellToDisplay(nullptr, 0, 0, false);

    StoreCell(4, 2, 0, 0, SolidCell(0xC86428C8));
    StoreCell(4, 2, 3, 3, SolidCell(0xC86428C8));  // outside the mask's bound
    auto layer = MakeLayer(4);
    layer->SetMask(&mask);
    int w = 64, h = 64;
    std::vector<unsigned char> out(64 * 64 * 4, 0);
    ASSERT_EQ(layer->CopyToImageBuf(out.data(), &w, &h), 0);
    EXPECT_EQ(ImagePixel(out, 64, 10, 5), 0xC86428C8u);
    EXPECT_EQ(ImagePixel(out, 64, 40, 5), 0x32190A32u);  // each channel * 64 / 256
    EXPECT_EQ(ImagePixel(out, 64, 50, 5), 0u);

    // Hidden, the mask is not in effect: the layer's own bound comes out plainly.
    mask.SetVisible(false);
    w = h = 256;
    std::vector<unsigned char> plain(256 * 256 * 4, 0);
    ASSERT_EQ(layer->CopyToImageBuf(plain.data(), &w, &h), 0);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(ImagePixel(plain, 256, 50, 255), 0xC86428C8u);
}

TEST_F(PaintLayerImage, TransformsAreBakedIntoANewVersion) {
    ZP_RECT unit{0, 0, 64, 64}, out{};
    QVAffineTransform identity = QVAffineTransformMakeIdentity();
    MakeLayer(40)->GetTransformedRect(unit, out, identity);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.width, 64);
    EXPECT_EQ(out.height, 64);

    struct Case {
        const char* what;
        int offsetX;
        QVAffineTransform t;
        std::vector<std::pair<int, int>> sourceCells;
        // canvas pixel -> source pixel of the pattern, or (-1, -1) for empty
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> samples;
    } cases[] = {
        {"translate 64",
         0,
         QVAffineTransformMake(1, 0, 0, 1, 64, 0),
         {{0, 0}},
         {{{64, 0}, {0, 0}}, {{127, 63}, {63, 63}}, {{63, 0}, {-1, -1}}}},
        {"offset baked in", 64, identity, {{0, 0}}, {{{64, 5}, {0, 5}}, {{10, 5}, {-1, -1}}}},
        // Positions just left of the origin have no source: column 0 is not repeated.
        {"half-pixel shift",
         0,
         QVAffineTransformMake(1, 0, 0, 1, 0.5f, 0),
         {{0, 0}},
         {{{0, 3}, {-1, -1}}, {{1, 3}, {0, 3}}, {{64, 3}, {63, 3}}}},
        // Shrunk to a quarter, a source cell lies inside the target cell with no corner in it.
        {"quarter scale",
         0,
         QVAffineTransformMake(0.25f, 0, 0, 0.25f, 0, 0),
         {{1, 1}},
         {{{20, 20}, {16, 16}}, {{31, 31}, {60, 60}}, {{15, 20}, {-1, -1}}}},
    };
    int id = 40;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        for (auto cell : c.sourceCells) StoreCell(id, id - 40, cell.first, cell.second, PatternCell());
        auto layer = MakeLayer(id, -1, c.offsetX, 0);
        const int stroke = id - 32;  // 9 for the first case; each case its own stroke
        ASSERT_EQ(layer->ApplyTransform(nullptr, c.t, stroke), 0);
        EXPECT_EQ(layer->GetCurrentStroke(), stroke);
        int ox = -1, oy = -1;
        layer->GetOffsetPos(ox, oy);
        EXPECT_EQ(ox, 0);
        for (auto& s : c.samples) {
            const auto& src = s.second;
            const uint32_t expected = src.first < 0 ? 0u : Pattern(src.first, src.second);
            EXPECT_EQ(LayerPixel(*layer, s.first.first, s.first.second), expected)
                << "at " << s.first.first << "," << s.first.second;
        }
    }

    // The translation's versions: the moved cell, and every old cell emptied.
    std::vector<unsigned char> cell;
    ASSERT_TRUE(StoredAt(41, 9, 1, 0, &cell));
    EXPECT_EQ(cell, PatternCell());
    ASSERT_TRUE(StoredAt(41, 9, 0, 0, &cell));
    EXPECT_EQ(cell, SolidCell(0));
    for (int cy = -1; cy <= 2; ++cy)
        for (int cx = -1; cx <= 3; ++cx)
            if (!(cx == 1 && cy == 0) && StoredAt(41, 9, cx, cy, &cell)) {
                EXPECT_EQ(cell, SolidCell(0)) << cx << "," << cy;
            }
    std::vector<qv_layer_info> rows;
    db->GetLayerInfo(42, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].nOffsetX, 0);

    // A flat transform has no inverse and changes nothing.
    auto layer = MakeLayer(41);
    QVAffineTransform flat = QVAffineTransformMake(0, 0, 0, 1, 0, 0);
    EXPECT_EQ(layer->ApplyTransform(nullptr, flat, 20), -1);
    EXPECT_FALSE(StoredAt(41, 20, 1, 0));
}

// The resampling reads each source cell once and maps whole rows; every pixel must still be the
// one the per-pixel lookup (GetData over the cells CellHasData admits) gives.
TEST_F(PaintLayerImage, TransformMatchesThePerPixelLookup) {
    const float angle = 30.0f * float(M_PI) / 180.0f;
    struct Case {
        const char* what;
        int offsetX, offsetY;
        QVAffineTransform t;
    } cases[] = {
        {"rotation", 0, 0,
         QVAffineTransformMake(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 17, -9)},
        {"rotation of a moved layer", -37, 21,
         QVAffineTransformMake(std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle), 0, 0)},
        {"scale below half", 0, 0, QVAffineTransformMake(0.3f, 0, 0, 0.37f, -5, 3)},
        {"flip", 0, 0, QVAffineTransformMake(-1, 0, 0, 1, 10, 0)},
        {"flip vertically with skew", 0, 0, QVAffineTransformMake(1, 0, 0.4f, -1, 0, -20)},
        {"translation to negative coordinates", 0, 0, QVAffineTransformMake(1, 0, 0, 1, -70.5f, -33.25f)},
        {"enlargement", 0, 0, QVAffineTransformMake(2.5f, 0, 0, 1.75f, 3, 1)},
    };
    // Every pixel of the source differs from its neighbours, so a sample taken one pixel off shows.
    std::vector<unsigned char> source(CELL_BYTES);
    int id = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        for (int cy = -1; cy <= 1; ++cy)
            for (int cx = -2; cx <= 0; ++cx) {
                for (int p = 0; p < CELL_SIZE * CELL_SIZE; ++p) {
                    const uint32_t v = uint32_t(p * 2654435761u) ^ uint32_t((cx + 5) * 977 + (cy + 5) * 131);
                    source[p * 4] = static_cast<unsigned char>(v);
                    source[p * 4 + 1] = static_cast<unsigned char>(v >> 8);
                    source[p * 4 + 2] = static_cast<unsigned char>(v >> 16);
                    source[p * 4 + 3] = static_cast<unsigned char>(v >> 24 | 1);
                }
                StoreCell(id, 3, cx, cy, source);
            }
        auto layer = MakeLayer(id, -1, c.offsetX, c.offsetY);
        QVAffineTransform t = c.t;

        // The reference, taken before the layer changes.
        ZP_RECT bound = layer->GetBoundRect(), target{};
        layer->GetTransformedRect(bound, target, t);
        QVAffineTransform Minv =
            QVAffineTransformInvert(QVAffineTransformTranslate(t, float(c.offsetX), float(c.offsetY)));
        STROKE_POSXY_MAP old;
        layer->GetCellCache()->GetMaxStrokesInfo(old);
        const int cx0 = int(std::floor(target.x / 64.0)) - 1, cx1 = int(std::ceil((target.x + target.width) / 64.0));
        const int cy0 = int(std::floor(target.y / 64.0)) - 1, cy1 = int(std::ceil((target.y + target.height) / 64.0));
        std::map<std::pair<int, int>, std::vector<unsigned char>> expected;
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) {
                std::vector<unsigned char> cell(CELL_BYTES, 0);
                if (layer->CellHasData(cx, cy, Minv, old))
                    for (int j = 0; j < 64; ++j)
                        for (int i = 0; i < 64; ++i) {
                            unsigned value = 0;
                            if (layer->GetData(64 * cx + i, 64 * cy + j, old, Minv, 0, value))
                                std::memcpy(&cell[(j * 64 + i) * 4], &value, 4);
                        }
                expected[{cx, cy}] = cell;
            }

        ASSERT_EQ(layer->ApplyTransform(nullptr, t, 10), 0);
        int differing = 0;
        for (auto& e : expected) {
            std::vector<unsigned char> cell(CELL_BYTES, 0);
            layer->CopyCellFromPositon(64 * e.first.first, 64 * e.first.second, cell.data());
            if (cell != e.second && differing++ < 3)
                ADD_FAILURE() << "cell " << e.first.first << "," << e.first.second << " differs";
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
