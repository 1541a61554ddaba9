#include "CCImage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "ccUTF8.h"
#include "media/FontLookup.h"

// Text rendered into an image: the font the shared lookup gives for the font name (a family, or a
// PostScript name such as "Arial-BoldMT" for the family's face in that weight and slant), set with
// FreeType at the size in pixels, the text wrapped at character boundaries to the box width, laid
// out in lines of the font's line height and aligned inside the box, drawn anti-aliased in
// premultiplied white.
//
// Layout, in pixels with y down from the top of the bitmap:
// - Lines end at "\n", "\r\n", "\r", U+2028 and U+2029. Other control characters take no room.
// - Wrapping (only with a box width above 0): characters are added to a line one by one; when
//   the line with the new character, truncated to whole pixels, is wider than the box, a new
//   line starts with that character. A character wider than the box stays alone on its line.
// - The text's size: its widest line by the number of lines times the line height.
// - The box: the requested width and height; both 0 or less give the text's size, a height of
//   0 or less alone the text's height. The bitmap is the box width by the greater of the box
//   and text heights, each truncated to whole pixels.
// - The text block lies left, right or centred in the box width, each line likewise inside the
//   block; vertically at the top, the bottom or the middle of the bitmap.

NS_CC_BEGIN

namespace {

enum HorizontalAlign { kHorizontalLeft = 1, kHorizontalRight = 2, kHorizontalCentre = 3 };
enum VerticalAlign { kVerticalTop = 1, kVerticalBottom = 2, kVerticalCentre = 3 };

bool isLineBreak(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The code points of a UTF-8 text; false when it is not UTF-8.
bool decodeUtf8(const char* text, std::u32string& out) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const int length = *p < 0x80             ? 1
                           : (*p & 0xE0) == 0xC0 ? 2
                           : (*p & 0xF0) == 0xE0 ? 3
                           : (*p & 0xF8) == 0xF0 ? 4
                                                 : 0;
        const unsigned int c = length ? cc_utf8_get_char(reinterpret_cast<const char*>(p)) : 0xFFFFFFFFu;
        if (c == 0xFFFFFFFFu || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        out.push_back(static_cast<char32_t>(c));
        p += length;
    }
    return true;
}

// One face at one pixel size, with the advances measured so far (26.6 fixed point).
class TextFace {
public:
    TextFace() : m_library(0), m_face(0) {}
    ~TextFace() {
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
    }
    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    bool open(const std::string& path, int pixelSize) {
        if (path.empty() || FT_Init_FreeType(&m_library) != 0) return false;
        if (FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0) {
            m_face = 0;
            return false;
        }
        return FT_Set_Char_Size(m_face, 0, FT_F26Dot6(pixelSize) * 64, 72, 72) == 0;
    }

    FT_Pos advance(char32_t c) {
        const auto known = m_advances.find(c);
        if (known != m_advances.end()) return known->second;
        const FT_Pos a = FT_Load_Char(m_face, c, FT_LOAD_DEFAULT) == 0 ? m_face->glyph->advance.x : 0;
        m_advances.emplace(c, a);
        return a;
    }

    // The rendered glyph, or null when it has no coverage bitmap.
    FT_GlyphSlot render(char32_t c) {
        if (FT_Load_Char(m_face, c, FT_LOAD_RENDER) != 0) return 0;
        const FT_Bitmap& bm = m_face->glyph->bitmap;
        if (bm.buffer == 0 || (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO)) return 0;
        return m_face->glyph;
    }

    int ascent() const { return static_cast<int>((m_face->size->metrics.ascender + 32) >> 6); }
    int lineHeight() const { return std::max(1, static_cast<int>((m_face->size->metrics.height + 63) >> 6)); }

private:
    FT_Library m_library;
    FT_Face m_face;
    std::unordered_map<char32_t, FT_Pos> m_advances;
};

struct TextLines {
    std::vector<std::u32string> text;
    std::vector<FT_Pos> width;  // 26.6
};

TextLines breakLines(const std::u32string& text, TextFace& face, int wrapWidth) {
    TextLines lines;
    lines.text.emplace_back();
    lines.width.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (isLineBreak(c)) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.text.emplace_back();
            lines.width.push_back(0);
            continue;
        }
        if (isControl(c)) continue;
        const FT_Pos a = face.advance(c);
        if (wrapWidth > 0 && !lines.text.back().empty() && (lines.width.back() + a) / 64 > wrapWidth) {
            lines.text.emplace_back();
            lines.width.push_back(0);
        }
        lines.text.back().push_back(c);
        lines.width.back() += a;
    }
    return lines;
}

