// The tiled-grid effects.
#include "CCActionTiledGrid.h"

#include <cmath>
#include <cstdlib>

#include "CCActionFactory.h"
#include "CCDirector.h"
#include "effects/CCGrid.h"
#include "support/CCPointExtension.h"

// Shakes, moves and hides the tiles of a grid. An update takes a tile's resting corners from
// originalTile, changes that copy and writes it with setTile, so offsets do not add up from frame
// to frame. Shuffling and turning off draw a random tile order in startWithTarget, which has to
// run before update; the splits read the window size there. The fade-outs share one update and
// differ in testFunc, which rates a tile from 0 (gone) to 1 or more (whole). Tiles are numbered
// column by column wherever a single index stands for a position.
NS_CC_BEGIN

namespace {

const float kPi = 3.1415927f;

// A seed of all bits set leaves the generator as it is.
const unsigned int kKeepRandomSequence = static_cast<unsigned int>(-1);

// One random offset in [-range, range); none for a range below 1.
int randomOffset(int range) { return range < 1 ? 0 : (rand() % (range * 2)) - range; }

// Adds a fresh offset to each corner's x, then to each y, then (when asked) to each z, corners
// in the quad's order.
void jitter(ccQuad3& coords, int range, bool alsoZ) {
    // The corners are walked through pointers so that each pass can write straight into the
    // caller's quad.
    ccVertex3F* corners[4] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
    for (ccVertex3F* corner : corners) {
        // A range of 5 gives whole offsets from -5 to 4. Each corner draws its own, so the tile is
        // distorted and not just moved.
        corner->x += randomOffset(range);
    }
    // A separate pass, not merged with the one for x: the order of the rand calls decides which
    // corner gets which number, so merging them would change the picture for a given seed.
    for (ccVertex3F* corner : corners) {
        corner->y += randomOffset(range);
    }
    if (alsoZ) {
        for (ccVertex3F* corner : corners) {
            corner->z += randomOffset(range);
        }
    }
}

// Fisher-Yates from the end with rand.
void shuffleWithRand(unsigned int* pArray, unsigned int nLen) {
    // The index is signed so that it can pass 0 and stop, and a length of 0 starts at -1 and does
    // nothing. With three entries, i runs 2, 1, 0 and j is drawn from 0 to i; the last round swaps
    // entry 0 with itself but still uses up one random number.
    for (int i = static_cast<int>(nLen) - 1; i >= 0; i--) {
        unsigned int j = static_cast<unsigned int>(rand()) % static_cast<unsigned int>(i + 1);
        unsigned int v = pArray[i];
        pArray[i] = pArray[j];
        pArray[j] = v;
    }
}

// 0, 1, ..., count - 1 in a random order (reseeded first unless the seed says not to).
std::vector<unsigned int> shuffledOrder(unsigned int count, unsigned int seed) {
    // srand sets the program-wide sequence, so a seed here also affects later rand calls
    // elsewhere. The same seed and count give the same order again.
    if (seed != kKeepRandomSequence) {
        srand(seed);
    }
    std::vector<unsigned int> order(count);
    for (unsigned int i = 0; i < count; ++i) {
        order[i] = i;
    }
    if (count > 0) {
        shuffleWithRand(order.data(), count);
    }
    return order;
}

// The floats are multiplied first and the product is then truncated: 16 by 12 gives 192.
unsigned int tileCount(const CCSize& gridSize) { return static_cast<unsigned int>(gridSize.width * gridSize.height); }

}  // namespace

// CCShakyTiles3D ----------------------------------------------------------------------------------

CCShakyTiles3D* CCShakyTiles3D::create(float duration, const CCSize& gridSize, int nRange, bool bShakeZ) {
    return action_factory::createIf<CCShakyTiles3D>(
        [&](CCShakyTiles3D* p) { return p->initWithDuration(duration, gridSize, nRange, bShakeZ); });
}

bool CCShakyTiles3D::initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShakeZ) {
    // A failed base init leaves the action's own settings untouched.
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nRandrange = nRange;
    m_bShakeZ = bShakeZ;
    return true;
}

CCObject* CCShakyTiles3D::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCShakyTiles3D> scope(pZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShakeZ);
    return scope.copy;
}

