// What render targets note about their writes (where they may hold something, what changed for
// those watching them), the box-limited clear and blend built on it, and compositions kept up to
// date box by box: box by box must give exactly the pixels of doing everything.
#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/CellBatch.h"
#include "kestrum/kestrum_gl/ComposedTarget.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"

#include "DisplayFixture.h"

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
    QVPixelBox changes;
    target.Watch(&changes);

    // A clear to transparent changes what was there: everything the first time, nothing after.
    target.ClearFBO(0, 0, 0, 0, nullptr);
    EXPECT_TRUE(target.Content().Empty());
    EXPECT_TRUE(Same(changes, QVPixelBox::Whole(48, 32)));
    changes = QVPixelBox{};
    target.ClearFBO(0, 0, 0, 0, nullptr);
    EXPECT_TRUE(changes.Empty());

    // A draw changes its box (with a pixel to spare), and the target holds nothing beyond it.
    std::vector<unsigned char> red = Block(4, 4, 200, 0, 0, 200);
    CTexture2D block(red.data(), 4, 4);
    target.UpdateTextureToFBOInRect(&block, 10, 6, 4, 4, 1, 1, true);  // y from the top
    const QVPixelBox drawn{9, 32 - 6 - 4 - 1, 15, 32 - 6 + 1};
    EXPECT_TRUE(Same(changes, drawn));
    EXPECT_TRUE(Same(target.Content(), drawn));
    EXPECT_TRUE(TransparentOutside(target, target.Content()));

    // A cell written straight into the texture counts as well.
    changes = QVPixelBox{};
    CCellBatch batch;
    std::vector<unsigned char> cell = Block(64, 64, 0, 90, 0, 90);
    CDisplayTexture wide(128, 64);
    wide.ClearFBO(0, 0, 0, 0, nullptr);
    QVPixelBox wideChanges;
    wide.Watch(&wideChanges);
    batch.Add(cell.data(), QVRectMake(64, 0, 64, 64));
    batch.Flush(&wide, false);
    EXPECT_TRUE(wide.Content().Covers(QVPixelBox{64, 0, 128, 64}));
    EXPECT_TRUE(wideChanges.Covers(QVPixelBox{64, 0, 128, 64}));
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

TEST_F(TargetAccountTest, ACompositionKeptBoxByBoxEqualsComposingEverything) {
    const int W = 64, H = 48;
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
    const QVPixelBox pending = composed.Pending(sources);
    EXPECT_FALSE(pending.Empty());
    EXPECT_LT(pending.Area(), (long long)W * H);
    composed.Compose(sources);
    EXPECT_EQ(Pixels(kept), composeWhole());
    EXPECT_TRUE(composed.Pending(sources).Empty());
    // Another list composes everything.
    composed.Compose({{&a, nullptr}, {&c, nullptr}});
    whole.ClearFBO(0, 0, 0, 0, nullptr);
    for (CDisplayTexture* t : {&a, &c}) whole.UpdateTextureToFBOInRect(t, 0, 0, W, H, 1, 1, true, nullptr);
    EXPECT_EQ(Pixels(kept), Pixels(whole));
}

}  // namespace