// Lays one glyph's coverage over the coverage plane.
void drawGlyph(const FT_GlyphSlot glyph, int left, int top, std::vector<unsigned char>& plane, int wide, int high) {
    const FT_Bitmap& bm = glyph->bitmap;
    const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    for (int row = 0; row < static_cast<int>(bm.rows); ++row) {
        const int y = top + row;
        if (y < 0 || y >= high) continue;
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        unsigned char* dst = &plane[static_cast<size_t>(y) * wide];
        for (int col = 0; col < static_cast<int>(bm.width); ++col) {
            const int x = left + col;
            if (x < 0 || x >= wide) continue;
            const unsigned s = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[col >> 3] & (0x80 >> (col & 7))) ? 255u : 0u)
                                                                   : src[col] * 255u / levels;
            dst[x] = static_cast<unsigned char>(s + (dst[x] * (255u - s) + 127) / 255);
        }
    }
}

}  // namespace

bool CCImage::initWithString(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask, const char* pFontName,
                             int nSize) {
    std::u32string text;
    if (pText == 0 || nSize <= 0 || !decodeUtf8(pText, text)) {
        return false;
    }
    TextFace face;
    if (!face.open(media::FontFileForName(pFontName ? pFontName : ""), nSize)) {
        return false;
    }

    const TextLines lines = breakLines(text, face, nWidth);
    const FT_Pos widest = *std::max_element(lines.width.begin(), lines.width.end());
    const float realWidth = widest / 64.0f;
    const int lineHeight = face.lineHeight();
    const float realHeight = static_cast<float>(lines.text.size()) * lineHeight;
    if (realWidth <= 0.0f || realHeight <= 0.0f) {
        return false;
    }

    float boxWidth = static_cast<float>(nWidth);
    float boxHeight = static_cast<float>(nHeight);
    if (nWidth <= 0 && nHeight <= 0) {
        boxWidth = realWidth;
        boxHeight = realHeight;
    } else if (nHeight <= 0) {
        boxHeight = realHeight;
    }
    // Sides are checked as floats first: a huge text must not overflow the conversion.
    const float highF = std::max(boxHeight, realHeight);
    if (!(boxWidth >= 1.0f && boxWidth < kMaxImageSide + 1.0f && highF >= 1.0f && highF < kMaxImageSide + 1.0f)) {
        return false;
    }
    const int wide = static_cast<int>(boxWidth);
    const int high = static_cast<int>(highF);
    if (static_cast<long long>(wide) * high > kMaxImagePixels) {
        return false;
    }

    const int horizontal = eAlignMask & 0x0F;
    const int vertical = (eAlignMask >> 4) & 0x0F;
    const float spare = boxWidth - realWidth;
    const float blockLeft = horizontal == kHorizontalRight ? spare : horizontal == kHorizontalCentre ? spare / 2 : 0.0f;
    const float blockTop = vertical == kVerticalTop      ? 0.0f
                           : vertical == kVerticalBottom ? high - realHeight
                                                         : (high - realHeight) / 2;

    std::vector<unsigned char> coverage(static_cast<size_t>(wide) * high, 0);
    const int top = static_cast<int>(std::lround(blockTop));
    for (size_t i = 0; i < lines.text.size(); ++i) {
        const float lineSpare = realWidth - lines.width[i] / 64.0f;
        const float lineLeft = blockLeft + (horizontal == kHorizontalRight    ? lineSpare
                                            : horizontal == kHorizontalCentre ? lineSpare / 2
                                                                              : 0.0f);
        FT_Pos pen = static_cast<FT_Pos>(std::lround(lineLeft)) * 64;
        const int baseline = top + static_cast<int>(i) * lineHeight + face.ascent();
        for (char32_t c : lines.text[i]) {
            const FT_Pos advance = face.advance(c);
            const FT_GlyphSlot glyph = face.render(c);
            if (glyph) {
                drawGlyph(glyph, static_cast<int>((pen + 32) >> 6) + glyph->bitmap_left, baseline - glyph->bitmap_top,
                          coverage, wide, high);
            }
            pen += advance;
        }
    }

    // White, premultiplied: every channel is the coverage.
    std::vector<unsigned char> pixels(coverage.size() * 4);
    for (size_t i = 0; i < coverage.size(); ++i) {
        pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = pixels[4 * i + 3] = coverage[i];
    }
    m_nWidth = static_cast<unsigned short>(wide);
    m_nHeight = static_cast<unsigned short>(high);
    m_nBitsPerComponent = 8;
    m_pixels = std::move(pixels);
    m_bHasAlpha = true;
    m_bPreMulti = true;
    return true;
}

NS_CC_END
