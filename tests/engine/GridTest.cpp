// Grids: the window texture and its texture coordinates, the mesh and tile layouts, reuse and
// flipping, the sizes that make no grid, and drawing a node through a grid into framebuffer
// objects that leave the binding they found.

#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

#include "GridTestSupport.h"
#include "effects/CCGrabber.h"
#include "effects/CCGrid.h"
#include "kmath.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

// Checks that grids lay out vertices, texture coordinates and indices to fit the window, and that
// a node drawn through a grid reaches the screen intact. The layout tests read numbers straight
// from a new grid without drawing a frame. The drawing tests put a grid on a running scene, switch
// it on, run a frame and read pixels back from the off-screen target. A grid made without a
// texture takes its size from the director's window, so a view has to be bound first: 800 x 600
// for this fixture, 64 x 64 by default.
class LargeWindowGridTest : public WindowTest {
protected:
    // The base SetUp calls these for both the target and the bound view, so overriding them is
    // enough to resize the window.
    int windowWidth() const override { return 800; }
    int windowHeight() const override { return 600; }
};

// Compares with gtest's float tolerance of 4 units in the last place. A failure is reported at the
// lines in here, not at the caller's.
void expectVertex(const ccVertex3F& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// 800 and 600 both round up to 1024, so the window fills only part of the texture and the
// coordinates end at 800/1024 and 600/1024 instead of 1. The step is the content size divided by
// the cells: 800 / 2 = 400 and 600 / 2 = 300.
TEST_F(LargeWindowGridTest, TheWindowTextureIsAPowerOfTwoWithTheWindowAsItsContent) {
    CCGrid3D* grid = CCGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(grid, nullptr);
    CCTexture2D* texture = grid->getTexture();
    EXPECT_EQ(texture->getPixelsWide(), 1024u);
    EXPECT_EQ(texture->getPixelsHigh(), 1024u);
    EXPECT_FLOAT_EQ(texture->getContentSize().width, 800);
    EXPECT_FLOAT_EQ(texture->getContentSize().height, 600);
    EXPECT_FLOAT_EQ(grid->getStep().x, 400);
    EXPECT_FLOAT_EQ(grid->getStep().y, 300);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(grid->getReuseGrid(), 0);

    // grid point (i, j) is vertex i * 3 + j
    const std::vector<GLfloat>& tex = grid->getTexCoordinates();
    // 3 x 3 points with two coordinates each give 18 floats. Point (1, 1) is vertex 1 * 3 + 1 = 4,
    // so its pair starts at 8.
    ASSERT_EQ(tex.size(), 18u);
    expectVertex(grid->vertex(ccp(0, 0)), 0, 0, 0);
    expectVertex(grid->vertex(ccp(1, 1)), 400, 300, 0);
    expectVertex(grid->vertex(ccp(2, 2)), 800, 600, 0);
    EXPECT_FLOAT_EQ(tex[0], 0);
    EXPECT_FLOAT_EQ(tex[1], 0);
    EXPECT_FLOAT_EQ(tex[4 * 2], 400.0f / 1024);
    EXPECT_FLOAT_EQ(tex[4 * 2 + 1], 300.0f / 1024);
    EXPECT_FLOAT_EQ(tex[8 * 2], 800.0f / 1024);
    EXPECT_FLOAT_EQ(tex[8 * 2 + 1], 600.0f / 1024);
}

TEST_F(LargeWindowGridTest, AFlippedTextureRunsItsRowsFromTheTop) {
    CCGrid3D* window = CCGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(window, nullptr);
    CCGrid3D* grid = CCGrid3D::create(CCSizeMake(2, 2), window->getTexture(), true);
    ASSERT_NE(grid, nullptr);
    const std::vector<GLfloat>& tex = grid->getTexCoordinates();
    // Flipping turns v into (600 - y) / 1024. It mirrors within the content height, not within the
    // texture's 1024, which would bring in rows the window does not fill.
    for (int i = 0; i <= 2; ++i) {
        EXPECT_FLOAT_EQ(tex[(i * 3 + 0) * 2 + 1], 600.0f / 1024) << "bottom row, column " << i;
        EXPECT_FLOAT_EQ(tex[(i * 3 + 2) * 2 + 1], 0.0f) << "top row, column " << i;
    }

    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSizeMake(2, 2), window->getTexture(), true);
    ASSERT_NE(tiles, nullptr);
    // tile (0, 0): bottom corners at v = 600/1024, top corners at 300/1024
    EXPECT_FLOAT_EQ(tiles->getTexCoordinates()[1], 600.0f / 1024);
    // A tile has four corners of two floats in the order bl, br, tl, tr, so 1 is the v of bl and 5
    // the v of tl: (600 - 300) / 1024.
    EXPECT_FLOAT_EQ(tiles->getTexCoordinates()[5], 300.0f / 1024);
}

