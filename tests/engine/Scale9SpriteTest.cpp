// The nine-slice sprite: how a region is cut, how the pieces stretch and are drawn, rebuilds
// after inset and frame changes, colour carried over, and images that cannot be loaded.
#include <gtest/gtest.h>

#include "CCScale9Sprite.h"
#include "ControlTestSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::ControlTest;

namespace {

typedef CCScale9Sprite S9;

// 30 x 30: each 10 x 10 cell of the 3 x 3 grid in its own opaque colour, numbered row by row
// from the top left.
const uint32_t kCellColours[9] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFF00FF, 0xFF00FFFF,
                                  0x00FFFFFF, 0x808080FF, 0xFFFFFFFF, 0x800000FF};

class Scale9SpriteTest : public ControlTest {
protected:
    std::string gridImage() {
        return imageFile("grid.png", 30, 30, [](int x, int y) { return kCellColours[(y / 10) * 3 + x / 10]; });
    }
    static CCSize size(CCNode* n) { return n->getContentSize(); }
};

}  // namespace

TEST_F(Scale9SpriteTest, AWholeImageIsCutInThirdsAndStretchesAroundUnscaledCorners) {
    S9* s = S9::create(gridImage().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->getContentSize().equals(CCSizeMake(30, 30)));
    EXPECT_TRUE(s->getOriginalSize().equals(CCSizeMake(30, 30)));
    EXPECT_TRUE(s->getAnchorPoint().equals(ccp(0.5f, 0.5f)));
    EXPECT_TRUE(size(s->getPiece(S9::kPieceTopLeft)).equals(CCSizeMake(10, 10)));

    s->setContentSize(CCSizeMake(100, 40));
    s->setAnchorPoint(ccp(0, 0));
    s->setPosition(ccp(10, 20));
    scene->addChild(s);
    unsigned int drawsBefore = g_uNumberOfDraws;
    draw();
    EXPECT_EQ(g_uNumberOfDraws - drawsBefore, 1u);  // one batch

    EXPECT_FLOAT_EQ(s->getPiece(S9::kPieceCentre)->getScaleX(), 8);
    EXPECT_FLOAT_EQ(s->getPiece(S9::kPieceCentre)->getScaleY(), 2);
    EXPECT_FLOAT_EQ(s->getPiece(S9::kPieceTopRight)->getScaleX(), 1);
    EXPECT_TRUE(s->getPiece(S9::kPieceTopRight)->getPosition().equals(ccp(90, 30)));
    EXPECT_TRUE(s->getPiece(S9::kPieceBottomRight)->getPosition().equals(ccp(90, 0)));

    // the pixels: corners keep their colour and size, edges and centre stretch
    struct Probe {
        int x, y, cell;
    };
    const Probe probes[] = {
        {11, 21, 6},  {19, 29, 6},   // bottom left corner (10 x 10)
        {11, 59, 0},  {108, 59, 2},  // top corners
        {108, 21, 8},                // bottom right
        {60, 25, 7},  {60, 55, 1},   // bottom and top edges stretched across
        {15, 40, 3},  {105, 40, 5},  // left and right edges stretched up
        {30, 40, 4},  {90, 40, 4},   // centre from end to end (away from the filtered seams)
    };
    for (const Probe& p : probes) {
        EXPECT_PIXEL_NEAR(pixel(p.x, p.y), kCellColours[p.cell]) << p.x << "," << p.y;
    }
    EXPECT_EQ(pixel(9, 30), 0u);
    EXPECT_EQ(pixel(110, 30), 0u);
}

TEST_F(Scale9SpriteTest, CapInsetsCutTheRegionWhereTheySay) {
    S9* s = S9::create(gridImage().c_str(), CCRectZero, CCRectMake(5, 5, 20, 20));
    EXPECT_TRUE(size(s->getPiece(S9::kPieceTopLeft)).equals(CCSizeMake(5, 5)));
    EXPECT_TRUE(size(s->getPiece(S9::kPieceBottomRight)).equals(CCSizeMake(5, 5)));
    EXPECT_TRUE(size(s->getPiece(S9::kPieceCentre)).equals(CCSizeMake(20, 20)));
    EXPECT_TRUE(s->getPiece(S9::kPieceRight)->getTextureRect().equals(CCRectMake(25, 5, 5, 20)));
    EXPECT_TRUE(s->getCapInsets().equals(CCRectMake(5, 5, 20, 20)));

    // a region of the image: pieces are offset by its origin
    S9* part = S9::create(gridImage().c_str(), CCRectMake(10, 0, 20, 30), CCRectMake(2, 3, 4, 5));
    EXPECT_TRUE(part->getPiece(S9::kPieceTopLeft)->getTextureRect().equals(CCRectMake(10, 0, 2, 3)));
    EXPECT_TRUE(part->getPiece(S9::kPieceBottomRight)->getTextureRect().equals(CCRectMake(16, 8, 14, 22)));

    // the per-side form
    part->setInsetLeft(4);
    part->setInsetRight(6);
    EXPECT_TRUE(part->getCapInsets().equals(CCRectMake(4, 0, 10, 30)));
}

