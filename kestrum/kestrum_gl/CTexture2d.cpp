/*
 * Makes RGBA textures, fills them from memory or a decoded image, and draws them as quads through
 * an image filter's program. Constructors that have pixels call InitTexture and then UpdateData,
 * which returns -1 when no storage was made. A draw turns its rectangle into GL vertices, has
 * PrepareDraw set up the program and binding, and passes the arrays to DrawStrip. The default
 * filter, opacity included, is shared through the canvas's context, so setting it for one texture
 * affects others that use it.
 */
#include "kestrum/kestrum_gl/CTexture2d.h"

#include "kestrum/common/Check.h"

#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DrawPrimitives.h"
#include "kestrum/kestrum_gl/GLStateGuard.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"
#include "kestrum/common/Sayable.h"

#include <cstdio>
#include <vector>

bool QVGetViewWindowSize(int* width, int* height) {
    const int* size = static_cast<const int*>(CQVContextInfo::GetCQVContextInfo()->GetObject(OBJECT_SCREENVIEW_SIZE));
    if (!size) return false;
    if (width) *width = size[0];
    if (height) *height = size[1];
    return true;
}

namespace {

// The default filter of the current canvas, made when the canvas has none yet.
CImageFilter* DefaultFilter() {
    InitMyProgram();
    return static_cast<CImageFilter*>(CQVContextInfo::GetCQVContextInfo()->GetObject(OBJECT_DEFAULT_IMAGE_FILTER));
}

void ReportMissingViewSize(const char* operation) {
    KS_TRACE("%s: the host has registered no view window size; nothing drawn\n", operation);
}

}  // namespace

CTexture2D::CTexture2D(int width, int height)
    : m_uName(0), m_nWidth(0), m_nHeight(0), m_pCurProgram(nullptr), m_pCurFilter(nullptr) {
    InitTexture(width, height);
}

CTexture2D::CTexture2D(unsigned char* rgba, int width, int height)
    : m_uName(0), m_nWidth(0), m_nHeight(0), m_pCurProgram(nullptr), m_pCurFilter(nullptr) {
    InitTexture(width, height);
    if (rgba) UpdateData(rgba, width, height);
}

CTexture2D::CTexture2D(char* path, bool fromBundle)
    : m_uName(0), m_nWidth(0), m_nHeight(0), m_pCurProgram(nullptr), m_pCurFilter(nullptr) {
    int width = 0, height = 0;
    // The first call passes no buffer and only obtains the size; the second decodes into a buffer
    // of that size. A failure in either returns before InitTexture, with the name and both sides
    // still 0.
    if (!path || GetImageInfo(path, fromBundle ? 1 : 0, &width, &height, nullptr, 0) != 0 || width <= 0 ||
        height <= 0) {
        KS_TRACE("CTexture2D: cannot decode the image %s\n", kestrum_common::SayablePath(path).c_str());
        return;
    }
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    if (GetImageInfo(path, fromBundle ? 1 : 0, &width, &height, pixels.data(), 0) != 0) {
        KS_TRACE("CTexture2D: cannot decode the image %s\n", kestrum_common::SayablePath(path).c_str());
        return;
    }
    InitTexture(width, height);
    UpdateData(pixels.data(), width, height);
}

CTexture2D::~CTexture2D() {
    if (m_uName) glDeleteTextures(1, &m_uName);
}

bool CTexture2D::InitTexture(int width, int height) {
    InitMyProgram();
    // This also puts the shared default filter back to opacity 1, so a texture made between
    // another's SetImageFilter(nullptr, 0.5f) and its draw makes that draw opaque.
    SetImageFilter(nullptr, 1.0f);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width < 0 || height < 0 || width > largest || height > largest) {
        KS_TRACE("CTexture2D: no texture of %d x %d (the GL's largest side is %d)\n", width, height, int(largest));
        return false;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenTextures(1, &m_uName);
    cGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Storage the GL refused shows as a level of another size.
    GLint madeWidth = -1, madeHeight = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &madeWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &madeHeight);
    // The made sizes start at -1, which no accepted side equals, so even a 0 x 0 request fails
    // here when the queries write nothing.
    if (m_uName == 0 || madeWidth != width || madeHeight != height) {
        KS_TRACE("CTexture2D: the GL gave no storage of %d x %d\n", width, height);
        if (m_uName) glDeleteTextures(1, &m_uName);
        m_uName = 0;
        return false;
    }
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

int CTexture2D::UpdateData(unsigned char* rgba, int w, int h) {
    if (!m_uName || !rgba || w < 0 || h < 0 || w > m_nWidth || h > m_nHeight) return -1;
    cGLBindTexture2D(m_uName);
    // Alignment is context state that other code may have changed. At 8, a row of 3 pixels (12
    // bytes) would be read as 16 and skew the picture; at 4, RGBA rows have no padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return 0;
}

void CTexture2D::SetImageFilter(CImageFilter* filter, float opacity) {
    CImageFilter* chosen = filter ? filter : DefaultFilter();
    if (!chosen) return;
    VARIABLE_VALUE value = chosen->GetValue(0);
    value.fValue = opacity;
    chosen->SetValue(0, value);
    // The argument is stored, not the chosen filter: null marks the default, so GetCurrentProgram
    // looks it up again instead of returning the cached program.
    m_pCurFilter = filter;
    m_pCurProgram = chosen->GetProgram();
}

