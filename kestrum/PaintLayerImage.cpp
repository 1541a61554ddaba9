// Moving pixels between a paint layer's cells and whole images: pasting an image into the
// cells, copying a rectangle out (plainly or through the selection mask) and baking an affine
// transform into the cells as a new version of the layer.
//
// Image buffers are RGBA8, premultiplied, w x h x 4 bytes, and their first row in memory is the
// rectangle's row of largest y.
#include "kestrum/PaintLayer.h"
#include "kestrum/common/LockRules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/CellGeometry.h"
#include "kestrum/store/CellWalk.h"
#include "kestrum/SelectionLayer.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"

namespace {

// Source pixels further out than this cannot belong to any cell a layer can hold.
const float kCoordinateLimit = 1.0e9f;

// The smallest and largest x and y of four points.
void BoundsOfCorners(const qvpoint (&corners)[4], float& minX, float& maxX, float& minY, float& maxY) {
    minX = maxX = corners[0].x;
    minY = maxY = corners[0].y;
    for (const qvpoint& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
}

bool ValidRect(const ZP_RECT& r) {
    return r.width > 0 && r.height > 0 && r.width <= CPaintLayer::kMaxImageSide &&
           r.height <= CPaintLayer::kMaxImageSide;
}

// The old cells a transform reads from, each fetched from the cache once and then used for every
// target pixel that falls in it. A target cell is resampled row by row; along a row the source
// cell changes only every few dozen pixels, so the lookup is made only when it does.
class SourceCells {
public:
    SourceCells(CCellBufferCache* cache, const STROKE_POSXY_MAP& old) : m_cache(cache), m_old(old) {
        for (const auto& e : old) {
            m_x0 = std::min(m_x0, double(CELL_SIZE) * e.first.posX);
            m_x1 = std::max(m_x1, double(CELL_SIZE) * e.first.posX + CELL_SIZE);
            m_y0 = std::min(m_y0, double(CELL_SIZE) * e.first.posY);
            m_y1 = std::max(m_y1, double(CELL_SIZE) * e.first.posY + CELL_SIZE);
        }
    }

    // The 64 x 64 block of target cell (cx, cy): each pixel is the old pixel at Minv of its
    // position, floored, or 0 where no old cell holds that position (or it cannot be read).
    // The position is computed exactly as QVPointApplyAffineTransform does, so every pixel
    // is the one the per-pixel GetData gives.
    void Resample(int cx, int cy, const QVAffineTransform& Minv, unsigned char* out) {
        std::memset(out, 0, CELL_BYTES);
        const double a = Minv.a, b = Minv.b, c = Minv.c, d = Minv.d, tx = Minv.tx, ty = Minv.ty;
        // The column terms a x and b x are the same for every row of the cell.
        double ax[CELL_SIZE], bx[CELL_SIZE];
        for (int i = 0; i < CELL_SIZE; ++i) {
            const double x = float(CELL_SIZE * cx + i);
            ax[i] = a * x;
            bx[i] = b * x;
        }
        // No source cell yet: positions are bounded well inside the int range.
        int lastX = INT_MIN, lastY = INT_MIN;
        const unsigned char* last = nullptr;
        float px[CELL_SIZE], py[CELL_SIZE];
        for (int j = 0; j < CELL_SIZE; ++j) {
            const double y = float(CELL_SIZE * cy + j);
            const double cY = c * y, dY = d * y;
            // Only the part of the row whose positions come near the old cells' bounding box
            // can find a source; the exact test below decides for every pixel of that part.
            int i0 = 0, i1 = CELL_SIZE;
            ClipSpan(ax[0] + cY + tx, a, m_x0, m_x1, i0, i1);
            ClipSpan(bx[0] + dY + ty, b, m_y0, m_y1, i0, i1);
            if (i0 >= i1) continue;
            // The positions of that part first (a loop the compiler vectorises), added in the
            // order QVPointApplyAffineTransform adds them.
            for (int i = i0; i < i1; ++i) {
                px[i] = float(ax[i] + cY + tx);
                py[i] = float(bx[i] + dY + ty);
            }
            unsigned char* row = out + j * CELL_SIZE * 4;
            for (int i = i0; i < i1; ++i) {
                if (!(std::fabs(px[i]) < kCoordinateLimit && std::fabs(py[i]) < kCoordinateLimit)) continue;
                // Floor, not truncation: truncation would pull the positions just left of or
                // above the origin onto column or row 0 and duplicate it.
                const int sx = FloorToInt(px[i]);
                const int sy = FloorToInt(py[i]);
                const int scx = FloorDiv64(sx), scy = FloorDiv64(sy);
                if (scx != lastX || scy != lastY) {
                    lastX = scx;
                    lastY = scy;
                    last = Lookup(scx, scy);
                }
                if (last == nullptr) continue;
                std::memcpy(row + i * 4, last + ((sy & (CELL_SIZE - 1)) * CELL_SIZE + (sx & (CELL_SIZE - 1))) * 4, 4);
            }
        }
    }

private:
    // Narrows [i0, i1) to the columns i whose position start + step i lies within [lo, hi]
    // widened by a margin of two pixels and the float rounding of the positions, so that no
    // column that could sample inside is left out.
    static void ClipSpan(double start, double step, double lo, double hi, int& i0, int& i1) {
        if (!(lo <= hi)) {  // no old cells
            i1 = i0;
            return;
        }
        // Positions that are not finite are left to the exact test, which rejects them.
        if (!std::isfinite(start) || !std::isfinite(step)) return;
        const double margin =
            2.0 + 1e-6 * (std::fabs(lo) + std::fabs(hi) + std::fabs(start) + std::fabs(step) * CELL_SIZE);
        lo -= margin;
        hi += margin;
        if (std::fabs(step) < 1e-12) {
            if (start < lo || start > hi) i1 = i0;
            return;
        }
        double t0 = (lo - start) / step, t1 = (hi - start) / step;
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::min(std::max(t0, -1.0), double(CELL_SIZE) + 1.0);
        t1 = std::min(std::max(t1, -1.0), double(CELL_SIZE) + 1.0);
        i0 = std::max(i0, static_cast<int>(std::floor(t0)) - 1);
        i1 = std::min(i1, static_cast<int>(std::ceil(t1)) + 2);
    }

    // floor for |v| below kCoordinateLimit, without a library call per pixel.
    static int FloorToInt(float v) {
        const int i = static_cast<int>(v);
        return float(i) > v ? i - 1 : i;
    }
    // Floor division by the cell size (64) of a two's complement int.
    static int FloorDiv64(int v) { return v < 0 ? ~(~v / CELL_SIZE) : v / CELL_SIZE; }

    // The old cell's pixels, or null when it has none (not in old, or unreadable).
    const unsigned char* Lookup(int cx, int cy) {
        const STROKE_POSXY key{cx, cy};
        auto it = m_cells.find(key);
        if (it != m_cells.end()) return it->second.get();
        std::unique_ptr<unsigned char[]> pixels;
        auto src = m_old.find(key);
        if (src != m_old.end()) {
            pixels.reset(new unsigned char[CELL_BYTES]);
            // The version the history map names, from the cache's buffer or the store.
            if (m_cache->GetCellBuffer(cx, cy, src->second, pixels.get()) != 0) pixels.reset();
        }
        return m_cells.emplace(key, std::move(pixels)).first->second.get();
    }

    CCellBufferCache* m_cache;
    const STROKE_POSXY_MAP& m_old;
    // The bounding box of the old cells, in layer pixels (empty: lo above hi).
    double m_x0 = HUGE_VAL, m_x1 = -HUGE_VAL, m_y0 = HUGE_VAL, m_y1 = -HUGE_VAL;
    std::map<STROKE_POSXY, std::unique_ptr<unsigned char[]>, stroke_posxy_cmp> m_cells;
};

}  // namespace

int CPaintLayer::ImportImageData(CDisplayTexture* texture, unsigned char* rgba, int w, int h, int x, int y, int) {
    // Sizes are checked before anything is indexed with them.
    if (rgba == nullptr || w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return -1;
    StopRefreshBeforeWriting();
    const CellRange cells = CellsTouchedBy(ZP_RECT{x, y, w, h});
    STROKE_POSXY_MAP history;
    m_pCellCache->GetMaxStrokesInfo(history);

    CellDrawScope draws(*this);
    for (int cy = int(cells.y0); cy <= cells.y1; ++cy) {
        for (int cx = int(cells.x0); cx <= cells.x1; ++cx) {
            unsigned char* pCellBuf = ZPD_GetTileMemory(m_pCellCache.get(), cx, cy, 0);
            KS_CHECK(pCellBuf);
            const bool exists = history.count(STROKE_POSXY{cx, cy}) != 0;
            for (int j = 0; j < CELL_SIZE; ++j) {
                const long long row = static_cast<long long>(y) + h - 1 - (64LL * cy + j);
                if (row < 0 || row >= h) continue;
                for (int i = 0; i < CELL_SIZE; ++i) {
                    const long long col = 64LL * cx + i - x;
                    if (col < 0 || col >= w) continue;
                    const unsigned char* s =
                        rgba + (static_cast<size_t>(row) * static_cast<size_t>(w) + size_t(col)) * 4;
                    unsigned char* d = pCellBuf + (j * CELL_SIZE + i) * 4;
                    if (!exists) {
                        std::memcpy(d, s, 4);
                        continue;
                    }
                    const int sa = s[3];
                    if (sa == 0) continue;
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<unsigned char>(std::min(255, s[c] + (d[c] * (255 - sa)) / 256));
                    d[3] = static_cast<unsigned char>(255 - ((255 - sa) * (255 - d[3])) / 256);
                }
            }
            UpdateCell(texture, cx, cy, pCellBuf, true);
            QueueCell(cx, cy, pCellBuf);
        }
    }
    return 0;
}

int CPaintLayer::CopyToImageBuf(unsigned char* out, int* w, int* h) {
    if (out == nullptr || w == nullptr || h == nullptr) return -1;
    const bool throughMask = MaskInEffect();
    ZP_RECT region = throughMask ? m_pMask->GetBoundRect() : GetBoundRect();
    if (*w < region.width || *h < region.height) return -1;
    *w = region.width;
    *h = region.height;
    region.x -= m_nOffsetX;
    region.y -= m_nOffsetY;
    return throughMask ? CopyRectBufferWithSeletion(region, out) : CopyToContinuousMemory(region, out);
}

int CPaintLayer::CopyToContinuousMemory(ZP_RECT r, unsigned char* out) {
    if (out == nullptr || !ValidRect(r)) return -1;
    // A version the store cannot give back leaves its part of the image untouched.
    ForEachNewestCell(*m_pCellCache, CellsTouchedBy(r), [&](int cx, int cy, const unsigned char* cell) {
        CopyCellIntoImage(cx, cy, cell, r, out, r.width, r.height);
    });
    return 0;
}

int CPaintLayer::CopyRectBufferWithSeletion(ZP_RECT r, unsigned char* out) {
    if (!MaskInEffect()) return CopyToContinuousMemory(r, out);
    if (out == nullptr || !ValidRect(r)) return -1;
    unsigned char cell[CELL_BYTES];
    unsigned char block[CELL_BYTES];
    // The mask is asked first: the cells it leaves out are not read at all.
    for (const STROKE_POS& c : StoredCellsInside(*m_pCellCache, CellsTouchedBy(r))) {
        const int cx = c.posX, cy = c.posY;
        if (m_pMask->CopyCellFromPositon(CELL_SIZE * cx + m_nOffsetX, CELL_SIZE * cy + m_nOffsetY, block) < 0) continue;
        if (std::memcmp(block, CSelectionLayer::EmptyCell(), CELL_BYTES) == 0) continue;
        if (m_pCellCache->GetCellBuffer(cx, cy, -1, cell) != 0) continue;
        if (std::memcmp(block, CSelectionLayer::FullCell(), CELL_BYTES) != 0) {
            for (int p = 0; p < CELL_BYTES; p += 4) {
                const int t = block[p + 3];
                if (t == 255) continue;
                if (t == 0 || cell[p + 3] == 0) {
                    std::memset(cell + p, 0, 4);
                    continue;
                }
                for (int k = 0; k < 4; ++k) cell[p + k] = static_cast<unsigned char>((cell[p + k] * t) / 256);
            }
        }
        CopyCellIntoImage(cx, cy, cell, r, out, r.width, r.height);
    }
    return 0;
}

int CPaintLayer::GetCellInSeletionBuffer(int cellX, int cellY, unsigned char* out, CSelectionLayer* mask) {
    if (mask == nullptr || out == nullptr) return -1;
    return mask->CopyCellFromPositon(CELL_SIZE * cellX + m_nOffsetX, CELL_SIZE * cellY + m_nOffsetY, out);
}

int CPaintLayer::GetTransformedRect(ZP_RECT& r, ZP_RECT& out, QVAffineTransform& t) {
    const qvpoint corners[4] = {
        QVPointApplyAffineTransform(QVPointMake(float(r.x), float(r.y)), t),
        QVPointApplyAffineTransform(QVPointMake(float(r.x + r.width), float(r.y)), t),
        QVPointApplyAffineTransform(QVPointMake(float(r.x), float(r.y + r.height)), t),
        QVPointApplyAffineTransform(QVPointMake(float(r.x + r.width), float(r.y + r.height)), t),
    };
    float minX, maxX, minY, maxY;
    BoundsOfCorners(corners, minX, maxX, minY, maxY);
    out.x = static_cast<int>(minX - 0.5f);
    out.y = static_cast<int>(minY - 0.5f);
    out.width = static_cast<int>(maxX - float(out.x) + 0.5f);
    out.height = static_cast<int>(maxY - float(out.y) + 0.5f);
    return 0;
}

bool CPaintLayer::CellHasData(int cellX, int cellY, QVAffineTransform& inverse, STROKE_POSXY_MAP& old) {
    const float x0 = 64.0f * cellX, y0 = 64.0f * cellY;
    const qvpoint corners[4] = {
        QVPointApplyAffineTransform(QVPointMake(x0, y0), inverse),
        QVPointApplyAffineTransform(QVPointMake(x0 + 64.0f, y0), inverse),
        QVPointApplyAffineTransform(QVPointMake(x0, y0 + 64.0f), inverse),
        QVPointApplyAffineTransform(QVPointMake(x0 + 64.0f, y0 + 64.0f), inverse),
    };
    float minX, maxX, minY, maxY;
    BoundsOfCorners(corners, minX, maxX, minY, maxY);
    // The box of source positions overlaps a source cell: a test on the box's corners alone
    // would miss a source cell lying wholly inside the box (a layer shrunk to under half).
    for (const auto& e : old) {
        const float ox = 64.0f * e.first.posX, oy = 64.0f * e.first.posY;
        if (minX < ox + 64.0f && maxX >= ox && minY < oy + 64.0f && maxY >= oy) return true;
    }
    return false;
}

bool CPaintLayer::GetData(int x, int y, STROKE_POSXY_MAP& old, const QVAffineTransform& inverse, int, unsigned& out) {
    const qvpoint p = QVPointApplyAffineTransform(QVPointMake(float(x), float(y)), inverse);
    if (!(std::fabs(p.x) < kCoordinateLimit && std::fabs(p.y) < kCoordinateLimit)) return false;
    // Floor, not truncation: truncation would pull the positions just left of or above the
    // origin onto column or row 0 and duplicate it.
    const int sx = static_cast<int>(std::floor(p.x));
    const int sy = static_cast<int>(std::floor(p.y));
    auto it = old.find(STROKE_POSXY{int(CellFloor(sx)), int(CellFloor(sy))});
    if (it == old.end()) return false;
    return m_pCellCache->GetPixelValue(sx, sy, it->second, out) == 0;
}

int CPaintLayer::ApplyTransform(CDisplayTexture* texture, QVAffineTransform& t, int stroke) {
    const float det = t.a * t.d - t.b * t.c;
    if (!(std::isfinite(det) && det != 0.0f)) return -1;  // a flat transform has no inverse
    StopRefreshBeforeWriting();
    FlushCellDraws();
    ClearThumbnail();

    ZP_RECT bound = GetBoundRect();
    ZP_RECT target;
    GetTransformedRect(bound, target, t);
    const QVAffineTransform M = QVAffineTransformTranslate(t, float(m_nOffsetX), float(m_nOffsetY));
    QVAffineTransform Minv = QVAffineTransformInvert(M);

    STROKE_POSXY_MAP old;
    m_pCellCache->GetMaxStrokesInfo(old);
    {
        RuleLockGuard lk(m_viewMutex, LockKind::View);
        m_nOffsetX = 0;
        m_nOffsetY = 0;
    }

    std::set<STROKE_POSXY, stroke_posxy_cmp> written;
    SourceCells sources(m_pCellCache.get(), old);
    const ZP_RECT cells = CellRectOfView(target, 0, 0);
    unsigned char cell[CELL_BYTES];
    CellDrawScope draws(*this);
    for (int cy = cells.y; cy < cells.y + cells.height; ++cy) {
        for (int cx = cells.x; cx < cells.x + cells.width; ++cx) {
            if (!CellHasData(cx, cy, Minv, old)) continue;
            sources.Resample(cx, cy, Minv, cell);
            UpdateCell(texture, cx, cy, cell, true);
            if (m_bRecord && m_pDatabase != nullptr) {
                m_pDatabase->SaveCellInfo(cell, cx, cy, stroke, m_nLayerID);
                written.insert(STROKE_POSXY{cx, cy});
            }
        }
    }
    m_bPreviewTransform = false;
    if (m_bRecord && m_pDatabase != nullptr) {
        std::memset(cell, 0, CELL_BYTES);
        for (const auto& e : old)
            if (!written.count(e.first))
                m_pDatabase->SaveCellInfo(cell, e.first.posX, e.first.posY, stroke, m_nLayerID);
    }
    m_nCurrentStroke = stroke;
    m_pCellCache->RemoveCache(true, stroke);
    SaveLayerInfo();
    return 0;
}
