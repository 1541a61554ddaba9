// Text rendering: the font triple, the layout of characters along a Bezier path, and what the
// straight and path layouts draw into a render target (pixels, colour, edges, reported bounds,
// GL state left as found).
#include "kestrum/common/DrawingTextFormat.h"
#include "kestrum/kestrum_gl/RenderFont.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"
#include "media/FontLookup.h"

#include "GLFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

float UpperX(FTFont* font, const wchar_t* s) { return font->BBox(s).Upper().Xf(); }

// ---- fonts ---------------------------------------------------------------------------------

TEST(RenderFont, LoadsOnlyReadableRegularFontFiles) {
    pelorin_test::TempDir dir;
    {
        std::ofstream junk(dir.file("junk.ttf"));
        junk << "not a font";
    }
    const std::string bad[] = {"", "/nonexistent/font.ttf", dir.file(""), dir.file("junk.ttf")};
    CRenderFont font;
    for (const std::string& path : bad) {
        EXPECT_FALSE(font.Init(path, 40, 0)) << path;
        EXPECT_FALSE(font.IsLoaded()) << path;
        EXPECT_EQ(font.GetPath(), "") << path;
        EXPECT_EQ(font.GetSize(), 0) << path;
    }

    ASSERT_TRUE(font.Init(kFont, 40, 0));
    EXPECT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.GetPath(), kFont);
    EXPECT_EQ(font.GetSize(), 40);
    EXPECT_FLOAT_EQ(font.GetOutset(), 1.0f);
    font.SetSize(20);
    EXPECT_EQ(font.GetSize(), 20);

    // A failed load drops the font that was there before.
    EXPECT_FALSE(font.Init("/nonexistent/font.ttf", 40, 0));
    EXPECT_FALSE(font.IsLoaded());
    font.SetSize(30);  // nothing loaded: nothing to do
    font.SetOutset(5.0f);
    EXPECT_EQ(font.GetSize(), 0);
}

TEST(RenderFont, ChangingTheOutsetRebuildsTheGlyphsOnlyWhenItReallyChanges) {
    CRenderFont font;
    ASSERT_TRUE(font.Init(kFont, 40, 0));
    QVPolygonFont* polygon = font.GetPolygonFont();
    const float plain = UpperX(polygon, L"A");
    EXPECT_EQ(polygon->GlyphsBuilt(), 1u);

    font.SetOutset(1.00005f);  // below the threshold
    EXPECT_FLOAT_EQ(font.GetOutset(), 1.0f);
    UpperX(polygon, L"A");
    EXPECT_EQ(polygon->GlyphsBuilt(), 1u);

    font.SetOutset(64.0f);
    EXPECT_FLOAT_EQ(font.GetOutset(), 64.0f);
    EXPECT_FLOAT_EQ(polygon->GetOutset(), 64.0f);
    EXPECT_FLOAT_EQ(font.GetOutlineFont()->GetOutset(), 64.0f);
    EXPECT_FLOAT_EQ(UpperX(polygon, L"A"), plain);  // metrics do not change with the edge
    EXPECT_EQ(polygon->GlyphsBuilt(), 2u);
    EXPECT_EQ(font.GetSize(), 40);
}

TEST(RenderFont, FamiliesLoadAsTheFaceTheLookupGivesWithItsMetrics) {
    // Whatever face the system's configuration picks for Arial and Helvetica (Liberation Sans,
    // Nimbus Sans, ...), it carries their metrics, and the font measures with them.
    const struct {
        wchar_t c;
        float em;
    } widths[] = {{L'A', 0.667f}, {L'H', 0.722f}, {L'e', 0.556f}, {L'W', 0.944f}, {L'i', 0.222f}};
    for (const char* name : {"Arial", "Helvetica"}) {
        const std::string path = media::FontFileForFamily(name);
        CRenderFont font;
        ASSERT_TRUE(font.Init(path, 100, 0)) << name << " -> " << path;
        for (const auto& w : widths) {
            const wchar_t s[2] = {w.c, 0};
            EXPECT_NEAR(font.GetTextureFont()->Advance(s), 100.0f * w.em, 0.6f) << name << " " << char(w.c);
        }
    }
}