void CCShakyTiles3D::update(float time) {
    CC_UNUSED_PARAM(time);
    for (int i = 0; i < m_sGridSize.width; ++i) {
        for (int j = 0; j < m_sGridSize.height; ++j) {
            // Taken from the resting tile on every update, so the shake stays within the range
            // around it however long the action runs. The progress plays no part.
            ccQuad3 coords = originalTile(ccp(i, j));
            jitter(coords, m_nRandrange, m_bShakeZ);
            setTile(ccp(i, j), coords);
        }
    }
}

// CCShatteredTiles3D ------------------------------------------------------------------------------

CCShatteredTiles3D* CCShatteredTiles3D::create(float duration, const CCSize& gridSize, int nRange, bool bShatterZ) {
    return action_factory::createIf<CCShatteredTiles3D>(
        [&](CCShatteredTiles3D* p) { return p->initWithDuration(duration, gridSize, nRange, bShatterZ); });
}

bool CCShatteredTiles3D::initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShatterZ) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    // Clears the latch that update sets after its one pass. A copy is set up through this method
    // too, so it scatters its tiles afresh.
    m_bOnce = false;
    m_nRandrange = nRange;
    m_bShatterZ = bShatterZ;
    return true;
}

CCObject* CCShatteredTiles3D::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCShatteredTiles3D> scope(pZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShatterZ);
    return scope.copy;
}

void CCShatteredTiles3D::update(float time) {
    CC_UNUSED_PARAM(time);
    // The tiles keep the corners written by the first pass; another pass would draw new offsets
    // and turn the still picture into a shake.
    if (m_bOnce) {
        return;
    }
    for (int i = 0; i < m_sGridSize.width; ++i) {
        for (int j = 0; j < m_sGridSize.height; ++j) {
            ccQuad3 coords = originalTile(ccp(i, j));
            jitter(coords, m_nRandrange, m_bShatterZ);
            setTile(ccp(i, j), coords);
        }
    }
    m_bOnce = true;
}

// CCShuffleTiles ----------------------------------------------------------------------------------

CCShuffleTiles* CCShuffleTiles::create(float duration, const CCSize& gridSize, unsigned int seed) {
    return action_factory::createIf<CCShuffleTiles>(
        [&](CCShuffleTiles* p) { return p->initWithDuration(duration, gridSize, seed); });
}

bool CCShuffleTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nSeed = seed;
    // The order and the tiles belong to one run and are built in startWithTarget; until then
    // update finds an empty list and moves nothing.
    m_pTilesOrder.clear();
    m_pTiles.clear();
    return true;
}

CCObject* CCShuffleTiles::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCShuffleTiles> scope(pZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    // Only the settings go into the copy. It draws its own order when started, which is the same
    // one if the seed reseeds the generator.
    scope.copy->initWithDuration(m_fDuration, m_sGridSize, m_nSeed);
    return scope.copy;
}

void CCShuffleTiles::shuffle(unsigned int* pArray, unsigned int nLen) { shuffleWithRand(pArray, nLen); }

// Gives the way from a tile's own place to its shuffled place, counted in tiles. In a grid of 4
// columns and 3 rows, the tile at column 1, row 2 has index 1 * 3 + 2 = 5. If entry 5 of the order
// is 7, the destination is column 7 / 3 = 2, row 7 % 3 = 1, and the result is (1, -1).
CCSize CCShuffleTiles::getDelta(const CCSize& pos) {
    unsigned int rows = static_cast<unsigned int>(m_sGridSize.height);
    unsigned int idx = static_cast<unsigned int>(pos.width * m_sGridSize.height + pos.height);
    // Guards the division by rows and the array access; a tile without an entry in the order gets
    // no displacement.
    if (rows == 0 || idx >= m_pTilesOrder.size()) {
        return CCSizeMake(0, 0);
    }
    unsigned int k = m_pTilesOrder[idx];
    // An integer division on purpose: the fraction must be gone before the conversion to float.
    float column = static_cast<float>(k / rows);
    float row = static_cast<float>(k % rows);
    return CCSizeMake(static_cast<float>(static_cast<int>(column - pos.width)),
                      static_cast<float>(static_cast<int>(row - pos.height)));
}

