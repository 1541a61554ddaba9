// The image layer and its picture (see ImageLayer.h).
#include "kestrum/ImageLayer.h"

#include "kestrum/common/Check.h"

#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/CellGeometry.h"
#include "kestrum/store/CellWalk.h"
#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// ---- CZPImage -----------------------------------------------------------------------------------

CZPImage::CZPImage() : m_nWidth(0), m_nHeight(0) {}

// A constructor has no result to return: when Init refuses the size, the picture is left empty,
// with no pixels and a width and height of 0.
CZPImage::CZPImage(int w, int h, const unsigned char* rgba) : CZPImage() { Init(w, h, rgba); }

// The copy gets pixels and a texture of its own, sharing nothing with the other picture; a copy of
// an empty picture is empty.
CZPImage::CZPImage(const CZPImage& other) : CZPImage() {
    if (other.m_pData) Init(other.m_nWidth, other.m_nHeight, other.m_pData.get());
}

CZPImage::~CZPImage() { Free(); }

bool CZPImage::SizeAcceptable(int w, int h) {
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
    // Multiplied in 64 bits, as the product of two accepted sides could pass the range of an int.
    if (int64_t(w) * int64_t(h) > kMaxImagePixels) return false;
    // One texture holds the whole picture.
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // When the query leaves maxSide at 0, the texture limit is not applied and only the fixed
    // limits above count.
    return maxSide <= 0 || (w <= maxSide && h <= maxSide);
}

// The old picture goes first, so a refused size leaves an empty picture and not the former one.
// For the same reason rgba must not point into this picture's own pixels. It must hold w * h * 4
// bytes; null gives a picture of zeros.
int CZPImage::Init(int w, int h, const unsigned char* rgba) {
    Free();
    if (!SizeAcceptable(w, h)) {
        KS_TRACE("CZPImage::Init: a %d x %d picture cannot be held\n", w, h);
        return -1;
    }
    const size_t bytes = size_t(w) * size_t(h) * 4;
    m_pData.reset(new unsigned char[bytes]);
    if (rgba)
        std::memcpy(m_pData.get(), rgba, bytes);
    else
        std::memset(m_pData.get(), 0, bytes);
    m_nWidth = w;
    m_nHeight = h;
    m_pTexture = std::make_unique<CTexture2D>(w, h);
    // Without rgba nothing is uploaded yet: the caller fills the pixels and then calls
    // UpdateDataToTexture, as RefreshImageFromCellsData does.
    if (rgba) UpdateDataToTexture();
    return 0;
}

int CZPImage::Free() {
    m_pData.reset();
    m_pTexture.reset();
    m_nWidth = 0;
    m_nHeight = 0;
    return 0;
}

int CZPImage::UpdateDataToTexture() {
    if (!m_pTexture || !m_pData) return -1;
    return m_pTexture->UpdateData(m_pData.get(), m_nWidth, m_nHeight);
}

// Hands over the pixels and the texture without copying them and leaves this picture empty. What
// the other held is freed first, so a transfer to itself has to return early or it would lose the
// picture.
int CZPImage::TransferTo(CZPImage& other) {
    if (&other == this) return 0;
    other.Free();
    other.m_pData = std::move(m_pData);
    other.m_nWidth = m_nWidth;
    other.m_nHeight = m_nHeight;
    other.m_pTexture = std::move(m_pTexture);
    m_nWidth = 0;
    m_nHeight = 0;
    return 0;
}

CZPImage CZPImage::ResizeAndCrop(ZP_RECT, int, int) { return CZPImage(); }

// ---- CImageLayer --------------------------------------------------------------------------------

CImageLayer::CImageLayer(qv_layer_info* row, ZP_RECT view, CDatabase* db, LAYER_REFRESH_CALLBACK callback, void* user,
                         int stroke)
    : CPaintLayer(row, view, db, callback, user, stroke), m_bPictureDeferred(false), m_bPictureChanged(false) {
    // A layer whose limit is empty starts without a picture. Otherwise m_image is still 0 x 0
    // here, so the size test in RefreshImageFromCellsData allocates it even without force.
    if (m_rectLimit.width != 0 && m_rectLimit.height != 0) RefreshImageFromCellsData(m_image, &m_rectLimit, false);
    m_bRecord = true;
}

CImageLayer::~CImageLayer() {
    // The picture's texture goes while the canvas's GL context is still current.
    m_image.Free();
}

ZP_RECT CImageLayer::GetBoundRect() {
    // The limit rectangle and the offset are each within the canvas range: the sums fit.
    return ZP_RECT{m_rectLimit.x + m_nOffsetX, m_rectLimit.y + m_nOffsetY, m_rectLimit.width, m_rectLimit.height};
}

int CImageLayer::SetViewPos(ZP_RECT view) { return CVirtualLayer::SetViewPos(view); }

int CImageLayer::SetNeedRefresh() { return CVirtualLayer::SetNeedRefresh(); }

