// Texts rendered into CCImage bitmaps: character wrapping, box and bitmap sizes, the nine
// alignments, premultiplied white pixels, the fallback of a missing family, PostScript names, and
// refusals.
//
// Layout tests use DejaVu Sans Mono (installed by scripts/deps, and served as itself whatever
// else is installed), where every character has one advance, and compare bitmaps with each
// other rather than with fixed pixel sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CCImage.h"
#include "ObjectTestSupport.h"

using pel2d::CCImage;

namespace {

// Renders short strings through CCImage::initWithString and judges the bitmaps mostly against one
// another. Render copies size and pixels out of a temporary image into a Bitmap, and InkOf reduces
// a Bitmap to the rectangle its glyphs cover. The fixture measures one character before each test,
// so layout expectations are multiples of that advance and line height. The refusal test instead
// keeps a single CCImage across failing calls, because what it checks is that the old contents
// survive.
const char* const kMono = "DejaVu Sans Mono";
const int kSize = 13;

// A failed render keeps size 0 and no pixels, so two failed renders compare equal. An equality
// check therefore proves something only when one side is known to be ok.
struct Bitmap {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;

    bool operator==(const Bitmap& o) const {
        return ok == o.ok && width == o.width && height == o.height && pixels == o.pixels;
    }
    // Rows follow each other without padding, four bytes a pixel with alpha last: in a bitmap 10
    // wide, pixel (3, 2) has its alpha at (2 * 10 + 3) * 4 + 3 = 95. Nothing checks the range, so
    // x and y must lie inside the bitmap.
    uint8_t alpha(int x, int y) const { return pixels[(size_t(y) * width + x) * 4 + 3]; }
};

Bitmap Render(const char* text, int w, int h, CCImage::ETextAlign align = CCImage::kAlignTopLeft,
              const char* font = kMono, int size = kSize) {
    CCImage image;
    Bitmap b;
    b.ok = image.initWithString(text, w, h, align, font, size);
    if (b.ok) {
        b.width = image.getWidth();
        b.height = image.getHeight();
        // The pixels are copied because image is local and gone once b is returned.
        b.pixels.assign(image.getData(), image.getData() + size_t(b.width) * b.height * 4);
    }
    return b;
}

// The inked area of a bitmap (alpha above 0): left, top, right, bottom, inclusive.
struct Ink {
    // The start values are inverted, so the first inked pixel sets all four sides. An area without
    // ink keeps right and bottom at -1.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
// Scans the rows from fromRow up to but not including toRow. The result stays in coordinates of
// the whole bitmap, not relative to fromRow.
Ink InkOf(const Bitmap& b, int fromRow = 0, int toRow = -1) {
    Ink ink;
    if (toRow < 0) toRow = b.height;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.alpha(x, y)) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

class CCImageTextTest : public pel2d_test::EngineTest {
protected:
    // A fatal failure here keeps the test body from running, so no test works with an advance or
    // line height of 0.
    void SetUp() override {
        EngineTest::SetUp();
        const Bitmap one = Render("A", 0, 0);
        ASSERT_TRUE(one.ok);
        advance = one.width;
        lineHeight = one.height;
        ASSERT_EQ(Render("ABCD", 0, 0).width, 4 * advance);  // one advance for every character
    }

