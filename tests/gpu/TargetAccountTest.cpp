// What render targets note about their writes (where they may hold something, what changed for
// those watching them, as regions of tiles), the box-limited clear and blends built on it, and
// compositions kept up to date region by region: that must give exactly the pixels of doing
// everything.
#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/CellBatch.h"
#include "kestrum/kestrum_gl/ComposedTarget.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"

#include "DisplayFixture.h"

#include <string>
#include <vector>

using pelorin_test::DisplayTest;

namespace {

std::vector<unsigned char> Pixels(CDisplayTexture& t) {
    std::vector<unsigned char> out(size_t(t.GetWidth()) * t.GetHeight() * 4);
    t.GetPixelData(out.data(), nullptr);
    return out;
}

// Whether every pixel outside box (y up) is transparent.
bool TransparentOutside(CDisplayTexture& t, const QVPixelBox& box) {
    const std::vector<unsigned char> px = Pixels(t);
    for (int y = 0; y < t.GetHeight(); ++y)
        for (int x = 0; x < t.GetWidth(); ++x) {
            const bool inside = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
            const unsigned char* p = &px[(size_t(y) * t.GetWidth() + x) * 4];
            if (!inside && (p[0] | p[1] | p[2] | p[3])) return false;
        }
    return true;
}

bool Same(const QVPixelBox& a, const QVPixelBox& b) {
    return (a.Empty() && b.Empty()) || (a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1);
}

// A premultiplied colour block (RGBA bytes of a w x h image).
std::vector<unsigned char> Block(int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    std::vector<unsigned char> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, a});
    return px;
}

class TargetAccountTest : public DisplayTest {};

TEST_F(TargetAccountTest, TargetsKnowWhereTheyHoldSomethingAndTellWatchersWhatChanged) {
    CDisplayTexture target(48, 32);
    EXPECT_TRUE(Same(target.Content(), QVPixelBox::Whole(48, 32)));  // nothing known yet
    QVPixelRegion changes;
    target.Watch(&changes);

    // A clear to transparent changes what was there: everything the first time, nothing after.
    target.ClearFBO(0, 0, 0, 0, nullptr);
    EXPECT_TRUE(target.Content().Empty());
    EXPECT_TRUE(Same(changes.Bounds(), QVPixelBox::Whole(48, 32)));
    changes.Clear();
    target.ClearFBO(0, 0, 0, 0, nullptr);
    EXPECT_TRUE(changes.Empty());

    // A draw on whole pixels changes exactly its box, and the target holds nothing beyond it.
    std::vector<unsigned char> red = Block(4, 4, 200, 0, 0, 200);
    CTexture2D block(red.data(), 4, 4);
    target.UpdateTextureToFBOInRect(&block, 10, 6, 4, 4, 1, 1, true);  // y from the top
    const QVPixelBox drawn{10, 32 - 6 - 4, 14, 32 - 6};
    EXPECT_TRUE(Same(changes.Bounds(), drawn));
    EXPECT_TRUE(Same(target.Content(), drawn));
    EXPECT_TRUE(TransparentOutside(target, target.Content()));
    // One between pixels changes its box with a pixel to spare.
    changes.Clear();
    target.UpdateTextureToFBOInRect(&block, 30.5f, 6.25f, 4, 4, 1, 1, true);
    const QVPixelBox between{29, 32 - 6 - 4 - 2, 36, 32 - 6 + 1};
    EXPECT_TRUE(Same(changes.Bounds(), between));
    EXPECT_TRUE(TransparentOutside(target, target.Content()));

    // A cell written straight into the texture counts as well.
    changes.Clear();
    CCellBatch batch;
    std::vector<unsigned char> cell = Block(64, 64, 0, 90, 0, 90);
    CDisplayTexture wide(128, 64);
    wide.ClearFBO(0, 0, 0, 0, nullptr);
    QVPixelRegion wideChanges;
    wide.Watch(&wideChanges);
    batch.Add(cell.data(), QVRectMake(64, 0, 64, 64));
    batch.Flush(&wide, false);
    EXPECT_TRUE(wide.Content().Covers(QVPixelBox{64, 0, 128, 64}));
    EXPECT_TRUE(wideChanges.Bounds().Covers(QVPixelBox{64, 0, 128, 64}));
    EXPECT_TRUE(TransparentOutside(wide, wide.Content()));
    wide.Unwatch(&wideChanges);

    // Clearing the content leaves the pixels of a whole clear, and an unwatched box rests.
    target.Unwatch(&changes);
    target.ClearContent();
    EXPECT_TRUE(target.Content().Empty());
    EXPECT_TRUE(TransparentOutside(target, QVPixelBox{}));
    target.UpdateTextureToFBOInRect(&block, 0, 0, 4, 4, 1, 1, true);
    EXPECT_TRUE(changes.Empty());

    // The hook before a change sees the pixels as they were.
    std::vector<unsigned char> before;
    target.SetBeforeChange([&] { before = Pixels(target); });
    const std::vector<unsigned char> was = Pixels(target);
    target.ClearFBO(10, 20, 30, 255, nullptr);
    EXPECT_EQ(before, was);
    target.SetBeforeChange(nullptr);
}

