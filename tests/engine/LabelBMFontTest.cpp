// The bitmap-font label over a font made by the test: glyph placement with offsets, advances and
// kerning, lines and content size, re-use of character sprites, wrapping (at spaces and inside
// words, with glyphs and text positions kept in step), alignment, colour and the pixels drawn,
// the content scale factor, changing the font, and description files that cannot make a label.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "RenderTestSupport.h"
#include "TempDir.h"
#include "label_nodes/CCLabelBMFont.h"
#include "sprite_nodes/CCSprite.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// A 64 x 48 page: A red at x 0, V green at 8, B blue at 16 (each 8 x 10), W white 14 x 10 at
// 32, H yellow 20 x 30 at (0, 16), and a space without a picture.
const char* const kFont =
    "info face=\"Test\" size=12 padding=0,0,0,0 spacing=0,0\n"
    "common lineHeight=12 base=10 scaleW=64 scaleH=48 pages=1\n"
    "page id=0 file=\"page.png\"\n"
    "chars count=6\n"
    "char id=65 x=0 y=0 width=8 height=10 xoffset=0 yoffset=1 xadvance=9 page=0 chnl=15\n"
    "char id=86 x=8 y=0 width=8 height=10 xoffset=0 yoffset=1 xadvance=9 page=0 chnl=15\n"
    "char id=66 x=16 y=0 width=8 height=10 xoffset=0 yoffset=1 xadvance=9 page=0 chnl=15\n"
    "char id=87 x=32 y=0 width=14 height=10 xoffset=0 yoffset=1 xadvance=10 page=0 chnl=15\n"
    "char id=72 x=0 y=16 width=20 height=30 xoffset=0 yoffset=0 xadvance=20 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-2\n";

uint32_t pageColour(int x, int y) {
    if (y < 10 && x < 8) return 0xFF0000FFu;
    if (y < 10 && x < 16) return 0x00FF00FFu;
    if (y < 10 && x < 24) return 0x0000FFFFu;
    if (y < 10 && x >= 32 && x < 46) return 0xFFFFFFFFu;
    if (y >= 16 && y < 46 && x < 20) return 0xFFFF00FFu;
    return 0;
}

// One shown character: which glyph (by its rectangle), its line (0 at the top) and position.
struct Shown {
    char glyph;
    int line;
    float x;
};

class LabelBMFontTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        font = writeFont("font.fnt", kFont);
    }

    void TearDown() override {
        CCLabelBMFont::purgeCachedData();
        RenderTest::TearDown();
    }

    std::string writeFont(const std::string& name, const std::string& text) {
        std::vector<uint8_t> page;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                uint32_t c = pageColour(x, y);
                page.insert(page.end(), {static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16),
                                         static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
            }
        }
        EXPECT_TRUE(pelorin_test::WritePng(dir.file("page.png"), page, 64, 48));
        std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static CCSprite* character(CCLabelBMFont* label, int tag) {
        return static_cast<CCSprite*>(label->getChildByTag(tag));
    }

    // The visible character sprites with a picture, in tag order.
    static std::vector<Shown> shown(CCLabelBMFont* label) {
        std::vector<CCSprite*> sprites;
        CCObject* object = NULL;
        CCARRAY_FOREACH(label->getChildren(), object) {
            CCSprite* sprite = static_cast<CCSprite*>(object);
            if (sprite->isVisible() && sprite->getTextureRect().size.width > 0)  // spaces show nothing
            {
                sprites.push_back(sprite);
            }
        }
        std::sort(sprites.begin(), sprites.end(), [](CCSprite* a, CCSprite* b) { return a->getTag() < b->getTag(); });
        std::vector<Shown> result;
        float height = label->getContentSize().height;
        for (CCSprite* sprite : sprites) {
            const char glyphs[] = "AVBxWx";  // by rectangle x / 8
            float rx = sprite->getTextureRect().origin.x;
            char glyph = sprite->getTextureRect().origin.y >= 16 ? 'H' : glyphs[static_cast<int>(rx) / 8];
            int line = static_cast<int>((height - sprite->getPosition().y) / 12.0f);
            result.push_back({glyph, line, sprite->getPosition().x});
        }
        return result;
    }

    static std::string glyphsByLine(CCLabelBMFont* label) {
        std::string text;
        int line = 0;
        for (const Shown& s : shown(label)) {
            for (; line < s.line; ++line) {
                text += '|';
            }
            text += s.glyph;
        }
        return text;
    }

    pelorin_test::TempDir dir;
    std::string font;
};

}  // namespace