TEST_F(WindowTest, AMeshNumbersItsPointsColumnByColumn) {
    CCGrid3D* grid = CCGrid3D::create(CCSizeMake(3, 2));
    ASSERT_NE(grid, nullptr);
    // (3 + 1) * (2 + 1) = 12 points; 6 cells of two triangles make 36 indices.
    EXPECT_EQ(grid->getVertices().size(), 12u);
    ASSERT_EQ(grid->getIndices().size(), 36u);
    // Points run up a column first, but the cells in the index list run along a row first: the
    // second group of six belongs to cell (1, 0). With 3 points per column its corners are 3, 6, 4
    // and 7, split into the triangles bl-br-tl and br-tr-tl.
    const GLushort* cell = &grid->getIndices()[6];
    EXPECT_EQ(std::vector<GLushort>(cell, cell + 6), (std::vector<GLushort>{3, 6, 4, 6, 7, 4}));

    // A write goes to the current vertices only, here number 1 * 3 + 1 = 4; the original point
    // stays one step in on each axis.
    grid->setVertex(ccp(1, 1), vertex3(1, 2, 3));
    expectVertex(grid->getVertices()[4], 1, 2, 3);
    expectVertex(grid->originalVertex(ccp(1, 1)), grid->getStep().x, grid->getStep().y, 0);
}

TEST_F(WindowTest, TilesAreSeparateQuadsNumberedColumnByColumn) {
    CCTiledGrid3D* grid = CCTiledGrid3D::create(CCSizeMake(3, 2));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->getTiles().size(), 6u);
    ASSERT_EQ(grid->getIndices().size(), 36u);
    // With 2 rows, tile (x, y) has the index x * 2 + y, so (1, 1) is tile 3. Neighbours share no
    // vertices, which lets one tile move without pulling the next.
    ccQuad3 quad = grid->tile(ccp(1, 1));
    float sx = grid->getStep().x, sy = grid->getStep().y;
    expectVertex(quad.bl, sx, sy, 0);
    expectVertex(quad.br, 2 * sx, sy, 0);
    expectVertex(quad.tl, sx, 2 * sy, 0);
    expectVertex(quad.tr, 2 * sx, 2 * sy, 0);
    // The last tile is number 5: its indices start at 5 * 6 = 30 and its vertices at 5 * 4 = 20.
    const GLushort* last = &grid->getIndices()[30];
    EXPECT_EQ(std::vector<GLushort>(last, last + 6), (std::vector<GLushort>{20, 21, 22, 21, 22, 23}));

    ccQuad3 moved = quad;
    moved.bl.z = 7;
    grid->setTile(ccp(1, 1), moved);
    EXPECT_FLOAT_EQ(grid->getTiles()[3].bl.z, 7);
    EXPECT_FLOAT_EQ(grid->originalTile(ccp(1, 1)).bl.z, 0);
}

TEST_F(WindowTest, PointsOutsideTheGridReadAsZeroAndTakeNoWrites) {
    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSizeMake(2, 2));
    CCGrid3D* mesh = CCGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(tiles, nullptr);
    ASSERT_NE(mesh, nullptr);
    // Copies, so they keep the values from before the writes.
    std::vector<ccQuad3> before = tiles->getTiles();
    std::vector<ccVertex3F> meshBefore = mesh->getVertices();

    ccQuad3 q = tiles->tile(ccp(0, 0));
    // Each axis needs its own check: (0, 2) would otherwise give index 0 * 2 + 2 = 2, which is
    // tile (1, 0). NAN is in the list because ordered comparisons with it are false, so rejecting
    // only x < 0 or x >= 2 would let it through. The read looks at tr because that corner is (32,
    // 32) in the tile being written, not zero.
    for (CCPoint outside : {ccp(2, 0), ccp(0, 2), ccp(-1, 0), ccp(NAN, 0)}) {
        tiles->setTile(outside, q);
        expectVertex(tiles->tile(outside).tr, 0, 0, 0);
    }
    // a mesh of 2 x 2 cells has points 0..2 each way
    for (CCPoint outside : {ccp(3, 0), ccp(0, 3), ccp(-1, 0), ccp(0, NAN)}) {
        mesh->setVertex(outside, vertex3(5, 5, 5));
        expectVertex(mesh->vertex(outside), 0, 0, 0);
    }
    EXPECT_EQ(memcmp(before.data(), tiles->getTiles().data(), before.size() * sizeof(ccQuad3)), 0);
    EXPECT_EQ(memcmp(meshBefore.data(), mesh->getVertices().data(), meshBefore.size() * sizeof(ccVertex3F)), 0);
}