TEST_F(Scale9SpriteTest, ARotatedFrameTurnsEachRegionAQuarterTurn) {
    CCTexture2D* tex = solidTexture(64, 64, 0xFFFFFFFFu);
    CCSpriteFrame* frame =
        CCSpriteFrame::createWithTexture(tex, CCRectMake(4, 8, 30, 20), true, CCPointZero, CCSizeMake(30, 20));
    S9* s = S9::createWithSpriteFrame(frame, CCRectMake(3, 2, 24, 16));
    ASSERT_NE(s, nullptr);
    // region (x, y, w, h) -> texture origin (4 + 20 - y - h, 8 + x)
    EXPECT_TRUE(s->getPiece(S9::kPieceTopLeft)->getTextureRect().equals(CCRectMake(22, 8, 3, 2)));
    EXPECT_TRUE(s->getPiece(S9::kPieceCentre)->getTextureRect().equals(CCRectMake(6, 11, 24, 16)));
    EXPECT_TRUE(s->getPiece(S9::kPieceCentre)->isTextureRectRotated());
    EXPECT_TRUE(s->getContentSize().equals(CCSizeMake(30, 20)));
}

TEST_F(Scale9SpriteTest, ARebuildReplacesEveryChildAndKeepsSizeAndColour) {
    S9* s = S9::create(gridImage().c_str());
    s->addChild(CCNode::create());
    s->setPreferredSize(CCSizeMake(80, 50));
    s->setColor(ccc3(10, 20, 30));
    s->setOpacity(100);

    s->setCapInsets(CCRectMake(2, 2, 26, 26));
    EXPECT_EQ(s->getChildrenCount(), 1u);  // only the batch node
    EXPECT_EQ(s->getChildren()->objectAtIndex(0), s->getBatchNode());
    EXPECT_EQ(s->getBatchNode()->getChildrenCount(), 9u);
    EXPECT_TRUE(s->getContentSize().equals(CCSizeMake(80, 50)));
    EXPECT_TRUE(s->getPiece(S9::kPieceTop)->getColor().r == 10 && s->getPiece(S9::kPieceTop)->getColor().b == 30);
    EXPECT_EQ(s->getPiece(S9::kPieceBottomLeft)->getOpacity(), 100);

    // a new frame brings its own size and the default insets
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(solidTexture(12, 6, 0xFFFFFFFFu), CCRectMake(0, 0, 12, 6));
    s->setInsetTop(1);
    s->setSpriteFrame(frame);
    EXPECT_TRUE(s->getContentSize().equals(CCSizeMake(12, 6)));
    EXPECT_EQ(s->getInsetTop(), 0);
    EXPECT_TRUE(size(s->getPiece(S9::kPieceTopLeft)).equals(CCSizeMake(4, 2)));
}

TEST_F(Scale9SpriteTest, ASizeBelowTheCornersMirrorsTheMiddle) {
    S9* s = S9::create(gridImage().c_str());
    s->setContentSize(CCSizeMake(10, 30));
    scene->addChild(s);
    draw();
    EXPECT_FLOAT_EQ(s->getPiece(S9::kPieceCentre)->getScaleX(), -1);
}

TEST_F(Scale9SpriteTest, EmptyAndUnloadableSpritesDrawNothing) {
    S9* empty = S9::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getAnchorPoint().equals(CCPointZero));
    EXPECT_EQ(empty->getBatchNode(), nullptr);

    S9* missing = S9::create(files.file("no-such.png").c_str());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getBatchNode(), nullptr);
    missing->setCapInsets(CCRectMake(1, 1, 1, 1));
    missing->setContentSize(CCSizeMake(40, 40));
    scene->addChild(empty);
    scene->addChild(missing);
    unsigned int drawsBefore = g_uNumberOfDraws;
    draw();
    EXPECT_EQ(g_uNumberOfDraws, drawsBefore);

    EXPECT_EQ(S9::createWithSpriteFrameName("no such frame"), nullptr);
}

TEST_F(Scale9SpriteTest, AResizableCopyHasABatchNodeOfItsOwn) {
    S9* s = S9::create(gridImage().c_str());
    S9* copy = s->resizableSpriteWithCapInsets(CCRectMake(1, 1, 28, 28));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getBatchNode(), s->getBatchNode());
    EXPECT_EQ(copy->getBatchNode()->getTexture(), s->getBatchNode()->getTexture());
    EXPECT_EQ(s->getBatchNode()->getChildrenCount(), 9u);
    EXPECT_TRUE(size(copy->getPiece(S9::kPieceTopLeft)).equals(CCSizeMake(1, 1)));
}
