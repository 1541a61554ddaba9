// Bitmap-font description files: what a configuration reads from each kind of line, the
// per-name cache, and description files from outside that are damaged or hostile.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "CCAutoreleasePool.h"
#include "CCBMFontConfiguration.h"
#include "CCFileUtils.h"
#include "CCFileUtilsLinux.h"
#include "ObjectTestSupport.h"
#include "TempDir.h"

using pel2d::CCBMFontConfiguration;
using pel2d::ccBMFontDef;
namespace fs = std::filesystem;

namespace {

// Writes font descriptions under a temporary resource root, loads them by name and compares what
// the configuration holds with the lines written. The tests start from one valid description,
// kFont, and add, replace or damage lines, so a difference in the result comes from the changed
// line. Loads go through a cache keyed by name: a test that rewrites a file under the same name
// has to drop the cache first, or it gets the earlier parse back. The cache and the resource root
// outlive a single test, so the fixture sets and clears them around each one. kFont ends without a
// newline, so an appended line brings its own.
const char* const kFont =
    "info face=\"Test Face\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
    "padding=1,2,3,4 spacing=1,1\n"
    "common lineHeight=37 base=29 scaleW=256 scaleH=256 pages=1 packed=0\n"
    "page id=0 file=\"title.png\"\n"
    "chars count=3\n"
    "char id=65 x=2 y=3 width=10 height=12 xoffset=-1 yoffset=4 xadvance=11 page=0 chnl=15\n"
    "char id=86   x=2.5 y=40 width=9 height=12 xoffset=0 yoffset=4 xadvance=10 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-2";

class BMFontTest : public pel2d_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        root = dir.file("res");
        fs::create_directories(root + "/fonts");
        // The root is set before the purge, so what the file utilities look up from here on is
        // looked up in this test's folder. The fonts folder has to exist by then too, since
        // write() creates no folders.
        pel2d::CCFileUtilsLinux::setResourceRoot(root);
        pel2d::CCFileUtils::purgeFileUtils();
    }
    void TearDown() override {
        // Tests share names such as fonts/title.fnt. A configuration left in the cache would be
        // handed to the next test in place of its own file.
        pel2d::FNTConfigRemoveCache();
        pel2d::CCFileUtils::purgeFileUtils();
        pel2d::CCFileUtilsLinux::setResourceRoot("");
        EngineTest::TearDown();
    }

    // Writes a description under the resource root; returns its name there.
    std::string write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed when this statement ends
        // and can be loaded at once. An existing file of that name is replaced whole, and zero
        // bytes in the text are written like others.
        std::ofstream(root + "/" + name, std::ios::binary) << text;
        return name;
    }

    static const ccBMFontDef* glyph(CCBMFontConfiguration* config, unsigned int id) {
        pel2d::tCCFontDefHashElement* element = nullptr;
        // The macro compares the bytes of an int, so the unsigned id is passed by address as it
        // is. The result points into the configuration and is valid only as long as that entry is;
        // an unknown id gives null.
        HASH_FIND_INT(config->m_pFontDefDictionary, &id, element);
        return element ? &element->fontDef : nullptr;
    }
    static const int* kerning(CCBMFontConfiguration* config, unsigned int first, unsigned int second) {
        // The dictionary is searched by int, while the joined key is unsigned. The cast keeps the
        // same 32 bits, so a first id of 32768 or more gives a negative key that still matches
        // itself.
        int key = int(CCBMFontConfiguration::kerningKey(first, second));
        pel2d::tCCKerningHashElement* element = nullptr;
        HASH_FIND_INT(config->m_pKerningDictionary, &key, element);
        return element ? &element->amount : nullptr;
    }

    pelorin_test::TempDir dir;
    std::string root;
};