void CCShuffleTiles::placeTile(const CCPoint& pos, Tile* t) {
    CCTiledGrid3D* pGrid = targetGrid();
    if (pGrid == NULL) {
        return;
    }
    ccQuad3 coords = originalTile(pos);
    CCPoint step = pGrid->getStep();
    // The position is an offset in tiles, scaled here by the tile size and cut to a whole number
    // towards zero: 0.3 of a 32 wide tile is 9.6 and moves it by 9. All four corners get the same
    // shift, so the tile keeps its shape.
    float dx = static_cast<float>(static_cast<int>(t->position.x * step.x));
    float dy = static_cast<float>(static_cast<int>(t->position.y * step.y));
    ccVertex3F* corners[4] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
    for (ccVertex3F* corner : corners) {
        corner->x += dx;
        corner->y += dy;
    }
    setTile(pos, coords);
}

void CCShuffleTiles::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);

    m_nTilesCount = tileCount(m_sGridSize);
    // Must be filled before the loop below, because getDelta reads it.
    m_pTilesOrder = shuffledOrder(m_nTilesCount, m_nSeed);

    m_pTiles.assign(m_nTilesCount, Tile());
    size_t k = 0;
    for (int i = 0; i < m_sGridSize.width; ++i) {
        // k counts rows within columns, which matches the index getDelta computes from the same i
        // and j.
        for (int j = 0; j < m_sGridSize.height; ++j, ++k) {
            Tile& tile = m_pTiles[k];
            tile.position = ccp(i, j);
            tile.startPosition = ccp(i, j);
            tile.delta = getDelta(CCSizeMake(i, j));
        }
    }
}

void CCShuffleTiles::update(float time) {
    size_t k = 0;
    for (int i = 0; i < m_sGridSize.width; ++i) {
        for (int j = 0; j < m_sGridSize.height && k < m_pTiles.size(); ++j, ++k) {
            Tile& tile = m_pTiles[k];
            // At 0 each tile rests in its own place and at 1 it has gone its full delta. The order
            // holds each index once, so at the end no two tiles share a place.
            tile.position = ccpMult(ccp(tile.delta.width, tile.delta.height), time);
            placeTile(ccp(i, j), &tile);
        }
    }
}

// The fade-out family -----------------------------------------------------------------------------

CCFadeOutTRTiles* CCFadeOutTRTiles::create(float duration, const CCSize& gridSize) {
    return action_factory::createIf<CCFadeOutTRTiles>(
        [&](CCFadeOutTRTiles* p) { return p->initWithDuration(duration, gridSize); });
}

CCObject* CCFadeOutTRTiles::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCFadeOutTRTiles, CCTiledGrid3DAction>(this, pZone);
}

float CCFadeOutTRTiles::testFunc(const CCSize& pos, float time) {
    CCPoint n = ccpMult(ccp(m_sGridSize.width, m_sGridSize.height), time);
    // At the start n is zero and the division below impossible; 1 means that each tile is still
    // whole.
    if ((n.x + n.y) == 0.0f) {
        return 1.0f;
    }
    // The sweep starts at tile (0, 0). In a 4 by 4 grid at time 0.5 the divisor is 4: tile (0, 0)
    // rates 0, tile (1, 1) rates 0.5 to the sixth, about 0.016, and tile (2, 2) rates 1. The high
    // power keeps the band of partly shrunk tiles narrow.
    return powf((pos.width + pos.height) / (n.x + n.y), 6);
}

void CCFadeOutTRTiles::turnOnTile(const CCPoint& pos) { setTile(pos, originalTile(pos)); }

// With all corners at the same point the tile has no area, so nothing of it is drawn.
void CCFadeOutTRTiles::turnOffTile(const CCPoint& pos) { setTile(pos, ccQuad3()); }

void CCFadeOutTRTiles::transformTile(const CCPoint& pos, float distance) {
    CCTiledGrid3D* pGrid = targetGrid();
    if (pGrid == NULL) {
        return;
    }
    ccQuad3 coords = originalTile(pos);
    CCPoint step = pGrid->getStep();
    // Each corner moves towards the middle of the tile by this share of half its size. For a 32
    // wide tile and a distance of 0.25, k is 0.75, both sides move in by 12 and a width of 8 is
    // left; a distance of 0 would close it completely.
    float k = 1 - distance;

    coords.bl.x += (step.x / 2) * k;
    coords.bl.y += (step.y / 2) * k;

    coords.br.x -= (step.x / 2) * k;
    coords.br.y += (step.y / 2) * k;

    coords.tl.x += (step.x / 2) * k;
    coords.tl.y -= (step.y / 2) * k;

    coords.tr.x -= (step.x / 2) * k;
    coords.tr.y -= (step.y / 2) * k;

    setTile(pos, coords);
}