// ---- layout along a path -------------------------------------------------------------------

class PathLayout : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(font.Init(kFont, 40, 0)); }

    std::vector<CHARACTER_INFO> Layout(const std::wstring& text, qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3,
                                       int align, float spacing = 1.0f) {
        qvpoint path[4] = {p0, p1, p2, p3};
        std::vector<CHARACTER_INFO> out;
        EXPECT_EQ(GetPathPoints(path, text, out, TEXT_ALIGMENT(align), spacing, font.GetTextureFont()), 0);
        return out;
    }
    std::vector<CHARACTER_INFO> Straight(const std::wstring& text, float length, int align, float spacing = 1.0f) {
        return Layout(text, QVPointMake(0, 100), QVPointMake(length / 3, 100), QVPointMake(2 * length / 3, 100),
                      QVPointMake(length, 100), align, spacing);
    }
    // The advance the layout gives one character: its upper x plus the spacing gap.
    float Advance(wchar_t c, float spacing = 1.0f) {
        const wchar_t s[2] = {c, 0};
        const float halfT = 0.5f * UpperX(font.GetTextureFont(), L"T");
        return (c == L' ' ? halfT : UpperX(font.GetTextureFont(), s)) + 0.5f * spacing * halfT;
    }

    CRenderFont font;
};

TEST_F(PathLayout, LeftAlignedCharactersFollowTheDefaultPath) {
    // The default path of a new text layer: a straight line at y 100 from x 0 to x 800.
    const std::vector<CHARACTER_INFO> out =
        Layout(L"AB", QVPointMake(0, 100), QVPointMake(50, 100), QVPointMake(700, 100), QVPointMake(800, 100), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].character, L"A");
    EXPECT_FLOAT_EQ(out[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(out[0].position.y, 100.0f);
    EXPECT_FLOAT_EQ(out[0].angle, 0.0f);
    EXPECT_EQ(out[1].character, L"B");
    EXPECT_NEAR(out[1].position.x, Advance(L'A'), 1.5f);
    EXPECT_NEAR(out[1].position.y, 100.0f, 1e-3);
    EXPECT_NEAR(out[1].angle, 0.0f, 1e-4);

    // Letter spacing widens the steps; a space takes half the width of "T".
    const std::vector<CHARACTER_INFO> wide = Straight(L"A B", 800, 0, 4.0f);
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_NEAR(wide[1].position.x, Advance(L'A', 4.0f), 1.5f);
    EXPECT_NEAR(wide[2].position.x - wide[1].position.x, Advance(L' ', 4.0f), 1.5f);
}

TEST_F(PathLayout, CharactersThatDoNotFitAreDropped) {
    const std::wstring text = L"ABCDEFGH";
    const float length = 2.5f * Advance(L'A');

    // Left: a prefix, each starting on the path.
    const std::vector<CHARACTER_INFO> left = Straight(text, length, 0);
    ASSERT_GE(left.size(), 2u);
    ASSERT_LT(left.size(), text.size());
    for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i].character, text.substr(i, 1));
        EXPECT_LE(left[i].position.x, length);
    }

    // Right: a suffix that ends within the path.
    const std::vector<CHARACTER_INFO> right = Straight(text, length, 2);
    ASSERT_GE(right.size(), 1u);
    ASSERT_LT(right.size(), text.size());
    const size_t first = text.size() - right.size();
    for (size_t i = 0; i < right.size(); ++i) EXPECT_EQ(right[i].character, text.substr(first + i, 1));
    EXPECT_GE(right.front().position.x, 0.0f);
    EXPECT_LE(right.back().position.x + Advance(L'H'), length + 1.5f);
    EXPECT_GT(right.back().position.x + Advance(L'H'), length - Advance(L'H'));
}

