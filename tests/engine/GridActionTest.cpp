// Grid actions and tiled effects: how a start installs, reuses or replaces the node's grid, the
// grid switches, the amplitude wrappers, copies, and where each effect puts the tiles.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <typeinfo>

#include "GridTestSupport.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionTiledGrid.h"
#include "effects/CCGrid.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d_test;

namespace {

// A running scene with one full-window colour layer; actions are started and updated by hand or
// run through the director.
class GridActionTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        scene = colourScene(255, 0, 0);
        director->runWithScene(scene);
        // One frame runs before the node is fetched, so each test starts from a scene that has
        // already been through the director.
        frame(0.1);
        node = static_cast<CCNode*>(scene->getChildren()->objectAtIndex(0));
    }

    // Null both when the node has no grid and when its grid is a mesh, so a null result alone does
    // not say which.
    CCTiledGrid3D* tiles(CCNode* n) { return dynamic_cast<CCTiledGrid3D*>(n->getGrid()); }

    // Starts the action on the node and updates it to t, as the action manager would.
    template <typename A>
    A* startAt(A* action, float t) {
        // The action is not handed to the action manager, so the clock does not move it: t is the
        // progress from 0 to 1, and later steps are made by calling update on the returned
        // pointer.
        action->startWithTarget(node);
        action->update(t);
        return action;
    }

    // A tile that is switched off has all its corners at zero. The comparison is by bytes, so a
    // coordinate of -0.0 would not pass.
    static bool collapsed(const ccQuad3& q) {
        const ccQuad3 zero = ccQuad3();
        return memcmp(&q, &zero, sizeof(q)) == 0;
    }
    // Exact to the last bit, for tiles an effect must not have touched; even a rounding difference
    // counts as moved.
    static bool same(const ccQuad3& a, const ccQuad3& b) { return memcmp(&a, &b, sizeof(a)) == 0; }

    CCScene* scene = nullptr;
    CCNode* node = nullptr;
};

TEST_F(GridActionTest, AStartInstallsAnActiveGridOfTheActionsKindAndSize) {
    ASSERT_EQ(node->getGrid(), nullptr);
    node->runAction(CCFadeOutTRTiles::create(1, CCSizeMake(4, 3)));
    frame(0.1);
    CCTiledGrid3D* grid = tiles(node);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isActive());
    EXPECT_EQ(grid->getGridSize().width, 4);
    EXPECT_EQ(grid->getGridSize().height, 3);

    // a later start without reuse switches the old grid off and puts a new one in its place
    grid->retain();
    node->runAction(CCFadeOutUpTiles::create(1, CCSizeMake(4, 3)));
    frame(0.1);
    EXPECT_NE(node->getGrid(), grid);
    EXPECT_FALSE(grid->isActive());
    EXPECT_TRUE(node->getGrid()->isActive());
    grid->release();
}

TEST_F(GridActionTest, AGridMarkedForReuseCarriesTheDeformationIntoTheNextEffect) {
    startAt(CCFadeOutTRTiles::create(1, CCSizeMake(4, 4)), 0.5f);
    CCTiledGrid3D* grid = tiles(node);
    ASSERT_NE(grid, nullptr);
    // A copy of the values, because the grid's tiles change in place when the next effect runs.
    ccQuad3 shrunk = grid->tile(ccp(1, 1));
    startAt(CCReuseGrid::create(1), 0);
    EXPECT_EQ(grid->getReuseGrid(), 1);

    // waves of no amplitude change nothing: the shrunk tile is the new original
    startAt(CCWavesTiles3D::create(1, CCSizeMake(4, 4), 1, 0), 0.3f);
    EXPECT_EQ(tiles(node), grid);
    // The start used up the one reuse it was granted, so a further start would put in a grid of
    // its own.
    EXPECT_EQ(grid->getReuseGrid(), 0);
    EXPECT_FLOAT_EQ(grid->originalTile(ccp(1, 1)).bl.x, shrunk.bl.x);
    EXPECT_FLOAT_EQ(grid->originalTile(ccp(1, 1)).tr.y, shrunk.tr.y);
    EXPECT_FLOAT_EQ(grid->tile(ccp(1, 1)).tr.x, shrunk.tr.x);
}