TEST_F(BMFontTest, EveryKindOfLineIsReadWhateverTheLineEnds) {
    std::string crlf;
    // Only line ends are changed. The last line, the kerning, has none in either text, so it also
    // shows that a line closed by the end of the file is read.
    for (char c : std::string(kFont)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text : {std::string(kFont), crlf}) {
        SCOPED_TRACE(text == crlf ? "CR LF" : "LF");
        // Both passes write fonts/title.fnt. Without the purge the second would check the cached
        // LF parse and never read the CR LF text.
        pel2d::FNTConfigRemoveCache();
        CCBMFontConfiguration* config = pel2d::FNTConfigLoadFile(write("fonts/title.fnt", text).c_str());
        ASSERT_NE(config, nullptr);

        EXPECT_EQ(config->m_nCommonHeight, 37);
        // The four numbers of padding=1,2,3,4 are taken in the order top, right, bottom, left;
        // four different values make a swapped pair visible.
        EXPECT_EQ(config->m_tPadding.top, 1);
        EXPECT_EQ(config->m_tPadding.right, 2);
        EXPECT_EQ(config->m_tPadding.bottom, 3);
        EXPECT_EQ(config->m_tPadding.left, 4);
        EXPECT_STREQ(config->getAtlasName(), "fonts/title.png");  // beside the description as named
        EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{32, 65, 86}));
        EXPECT_EQ(HASH_COUNT(config->m_pFontDefDictionary), 3u);

        const ccBMFontDef* a = glyph(config, 65);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->charID, 65u);
        EXPECT_TRUE(a->rect.equals(pel2d::CCRect(2, 3, 10, 12)));
        EXPECT_EQ(a->xOffset, -1);
        EXPECT_EQ(a->yOffset, 4);
        EXPECT_EQ(a->xAdvance, 11);
        // The fraction of x=2.5 survives, and the run of spaces before x on that line does not
        // hide the key.
        EXPECT_FLOAT_EQ(glyph(config, 86)->rect.origin.x, 2.5f);

        EXPECT_EQ(HASH_COUNT(config->m_pKerningDictionary), 1u);
        ASSERT_NE(kerning(config, 65, 86), nullptr);
        EXPECT_EQ(*kerning(config, 65, 86), -2);
        // The first id fills the upper 16 bits and the second the lower: 65 * 65536 + 86 =
        // 4259926. Pairs stay distinct only while both ids fit in 16 bits.
        EXPECT_EQ(CCBMFontConfiguration::kerningKey(65, 86), 65u * 65536 + 86);
        EXPECT_NE(std::string(config->description()).find("| Glphys:3 Kernings:1 | Image = fonts/title.png>"),
                  std::string::npos);
    }
}