TEST_F(PathLayout, CentredTextStraddlesTheMiddle) {
    const std::vector<CHARACTER_INFO> out = Straight(L"HH", 800, 1);
    ASSERT_EQ(out.size(), 2u);
    const float a = Advance(L'H');
    EXPECT_NEAR(out[0].position.x, 400.0f - a, 2.0f);
    EXPECT_NEAR(out[1].position.x, 400.0f, 2.0f);
}

TEST_F(PathLayout, AnglesFollowTheCurve) {
    // A quarter circle-like curve from going right to going down (canvas y grows downward).
    const std::vector<CHARACTER_INFO> out = Layout(L"IIIIIIIIIIIIIIIIIIII", QVPointMake(0, 0), QVPointMake(300, 0),
                                                   QVPointMake(400, 100), QVPointMake(400, 400), 0);
    ASSERT_GE(out.size(), 10u);
    EXPECT_NEAR(out.front().angle, 0.0f, 0.02f);
    for (size_t i = 1; i < out.size(); ++i) {
        EXPECT_GE(out[i].angle, out[i - 1].angle - 1e-3f) << i;  // turning steadily clockwise on screen
        EXPECT_GT(out[i].position.y, out[i - 1].position.y - 1e-3f) << i;
    }
    EXPECT_GT(out.back().angle, 0.4f);
}

TEST_F(PathLayout, DegenerateInputsPlaceWhatTheyCan) {
    const qvpoint p = QVPointMake(30, 40);
    struct Case {
        const wchar_t* text;
        int align;
        bool zeroLength;
        size_t maxPlaced;
    } cases[] = {
        {L"", 0, false, 0},     // no text
        {L"ABC", 3, false, 0},  // justified: nothing along a path
        {L"ABC", 0, true, 1},   // a point: the first character only
        {L"ABC", 1, true, 3},   // centred on a point: from the first sample, never before it
        {L"ABC", 2, true, 3},
    };
    for (const Case& c : cases) {
        const std::vector<CHARACTER_INFO> out =
            c.zeroLength ? Layout(c.text, p, p, p, p, c.align) : Straight(c.text, 800, c.align);
        EXPECT_LE(out.size(), c.maxPlaced) << c.align;
        for (const CHARACTER_INFO& info : out) {
            EXPECT_FLOAT_EQ(info.position.x, p.x);
            EXPECT_FLOAT_EQ(info.position.y, p.y);
            EXPECT_FLOAT_EQ(info.angle, 0.0f);
        }
        if (c.zeroLength && c.align != 2) {
            EXPECT_GE(out.size(), 1u) << c.align;
        }
    }
}

TEST(PathAngle, ComesFromTheNeighboursOfTheSample) {
    const std::vector<qvpoint> s = {QVPointMake(0, 0), QVPointMake(1, 0), QVPointMake(1, 1), QVPointMake(1, 2)};
    EXPECT_FLOAT_EQ(GetPointAngle(0, s), 0.0f);                    // samples 0 and 1
    EXPECT_FLOAT_EQ(GetPointAngle(1, s), std::atan2(1.0f, 1.0f));  // samples 0 and 2
    EXPECT_FLOAT_EQ(GetPointAngle(3, s), std::atan2(1.0f, 0.0f));  // samples 2 and 3
}

// ---- drawing -------------------------------------------------------------------------------

// A text target the size of the canvas view, so that one target pixel is one canvas pixel.
class TextDrawing : public pelorin_test::GLTest {
protected:
    static constexpr int kW = 320;
    static constexpr int kH = 160;