TEST_F(GridActionTest, AGridMarkedForReuseThatDoesNotFitIsReplaced) {
    startAt(CCFadeOutTRTiles::create(1, CCSizeMake(4, 4)), 0.5f);
    CCGridBase* first = node->getGrid();
    first->setReuseGrid(1);

    // another size
    startAt(CCFadeOutTRTiles::create(1, CCSizeMake(2, 2)), 0.5f);
    CCGridBase* second = node->getGrid();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getGridSize().width, 2);

    // another kind: a mesh action never takes a tiled grid for its own
    second->setReuseGrid(1);
    // The size is 2x2 again, so only the kind of the grid can be the reason for the replacement.
    startAt(CCGrid3DAction::create(1, CCSizeMake(2, 2)), 0.5f);
    EXPECT_NE(dynamic_cast<CCGrid3D*>(node->getGrid()), nullptr);
    EXPECT_TRUE(node->getGrid()->isActive());
}

TEST_F(GridActionTest, StopGridSwitchesTheGridOffAndLeavesItOnTheNode) {
    CCStopGrid::create()->startWithTarget(node);  // no grid: nothing happens
    startAt(CCTurnOffTiles::create(1, CCSizeMake(2, 2)), 0.5f);
    CCGridBase* grid = node->getGrid();
    CCStopGrid::create()->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_FALSE(grid->isActive());
    // Stopping a second time finds the grid already off and changes nothing.
    CCStopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(grid->isActive());

    // marking an inactive grid for reuse does nothing
    CCReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 0);
    grid->setActive(true);
    grid->setReuseGrid(1);
    // The count is added to and not replaced: 1 + 2 = 3.
    CCReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 3);
}

TEST_F(GridActionTest, AnEffectEndedByStopGridLeavesTheNodeDrawnAsBefore) {
    std::vector<uint8_t> before = target->readAll();
    // The list of actions ends at the NULL. The stop follows the split in the same sequence, so
    // the grid goes off as soon as the effect is over.
    node->runAction(CCSequence::create(CCSplitCols::create(0.5f, 2), CCStopGrid::create(), NULL));
    frame(0.1);
    // The first frame only starts the action and its 0.1 is not counted. This one brings it to
    // 0.25 of 0.5 seconds, which is half way.
    frame(0.25);
    // half way: column 0 is half a window down, column 1 half a window up
    EXPECT_EQ(rgb(16, 60), 0x000000u);
    // y counts up from the bottom: column 0 has moved 32 of 64 pixels down and still covers y = 8
    // but no longer y = 60. Column 1 is the other way round.
    EXPECT_EQ(rgb(16, 8), 0xff0000u);
    EXPECT_EQ(rgb(48, 8), 0x000000u);
    EXPECT_EQ(rgb(48, 60), 0xff0000u);
    // 0.75 seconds are more than the quarter second left, so the sequence has finished and the
    // node has been drawn again without its grid.
    frames(3, 0.25);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    ASSERT_NE(node->getGrid(), nullptr);
    EXPECT_FALSE(node->getGrid()->isActive());
    EXPECT_EQ(target->readAll(), before);
    // Drawing through a grid captures the node into another framebuffer, so the window's own has
    // to be bound again afterwards.
    EXPECT_EQ(boundFramebuffer(), target->framebuffer());
}

TEST_F(GridActionTest, TheReverseOfAGridActionPlaysThatVeryActionBackwards) {
    CCSplitRows* split = CCSplitRows::create(1, 3);
    CCActionInterval* reversed = split->reverse();
    // typeid on the object gives its exact class, so this asks for the general time reversal
    // around the split and not for another split.
    ASSERT_EQ(typeid(*reversed), typeid(CCReverseTime));
    startAt(reversed, 0.25f);
    // rows 0 and 2 go left, row 1 right: at t = 0.25 the split stands at 0.75
    CCTiledGrid3D* grid = tiles(node);
    ASSERT_NE(grid, nullptr);
    // The window is 64 wide and a row travels the full width, so at 0.75 it is 64 * 0.75 = 48
    // away.
    EXPECT_FLOAT_EQ(grid->tile(ccp(0, 0)).bl.x, -48);
    EXPECT_FLOAT_EQ(grid->tile(ccp(0, 1)).bl.x, 48);
    EXPECT_FLOAT_EQ(grid->tile(ccp(0, 2)).tr.x, 64 - 48);
    EXPECT_EQ(split->getGridSize().width, 1);
    EXPECT_EQ(split->getGridSize().height, 3);
}

