// Font files for family names: what the system's configuration gives for a family, and the
// fallback order when a family is missing. The fallback tests run on private fontconfig
// configurations, so they hold whatever fonts the machine has besides those scripts/deps
// installs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FontSetup.h"
#include "media/FontLookup.h"

using pelorin_test::DejaVuSansFile;
using pelorin_test::EnvSetting;
using pelorin_test::LiberationSansFile;
using pelorin_test::PrivateFontConfiguration;

namespace {

// A face opened with FreeType for the duration of a check.
class Face {
public:
    explicit Face(const std::string& path) {
        if (FT_Init_FreeType(&library_) != 0) return;
        if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
    }
    ~Face() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    bool ok() const { return face_ != nullptr; }
    bool scalable() const { return face_ && FT_IS_SCALABLE(face_); }
    std::string family() const { return face_ && face_->family_name ? face_->family_name : ""; }
    // The advance of a character in ems.
    double advance(char c) const {
        if (FT_Load_Char(face_, FT_ULong(c), FT_LOAD_NO_SCALE) != 0) return -1.0;
        return double(face_->glyph->advance.x) / face_->units_per_EM;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// Arial, Helvetica and their metric-compatible faces share these advances (in ems).
::testing::AssertionResult HasHelveticaMetrics(const std::string& path) {
    const struct {
        char c;
        double em;
    } widths[] = {{'A', 0.667}, {'H', 0.722}, {'e', 0.556}, {'l', 0.222}, {'o', 0.556},
                  {'W', 0.944}, {'i', 0.222}, {'m', 0.833}, {' ', 0.278}};
    Face face(path);
    if (!face.ok()) return ::testing::AssertionFailure() << path << " does not open";
    for (const auto& w : widths)
        if (std::fabs(face.advance(w.c) - w.em) > 0.002)
            return ::testing::AssertionFailure() << path << ": '" << w.c << "' is " << face.advance(w.c) << " em";
    return ::testing::AssertionSuccess();
}

TEST(FontLookup, FamiliesResolveToReadableScalableFacesOfTheFamilyOrItsMetrics) {
    struct Case {
        const char* name;
        const char* family;  // the face's own family, or null: Helvetica's metrics
    } cases[] = {
        {"Arial", nullptr},
        {"Helvetica", nullptr},
        {"DejaVu Sans", "DejaVu Sans"},
        {"Liberation Sans", "Liberation Sans"},
        {"sans-serif", ""},  // a generic name: whatever the configuration prefers
        {"monospace", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = media::FontFileForFamily(c.name);
        Face face(path);
        ASSERT_TRUE(face.ok()) << path;
        EXPECT_TRUE(face.scalable()) << path;
        if (!c.family) {
            EXPECT_TRUE(HasHelveticaMetrics(path));
        } else if (*c.family) {
            EXPECT_EQ(face.family(), c.family) << path;
        }
    }
}

TEST(FontLookup, AMissingFamilyFallsBackToArialThenToTheFallbackFont) {
    EnvSetting noSetting("PELORIN_FALLBACK_FONT", nullptr);
    struct Case {
        const char* name;
        bool liberation;         // Liberation Sans installed besides DejaVu Sans
        bool arialIsLiberation;  // the configuration binds it to "Arial"
        int expected;            // 0 the private DejaVu Sans, 1 the private Liberation Sans, -1 the fallback
    } cases[] = {
        {"Arial's equal stands in for a missing family", true, true, 1},
        {"without the rule Arial is missing too", true, false, -1},
        {"without Liberation Sans Arial is missing", false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> fonts = {DejaVuSansFile()};
        if (c.liberation) fonts.push_back(LiberationSansFile());
        PrivateFontConfiguration config(fonts, c.arialIsLiberation);
        const std::string expected = c.expected >= 0 ? config.file(size_t(c.expected)) : DejaVuSansFile();

        EXPECT_EQ(media::FindFamilyFontFile("No Such Family"), "");
        EXPECT_EQ(media::FindFamilyFontFile("Arial"), c.expected == 1 ? config.file(1) : "");
        EXPECT_EQ(media::FontFileForFamily("No Such Family"), expected);
        EXPECT_EQ(media::FontFileForFamily("Arial"), expected);
        // A family that is there is itself, whatever the rules.
        EXPECT_EQ(media::FontFileForFamily("DejaVu Sans"), config.file(0));
        if (c.liberation) {
            EXPECT_EQ(media::FontFileForFamily("Liberation Sans"), config.file(1));
        }
    }
}

TEST(FontLookup, PostScriptNamesResolveToTheFamilysFaceOfThatWeightAndSlant) {
    EnvSetting noSetting("PELORIN_FALLBACK_FONT", nullptr);
    const std::string dir = "/usr/share/fonts/truetype/liberation2/";
    PrivateFontConfiguration config({DejaVuSansFile(), LiberationSansFile(), dir + "LiberationSans-Bold.ttf",
                                     dir + "LiberationSans-Italic.ttf", dir + "LiberationSans-BoldItalic.ttf"},
                                    true);
    const struct {
        const char* name;
        size_t expected;  // the private copy of the font given
    } cases[] = {
        {"Arial-BoldMT", 2},        {"Arial-ItalicMT", 3}, {"Arial-BoldItalicMT", 4},
        {"LiberationSans-Bold", 2}, {"Arial", 1},          {"Arial-Regular", 1},
        {"No Such Family-Bold", 2},  // Arial's face of that weight stands in
        {"DejaVu Sans-Oblique", 0},  // the family has no oblique face: its nearest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(media::FontFileForName(c.name), config.file(c.expected));
    }
    // A part after the hyphen that is no style leaves the whole name a family name.
    EXPECT_EQ(media::FontFileForName("Arial-Narrowish"), config.file(1));
}

TEST(FontLookup, TheFallbackSettingNamesTheLastResort) {
    PrivateFontConfiguration config({DejaVuSansFile()}, false);
    {
        EnvSetting setting("PELORIN_FALLBACK_FONT", LiberationSansFile());
        EXPECT_EQ(media::FallbackFontFile(), LiberationSansFile());
        EXPECT_EQ(media::FontFileForFamily("Arial"), LiberationSansFile());
        EXPECT_EQ(media::FontFileForFamily("DejaVu Sans"), config.file(0));
    }
    EnvSetting noSetting("PELORIN_FALLBACK_FONT", nullptr);
    EXPECT_EQ(media::FallbackFontFile(), DejaVuSansFile());
}

}  // namespace