TEST_F(WindowTest, ReuseKeepsTheDeformedMeshOnlyWhileItsCountLasts) {
    CCGrid3D* grid = CCGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->setVertex(ccp(1, 1), vertex3(1, 1, 1));

    // The count is still 0, so this call does nothing and the original stays at 64 / 2 = 32.
    grid->reuse();
    expectVertex(grid->originalVertex(ccp(1, 1)), 32, 32, 0);

    // While the count lasts, reuse() makes the current vertices the new originals and takes one
    // off the count: 2 becomes 1.
    grid->setReuseGrid(2);
    grid->reuse();
    expectVertex(grid->originalVertex(ccp(1, 1)), 1, 1, 1);
    EXPECT_EQ(grid->getReuseGrid(), 1);

    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(tiles, nullptr);
    // Undeformed, tr of this tile is (32, 64), so a zero there shows that the collapsed tile was
    // taken over.
    tiles->setTile(ccp(0, 1), ccQuad3());
    tiles->setReuseGrid(1);
    tiles->reuse();
    expectVertex(tiles->originalTile(ccp(0, 1)).tr, 0, 0, 0);
    EXPECT_EQ(tiles->getReuseGrid(), 0);
}

TEST_F(WindowTest, FlippingToTheSameValueKeepsTheDeformation) {
    CCGrid3D* grid = CCGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->setVertex(ccp(1, 1), vertex3(9, 9, 9));
    // The grid starts unflipped, so this changes nothing. A real change recalculates the mesh
    // along with its texture coordinates, and the deformation is lost.
    grid->setTextureFlipped(false);
    expectVertex(grid->vertex(ccp(1, 1)), 9, 9, 9);

    grid->setTextureFlipped(true);
    expectVertex(grid->vertex(ccp(1, 1)), 32, 32, 0);
    // 64 is already a power of two, so the flipped bottom row lies at 64 / 64 = 1.
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[1], 1.0f);
}

// One size to try. The name ends up in the test's name, so it has to be unique and made of
// characters gtest accepts there.
struct SizeCase {
    const char* name;
    bool tiled;
    CCSize size;
    bool made;
};

class GridSizeTest : public WindowTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(GridSizeTest, OnlyWholeSizesWithinTheIndexLimitsMakeAGrid) {
    const SizeCase& c = GetParam();
    // The casts give both branches one type, as pointers to the two grid classes do not convert to
    // each other.
    CCGridBase* grid = c.tiled ? static_cast<CCGridBase*>(CCTiledGrid3D::create(c.size))
                               : static_cast<CCGridBase*>(CCGrid3D::create(c.size));
    EXPECT_EQ(grid != nullptr, c.made);
}

// Indices are 16-bit and so reach 65536 vertices at most. A mesh of 255 x 255 cells has 256 * 256
// = 65536 points and just fits; 256 x 255 has 257 * 256 = 65792. Tiles take four vertices each:
// 128 * 128 * 4 = 65536 fits, 129 * 128 * 4 = 66048 does not.
INSTANTIATE_TEST_SUITE_P(Sizes, GridSizeTest,
                         testing::Values(SizeCase{"MeshOneByOne", false, CCSizeMake(1, 1), true},
                                         SizeCase{"MeshAtTheIndexLimit", false, CCSizeMake(255, 255), true},
                                         SizeCase{"MeshPastTheIndexLimit", false, CCSizeMake(256, 255), false},
                                         SizeCase{"TilesAtTheIndexLimit", true, CCSizeMake(128, 128), true},
                                         SizeCase{"TilesPastTheIndexLimit", true, CCSizeMake(129, 128), false},
                                         SizeCase{"NoColumns", true, CCSizeMake(0, 3), false},
                                         SizeCase{"NegativeRows", false, CCSizeMake(3, -1), false},
                                         SizeCase{"HalfAColumn", true, CCSizeMake(2.5f, 2), false},
                                         SizeCase{"NotANumber", false, CCSizeMake(NAN, 2), false}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// Runs on the plain director fixture, without the WindowTest set-up that binds a view, so there is
// no window size to make a texture from.
TEST_F(DirectorGLTest, AWindowWithoutPixelsMakesNoGrid) { EXPECT_EQ(CCTiledGrid3D::create(CCSizeMake(2, 2)), nullptr); }

// A scene of four coloured quarters, drawn by the director.
class GridDrawTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        scene = CCScene::create();
        const ccColor4B colours[4] = {ccc4(255, 0, 0, 255), ccc4(0, 255, 0, 255), ccc4(0, 0, 255, 255),
                                      ccc4(255, 255, 0, 255)};
        // q % 2 is the column and q / 2 the row: red at (0, 0), green at (32, 0), blue at (0, 32),
        // yellow at (32, 32). Together they cover the 64 x 64 window.
        for (int q = 0; q < 4; ++q) {
            CCLayerColor* quarter = CCLayerColor::create(colours[q], 32, 32);
            quarter->setPosition(ccp((q % 2) * 32, (q / 2) * 32));
            scene->addChild(quarter);
        }
        director->runWithScene(scene);
        frame(0.1);
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on
        // without a drawn scene.
        ASSERT_EQ(rgb(8, 8), 0xff0000u);
    }

    std::vector<uint8_t> picture() const { return target->readAll(); }

    CCScene* scene = nullptr;
};