    void SetUp() override {
        GLTest::SetUp();
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
        CQVContextInfo::GetCQVContextInfo()->SetCurrentContext(&canvas);
        target = std::make_unique<CDisplayTexture>(kW, kH);
        target->ClearFBO(0, 0, 0, 0, nullptr);
        ASSERT_TRUE(font.Init(kFont, 40, 0));
        InitTextFormat(&format);
        format.FontColor = 0xFF0000FFu;  // opaque red
        format.EdgeColor = 0xFF00FF00u;  // opaque green
    }
    void TearDown() override {
        font.ClearFontInfo();
        target.reset();
        CQVContextInfo::GetCQVContextInfo()->FreeAll(&canvas);
    }

    void SetPath(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
        format.BPx0 = x0, format.BPy0 = y0, format.BPx1 = x1, format.BPy1 = y1;
        format.BPx2 = x2, format.BPy2 = y2, format.BPx3 = x3, format.BPy3 = y3;
    }

    // Canvas pixel (x, y), y down, as 0xRRGGBBAA.
    struct Image {
        std::vector<unsigned char> px;
        uint32_t at(int x, int y) const {
            const size_t i = (size_t(kH - 1 - y) * kW + size_t(x)) * 4;
            return uint32_t(px[i]) << 24 | uint32_t(px[i + 1]) << 16 | uint32_t(px[i + 2]) << 8 | px[i + 3];
        }
    };
    Image Read() {
        Image img;
        img.px.resize(size_t(kW) * kH * 4);
        target->GetPixelData(img.px.data(), nullptr);
        return img;
    }

    int canvas = 0;
    std::unique_ptr<CDisplayTexture> target;
    CRenderFont font;
    DRAWING_TEXT_FORMAT format;
    const ZP_RECT view = {0, 0, kW, kH};
};

constexpr int TextDrawing::kW;
constexpr int TextDrawing::kH;

uint8_t R(uint32_t p) { return uint8_t(p >> 24); }
uint8_t G(uint32_t p) { return uint8_t(p >> 16); }
uint8_t B(uint32_t p) { return uint8_t(p >> 8); }
uint8_t A(uint32_t p) { return uint8_t(p); }

TEST_F(TextDrawing, StraightAndPathTextDrawPremultipliedGlyphsInsideTheReportedBounds) {
    struct Case {
        const char* name;
        int mode;
        uint32_t colour;  // 0xAABBGGRR
        bool curved;
        int style;
    } cases[] = {
        {"straight, opaque red", 1, 0xFF0000FFu, false, 0},
        {"straight, half-transparent blue", 1, 0x80FF0000u, false, 0},
        {"straight, crisp style", 1, 0xFF00FFFFu, false, 11},
        {"path, opaque red", 0, 0xFF0000FFu, false, 0},
        {"curved path, opaque red", 0, 0xFF0000FFu, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target->ClearFBO(0, 0, 0, 0, nullptr);
        format.TxtMode = c.mode;
        format.FontColor = c.colour;
        format.TextStyleIndex = c.style;
        if (c.curved)
            SetPath(20, 120, 100, 20, 200, 20, 300, 120);
        else
            SetPath(20, 100, 100, 100, 200, 100, 300, 100);
        ZP_RECT bound = {-1, -1, -1, -1};
        ASSERT_EQ(target->UpdateTextToFBO("Hello", &format, view, &font, bound, false, false), 0);

        // The glyphs lie around the baseline start and within the layer's reach.
        EXPECT_GT(bound.width, 60);
        EXPECT_GT(bound.height, 20);
        EXPECT_GE(bound.x, c.curved ? -5 : 15);  // a glyph tilted up the curve leans back
        EXPECT_LE(bound.x, 30);
        if (!c.curved) {
            EXPECT_LT(bound.y, 100 - 20);            // capitals rise well above the baseline
            EXPECT_LE(bound.y + bound.height, 112);  // nothing far below it
        }

        const Image img = Read();
        const uint8_t fr = uint8_t(c.colour), fg = uint8_t(c.colour >> 8), fb = uint8_t(c.colour >> 16),
                      fa = uint8_t(c.colour >> 24);
        int inked = 0, solid = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t p = img.at(x, y);
                if (!A(p)) continue;
                ++inked;
                // Inside the reported bounds (they are truncated: one pixel of slack).
                EXPECT_GE(x, bound.x - 1);
                EXPECT_LE(x, bound.x + bound.width + 1);
                EXPECT_GE(y, bound.y - 1);
                EXPECT_LE(y, bound.y + bound.height + 1);
                // Premultiplied: each channel is the format's colour scaled by the pixel's alpha.
                EXPECT_LE(A(p), fa + 1);
                EXPECT_NEAR(R(p), fr * A(p) / 255.0, 2.0);
                EXPECT_NEAR(G(p), fg * A(p) / 255.0, 2.0);
                EXPECT_NEAR(B(p), fb * A(p) / 255.0, 2.0);
                if (A(p) >= fa - 1) ++solid;
                if (::testing::Test::HasFailure()) return;
            }
        EXPECT_GT(inked, 300);
        EXPECT_GT(solid, 100);  // glyph interiors take the full colour
    }
}

