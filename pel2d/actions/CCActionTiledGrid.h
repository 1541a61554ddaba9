#ifndef PEL2D_CCACTIONTILEDGRID_H
#define PEL2D_CCACTIONTILEDGRID_H

// The tiled-grid effects: they cut the target's picture into tiles and, every frame, recompute
// each tile from its original place: shaking, shattering, shuffling, fading tile by tile in four
// directions, switching tiles off in random order, waving, jumping, and splitting into sliding
// rows or columns. Tile (i, j) is column i and row j; every loop runs columns outer and rows
// inner. Randomness comes from the C library's rand, reseeded only where a class says so.

#include <vector>

#include "CCActionGrid.h"

NS_CC_BEGIN

/// Every tile jitters anew each frame by up to range - 1 pixels (a range below 1 keeps the
/// tiles still).
class CC_DLL CCShakyTiles3D : public CCTiledGrid3DAction {
public:
    CCShakyTiles3D() : m_nRandrange(0), m_bShakeZ(false) {}

    static CCShakyTiles3D* create(float duration, const CCSize& gridSize, int nRange, bool bShakeZ);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShakeZ);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

protected:
    int m_nRandrange;
    bool m_bShakeZ;
};

/// The tiles are scattered once, by the first update after init, and stay there.
class CC_DLL CCShatteredTiles3D : public CCTiledGrid3DAction {
public:
    CCShatteredTiles3D() : m_nRandrange(0), m_bOnce(false), m_bShatterZ(false) {}

    static CCShatteredTiles3D* create(float duration, const CCSize& gridSize, int nRange, bool bShatterZ);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShatterZ);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

protected:
    int m_nRandrange;
    bool m_bOnce;
    bool m_bShatterZ;
};

/// One tile of a shuffle: where it is and how far it travels, in tiles.
struct Tile {
    CCPoint position;
    CCPoint startPosition;
    CCSize delta;
};

/// Every tile slides to the cell of a random permutation. A seed other than all bits set
/// reseeds the C library's generator at every start.
class CC_DLL CCShuffleTiles : public CCTiledGrid3DAction {
public:
    CCShuffleTiles() : m_nSeed(0), m_nTilesCount(0) {}

    static CCShuffleTiles* create(float duration, const CCSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);

    /// Fisher-Yates from the end, with rand.
    void shuffle(unsigned int* pArray, unsigned int nLen);
    /// How far the tile at pos travels, in whole tiles.
    CCSize getDelta(const CCSize& pos);
    /// The tile at pos moved by the tile's position times the grid step.
    void placeTile(const CCPoint& pos, Tile* t);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

protected:
    unsigned int m_nSeed;
    unsigned int m_nTilesCount;
    std::vector<unsigned int> m_pTilesOrder;
    std::vector<Tile> m_pTiles;
};

/// The tiles shrink to their centres and vanish in a band that moves from the bottom left
/// towards the top right.
class CC_DLL CCFadeOutTRTiles : public CCTiledGrid3DAction {
public:
    static CCFadeOutTRTiles* create(float duration, const CCSize& gridSize);

    /// How much of the tile at pos is left at the time: 0 off, 1 or more whole.
    virtual float testFunc(const CCSize& pos, float time);
    void turnOnTile(const CCPoint& pos);
    void turnOffTile(const CCPoint& pos);
    /// The tile at pos shrunk to the given share of its size around its centre.
    virtual void transformTile(const CCPoint& pos, float distance);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
};

/// Fades from the top right towards the bottom left; the bottom-left tile stays.
class CC_DLL CCFadeOutBLTiles : public CCFadeOutTRTiles {
public:
    static CCFadeOutBLTiles* create(float duration, const CCSize& gridSize);
    virtual float testFunc(const CCSize& pos, float time);
    virtual CCObject* copyWithZone(CCZone* pZone);
};