    int advance = 0;
    int lineHeight = 0;
};

TEST_F(CCImageTextTest, WrappingBreaksBeforeTheCharacterThatOverflowsTheBox) {
    // With an advance of 8 the box is 20 wide: two characters take 16, a third would need 24 and
    // moves to the next line.
    const int box = 2 * advance + advance / 2;  // room for two characters a line
    const Bitmap wrapped = Render("ABCDEF", box, 0);
    ASSERT_TRUE(wrapped.ok);
    EXPECT_EQ(wrapped.height, 3 * lineHeight);
    EXPECT_TRUE(wrapped == Render("AB\nCD\nEF", box, 0));
    // Breaks already in the text stay, in each of their spellings.
    EXPECT_TRUE(Render("AB\nCDEF", box, 0) == wrapped);
    // CR LF must count as one break. Taken as two, it would open an empty line and the height
    // would no longer match.
    EXPECT_TRUE(Render("AB\r\nCD\rEF", box, 0) == wrapped);
    // Exactly the room of two characters still holds two.
    EXPECT_TRUE(Render("ABCDEF", 2 * advance, 0) == Render("AB\nCD\nEF", 2 * advance, 0));
    // A character wider than the box stays alone on its line; no empty line opens before it.
    const Bitmap narrow = Render("ABC", advance / 2, 0);
    // An empty line ahead of the A would make this four line heights.
    EXPECT_EQ(narrow.height, 3 * lineHeight);
    EXPECT_TRUE(narrow == Render("A\nB\nC", advance / 2, 0));
    // Without a box width nothing wraps.
    EXPECT_EQ(Render("ABCDEF", 0, 0).height, lineHeight);
}

TEST_F(CCImageTextTest, TheBitmapIsTheBoxOrTheTextWhereTheBoxLeavesItOpen) {
    const struct {
        const char* name;
        int boxWidth, boxHeight;
        int width, height;  // in advances and line heights where negative
    } cases[] = {
        {"no box: the text's size", 0, 0, -4, -1},
        {"width only: as high as the text", 100, 0, 100, -1},
        {"a box taller than the text", 100, 50, 100, 50},
        {"a box lower than the text: as high as the text", 100, 5, 100, -1},
        {"height only: as high as the box, as wide as it says", 0, 40, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap b = Render("ABCD", c.boxWidth, c.boxHeight);
        // A width of 0 in the table marks the row that must be refused; its height is not looked
        // at.
        if (c.width == 0) {
            EXPECT_FALSE(b.ok);  // a box of no width holds no bitmap
            continue;
        }
        ASSERT_TRUE(b.ok);
        // -4 stands for four advances, while 100 is taken as pixels. The rows 100 wide count on
        // ABCD fitting on one line.
        EXPECT_EQ(b.width, c.width < 0 ? -c.width * advance : c.width);
        EXPECT_EQ(b.height, c.height < 0 ? -c.height * lineHeight : c.height);
    }
}

TEST_F(CCImageTextTest, TextIsPlacedByEachOfTheNineAlignments) {
    const Bitmap alone = Render("AB", 0, 0);
    const Ink own = InkOf(alone);
    const int boxW = 200, boxH = 100;
    // The room left around the text block. Right and bottom alignments shift by all of it, centred
    // ones by half, left and top ones not at all.
    const int spareX = boxW - alone.width, spareY = boxH - alone.height;
    const struct {
        CCImage::ETextAlign align;
        int dx, dy;
    } cases[] = {
        {CCImage::kAlignTopLeft, 0, 0},
        {CCImage::kAlignTop, spareX / 2, 0},
        {CCImage::kAlignTopRight, spareX, 0},
        {CCImage::kAlignLeft, 0, spareY / 2},
        {CCImage::kAlignCenter, spareX / 2, spareY / 2},
        {CCImage::kAlignRight, spareX, spareY / 2},
        {CCImage::kAlignBottomLeft, 0, spareY},
        {CCImage::kAlignBottom, spareX / 2, spareY},
        {CCImage::kAlignBottomRight, spareX, spareY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.align));
        const Bitmap b = Render("AB", boxW, boxH, c.align);
        ASSERT_TRUE(b.ok);
        ASSERT_EQ(b.width, boxW);
        ASSERT_EQ(b.height, boxH);
        const Ink ink = InkOf(b);
        // One pixel of tolerance, since halving an odd spare room has to round one way or the
        // other.
        EXPECT_NEAR(ink.left, own.left + c.dx, 1);
        EXPECT_NEAR(ink.top, own.top + c.dy, 1);
        // The ink width is compared exactly: alignment may move the glyphs but not clip or stretch
        // them.
        EXPECT_EQ(ink.right - ink.left, own.right - own.left);
    }

    // Inside the block each line takes the alignment too.
    const struct {
        CCImage::ETextAlign align;
        // The short line leaves two advances free beside the long one: none of it goes to the left
        // of AB when left aligned, one advance when centred, two when right aligned.
        int shift;  // of the two-character line against the four-character one, in advances
    } lines[] = {{CCImage::kAlignLeft, 0}, {CCImage::kAlignCenter, 1}, {CCImage::kAlignRight, 2}};
    for (const auto& l : lines) {
        const Bitmap b = Render("ABCD\nAB", boxW, 0, l.align);
        ASSERT_TRUE(b.ok);
        // Each line is measured in its own band of rows. Both begin with A, so the gap between the
        // pen position and the glyph's ink cancels out in the difference.
        const Ink first = InkOf(b, 0, lineHeight), second = InkOf(b, lineHeight, 2 * lineHeight);
        EXPECT_NEAR(second.left - first.left, l.shift * advance, 1) << std::hex << int(l.align);
    }
}

TEST_F(CCImageTextTest, PixelsArePremultipliedWhite) {
    CCImage image;
    ASSERT_TRUE(image.initWithString("Wg", 0, 0, CCImage::kAlignCenter, kMono, 30));
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_TRUE(image.isPremultipliedAlpha());
    EXPECT_EQ(image.getBitsPerComponent(), 8);
    int solid = 0, partial = 0;
    const uint8_t* p = image.getData();
    for (size_t i = 0; i < size_t(image.getWidth()) * image.getHeight(); ++i, p += 4) {
        // White multiplied by its alpha equals the alpha: at half coverage all four bytes are 128,
        // not 255, 255, 255, 128.
        ASSERT_EQ(p[0], p[3]);
        ASSERT_EQ(p[1], p[3]);
        ASSERT_EQ(p[2], p[3]);
        solid += p[3] == 255;
        partial += p[3] > 0 && p[3] < 255;
    }
    // A fully transparent bitmap would pass the loop above, so the counts make sure that glyphs
    // were drawn.
    EXPECT_GT(solid, 20);
    EXPECT_GT(partial, 10);  // anti-aliased edges
}

TEST_F(CCImageTextTest, AFamilyTheSystemLacksIsSetInArialsFace) {
    const Bitmap arial = Render("Hello", 0, 0, CCImage::kAlignCenter, "Arial", 24);
    ASSERT_TRUE(arial.ok);
    EXPECT_TRUE(Render("Hello", 0, 0, CCImage::kAlignCenter, "No Such Family", 24) == arial);
    EXPECT_TRUE(Render("Hello", 0, 0, CCImage::kAlignCenter, nullptr, 24) == arial);
    // Guards the two checks above: if the font name were ignored altogether, they would hold as
    // well.
    EXPECT_FALSE(Render("Hello", 0, 0, CCImage::kAlignCenter, kMono, 24) == arial);
}

TEST_F(CCImageTextTest, APostScriptNameIsSetInItsFamilysFaceOfThatWeight) {
    // Sums the alpha bytes, which start at offset 3 and come every fourth byte, as a measure of
    // how heavy the strokes are.
    auto ink = [](const Bitmap& b) {
        long sum = 0;
        for (size_t i = 3; i < b.pixels.size(); i += 4) sum += b.pixels[i];
        return sum;
    };
    const Bitmap regular = Render("Hello", 0, 0, CCImage::kAlignCenter, "Arial", 24);
    const Bitmap bold = Render("Hello", 0, 0, CCImage::kAlignCenter, "Arial-BoldMT", 24);
    ASSERT_TRUE(regular.ok);
    ASSERT_TRUE(bold.ok);
    // Bold must carry over a fifth more ink, 1200 against 1000 for example. A name that fell back
    // to the regular face would give equal sums.
    EXPECT_GT(ink(bold), ink(regular) * 6 / 5) << "bold strokes";
    EXPECT_EQ(bold.height, regular.height) << "the same family's line";
}

TEST_F(CCImageTextTest, TextsThatCannotBeRenderedLeaveTheImageAsItWas) {
    // 70000 exceeds the 16-bit limit of 65535. 60000 by 60000 passes it on each side but would
    // need 14.4 billion bytes. The byte C3 opens a two-byte sequence that never ends, and ED A0 80
    // would encode U+D800, which UTF-8 does not allow.
    const struct {
        const char* name;
        const char* text;
        int width, height, size;
    } cases[] = {
        {"empty text", "", 0, 0, kSize},
        {"only a line break", "\n", 0, 0, kSize},
        {"not UTF-8", "A\xC3", 0, 0, kSize},
        {"a surrogate", "\xED\xA0\x80", 0, 0, kSize},
        {"size 0", "A", 0, 0, 0},
        {"negative size", "A", 0, 0, -12},
        {"box wider than 16 bits", "A", 70000, 0, kSize},
        {"box higher than 16 bits", "A", 10, 70000, kSize},
        {"absurd pixel count", "A", 60000, 60000, kSize},
        {"text wider than 16 bits", "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 0, 0, 3000},
    };
    CCImage image;
    ASSERT_TRUE(image.initWithString("keep", 0, 0, CCImage::kAlignCenter, kMono, kSize));
    const int w = image.getWidth(), h = image.getHeight();
    // A copy rather than a pointer, because the calls under test could change or replace the
    // image's own buffer.
    const std::vector<uint8_t> before(image.getData(), image.getData() + size_t(w) * h * 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(image.initWithString(c.text, c.width, c.height, CCImage::kAlignCenter, kMono, c.size));
        // The size is asserted first, since memcmp reads before.size() bytes from the image and a
        // smaller bitmap would be read past its end.
        ASSERT_EQ(image.getWidth(), w);
        ASSERT_EQ(image.getHeight(), h);
        EXPECT_EQ(0, std::memcmp(image.getData(), before.data(), before.size()));
    }
    EXPECT_FALSE(image.initWithString(nullptr, 0, 0, CCImage::kAlignCenter, kMono, kSize));
}

}  // namespace