TEST_F(TargetAccountTest, BlendingABoxGivesThePixelsOfTheWholeBlendThereAndNothingElse) {
    CDisplayTexture source(32, 32), whole(32, 32), boxed(32, 32);
    source.ClearFBO(0, 0, 0, 0, nullptr);
    std::vector<unsigned char> px = Block(8, 8, 20, 100, 60, 140);
    CTexture2D block(px.data(), 8, 8);
    source.UpdateTextureToFBOInRect(&block, 5, 9, 8, 8, 1, 1, true);
    for (CDisplayTexture* t : {&whole, &boxed}) t->ClearFBO(90, 30, 10, 255, nullptr);
    whole.UpdateTextureToFBOInRect(&source, 0, 0, 32, 32, 1, 1, true, nullptr);
    boxed.BlendBox(&source, source.Content());
    EXPECT_EQ(Pixels(boxed), Pixels(whole));
    EXPECT_NE(Pixels(boxed), Pixels(source));
}

TEST(PixelRegion, KeepsTheTilesTouchedAsDisjointBoxes) {
    struct Case {
        const char* what;
        std::vector<QVPixelBox> added;
        long long area;                 // of the tiles
        std::vector<QVPixelBox> boxes;  // in a 300 x 200 target
    };
    const Case cases[] = {
        {"nothing", {}, 0, {}},
        {"one pixel", {{70, 5, 71, 6}}, 64 * 64, {{64, 0, 128, 64}}},
        {"a cell on the grid", {{64, 64, 128, 128}}, 64 * 64, {{64, 64, 128, 128}}},
        {"a box across four tiles", {{60, 60, 70, 70}}, 4 * 64 * 64, {{0, 0, 128, 128}}},
        {"two far cells", {{0, 0, 64, 64}, {192, 128, 256, 192}}, 2 * 64 * 64, {{0, 0, 64, 64}, {192, 128, 256, 192}}},
        {"an L joined where it can be",
         {{0, 0, 128, 64}, {0, 64, 64, 128}},
         3 * 64 * 64,
         {{0, 0, 128, 64}, {0, 64, 64, 128}}},
        {"cut to the target", {{256, 192, 320, 256}}, 64 * 64, {{256, 192, 300, 200}}},
        {"beyond the grid: its bounds", {{0, 0, 64, 64}, {4000, 10, 4200, 20}}, 4200LL * 64, {{0, 0, 300, 64}}},
    };
    for (const Case& c : cases) {
        QVPixelRegion region;
        for (const QVPixelBox& b : c.added) region.Add(b);
        EXPECT_EQ(region.Empty(), c.added.empty()) << c.what;
        EXPECT_EQ(region.Area(), c.area) << c.what;
        const std::vector<QVPixelBox> boxes = region.Boxes(300, 200);
        ASSERT_EQ(boxes.size(), c.boxes.size()) << c.what;
        for (size_t i = 0; i < boxes.size(); ++i) EXPECT_TRUE(Same(boxes[i], c.boxes[i])) << c.what << " box " << i;
        // Adding the region to an empty one gives the same.
        QVPixelRegion copy;
        copy.Add(region);
        EXPECT_EQ(copy.Area(), region.Area()) << c.what;
        EXPECT_TRUE(Same(copy.Bounds(), region.Bounds())) << c.what;
    }
}

