// Sets of a render target's pixels kept as the tiles of a grid.
#include "kestrum/kestrum_gl/PixelRegion.h"

#include <algorithm>

namespace {
constexpr int kGridSide = QVPixelRegion::kTile * QVPixelRegion::kMaxTiles;
}  // namespace

// In grid form each marked tile counts in full and once, however many boxes touched it, so the
// result may exceed the area of the boxes added.
long long QVPixelRegion::Area() const {
    if (m_bBox) return m_bounds.Area();
    long long tiles = 0;
    for (uint64_t row : m_rows) tiles += __builtin_popcountll(row);
    return tiles * kTile * kTile;
}

void QVPixelRegion::Add(const QVPixelBox& box) {
    if (box.Empty()) return;
    // The bounds grow in both forms, so the switch to box form below loses no pixel: they already
    // hold everything added before.
    m_bounds.Add(box);
    if (m_bBox) return;
    if (box.x0 < 0 || box.y0 < 0 || box.x1 > kGridSide || box.y1 > kGridSide) {
        m_bBox = true;
        return;
    }
    // Ends are exclusive, hence the - 1: a box ending exactly at kTile marks tile 0 and not tile
    // 1.
    const int tx0 = box.x0 / kTile, tx1 = (box.x1 - 1) / kTile;
    const int ty0 = box.y0 / kTile, ty1 = (box.y1 - 1) / kTile;
    // A shift by 64 is undefined, so a run up to the last bit gets its mask directly. For tiles 2
    // to 4, high is 11111 in binary and bits 11100.
    const uint64_t high = tx1 == 63 ? ~uint64_t(0) : (uint64_t(1) << (tx1 + 1)) - 1;
    const uint64_t bits = high & ~((uint64_t(1) << tx0) - 1);
    for (int ty = ty0; ty <= ty1; ++ty) m_rows[ty] |= bits;
}

void QVPixelRegion::Add(const QVPixelRegion& other) {
    if (other.Empty()) return;
    m_bounds.Add(other.m_bounds);
    if (m_bBox) return;
    if (other.m_bBox) {
        m_bBox = true;
        return;
    }
    for (int ty = 0; ty < kMaxTiles; ++ty) m_rows[ty] |= other.m_rows[ty];
}

std::vector<QVPixelBox> QVPixelRegion::Boxes(int width, int height) const {
    std::vector<QVPixelBox> out;
    const QVPixelBox target = QVPixelBox::Whole(width, height);
    if (m_bBox) {
        const QVPixelBox inside = m_bounds.Intersect(target);
        if (!inside.Empty()) out.push_back(inside);
        return out;
    }
    // Runs of the row below, as indices into out, still open for joining.
    std::vector<size_t> below, here;
    for (int ty = 0; ty < kMaxTiles; ++ty) {
        here.clear();
        uint64_t row = m_rows[ty];
        while (row != 0) {
            const int tx0 = __builtin_ctzll(row);
            const uint64_t fromRun = row >> tx0;
            // A full row leaves no zero bit to find, and __builtin_ctzll(0) is undefined. For the
            // row 1101110 in binary, tx0 is 1 and length 3, which leaves 1100000 for the next
            // pass.
            const int length = fromRun == ~uint64_t(0) ? 64 - tx0 : __builtin_ctzll(~fromRun);
            const QVPixelBox run{tx0 * kTile, ty * kTile, (tx0 + length) * kTile, (ty + 1) * kTile};
            row = length + tx0 >= 64 ? 0 : row & ~(((uint64_t(1) << length) - 1) << tx0);
            // Only runs of equal width and position join, so each box stays a rectangle of marked
            // tiles.
            auto joined = std::find_if(below.begin(), below.end(), [&](size_t i) {
                return out[i].x0 == run.x0 && out[i].x1 == run.x1 && out[i].y1 == run.y0;
            });
            if (joined != below.end()) {
                out[*joined].y1 = run.y1;
                here.push_back(*joined);
            } else {
                here.push_back(out.size());
                out.push_back(run);
            }
        }
        // An empty row leaves nothing open, so boxes never join across a gap.
        below.swap(here);
    }
    // Tiles beyond the target's edge are cut off; a box wholly beyond it goes.
    std::vector<QVPixelBox> inside;
    for (const QVPixelBox& b : out) {
        const QVPixelBox cut = b.Intersect(target);
        if (!cut.Empty()) inside.push_back(cut);
    }
    return inside;
}
