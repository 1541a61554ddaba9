// The texture atlas: quad bookkeeping by index (inserts, moves, removals, resizes), writes and
// moves outside the quads in use or the capacity refused with nothing changed, and one draw call
// for any run of quads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// A quad told apart by the x of its top-left corner.
ccV3F_C4B_T2F_Quad quad(float id) {
    ccV3F_C4B_T2F_Quad q;
    std::memset(&q, 0, sizeof(q));
    q.tl.vertices.x = id;
    return q;
}

// A quad covering the rectangle in one colour, sampling the whole texture.
ccV3F_C4B_T2F_Quad rectQuad(float x, float y, float w, float h, ccColor4B colour) {
    ccV3F_C4B_T2F_Quad q;
    q.bl = {vertex3(x, y, 0), colour, tex2(0, 1)};
    q.br = {vertex3(x + w, y, 0), colour, tex2(1, 1)};
    q.tl = {vertex3(x, y + h, 0), colour, tex2(0, 0)};
    q.tr = {vertex3(x + w, y + h, 0), colour, tex2(1, 0)};
    return q;
}

class TextureAtlasTest : public RenderTest {
protected:
    CCTextureAtlas* atlas(unsigned int capacity, std::initializer_list<float> ids = {}) {
        CCTextureAtlas* a = CCTextureAtlas::createWithTexture(solidTexture(1, 1, 0xFFFFFFFF), capacity);
        EXPECT_NE(a, nullptr);
        unsigned int i = 0;
        for (float id : ids) {
            ccV3F_C4B_T2F_Quad q = quad(id);
            a->updateQuad(&q, i++);
        }
        return a;
    }

    // The ids of the quads in use, as a word ("ABC" for ids 'A', 'B', 'C').
    static std::string ids(CCTextureAtlas* a) {
        std::string out;
        ccV3F_C4B_T2F_Quad* quads = a->getQuads();
        for (unsigned int i = 0; i < a->getTotalQuads(); ++i) {
            out += static_cast<char>(quads[i].tl.vertices.x);
        }
        return out;
    }

    static void drawWithTextureProgram(CCTextureAtlas* a) {
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
        program->use();
        program->setUniformsForBuiltins();
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        a->drawQuads();
    }
};

}  // namespace

TEST_F(TextureAtlasTest, QuadsInsertMoveAndLeaveInIndexOrder) {
    CCTextureAtlas* a = atlas(8, {'A', 'B', 'C'});
    ccV3F_C4B_T2F_Quad two[2] = {quad('x'), quad('y')};
    ASSERT_TRUE(a->insertQuads(two, 1, 2));
    EXPECT_EQ(ids(a), "AxyBC");

    a = atlas(8, {'A', 'B', 'C'});
    ASSERT_TRUE(a->insertQuadFromIndex(0, 2));
    EXPECT_EQ(ids(a), "BCA");
    ASSERT_TRUE(a->insertQuadFromIndex(2, 0));
    EXPECT_EQ(ids(a), "ABC");
    ASSERT_TRUE(a->insertQuadFromIndex(2, 0));
    EXPECT_EQ(ids(a), "CAB");

    a = atlas(8, {'A', 'B', 'C', 'D'});
    ASSERT_TRUE(a->moveQuadsFromIndex(3, 1, 1));
    EXPECT_EQ(ids(a), "ADBC");
    a = atlas(8, {'A', 'B', 'C', 'D'});
    ASSERT_TRUE(a->moveQuadsFromIndex(1, 1, 3));
    EXPECT_EQ(ids(a), "ACDB");

    ASSERT_TRUE(a->removeQuadAtIndex(0));
    EXPECT_EQ(ids(a), "CDB");
    ASSERT_TRUE(a->removeQuadsAtIndex(1, 2));
    EXPECT_EQ(ids(a), "C");

    // a write past the quads in use raises the count; the quads between stay as they were
    a = atlas(8, {'C'});
    ccV3F_C4B_T2F_Quad e = quad('E');
    ASSERT_TRUE(a->updateQuad(&e, 4));
    EXPECT_EQ(a->getTotalQuads(), 5u);
    EXPECT_EQ(a->getQuads()[2].tl.vertices.x, 0.0f);
}

