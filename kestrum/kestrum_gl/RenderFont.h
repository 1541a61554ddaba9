// The font of a text layer: one font file loaded three times, as a texture font (the glyphs),
// a polygon font (filled edges behind the glyphs) and an outline font (outlined edges over them).
//
// The three font kinds are our own FTGL fonts. FTGL's built-in glyphs draw with immediate-mode
// GL and display lists; ours hand every glyph to the library's drawing primitives together with
// the render context the font was given (SetRenderContext), so that each glyph is drawn with the
// context's transform, colour and style, and textured glyphs grow the context's bounds.
//
// GL thread only: glyph textures are made the first time a glyph is drawn.
#ifndef KESTRUM_RENDERFONT_H
#define KESTRUM_RENDERFONT_H

#include <FTGL/ftgl.h>

#include <memory>
#include <string>
#include <vector>

#include "kestrum/common/DrawingTextFormat.h"
#include "kestrum/common/Geometry.h"

// What the three font kinds share: the render context handed to each glyph, the outset of the
// edge shapes (in outline units, 1/64 pixel) and a count of the glyphs built so far.
class QVContextFont : public FTFont {
public:
    ~QVContextFont() override;

    // Every string rendered afterwards hands ctx (a TEXT_RENDER_CONTEXT*) to each glyph.
    void SetRenderContext(void* ctx) { m_pContext = ctx; }
    void* GetRenderContext() const { return m_pContext; }

    // Glyphs take the outset that is current when they are built; FaceSize rebuilds them.
    void Outset(float outset) override { m_fOutset = outset; }
    void Outset(float front, float back) override { m_fOutset = front; }
    float GetOutset() const { return m_fOutset; }

    // Glyphs built since the font was loaded (each face size builds its glyphs anew).
    unsigned int GlyphsBuilt() const { return m_nGlyphsBuilt; }

protected:
    // A font made from the bytes of a font file, which must outlive it.
    QVContextFont(const unsigned char* bytes, size_t size);

    void CountGlyph() { ++m_nGlyphsBuilt; }

private:
    void* m_pContext = nullptr;
    float m_fOutset = 0.0f;
    unsigned int m_nGlyphsBuilt = 0;
};

// Glyphs as textured quads: each glyph's coverage in the alpha channel of a texture of its own,
// drawn with myDrawTexture. Strings render blended premultiplied, the previous blending restored.
class QVTextureFont : public QVContextFont {
public:
    QVTextureFont(const unsigned char* bytes, size_t size) : QVContextFont(bytes, size) {}

    using FTFont::Render;
    FTPoint Render(const char* string, const int len = -1, FTPoint position = FTPoint(), FTPoint spacing = FTPoint(),
                   int renderMode = FTGL::RENDER_ALL) override;
    FTPoint Render(const wchar_t* string, const int len = -1, FTPoint position = FTPoint(), FTPoint spacing = FTPoint(),
                   int renderMode = FTGL::RENDER_ALL) override;

protected:
    FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;
};

// Glyphs as tessellated, outset shapes: each tessellation primitive goes to myccDrawElements.
class QVPolygonFont : public QVContextFont {
public:
    QVPolygonFont(const unsigned char* bytes, size_t size) : QVContextFont(bytes, size) {}

protected:
    FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;
};

// Glyphs as outset contour polylines: each contour goes to myccDrawPoly, closed.
class QVOutlineFont : public QVContextFont {
public:
    QVOutlineFont(const unsigned char* bytes, size_t size) : QVContextFont(bytes, size) {}

protected:
    FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;
};

class CRenderFont {
public:
    // The largest font file taken in; a larger one is refused unread.
    static constexpr size_t kMaxFontFileBytes = size_t(64) << 20;

    CRenderFont();
    ~CRenderFont();
    CRenderFont(const CRenderFont&) = delete;
    CRenderFont& operator=(const CRenderFont&) = delete;

    // Releases the fonts held before, then reads the font file at path once, as a file handed to
    // the library is read (media/BoundedFile.h), and makes the three fonts from its bytes at size
    // (72 dpi), outset 1.0 on the polygon and outline fonts and, when encoding is not 0, that
    // character map. False (and nothing loaded) when path is not a readable regular font file of
    // at most kMaxFontFileBytes bytes, changed while it was read, or the size is one FreeType
    // refuses.
    bool Init(std::string path, int size, int encoding);
    // Releases the fonts; path "", encoding 0.
    void ClearFontInfo();
    // Face size (size, 72 dpi) on all three fonts, when loaded. A size FreeType refuses
    // releases the fonts.
    void SetSize(int size);
    // New outset for the edge shapes; the glyphs are built anew unless the outset is unchanged
    // (a difference below 0.0001).
    void SetOutset(float outset);

    bool IsLoaded() const { return m_pTextureFont != nullptr; }
    const std::string& GetPath() const { return m_strPath; }
    int GetEncoding() const { return m_nEncoding; }
    float GetOutset() const { return m_fOutset; }
    // The texture font's face size; 0 without a font.
    int GetSize() const;

    // Hands ctx to all three fonts.
    void SetRenderContext(void* ctx);

    QVTextureFont* GetTextureFont() const { return m_pTextureFont.get(); }
    QVPolygonFont* GetPolygonFont() const { return m_pPolygonFont.get(); }
    QVOutlineFont* GetOutlineFont() const { return m_pOutlineFont.get(); }

private:
    // Face size (size, 72 dpi) on all three fonts; false when FreeType refuses it.
    bool ApplyFaceSize(int size);

    std::string m_strPath;
    int m_nEncoding = 0;
    float m_fOutset = 1.0f;
    // The font file's bytes, which the three fonts read from: declared before them, so that it
    // goes after them.
    std::string m_fontBytes;
    std::unique_ptr<QVTextureFont> m_pTextureFont;
    std::unique_ptr<QVPolygonFont> m_pPolygonFont;
    std::unique_ptr<QVOutlineFont> m_pOutlineFont;
};

// One character placed along a path: its origin on the baseline (canvas coordinates), the
// direction of the path there (radians) and the character.
struct CHARACTER_INFO {
    qvpoint position;
    float angle;
    std::wstring character;
};

// Lays the characters of text out along the cubic Bezier path4 (start, control 1, control 2,
// end) with the alignment and letter spacing, measuring the glyphs with font. Characters that do
// not fit are left out. 0.
int GetPathPoints(qvpoint* path4, std::wstring text, std::vector<CHARACTER_INFO>& out, TEXT_ALIGMENT align,
                  float spacing, FTFont* font);
// The direction of the sampled path at sample i, from its neighbours, in radians.
float GetPointAngle(int i, const std::vector<qvpoint>& samples);

#endif  // KESTRUM_RENDERFONT_H
