#include "kestrum/kestrum_gl/RenderFont.h"

#include "kestrum/kestrum_gl/DrawPrimitives.h"
#include "kestrum/kestrum_gl/GLStateGuard.h"
#include "media/BoundedFile.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// ---- glyph outlines ------------------------------------------------------------------------

// One closed contour of a glyph outline in outline units (1/64 pixel), curves flattened, with
// each point's outset direction: the offset that moves both neighbouring edges outward by one
// unit, so that point + outset * direction grows the filled area by outset units.
struct Contour {
    std::vector<double> xs, ys;
    std::vector<double> dx, dy;
};

constexpr int kConicSteps = 8;
constexpr int kCubicSteps = 12;
// Sharp corners would send the mitred offset far out; beyond this length it is cut back.
constexpr double kMaxOutsetLength = 4.0;

struct OutlineWalk {
    std::vector<Contour> contours;
    double lastX = 0.0, lastY = 0.0;

    void Add(double x, double y) {
        Contour& c = contours.back();
        if (!c.xs.empty() && c.xs.back() == x && c.ys.back() == y) return;
        c.xs.push_back(x);
        c.ys.push_back(y);
        lastX = x;
        lastY = y;
    }

    static int MoveTo(const FT_Vector* to, void* user) {
        OutlineWalk* w = static_cast<OutlineWalk*>(user);
        w->contours.emplace_back();
        w->Add(double(to->x), double(to->y));
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user) {
        OutlineWalk* w = static_cast<OutlineWalk*>(user);
        if (w->contours.empty()) w->contours.emplace_back();
        w->Add(double(to->x), double(to->y));
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        OutlineWalk* w = static_cast<OutlineWalk*>(user);
        if (w->contours.empty()) w->contours.emplace_back();
        const double x0 = w->lastX, y0 = w->lastY;
        for (int i = 1; i <= kConicSteps; ++i) {
            const double t = double(i) / kConicSteps, u = 1.0 - t;
            w->Add(u * u * x0 + 2 * u * t * control->x + t * t * to->x,
                   u * u * y0 + 2 * u * t * control->y + t * t * to->y);
        }
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        OutlineWalk* w = static_cast<OutlineWalk*>(user);
        if (w->contours.empty()) w->contours.emplace_back();
        const double x0 = w->lastX, y0 = w->lastY;
        for (int i = 1; i <= kCubicSteps; ++i) {
            const double t = double(i) / kCubicSteps, u = 1.0 - t;
            w->Add(u * u * u * x0 + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * to->x,
                   u * u * u * y0 + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * to->y);
        }
        return 0;
    }
};

