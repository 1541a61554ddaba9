// Streams many 64 x 64 cells into a render target at once.
//
// Drawing cells one by one (upload into one small texture, draw, upload again) makes the GL wait
// for every draw before the next upload can touch the texture. A batch instead packs the queued
// cells into one atlas texture (each cell in a 66 x 66 slot whose one-pixel border repeats the
// cell's edge, so that scaled draws sample like clamp-to-edge), uploads the atlas once and draws
// every cell with one call. The result is the same as drawing each cell through its own texture
// with the same filter at the same opacity, for the filters whose colour at a pixel depends on
// the colour sampled there alone (CanDrawWithFilter).
#ifndef KESTRUM_GL_CELLBATCH_H
#define KESTRUM_GL_CELLBATCH_H

#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/PixelBox.h"

#include <vector>

class CDisplayTexture;
class CImageFilter;

class CCellBatch : public CTexture2D {
public:
    enum {
        kCellSize = 64,
        kSlotSize = kCellSize + 2,
        kSlotsPerSide = 32,
        kCellsPerAtlas = kSlotsPerSide * kSlotsPerSide
    };

    // GL thread, with the canvas whose default filter draws the cells current.
    CCellBatch();

    // Queues one cell: 64 x 64 RGBA8 (premultiplied), rows with the smallest canvas y first,
    // to be drawn at rect (counted from the top of the target) with its first row at the top.
    void Add(const unsigned char* cell, const QV_RECT& rect);
    size_t Count() const { return m_rects.size(); }
    void Clear();

    // Draws every queued cell into the target, replacing what is there (blend false) or blended
    // premultiplied, and empties the batch. The target's framebuffer binding, viewport and
    // blending are restored as for every draw into a target.
    int Flush(CDisplayTexture* target, bool blend);
    // The same through filter (null: the default filter) at the given opacity, with the program
    // and uniforms that drawing each cell through its own texture uses. A filter that
    // CanDrawWithFilter refuses is drawn all the same, but its pixels may differ from a draw
    // per cell. The default filter is left at opacity 1 afterwards.
    int Flush(CDisplayTexture* target, bool blend, CImageFilter* filter, float opacity);

    // True for the default filter (null) and for filters whose output at a pixel depends on
    // the colour sampled there alone. Filters that read the texture position (distortions,
    // patterns laid over the picture) would see the atlas's positions instead of the cell's.
    static bool CanDrawWithFilter(const CImageFilter* filter);

private:
    // Packs cells [first, first + count) into the atlas image and uploads it.
    void UploadAtlas(size_t first, size_t count);
    // Replacing cells that sit 1:1 on whole pixels of the target need no drawing: their pixels
    // are what the default filter at opacity 1 would write, so they go straight into the
    // target's texture, a run of neighbouring cells per upload. False (nothing done) when a cell
    // is scaled, off the pixel grid or not inside the target.
    bool WriteAlignedCells(CDisplayTexture* target);
    // The pixels of a target of that height each queued cell covers (y up).
    std::vector<QVPixelBox> RectsBoxes(int targetHeight) const;

    std::vector<unsigned char> m_cells;  // queued cells, 16384 bytes each
    std::vector<QV_RECT> m_rects;
    std::vector<unsigned char> m_atlas;  // staging image of the atlas, or of one run of cells
    std::vector<float> m_vertices;
    std::vector<float> m_coords;
};

#endif  // KESTRUM_GL_CELLBATCH_H
