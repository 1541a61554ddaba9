// The library's GL texture: an RGBA8 image held by the GPU, drawn as a quad through the program
// of an image filter.
//
// Every texture starts with the current canvas's default filter (algorithm 13) and can be
// switched to any filter right before a draw. The default filter is looked up in the registry
// whenever it is needed, never kept: it goes away with the canvas that made it.
//
// A texture is made whole or not at all: when the GL cannot give it storage of its size (a side
// beyond the GL's largest, memory refused, no current context) it has no GL texture and size
// 0 x 0, and IsValid says so. A texture is never made again in place: who needs another size
// makes another texture and replaces the old one once the new one is valid.
//
// Drawing calls take rectangles with y counted from the top of a view of the given height and
// flip them into GL coordinates (y up): yy = viewH - y - h.
#ifndef KESTRUM_GL_CTEXTURE2D_H
#define KESTRUM_GL_CTEXTURE2D_H

#include "kestrum/common/Geometry.h"

#include <GL/gl.h>
#include <vector>

class CGLProgram;
class CImageFilter;

class CTexture2D {
public:
    CTexture2D(int width, int height);
    // Uploads width * height * 4 bytes, rows in upload order (the first row is GL row 0).
    CTexture2D(unsigned char* rgba, int width, int height);
    // Decodes an image file (or, with fromBundle, a resource named "name.type"); an image that
    // cannot be decoded leaves a texture without GL storage and size 0 x 0 (IsValid false).
    CTexture2D(char* path, bool fromBundle);
    virtual ~CTexture2D();

    // Replaces the w x h block at (0, 0). -1 without effect when the block does not fit.
    int UpdateData(unsigned char* rgba, int w, int h);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetValidWidth() const { return m_nWidth; }
    int GetValidHeight() const { return m_nHeight; }
    GLuint GetName() const { return m_uName; }
    // True when the texture has GL storage of the size it was made with.
    bool IsValid() const { return m_uName != 0; }

    // Chooses the filter of the next draws and sets its "opacity"; null means the current
    // canvas's default filter (shared by every texture of the canvas).
    void SetImageFilter(CImageFilter* filter, float opacity);
    // The program the next draw uses: the chosen filter's, or the default filter's of the
    // current canvas. Null when there is none.
    CGLProgram* GetCurrentProgram() const;
    // True when a filter of its own is chosen (not the default filter).
    bool HasOwnFilter() const { return m_pCurFilter != nullptr; }

    // The offset that centres a w x h image in the host's view window.
    qvpoint ScreenViewToCanvasView(int w, int h);

    static int DrawTransformController(qvpoint* points, int selected);

    void DrawInRect(float x, float y, float w, float h, float viewW, float viewH, float s, float t);
    void DrawInRect(ZP_RECT rect, float viewW, float viewH);
    void BatchDrawInRects(const std::vector<QV_RECT>& rects, float viewW, float viewH);
    void TileDrawInRect(float x, float y, float w, float h, float viewW, float viewH, float nx, float ny);
    // Into the bound framebuffer, y flipped by the registered view height, blended
    // premultiplied for the draw.
    void Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1);
    void DrawAt(int x, int y);

protected:
    // Makes the current program current with its built-in uniforms and binds the texture.
    // False when there is no usable program or no texture.
    bool PrepareDraw();
    // One triangle strip from four (x, y) vertices and four (s, t) coordinates.
    static void DrawStrip(const float* vertices, const float* texCoords);

    GLuint m_uName;
    int m_nWidth;
    int m_nHeight;
    CGLProgram* m_pCurProgram;   // program of the filter chosen last (not owned)
    CImageFilter* m_pCurFilter;  // the filter chosen last; null for the default filter

private:
    // Makes the GL texture with storage of width x height; false, with no texture and size 0 x 0,
    // when the GL does not give it.
    bool InitTexture(int width, int height);

    CTexture2D(const CTexture2D&) = delete;
    CTexture2D& operator=(const CTexture2D&) = delete;
};

// The view window size the host registered for the current canvas; false when it has none.
bool QVGetViewWindowSize(int* width, int* height);

#endif  // KESTRUM_GL_CTEXTURE2D_H
