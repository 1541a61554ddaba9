// The image layer: its picture rebuilt from the stored cells over the limit rectangle and drawn
// whole in one refresh call (opacity, visibility, thumbnail), import, cell-by-cell updates, the
// limit rectangle growing at the end of a stroke, undo and redo, transforms, and the picture
// class itself.
#include "kestrum/ImageLayer.h"

#include "LayerTestUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace layer_test;

namespace {

// A recognisable opaque pixel for every layer position: red and green from the position's low
// bits, blue from its cell.
uint32_t PatternPixel(int X, int Y) {
    const int cx = int(std::floor(X / 64.0)), cy = int(std::floor(Y / 64.0));
    return uint32_t(X & 0xFF) << 24 | uint32_t(Y & 0xFF) << 16 | uint32_t(((cx * 37 + cy * 11) & 0xFF) | 1) << 8 | 0xFF;
}

std::vector<unsigned char> PatternCell(int cx, int cy) {
    std::vector<unsigned char> cell(CELL_BYTES);
    for (int j = 0; j < CELL_SIZE; ++j)
        for (int i = 0; i < CELL_SIZE; ++i) {
            const uint32_t c = PatternPixel(64 * cx + i, 64 * cy + j);
            unsigned char* p = &cell[(j * CELL_SIZE + i) * 4];
            p[0] = (unsigned char)(c >> 24);
            p[1] = (unsigned char)(c >> 16);
            p[2] = (unsigned char)(c >> 8);
            p[3] = (unsigned char)c;
        }
    return cell;
}

// An image buffer of the pattern over the layer rectangle r, its row of largest y first.
std::vector<unsigned char> PatternImage(ZP_RECT r) {
    std::vector<unsigned char> img(size_t(r.width) * r.height * 4);
    for (int row = 0; row < r.height; ++row)
        for (int col = 0; col < r.width; ++col) {
            const uint32_t c = PatternPixel(r.x + col, r.y + r.height - 1 - row);
            unsigned char* p = &img[(size_t(row) * r.width + col) * 4];
            p[0] = (unsigned char)(c >> 24);
            p[1] = (unsigned char)(c >> 16);
            p[2] = (unsigned char)(c >> 8);
            p[3] = (unsigned char)c;
        }
    return img;
}

uint32_t At(const unsigned char* px, int width, int col, int row) {
    const unsigned char* p = px + (size_t(row) * width + col) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Checks a picture against the layer rectangle r: pixel (col, row) is layer (r.x + col,
// r.y + r.height - 1 - row), the pattern where has(X, Y), transparent elsewhere.
void ExpectPicture(const CZPImage& picture, ZP_RECT r, const std::function<bool(int, int)>& has) {
    ASSERT_EQ(picture.GetWidth(), r.width);
    ASSERT_EQ(picture.GetHeight(), r.height);
    ASSERT_NE(picture.GetData(), nullptr);
    int wrong = 0;
    for (int row = 0; row < r.height; ++row)
        for (int col = 0; col < r.width; ++col) {
            const int X = r.x + col, Y = r.y + r.height - 1 - row;
            const uint32_t want = has(X, Y) ? PatternPixel(X, Y) : 0u;
            const uint32_t got = At(picture.GetData(), r.width, col, row);
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "layer (" << X << ", " << Y << "): 0x" << std::hex << got << " instead of 0x" << want;
        }
    EXPECT_EQ(wrong, 0);
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

uint32_t Scaled(uint32_t c, int alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= uint32_t(((c >> shift) & 0xFF) * alpha / 255) << shift;
    return out;
}

class ImageLayerTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        target = std::make_unique<CDisplayTexture>(256, 256);
        target->ClearFBO(0, 0, 0, 0, nullptr);
    }
    void TearDown() override {
        target.reset();
        LayerTest::TearDown();
    }

    std::unique_ptr<CImageLayer> MakeLayer(int layerID, ZP_RECT limit, int offsetX = 0, int offsetY = 0,
                                           int stroke = -1) {
        qv_layer_info row = Row(layerID, IMAGE_LAYER, offsetX, offsetY);
        row.nLeft = limit.x;
        row.nTop = limit.y;
        row.nWidth = limit.width;
        row.nHeight = limit.height;
        return std::make_unique<CImageLayer>(&row, kView, db.get(), &CallbackRecorder::Callback, &recorder, stroke);
    }

    // Every pixel of a 256 x 256 image (bottom row first) at canvas (x, y).
    static uint32_t CanvasPixel(const std::vector<unsigned char>& px, int x, int y) {
        return At(px.data(), 256, x, 255 - y);
    }

    static constexpr ZP_RECT kView{0, 0, 256, 256};
    std::unique_ptr<CDisplayTexture> target;
};

constexpr ZP_RECT ImageLayerTest::kView;

TEST_F(ImageLayerTest, PictureIsRebuiltFromStoredCellsAndDrawnWhole) {
    // Cells (0, 0), (1, 0) and (0, 1) are stored; (1, 1) is not, and (2, 0) lies outside the limit.
    for (auto c : {std::pair<int, int>{0, 0}, {1, 0}, {0, 1}, {2, 0}})
        StoreCell(5, 1, c.first, c.second, PatternCell(c.first, c.second));
    const ZP_RECT limit{10, 40, 100, 50};
    auto has = [](int X, int Y) { return !(X >= 64 && Y >= 64); };

    auto layer = MakeLayer(5, limit, 3, 7);
    ExpectPicture(layer->GetPicture(), limit, has);
    const ZP_RECT bound = layer->GetBoundRect();
    EXPECT_EQ(bound.x, 13);
    EXPECT_EQ(bound.y, 47);
    EXPECT_EQ(bound.width, 100);
    EXPECT_EQ(bound.height, 50);

    layer->SetViewPos(kView);
    EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_NEED_REFRESH);
    layer->StartRefresh(true);
    EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_REFRESHING);
    EXPECT_EQ(layer->UpdateInfoToTexture(target.get(), true), LAYER_STATUS_JUST_FINISHED);
    EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_IDLE);
    EXPECT_EQ(layer->UpdateInfoToTexture(target.get(), true), -1);

    // The target shows the picture at the limit rectangle moved by the offset, nothing else;
    // at 256 x 256 pixels the thumbnail shows the same.
    std::vector<unsigned char> shown(256 * 256 * 4), thumb(256 * 256 * 4);
    target->GetPixelData(shown.data(), nullptr);
    layer->GetThumbBuffer(thumb.data());
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int X = x - 3, Y = y - 7;
            const bool inside = X >= limit.x && X < limit.x + limit.width && Y >= limit.y && Y < limit.y + limit.height;
            const uint32_t want = inside && has(X, Y) ? PatternPixel(X, Y) : 0u;
            if ((CanvasPixel(shown, x, y) != want || CanvasPixel(thumb, x, y) != want) && ++wrong <= 5)
                ADD_FAILURE() << "canvas (" << x << ", " << y << "): target 0x" << std::hex << CanvasPixel(shown, x, y)
                              << ", thumbnail 0x" << CanvasPixel(thumb, x, y) << ", expected 0x" << want;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(recorder.Snapshot().empty());  // no refresh thread reported anything
}