TEST_F(TextDrawing, EdgesDrawTheEdgeColourUnderOrOverTheGlyph) {
    font.SetSize(80);  // stems wide enough to keep a core of glyph colour inside the outline
    SetPath(20, 130, 100, 130, 200, 130, 300, 130);
    format.TxtMode = 0;
    format.bEdge = 1;
    format.EWidth = 2.0f;

    struct Case {
        const char* name;
        int filled;
        float outset;
    } cases[] = {{"outline over the glyph", 0, 1.0f}, {"filled edge under the glyph", 1, 192.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target->ClearFBO(0, 0, 0, 0, nullptr);
        format.bEFilled = c.filled;
        format.EScale = c.outset;
        ZP_RECT bound = {0, 0, 0, 0};
        ASSERT_EQ(target->UpdateTextToFBO("IH", &format, view, &font, bound, false, false), 0);
        const Image img = Read();
        int green = 0, red = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t p = img.at(x, y);
                if (G(p) > 200 && R(p) < 40 && A(p) == 255) ++green;
                if (p == 0xFF0000FFu) ++red;
            }
        EXPECT_GT(green, 50);
        EXPECT_GT(red, 50);
        // The middle of the "I" stem: the outline runs along its sides, the filled edge lies
        // under it; either way its centre shows the glyph colour.
        const FTBBox stem = font.GetTextureFont()->BBox(L"I");
        const int stemX = 20 + int(std::lround(0.5f * (stem.Lower().Xf() + stem.Upper().Xf())));
        const int stemY = 130 - int(std::lround(0.5f * stem.Upper().Yf()));
        EXPECT_EQ(img.at(stemX, stemY), 0xFF0000FFu);
    }
    // Without bEdge no edge colour appears.
    target->ClearFBO(0, 0, 0, 0, nullptr);
    format.bEdge = 0;
    ZP_RECT bound = {0, 0, 0, 0};
    ASSERT_EQ(target->UpdateTextToFBO("IH", &format, view, &font, bound, false, false), 0);
    const Image img = Read();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(G(img.at(x, y)), 0) << x << "," << y;
}

TEST_F(TextDrawing, ViewMapsCanvasToTargetAndBoundsComeBackInCanvasUnits) {
    // The view shows canvas x 1000..1640, y 500..820 on the 320 x 160 target: half scale.
    const ZP_RECT half = {1000, 500, 2 * kW, 2 * kH};
    format.TxtMode = 1;
    SetPath(1040, 700, 0, 0, 0, 0, 0, 0);
    ZP_RECT bound = {0, 0, 0, 0};
    ASSERT_EQ(target->UpdateTextToFBO("Hello", &format, half, &font, bound, false, false), 0);
    EXPECT_GE(bound.x, 1030);
    EXPECT_LE(bound.x, 1060);
    EXPECT_LT(bound.y, 700 - 20);
    EXPECT_LE(bound.y + bound.height, 715);

    const Image img = Read();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (!A(img.at(x, y))) continue;
            const int cx = 1000 + 2 * x, cy = 500 + 2 * y;
            ASSERT_GE(cx, bound.x - 2);
            ASSERT_LE(cx, bound.x + bound.width + 2);
            ASSERT_GE(cy, bound.y - 2);
            ASSERT_LE(cy, bound.y + bound.height + 2);
        }
}

