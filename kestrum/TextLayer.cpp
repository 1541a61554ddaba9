/*
 * Renders a text, a font and a format as one whole. The constructor loads them from the store; the
 * setters of all three change them in memory and raise m_bBoundChanged, and the next visible draw,
 * or FindBound on demand, measures the text into m_rectBound and lowers the flag. The format is
 * kept without the layer's offset, which is added to a copy for each drawing. The setters leave
 * the status alone, so a refresh has to be asked for separately before UpdateInfoToTexture draws.
 */
#include "kestrum/TextLayer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>

#include "kestrum/kestrum_gl/RenderFont.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "media/FontLookup.h"

namespace {

// A layer whose font was never set shows its text in the fallback font at this size.
const int kDefaultFontSize = 72;

// Coordinates beyond any canvas are held to a range that int arithmetic can carry.
int CellFloorTowardZero(float v) {
    const float limit = 1.0e8f;
    // The clamp must come before the cast, since converting a float outside the range of int is
    // undefined; NaN, which differs from itself, becomes 0. The division then truncates toward
    // zero: 130 gives 128, and -70 gives -64, not -128.
    v = v != v ? 0.0f : std::max(-limit, std::min(limit, v));
    return 64 * (int(v) / 64);
}

}  // namespace

std::string GetTextLayerFallbackFont() { return media::FallbackFontFile(); }

int CopyTextToBuffer(const std::string& text, char* dst, int max) {
    const int length = text.size() > size_t(INT_MAX) ? INT_MAX : int(text.size());
    // max is tested for a negative value before the cast to size_t, which would turn -1 into a
    // huge count. "hello" with max 3 writes "hel" and a NUL and returns 5, so the caller can tell
    // that it was cut. The cut counts bytes and can fall inside a UTF-8 character.
    if (dst && max >= 0) {
        const size_t n = std::min(text.size(), size_t(max));
        std::memcpy(dst, text.data(), n);
        dst[n] = '\0';
    }
    return length;
}

CTextLayer::CTextLayer(qv_layer_info* row, ZP_RECT view, CDatabase* db, LAYER_REFRESH_CALLBACK callback, void* user,
                       int stroke)
    : CVirtualLayer(row, view, db, callback, user, stroke), m_rectBound{0, 0, 0, 0}, m_bShowBezier(false) {
    InitTextFormat(&m_format);
    m_nStatus = LAYER_STATUS_IDLE;
    m_nPreviousStatus = LAYER_STATUS_IDLE;

    std::string path;
    int size = kDefaultFontSize, encoding = 0;
    if (m_pDatabase) {
        // The store reports a failed read as "no such event": the layer then starts from the
        // defaults instead of stopping the library over one unreadable document.
        m_pDatabase->TEXT_GetText(m_strText, m_nLayerID, stroke);
        m_pDatabase->TEXT_GetFontInfo(path, size, encoding, m_nLayerID, stroke);
    }
    // Without a stored path the stored size is dropped too, and the fallback font gets the default
    // size.
    if (path.empty()) {
        path = GetTextLayerFallbackFont();
        size = kDefaultFontSize;
    }
    // A stored font whose size is zero or less leaves m_pFont null until SetFont makes one;
    // GetFont then reports an empty path and zeros.
    if (size > 0) {
        m_pFont = std::make_unique<CRenderFont>();
        if (!m_pFont->Init(path, size, encoding)) m_pFont->Init(GetTextLayerFallbackFont(), size, encoding);
    }
    if (m_pDatabase) m_pDatabase->TEXT_GetFormat(&m_format, m_nLayerID, stroke);
    m_savedFormat = m_format;

    // Until the first drawing: the cells around the path, with a margin of two cells.
    const DRAWING_TEXT_FORMAT& f = m_format;
    const float xs[4] = {f.BPx0, f.BPx1, f.BPx2, f.BPx3};
    const float ys[4] = {f.BPy0, f.BPy1, f.BPy2, f.BPy3};
    float minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, xs[i]);
        maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    // The format's points carry no offset, so it is added to the position but not to the size.
    // With x from 130 to 300 and offset 0, the rounded ends are 128 and 256: x is 0 and the width
    // 128 + 256 = 384.
    m_rectBound.x = CellFloorTowardZero(minX) + m_nOffsetX - 128;
    m_rectBound.y = CellFloorTowardZero(minY) + m_nOffsetY - 128;
    m_rectBound.width = CellFloorTowardZero(maxX) - CellFloorTowardZero(minX) + 256;
    m_rectBound.height = CellFloorTowardZero(maxY) - CellFloorTowardZero(minY) + 256;
}

CTextLayer::~CTextLayer() = default;

