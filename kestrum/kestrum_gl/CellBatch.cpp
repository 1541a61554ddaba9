/*
 * Queues fixed-size cells with their rectangles and sends them to a target together. Add only
 * copies data; Flush does the GL work and leaves the queue empty on each of its return paths.
 * Flush first tries WriteAlignedCells, which uploads pixels straight into the target's texture,
 * and otherwise fills the atlas through UploadAtlas and draws it in passes between the target's
 * Begin and End. Both routes use m_atlas as staging memory, so its contents last only until the
 * next upload.
 */
#include "kestrum/kestrum_gl/CellBatch.h"

#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/GLStateGuard.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"

#include <algorithm>
#include <cstring>

namespace {
// The GL must allow a side of 2112 (66 x 32). If it does not, the base constructor leaves no
// texture and Flush discards whatever is queued.
constexpr int kAtlasSide = CCellBatch::kSlotSize * CCellBatch::kSlotsPerSide;  // 2112
constexpr size_t kCellBytes = size_t(CCellBatch::kCellSize) * CCellBatch::kCellSize * 4;
}  // namespace

CCellBatch::CCellBatch() : CTexture2D(kAtlasSide, kAtlasSide) {}

void CCellBatch::Add(const unsigned char* cell, const QV_RECT& rect) {
    if (!cell) return;
    // The pixels are copied, so the caller may reuse its buffer at once. Both vectors grow
    // together: the cell at byte i * 16384 belongs to m_rects[i].
    m_cells.insert(m_cells.end(), cell, cell + kCellBytes);
    m_rects.push_back(rect);
}

void CCellBatch::Clear() {
    m_cells.clear();
    m_rects.clear();
}

void CCellBatch::UploadAtlas(size_t first, size_t count) {
    // Rounds up to whole slot rows, so only the used part is staged and uploaded: 33 cells take 2
    // rows, 2112 x 132 pixels. Slots below keep old pixels, which no quad of this pass samples.
    const int rows = int((count + kSlotsPerSide - 1) / kSlotsPerSide);
    const size_t atlasRow = size_t(kAtlasSide) * 4;
    const size_t slotRow = size_t(kSlotSize) * 4;
    m_atlas.resize(atlasRow * size_t(rows) * kSlotSize);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* cell = &m_cells[(first + i) * kCellBytes];
        const size_t sx = i % kSlotsPerSide, sy = i / kSlotsPerSide;
        unsigned char* slot = &m_atlas[sy * kSlotSize * atlasRow + sx * slotRow];
        // Slot row r + 1 holds cell row r; rows 0 and 65 repeat the cell's first and last rows.
        for (int r = -1; r <= kCellSize; ++r) {
            const int src = std::min(std::max(r, 0), kCellSize - 1);
            const unsigned char* in = cell + size_t(src) * kCellSize * 4;
            unsigned char* out = slot + size_t(r + 1) * atlasRow;
            // The first pixel, the 64 cell pixels and the last pixel again fill one slot row: 4 +
            // 256 + 4 = 264 bytes, or 66 pixels.
            std::memcpy(out, in, 4);
            std::memcpy(out + 4, in, size_t(kCellSize) * 4);
            std::memcpy(out + 4 + size_t(kCellSize) * 4, in + size_t(kCellSize - 1) * 4, 4);
        }
    }
    cGLBindTexture2D(m_uName);
    GLint oldUnpack = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldUnpack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kAtlasSide, rows * kSlotSize, GL_RGBA, GL_UNSIGNED_BYTE, m_atlas.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, oldUnpack);
}

std::vector<QVPixelBox> CCellBatch::RectsBoxes(int targetHeight) const {
    std::vector<QVPixelBox> boxes;
    boxes.reserve(m_rects.size());
    for (const QV_RECT& r : m_rects)
        boxes.push_back(QVPixelBox::Around(r.x, float(targetHeight) - r.y - r.height, r.width, r.height));
    return boxes;
}