TEST_F(GridActionTest, FadeOutTilesShrinkTheBandAndSwitchOffWhatItPassed) {
    CCFadeOutTRTiles* tr = startAt(CCFadeOutTRTiles::create(1, CCSizeMake(4, 4)), 0.5f);
    CCTiledGrid3D* grid = tiles(node);
    // At t = 0.5 the share left of tile (i, j) is ((i + j) / 4)^6, the 4 being half of 4 + 4. Tile
    // (0, 0) gets 0 and is switched off; (3, 3) gets 1.5^6, which is over 1, and stays whole.
    EXPECT_TRUE(collapsed(grid->tile(ccp(0, 0))));
    EXPECT_TRUE(same(grid->tile(ccp(3, 3)), grid->originalTile(ccp(3, 3))));
    // (2 / 4)^6 of the tile is left: it shrinks to that share around its centre
    float k = 1 - powf(0.5f, 6);
    // The tile spans 16 to 32 with its centre 8 from each side, and k = 1 - 1/64 = 0.984375. The
    // left side moves to 23.875 and the top to 24.125, leaving a quarter of a pixel.
    EXPECT_FLOAT_EQ(grid->tile(ccp(1, 1)).bl.x, 16 + 8 * k);
    EXPECT_FLOAT_EQ(grid->tile(ccp(1, 1)).tr.y, 32 - 8 * k);
    // Going back in time restores even a tile that was switched off, because each update works
    // from the original tiles and not from the current ones.
    tr->update(0);
    EXPECT_TRUE(same(grid->tile(ccp(0, 0)), grid->originalTile(ccp(0, 0))));

    startAt(CCFadeOutBLTiles::create(1, CCSizeMake(4, 4)), 1);
    // The start put a new grid on the node, so the pointer has to be fetched again after each one.
    grid = tiles(node);
    // This fade closes in on the bottom left, and even at t = 1 the tile it ends on still stands,
    // while its neighbour (0, 1) is gone.
    EXPECT_TRUE(same(grid->tile(ccp(0, 0)), grid->originalTile(ccp(0, 0))));
    EXPECT_TRUE(collapsed(grid->tile(ccp(0, 1))));
    EXPECT_TRUE(collapsed(grid->tile(ccp(3, 3))));

    startAt(CCFadeOutUpTiles::create(1, CCSizeMake(4, 4)), 0.5f);
    grid = tiles(node);
    EXPECT_TRUE(collapsed(grid->tile(ccp(2, 0))));
    // rows flatten: only y moves
    EXPECT_FLOAT_EQ(grid->tile(ccp(2, 1)).bl.x, 32);
    // In row 1 of 4 the bottom edge rises from 16 towards the middle of the tile, while x stays at
    // 2 * 16 = 32.
    EXPECT_GT(grid->tile(ccp(2, 1)).bl.y, 16);

    // The same holds for the downward fade: at its end the bottom row is left whole.
    startAt(CCFadeOutDownTiles::create(1, CCSizeMake(4, 4)), 1);
    grid = tiles(node);
    EXPECT_TRUE(same(grid->tile(ccp(2, 0)), grid->originalTile(ccp(2, 0))));
    EXPECT_TRUE(collapsed(grid->tile(ccp(2, 3))));
}