void CCFadeOutTRTiles::update(float time) {
    for (int i = 0; i < m_sGridSize.width; ++i) {
        for (int j = 0; j < m_sGridSize.height; ++j) {
            float distance = testFunc(CCSizeMake(i, j), time);
            // The rating is not capped: tiles the sweep has not reached may rate far above 1 and
            // count as whole. Only values between 0 and 1 may go to transformTile, as a larger one
            // would make k negative and enlarge the tile.
            if (distance == 0) {
                turnOffTile(ccp(i, j));
            } else if (distance < 1) {
                transformTile(ccp(i, j), distance);
            } else {
                turnOnTile(ccp(i, j));
            }
        }
    }
}

CCFadeOutBLTiles* CCFadeOutBLTiles::create(float duration, const CCSize& gridSize) {
    return action_factory::createIf<CCFadeOutBLTiles>(
        [&](CCFadeOutBLTiles* p) { return p->initWithDuration(duration, gridSize); });
}

CCObject* CCFadeOutBLTiles::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCFadeOutBLTiles, CCFadeOutTRTiles>(this, pZone);
}

float CCFadeOutBLTiles::testFunc(const CCSize& pos, float time) {
    // The threshold shrinks as time runs, so the sweep goes the other way, from the highest column
    // and row towards (0, 0).
    CCPoint n = ccpMult(ccp(m_sGridSize.width, m_sGridSize.height), (1.0f - time));
    // Tile (0, 0) would divide by zero and is rated whole instead.
    if ((pos.width + pos.height) == 0) {
        return 1.0f;
    }
    // In a 4 by 4 grid at time 0.5 the dividend is 4: tile (3, 3) rates 4 / 6 to the sixth, about
    // 0.088, while tile (2, 2) rates 1 and is untouched.
    return powf((n.x + n.y) / (pos.width + pos.height), 6);
}

CCFadeOutUpTiles* CCFadeOutUpTiles::create(float duration, const CCSize& gridSize) {
    return action_factory::createIf<CCFadeOutUpTiles>(
        [&](CCFadeOutUpTiles* p) { return p->initWithDuration(duration, gridSize); });
}

CCObject* CCFadeOutUpTiles::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCFadeOutUpTiles, CCFadeOutTRTiles>(this, pZone);
}

float CCFadeOutUpTiles::testFunc(const CCSize& pos, float time) {
    CCPoint n = ccpMult(ccp(m_sGridSize.width, m_sGridSize.height), time);
    if (n.y == 0.0f) {
        return 1.0f;
    }
    // Only the row counts, so whole rows change together, starting with row 0. With 4 rows at time
    // 0.5, n.y is 2: row 0 rates 0, row 1 about 0.016 and row 2 rates 1.
    return powf(pos.height / n.y, 6);
}

void CCFadeOutUpTiles::transformTile(const CCPoint& pos, float distance) {
    CCTiledGrid3D* pGrid = targetGrid();
    if (pGrid == NULL) {
        return;
    }
    ccQuad3 coords = originalTile(pos);
    CCPoint step = pGrid->getStep();
    float k = 1 - distance;

    // Only the heights close and the widths stay, so a row narrows to a line across the grid
    // instead of breaking up into separate squares.
    coords.bl.y += (step.y / 2) * k;
    coords.br.y += (step.y / 2) * k;
    coords.tl.y -= (step.y / 2) * k;
    coords.tr.y -= (step.y / 2) * k;

    setTile(pos, coords);
}

CCFadeOutDownTiles* CCFadeOutDownTiles::create(float duration, const CCSize& gridSize) {
    return action_factory::createIf<CCFadeOutDownTiles>(
        [&](CCFadeOutDownTiles* p) { return p->initWithDuration(duration, gridSize); });
}

CCObject* CCFadeOutDownTiles::copyWithZone(CCZone* pZone) {
    return action_factory::copyAs<CCFadeOutDownTiles, CCFadeOutUpTiles>(this, pZone);
}