bool CCellBatch::WriteAlignedCells(CDisplayTexture* target) {
    const int width = target->GetWidth(), height = target->GetHeight();
    std::vector<size_t> order(m_rects.size());
    for (size_t i = 0; i < m_rects.size(); ++i) {
        const QV_RECT& r = m_rects[i];
        // Every cell is checked before anything is written, so a single unsuitable one returns
        // false with the target untouched and Flush can still draw the whole batch.
        if (r.width != float(kCellSize) || r.height != float(kCellSize) || r.x != float(int(r.x)) ||
            r.y != float(int(r.y)) || r.x < 0.0f || r.y < 0.0f || r.x + r.width > float(width) ||
            r.y + r.height > float(height))
            return false;
        order[i] = i;
    }
    // Rows of cells top to bottom, left to right; a later copy of the same cell wins, as when
    // drawn in order.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        const QV_RECT &ra = m_rects[a], &rb = m_rects[b];
        return ra.y != rb.y ? ra.y < rb.y : ra.x < rb.x;
    });

    // These uploads do not pass through the target's Begin, which receives the same boxes on the
    // drawing route, so the written areas are reported here.
    for (const QVPixelBox& box : RectsBoxes(height)) target->NoteWritten(box);
    GLint oldUnpack = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldUnpack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    cGLBindTexture2D(target->GetName());
    const size_t cellRow = size_t(kCellSize) * 4;
    size_t i = 0;
    while (i < order.size()) {
        // A run: cells of one row, each starting where the previous ends.
        size_t end = i + 1;
        // Cells at x = 0, 64 and 192 in one row make a run of two and a run of one. A duplicate
        // also ends the run: 0, 0, 64 gives {0} and then {0, 64}, so the later copy is uploaded
        // last and stays.
        while (end < order.size() && m_rects[order[end]].y == m_rects[order[i]].y &&
               m_rects[order[end]].x == m_rects[order[end - 1]].x + float(kCellSize))
            ++end;
        const size_t cells = end - i;
        const size_t runRow = cells * cellRow;
        m_atlas.resize(runRow * kCellSize);
        for (size_t c = 0; c < cells; ++c) {
            const unsigned char* cell = &m_cells[order[i + c] * kCellBytes];
            // The cell's first row is the top of its rectangle, the highest GL row.
            for (int row = 0; row < kCellSize; ++row)
                std::memcpy(&m_atlas[size_t(kCellSize - 1 - row) * runRow + c * cellRow], cell + size_t(row) * cellRow,
                            cellRow);
        }
        const QV_RECT& first = m_rects[order[i]];
        glTexSubImage2D(GL_TEXTURE_2D, 0, int(first.x), height - int(first.y) - kCellSize, int(cells) * kCellSize,
                        kCellSize, GL_RGBA, GL_UNSIGNED_BYTE, m_atlas.data());
        i = end;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, oldUnpack);
    return true;
}

// A filter type that is not listed counts as unsuitable, so a new one has to be added here once
// its output is known not to depend on position.
bool CCellBatch::CanDrawWithFilter(const CImageFilter* filter) {
    if (filter == nullptr) return true;
    switch (filter->GetType()) {
    case IMAGE_ALGORITHM_NEGATIVE:
    case IMAGE_ALGORITHM_GRAYSCALE:
    case IMAGE_ALGORITHM_BRIGHTNESS:
    case IMAGE_ALGORITHM_CONTRAST:
    case IMAGE_ALGORITHM_EXPOSURE:
    case IMAGE_ALGORITHM_GAMMA:
    case IMAGE_ALGORITHM_HIGHLIGHTSHADOW:
    case IMAGE_ALGORITHM_HUE:
    case IMAGE_ALGORITHM_LEVELS:
    case IMAGE_ALGORITHM_MONOCHROME:
    case IMAGE_ALGORITHM_OPACITY:
    case IMAGE_ALGORITHM_RGB:
    case IMAGE_ALGORITHM_SATURATION:
    case IMAGE_ALGORITHM_WHITEBALANCE:
        return true;
    default:
        // Haze, pixellation, crosshatch, halftone, bulge and ridge use the texture position.
        return false;
    }
}