TEST_F(GridActionTest, TurnOffTilesSwitchesOffTheSameShareInTheSameOrderEveryRun) {
    auto offAt = [&](float t) {
        // Each call makes a new action and a new grid, so the runs share nothing but the order the
        // action itself works out.
        CCTurnOffTiles* action = startAt(CCTurnOffTiles::create(1, CCSizeMake(12, 12)), 0);
        action->update(t);
        std::set<int> off;
        CCTiledGrid3D* grid = tiles(node);
        for (int i = 0; i < 12; ++i) {
            for (int j = 0; j < 12; ++j) {
                if (collapsed(grid->tile(ccp(i, j)))) {
                    // j stays below 12, so every tile has its own number from 0 to 143 and the set
                    // size counts tiles.
                    off.insert(i * 12 + j);
                }
            }
        }
        return off;
    };
    std::set<int> half = offAt(0.5f);
    EXPECT_EQ(half.size(), 72u);
    // Moves the C library's random state between the runs. The order must not depend on it, or the
    // second set would differ from the first.
    srand(1234);
    EXPECT_EQ(offAt(0.5f), half);
    EXPECT_EQ(offAt(1).size(), 144u);
    EXPECT_TRUE(offAt(0).empty());
}

TEST_F(GridActionTest, ShuffledTilesEndOnDistinctCellsAndTruncateTheirPixelOffsets) {
    // whole-pixel steps: at t = 1 the tiles fill the cells again, in another order
    startAt(CCShuffleTiles::create(1, CCSizeMake(4, 4), 5), 1);
    CCTiledGrid3D* grid = tiles(node);
    // If two tiles ended on the same cell, the set of corners would be smaller than the 16
    // originals and the two could not be equal.
    std::set<std::pair<float, float>> corners, originals;
    int moved = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            ccQuad3 now = grid->tile(ccp(i, j)), was = grid->originalTile(ccp(i, j));
            corners.insert({now.bl.x, now.bl.y});
            originals.insert({was.bl.x, was.bl.y});
            // Counts the tiles that left their place, because a shuffle that moved nothing would
            // also pass the comparison of the sets.
            moved += same(now, was) ? 0 : 1;
        }
    }
    EXPECT_EQ(corners, originals);
    EXPECT_GT(moved, 0);

    // a step of 64 / 3 pixels: a tile's offset at t is (int)(delta * t * step)
    CCShuffleTiles* shuffle = startAt(CCShuffleTiles::create(1, CCSizeMake(3, 3), 5), 0.5f);
    grid = tiles(node);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            CCSize delta = shuffle->getDelta(CCSizeMake(i, j));
            // The delta is in cells. One cell at half time is 0.5 * 21.33 = 10.67 pixels, cut to
            // 10; one cell the other way gives -10, as the cast cuts towards zero.
            float expected = static_cast<float>(static_cast<int>(delta.width * 0.5f * (64.0f / 3)));
            EXPECT_FLOAT_EQ(grid->tile(ccp(i, j)).br.x - grid->originalTile(ccp(i, j)).br.x, expected);
        }
    }

    // the same seed gives the same order
    srand(99);
    CCShuffleTiles* again = startAt(CCShuffleTiles::create(1, CCSizeMake(3, 3), 5), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again->getDelta(CCSizeMake(i, 1)).width, shuffle->getDelta(CCSizeMake(i, 1)).width);
        EXPECT_EQ(again->getDelta(CCSizeMake(i, 1)).height, shuffle->getDelta(CCSizeMake(i, 1)).height);
    }
}

