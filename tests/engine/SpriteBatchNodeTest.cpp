// Sprite batch nodes: the atlas order follows the tree's z order, growth, removal and hiding of
// batched sprites, refused children, and a whole batch drawn in one call with the same pixels as
// the sprites drawn one by one.
#include <gtest/gtest.h>

#include <string>

#include "RenderTestSupport.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// Builds small sprite trees under a batch node and checks two things: the order of the quads in
// the atlas, and the pixels and draw calls that come out. Sprites share one 2 x 2 texture and are
// told apart by letter tags, which order() joins into a string. Adding or reordering only changes
// the tree; the atlas is sorted at the next visit, so tests call visit() before they expect z
// order. The draw counter g_uNumberOfDraws is global and is set back to zero by tests that measure
// a second drawing.
class SpriteBatchNodeTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Four different texels, so that a flip, a rotation or a swapped corner shows in the
        // pixels.
        tex = texture(2, 2, [](unsigned int x, unsigned int y) {
            return y == 0 ? (x == 0 ? 0xFF0000FFu : 0x00FF00FFu) : (x == 0 ? 0x0000FFFFu : 0xFFFFFFFFu);
        });
    }

    // order() turns tags into characters, so a test that calls it gives its sprites letters; the
    // default -1 is for tests that only count or draw.
    CCSprite* sprite(int tag = -1) {
        CCSprite* s = CCSprite::createWithTexture(tex);
        s->setTag(tag);
        return s;
    }

    // The tags of the descendants in atlas order, checking that each one's atlas index is its
    // position.
    static std::string order(CCSpriteBatchNode* batch) {
        std::string out;
        CCArray* descendants = batch->getDescendants();
        for (unsigned int i = 0; i < descendants->count(); ++i) {
            CCSprite* s = static_cast<CCSprite*>(descendants->objectAtIndex(i));
            EXPECT_EQ(s->getAtlasIndex(), i) << "tag " << char(s->getTag());
            out += static_cast<char>(s->getTag());
        }
        // No quad may be left over from a removed sprite, nor may one be missing for a sprite that
        // joined.
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), descendants->count());
        return out;
    }

    CCTexture2D* tex = nullptr;
};

}  // namespace

TEST_F(SpriteBatchNodeTest, AtlasGrowsByAThirdWhenFull) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(tex, 0);
    // A requested capacity of 0 is replaced by a default of 29.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29u);
    for (int i = 0; i < 29; ++i) {
        batch->addChild(sprite());
    }
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29u);
    // The thirtieth sprite finds the atlas full. The new capacity is (29 + 1) * 4 / 3 = 40; a
    // third on top of 29 itself would give only 38.
    batch->addChild(sprite());
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 30u);
}

TEST_F(SpriteBatchNodeTest, AtlasOrderFollowsTheTreeAfterTheNextVisit) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(tex, 0);
    CCSprite* p = sprite('P');
    p->addChild(sprite('A'), -1);
    p->addChild(sprite('B'), 1);
    batch->addChild(sprite('X'));
    batch->addChild(p);
    batch->addChild(sprite('Y'));
    // Before the visit the quads stand in the order of joining: P brings A and B in behind it,
    // although A has z -1 and belongs below P.
    EXPECT_EQ(order(batch), "XPABY");

    batch->visit();
    EXPECT_EQ(order(batch), "XAPBY");

    // a child added below a batched sprite joins the batch in its place
    p->addChild(sprite('C'), -2);
    // Children with negative z come before their parent, lowest first: C (-2), A (-1), P, then B
    // (1).
    batch->visit();
    EXPECT_EQ(order(batch), "XCAPBY");
    // B moves from above its parent to the very bottom of P's group, but not past X, since z
    // counts only among the children of one parent.
    p->reorderChild(static_cast<CCNode*>(p->getChildByTag('B')), -3);
    batch->visit();
    EXPECT_EQ(order(batch), "XBCAPY");
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteTakesItsSubtreeOutAndLetsItDrawAlone) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(tex, 0);
    CCSprite* p = sprite('P');
    CCSprite* a = sprite('A');
    p->addChild(a, -1);
    p->addChild(sprite('B'), 1);
    batch->addChild(p);
    batch->addChild(sprite('Y'));
    batch->visit();

    // The batch's reference goes with the removal; this one keeps P, and through it A and B, alive
    // for the checks. The release at the end balances it.
    p->retain();
    batch->removeChild(p, true);
    EXPECT_EQ(order(batch), "Y");
    EXPECT_EQ(p->getBatchNode(), nullptr);
    EXPECT_EQ(p->getAtlasIndex(), CCSpriteIndexNotInitialized);
    EXPECT_EQ(a->getAtlasIndex(), CCSpriteIndexNotInitialized);
    EXPECT_EQ(a->getBatchNode(), nullptr);

    // self-drawn again: the sprite and its children each draw once
    g_uNumberOfDraws = 0;
    p->setPosition(ccp(32, 32));
    p->visit();
    // P, A and B make one draw each, as no batch collects them now.
    EXPECT_EQ(g_uNumberOfDraws, 3u);
    p->release();
}