float CCFadeOutDownTiles::testFunc(const CCSize& pos, float time) {
    CCPoint n = ccpMult(ccp(m_sGridSize.width, m_sGridSize.height), (1.0f - time));
    if (pos.height == 0) {
        return 1.0f;
    }
    // The rows go from the highest index down. With 4 rows at time 0.5, n.y is 2: row 3 rates 2 /
    // 3 to the sixth, about 0.088, and row 2 rates 1. The closing shape is the one inherited from
    // CCFadeOutUpTiles.
    return powf(n.y / pos.height, 6);
}

// CCTurnOffTiles ----------------------------------------------------------------------------------

CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize) { return create(duration, gridSize, 0); }

CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize, unsigned int seed) {
    return action_factory::createIf<CCTurnOffTiles>(
        [&](CCTurnOffTiles* p) { return p->initWithDuration(duration, gridSize, seed); });
}

bool CCTurnOffTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nSeed = seed;
    m_pTilesOrder.clear();
    return true;
}

CCObject* CCTurnOffTiles::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCTurnOffTiles> scope(pZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_sGridSize, m_nSeed);
    return scope.copy;
}

void CCTurnOffTiles::shuffle(unsigned int* pArray, unsigned int nLen) { shuffleWithRand(pArray, nLen); }

void CCTurnOffTiles::turnOnTile(const CCPoint& pos) { setTile(pos, originalTile(pos)); }

void CCTurnOffTiles::turnOffTile(const CCPoint& pos) { setTile(pos, ccQuad3()); }

void CCTurnOffTiles::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    m_nTilesCount = tileCount(m_sGridSize);
    // A seed of 0, which the shorter create passes, reseeds like any other value, so those actions
    // turn tiles off in the same order on each run.
    m_pTilesOrder = shuffledOrder(m_nTilesCount, m_nSeed);
}

void CCTurnOffTiles::update(float time) {
    unsigned int rows = static_cast<unsigned int>(m_sGridSize.height);
    // Without rows the remainder below would divide by zero.
    if (rows == 0) {
        return;
    }
    // The number of tiles that are off by now, rounded down: 12 tiles at time 0.5 give 6, and time
    // 1 gives them all.
    unsigned int l = static_cast<unsigned int>(time * static_cast<float>(m_nTilesCount));
    for (unsigned int i = 0; i < m_pTilesOrder.size(); i++) {
        unsigned int t = m_pTilesOrder[i];
        CCPoint tilePos =
            ccp(static_cast<float>(static_cast<unsigned int>(t / m_sGridSize.height)), static_cast<float>(t % rows));
        // Each tile is written on every update, not just the newly hidden ones, so tiles come back
        // when the progress runs backwards. In a grid with 3 rows, entry 7 stands for column 2,
        // row 1.
        if (i < l) {
            turnOffTile(tilePos);
        } else {
            turnOnTile(tilePos);
        }
    }
}

// CCWavesTiles3D ----------------------------------------------------------------------------------

CCWavesTiles3D* CCWavesTiles3D::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    return action_factory::createIf<CCWavesTiles3D>(
        [&](CCWavesTiles3D* p) { return p->initWithDuration(duration, gridSize, waves, amplitude); });
}

bool CCWavesTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    // Full strength unless an amplitude wrapper sets another rate while the action runs.
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCWavesTiles3D::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCWavesTiles3D> scope(pZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    return scope.copy;
}

void CCWavesTiles3D::update(float time) {
    for (int i = 0; i < m_sGridSize.width; i++) {
        for (int j = 0; j < m_sGridSize.height; j++) {
            // The resting position of the lower left corner sets the tile's phase, 0.01 radians
            // per unit, so the wave runs diagonally over the grid. The first term makes m_nWaves
            // full cycles over the duration: with 2 waves, a tile at the origin reaches the full
            // amplitude at time 0.125.
            ccQuad3 coords = originalTile(ccp(i, j));
            float z =
                sinf(time * kPi * m_nWaves * 2 + (coords.bl.y + coords.bl.x) * .01f) * m_fAmplitude * m_fAmplitudeRate;
            // One height for all four corners keeps the tile flat. It replaces the resting z,
            // whereas the jump effect adds to it.
            coords.bl.z = z;
            coords.br.z = z;
            coords.tl.z = z;
            coords.tr.z = z;
            setTile(ccp(i, j), coords);
        }
    }
}

// CCJumpTiles3D -----------------------------------------------------------------------------------

