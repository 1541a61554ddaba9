/*
 * Renders textures, other targets, clears and corner outlines into a framebuffer-backed texture,
 * reads its pixels back and draws it into the host's view. A write first works out the box it may
 * touch and passes it to NoteChanged, which runs the before-change callback and then updates the
 * content box and the watchers; only then does BindFramebuffer switch GL to the target, and End
 * switches it back. The previous framebuffer is saved in a single field, so the bracket must not
 * be nested on one target, while brackets of different targets may nest in stack order.
 */
#include "kestrum/kestrum_gl/DisplayTexture.h"

#include "kestrum/common/Check.h"

#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DrawPrimitives.h"
#include "kestrum/kestrum_gl/GLStateGuard.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"

#include <algorithm>
#include <cstdio>

// While a source is drawn into a target, the target's projection replaces the host's matrix in
// the source's program.
class CDisplayTexture::OwnMatrixScope {
public:
    // The matrix is stored before the flag that turns it on. A null program is accepted and makes
    // the scope do nothing. The destructor clears the flag but leaves the matrix in the program,
    // so each scope has to supply its own.
    OwnMatrixScope(CGLProgram* program, const float* projection) : m_pProgram(program) {
        if (m_pProgram) {
            m_pProgram->SetOwnMatrix(projection);
            m_pProgram->SetOwnMatrixFlag(1);
        }
    }
    ~OwnMatrixScope() {
        if (m_pProgram) m_pProgram->SetOwnMatrixFlag(0);
    }
    OwnMatrixScope(const OwnMatrixScope&) = delete;
    OwnMatrixScope& operator=(const OwnMatrixScope&) = delete;

private:
    CGLProgram* m_pProgram;
};

void FreeDisplay(void* object) { delete static_cast<CDisplayTexture*>(object); }

CDisplayTexture::CDisplayTexture(int width, int height)
    : CTexture2D(width, height),
      m_nFBOWidth(width),
      m_nFBOHeight(height),
      m_uFBO(0),
      m_nSavedFBO(0),
      m_content(QVPixelBox::Whole(width, height)) {
    InitMyProgram();
    // Maps target pixels to clip space, so vertices can be given in pixels: with a width of 200, x
    // = 50 lands at -0.5. Bottom comes before top in the arguments, which makes y run up.
    cMat4OrthographicProjection(m_projection, 0.0f, float(width), 0.0f, float(height), 0.0f, 1.0f);
    // Creating a target may happen in the middle of someone else's drawing, since
    // GetTempFBOTexture builds one on demand, so the bindings found here are put back at the end.
    GLint oldFBO = 0, oldRBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);
    glGenFramebuffers(1, &m_uFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_uName, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        KS_TRACE("CDisplayTexture::glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE\n");
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO));
}

CDisplayTexture::~CDisplayTexture() {
    if (m_uFBO) glDeleteFramebuffers(1, &m_uFBO);
}

// The registry owns the target and releases it through FreeDisplay when its canvas goes, so
// callers must neither delete it nor keep it past the canvas. At four bytes a pixel it takes 64
// MiB per canvas.
CDisplayTexture* CDisplayTexture::GetTempFBOTexture() {
    CQVContextInfo* info = CQVContextInfo::GetCQVContextInfo();
    CDisplayTexture* target = static_cast<CDisplayTexture*>(info->GetObject(OBJECT_TEMP_FBO_TEXTURE));
    if (!target) {
        target = new CDisplayTexture(4096, 4096);
        OBJECT_INFO_SAVE rec = {OBJECT_TEMP_FBO_TEXTURE, nullptr, target, FreeDisplay};
        info->Save(rec);
    }
    return target;
}

// The attribute push saves the viewport and is undone by the pop in End, so every path that gets
// here must reach End or the attribute stack grows. The framebuffer binding is not part of that
// stack and is saved by hand.
void CDisplayTexture::BindFramebuffer() {
    glPushAttrib(GL_VIEWPORT_BIT);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nSavedFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    glViewport(0, 0, m_nFBOWidth, m_nFBOHeight);
    cMat4OrthographicProjection(m_projection, 0.0f, float(m_nFBOWidth), 0.0f, float(m_nFBOHeight), 0.0f, 1.0f);
}

void CDisplayTexture::Begin() { Begin(QVPixelBox::Whole(m_nFBOWidth, m_nFBOHeight)); }

