// Sprites: quad geometry and texture coordinates of plain, flipped, rotated and trimmed regions,
// vertex colours, and the pixels a self-drawn sprite puts on the headless GL context for its
// position, rotation, flips, colour and opacity.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// Colours are packed as RGBA with red in the top byte and alpha in the lowest, so 0x000000FF is
// opaque black and 0 is transparent black.
const uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF, kWhite = 0xFFFFFFFF;

// The drawing tests share one geometry: centred() fixes where the square lies and
// expectQuadrants() samples fixed pixels of it, so a new scale or position in one needs new sample
// points in the other.
class SpriteTest : public RenderTest {
protected:
    // 2 x 2: top row red, green; bottom row blue, white.
    static CCTexture2D* quadrants() {
        return texture(2, 2, [](unsigned int x, unsigned int y) {
            return y == 0 ? (x == 0 ? kRed : kGreen) : (x == 0 ? kBlue : kWhite);
        });
    }

    // A 16 x 16 sprite of the quadrants centred at (32, 32).
    static CCSprite* centred() {
        CCSprite* sprite = CCSprite::createWithTexture(quadrants());
        // Two texels times 8 make 16 points, and with the anchor in the middle the square spans 24
        // to 40 on both axes.
        sprite->setScale(8);
        sprite->setPosition(ccp(32, 32));
        return sprite;
    }

    // Colours at the four quadrants around (32, 32): top-left, top-right, bottom-left, bottom-right.
    void expectQuadrants(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
        // Screen y grows upwards, so 38 samples the top row and 26 the bottom one. Each point lies
        // 2 in from the outer edges and well off the seams at 32, where neighbouring texels could
        // mix.
        EXPECT_PIXEL_NEAR(pixel(26, 38), tl);
        EXPECT_PIXEL_NEAR(pixel(38, 38), tr);
        EXPECT_PIXEL_NEAR(pixel(26, 26), bl);
        EXPECT_PIXEL_NEAR(pixel(38, 26), br);
        EXPECT_EQ(pixel(22, 32), 0u);  // outside
        EXPECT_EQ(pixel(42, 32), 0u);
    }

    static void expectTex(const ccV3F_C4B_T2F& v, float u, float t) {
        EXPECT_FLOAT_EQ(v.texCoords.u, u);
        EXPECT_FLOAT_EQ(v.texCoords.v, t);
    }

    static void expectPos(const ccV3F_C4B_T2F& v, float x, float y) {
        EXPECT_FLOAT_EQ(v.vertices.x, x);
        EXPECT_FLOAT_EQ(v.vertices.y, y);
    }
};

}  // namespace

TEST_F(SpriteTest, RegionOfALargerTextureHasItsSizeAndShareOfTheCoordinates) {
    CCTexture2D* tex = solidTexture(128, 64, kWhite);
    CCSprite* sprite = CCSprite::createWithTexture(tex, CCRect(0, 0, 100, 50));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize().width, 100.0f);
    EXPECT_EQ(sprite->getContentSize().height, 50.0f);
    EXPECT_EQ(sprite->getAnchorPoint().x, 0.5f);
    // The quad is taken by value, so it has to be fetched again after each flip.
    ccV3F_C4B_T2F_Quad q = sprite->getQuad();
    expectPos(q.bl, 0, 0);
    expectPos(q.br, 100, 0);
    expectPos(q.tl, 0, 50);
    expectPos(q.tr, 100, 50);
    expectTex(q.tl, 0, 0);
    // The bottom-right corner ends at 100/128 and 50/64, both 0.78125, since coordinates are
    // shares of the whole texture and t runs downwards.
    expectTex(q.br, 100.0f / 128, 50.0f / 64);

    sprite->setFlipY(true);
    q = sprite->getQuad();
    expectTex(q.tl, 0, 50.0f / 64);
    expectTex(q.bl, 0, 0);
    // Setting the same flip again must not toggle it; a second swap would bring t back to 0 at the
    // top.
    sprite->setFlipY(true);
    expectTex(sprite->getQuad().tl, 0, 50.0f / 64);
    sprite->setFlipY(false);
    expectTex(sprite->getQuad().tl, 0, 0);
}