TEST_F(ImageLayerTest, OpacityAndVisibilityApplyToTargetAndThumbnail) {
    StoreCell(6, 1, 0, 0, PatternCell(0, 0));
    const ZP_RECT limit{0, 0, 64, 64};
    struct Case {
        bool visible;
        int alpha;
    };
    for (const Case& c : {Case{true, 255}, Case{false, 255}, Case{true, 128}, Case{false, 60}}) {
        SCOPED_TRACE(::testing::Message() << "visible " << c.visible << ", alpha " << c.alpha);
        target->ClearFBO(0, 0, 0, 0, nullptr);
        auto layer = MakeLayer(6, limit);
        layer->SetVisible(c.visible);
        layer->SetAlpha(c.alpha, false);
        layer->SetViewPos(kView);
        layer->StartRefresh(true);
        layer->WaitForRefreshed(target.get());
        EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_IDLE);

        std::vector<unsigned char> shown(256 * 256 * 4), thumb(256 * 256 * 4);
        target->GetPixelData(shown.data(), nullptr);
        layer->GetThumbBuffer(thumb.data());
        for (auto p : {std::pair<int, int>{0, 0}, {20, 50}, {63, 63}}) {
            const uint32_t full = PatternPixel(p.first, p.second);
            const uint32_t want = c.visible ? Scaled(full, c.alpha) : 0u;
            EXPECT_TRUE(Near(CanvasPixel(shown, p.first, p.second), want, 2))
                << std::hex << CanvasPixel(shown, p.first, p.second) << " vs " << want;
            EXPECT_TRUE(Near(CanvasPixel(thumb, p.first, p.second), Scaled(full, c.alpha), 2))
                << std::hex << CanvasPixel(thumb, p.first, p.second);
        }
        EXPECT_EQ(CanvasPixel(shown, 64, 64), 0u);
    }
}