// The change is noted before the bind because the callback may itself draw into other targets. Run
// first, it finishes its own brackets before this target's framebuffer and viewport are set.
void CDisplayTexture::Begin(const QVPixelBox& changed) {
    NoteChanged(changed, true);
    BindFramebuffer();
}

// The callback runs once for each box that is not empty after clipping, so it must cope with
// several calls for one Begin. An empty list notes nothing but still binds, and still needs End.
void CDisplayTexture::Begin(const std::vector<QVPixelBox>& changed) {
    for (const QVPixelBox& box : changed) NoteChanged(box, true);
    BindFramebuffer();
}

void CDisplayTexture::End() {
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_nSavedFBO));
    glPopAttrib();
}

// Clips the box to the target first, so a write wholly outside notes nothing and does not run the
// callback. The callback comes before the account is touched, so it sees a content box that still
// matches the present pixels. With addsContent false the watchers are told but the content box
// stays as it was; shrinking it is left to the callers that know the rest is transparent.
void CDisplayTexture::NoteChanged(const QVPixelBox& box, bool addsContent) {
    const QVPixelBox inside = box.Intersect(QVPixelBox::Whole(m_nFBOWidth, m_nFBOHeight));
    if (inside.Empty()) return;
    if (m_beforeChange) m_beforeChange();
    if (addsContent) m_content.Add(inside);
    for (QVPixelRegion* w : m_watchers) w->Add(inside);
}

void CDisplayTexture::NoteWritten(const QVPixelBox& box) { NoteChanged(box, true); }

// Only the pointer is kept, so the region must stay at its address until Unwatch. A second Watch
// of the same region is ignored, and one Unwatch therefore always ends it.
void CDisplayTexture::Watch(QVPixelRegion* changes) {
    if (changes != nullptr && std::find(m_watchers.begin(), m_watchers.end(), changes) == m_watchers.end())
        m_watchers.push_back(changes);
}

void CDisplayTexture::Unwatch(QVPixelRegion* changes) {
    m_watchers.erase(std::remove(m_watchers.begin(), m_watchers.end(), changes), m_watchers.end());
}

int CDisplayTexture::UpdateData(unsigned char* rgba, int w, int h) {
    // Noted before the upload, so that the callback can still use the old pixels. A block that
    // does not fit the texture is not noted, and one of zero size is dropped by NoteChanged.
    if (rgba && w >= 0 && h >= 0 && w <= m_nWidth && h <= m_nHeight) NoteWritten(QVPixelBox{0, 0, w, h});
    return CTexture2D::UpdateData(rgba, w, h);
}

int CDisplayTexture::ClearFBO(unsigned char r, unsigned char g, unsigned char b, unsigned char a, QV_RECT* rect) {
    const bool transparent = r == 0 && g == 0 && b == 0 && a == 0;
    if (!rect) {
        // A clear to transparent changes only what was not transparent before.
        if (transparent) {
            // The old content has to be reported before it is reset on the next line, or the
            // watchers would be told of an empty box. When the target is already empty they hear
            // nothing, though the clear below still runs.
            NoteChanged(m_content, false);
            m_content = QVPixelBox{};
        } else {
            NoteChanged(QVPixelBox::Whole(m_nFBOWidth, m_nFBOHeight), true);
        }
    } else {
        NoteChanged(
            QVPixelBox::Around(rect->x, float(m_nFBOHeight) - rect->y - rect->height, rect->width, rect->height),
            !transparent);
    }
    BindFramebuffer();
    // The clear colour is not covered by the viewport attributes that BindFramebuffer pushes, so
    // it is saved and put back by hand.
    GLfloat oldClear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClear);
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    if (!rect) {
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        QVScissorGuard scissor(GLint(double(rect->x) + 0.5), GLint(double(m_nFBOHeight) - rect->y - rect->height + 0.5),
                               GLsizei(double(rect->width) + 0.5), GLsizei(double(rect->height) + 0.5));
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClearColor(oldClear[0], oldClear[1], oldClear[2], oldClear[3]);
    End();
    return 0;
}