TEST_F(SpriteTest, RotatedAndTrimmedFramesPlaceTheirRegion) {
    CCTexture2D* tex = solidTexture(256, 256, kWhite);
    // stored rotated: 30 x 40 as displayed
    CCSpriteFrame* rotated =
        CCSpriteFrame::createWithTexture(tex, CCRect(10, 20, 30, 40), true, CCPointZero, CCSize(30, 40));
    CCSprite* sprite = CCSprite::createWithSpriteFrame(rotated);
    ASSERT_NE(sprite, nullptr);
    ccV3F_C4B_T2F_Quad q = sprite->getQuad();
    // In the texture the region lies on its side, 40 wide and 30 high, so it runs from (10, 20) to
    // (50, 50).
    expectTex(q.bl, 10.0f / 256, 20.0f / 256);
    expectTex(q.tr, 50.0f / 256, 50.0f / 256);
    EXPECT_TRUE(sprite->isFrameDisplayed(rotated));

    // trimmed: a 20 x 10 region of a 40 x 30 original, 3 right and 2 up of the centre
    CCSpriteFrame* trimmed =
        CCSpriteFrame::createWithTexture(tex, CCRect(0, 0, 20, 10), false, ccp(3, 2), CCSize(40, 30));
    sprite = CCSprite::createWithSpriteFrame(trimmed);
    EXPECT_EQ(sprite->getContentSize().width, 40.0f);
    // The offset is the trim offset plus half the space trimmed away: (40 - 20) / 2 = 10 across
    // and (30 - 10) / 2 = 10 up. Flipping negates only the trim part, giving 7 instead of 13.
    EXPECT_EQ(sprite->getOffsetPosition().x, 3 + 10.0f);
    EXPECT_EQ(sprite->getOffsetPosition().y, 2 + 10.0f);
    sprite->setFlipX(true);
    EXPECT_EQ(sprite->getOffsetPosition().x, -3 + 10.0f);

    CCSpriteFrame* shown = sprite->displayFrame();
    EXPECT_TRUE(shown->getRect().equals(CCRect(0, 0, 20, 10)));
    EXPECT_TRUE(shown->getOriginalSize().equals(CCSize(40, 30)));
}

TEST_F(SpriteTest, OpacityPremultipliesTheVertexColourWithTruncation) {
    CCSprite* sprite = CCSprite::createWithTexture(solidTexture(4, 4, kWhite));
    // a straight-alpha texture: straight blending, colours left alone
    EXPECT_EQ(sprite->getBlendFunc().src, GLenum(GL_SRC_ALPHA));
    EXPECT_FALSE(sprite->isOpacityModifyRGB());

    sprite->setOpacityModifyRGB(true);
    sprite->setOpacity(128);
    ccColor4B c = sprite->getQuad().tl.colors;
    // 255 x 128 / 255 gives exactly 128, so only the later 200 shows the truncation.
    EXPECT_EQ(c.r, 128);
    EXPECT_EQ(c.a, 128);
    sprite->setColor(ccc3(200, 200, 200));
    EXPECT_EQ(sprite->getQuad().br.colors.g, 100);  // 100.39 truncated

    CCSprite* empty = CCSprite::create();
    EXPECT_EQ(empty->getBlendFunc().src, GLenum(GL_ONE));
    EXPECT_TRUE(empty->isOpacityModifyRGB());
}

TEST_F(SpriteTest, DrawsAtItsPositionInOneCall) {
    centred()->visit();
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    expectQuadrants(kRed, kGreen, kBlue, kWhite);
}

TEST_F(SpriteTest, RotationTurnsTheImageClockwise) {
    CCSprite* sprite = centred();
    sprite->setRotation(90);
    sprite->visit();
    // A clockwise quarter turn moves bottom-left blue to the top left and top-left red to the top
    // right.
    expectQuadrants(kBlue, kRed, kWhite, kGreen);
}

TEST_F(SpriteTest, FlipsMirrorTheImage) {
    CCSprite* sprite = centred();
    sprite->setFlipX(true);
    sprite->visit();
    expectQuadrants(kGreen, kRed, kWhite, kBlue);

    clear();
    // The first flip is undone so that only the rows swap; both together would equal a half turn.
    sprite->setFlipX(false);
    sprite->setFlipY(true);
    sprite->visit();
    expectQuadrants(kBlue, kWhite, kRed, kGreen);
}

TEST_F(SpriteTest, ColourAndOpacityTintTheImage) {
    CCSprite* sprite = centred();
    sprite->setColor(ccc3(255, 0, 0));
    sprite->visit();
    // The tint multiplies each channel, so red and white come out red, while green and blue turn
    // black but stay opaque.
    expectQuadrants(kRed, 0x000000FF, 0x000000FF, kRed);

    // The half-transparent sprite blends with what is already there, so the opaque picture from
    // before has to go first.
    clear();
    sprite->setColor(ccWHITE);
    sprite->setOpacity(128);
    sprite->visit();
    // straight alpha over transparent black: colour x 128/255, alpha x 128/255 twice
    EXPECT_PIXEL_NEAR(pixel(26, 38), 0x80000040u);
    EXPECT_PIXEL_NEAR(pixel(38, 26), 0x80808040u);
}