CCJumpTiles3D* CCJumpTiles3D::create(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                     float amplitude) {
    return action_factory::createIf<CCJumpTiles3D>(
        [&](CCJumpTiles3D* p) { return p->initWithDuration(duration, gridSize, numberOfJumps, amplitude); });
}

bool CCJumpTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                     float amplitude) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nJumps = numberOfJumps;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCJumpTiles3D::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCJumpTiles3D> scope(pZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_sGridSize, m_nJumps, m_fAmplitude);
    return scope.copy;
}

void CCJumpTiles3D::update(float time) {
    float sinz = (sinf(kPi * time * m_nJumps * 2) * m_fAmplitude * m_fAmplitudeRate);
    // Half a cycle ahead of sinz, so it has the opposite sign. With 1 jump at time 0.25, sinz is
    // the amplitude and this is its negative.
    float sinz2 = (sinf(kPi * (time * m_nJumps * 2 + 1)) * m_fAmplitude * m_fAmplitudeRate);

    for (int i = 0; i < m_sGridSize.width; i++) {
        for (int j = 0; j < m_sGridSize.height; j++) {
            ccQuad3 coords = originalTile(ccp(i, j));
            // Neighbours in a row or column differ in the parity of i + j, so the two heights form
            // a checkerboard.
            float dz = ((i + j) % 2) == 0 ? sinz : sinz2;
            coords.bl.z += dz;
            coords.br.z += dz;
            coords.tl.z += dz;
            coords.tr.z += dz;
            setTile(ccp(i, j), coords);
        }
    }
}

// CCSplitRows, CCSplitCols ------------------------------------------------------------------------

CCSplitRows* CCSplitRows::create(float duration, unsigned int nRows) {
    return action_factory::createIf<CCSplitRows>([&](CCSplitRows* p) { return p->initWithDuration(duration, nRows); });
}

bool CCSplitRows::initWithDuration(float duration, unsigned int nRows) {
    m_nRows = nRows;
    // One column of nRows tiles, which is why update walks only the rows, at column 0.
    return CCTiledGrid3DAction::initWithDuration(duration, CCSizeMake(1, static_cast<float>(nRows)));
}

CCObject* CCSplitRows::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCSplitRows> scope(pZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_nRows);
    return scope.copy;
}

void CCSplitRows::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    // Read once per start, so a change of window size during the run does not alter the distance.
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitRows::update(float time) {
    for (unsigned int j = 0; j < m_sGridSize.height; ++j) {
        ccQuad3 coords = originalTile(ccp(0, j));
        // Even rows slide towards negative x and odd rows towards positive x. With a window 960
        // wide, the shift is 240 at time 0.25 and the full width at time 1.
        float direction = (j % 2) == 0 ? -1.0f : 1.0f;
        float dx = direction * m_winSize.width * time;
        coords.bl.x += dx;
        coords.br.x += dx;
        coords.tl.x += dx;
        coords.tr.x += dx;
        setTile(ccp(0, j), coords);
    }
}

CCSplitCols* CCSplitCols::create(float duration, unsigned int nCols) {
    return action_factory::createIf<CCSplitCols>([&](CCSplitCols* p) { return p->initWithDuration(duration, nCols); });
}

bool CCSplitCols::initWithDuration(float duration, unsigned int nCols) {
    m_nCols = nCols;
    // A single row of nCols tiles, the counterpart of the grid in CCSplitRows.
    return CCTiledGrid3DAction::initWithDuration(duration, CCSizeMake(static_cast<float>(nCols), 1));
}

CCObject* CCSplitCols::copyWithZone(CCZone* pZone) {
    CCCopyScope<CCSplitCols> scope(pZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    scope.copy->initWithDuration(m_fDuration, m_nCols);
    return scope.copy;
}

void CCSplitCols::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitCols::update(float time) {
    for (unsigned int i = 0; i < m_sGridSize.width; ++i) {
        ccQuad3 coords = originalTile(ccp(i, 0));
        // Even columns go towards negative y and odd ones towards positive y, reaching one window
        // height at time 1.
        float direction = (i % 2) == 0 ? -1.0f : 1.0f;
        float dy = direction * m_winSize.height * time;
        coords.bl.y += dy;
        coords.br.y += dy;
        coords.tl.y += dy;
        coords.tr.y += dy;
        setTile(ccp(i, 0), coords);
    }
}

NS_CC_END