TEST_F(SpriteBatchNodeTest, OnlySpritesJoinAndOnlyAsManyAsTheAtlasCanIndex) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(tex, 0);
    batch->addChild(CCNode::create());
    EXPECT_EQ(batch->getChildrenCount(), 0u);

    CCSprite* p = sprite('P');
    batch->addChild(p);
    p->addChild(CCNode::create());  // a batched sprite takes only sprites
    EXPECT_EQ(p->getChildrenCount(), 0u);

    // The batch already holds the quad of P, so max - 1 more just fill the index range and max
    // more would exceed it by one.
    EXPECT_TRUE(batch->canTakeQuads(kCCTextureAtlasMaxQuads - 1));
    EXPECT_FALSE(batch->canTakeQuads(kCCTextureAtlasMaxQuads));
    EXPECT_EQ(order(batch), "P");
}

TEST_F(SpriteBatchNodeTest, HiddenSpritesAndTheirChildrenCollapseAndMovesMarkChildrenOnce) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(tex, 0);
    CCSprite* p = sprite('P');
    CCSprite* a = sprite('A');
    p->addChild(a);
    batch->addChild(p);
    batch->visit();

    p->setPosition(ccp(10, 10));
    EXPECT_TRUE(a->isDirty());
    // Cleared by hand while P itself is still dirty: if the second move walked the children again,
    // the flag would come back.
    a->setDirty(false);
    p->setPosition(ccp(20, 20));  // already marked: the children are not walked again
    EXPECT_FALSE(a->isDirty());
    batch->visit();

    p->setVisible(false);
    batch->visit();
    ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    // Quads 0 and 1 belong to P and A. The atlas goes out in one call, so a hidden sprite is not
    // skipped but has its corners set to zero and covers no pixels.
    for (unsigned int i = 0; i < 2; ++i) {
        EXPECT_EQ(quads[i].tl.vertices.x, 0.0f);
        EXPECT_EQ(quads[i].br.vertices.y, 0.0f);
    }
    // A was never made invisible itself; it takes the state from its hidden parent.
    EXPECT_TRUE(a->shouldBeHidden());
}

TEST_F(SpriteBatchNodeTest, EmptyOrInvisibleBatchesDrawNothing) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(tex, 0);
    batch->visit();
    batch->addChild(sprite());
    batch->setVisible(false);
    batch->visit();
    EXPECT_EQ(g_uNumberOfDraws, 0u);
    EXPECT_EQ(pixel(0, 0), 0u);
}

TEST_F(SpriteBatchNodeTest, ABatchDrawsInOneCallWhatItsSpritesDrawOneByOne) {
    // the same four transformed sprites, alone and in a batch, in the same layer
    auto place = [this](CCNode* parent) {
        CCSprite* s[4];
        for (int i = 0; i < 4; ++i) {
            s[i] = sprite();
            s[i]->setScale(6);
            // A 2 x 2 sprite at scale 6 covers 12 x 12 points. Centres are at 14 and 46, so sprite
            // 0 spans 8 to 20 and the four do not touch.
            s[i]->setPosition(ccp(14 + (i % 2) * 32, 14 + (i / 2) * 32));
            parent->addChild(s[i]);
        }
        s[1]->setRotation(90);
        s[2]->setFlipX(true);
        s[3]->setColor(ccc3(255, 0, 0));
        s[3]->setOpacity(200);
        CCSprite* child = sprite();
        child->setPosition(ccp(2, 2));  // in its parent's space: scaled and rotated with it
        // A negative z puts the child under its parent, so the comparison covers drawing order as
        // well as transforms.
        s[1]->addChild(child, -1);
    };

    CCNode* alone = CCNode::create();
    place(alone);
    alone->visit();
    unsigned int aloneDraws = g_uNumberOfDraws;
    std::vector<uint8_t> expected = target->readAll();

    // Both the target and the counter start afresh, or the first drawing would hide pixels that
    // the batch leaves out and add its own calls to the count.
    clear();
    g_uNumberOfDraws = 0;
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(tex, 0);
    place(batch);
    batch->visit();
    // Four sprites and the one child.
    EXPECT_EQ(aloneDraws, 5u);
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    std::vector<uint8_t> drawn = target->readAll();

    ASSERT_EQ(drawn.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        // A colour byte may be off by 2 out of 255, which leaves room for rounding between the two
        // ways of drawing; a difference of 3 counts.
        if (std::abs(int(drawn[i]) - int(expected[i])) > 2) {
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0u);
    // Two blank pictures would also compare equal, so one known pixel shows that something was
    // drawn.
    EXPECT_PIXEL_NEAR(pixel(8, 18), 0xFF0000FFu);  // the first sprite's top-left quadrant
}