TEST_F(GridDrawTest, AnUndeformedGridShowsTheNodeAsItIsAndLeavesTheBindingItFound) {
    // Comes from the frame drawn in SetUp, before a grid is set.
    std::vector<uint8_t> plain = picture();
    for (bool tiled : {false, true}) {
        CCGridBase* grid = tiled ? static_cast<CCGridBase*>(CCTiledGrid3D::create(CCSizeMake(4, 4)))
                                 : static_cast<CCGridBase*>(CCGrid3D::create(CCSizeMake(4, 4)));
        ASSERT_NE(grid, nullptr);
        scene->setGrid(grid);
        grid->setActive(true);
        // A distinctive clear colour, to see that it is still set after the frame. The quarters
        // cover the window, so it does not show in the picture.
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        unsigned int draws = g_uNumberOfDraws;
        frame(0.1);

        EXPECT_EQ(picture(), plain) << (tiled ? "tiles" : "mesh");
        EXPECT_EQ(g_uNumberOfDraws - draws, 5u) << "four layers into the texture, one blit";
        // The window is itself a framebuffer object here, so going back to binding 0 after the
        // capture would lose it.
        EXPECT_EQ(boundFramebuffer(), target->framebuffer());
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_FLOAT_EQ(clear[1], 0.5f);
        EXPECT_NE(grid->getGrabber()->getFramebuffer(), target->framebuffer());
    }
}

TEST_F(GridDrawTest, MovedTilesCarryTheirPictureAndCollapsedOnesShowNothing) {
    CCTiledGrid3D* grid = CCTiledGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(grid, nullptr);
    scene->setGrid(grid);
    grid->setActive(true);

    // the red bottom-left tile moves onto the green one's place; the green one collapses
    ccQuad3 red = grid->originalTile(ccp(0, 0));
    // Shifts the tile by its own width, 64 / 2 = 32. The texture coordinates stay as they are, so
    // the red picture travels along.
    for (ccVertex3F* v : {&red.bl, &red.br, &red.tl, &red.tr}) {
        v->x += 32;
    }
    // Four corners at one point make triangles without area, which cover no pixel.
    grid->setTile(ccp(1, 0), ccQuad3());
    grid->setTile(ccp(0, 0), red);
    frame(0.1);

    // No tile covers this quarter any more, so only the cleared black is left.
    EXPECT_EQ(rgb(8, 8), 0x000000u);
    EXPECT_EQ(rgb(40, 8), 0xff0000u);
    EXPECT_EQ(rgb(8, 40), 0x0000ffu);
    EXPECT_EQ(rgb(40, 40), 0xffff00u);

    // switched off, the grid stays on the node and the node draws itself again
    grid->setActive(false);
    frame(0.1);
    EXPECT_EQ(scene->getGrid(), grid);
    EXPECT_EQ(rgb(8, 8), 0xff0000u);
    EXPECT_EQ(rgb(40, 8), 0x00ff00u);
}

TEST_F(WindowTest, SwitchingAGridOffPutsTheDirectorsProjectionBack) {
    // A 3D projection cannot be mistaken for the grid's 2D one; with the fixture's own 2D
    // projection the two might match and the test would prove little.
    director->setProjection(kCCDirectorProjection3D);
    kmMat4 own;
    kmGLGetMatrix(KM_GL_PROJECTION, &own);

    CCGrid3D* grid = CCGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->set2DProjection();
    kmMat4 pixels;
    kmGLGetMatrix(KM_GL_PROJECTION, &pixels);
    EXPECT_FALSE(kmMat4AreEqual(&own, &pixels));

    // The grid was never switched on; setting it inactive restores the projection all the same.
    grid->setActive(false);
    kmMat4 after;
    kmGLGetMatrix(KM_GL_PROJECTION, &after);
    EXPECT_TRUE(kmMat4AreEqual(&own, &after));
}

}  // namespace