TEST_F(GridActionTest, ShakingMovesEveryCoordinateWithinItsRangeAndKeepsZWhenAsked) {
    // With range 1 the whole-pixel offset is -1 or 0 but not 1: the top end is left out. The last
    // argument, false, keeps z out of the shaking, as the tl.z check shows.
    CCShakyTiles3D* shaky = startAt(CCShakyTiles3D::create(1, CCSizeMake(4, 4), 1, false), 0.5f);
    CCTiledGrid3D* grid = tiles(node);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            ccQuad3 now = grid->tile(ccp(i, j));
            ccQuad3 was = grid->originalTile(ccp(i, j));
            float dx = now.tr.x - was.tr.x, dy = now.bl.y - was.bl.y;
            EXPECT_TRUE(dx == -1 || dx == 0) << dx;
            EXPECT_TRUE(dy == -1 || dy == 0) << dy;
            EXPECT_EQ(now.tl.z, was.tl.z);
        }
    }

    // a range below 1 keeps the tiles still
    startAt(CCShakyTiles3D::create(1, CCSizeMake(4, 4), 0, true), 0.5f);
    grid = tiles(node);
    EXPECT_TRUE(same(grid->tile(ccp(2, 2)), grid->originalTile(ccp(2, 2))));
    (void)shaky;

    // shattering scatters once and then leaves the tiles where they fell
    CCShatteredTiles3D* shatter = startAt(CCShatteredTiles3D::create(1, CCSizeMake(4, 4), 5, true), 0.1f);
    grid = tiles(node);
    // Copied before the next update, so a second scattering would show as a difference. The first
    // update, at 0.1, has already thrown the tiles.
    std::vector<ccQuad3> first = grid->getTiles();
    shatter->update(0.9f);
    EXPECT_EQ(memcmp(first.data(), grid->getTiles().data(), first.size() * sizeof(ccQuad3)), 0);
}

TEST_F(GridActionTest, WavesSetTheHeightAndJumpsAddToIt) {
    startAt(CCWavesTiles3D::create(1, CCSizeMake(2, 2), 2, 10), 0.125f);
    CCTiledGrid3D* grid = tiles(node);
    // sin(0.125 * pi * 2 * 2 + (32 + 0) * 0.01) * 10 for tile (0, 1)
    float z = sinf(0.125f * 3.1415927f * 4 + 0.32f) * 10;
    // The height is about 9.49 and is the same at opposite corners: a wave lifts each tile as a
    // flat piece and does not bend it.
    EXPECT_NEAR(grid->tile(ccp(0, 1)).tr.z, z, 1e-4);
    EXPECT_NEAR(grid->tile(ccp(0, 1)).bl.z, z, 1e-4);

    // with the waved heights as the new originals, jumps add their own
    grid->setReuseGrid(1);
    startAt(CCJumpTiles3D::create(1, CCSizeMake(2, 2), 1, 4), 0.25f);
    EXPECT_EQ(tiles(node), grid);
    EXPECT_NEAR(grid->tile(ccp(0, 1)).tr.z, z - 4, 1e-4);  // odd tile: sin(pi * 1.5) * 4
    // The even tile jumps the opposite way, sin(pi * 0.5) * 4 = 4. It is measured from its own
    // original, which the wave had already lifted to another height.
    EXPECT_NEAR(grid->tile(ccp(0, 0)).tr.z - grid->originalTile(ccp(0, 0)).tr.z, 4, 1e-4);
}

TEST_F(GridActionTest, AmplitudeWrappersScaleTheEffectAndMoveItAlong) {
    CCWavesTiles3D* waves = CCWavesTiles3D::create(1, CCSizeMake(2, 2), 1, 10);
    CCAccelDeccelAmplitude* accelDeccel = CCAccelDeccelAmplitude::create(waves, 2);
    ASSERT_NE(accelDeccel, nullptr);
    EXPECT_FLOAT_EQ(accelDeccel->getDuration(), 2);
    EXPECT_FLOAT_EQ(accelDeccel->getRate(), 1);
    // Starting the wrapper also starts the waves inside it, and that is what puts the grid on the
    // node.
    accelDeccel->startWithTarget(node);
    accelDeccel->update(0.25f);
    // The rate climbs to 1 at half time and falls again: 0.25 * 2 = 0.5 here, and (1 - 0.75) * 2 =
    // 0.5 at the later step.
    EXPECT_FLOAT_EQ(waves->getAmplitudeRate(), 0.5f);
    // the waves moved to t = 0.25 with half their amplitude
    float z = sinf(0.25f * 3.1415927f * 2 + 0.32f) * 10 * 0.5f;
    EXPECT_NEAR(tiles(node)->tile(ccp(0, 1)).tr.z, z, 1e-4);
    accelDeccel->update(0.75f);
    EXPECT_FLOAT_EQ(waves->getAmplitudeRate(), 0.5f);

    CCJumpTiles3D* jumps = CCJumpTiles3D::create(1, CCSizeMake(2, 2), 1, 4);
    CCAccelAmplitude* accel = CCAccelAmplitude::create(jumps, 2);
    // The rate is an exponent on the progress: 0.5^2 = 0.25. The slowing wrapper below runs from
    // the other end, 1 - 0.25 = 0.75.
    accel->setRate(2);
    startAt(accel, 0.5f);
    EXPECT_FLOAT_EQ(jumps->getAmplitudeRate(), 0.25f);
    // Wraps the same jumps as the wrapper before it. The amplitude rate is kept in the jumps, so
    // the last wrapper to update decides it.
    CCDeccelAmplitude* deccel = CCDeccelAmplitude::create(jumps, 2);
    startAt(deccel, 0.25f);
    EXPECT_FLOAT_EQ(jumps->getAmplitudeRate(), 0.75f);

    // With nothing to wrap no wrapper is made, so callers that may pass null have to check the
    // result.
    EXPECT_EQ(CCAccelAmplitude::create(nullptr, 1), nullptr);
    CCActionInterval* back = CCDeccelAmplitude::create(jumps, 3)->reverse();
    ASSERT_NE(back, nullptr);
    // The reverse is of the same slowing class, not an accelerating one, and keeps the duration.
    EXPECT_EQ(typeid(*back), typeid(CCDeccelAmplitude));
    EXPECT_FLOAT_EQ(back->getDuration(), 3);
}