TEST_F(ImageLayerTest, ImportTakesThePictureAndGrowsTheLimitToTheStoredCells) {
    struct Case {
        ZP_RECT place;
        bool grows;
        ZP_RECT grown;
    };
    const Case cases[] = {
        {{10, 10, 300, 200}, true, {0, 0, 320, 256}},
        {{64, 64, 128, 128}, false, {64, 64, 128, 128}},
        {{-70, 5, 20, 60}, true, {-128, 0, 128, 128}},
    };
    int layerID = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(layerID);
        auto layer = MakeLayer(layerID, c.place);
        // Nothing stored yet: a transparent picture of the limit rectangle.
        ExpectPicture(layer->GetPicture(), c.place, [](int, int) { return false; });
        std::vector<unsigned char> img = PatternImage(c.place);
        layer->BeginOneStroke(1);
        ASSERT_EQ(
            layer->ImportImageData(target.get(), img.data(), c.place.width, c.place.height, c.place.x, c.place.y, 1),
            0);
        ExpectPicture(layer->GetPicture(), c.place, [](int, int) { return true; });
        const unsigned char* imported = layer->GetPicture().GetData();
        EXPECT_EQ(layer->EndOneStroke(), 1);

        // Every cell the image touches has a new version under the stroke.
        int cx0 = int(std::floor(c.place.x / 64.0)), cx1 = int(std::ceil((c.place.x + c.place.width) / 64.0)) - 1;
        int cy0 = int(std::floor(c.place.y / 64.0)), cy1 = int(std::ceil((c.place.y + c.place.height) / 64.0)) - 1;
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) EXPECT_FALSE(StoredCell(1, cx, cy, layerID).empty()) << cx << "," << cy;

        ZP_RECT grown{0, 0, 0, 0};
        ASSERT_EQ(layer->bNeedRefreshLimited(grown), c.grows);
        EXPECT_EQ(grown.x, c.grown.x);
        EXPECT_EQ(grown.y, c.grown.y);
        EXPECT_EQ(grown.width, c.grown.width);
        EXPECT_EQ(grown.height, c.grown.height);
        if (c.grows) layer->SetLayerLimited(grown);
        EXPECT_EQ(layer->RefreshDataToTexture(), 0);
        const ZP_RECT limit = layer->GetLayerLimited();
        const ZP_RECT place = c.place;
        ExpectPicture(layer->GetPicture(), limit, [place](int X, int Y) {
            return X >= place.x && X < place.x + place.width && Y >= place.y && Y < place.y + place.height;
        });
        if (!c.grows) {
            EXPECT_EQ(layer->GetPicture().GetData(), imported);  // uploaded again, not rebuilt
        }
        ++layerID;
    }
}

TEST_F(ImageLayerTest, CellsDrawnDuringAStrokeGoIntoThePicture) {
    const ZP_RECT limit{32, 0, 64, 64};  // the right half of cell 0 and the left half of cell 1
    StoreCell(20, 1, 0, 0, SolidCell(0x102030FF));
    auto layer = MakeLayer(20, limit);
    std::vector<unsigned char> cell = PatternCell(1, 0);
    layer->UpdateCell(nullptr, 1, 0, cell.data(), false);
    std::vector<unsigned char> outside = PatternCell(3, 0);
    layer->UpdateCell(nullptr, 3, 0, outside.data(), false);  // beyond the limit: ignored

    const CZPImage& picture = layer->GetPicture();
    ASSERT_EQ(picture.GetWidth(), 64);
    for (int row = 0; row < 64; ++row)
        for (int col = 0; col < 64; ++col) {
            const int X = 32 + col, Y = 63 - row;
            const uint32_t want = X < 64 ? 0x102030FFu : PatternPixel(X, Y);
            ASSERT_EQ(At(picture.GetData(), 64, col, row), want) << X << "," << Y;
        }

    // The upload at the end of the stroke makes the refresh show it.
    EXPECT_EQ(layer->RefreshDataToTexture(), 0);
    layer->SetViewPos(kView);
    layer->StartRefresh(true);
    layer->UpdateInfoToTexture(target.get(), true);
    EXPECT_EQ(TargetPixel(target.get(), 40, 10), 0x102030FFu);
    EXPECT_EQ(TargetPixel(target.get(), 70, 10), PatternPixel(70, 10));

    // Clearing the layer zeroes its stored cell (0, 0) in the picture; the next refresh shows
    // that without waiting for the end of a stroke.
    ASSERT_EQ(layer->Clear(nullptr, 2), 0);
    target->ClearFBO(0, 0, 0, 0, nullptr);
    layer->StartRefresh(true);
    layer->UpdateInfoToTexture(target.get(), true);
    EXPECT_EQ(TargetPixel(target.get(), 40, 10), 0u);
    EXPECT_EQ(TargetPixel(target.get(), 70, 10), PatternPixel(70, 10));
}

