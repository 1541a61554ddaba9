// The library's render target: a CTexture2D with a framebuffer object that has the texture as
// its colour attachment. Colours are premultiplied RGBA8.
//
// Drawing into a target is bracketed by Begin and End (which put back the framebuffer binding
// and the viewport that Begin found); every draw of a target or texture onto something blends
// premultiplied (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) and puts the blending state back afterwards.
// Inside a target x runs right and y up from the bottom-left corner; rectangles given to the
// drawing calls count y from the top and are flipped: yy = height - y - h.
//
// A target keeps account of what is drawn into it: a box outside which it is known to be
// transparent (its content), and, for whoever watches it, the boxes that changed. Every write
// goes through Begin (the whole target, or the box the draws stay inside), ClearFBO or
// NoteWritten, so the account is never short.
#ifndef KESTRUM_GL_DISPLAYTEXTURE_H
#define KESTRUM_GL_DISPLAYTEXTURE_H

#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/PixelBox.h"
#include "kestrum/kestrum_gl/PixelRegion.h"

#include <functional>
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

    // Begin notes the whole target as changed; Begin(changed) only that box or those boxes
    // (y up), which the draws until End must stay inside.
    void Begin();
    void Begin(const QVPixelBox& changed);
    void Begin(const std::vector<QVPixelBox>& changed);
    void End();

    // ---- what the target holds ------------------------------------------------------------
    // A box outside which the target is transparent; the whole target until a clear says more.
    const QVPixelBox& Content() const { return m_content; }
    // Notes pixels written other than by drawing into the framebuffer (texture uploads).
    void NoteWritten(const QVPixelBox& box);
    // Adds every later change (the box of a write, or what a clear to transparent removes) to
    // *changes, until Unwatch. The watcher owns the region and unwatches before it goes.
    void Watch(QVPixelRegion* changes);
    void Unwatch(QVPixelRegion* changes);
    // Called before every change of the target (before the write reaches GL), so that what is
    // due to be built from the target's present pixels can still be built. Empty: nothing.
    void SetBeforeChange(std::function<void()> beforeChange) { m_beforeChange = std::move(beforeChange); }
    // Clears to transparent only where the target may hold something: the same pixels as a
    // clear of the whole target.
    void ClearContent();
    // Clears box (y up) to transparent.
    void ClearBox(const QVPixelBox& box);
    // Blends a target of the same size, drawn whole at 1:1 through its current program, over
    // box only (y up). The caller knows the draw changes nothing outside the box.
    void BlendBox(CDisplayTexture* source, const QVPixelBox& box);
    // The same over boxes that do not overlap, in one draw: each box gets the source's pixels
    // blended over it (the same as BlendBox), or replacing it (those of BlendBox over a cleared
    // box).
    void BlendBoxes(CDisplayTexture* source, const std::vector<QVPixelBox>& boxes, bool replace);
    // Replaces the w x h block at (0, 0), noted as written.
    int UpdateData(unsigned char* rgba, int w, int h);

    // Clears the whole target, or the rectangle (y from the top), to the colour.
    int ClearFBO(unsigned char r, unsigned char g, unsigned char b, unsigned char a, QV_RECT* rect);
    // RGBA8 of the rectangle in the target's own coordinates (y from the bottom, no flip), or of
    // the whole target, bottom row first; out holds w * h * 4 bytes. -1 for a negative size.
    int GetPixelData(unsigned char* out, ZP_RECT* rect);

    // Into the bound framebuffer (the host's view), y flipped by the registered view height.
    void Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1, QVAffineTransform* transform);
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
    int UpdateTextToFBO(std::string text, DRAWING_TEXT_FORMAT* format, ZP_RECT view, CRenderFont* font, ZP_RECT& bound,
                        bool unused, bool showBezier);

    void TestProgram(int) {}

protected:
    // Puts this target's projection into the source's program as its own matrix for one draw.
    class OwnMatrixScope;

    int m_nFBOWidth;
    int m_nFBOHeight;
    GLuint m_uFBO;
    GLint m_nSavedFBO;
    float m_projection[16];

private:
    // Binds the target for reading or drawing without noting anything.
    void BindFramebuffer();
    // Draws source over [x, x + w] x [y, y + h] (y from the top), blended premultiplied, into
    // the bound target.
    void DrawTargetQuad(CDisplayTexture* source, float x, float y, float w, float h, float s, float t,
                        QVAffineTransform* transform);
    // Notes a change of box: the content grows by it and every watcher gets it.
    void NoteChanged(const QVPixelBox& box, bool addsContent);

    QVPixelBox m_content;
    std::vector<QVPixelRegion*> m_watchers;
    std::function<void()> m_beforeChange;
};

// The registry's free function for the shared target.
void FreeDisplay(void* object);

#endif  // KESTRUM_GL_DISPLAYTEXTURE_H