TEST_F(TextDrawing, StraightTextWrapsDownTheCanvas) {
    format.TxtMode = 1;
    SetPath(10, 40, 0, 0, 0, 0, 0, 0);
    ZP_RECT oneLine = {0, 0, 0, 0}, wrapped = {0, 0, 0, 0};
    format.LineW = 1000;
    ASSERT_EQ(target->UpdateTextToFBO("Hi you", &format, view, &font, oneLine, false, false), 0);
    target->ClearFBO(0, 0, 0, 0, nullptr);
    format.LineW = 60;  // room for one word a line
    ASSERT_EQ(target->UpdateTextToFBO("Hi you", &format, view, &font, wrapped, false, false), 0);

    const float lineHeight = font.GetTextureFont()->LineHeight();
    EXPECT_EQ(wrapped.y, oneLine.y);  // the first line stays on the baseline through the start
    EXPECT_LT(wrapped.width, oneLine.width);
    EXPECT_GT(wrapped.y + wrapped.height, oneLine.y + oneLine.height + 0.8f * lineHeight);

    // Line lengths with no room for a word still come to an end.
    for (int lineW : {0, -50, 1}) {
        format.LineW = lineW;
        ZP_RECT b = {0, 0, 0, 0};
        EXPECT_EQ(target->UpdateTextToFBO("Hi you", &format, view, &font, b, false, false), 0) << lineW;
    }
}

TEST_F(TextDrawing, NothingToDrawLeavesTargetAndBoundsAlone) {
    // Empty text: -1, bounds untouched, nothing drawn.
    ZP_RECT bound = {7, 8, 9, 10};
    EXPECT_EQ(target->UpdateTextToFBO("", &format, view, &font, bound, false, false), -1);
    EXPECT_EQ(bound.x, 7);
    EXPECT_EQ(bound.width, 9);

    // No usable font: nothing drawn, nothing covered.
    CRenderFont missing;
    EXPECT_FALSE(missing.Init("/nonexistent/font.ttf", 40, 0));
    EXPECT_EQ(target->UpdateTextToFBO("Hello", &format, view, &missing, bound, false, false), 0);
    EXPECT_EQ(bound.width, 0);
    EXPECT_EQ(bound.height, 0);

    // A font at face size 0 (a size FreeType cannot set) draws at most specks, and survives.
    CRenderFont sizeless;
    sizeless.Init(kFont, 0, 0);
    for (int mode : {0, 1}) {
        format.TxtMode = mode;
        EXPECT_EQ(target->UpdateTextToFBO("Hello", &format, view, &sizeless, bound, false, false), 0);
        EXPECT_LT(bound.width, 10);
        EXPECT_LT(bound.height, 10);
    }
    // Face sizes from a damaged document: one FreeType refuses loads nothing; one it takes
    // draws no glyph that no texture could hold.
    CRenderFont huge;
    EXPECT_FALSE(huge.Init(kFont, 100000, 0));
    EXPECT_FALSE(huge.IsLoaded());
    ASSERT_TRUE(huge.Init(kFont, 40, 0));
    huge.SetSize(100000);
    EXPECT_FALSE(huge.IsLoaded());
    ASSERT_TRUE(huge.Init(kFont, 60000, 0));
    format.bEdge = 1;
    format.bEFilled = 1;
    for (int mode : {0, 1}) {
        format.TxtMode = mode;
        EXPECT_EQ(target->UpdateTextToFBO("A", &format, view, &huge, bound, false, false), 0);
        EXPECT_EQ(bound.width, 0);
    }
    format.bEdge = 0;
    format.TxtMode = 0;
    target->ClearFBO(0, 0, 0, 0, nullptr);

    // Text that is not UTF-8 draws nothing in either layout; text that is draws.
    for (int mode : {0, 1}) {
        format.TxtMode = mode;
        for (const char* bad : {"\xF0", "A\xC3", "\xC0\xAF"}) {
            EXPECT_EQ(target->UpdateTextToFBO(bad, &format, view, &font, bound, false, false), 0);
            EXPECT_EQ(bound.width, 0) << mode;
        }
        EXPECT_EQ(target->UpdateTextToFBO("\xC3\x9C\xC3\xA9", &format, view, &font, bound, false, false), 0);
        EXPECT_GT(bound.width, 30) << mode;  // "Üé"
        target->ClearFBO(0, 0, 0, 0, nullptr);
    }
    format.TxtMode = 0;

    // Justified along a path places no character; the guide curve is still shown in orange.
    format.Align = 3;
    SetPath(20, 100, 100, 100, 200, 100, 300, 100);
    EXPECT_EQ(target->UpdateTextToFBO("Hello", &format, view, &font, bound, false, true), 0);
    EXPECT_EQ(bound.width, 0);

    const Image img = Read();
    int orange = 0, other = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = img.at(x, y);
            if (!A(p)) continue;
            if (R(p) > 200 && G(p) >= 100 && B(p) < 10)
                ++orange;
            else
                ++other;
        }
    EXPECT_GT(orange, 200);  // the curve runs 280 pixels along y 100
    EXPECT_EQ(other, 0);
}

