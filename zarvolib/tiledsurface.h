// The drawing target of the dab engine: 64 x 64 tiles borrowed from a layer's cell cache.
#pragma once

#include <map>
#include <utility>
#include <vector>

// Edge length of a tile in pixels; a tile is TILE_SIZE rows of TILE_SIZE RGBA pixels,
// colour premultiplied by alpha, the top row first.
constexpr int TILE_SIZE = 64;
constexpr int TILE_BYTES = TILE_SIZE * TILE_SIZE * 4;

class Surface {
public:
    virtual ~Surface() = default;
    virtual bool draw_dab(float x, float y, float radius, float color_r, float color_g, float color_b, float opaque,
                          float hardness, float alpha_eraser, float aspect_ratio, float angle) = 0;
    virtual void get_color(float x, float y, float radius, float* color_r, float* color_g, float* color_b,
                           float* color_a) = 0;
    // The colour under a disc for a caller that may never look at it (the starting colour of a
    // brush that does not smudge): a surface on which that disc costs much to sample may leave
    // it out and answer false, and the caller samples with get_color if it comes to need the
    // colour. The default samples at once.
    virtual bool get_color_unless_costly(float x, float y, float radius, float* color_r, float* color_g, float* color_b,
                                         float* color_a) {
        get_color(x, y, radius, color_r, color_g, color_b, color_a);
        return true;
    }
    // True once the input point being painted has reached as much of the surface as one point
    // may: the rest of its movement is followed without dabs.
    virtual bool is_full() const { return false; }
};

class TiledSurface : public Surface {
public:
    TiledSurface();
    ~TiledSurface() override;

    bool draw_dab(float x, float y, float radius, float color_r, float color_g, float color_b, float opaque,
                  float hardness, float alpha_eraser, float aspect_ratio, float angle) override;
    void get_color(float x, float y, float radius, float* color_r, float* color_g, float* color_b,
                   float* color_a) override;
    // Samples discs up to kCheapSampleRadius at once; larger ones, a serial sum over every pixel
    // they cover, are left out.
    bool get_color_unless_costly(float x, float y, float radius, float* color_r, float* color_g, float* color_b,
                                 float* color_a) override;
    static constexpr float kCheapSampleRadius = 16.0f;

    unsigned char* get_tile_memory(int tx, int ty, bool readonly);

    void begin_atomic();
    void end_atomic();
    // At most kMaxTilesPerPoint tiles are dirty at once (the paint layer takes them and clears
    // the map after every input point): a dab that would take the all-dirty map beyond is not
    // painted, and is_full() reports it until the map is cleared.
    static constexpr int kMaxTilesPerPoint = 4096;
    bool is_full() const override { return m_bFull; }

    int GetDirtyCount() const;
    unsigned char* GetDirtyInfo(int index, int* tx, int* ty) const;
    int GetStrokeDirtyCount() const;
    unsigned char* GetStrokeDirtyInfo(int index, int* tx, int* ty) const;
    void ClearDirty();
    void ClearStrokeDirty();

    // Chooses the dab kernel by the pixels it blends a step: 4 (SSE2, every x86-64 processor),
    // 8 (AVX2) or 16 (AVX-512); all give identical pixels. The widest the processor has is
    // chosen automatically; tests and benchmarks choose one to compare them. Returns the width
    // in use: the one asked for, or the widest available below it.
    static int UseKernelWidth(int width);

    // Provisional drawing: between BeginProvisional and EndProvisional the surface paints into
    // copies of its tiles, read from the tile source and never written back, and marks nothing
    // dirty; a stroke's tail can be shown so without changing its cells. The copies stay, listed
    // by GetProvisionalCount and GetProvisionalInfo, until the next BeginProvisional.
    void BeginProvisional();
    void EndProvisional();
    int GetProvisionalCount() const { return static_cast<int>(m_Provisional.size()); }
    unsigned char* GetProvisionalInfo(int index, int* tx, int* ty);

    void SetTileSource(void* source) {
        m_pTileSource = source;
        ForgetTiles();
    }
    void* GetTileSource() const { return m_pTileSource; }

    int atomic = 0;
    const int pixel_unit = 256;

private:
    // Tiles already fetched in the current atomic section. The cell cache keeps its buffers
    // while a stroke paints, so a dab that reaches a tile an earlier dab of the same input point
    // fetched takes the buffer from here instead of asking the cache again; the first fetch of
    // each tile for writing still goes to the cache and into the dirty maps. Direct-mapped by
    // tile position, large enough that the tiles of the largest dab (radius 800, 26 x 26 tiles)
    // never evict each other. An entry is valid while its generation is the memo's: forgetting
    // every tile is one increment.
    struct TileMemo {
        int tx;
        int ty;
        unsigned char* mem;
        unsigned generation;
        bool written;
    };
    static constexpr int kTileMemoSize = 1024;
    static unsigned MemoSlot(int tx, int ty) {
        return (static_cast<unsigned>(tx) * 31u + static_cast<unsigned>(ty)) % kTileMemoSize;
    }
    void ForgetTiles();

    TileMemo m_Memo[kTileMemoSize] = {};
    unsigned m_nMemoGeneration = 1;

    using DirtyMap = std::map<int, std::map<int, unsigned char*>>;
    static int CountTiles(const DirtyMap& map);
    static unsigned char* FindTile(const DirtyMap& map, int index, int* tx, int* ty);

    bool m_bProvisional = false;
    std::map<std::pair<int, int>, std::vector<unsigned char>> m_Provisional;
    unsigned char* provisional_tile(int tx, int ty);

    DirtyMap m_AllDirty;
    DirtyMap m_StrokeDirty;
    void* m_pTileSource = nullptr;
    // Tiles in the all-dirty map, and whether a dab was refused since it was last cleared.
    int m_nAllDirty = 0;
    bool m_bFull = false;
    // Whether a dab reaching tiles tx1..tx2 x ty1..ty2 keeps the all-dirty map within bounds.
    bool fits_point(int tx1, int tx2, int ty1, int ty2) const;
};