TEST_F(TextureAtlasTest, IndicesOutsideTheQuadsOrTheCapacityAreRefusedWithNothingChanged) {
    CCTextureAtlas* a = atlas(4, {'A', 'B', 'C'});
    ccV3F_C4B_T2F_Quad q = quad('z');
    ccV3F_C4B_T2F_Quad two[2] = {quad('x'), quad('y')};

    EXPECT_FALSE(a->updateQuad(&q, 4));          // beyond the capacity
    EXPECT_FALSE(a->insertQuad(&q, 4));          // past the quads in use
    EXPECT_FALSE(a->insertQuads(two, 3, 2));     // no room for two
    EXPECT_FALSE(a->insertQuadFromIndex(0, 3));  // 3 is not in use
    EXPECT_FALSE(a->removeQuadAtIndex(3));
    EXPECT_FALSE(a->removeQuadsAtIndex(2, 2));
    EXPECT_FALSE(a->removeQuadsAtIndex(0xFFFFFFFFu, 2));  // no wrap-around
    EXPECT_FALSE(a->moveQuadsFromIndex(2, 3, 0));         // block past the capacity
    EXPECT_FALSE(a->moveQuadsFromIndex(0, 2, 3));
    EXPECT_FALSE(a->moveQuadsFromIndex(0, 2));  // three quads from 2 do not fit
    EXPECT_FALSE(a->fillWithEmptyQuadsFromIndex(3, 2));
    EXPECT_FALSE(a->increaseTotalQuadsWith(2));
    EXPECT_EQ(ids(a), "ABC");
    EXPECT_EQ(a->getCapacity(), 4u);

    ASSERT_TRUE(a->insertQuad(&q, 3));   // the last free place
    EXPECT_FALSE(a->insertQuad(&q, 0));  // full
    EXPECT_EQ(ids(a), "ABCz");
}

TEST_F(TextureAtlasTest, ResizingKeepsOrCutsTheQuadsAndStopsAtTheIndexLimit) {
    CCTextureAtlas* a = atlas(4, {'A', 'B', 'C'});
    a->drawQuads();  // uploads, clears the dirty flag
    EXPECT_FALSE(a->isDirty());
    EXPECT_TRUE(a->resizeCapacity(4));
    EXPECT_FALSE(a->isDirty());

    EXPECT_TRUE(a->resizeCapacity(40));
    EXPECT_EQ(ids(a), "ABC");
    EXPECT_EQ(a->getQuads()[39].tl.vertices.x, 0.0f);
    EXPECT_TRUE(a->resizeCapacity(2));
    EXPECT_EQ(ids(a), "AB");

    // 16-bit indices reach 16384 quads; more is refused and the atlas stays as it was
    EXPECT_TRUE(a->resizeCapacity(kCCTextureAtlasMaxQuads));
    EXPECT_FALSE(a->resizeCapacity(kCCTextureAtlasMaxQuads + 1));
    EXPECT_EQ(a->getCapacity(), unsigned(kCCTextureAtlasMaxQuads));
    EXPECT_EQ(ids(a), "AB");
    EXPECT_EQ(CCTextureAtlas::createWithTexture(solidTexture(1, 1, 0xFFFFFFFF), kCCTextureAtlasMaxQuads + 1), nullptr);
}

TEST_F(TextureAtlasTest, EmptyAtlasesDrawNothingAndLeaveTheCounterAlone) {
    CCTextureAtlas* empty = atlas(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getCapacity(), 0u);
    empty->drawQuads();
    CCTextureAtlas* a = atlas(4, {'A'});
    a->drawNumberOfQuads(0);
    a->drawNumberOfQuads(3, 2);  // past the capacity
    EXPECT_EQ(g_uNumberOfDraws, 0u);
}

TEST_F(TextureAtlasTest, AllQuadsDrawInOneCallAndChangesReachTheScreen) {
    CCTextureAtlas* a = atlas(4);
    ccV3F_C4B_T2F_Quad red = rectQuad(0, 0, 32, 32, ccc4(255, 0, 0, 255));
    ccV3F_C4B_T2F_Quad green = rectQuad(32, 32, 32, 32, ccc4(0, 255, 0, 255));
    a->updateQuad(&red, 0);
    a->updateQuad(&green, 1);
    drawWithTextureProgram(a);
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    EXPECT_EQ(pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(pixel(40, 40), 0x00FF00FFu);
    EXPECT_EQ(pixel(40, 5), 0u);

    // written through getQuads: uploaded again at the next draw
    a->getQuads()[0].bl.colors = a->getQuads()[0].br.colors = a->getQuads()[0].tl.colors = a->getQuads()[0].tr.colors =
        ccc4(0, 0, 255, 255);
    clear();
    drawWithTextureProgram(a);
    EXPECT_EQ(pixel(5, 5), 0x0000FFFFu);

    // a longer run than the last upload held is uploaded before it is drawn
    ccV3F_C4B_T2F_Quad white = rectQuad(40, 0, 8, 8, ccc4(255, 255, 255, 255));
    a->updateQuad(&white, 3);
    clear();
    drawWithTextureProgram(a);
    EXPECT_EQ(pixel(42, 2), 0xFFFFFFFFu);
    EXPECT_EQ(g_uNumberOfDraws, 3u);
}