TEST_F(LabelBMFontTest, GlyphsArePlacedByOffsetAdvanceAndKerning) {
    CCLabelBMFont* label = CCLabelBMFont::create("AV", font.c_str());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kerningAmountForFirst('A', 'V'), -2);
    EXPECT_EQ(label->kerningAmountForFirst('V', 'A'), 0);
    EXPECT_EQ(label->kerningAmountForFirst(0xFFFF, 'A'), 0);
    // A's centre: half its width; V: advance 9, two pixels closer by the pair's kerning
    EXPECT_FLOAT_EQ(character(label, 0)->getPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(character(label, 1)->getPosition().x, 11.0f);
    // the picture's top 1 pixel below the line's top, the line 12 high
    EXPECT_FLOAT_EQ(character(label, 0)->getPosition().y, 6.0f);
    EXPECT_TRUE(label->getContentSize().equals(CCSize(16, 12)));

    label->setString("VA");
    EXPECT_FLOAT_EQ(character(label, 1)->getPosition().x, 13.0f);
    EXPECT_STREQ(label->getString(), "VA");
}

TEST_F(LabelBMFontTest, LinesAndTheLastGlyphsPictureSizeTheLabel) {
    struct Case {
        const char* text;
        CCSize size;
    };
    const Case cases[] = {
        {"A\n", CCSize(9, 12)},      // a closing line break adds no line
        {"A\n\nB", CCSize(9, 36)},   // the middle line is empty
        {"AW", CCSize(23, 12)},      // W's picture reaches 4 past its advance
        {"WWW\nA", CCSize(30, 24)},  // longest line, A ends the text
        {"AWA\nW", CCSize(32, 24)},  // the last glyph's overhang counts on the longest line
    };
    for (const Case& c : cases) {
        CCLabelBMFont* label = CCLabelBMFont::create(c.text, font.c_str());
        EXPECT_TRUE(label->getContentSize().equals(c.size))
            << c.text << ": " << label->getContentSize().width << " x " << label->getContentSize().height;
    }
    CCLabelBMFont* label = CCLabelBMFont::create("A\n\nB", font.c_str());
    EXPECT_FLOAT_EQ(character(label, 0)->getPosition().y, 30.0f);
    EXPECT_FLOAT_EQ(character(label, 3)->getPosition().y, 6.0f);
}

TEST_F(LabelBMFontTest, CharacterSpritesAreReusedByIndex) {
    CCLabelBMFont* label = CCLabelBMFont::create("AAAAA", font.c_str());
    CCSprite* second = character(label, 1);
    label->setString("AB");
    EXPECT_EQ(label->getChildrenCount(), 5u);
    EXPECT_EQ(character(label, 1), second);
    EXPECT_FLOAT_EQ(second->getTextureRect().origin.x, 16.0f);  // now B
    for (int tag = 2; tag < 5; ++tag) {
        EXPECT_FALSE(character(label, tag)->isVisible()) << tag;
    }
    CCSize size = label->getContentSize();
    label->setString("");
    EXPECT_EQ(glyphsByLine(label), "");
    EXPECT_TRUE(label->getContentSize().equals(size));
    label->setString("VVVVV");
    EXPECT_EQ(label->getChildrenCount(), 5u);
    EXPECT_EQ(glyphsByLine(label), "VVVVV");
}