// The glyph's contours with their outset directions; empty for a glyph without an outline.
std::vector<Contour> ReadContours(FT_GlyphSlot slot, bool* evenOdd) {
    *evenOdd = false;
    if (!slot || slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return {};
    FT_Outline_Funcs funcs;
    std::memset(&funcs, 0, sizeof funcs);
    funcs.move_to = &OutlineWalk::MoveTo;
    funcs.line_to = &OutlineWalk::LineTo;
    funcs.conic_to = &OutlineWalk::ConicTo;
    funcs.cubic_to = &OutlineWalk::CubicTo;
    OutlineWalk walk;
    if (FT_Outline_Decompose(&slot->outline, &funcs, &walk) != 0) return {};
    *evenOdd = (slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;

    // TrueType outlines are filled to the right of the direction of travel, PostScript ones to
    // the left; the outward normal of an edge lies on the other side.
    const bool fillRight = FT_Outline_Get_Orientation(&slot->outline) != FT_ORIENTATION_POSTSCRIPT;

    std::vector<Contour> out;
    for (Contour& c : walk.contours) {
        // The walk closes each contour by returning to its first point; keep that point once.
        while (c.xs.size() > 1 && c.xs.back() == c.xs.front() && c.ys.back() == c.ys.front()) {
            c.xs.pop_back();
            c.ys.pop_back();
        }
        const size_t n = c.xs.size();
        if (n < 2) continue;
        c.dx.assign(n, 0.0);
        c.dy.assign(n, 0.0);
        auto outward = [fillRight](double ex, double ey, double& nx, double& ny) {
            const double len = std::hypot(ex, ey);
            if (len == 0.0) {
                nx = ny = 0.0;
                return;
            }
            ex /= len;
            ey /= len;
            if (fillRight) {
                nx = -ey;
                ny = ex;
            } else {
                nx = ey;
                ny = -ex;
            }
        };
        for (size_t i = 0; i < n; ++i) {
            const size_t prev = (i + n - 1) % n, next = (i + 1) % n;
            double n1x, n1y, n2x, n2y;
            outward(c.xs[i] - c.xs[prev], c.ys[i] - c.ys[prev], n1x, n1y);
            outward(c.xs[next] - c.xs[i], c.ys[next] - c.ys[i], n2x, n2y);
            const double denom = 1.0 + n1x * n2x + n1y * n2y;
            double ox, oy;
            if (denom > 1e-6) {
                ox = (n1x + n2x) / denom;
                oy = (n1y + n2y) / denom;
            } else {  // the contour turns back on itself
                ox = n1x;
                oy = n1y;
            }
            const double len = std::hypot(ox, oy);
            if (len > kMaxOutsetLength) {
                ox *= kMaxOutsetLength / len;
                oy *= kMaxOutsetLength / len;
            }
            c.dx[i] = ox;
            c.dy[i] = oy;
        }
        out.push_back(std::move(c));
    }
    return out;
}

// ---- tessellation --------------------------------------------------------------------------

// One primitive of a tessellated glyph: a GL primitive (triangles, strip or fan) in outline units.
struct GlyphPrimitive {
    GLenum mode;
    std::vector<float> xs, ys;
};

struct TessState {
    std::vector<GlyphPrimitive> primitives;
    std::deque<std::array<GLdouble, 3>> combined;  // vertices the tessellator makes at crossings
    bool failed = false;
};

void GLAPIENTRY TessBegin(GLenum mode, void* data) {
    static_cast<TessState*>(data)->primitives.push_back(GlyphPrimitive{mode, {}, {}});
}
void GLAPIENTRY TessVertex(void* vertex, void* data) {
    TessState* st = static_cast<TessState*>(data);
    if (st->primitives.empty()) return;
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    st->primitives.back().xs.push_back(float(v[0]));
    st->primitives.back().ys.push_back(float(v[1]));
}
void GLAPIENTRY TessCombine(GLdouble coords[3], void* /*vertexData*/[4], GLfloat /*weight*/[4], void** out,
                            void* data) {
    TessState* st = static_cast<TessState*>(data);
    st->combined.push_back({coords[0], coords[1], coords[2]});
    *out = st->combined.back().data();
}
void GLAPIENTRY TessEnd(void*) {}
void GLAPIENTRY TessError(GLenum, void* data) { static_cast<TessState*>(data)->failed = true; }

typedef void(GLAPIENTRY* TessCallback)();

template <typename F>
TessCallback AsTessCallback(F f) {
    return reinterpret_cast<TessCallback>(reinterpret_cast<void (*)()>(f));
}

// The filled area of the contours moved outward by outset units, as tessellation primitives.
std::vector<GlyphPrimitive> Tessellate(const std::vector<Contour>& contours, float outset, bool evenOdd) {
    if (contours.empty()) return {};
    GLUtesselator* tess = gluNewTess();
    if (!tess) return {};
    TessState state;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, AsTessCallback(&TessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, AsTessCallback(&TessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, AsTessCallback(&TessCombine));
    gluTessCallback(tess, GLU_TESS_END_DATA, AsTessCallback(&TessEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, AsTessCallback(&TessError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    size_t total = 0;
    for (const Contour& c : contours) total += c.xs.size();
    std::vector<std::array<GLdouble, 3>> vertices;  // must stay in place until the polygon ends
    vertices.reserve(total);

    gluTessBeginPolygon(tess, &state);
    for (const Contour& c : contours) {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < c.xs.size(); ++i) {
            vertices.push_back({c.xs[i] + outset * c.dx[i], c.ys[i] + outset * c.dy[i], 0.0});
            gluTessVertex(tess, vertices.back().data(), vertices.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (state.failed) return {};
    return std::move(state.primitives);
}

constexpr long kMaxGlyphSide = 8192;

// ---- glyphs --------------------------------------------------------------------------------

// A glyph with its coverage bitmap; the texture is made the first time the glyph is drawn.
class QVTextureGlyph : public FTGlyph {
public:
    QVTextureGlyph(FT_GlyphSlot slot, QVContextFont* font) : FTGlyph(slot), m_pFont(font) {
        m_advance = FTPoint(FTGlyph::Advance(), 0.0);
        // No texture could hold a glyph beyond this size; a face size read from a damaged
        // document must not make FreeType allocate gigabytes for one bitmap.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE &&
            (slot->metrics.width / 64 > kMaxGlyphSide || slot->metrics.height / 64 > kMaxGlyphSide))
            return;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.width == 0 || bm.rows == 0 || !bm.buffer) return;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return;
        m_nWidth = int(bm.width);
        m_nHeight = int(bm.rows);
        m_nLeft = slot->bitmap_left;
        m_nTop = slot->bitmap_top;
        m_coverage.resize(size_t(m_nWidth) * size_t(m_nHeight));
        const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
        for (int y = 0; y < m_nHeight; ++y) {
            const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
            unsigned char* dst = &m_coverage[size_t(y) * size_t(m_nWidth)];
            for (int x = 0; x < m_nWidth; ++x) {
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                else
                    dst[x] = (unsigned char)(row[x] * 255 / levels);
            }
        }
    }
    ~QVTextureGlyph() override {
        if (m_uTexture) glDeleteTextures(1, &m_uTexture);
    }

    const FTPoint& Render(const FTPoint& pen, int) override {
        void* ctx = m_pFont->GetRenderContext();
        if (!ctx || m_coverage.empty()) return m_advance;
        if (!m_uTexture && !Upload()) return m_advance;
        const float x0 = std::floor(float(m_nLeft) + pen.Xf());
        const float y0 = std::floor(float(m_nTop) + pen.Yf());
        const float w = float(m_nWidth), h = float(m_nHeight);
        float vertices[8] = {x0, y0, x0, y0 - h, x0 + w, y0, x0 + w, y0 - h};
        // Row 0 of the texture is the top row of the bitmap.
        float texCoords[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
        myDrawTexture(m_uTexture, vertices, texCoords, ctx);
        return m_advance;
    }

private:
    bool Upload() {
        GLint oldTexture = 0, oldAlignment = 4;
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldAlignment);
        glGenTextures(1, &m_uTexture);
        if (!m_uTexture) return false;
        glBindTexture(GL_TEXTURE_2D, m_uTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, m_nWidth, m_nHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE, m_coverage.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, oldAlignment);
        glBindTexture(GL_TEXTURE_2D, GLuint(oldTexture));
        return true;
    }

    QVContextFont* m_pFont;
    FTPoint m_advance;
    int m_nWidth = 0, m_nHeight = 0, m_nLeft = 0, m_nTop = 0;
    std::vector<unsigned char> m_coverage;
    GLuint m_uTexture = 0;
};

// A glyph as the tessellation of its outset outline.
class QVPolygonGlyph : public FTGlyph {
public:
    QVPolygonGlyph(FT_GlyphSlot slot, QVContextFont* font) : FTGlyph(slot), m_pFont(font) {
        m_advance = FTPoint(FTGlyph::Advance(), 0.0);
        bool evenOdd = false;
        const std::vector<Contour> contours = ReadContours(slot, &evenOdd);
        m_primitives = Tessellate(contours, font->GetOutset(), evenOdd);
    }

    const FTPoint& Render(const FTPoint& pen, int) override {
        void* ctx = m_pFont->GetRenderContext();
        if (!ctx) return m_advance;
        std::vector<float> xs, ys;
        for (const GlyphPrimitive& p : m_primitives) {
            const size_t n = p.xs.size();
            if (n == 0) continue;
            xs.resize(n);
            ys.resize(n);
            for (size_t i = 0; i < n; ++i) {
                xs[i] = pen.Xf() + p.xs[i] / 64.0f;
                ys[i] = pen.Yf() + p.ys[i] / 64.0f;
            }
            myccDrawElements(xs.data(), ys.data(), unsigned(n), p.mode, ctx);
        }
        return m_advance;
    }

    // The primitives as filled polygons at their own place (no pen).
    void RenderFilled(void* ctx) const {
        if (!ctx) return;
        std::vector<float> xs, ys;
        for (const GlyphPrimitive& p : m_primitives) {
            const size_t n = p.xs.size();
            xs.resize(n);
            ys.resize(n);
            for (size_t i = 0; i < n; ++i) {
                xs[i] = p.xs[i] / 64.0f;
                ys[i] = p.ys[i] / 64.0f;
            }
            myccDrawSolidPoly(xs.data(), ys.data(), unsigned(n), ctx);
        }
    }

private:
    QVContextFont* m_pFont;
    FTPoint m_advance;
    std::vector<GlyphPrimitive> m_primitives;
};

// A glyph as its outset contours.
class QVOutlineGlyph : public FTGlyph {
public:
    QVOutlineGlyph(FT_GlyphSlot slot, QVContextFont* font) : FTGlyph(slot), m_pFont(font) {
        m_advance = FTPoint(FTGlyph::Advance(), 0.0);
        bool evenOdd = false;
        const float outset = font->GetOutset();
        for (const Contour& c : ReadContours(slot, &evenOdd)) {
            GlyphPrimitive p{GL_LINE_LOOP, {}, {}};
            for (size_t i = 0; i < c.xs.size(); ++i) {
                p.xs.push_back(float(c.xs[i] + outset * c.dx[i]));
                p.ys.push_back(float(c.ys[i] + outset * c.dy[i]));
            }
            m_contours.push_back(std::move(p));
        }
    }

    const FTPoint& Render(const FTPoint& pen, int) override {
        void* ctx = m_pFont->GetRenderContext();
        if (!ctx) return m_advance;
        std::vector<float> xs, ys;
        for (const GlyphPrimitive& c : m_contours) {
            const size_t n = c.xs.size();
            xs.resize(n);
            ys.resize(n);
            for (size_t i = 0; i < n; ++i) {
                xs[i] = pen.Xf() + c.xs[i] / 64.0f;
                ys[i] = pen.Yf() + c.ys[i] / 64.0f;
            }
            myccDrawPoly(xs.data(), ys.data(), unsigned(n), true, ctx);
        }
        return m_advance;
    }

private:
    QVContextFont* m_pFont;
    FTPoint m_advance;
    std::vector<GlyphPrimitive> m_contours;
};

}  // namespace

// ---- fonts -----------------------------------------------------------------------------------

QVContextFont::QVContextFont(const unsigned char* bytes, size_t size) : FTFont(bytes, size) {}

QVContextFont::~QVContextFont() = default;

FTPoint QVTextureFont::Render(const char* string, const int len, FTPoint position, FTPoint spacing, int renderMode) {
    // The glyph programs put out premultiplied colour.
    QVBlendGuard blend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return FTFont::Render(string, len, position, spacing, renderMode);
}

FTPoint QVTextureFont::Render(const wchar_t* string, const int len, FTPoint position, FTPoint spacing, int renderMode) {
    QVBlendGuard blend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return FTFont::Render(string, len, position, spacing, renderMode);
}

FTGlyph* QVTextureFont::MakeGlyph(FT_GlyphSlot slot) {
    CountGlyph();
    return new QVTextureGlyph(slot, this);
}

FTGlyph* QVPolygonFont::MakeGlyph(FT_GlyphSlot slot) {
    CountGlyph();
    return new QVPolygonGlyph(slot, this);
}

FTGlyph* QVOutlineFont::MakeGlyph(FT_GlyphSlot slot) {
    CountGlyph();
    return new QVOutlineGlyph(slot, this);
}

// ---- CRenderFont -----------------------------------------------------------------------------

CRenderFont::CRenderFont() = default;

CRenderFont::~CRenderFont() { ClearFontInfo(); }

bool CRenderFont::Init(std::string path, int size, int encoding) {
    ClearFontInfo();
    // Font paths come from documents: the file is read once, as a handed file is (never a FIFO
    // or a device, nothing of a larger file, nothing of one that changed meanwhile), and the
    // three fonts are made from the same bytes.
    if (path.empty()) return false;
    media::BoundedFile file = media::readWholeFile(path, kMaxFontFileBytes);
    if (!file.ok() || file.bytes.empty()) return false;
    m_fontBytes = std::move(file.bytes);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_fontBytes.data());

    m_pTextureFont = std::make_unique<QVTextureFont>(bytes, m_fontBytes.size());
    if (m_pTextureFont->Error()) {
        ClearFontInfo();
        return false;
    }
    m_pPolygonFont = std::make_unique<QVPolygonFont>(bytes, m_fontBytes.size());
    m_pOutlineFont = std::make_unique<QVOutlineFont>(bytes, m_fontBytes.size());
    if (m_pPolygonFont->Error() || m_pOutlineFont->Error()) {
        ClearFontInfo();
        return false;
    }
    // FTGL keeps no glyphs after a face size FreeType refuses and would fault on the next
    // string: such a size makes the font unusable.
    if (!ApplyFaceSize(size)) {
        ClearFontInfo();
        return false;
    }
    m_pPolygonFont->Outset(1.0f);
    m_pOutlineFont->Outset(1.0f);
    m_fOutset = 1.0f;
    m_pOutlineFont->UseDisplayList(false);
    if (encoding != 0) {
        const FT_Encoding map = FT_Encoding(encoding);
        m_pTextureFont->CharMap(map);
        m_pPolygonFont->CharMap(map);
        m_pOutlineFont->CharMap(map);
    }
    m_strPath = path;
    m_nEncoding = encoding;
    return true;
}

void CRenderFont::ClearFontInfo() {
    m_pTextureFont.reset();
    m_pPolygonFont.reset();
    m_pOutlineFont.reset();
    std::string().swap(m_fontBytes);
    m_strPath.clear();
    m_nEncoding = 0;
}

bool CRenderFont::ApplyFaceSize(int size) {
    const unsigned int faceSize = size > 0 ? unsigned(size) : 0u;
    bool ok = m_pTextureFont->FaceSize(faceSize, 72);
    ok = m_pPolygonFont->FaceSize(faceSize, 72) && ok;
    ok = m_pOutlineFont->FaceSize(faceSize, 72) && ok;
    return ok;
}

void CRenderFont::SetSize(int size) {
    if (!IsLoaded()) return;
    // A refused size leaves FTGL without glyphs: the font is dropped rather than left to fault.
    if (!ApplyFaceSize(size)) ClearFontInfo();
}

void CRenderFont::SetOutset(float outset) {
    if (!IsLoaded() || std::fabs(outset - m_fOutset) < 0.0001f) return;
    // A new face size drops the glyphs; they are built again, with the new outset, when next
    // drawn.
    SetSize(int(m_pTextureFont->FaceSize()));
    m_pPolygonFont->Outset(outset);
    m_pOutlineFont->Outset(outset);
    m_fOutset = outset;
}

int CRenderFont::GetSize() const { return m_pTextureFont ? int(m_pTextureFont->FaceSize()) : 0; }

void CRenderFont::SetRenderContext(void* ctx) {
    if (m_pTextureFont) m_pTextureFont->SetRenderContext(ctx);
    if (m_pPolygonFont) m_pPolygonFont->SetRenderContext(ctx);
    if (m_pOutlineFont) m_pOutlineFont->SetRenderContext(ctx);
}