/// Rows flatten to their middles and vanish from the bottom up.
class CC_DLL CCFadeOutUpTiles : public CCFadeOutTRTiles {
public:
    static CCFadeOutUpTiles* create(float duration, const CCSize& gridSize);
    virtual float testFunc(const CCSize& pos, float time);
    virtual void transformTile(const CCPoint& pos, float distance);
    virtual CCObject* copyWithZone(CCZone* pZone);
};

/// Rows vanish from the top down; the bottom row stays.
class CC_DLL CCFadeOutDownTiles : public CCFadeOutUpTiles {
public:
    static CCFadeOutDownTiles* create(float duration, const CCSize& gridSize);
    virtual float testFunc(const CCSize& pos, float time);
    virtual CCObject* copyWithZone(CCZone* pZone);
};

/// Switches tiles off in a random order: by time t the first t of them. A seed other than all
/// bits set reseeds the C library's generator at every start.
class CC_DLL CCTurnOffTiles : public CCTiledGrid3DAction {
public:
    CCTurnOffTiles() : m_nSeed(0), m_nTilesCount(0) {}

    /// Seed 0.
    static CCTurnOffTiles* create(float duration, const CCSize& gridSize);
    static CCTurnOffTiles* create(float duration, const CCSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);

    void shuffle(unsigned int* pArray, unsigned int nLen);
    void turnOnTile(const CCPoint& pos);
    void turnOffTile(const CCPoint& pos);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

protected:
    unsigned int m_nSeed;
    unsigned int m_nTilesCount;
    std::vector<unsigned int> m_pTilesOrder;
};

/// The tiles rise and sink on a sine wave that runs across the grid.
class CC_DLL CCWavesTiles3D : public CCTiledGrid3DAction {
public:
    CCWavesTiles3D() : m_nWaves(0), m_fAmplitude(0), m_fAmplitudeRate(0) {}

    static CCWavesTiles3D* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);

    float getAmplitude(void) { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    /// Set by the amplitude wrappers; 1.0 after init.
    virtual float getAmplitudeRate(void) { return m_fAmplitudeRate; }
    virtual void setAmplitudeRate(float fAmplitudeRate) { m_fAmplitudeRate = fAmplitudeRate; }

    /// Same duration, grid size, waves and amplitude; amplitude rate 1.0.
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

protected:
    unsigned int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

/// Alternate tiles (a chequerboard) jump up and down in opposite phase.
class CC_DLL CCJumpTiles3D : public CCTiledGrid3DAction {
public:
    CCJumpTiles3D() : m_nJumps(0), m_fAmplitude(0), m_fAmplitudeRate(0) {}

    static CCJumpTiles3D* create(float duration, const CCSize& gridSize, unsigned int numberOfJumps, float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int numberOfJumps, float amplitude);

    float getAmplitude(void) { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    virtual float getAmplitudeRate(void) { return m_fAmplitudeRate; }
    virtual void setAmplitudeRate(float fAmplitudeRate) { m_fAmplitudeRate = fAmplitudeRate; }

    /// Same duration, grid size, jumps and amplitude; amplitude rate 1.0.
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

protected:
    unsigned int m_nJumps;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

/// Rows slide out sideways, even rows left and odd rows right, a window width by the end.
class CC_DLL CCSplitRows : public CCTiledGrid3DAction {
public:
    CCSplitRows() : m_nRows(0) {}

    static CCSplitRows* create(float duration, unsigned int nRows);
    /// Grid size (1, rows).
    virtual bool initWithDuration(float duration, unsigned int nRows);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

protected:
    unsigned int m_nRows;
    CCSize m_winSize;
};

/// Columns slide out vertically, even columns down and odd columns up, a window height by the
/// end.
class CC_DLL CCSplitCols : public CCTiledGrid3DAction {
public:
    CCSplitCols() : m_nCols(0) {}

    static CCSplitCols* create(float duration, unsigned int nCols);
    /// Grid size (columns, 1).
    virtual bool initWithDuration(float duration, unsigned int nCols);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

protected:
    unsigned int m_nCols;
    CCSize m_winSize;
};

NS_CC_END

#endif  // PEL2D_CCACTIONTILEDGRID_H
