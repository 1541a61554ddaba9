// UTF-8 / 16-bit text conversion and trimming.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/ccUTF8.h"

using namespace pel2d;

namespace {

// Checks the text helpers against literal byte and unit sequences: UTF-8 decoding and counting,
// trimming of trailing whitespace, and encoding back to UTF-8. The conversions hand out new
// arrays, which the code here frees with delete[]. Decoding puts 0xFFFF in place of bad bytes and
// carries on, whereas encoding can give up with a null pointer on a broken surrogate pair.
typedef std::vector<unsigned short> Units;

// The raw array is copied into a vector before it is freed, so results compare with == and no test
// has to release them. The vector's length comes from the raw array's terminator, not from count.
Units toUnits(const char* text, int limit = -1, int* count = nullptr) {
    unsigned short* raw = cc_utf8_to_utf16(text, limit, count);
    Units out = cc_utf16_vec_from_utf16_str(raw);
    delete[] raw;
    return out;
}

TEST(UtfTest, Utf8ToUnits) {
    struct Case {
        const char* name;
        std::string bytes;
        Units units;
    };
    // Literals are split after a hex escape where a hex digit follows: "\x80b" would be read as
    // one escape. In the four-byte case the code point is 0x1F600, of which a 16-bit unit keeps
    // 0xF600.
    const Case cases[] = {
        {"two-byte e acute", "h\xC3\xA9llo", {0x68, 0xE9, 0x6C, 0x6C, 0x6F}},
        {"three-byte", "\xE2\x82\xAC!", {0x20AC, 0x21}},
        {"stray continuation byte",
         "a\x80"
         "b",
         {0x61, 0xFFFF, 0x62}},
        {"invalid lead bytes", "\xFE\xFF", {0xFFFF, 0xFFFF}},
        {"lead byte swallows a plain letter",
         "\xC3"
         "ab",
         {0xFFFF, 0x62}},
        {"four-byte keeps the low 16 bits", "\xF0\x9F\x98\x80", {0xF600}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int count = -1;
        EXPECT_EQ(toUnits(c.bytes.c_str(), -1, &count), c.units);
        EXPECT_EQ(count, static_cast<int>(c.units.size()));
        EXPECT_EQ(cc_utf8_strlen(c.bytes.c_str(), -1), static_cast<long>(c.units.size()));
    }
    EXPECT_EQ(cc_utf8_get_char("\xC3\xA9"), 0xE9u);
    // The single-character call returns a wider error value; the unit conversion above shows the
    // same byte as 0xFFFF.
    EXPECT_EQ(cc_utf8_get_char("\x80"), 0xFFFFFFFFu);
}

TEST(UtfTest, WalksNeverReadPastTheTerminatorOrTheLimit) {
    // Exact-size heap copies, so that a read past the end is caught by the sanitizers.
    const std::string cutByTerminator = "ab\xE2\x82";
    // Five bytes: a, b, the first two of a three-byte character, and the terminator where its
    // third byte belongs. The cut character is neither counted nor converted.
    std::unique_ptr<char[]> buf(new char[cutByTerminator.size() + 1]);
    memcpy(buf.get(), cutByTerminator.c_str(), cutByTerminator.size() + 1);
    EXPECT_EQ(cc_utf8_strlen(buf.get(), -1), 2);
    EXPECT_EQ(toUnits(buf.get()), (Units{0x61, 0x62}));

    const char* text = "h\xC3\xA9llo";
    EXPECT_EQ(cc_utf8_strlen(text, 0), 0);
    EXPECT_EQ(cc_utf8_strlen(text, 1), 1);
    EXPECT_EQ(cc_utf8_strlen(text, 2), 1);  // the two-byte character is cut
    EXPECT_EQ(cc_utf8_strlen(text, 3), 2);
    EXPECT_EQ(cc_utf8_strlen(text, 6), 5);
    EXPECT_EQ(cc_utf8_strlen(text, 50), 5);  // the terminator comes first
    EXPECT_EQ(toUnits(text, 3), (Units{0x68, 0xE9}));

    // With no terminator in the buffer, the limit alone has to stop the walk: 3 takes in both
    // bytes of the second character, 2 cuts it off.
    std::unique_ptr<char[]> unterminated(new char[3]);
    memcpy(unterminated.get(), "a\xC3\xA9", 3);
    EXPECT_EQ(cc_utf8_strlen(unterminated.get(), 3), 2);
    EXPECT_EQ(cc_utf8_strlen(unterminated.get(), 2), 1);

    EXPECT_EQ(cc_utf8_strlen(nullptr, -1), 0);
}

TEST(UtfTest, TrimmingAndSearching) {
    struct Case {
        Units in;
        Units trimmed;
    };
    const Case cases[] = {
        {{'a', 'b', ' ', 0x3000}, {'a', 'b'}},
        {{'a', ' ', 'b'}, {'a', ' ', 'b'}},
        {{' ', ' ', ' '}, {}},
        {{' ', 'a', '\t', '\n', 0x2028}, {' ', 'a'}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Units v = c.in;
        cc_utf8_trim_ws(&v);
        EXPECT_EQ(v, c.trimmed);
    }

    EXPECT_EQ(cc_utf8_find_last_not_char(Units{'a', 'b', ' ', ' '}, ' '), 1);
    EXPECT_EQ(cc_utf8_find_last_not_char(Units{' ', ' '}, ' '), -1);
    EXPECT_EQ(cc_utf8_find_last_not_char(Units{}, ' '), -1);

    Units v{'a', 'b', 'c'};
    // An index equal to the size, or a negative one, leaves the vector alone; index 1 drops
    // everything from there on.
    cc_utf8_trim_from(&v, 3);
    cc_utf8_trim_from(&v, -1);
    EXPECT_EQ(v.size(), 3u);
    cc_utf8_trim_from(&v, 1);
    EXPECT_EQ(v, Units{'a'});

    // The two lists meet at the ends of ranges: 0x09 to 0x0D against 0x08 and 0x0E, and 0x2000 to
    // 0x200A against 0x200B.
    for (unsigned short space : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(isspace_unicode(space)) << space;
    }
    for (unsigned short other : {0x08, 0x0E, 0x61, 0x200B, 0x2027, 0xFEFF}) {
        EXPECT_FALSE(isspace_unicode(other)) << other;
    }

    const unsigned short text[] = {'x', 0x4E2D, 'y', 0};
    EXPECT_EQ(cc_wcslen(text), 3);
}

TEST(UtfTest, UnitToUtf8) {
    struct Case {
        unsigned short unit;
        std::string bytes;
    };
    // Both sides of each change in length: one byte up to 0x7F, two up to 0x7FF, three beyond.
    const Case cases[] = {
        {0x41, "A"},         {0x7F, "\x7F"},          {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        char buf[4] = {0, 0, 0, 0};
        EXPECT_EQ(cc_unichar_to_utf8(c.unit, nullptr), static_cast<int>(c.bytes.size()));
        ASSERT_EQ(cc_unichar_to_utf8(c.unit, buf), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::string(buf, c.bytes.size()), c.bytes) << c.unit;
    }
}

TEST(UtfTest, Utf16ToUtf8) {
    const unsigned short hello[] = {'h', 0xE9, 0x20AC, 0};
    long read = -1, written = -1;
    char* out = cc_utf16_to_utf8(hello, -1, &read, &written);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "h\xC3\xA9\xE2\x82\xAC");
    // read counts units, while written counts bytes without the terminator: 1 + 2 + 3 = 6.
    EXPECT_EQ(read, 3);
    EXPECT_EQ(written, 6);
    delete[] out;

    out = cc_utf16_to_utf8(hello, 2, nullptr, nullptr);
    EXPECT_STREQ(out, "h\xC3\xA9");
    delete[] out;

    // A surrogate pair joins into one code point: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which
    // takes four bytes.
    const unsigned short pair[] = {0xD83D, 0xDE00, 0};
    out = cc_utf16_to_utf8(pair, -1, nullptr, &written);
    EXPECT_STREQ(out, "\xF0\x9F\x98\x80");
    EXPECT_EQ(written, 4);
    delete[] out;

    const unsigned short lowAlone[] = {'a', 0xDC00, 0};
    read = -1;
    // On failure, read still tells how many units came before the bad one.
    EXPECT_EQ(cc_utf16_to_utf8(lowAlone, -1, &read, nullptr), nullptr);
    EXPECT_EQ(read, 1);
    const unsigned short highThenLetter[] = {0xD800, 'a', 0};
    EXPECT_EQ(cc_utf16_to_utf8(highThenLetter, -1, nullptr, nullptr), nullptr);

    // A pair cut off at the end: an error, unless the caller asks how far it got.
    const unsigned short trailingHigh[] = {'a', 0xD800, 0};
    EXPECT_EQ(cc_utf16_to_utf8(trailingHigh, -1, nullptr, nullptr), nullptr);
    out = cc_utf16_to_utf8(trailingHigh, -1, &read, nullptr);
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(read, 1);
    delete[] out;

    EXPECT_EQ(cc_utf16_to_utf8(nullptr, -1, nullptr, nullptr), nullptr);
}

}  // namespace