TEST_F(ImageLayerTest, UndoAndRedoRebuildThePictureAtTheirHistoryPoint) {
    const ZP_RECT limit{0, 0, 128, 64};
    StoreCell(30, 1, 0, 0, SolidCell(0xFF0000FF));
    StoreCell(30, 2, 0, 0, PatternCell(0, 0));
    StoreCell(30, 2, 1, 0, PatternCell(1, 0));  // exists only from stroke 2 on
    auto layer = MakeLayer(30, limit);
    ExpectPicture(layer->GetPicture(), limit, [](int, int) { return true; });

    layer->UndoOneStroke(target.get(), 1);
    const CZPImage& picture = layer->GetPicture();
    ASSERT_EQ(picture.GetWidth(), 128);
    EXPECT_EQ(At(picture.GetData(), 128, 10, 10), 0xFF0000FFu);
    EXPECT_EQ(At(picture.GetData(), 128, 100, 10), 0u);  // cell (1, 0) did not exist yet

    layer->RedoOneStroke(target.get(), 2);
    ExpectPicture(layer->GetPicture(), limit, [](int, int) { return true; });
}

TEST_F(ImageLayerTest, TransformRebuildsThePictureOverTheTransformedLimit) {
    const ZP_RECT limit{0, 0, 64, 64};
    StoreCell(40, 1, 0, 0, PatternCell(0, 0));
    auto layer = MakeLayer(40, limit);
    layer->BeginOneStroke(2);
    QVAffineTransform t = QVAffineTransformMake(1, 0, 0, 1, 64, 0);
    ASSERT_EQ(layer->ApplyTransform(target.get(), t, 2), 0);
    layer->EndOneStroke();

    // The limit rectangle (0, 0, 64, 64) moved by 64 has the bound (63, 0, 65, 64); the old cell
    // now lies in cell (1, 0), and layer column 63 is empty.
    const CZPImage& picture = layer->GetPicture();
    ASSERT_EQ(picture.GetWidth(), 65);
    ASSERT_EQ(picture.GetHeight(), 64);
    for (int row = 0; row < 64; ++row) {
        ASSERT_EQ(At(picture.GetData(), 65, 0, row), 0u);
        for (int col = 1; col < 65; ++col)
            ASSERT_EQ(At(picture.GetData(), 65, col, row), PatternPixel(col - 1, 63 - row)) << col << "," << row;
    }
    // A flat transform is refused and leaves the picture alone.
    QVAffineTransform flat = QVAffineTransformMake(0, 0, 0, 0, 0, 0);
    EXPECT_NE(layer->ApplyTransform(target.get(), flat, 3), 0);
    EXPECT_EQ(layer->GetPicture().GetWidth(), 65);
}

