// The library's render target: a CTexture2D with a framebuffer object that has the texture as
// its colour attachment. Colours are premultiplied RGBA8.
//
// Drawing into a target is bracketed by Begin and End (which put back the framebuffer binding
// and the viewport that Begin found); every draw of a target or texture onto something blends
// premultiplied (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) and puts the blending state back afterwards.
// Inside a target x runs right and y up from the bottom-left corner; rectangles given to the
// drawing calls count y from the top and are flipped: yy = height - y - h.
#ifndef KESTRUM_GL_DISPLAYTEXTURE_H
#define KESTRUM_GL_DISPLAYTEXTURE_H

#include "kestrum/kestrum_gl/CTexture2d.h"

#include <string>
#include <vector>

struct DRAWING_TEXT_FORMAT;
class CRenderFont;

class CDisplayTexture : public CTexture2D {
public:
    CDisplayTexture(int width, int height);
    ~CDisplayTexture() override;

    int GetWidth() const { return m_nFBOWidth; }
    int GetHeight() const { return m_nFBOHeight; }
    int GetValidWidth() const { return m_nFBOWidth; }
    int GetValidHeight() const { return m_nFBOHeight; }
    GLuint GetFramebuffer() const { return m_uFBO; }
    const float* GetProjection() const { return m_projection; }

    // The shared 4096 x 4096 target of the current canvas, made on first request.
    static CDisplayTexture* GetTempFBOTexture();

    void Begin();
    void End();

    // Clears the whole target, or the rectangle (y from the top), to the colour.
    int ClearFBO(unsigned char r, unsigned char g, unsigned char b, unsigned char a, QV_RECT* rect);
    // RGBA8 of the rectangle in the target's own coordinates (y from the bottom, no flip), or of
    // the whole target, bottom row first; out holds w * h * 4 bytes. -1 for a negative size.
    int GetPixelData(unsigned char* out, ZP_RECT* rect);

    // Into the bound framebuffer (the host's view), y flipped by the registered view height.
    void Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1,
              QVAffineTransform* transform);
    using CTexture2D::DrawInRect;
    virtual void DrawInRect(ZP_RECT rect);
    virtual void DrawInRect(float x, float y, float w, float h, float s, float t);

    // Composites another target into this one, blended premultiplied (the bool is not used).
    int UpdateTextureToFBOInRect(CDisplayTexture* source, float x, float y, float w, float h, float s, float t,
                                 bool blend, QVAffineTransform* transform);
    // Draws a plain texture into this one: s, t above 1 repeat it, otherwise they are the
    // covered fraction of it; blend false replaces the destination.
    int UpdateTextureToFBOInRect(CTexture2D* source, float x, float y, float w, float h, float s, float t, bool blend);
    int UpdateTextureToFBOInRects(CTexture2D* source, const std::vector<QV_RECT>& rects, bool blend);

    // The outline of the four corners (canvas coordinates of view) mapped onto this target.
    void DrawTransformController(qvpoint* corners, ZP_RECT view);

    // Lays out and draws a text layer's text; defined with the text renderer.
    int UpdateTextToFBO(std::string text, DRAWING_TEXT_FORMAT* format, ZP_RECT view, CRenderFont* font,
                        ZP_RECT& bound, bool unused, bool showBezier);

    void TestProgram(int) {}

protected:
    // Puts this target's projection into the source's program as its own matrix for one draw.
    class OwnMatrixScope;

    int m_nFBOWidth;
    int m_nFBOHeight;
    GLuint m_uFBO;
    GLint m_nSavedFBO;
    float m_projection[16];
};

// The registry's free function for the shared target.
void FreeDisplay(void* object);

#endif  // KESTRUM_GL_DISPLAYTEXTURE_H