// Does no GL work at all when the content box is empty. Otherwise the cost follows the box:
// content of 100 x 50 in a 4096 x 4096 target clears 5000 pixels.
void CDisplayTexture::ClearContent() {
    if (m_content.Empty()) return;
    if (m_content.Covers(QVPixelBox::Whole(m_nFBOWidth, m_nFBOHeight))) {
        ClearFBO(0, 0, 0, 0, nullptr);
        return;
    }
    const QVPixelBox box = m_content;
    // ClearBox reports the change but does not shrink m_content, since clearing part of a box need
    // not leave a smaller box. Here the whole content goes, so it can be reset afterwards.
    ClearBox(box);
    m_content = QVPixelBox{};  // the rest was transparent already
}

void CDisplayTexture::ClearBox(const QVPixelBox& box) {
    const QVPixelBox inside = box.Intersect(QVPixelBox::Whole(m_nFBOWidth, m_nFBOHeight));
    if (inside.Empty()) return;
    NoteChanged(inside, false);
    BindFramebuffer();
    GLfloat oldClear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClear);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    {
        // glClear ignores the viewport and would wipe the whole target; only the scissor keeps it
        // inside the box.
        QVScissorGuard scissor(inside.x0, inside.y0, inside.x1 - inside.x0, inside.y1 - inside.y0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClearColor(oldClear[0], oldClear[1], oldClear[2], oldClear[3]);
    End();
}

void CDisplayTexture::BlendBox(CDisplayTexture* source, const QVPixelBox& box) {
    const QVPixelBox inside = box.Intersect(QVPixelBox::Whole(m_nFBOWidth, m_nFBOHeight));
    if (!source || inside.Empty()) return;
    Begin(inside);
    {
        // The quad covers the whole target so that each pixel samples the source at its own place,
        // and the scissor drops what falls outside the box. Without it, pixels that Begin did not
        // note would change.
        QVScissorGuard scissor(inside.x0, inside.y0, inside.x1 - inside.x0, inside.y1 - inside.y0);
        DrawTargetQuad(source, 0.0f, 0.0f, float(m_nFBOWidth), float(m_nFBOHeight), 1.0f, 1.0f, nullptr);
    }
    End();
}

// The boxes must not overlap when blending: a pixel in two of them would be blended twice, so a
// source alpha of 0.5 over transparent would end at 0.75 instead of 0.5.
void CDisplayTexture::BlendBoxes(CDisplayTexture* source, const std::vector<QVPixelBox>& boxes, bool replace) {
    if (!source) return;
    const QVPixelBox whole = QVPixelBox::Whole(m_nFBOWidth, m_nFBOHeight);
    std::vector<QVPixelBox> inside;
    for (const QVPixelBox& box : boxes) {
        const QVPixelBox cut = box.Intersect(whole);
        if (!cut.Empty()) inside.push_back(cut);
    }
    if (inside.empty()) return;
    // Each box is a quad of its own whose texture coordinates are its corners' places in the
    // source, so every pixel samples the source where the whole quad would have it sample.
    const float W = float(m_nFBOWidth), H = float(m_nFBOHeight);
    // Each box becomes two triangles: six vertices of two floats, hence 12 floats in each array.
    // The boxes are y up already, so nothing is flipped. In a 256 x 256 target the box from (64,
    // 0) to (128, 64) gets texture coordinates 0.25 to 0.5 across and 0 to 0.25 up.
    std::vector<float> vertices, coords;
    vertices.reserve(inside.size() * 12);
    coords.reserve(inside.size() * 12);
    for (const QVPixelBox& b : inside) {
        const float x0 = float(b.x0), y0 = float(b.y0), x1 = float(b.x1), y1 = float(b.y1);
        const float v[12] = {x0, y0, x1, y0, x0, y1, x1, y0, x1, y1, x0, y1};
        const float c[12] = {x0 / W, y0 / H, x1 / W, y0 / H, x0 / W, y1 / H,
                             x1 / W, y0 / H, x1 / W, y1 / H, x0 / W, y1 / H};
        vertices.insert(vertices.end(), v, v + 12);
        coords.insert(coords.end(), c, c + 12);
    }
    Begin(inside);
    {
        // With GL_ZERO the old pixel counts for nothing, so even a transparent source texel
        // overwrites it.
        QVBlendGuard blend(GL_ONE, replace ? GL_ZERO : GL_ONE_MINUS_SRC_ALPHA);
        OwnMatrixScope own(source->GetCurrentProgram(), m_projection);
        if (source->PrepareDraw()) {
            QVClientArrayGuard arrays;
            cGLEnableVertexAttribs(kQVVertexAttribFlag_PosTex);
            glVertexAttribPointer(kQVVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices.data());
            glVertexAttribPointer(kQVVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coords.data());
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(inside.size() * 6));
        }
    }
    End();
}