TEST_F(TextDrawing, TextDrawsInTheFaceTheLookupGivesForAFamily) {
    CRenderFont arial;
    ASSERT_TRUE(arial.Init(media::FontFileForFamily("Arial"), 40, 0));
    format.TxtMode = 1;
    SetPath(20, 100, 0, 0, 0, 0, 0, 0);
    ZP_RECT bound = {0, 0, 0, 0};
    ASSERT_EQ(target->UpdateTextToFBO("HHHH", &format, view, &arial, bound, false, false), 0);
    // Four capitals H of 0.722 em with their side bearings, solidly inked.
    EXPECT_NEAR(bound.width, 4 * 0.722f * 40, 12.0f);
    const Image img = Read();
    int solid = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) solid += img.at(x, y) == 0xFF0000FFu;
    EXPECT_GT(solid, 300);
}

TEST_F(TextDrawing, LeavesFramebufferViewportAndBlendingAsFound) {
    pelorin_test::OffscreenTarget host(64, 64);
    glViewport(3, 4, 50, 40);
    struct Blend {
        bool on;
        GLenum src, dst;
    } states[] = {{false, GL_ONE, GL_ZERO}, {true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}};
    for (const Blend& s : states) {
        if (s.on)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        glBlendFunc(s.src, s.dst);
        for (int mode : {0, 1}) {
            format.TxtMode = mode;
            format.bEdge = 1;
            format.bEFilled = mode;  // both edge kinds along the path
            ZP_RECT bound;
            ASSERT_EQ(target->UpdateTextToFBO("Ab", &format, view, &font, bound, false, true), 0);
            GLint fbo = 0, vp[4] = {0, 0, 0, 0}, src = 0, dst = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
            glGetIntegerv(GL_VIEWPORT, vp);
            glGetIntegerv(GL_BLEND_SRC_RGB, &src);
            glGetIntegerv(GL_BLEND_DST_RGB, &dst);
            EXPECT_EQ(GLuint(fbo), host.framebuffer());
            EXPECT_EQ(vp[0], 3);
            EXPECT_EQ(vp[1], 4);
            EXPECT_EQ(vp[2], 50);
            EXPECT_EQ(vp[3], 40);
            EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, s.on);
            EXPECT_EQ(GLenum(src), s.src);
            EXPECT_EQ(GLenum(dst), s.dst);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
    glDisable(GL_BLEND);
}

}  // namespace
