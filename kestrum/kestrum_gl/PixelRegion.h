// A set of a render target's pixels (GL's window coordinates, y up), kept as the tiles of a
// 64 x 64 grid from the target's bottom-left corner that hold any of them. Render targets tell
// those watching them what changed as a region, so that a composition is brought up to date over
// the cells a refresh or an undo touched rather than over the box around all of them. The tiles
// are disjoint, so the boxes of a region can be drawn in one pass without drawing a pixel twice.
#ifndef KESTRUM_GL_PIXELREGION_H
#define KESTRUM_GL_PIXELREGION_H

#include <cstdint>
#include <vector>

#include "kestrum/kestrum_gl/PixelBox.h"

class QVPixelRegion {
public:
    static constexpr int kTile = 64;
    // Tiles per side the grid holds (4096 pixels). A box that reaches beyond turns the region
    // into its bounding box.
    static constexpr int kMaxTiles = 64;

    bool Empty() const { return m_bounds.Empty(); }
    // The smallest box holding the region.
    const QVPixelBox& Bounds() const { return m_bounds; }
    // The pixels of its tiles (of its bounds once it is kept as a box).
    long long Area() const;

    void Add(const QVPixelBox& box);
    void Add(const QVPixelRegion& other);
    void Clear() { *this = QVPixelRegion{}; }

    // Disjoint boxes that together cover the region, each inside width x height: the runs of
    // tiles of each row, a run that continues one of the row below joined with it.
    std::vector<QVPixelBox> Boxes(int width, int height) const;

private:
    uint64_t m_rows[kMaxTiles] = {};  // bit tx of row ty: tile (tx, ty)
    QVPixelBox m_bounds;
    bool m_bBox = false;  // kept as its bounds
};

#endif  // KESTRUM_GL_PIXELREGION_H