int CDisplayTexture::GetPixelData(unsigned char* out, ZP_RECT* rect) {
    if (!out) return -1;
    int x = 0, y = 0, w = m_nFBOWidth, h = m_nFBOHeight;
    if (rect) {
        x = rect->x;
        y = rect->y;
        w = rect->width;
        h = rect->height;
    }
    if (w < 0 || h < 0) return -1;
    // Binds without Begin, because reading changes nothing: no callback runs and no watcher is
    // told.
    BindFramebuffer();
    GLint oldPack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldPack);
    // Packs the rows without gaps, as out expects. Under an alignment of 8, for example, a row 3
    // pixels wide would take 16 bytes instead of 12 and the data would run past w * h * 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint oldPackBuffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &oldPackBuffer);
    // While a pixel pack buffer is bound, glReadPixels takes its pointer argument as an offset
    // into that buffer, so it is unbound for the read.
    if (oldPackBuffer) glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    if (oldPackBuffer) glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(oldPackBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, oldPack);
    End();
    return 0;
}

void CDisplayTexture::Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1,
                           QVAffineTransform* transform) {
    int viewW = 0, viewH = 0;
    if (!QVGetViewWindowSize(&viewW, &viewH)) {
        KS_TRACE("CDisplayTexture::Draw: the host has registered no view window size; nothing drawn\n");
        return;
    }
    // Turns a top-based y into the bottom edge in y-up pixels: with a view 600 high, y = 100 and h
    // = 200 give 300. The transform is applied after this flip and so works in y-up view
    // coordinates.
    const float yy = float(viewH) - y - h;
    QVBlendGuard blend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    qvpoint corners[4] = {QVPointMake(x, yy), QVPointMake(x + w, yy), QVPointMake(x, yy + h),
                          QVPointMake(x + w, yy + h)};
    if (transform)
        for (qvpoint& p : corners) p = QVPointApplyAffineTransform(p, *transform);
    const float vertices[8] = {corners[0].x, corners[0].y, corners[1].x, corners[1].y,
                               corners[2].x, corners[2].y, corners[3].x, corners[3].y};
    // t0 and t1 count from the top of the image while texture rows start at the bottom, hence 1 -
    // t. The top quarter, t0 = 0 and t1 = 0.25, samples from 0.75 to 1. The pairs follow the
    // corner order: bottom left, bottom right, top left, top right.
    const float coords[8] = {s0, 1.0f - t1, s1, 1.0f - t1, s0, 1.0f - t0, s1, 1.0f - t0};
    if (!PrepareDraw()) return;
    DrawStrip(vertices, coords);
}

void CDisplayTexture::DrawInRect(float x, float y, float w, float h, float s, float t) {
    int viewW = 0, viewH = 0;
    if (!QVGetViewWindowSize(&viewW, &viewH)) {
        KS_TRACE("CDisplayTexture::DrawInRect: the host has registered no view window size; nothing drawn\n");
        return;
    }
    QVBlendGuard blend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    CTexture2D::DrawInRect(x, y, w, h, float(viewW), float(viewH), s, t);
}

void CDisplayTexture::DrawInRect(ZP_RECT rect) {
    DrawInRect(float(rect.x), float(rect.y), float(rect.width), float(rect.height), 1.0f, 1.0f);
}

void CDisplayTexture::DrawTargetQuad(CDisplayTexture* source, float x, float y, float w, float h, float s, float t,
                                     QVAffineTransform* transform) {
    QVBlendGuard blend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float yy = float(m_nFBOHeight) - y - h;
    qvpoint corners[4] = {QVPointMake(x, yy), QVPointMake(x + w, yy), QVPointMake(x, yy + h),
                          QVPointMake(x + w, yy + h)};
    if (transform)
        for (qvpoint& p : corners) p = QVPointApplyAffineTransform(p, *transform);
    const float vertices[8] = {corners[0].x, corners[0].y, corners[1].x, corners[1].y,
                               corners[2].x, corners[2].y, corners[3].x, corners[3].y};
    // Unlike in Draw, s and t are measured from the bottom-left corner of the source and are not
    // flipped, so t = 0.5 takes its lower half.
    const float coords[8] = {0.0f, 0.0f, s, 0.0f, 0.0f, t, s, t};
    OwnMatrixScope own(source->GetCurrentProgram(), m_projection);
    if (source->PrepareDraw()) DrawStrip(vertices, coords);
}