TEST_F(BMFontTest, TheCacheKeepsOneConfigurationPerNameAsSpelled) {
    write("a.fnt", kFont);
    CCBMFontConfiguration* first = pel2d::FNTConfigLoadFile("a.fnt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pel2d::FNTConfigLoadFile("a.fnt"), first);
    // The same file on disk, but another spelling and so another cache entry: names are not
    // normalised before the lookup.
    CCBMFontConfiguration* dotted = pel2d::FNTConfigLoadFile("./a.fnt");
    ASSERT_NE(dotted, nullptr);
    EXPECT_NE(dotted, first);

    // A holder keeps its configuration through a purge; the next load parses anew.
    first->retain();
    pel2d::FNTConfigRemoveCache();
    drain();
    // The cache's reference went with the purge and autoreleased ones with the drain, so the one
    // left is the reference taken above.
    EXPECT_EQ(first->retainCount(), 1u);
    CCBMFontConfiguration* again = pel2d::FNTConfigLoadFile("a.fnt");
    // As the first configuration is still alive, its address cannot be reused, so a different
    // pointer does prove a new parse.
    EXPECT_NE(again, first);
    EXPECT_EQ(HASH_COUNT(first->m_pFontDefDictionary), 3u);
    first->release();

    // A file that cannot be read gives nothing and caches nothing.
    EXPECT_EQ(pel2d::FNTConfigLoadFile("late.fnt"), nullptr);
    // Had the failed load left an entry under this name, the next load would still give null
    // although the file now exists.
    write("late.fnt", kFont);
    EXPECT_NE(pel2d::FNTConfigLoadFile("late.fnt"), nullptr);
    EXPECT_EQ(pel2d::FNTConfigLoadFile(nullptr), nullptr);
    pel2d::FNTConfigRemoveCache();
    pel2d::FNTConfigRemoveCache();  // no cache: nothing to do
}

TEST_F(BMFontTest, MalformedAndOutOfRangeLinesAreSkipped) {
    // The bad lines define glyph 66, which kFont lacks, so an accepted one would show as a fourth
    // entry. The id 65602 is 65536 + 66: cut to 16 bits it would turn into 66 as well.
    const struct {
        const char* name;
        const char* line;
    } glyphs[] = {
        {"a key missing", "char id=66 x=1 y=1 width=5 height=5 xoffset=0 yoffset=0"},
        {"a value that does not scan", "char id=66 x=1 y=1 width=abc height=5 xoffset=0 yoffset=0 xadvance=6"},
        {"a value with trailing junk", "char id=66 x=1px y=1 width=5 height=5 xoffset=0 yoffset=0 xadvance=6"},
        {"an id beyond 16 bits", "char id=65602 x=1 y=1 width=5 height=5 xoffset=0 yoffset=0 xadvance=6"},
        {"a negative id", "char id=-1 x=1 y=1 width=5 height=5 xoffset=0 yoffset=0 xadvance=6"},
        {"an id beyond 32 bits",
         "char id=99999999999999999999 x=1 y=1 width=5 height=5 xoffset=0 yoffset=0 xadvance=6"},
        {"a negative position", "char id=66 x=-5 y=1 width=5 height=5 xoffset=0 yoffset=0 xadvance=6"},
        {"a huge size", "char id=66 x=1 y=1 width=1e9 height=5 xoffset=0 yoffset=0 xadvance=6"},
        {"not a number", "char id=66 x=nan y=1 width=5 height=5 xoffset=0 yoffset=0 xadvance=6"},
        {"infinity", "char id=66 x=1 y=inf width=5 height=5 xoffset=0 yoffset=0 xadvance=6"},
        {"an offset beyond 16 bits", "char id=66 x=1 y=1 width=5 height=5 xoffset=40000 yoffset=0 xadvance=6"},
        {"an advance beyond 16 bits", "char id=66 x=1 y=1 width=5 height=5 xoffset=0 yoffset=0 xadvance=-40000"},
        {"only the kind", "char"},
    };
    for (const auto& g : glyphs) {
        SCOPED_TRACE(g.name);
        pel2d::FNTConfigRemoveCache();
        CCBMFontConfiguration* config =
            pel2d::FNTConfigLoadFile(write("bad.fnt", std::string(kFont) + "\n" + g.line).c_str());
        // One bad line costs only itself: the load still succeeds and the three valid glyphs
        // remain, both in the dictionary and in the character set, which are separate containers.
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(HASH_COUNT(config->m_pFontDefDictionary), 3u);
        EXPECT_EQ(config->getCharacterSet()->size(), 3u);
    }

    // Joined as first * 65536 + second, the pair 65 and 70000 would give 4329840, which is also
    // the key of 66 and 4464. An id beyond 16 bits therefore has to be refused before the key is
    // made.
    const char* kernings[] = {
        "kerning first=65 second=70000 amount=1",
        "kerning first=-1 second=65 amount=1",
        "kerning first=65 second=66",
        "kerning first=65 second=66 amount=99999999999",
        "kerning first=6x second=66 amount=1",
    };
    for (const char* line : kernings) {
        SCOPED_TRACE(line);
        pel2d::FNTConfigRemoveCache();
        CCBMFontConfiguration* config =
            pel2d::FNTConfigLoadFile(write("bad.fnt", std::string(kFont) + "\n" + line).c_str());
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(HASH_COUNT(config->m_pKerningDictionary), 1u);
    }

    // Damaged metric lines leave what was read before them.
    const char* metrics[] = {"common lineHeight=-5", "common lineHeight=big", "info face=\"x\" padding=1,2,3",
                             "info face=\"x\" padding=1,2,3,4,5", "info face=\"x\" padding=a,b,c,d"};
    for (const char* line : metrics) {
        SCOPED_TRACE(line);
        pel2d::FNTConfigRemoveCache();
        CCBMFontConfiguration* config =
            pel2d::FNTConfigLoadFile(write("bad.fnt", std::string(kFont) + "\n" + line).c_str());
        ASSERT_NE(config, nullptr);
        // The damaged line comes after the valid ones, so a value taken from it would have
        // replaced 37 or 4. The left padding is the fourth number, the one a list of three does
        // not supply.
        EXPECT_EQ(config->m_nCommonHeight, 37);
        EXPECT_EQ(config->m_tPadding.left, 4);
    }
}

TEST_F(BMFontTest, RedefinitionsReplaceAndPagesStayBesideTheDescription) {
    const std::string text = std::string(kFont) +
                             "\nchar id=65 x=50 y=60 width=7 height=8 xoffset=1 yoffset=2 xadvance=9"
                             "\nkerning first=65 second=86 amount=5"
                             "\npage id=1 file=\"../secret.png\""
                             "\npage id=2 file=\"/etc/secret.png\""
                             "\npage id=3 file=\"sub/..\""
                             "\npage id=4 file=\"\"";
    // The added pages climb out of the folder, start at the root, end in a parent step or are
    // empty. None is taken, so the atlas stays the one named by page 0. No image is written: the
    // name alone is worked out here.
    CCBMFontConfiguration* config = pel2d::FNTConfigLoadFile(write("fonts/title.fnt", text).c_str());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(HASH_COUNT(config->m_pFontDefDictionary), 3u);
    // The second line for id 65 replaces the whole definition while the count stays at three; the
    // repeated kerning pair likewise changes its amount from -2 to 5.
    EXPECT_TRUE(glyph(config, 65)->rect.equals(pel2d::CCRect(50, 60, 7, 8)));
    EXPECT_EQ(glyph(config, 65)->xAdvance, 9);
    EXPECT_EQ(HASH_COUNT(config->m_pKerningDictionary), 1u);
    EXPECT_EQ(*kerning(config, 65, 86), 5);
    EXPECT_STREQ(config->getAtlasName(), "fonts/title.png");

    // The last acceptable page wins, in a sub-folder too.
    pel2d::FNTConfigRemoveCache();
    config = pel2d::FNTConfigLoadFile(
        write("fonts/two.fnt", std::string(kFont) + "\npage id=1 file=\"pages/two.png\"").c_str());
    ASSERT_NE(config, nullptr);
    EXPECT_STREQ(config->getAtlasName(), "fonts/pages/two.png");
}

TEST_F(BMFontTest, TextStopsAtAZeroByteAndGarbageNeverHurts) {
    std::string text = std::string(kFont);
    // The zero byte stands just before the second glyph line, so glyph 65 is the last thing read,
    // and the later glyphs and the kerning are lost.
    text.insert(text.find("char id=86"), std::string(1, '\0'));
    CCBMFontConfiguration* config = pel2d::FNTConfigLoadFile(write("zero.fnt", text).c_str());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{65}));
    EXPECT_EQ(HASH_COUNT(config->m_pKerningDictionary), 0u);

    // Damaged copies of a description parse to something or nothing, never beyond their data.
    uint32_t seed = 7;
    // Unsigned arithmetic wraps at 32 bits, so the fixed seed gives the same damaged copies on
    // every run and a failing round can be repeated.
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
    const std::string original(kFont);
    for (int round = 0; round < 120; ++round) {
        std::string damaged = original;
        // The right side of an assignment is evaluated first since C++17, so the first number
        // drawn is the new byte and the second its position. That order keeps the sequence the
        // same across compilers.
        for (int k = 0; k < 6; ++k) damaged[next() % damaged.size()] = char(next() % 256);
        // Every third round also cuts the text to between 0 and size - 1 bytes, which can end it
        // in the middle of a key or a number.
        if (round % 3 == 0) damaged.resize(next() % damaged.size());
        pel2d::FNTConfigRemoveCache();
        CCBMFontConfiguration* c = pel2d::FNTConfigLoadFile(write("damaged.fnt", damaged).c_str());
        ASSERT_NE(c, nullptr);
        // The set and the dictionary have to agree after any damage: an id listed without a
        // definition would give null to code that looks up what the set names.
        for (unsigned int id : *c->getCharacterSet()) {
            ASSERT_LE(id, CCBMFontConfiguration::kMaxCharacterID);
            ASSERT_NE(glyph(c, id), nullptr);
        }
        // Draining here keeps autoreleased objects from piling up over the 120 rounds. The
        // configuration is not used after this point.
        drain();
    }
}

}  // namespace