TEST_F(LabelBMFontTest, WrappingKeepsGlyphsAndPositionsInStep) {
    struct Case {
        const char* name;
        const char* earlier;  // a text shown before, leaving its sprites
        const char* text;
        float width;
        bool withoutSpaces;
        const char* expected;  // glyphs shown, "|" between lines
    };
    const Case cases[] = {
        {"a word moves to the next line", "", "AB AB", 30, false, "AB|AB"},
        {"a line break starts a line", "", "AB\nBA AB", 30, false, "AB|BA|AB"},
        {"line breaks in a row each count", "", "A\n\nAB", 30, false, "A||AB"},
        {"characters the font lacks take no room", "", "A?B AB", 30, false, "AB|AB"},
        {"sprites of an earlier text stay out of step", "AAAAAAAAA", "AB\nAB AB", 30, false, "AB|AB|AB"},
        {"inside words", "", "AAAA", 20, true, "AA|AA"},
        {"inside words after a line break", "AAAAAAA", "A\nBBBB", 20, true, "A|BB|BB"},
        {"a glyph wider than the width stays alone", "", "WW", 5, true, "W|W"},
        {"no width, no wrapping", "", "AB AB AB", 0, false, "ABABAB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCLabelBMFont* label = CCLabelBMFont::create(c.earlier, font.c_str());
        label->setLineBreakWithoutSpace(c.withoutSpaces);
        label->setWidth(c.width);
        label->setString(c.text);
        EXPECT_EQ(glyphsByLine(label), c.expected);
        // every line starts at the left edge
        float lineStartX = -1;
        int line = -1;
        for (const Shown& s : shown(label)) {
            if (s.line != line) {
                line = s.line;
                lineStartX = s.x;
                EXPECT_FLOAT_EQ(lineStartX, s.glyph == 'W' ? 7.0f : 4.0f) << "line " << line;
            }
        }
    }
}

TEST_F(LabelBMFontTest, WrappingMeasuresInTheParentsUnits) {
    CCLabelBMFont* label = CCLabelBMFont::create("AB AB", font.c_str(), 60);
    EXPECT_EQ(glyphsByLine(label), "ABAB");
    label->setScale(3.0f);  // 3 x wider: the second word no longer fits in 60
    EXPECT_EQ(glyphsByLine(label), "AB|AB");
}

TEST_F(LabelBMFontTest, LinesAlignByTheirLastGlyph) {
    // content width 18; the first line's last A ends at 17, the second line's at 8
    struct Case {
        CCTextAlignment alignment;
        float firstLineX;
        float secondLineX;
    };
    const Case cases[] = {
        {kCCTextAlignmentLeft, 4.0f, 4.0f}, {kCCTextAlignmentCenter, 4.5f, 9.0f}, {kCCTextAlignmentRight, 5.0f, 14.0f}};
    for (const Case& c : cases) {
        CCLabelBMFont* label = CCLabelBMFont::create("AA\nA", font.c_str(), -1, c.alignment);
        EXPECT_FLOAT_EQ(character(label, 0)->getPosition().x, c.firstLineX) << c.alignment;
        EXPECT_FLOAT_EQ(character(label, 3)->getPosition().x, c.secondLineX) << c.alignment;
    }
    // a line ending in a character the font lacks aligns by its last glyph
    CCLabelBMFont* label = CCLabelBMFont::create("AA\nA?", font.c_str(), -1, kCCTextAlignmentRight);
    EXPECT_FLOAT_EQ(character(label, 3)->getPosition().x, 14.0f);
}

TEST_F(LabelBMFontTest, DrawsEveryGlyphFromThePageInOneCall) {
    CCLabelBMFont* label = CCLabelBMFont::create("AV", font.c_str());
    label->setAnchorPoint(CCPoint(0, 0));
    label->setPosition(CCPoint(10, 20));
    g_uNumberOfDraws = 0;
    label->visit();
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    // A from x 10 to 17, V from 17 (kerned) to 24, both from y 21 to 30
    EXPECT_PIXEL_NEAR(pixel(12, 25), 0xFF0000FFu);
    EXPECT_PIXEL_NEAR(pixel(22, 25), 0x00FF00FFu);
    EXPECT_EQ(pixel(12, 32), 0u);
    EXPECT_EQ(pixel(30, 25), 0u);

    clear();
    label->setColor(ccc3(0, 0, 255));  // tints the red A to black, the green V too
    label->setOpacity(255);
    label->visit();
    EXPECT_PIXEL_NEAR(pixel(12, 25), 0x000000FFu);
}

TEST_F(LabelBMFontTest, ColourAndOpacityReachEveryCharacter) {
    CCLabelBMFont* label = CCLabelBMFont::create("AB", font.c_str());
    label->setColor(ccc3(10, 20, 30));
    label->setOpacity(100);
    label->setString("ABAB");  // new sprites take the label's values
    for (int tag = 0; tag < 4; ++tag) {
        EXPECT_EQ(character(label, tag)->getDisplayedColor().g, 20) << tag;
        EXPECT_EQ(character(label, tag)->getDisplayedOpacity(), 100) << tag;
    }
    EXPECT_FALSE(label->isCascadeColorEnabled());
    EXPECT_FALSE(label->isCascadeOpacityEnabled());
    EXPECT_TRUE(label->isOpacityModifyRGB());  // the decoded page is premultiplied
}

TEST_F(LabelBMFontTest, AContentScaleFactorHalvesGlyphRectangles) {
    director->setContentScaleFactor(2.0f);
    CCLabelBMFont* label = CCLabelBMFont::create("H", font.c_str());
    EXPECT_TRUE(character(label, 0)->getTextureRect().size.equals(CCSize(10, 15)));
    EXPECT_TRUE(label->getContentSize().equals(CCSize(10, 6)));
    director->setContentScaleFactor(1.0f);
}

TEST_F(LabelBMFontTest, ChangingTheFontLaysTheTextOutAgain) {
    std::string wide = writeFont(
        "wide.fnt", std::string(kFont) + "char id=65 x=0 y=0 width=8 height=10 xoffset=0 yoffset=1 xadvance=20\n");
    CCLabelBMFont* label = CCLabelBMFont::create("AA", font.c_str());
    label->setFntFile(dir.file("missing.fnt").c_str());
    EXPECT_STREQ(label->getFntFile(), font.c_str());
    EXPECT_FLOAT_EQ(character(label, 1)->getPosition().x, 13.0f);
    label->setFntFile(wide.c_str());
    EXPECT_STREQ(label->getFntFile(), wide.c_str());
    EXPECT_FLOAT_EQ(character(label, 1)->getPosition().x, 24.0f);

    CCLabelBMFont* blank = CCLabelBMFont::create();
    ASSERT_NE(blank, nullptr);
    blank->setString("AB");  // no font yet: nothing laid out
    EXPECT_EQ(blank->getChildrenCount(), 0u);
    blank->setFntFile(font.c_str());
    EXPECT_EQ(glyphsByLine(blank), "AB");
}

TEST_F(LabelBMFontTest, FontsThatCannotBeLoadedMakeNoLabel) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string garbage(300, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    }
    const Case cases[] = {
        {"no page image",
         "common lineHeight=12\npage id=0 file=\"absent.png\"\nchar id=65 x=0 y=0 width=8 height=10 xadvance=9\n"},
        {"page outside the font's folder", "common lineHeight=12\npage id=0 file=\"../page.png\"\n"},
        {"bytes that are no text", garbage},
    };
    for (const Case& c : cases) {
        std::ofstream(dir.file("bad.fnt"), std::ios::binary) << c.text;
        EXPECT_EQ(CCLabelBMFont::create("AB", dir.file("bad.fnt").c_str()), nullptr) << c.name;
        CCLabelBMFont::purgeCachedData();
    }
    EXPECT_EQ(CCLabelBMFont::create("AB", dir.file("absent.fnt").c_str()), nullptr);

    // lines out of range or unreadable are passed over; what remains lays out
    std::ofstream(dir.file("odd.fnt"), std::ios::binary)
        << "common lineHeight=12\npage id=0 file=\"page.png\"\n"
           "char id=65 x=0 y=0 width=8 height=10 xoffset=0 yoffset=1 xadvance=9\n"
           "char id=66 x=abc y=0 width=99999999 height=10 xadvance=9\n"
           "char id=4000000000 x=0 y=0 width=8 height=10 xadvance=9\nkerning first=65\n";
    CCLabelBMFont* label = CCLabelBMFont::create("ABA", dir.file("odd.fnt").c_str(), 12, kCCTextAlignmentCenter);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(glyphsByLine(label), "AA");  // one word wider than the width stays whole
}

TEST_F(LabelBMFontTest, ATextLongerThanTheAtlasShowsWhatFits) {
    const std::string text(17000, 'A');
    CCLabelBMFont* label = CCLabelBMFont::create(text.c_str(), font.c_str());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getChildrenCount(), 16384u);
    EXPECT_STREQ(label->getString(), text.c_str());
}