// A moved layer keeps its offset through a transform: the cells are written shifted back by it
// (the transform followed by minus the offset) and the offset is set again, as the canvas does.
// The picture must then cover the transformed limit of where the layer is shown, and undo and
// redo must bring back the exact pictures.
TEST_F(ImageLayerTest, TransformOfAMovedLayerFollowsItsOffsetThroughUndoAndRedo) {
    const ZP_RECT limit{0, 0, 128, 64};
    StoreCell(45, 1, 0, 0, PatternCell(0, 0));
    StoreCell(45, 1, 1, 0, PatternCell(1, 0));
    const int ox = 32, oy = 16;
    auto layer = MakeLayer(45, limit, ox, oy);
    const std::vector<unsigned char> before(layer->GetPicture().GetData(),
                                            layer->GetPicture().GetData() + 128 * 64 * 4);

    // A quarter turn about canvas (96, 48), applied with the offset kept.
    QVAffineTransform applied = QVAffineTransformMake(0, 1, -1, 0, 96 + 48, 48 - 96);
    applied.tx -= float(ox);
    applied.ty -= float(oy);
    ZP_RECT shown{limit.x + ox, limit.y + oy, limit.width, limit.height};
    ZP_RECT expectedRect{};
    layer->GetTransformedRect(shown, expectedRect, applied);
    const QVAffineTransform back = QVAffineTransformInvert(QVAffineTransformTranslate(applied, float(ox), float(oy)));

    layer->BeginOneStroke(2);
    ASSERT_EQ(layer->ApplyTransform(target.get(), applied, 2), 0);
    layer->MoveOffsetPos(ox, oy);
    layer->EndOneStroke();

    auto expectTransformed = [&] {
        const CZPImage& picture = layer->GetPicture();
        ASSERT_EQ(picture.GetWidth(), expectedRect.width);
        ASSERT_EQ(picture.GetHeight(), expectedRect.height);
        int wrong = 0;
        for (int row = 0; row < expectedRect.height; ++row)
            for (int col = 0; col < expectedRect.width; ++col) {
                const int X = expectedRect.x + col, Y = expectedRect.y + expectedRect.height - 1 - row;
                const qvpoint p = QVPointApplyAffineTransform(QVPointMake(float(X), float(Y)), back);
                const int sx = int(std::floor(p.x)), sy = int(std::floor(p.y));
                const bool has = sx >= 0 && sx < 128 && sy >= 0 && sy < 64;
                const uint32_t want = has ? PatternPixel(sx, sy) : 0u;
                if (At(picture.GetData(), picture.GetWidth(), col, row) != want && ++wrong <= 5)
                    ADD_FAILURE() << "layer (" << X << ", " << Y << ")";
            }
        EXPECT_EQ(wrong, 0);
    };
    auto expectOffset = [&] {
        int x = 0, y = 0;
        layer->GetOffsetPos(x, y);
        EXPECT_EQ(x, ox);
        EXPECT_EQ(y, oy);
    };
    expectTransformed();
    expectOffset();

    ASSERT_EQ(layer->UndoOneStroke(target.get(), 1), 0);
    const CZPImage& undone = layer->GetPicture();
    ASSERT_EQ(undone.GetWidth(), 128);
    ASSERT_EQ(undone.GetHeight(), 64);
    EXPECT_EQ(std::vector<unsigned char>(undone.GetData(), undone.GetData() + 128 * 64 * 4), before);
    expectOffset();

    ASSERT_EQ(layer->RedoOneStroke(target.get(), 2), 0);
    // Redo rebuilds over the limit rectangle, which the canvas has set to the transformed one.
    layer->SetLayerLimited(expectedRect);
    layer->RefreshDataToTexture();
    expectTransformed();
    expectOffset();
}

TEST_F(ImageLayerTest, PictureHoldsOnlySizesItCanHold) {
    CZPImage empty;
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetTexture(), nullptr);
    EXPECT_EQ(empty.UpdateDataToTexture(), -1);

    CZPImage picture;
    ASSERT_EQ(picture.Init(3, 2, nullptr), 0);
    ASSERT_NE(picture.GetTexture(), nullptr);
    EXPECT_EQ(picture.GetTexture()->GetWidth(), 3);
    for (int i = 0; i < 3 * 2 * 4; ++i) ASSERT_EQ(picture.GetData()[i], 0);
    EXPECT_EQ(picture.UpdateDataToTexture(), 0);

    for (auto size : {std::pair<int, int>{0, 5}, {5, 0}, {-3, 4}, {100000, 2}, {20000, 20000}, {1 << 30, 1 << 30}}) {
        CZPImage bad(4, 4, nullptr);
        EXPECT_EQ(bad.Init(size.first, size.second, nullptr), -1) << size.first << " x " << size.second;
        EXPECT_EQ(bad.GetWidth(), 0);
        EXPECT_EQ(bad.GetData(), nullptr);
        EXPECT_EQ(bad.GetTexture(), nullptr);
    }

    std::vector<unsigned char> px = PatternImage(ZP_RECT{0, 0, 5, 4});
    CZPImage source(5, 4, px.data());
    CZPImage copy(source);
    ASSERT_EQ(copy.GetWidth(), 5);
    EXPECT_NE(copy.GetData(), source.GetData());
    EXPECT_EQ(std::memcmp(copy.GetData(), px.data(), px.size()), 0);
    EXPECT_NE(copy.GetTexture(), source.GetTexture());

    const unsigned char* data = source.GetData();
    source.TransferTo(picture);
    EXPECT_EQ(picture.GetData(), data);
    EXPECT_EQ(picture.GetWidth(), 5);
    EXPECT_EQ(source.GetData(), nullptr);
    EXPECT_EQ(source.GetWidth(), 0);
    EXPECT_EQ(source.GetTexture(), nullptr);
}

}  // namespace