ZP_RECT CTextLayer::GetBoundRect() {
    if (m_rectLimit.width != 0 && m_rectLimit.height != 0) {
        ZP_RECT r = m_rectLimit;
        r.x += m_nOffsetX;
        r.y += m_nOffsetY;
        return r;
    }
    // A hidden layer is not measured and its flag stays up, so the first call after it is shown
    // again does the work.
    if (m_bBoundChanged && m_bVisible) FindBound();
    return m_rectBound;
}

int CTextLayer::MoveOffsetPos(int x, int y) {
    CVirtualLayer::MoveOffsetPos(x, y);
    // m_rectBound includes the offset, so a move makes it stale although the text is the same.
    m_bBoundChanged = true;
    return 0;
}

DRAWING_TEXT_FORMAT CTextLayer::PlacedFormat() const {
    // Works on a copy, so the offset never builds up in m_format: a point at 10 with offset 50 is
    // drawn at 60 every time.
    DRAWING_TEXT_FORMAT placed = m_format;
    const float dx = float(m_nOffsetX), dy = float(m_nOffsetY);
    placed.BPx0 += dx;
    placed.BPy0 += dy;
    placed.BPx1 += dx;
    placed.BPy1 += dy;
    placed.BPx2 += dx;
    placed.BPy2 += dy;
    placed.BPx3 += dx;
    placed.BPy3 += dy;
    return placed;
}

void CTextLayer::FindBound() {
    // Drawn into a target of one pixel showing one canvas pixel: the drawing says what the whole
    // text covers (an empty text leaves the rectangle as it was).
    DRAWING_TEXT_FORMAT placed = PlacedFormat();
    CDisplayTexture aside(1, 1);
    aside.UpdateTextToFBO(m_strText, &placed, ZP_RECT{0, 0, 1, 1}, m_pFont.get(), m_rectBound, false, false);
    m_bBoundChanged = false;
}

int CTextLayer::Clear(CDisplayTexture*, int) {
    m_strText.clear();
    m_bBoundChanged = true;
    return 0;
}

int CTextLayer::UpdateInfoToTexture(CDisplayTexture* texture, bool) {
    if (m_nStatus == LAYER_STATUS_IDLE) return -1;
    DRAWING_TEXT_FORMAT placed = PlacedFormat();
    if (texture) {
        if (m_bVisible) {
            texture->UpdateTextToFBO(m_strText, &placed, m_rectShownView, m_pFont.get(), m_rectBound, false,
                                     m_bShowBezier);
            m_bBoundChanged = false;
        }
        texture->SetImageFilter(FirstFilter(), float(m_nAlpha) / 255.0f);
    }
    // The request counts as served even with a null texture or a hidden layer; in both cases
    // m_bBoundChanged keeps its value, as nothing was measured.
    m_nStatus = LAYER_STATUS_IDLE;
    return LAYER_STATUS_JUST_FINISHED;
}

// There is no thread to wait for: a pending refresh is drawn here, in the calling thread, and an
// idle layer does nothing.
int CTextLayer::WaitForRefreshed(CDisplayTexture* texture) {
    UpdateInfoToTexture(texture, true);
    return 0;
}

int CTextLayer::SetFont(std::string path, int size, int encoding) {
    if (!m_pFont) m_pFont = std::make_unique<CRenderFont>();
    if (!m_pFont->Init(path, size, encoding)) m_pFont->Init(GetTextLayerFallbackFont(), size, encoding);
    m_bBoundChanged = true;
    return 0;
}

int CTextLayer::GetFont(std::string& path, int& size, int& encoding) {
    if (!m_pFont) {
        path.clear();
        size = 0;
        encoding = 0;
        return 0;
    }
    path = m_pFont->GetPath();
    size = m_pFont->GetSize();
    encoding = m_pFont->GetEncoding();
    return 0;
}

int CTextLayer::SetText(std::string text) {
    m_strText = std::move(text);
    m_bBoundChanged = true;
    return 0;
}

std::string CTextLayer::GetText() { return m_strText; }

// Points at the member itself, valid while the layer lives. Changes belong in
// SetDrawingTextFormat, which also marks the bound rectangle as stale.
DRAWING_TEXT_FORMAT* CTextLayer::GetDrawngTextFormat() { return &m_format; }

DRAWING_TEXT_FORMAT* CTextLayer::GetLastSavedDrawngTextFormat() { return &m_savedFormat; }

int CTextLayer::SetDrawingTextFormat(DRAWING_TEXT_FORMAT* format, bool commit) {
    if (!format) return 0;
    m_format = *format;
    if (commit) m_savedFormat = *format;
    m_bBoundChanged = true;
    return 0;
}

int CTextLayer::SetShowBezier(bool show) {
    m_bShowBezier = show;
    return 0;
}