TEST_F(TargetAccountTest, BlendingBoxesGivesThePixelsOfTheWholeBlendThereAndNothingElse) {
    // A display-sized target with a picture of every colour, and boxes on the cell grid and off.
    const int W = 2048, H = 2048;
    CDisplayTexture source(W, H), whole(W, H), boxed(W, H), replaced(W, H), cleared(W, H);
    std::vector<unsigned char> px(size_t(W) * H * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        const unsigned a = unsigned(i * 7 / 4 % 256);
        px[i] = (unsigned char)(a * ((i / 4) % 251) / 255);
        px[i + 1] = (unsigned char)(a * ((i / 4 / W) % 253) / 255);
        px[i + 2] = (unsigned char)(a * ((i / 28) % 256) / 255);
        px[i + 3] = (unsigned char)a;
    }
    CTexture2D picture(px.data(), W, H);
    source.ClearFBO(0, 0, 0, 0, nullptr);
    source.UpdateTextureToFBOInRect(&picture, 0, 0, W, H, 1, 1, false);
    const std::vector<QVPixelBox> boxes = {
        {0, 0, 64, 64}, {640, 1280, 768, 1344}, {1984, 1984, 2048, 2048}, {103, 5, 120, 9}};
    for (CDisplayTexture* t : {&whole, &boxed, &replaced}) t->ClearFBO(90, 30, 10, 255, nullptr);
    cleared.ClearFBO(0, 0, 0, 0, nullptr);
    whole.UpdateTextureToFBOInRect(&source, 0, 0, W, H, 1, 1, true, nullptr);
    cleared.UpdateTextureToFBOInRect(&source, 0, 0, W, H, 1, 1, true, nullptr);
    boxed.BlendBoxes(&source, boxes, false);
    replaced.BlendBoxes(&source, boxes, true);
    const std::vector<unsigned char> base = Pixels(boxed);
    std::vector<unsigned char> orange(size_t(W) * H * 4), over = Pixels(whole), fresh = Pixels(cleared);
    for (size_t i = 0; i < orange.size(); i += 4) {
        orange[i] = 90;
        orange[i + 1] = 30;
        orange[i + 2] = 10;
        orange[i + 3] = 255;
    }
    // Inside the boxes the whole blend's pixels (over the old ones, or over nothing), outside
    // the pixels that were there.
    std::vector<unsigned char> expectOver = orange, expectReplaced = orange;
    for (const QVPixelBox& b : boxes)
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    const size_t k = (size_t(y) * W + x) * 4 + ch;
                    expectOver[k] = over[k];
                    expectReplaced[k] = fresh[k];
                }
    auto firstDifference = [&](const std::vector<unsigned char>& got, const std::vector<unsigned char>& want) {
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != want[i])
                return std::to_string(i / 4 % W) + "," + std::to_string(i / 4 / W) + " ch " + std::to_string(i % 4) +
                       ": " + std::to_string(got[i]) + " != " + std::to_string(want[i]);
        return std::string("none");
    };
    EXPECT_TRUE(base == expectOver) << firstDifference(base, expectOver);
    const std::vector<unsigned char> rep = Pixels(replaced);
    EXPECT_TRUE(rep == expectReplaced) << firstDifference(rep, expectReplaced);
}

TEST_F(TargetAccountTest, ACompositionKeptBoxByBoxEqualsComposingEverything) {
    const int W = 256, H = 192;
    CDisplayTexture a(W, H), b(W, H), c(W, H), kept(W, H), whole(W, H);
    std::vector<unsigned char> p1 = Block(16, 16, 120, 20, 20, 160), p2 = Block(16, 16, 10, 80, 90, 90);
    CTexture2D t1(p1.data(), 16, 16), t2(p2.data(), 16, 16);
    a.ClearFBO(240, 240, 240, 255, nullptr);
    b.ClearFBO(0, 0, 0, 0, nullptr);
    c.ClearFBO(0, 0, 0, 0, nullptr);
    b.UpdateTextureToFBOInRect(&t1, 4, 4, 30, 20, 1, 1, true);
    c.UpdateTextureToFBOInRect(&t2, 20, 10, 30, 30, 1, 1, true);
    CComposedTarget composed(&kept, {&a, &b, &c});
    const std::vector<CComposedTarget::Source> sources = {{&a, nullptr}, {&b, nullptr}, {&c, nullptr}};
    auto composeWhole = [&] {
        whole.ClearFBO(0, 0, 0, 0, nullptr);
        for (CDisplayTexture* t : {&a, &b, &c}) whole.UpdateTextureToFBOInRect(t, 0, 0, W, H, 1, 1, true, nullptr);
        return Pixels(whole);
    };

    composed.Compose(sources);
    EXPECT_EQ(Pixels(kept), composeWhole());
    // Small changes in two sources: only their box is composed again.
    b.UpdateTextureToFBOInRect(&t2, 40, 30, 6, 6, 1, 1, false);
    c.ClearFBO(0, 0, 0, 0, nullptr);
    c.UpdateTextureToFBOInRect(&t1, 30, 5, 5, 5, 1, 1, true);
    const QVPixelRegion pending = composed.Pending(sources);
    EXPECT_FALSE(pending.Empty());
    EXPECT_LT(pending.Area(), (long long)W * H);
    composed.Compose(sources);
    EXPECT_EQ(Pixels(kept), composeWhole());
    EXPECT_TRUE(composed.Pending(sources).Empty());
    // Changes in far corners are composed as a region, not as the box around them.
    b.UpdateTextureToFBOInRect(&t1, 1, 1, 3, 3, 1, 1, true);
    c.UpdateTextureToFBOInRect(&t2, W - 4, H - 4, 3, 3, 1, 1, false);
    EXPECT_LT(composed.Pending(sources).Area(), composed.Pending(sources).Bounds().Area());
    composed.Compose(sources);
    EXPECT_EQ(Pixels(kept), composeWhole());
    // Another list composes everything.
    composed.Compose({{&a, nullptr}, {&c, nullptr}});
    whole.ClearFBO(0, 0, 0, 0, nullptr);
    for (CDisplayTexture* t : {&a, &c}) whole.UpdateTextureToFBOInRect(t, 0, 0, W, H, 1, 1, true, nullptr);
    EXPECT_EQ(Pixels(kept), Pixels(whole));
}

}  // namespace