int CCellBatch::Flush(CDisplayTexture* target, bool blend) { return Flush(target, blend, nullptr, 1.0f); }

int CCellBatch::Flush(CDisplayTexture* target, bool blend, CImageFilter* filter, float opacity) {
    if (!target || m_rects.empty() || !m_uName) {
        Clear();
        return 0;
    }
    // Written straight into the target, the pixels are those of the default filter at opacity 1.
    if (!blend && filter == nullptr && opacity == 1.0f && WriteAlignedCells(target)) {
        Clear();
        return 0;
    }
    // The filter is chosen before the program is fetched, since the choice decides which program
    // GetCurrentProgram returns.
    SetImageFilter(filter, opacity);
    CGLProgram* program = GetCurrentProgram();
    const float targetH = float(target->GetHeight());
    const float texel = 1.0f / float(kAtlasSide);

    target->Begin(RectsBoxes(target->GetHeight()));
    {
        QVBlendGuard blending(GL_ONE, blend ? GL_ONE_MINUS_SRC_ALPHA : GL_ZERO);
        if (program) {
            // The program belongs to the filter and other textures may draw with it, so the flag
            // is raised only for these passes and lowered after the loop.
            program->SetOwnMatrix(target->GetProjection());
            program->SetOwnMatrixFlag(1);
        }
        // 2500 cells take three passes of 1024, 1024 and 452. Each pass overwrites the same atlas;
        // GL carries out commands in order, so the earlier draw still samples the earlier cells.
        for (size_t first = 0; first < m_rects.size(); first += kCellsPerAtlas) {
            const size_t count = std::min(m_rects.size() - first, size_t(kCellsPerAtlas));
            UploadAtlas(first, count);
            m_vertices.clear();
            m_coords.clear();
            for (size_t i = 0; i < count; ++i) {
                const QV_RECT& r = m_rects[first + i];
                const float x0 = r.x, x1 = r.x + r.width;
                const float y0 = targetH - r.y - r.height, y1 = y0 + r.height;  // GL rows, y up
                const size_t sx = i % kSlotsPerSide, sy = i / kSlotsPerSide;
                // The 1 skips the border pixel: the slot in column 1 starts at 66, so its cell
                // spans 67/2112 to 131/2112.
                const float s0 = float(sx * kSlotSize + 1) * texel, s1 = s0 + kCellSize * texel;
                // The cell's first row is at the slot's low t and goes to the top of the quad.
                const float tTop = float(sy * kSlotSize + 1) * texel, tBottom = tTop + kCellSize * texel;
                // Separate triangles, six vertices per cell, let one call draw cells that do not
                // touch; a plain strip would connect them.
                const float v[12] = {x0, y0, x1, y0, x0, y1, x1, y0, x1, y1, x0, y1};
                const float c[12] = {s0, tBottom, s1, tBottom, s0, tTop, s1, tBottom, s1, tTop, s0, tTop};
                m_vertices.insert(m_vertices.end(), v, v + 12);
                m_coords.insert(m_coords.end(), c, c + 12);
            }
            // Leaving the loop rather than returning keeps the cleanup below: the matrix flag, the
            // target's End, the default filter and the queue.
            if (!PrepareDraw()) break;
            QVClientArrayGuard arrays;
            cGLEnableVertexAttribs(kQVVertexAttribFlag_PosTex);
            glVertexAttribPointer(kQVVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_vertices.data());
            glVertexAttribPointer(kQVVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_coords.data());
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(count * 6));
        }
        if (program) program->SetOwnMatrixFlag(0);
        glFlush();
    }
    target->End();
    // The default filter is shared by every texture of the canvas: leave it opaque.
    if (filter != nullptr || opacity != 1.0f) SetImageFilter(nullptr, 1.0f);
    Clear();
    return 0;
}