int CImageLayer::StartRefresh(bool unused) {
    // Reading the cells on a thread would be wasted: the refresh draws the picture, and a queue
    // that nobody drains would hold the thread until the next cancel.
    return CVirtualLayer::StartRefresh(unused);
}

// No thread reads cells for this layer, so there is nothing to wait for: a refresh still due is
// drawn here, on the calling thread.
int CImageLayer::WaitForRefreshed(CDisplayTexture* texture) {
    if (m_nStatus != LAYER_STATUS_IDLE) UpdateInfoToTexture(texture, true);
    return 0;
}

int CImageLayer::UpdateInfoToTexture(CDisplayTexture* texture, bool blendThumbnail) {
    if (m_nStatus == LAYER_STATUS_IDLE) return -1;
    CTexture2D* picture = m_image.GetTexture();
    const ZP_RECT& v = m_rectShownView;
    // UpdateCell only marks the picture as changed, so however many cells a stroke touched, the
    // texture is uploaded once, just before it is drawn.
    if (picture && m_bPictureChanged) {
        m_image.UpdateDataToTexture();
        m_bPictureChanged = false;
    }
    if (picture && texture && v.width > 0 && v.height > 0) {
        const int64_t W = texture->GetValidWidth(), H = texture->GetValidHeight();
        const ZP_RECT& l = m_rectLimit;
        // Maps canvas to texture pixels. With an offset of 20, a limit at 130, a view from 100
        // that is 200 wide and a texture 400 wide, x = (20 + 130 - 100) * 400 / 200 = 100. The
        // 64-bit sums keep large positions from overflowing.
        const float x = float((int64_t(m_nOffsetX) + l.x - v.x) * W) / float(v.width);
        const float y = float((int64_t(m_nOffsetY) + l.y - v.y) * H) / float(v.height);
        const float w = float(int64_t(l.width) * W) / float(v.width);
        const float h = float(int64_t(l.height) * H) / float(v.height);
        const float opacity = m_nAlpha / 255.0f;

        // Made (and cleared) before the default filter takes the layer's opacity below.
        CDisplayTexture* thumbnail = Thumbnail();
        picture->SetImageFilter(FirstFilter(), opacity);
        // Only the drawing into the shown texture depends on visibility; a hidden layer still gets
        // its thumbnail below.
        if (m_bVisible) texture->UpdateTextureToFBOInRect(picture, x, y, w, h, 1.0f, 1.0f, true);

        // The thumbnail is drawn with the layer's opacity but without its filter.
        picture->SetImageFilter(nullptr, opacity);
        // Brings the place found for the shown texture down to the thumbnail: 100 wide against 400
        // gives 0.25, so x = 100 becomes 25.
        const float sx = float(thumbnail->GetValidWidth()) / float(W);
        const float sy = float(thumbnail->GetValidHeight()) / float(H);
        thumbnail->ClearFBO(0, 0, 0, 0, nullptr);
        thumbnail->UpdateTextureToFBOInRect(picture, x * sx, y * sy, w * sx, h * sy, 1.0f, 1.0f, blendThumbnail);
        // The default filter is shared by every texture of the canvas: leave it opaque.
        picture->SetImageFilter(nullptr, 1.0f);
    }
    // The refresh counts as done even when there was no picture, texture or view to draw, so the
    // next call returns -1 until a new refresh is asked for.
    m_nStatus = LAYER_STATUS_IDLE;
    return LAYER_STATUS_JUST_FINISHED;
}

// Rebuilds a picture of the given rectangle, or of the limit when rect is null, from the newest
// stored cells. An empty rectangle frees the picture and counts as success; a size that Init
// refuses gives -1 and leaves it empty.
int CImageLayer::RefreshImageFromCellsData(CZPImage& picture, ZP_RECT* rect, bool force) {
    const ZP_RECT r = rect ? *rect : m_rectLimit;
    if (r.width <= 0 || r.height <= 0) {
        picture.Free();
        return 0;
    }
    // Init also clears the pixels. When the size is the same and force is false, the old pixels
    // stay and the cells are copied over them, so what no cell covers keeps its former content.
    if (force || picture.GetWidth() != r.width || picture.GetHeight() != r.height) {
        if (picture.Init(r.width, r.height, nullptr) != 0) return -1;
    }

    // Copies taken under the cache's lock. A stored cell that cannot be read (a damaged
    // document) stays transparent rather than stopping the library.
    ForEachNewestCell(
        *m_pCellCache, CellsTouchedBy(r),
        [&](int cx, int cy, const unsigned char* cell) {
            CopyCellIntoImage(cx, cy, cell, r, picture.GetData(), picture.GetWidth(), picture.GetHeight());
        },
        NeverStopWalk(),
        [&](int cx, int cy) {
            KS_TRACE("CImageLayer: cell (%d, %d) of layer %d cannot be read\n", cx, cy, m_nLayerID);
        });
    picture.UpdateDataToTexture();
    // The flag speaks for m_image alone; filling another picture must not cancel an upload m_image
    // still needs.
    if (&picture == &m_image) m_bPictureChanged = false;
    return 0;
}