int CDisplayTexture::UpdateTextureToFBOInRect(CDisplayTexture* source, float x, float y, float w, float h, float s,
                                              float t, bool, QVAffineTransform* transform) {
    if (!source) return 0;
    // A transformed quad may land anywhere; an upright one stays in its box.
    if (transform)
        Begin();
    else
        Begin(QVPixelBox::Around(x, float(m_nFBOHeight) - y - h, w, h));
    DrawTargetQuad(source, x, y, w, h, s, t, transform);
    End();
    return 0;
}

int CDisplayTexture::UpdateTextureToFBOInRect(CTexture2D* source, float x, float y, float w, float h, float s, float t,
                                              bool blend) {
    if (!source) return 0;
    // Repeated tiles reach beyond the first one.
    if (s > 1.0f || t > 1.0f)
        Begin();
    else
        Begin(QVPixelBox::Around(x, float(m_nFBOHeight) - y - h, w, h));
    {
        // With blend false the source is copied as it is, so its transparent texels erase what was
        // there.
        QVBlendGuard blending(GL_ONE, blend ? GL_ONE_MINUS_SRC_ALPHA : GL_ZERO);
        OwnMatrixScope own(source->GetCurrentProgram(), m_projection);
        if (s > 1.0f || t > 1.0f)
            source->TileDrawInRect(x, y, w, h, float(m_nFBOWidth), float(m_nFBOHeight), s, t);
        else
            source->DrawInRect(x, y, w, h, float(m_nFBOWidth), float(m_nFBOHeight), s, t);
        glFlush();
    }
    End();
    return 0;
}

int CDisplayTexture::UpdateTextureToFBOInRects(CTexture2D* source, const std::vector<QV_RECT>& rects, bool blend) {
    if (!source) return 0;
    // Gathers all the rectangles into one box, so the watchers may be told of gaps between them
    // that no draw touches. That errs on the side of redrawing too much.
    QVPixelBox changed;
    for (const QV_RECT& r : rects)
        changed.Add(QVPixelBox::Around(r.x, float(m_nFBOHeight) - r.y - r.height, r.width, r.height));
    Begin(changed);
    {
        QVBlendGuard blending(GL_ONE, blend ? GL_ONE_MINUS_SRC_ALPHA : GL_ZERO);
        OwnMatrixScope own(source->GetCurrentProgram(), m_projection);
        source->BatchDrawInRects(rects, float(m_nFBOWidth), float(m_nFBOHeight));
        glFlush();
    }
    End();
    return 0;
}

void CDisplayTexture::DrawTransformController(qvpoint* corners, ZP_RECT view) {
    if (!corners || view.width == 0 || view.height == 0) return;
    const float W = float(m_nFBOWidth), H = float(m_nFBOHeight);
    // Scales the view to the target and flips y: x' = (x - view.x) * W / view.width and y' = H -
    // (y - view.y) * H / view.height. For a view of 800 x 600 at the origin and a target of 1600 x
    // 1200, the corner (400, 150) goes to (800, 900).
    const QVAffineTransform toTarget =
        QVAffineTransformMake(W / float(view.width), 0.0f, 0.0f, -H / float(view.height),
                              -(float(view.x) * W) / float(view.width), (float(view.y) * H) / float(view.height) + H);
    qvpoint mapped[4];
    for (int i = 0; i < 4; ++i) mapped[i] = QVPointApplyAffineTransform(corners[i], toTarget);

    InitMyProgram();
    CGLProgram* program =
        static_cast<CGLProgram*>(CQVContextInfo::GetCQVContextInfo()->GetObject(OBJECT_UCOLOR_PROGRAM));
    // Notes the whole target, since the corners may lie anywhere and the outline is not held to a
    // box.
    Begin();
    mccDrawColor4F(1.0f, 0.5f, 0.0f, 0.8f);
    {
        OwnMatrixScope own(program, m_projection);
        mccDrawPoly(mapped, 4, true);
    }
    End();
}