CGLProgram* CTexture2D::GetCurrentProgram() const {
    if (m_pCurFilter) return m_pCurProgram;
    // The default filter belongs to the current canvas and may have been replaced since it was
    // chosen: take the one that is registered now.
    CImageFilter* filter = DefaultFilter();
    return filter ? filter->GetProgram() : nullptr;
}

qvpoint CTexture2D::ScreenViewToCanvasView(int w, int h) {
    int viewW = 0, viewH = 0;
    if (!QVGetViewWindowSize(&viewW, &viewH)) {
        ReportMissingViewSize("CTexture2D::ScreenViewToCanvasView");
        return QVPointMake(0.0f, 0.0f);
    }
    // Integer halves keep the offset on whole pixels: a view 801 wide and an image 100 wide give
    // 400 - 50 = 350. An image wider than the view gives a negative offset.
    return QVPointMake(float(viewW / 2 - w / 2), float(viewH / 2 - h / 2));
}

int CTexture2D::DrawTransformController(qvpoint* points, int selected) {
    return cDrawTransformController(points, selected);
}

bool CTexture2D::PrepareDraw() {
    if (!m_uName) return false;
    CGLProgram* program = GetCurrentProgram();
    if (program) {
        if (!program->isValid()) return false;
        // The program must be in use first, because GL sets uniforms on the current program.
        program->use();
        program->setUniformsForBuiltins();
    }
    cGLBindTexture2D(m_uName);
    return true;
}

void CTexture2D::DrawStrip(const float* vertices, const float* texCoords) {
    QVClientArrayGuard arrays;
    cGLEnableVertexAttribs(kQVVertexAttribFlag_PosTex);
    // The pointers refer to the caller's memory, which glDrawArrays has read by the time it
    // returns, so local arrays are enough. The strip's two triangles share the edge between the
    // second and third vertices, hence the callers' vertex order.
    glVertexAttribPointer(kQVVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kQVVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CTexture2D::DrawInRect(float x, float y, float w, float h, float viewW, float viewH, float s, float t) {
    if (!PrepareDraw()) return;
    // With viewH 600, y 10 and h 100 the quad runs from 490 up to 590. Its lower edge gets t = 0,
    // so GL row 0 is drawn lowest; s = 0.5 shows only the left half.
    const float yy = viewH - y - h;
    const float vertices[8] = {x, yy, x + w, yy, x, yy + h, x + w, yy + h};
    const float coords[8] = {0.0f, 0.0f, s, 0.0f, 0.0f, t, s, t};
    DrawStrip(vertices, coords);
}

void CTexture2D::DrawInRect(ZP_RECT rect, float viewW, float viewH) {
    DrawInRect(float(rect.x), float(rect.y), float(rect.width), float(rect.height), viewW, viewH, 1.0f, 1.0f);
}

void CTexture2D::BatchDrawInRects(const std::vector<QV_RECT>& rects, float viewW, float viewH) {
    if (rects.empty() || !PrepareDraw()) return;
    static const float coords[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    for (const QV_RECT& r : rects) {
        const float yy = viewH - r.y - r.height;
        const float vertices[8] = {r.x, yy, r.x + r.width, yy, r.x, yy + r.height, r.x + r.width, yy + r.height};
        DrawStrip(vertices, coords);
    }
}

// Here w and h are the size of one tile, and rows stack upwards from the first. Fractional counts
// round up to whole tiles: nx = 2.5 draws columns 0, 1 and 2. The negated comparisons refuse NaN
// as well as zero and negative counts.
void CTexture2D::TileDrawInRect(float x, float y, float w, float h, float viewW, float viewH, float nx, float ny) {
    if (!(nx > 0.0f) || !(ny > 0.0f) || !PrepareDraw()) return;
    static const float coords[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    const float yy = viewH - y - h;
    for (int r = 0; float(r) < ny; ++r) {
        for (int c = 0; float(c) < nx; ++c) {
            const float x0 = x + float(c) * w, y0 = yy + float(r) * h;
            const float vertices[8] = {x0, y0, x0 + w, y0, x0, y0 + h, x0 + w, y0 + h};
            DrawStrip(vertices, coords);
        }
    }
}

void CTexture2D::Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1) {
    int viewW = 0, viewH = 0;
    if (!QVGetViewWindowSize(&viewW, &viewH)) {
        ReportMissingViewSize("CTexture2D::Draw");
        return;
    }
    QVBlendGuard blend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!PrepareDraw()) return;
    const float yy = float(viewH) - y - h;
    const float vertices[8] = {x, yy, x + w, yy, x, yy + h, x + w, yy + h};
    // Here t counts down from the texture's highest row: t0 = 0 and t1 = 0.25 give 1 at the top
    // edge and 0.75 at the bottom, the upper quarter.
    const float coords[8] = {s0, 1.0f - t1, s1, 1.0f - t1, s0, 1.0f - t0, s1, 1.0f - t0};
    DrawStrip(vertices, coords);
}

// Unlike the rectangle draws, this takes (x, y) as the lower left corner in GL coordinates,
// without a flip, and uses the texture's own size.
void CTexture2D::DrawAt(int x, int y) {
    if (!PrepareDraw()) return;
    const float x0 = float(x), y0 = float(y), x1 = float(x + m_nWidth), y1 = float(y + m_nHeight);
    const float vertices[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    static const float coords[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    DrawStrip(vertices, coords);
}