// Writing cells back from a picture is not supported: nothing is changed and the answer is -1.
int CImageLayer::RefreshCellsDataFromImage(CZPImage&, bool) { return -1; }

// While the paint layer stores the cells, the flag keeps UpdateCell from copying them into the old
// picture one by one. The new picture is then made straight from rgba, and after a failed import
// the old one stays.
int CImageLayer::ImportImageData(CDisplayTexture*, unsigned char* rgba, int w, int h, int x, int y, int stroke) {
    m_bPictureDeferred = true;
    const int result = CPaintLayer::ImportImageData(nullptr, rgba, w, h, x, y, stroke);
    m_bPictureDeferred = false;
    if (result == 0) {
        m_image.Init(w, h, rgba);
        m_bPictureChanged = false;
    }
    return result;
}

// The cell goes to the paint layer first, and its result is returned whether or not the picture
// takes the cell too. A null cell, a missing picture, an empty limit or a cell outside the limit
// leaves the picture as it is.
int CImageLayer::UpdateCell(CDisplayTexture* texture, int cellX, int cellY, unsigned char* cell, bool over) {
    const int result = CPaintLayer::UpdateCell(texture, cellX, cellY, cell, over);
    if (m_bPictureDeferred || !cell || !m_image.GetData()) return result;
    const ZP_RECT& l = m_rectLimit;
    if (l.width <= 0 || l.height <= 0) return result;
    if (!CellsTouchedBy(l).Contains(cellX, cellY)) return result;
    CopyCellIntoImage(cellX, cellY, cell, l, m_image.GetData(), m_image.GetWidth(), m_image.GetHeight());
    m_bPictureChanged = true;
    return result;
}

int CImageLayer::EndOneStroke() {
    CPaintLayer::EndOneStroke();
    return 1;
}

// Tells whether the stored cells reach beyond the limit. With a limit of 100 x 100 at 0, 0, cells
// reaching x = 128 give true. Once the bounds are read, out holds them even when the answer is
// false; on the early returns it is untouched.
bool CImageLayer::bNeedRefreshLimited(ZP_RECT& out) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Without stored cells there is nothing that could lie outside.
    if (!m_pDatabase || m_pDatabase->GetMaxStroke(m_nLayerID) < 0) return false;
    if (m_pDatabase->GetBoundRect(x0, y0, x1, y1, m_nLayerID, -1) != 0) return false;
    out = CellBoundToCanvas(x0, y0, x1, y1, 0, 0);
    const ZP_RECT& l = m_rectLimit;
    // The right and bottom edges are summed in 64 bits, so a position near the end of the int
    // range cannot wrap and turn the comparison around.
    return out.x < l.x || out.y < l.y || int64_t(out.x) + out.width > int64_t(l.x) + l.width ||
           int64_t(out.y) + out.height > int64_t(l.y) + l.height;
}

// A picture that already has the limit's size is uploaded again without reading any cells;
// otherwise it is rebuilt from them.
int CImageLayer::RefreshDataToTexture() {
    if (m_image.GetWidth() == m_rectLimit.width && m_image.GetHeight() == m_rectLimit.height && m_image.GetData()) {
        m_bPictureChanged = false;
        return m_image.UpdateDataToTexture() == 0 ? 0 : -1;
    }
    return RefreshImageFromCellsData(m_image, &m_rectLimit, false);
}

int CImageLayer::UndoOneStroke(CDisplayTexture* texture, int stroke) {
    const int result = CPaintLayer::UndoOneStroke(texture, stroke);
    // Forced, because an undo can leave places without a cell: nothing would be copied there, and
    // the undone pixels would stay in a picture that was not cleared.
    RefreshImageFromCellsData(m_image, &m_rectLimit, true);
    return result;
}

int CImageLayer::RedoOneStroke(CDisplayTexture* texture, int stroke) {
    const int result = CPaintLayer::RedoOneStroke(texture, stroke);
    RefreshImageFromCellsData(m_image, &m_rectLimit, false);
    return result;
}

int CImageLayer::ApplyTransform(CDisplayTexture* texture, QVAffineTransform& t, int stroke) {
    // The paint layer maps each pixel from where it is shown (layer position plus offset), so
    // the picture's new rectangle is the limit moved by the offset, transformed. The limit
    // alone would miss the cells of a layer that has been moved.
    ZP_RECT limit = GetBoundRect();
    // UpdateCell would place the transformed cells by the limit, not by the new rectangle, so it
    // leaves the picture alone until the whole of it is rebuilt below.
    m_bPictureDeferred = true;
    const int result = CPaintLayer::ApplyTransform(texture, t, stroke);
    m_bPictureDeferred = false;
    // After a failure the picture is not rebuilt and stays as it was before the call.
    if (result != 0) return result;
    ZP_RECT transformed = {0, 0, 0, 0};
    GetTransformedRect(limit, transformed, t);
    RefreshImageFromCellsData(m_image, &transformed, false);
    return result;
}