// Copies are of the same class with the same duration, grid size and parameters.
struct CopyCase {
    // Becomes part of the test's name, where gtest allows only letters, digits and underscores and
    // wants each name once.
    std::string name;
    // A function and not a finished action, because gtest builds the parameters before any fixture
    // has set up the window; the action is made inside the running test.
    std::function<CCActionInterval*()> make;
    std::function<float(CCObject*)> parameter;  // a parameter the copy must keep
};

// Lets gtest print a failing case by its name; without it the parameter would be printed as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const CopyCase& c) { return os << c.name; }

class GridActionCopyTest : public GridActionTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(GridActionCopyTest, ACopyKeepsItsClassGridSizeAndParameters) {
    CCActionInterval* original = GetParam().make();
    ASSERT_NE(original, nullptr);
    // copy() hands over a reference of its own, which the pool takes care of from here.
    CCActionInterval* copy = static_cast<CCActionInterval*>(original->copy()->autorelease());
    // Stops the test when the classes differ, because the casts to the original's class further
    // down rely on it.
    ASSERT_EQ(typeid(*copy), typeid(*original));
    EXPECT_FLOAT_EQ(copy->getDuration(), original->getDuration());
    // An action that is no CCGridAction skips this part and is judged by its class, duration and
    // parameter.
    if (CCGridAction* grid = dynamic_cast<CCGridAction*>(original)) {
        EXPECT_EQ(static_cast<CCGridAction*>(copy)->getGridSize().width, grid->getGridSize().width);
        EXPECT_EQ(static_cast<CCGridAction*>(copy)->getGridSize().height, grid->getGridSize().height);
    }
    EXPECT_FLOAT_EQ(GetParam().parameter(copy), GetParam().parameter(original));

    // the copy runs as its own action and draws through a grid of its own kind
    startAt(copy, 0.5f);
    if (dynamic_cast<CCGridAction*>(copy) != nullptr) {
        ASSERT_NE(node->getGrid(), nullptr);
        EXPECT_TRUE(node->getGrid()->isActive());
    }
}

// For the cases that have no value to compare: both sides give 0, and the checks on class,
// duration and grid size do the work.
float noParameter(CCObject*) { return 0; }

INSTANTIATE_TEST_SUITE_P(
    Actions, GridActionCopyTest,
    testing::Values(
        CopyCase{"Grid3DAction", [] { return CCGrid3DAction::create(1, CCSizeMake(3, 2)); }, noParameter},
        CopyCase{"TiledGrid3DAction", [] { return CCTiledGrid3DAction::create(1, CCSizeMake(3, 2)); }, noParameter},
        CopyCase{"ShakyTiles", [] { return CCShakyTiles3D::create(1, CCSizeMake(3, 2), 4, true); }, noParameter},
        CopyCase{"ShatteredTiles", [] { return CCShatteredTiles3D::create(1, CCSizeMake(3, 2), 4, true); },
                 noParameter},
        CopyCase{"ShuffleTiles", [] { return CCShuffleTiles::create(1, CCSizeMake(3, 2), 9); }, noParameter},
        CopyCase{"FadeOutTR", [] { return CCFadeOutTRTiles::create(1, CCSizeMake(3, 2)); }, noParameter},
        CopyCase{"FadeOutBL", [] { return CCFadeOutBLTiles::create(1, CCSizeMake(3, 2)); }, noParameter},
        CopyCase{"FadeOutUp", [] { return CCFadeOutUpTiles::create(1, CCSizeMake(3, 2)); }, noParameter},
        CopyCase{"FadeOutDown", [] { return CCFadeOutDownTiles::create(1, CCSizeMake(3, 2)); }, noParameter},
        CopyCase{"TurnOffTiles", [] { return CCTurnOffTiles::create(1, CCSizeMake(3, 2), 7); }, noParameter},
        CopyCase{"WavesKeepTheirAmplitude", [] { return CCWavesTiles3D::create(1, CCSizeMake(3, 2), 2, 12); },
                 [](CCObject* a) { return static_cast<CCWavesTiles3D*>(a)->getAmplitude(); }},
        CopyCase{"JumpsKeepTheirAmplitude", [] { return CCJumpTiles3D::create(1, CCSizeMake(3, 2), 2, 7); },
                 [](CCObject* a) { return static_cast<CCJumpTiles3D*>(a)->getAmplitude(); }},
        CopyCase{"SplitRows", [] { return CCSplitRows::create(1, 3); }, noParameter},
        CopyCase{"SplitCols", [] { return CCSplitCols::create(1, 3); }, noParameter},
        CopyCase{"AccelAmplitude",
                 [] {
                     CCAccelAmplitude* a =
                         CCAccelAmplitude::create(CCWavesTiles3D::create(1, CCSizeMake(3, 2), 1, 5), 2);
                     // The rate is not an argument of create, so a copy built only from the
                     // duration and the wrapped action would lose this 3.
                     a->setRate(3);
                     return a;
                 },
                 [](CCObject* a) { return static_cast<CCAccelAmplitude*>(a)->getRate(); }},
        CopyCase{"DeccelAmplitude",
                 [] { return CCDeccelAmplitude::create(CCWavesTiles3D::create(1, CCSizeMake(3, 2), 1, 5), 2); },
                 [](CCObject* a) { return static_cast<CCDeccelAmplitude*>(a)->getRate(); }},
        CopyCase{"AccelDeccelAmplitude",
                 [] { return CCAccelDeccelAmplitude::create(CCWavesTiles3D::create(1, CCSizeMake(3, 2), 1, 5), 2); },
                 [](CCObject* a) { return static_cast<CCAccelDeccelAmplitude*>(a)->getRate(); }}),
    [](const testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

TEST_F(GridActionTest, CopiesOfTheGridSwitchesAreSwitchesToo) {
    CCReuseGrid* reuse = static_cast<CCReuseGrid*>(CCReuseGrid::create(4)->copy()->autorelease());
    CCStopGrid* stop = static_cast<CCStopGrid*>(CCStopGrid::create()->copy()->autorelease());
    ASSERT_EQ(typeid(*reuse), typeid(CCReuseGrid));
    ASSERT_EQ(typeid(*stop), typeid(CCStopGrid));
    // At t = 0 no tile is off yet; the action is only there to put an active grid on the node for
    // the two switches.
    startAt(CCTurnOffTiles::create(1, CCSizeMake(2, 2)), 0);
    // The reuse comes before the stop because it has no effect on an inactive grid. The count goes
    // from 0 to 4, so the copy has kept its number.
    reuse->startWithTarget(node);
    EXPECT_EQ(node->getGrid()->getReuseGrid(), 4);
    stop->startWithTarget(node);
    EXPECT_FALSE(node->getGrid()->isActive());
}

}  // namespace
