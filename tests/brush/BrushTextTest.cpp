// Reading brush settings texts: setting lines, mapping parts, limits, and the two readers.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "zarvolib/BrushFileParse.h"
#include "zarvolib/brush.h"
#include "zarvolib/zarvoapi.h"

namespace {

struct Point {
    float x, y;
};

std::vector<Point> Curve(const Brush& b, int setting, int input) {
    std::vector<Point> out;
    const Mapping* m = b.get_mapping(setting);
    for (int k = 0; k < m->get_n(input); k++) {
        Point p{};
        m->get_point(input, k, &p.x, &p.y);
        out.push_back(p);
    }
    return out;
}

void ExpectCurve(const Brush& b, int setting, int input, const std::vector<Point>& want) {
    auto got = Curve(b, setting, input);
    ASSERT_EQ(got.size(), want.size()) << "setting " << setting << " input " << input;
    for (size_t k = 0; k < want.size(); k++) {
        EXPECT_FLOAT_EQ(got[k].x, want[k].x) << "point " << k;
        EXPECT_FLOAT_EQ(got[k].y, want[k].y) << "point " << k;
    }
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(BrushText, SettingLinesSetOrKeepBaseValues) {
    struct Case {
        const char* line;
        int setting;
        float expected;  // 7 means "unchanged"
    };
    const Case cases[] = {
        {"Opaque 0.5", BRUSH_OPAQUE, 0.5f},
        {"OPAQUE_MULTIPLY 2.5e-1", BRUSH_OPAQUE_MULTIPLY, 0.25f},
        {"eraser 1", BRUSH_ERASER, 1.0f},
        {"eraser x", BRUSH_ERASER, 0.0f},
        {"eraser", BRUSH_ERASER, 7.0f},
        {"eraser   -1.5junk", BRUSH_ERASER, -1.5f},
        {"eraser +2", BRUSH_ERASER, 2.0f},
        {"eraser nan", BRUSH_ERASER, 0.0f},
        {" eraser 1", BRUSH_ERASER, 7.0f},
        {"eraser_x 1", BRUSH_ERASER, 7.0f},
        {"direction_filter 3", BRUSH_DIRECTION_FILTER, 3.0f},
    };
    for (const Case& c : cases) {
        Brush b;
        b.set_base_value(c.setting, 7.0f);
        ApplyBrushSettingLine(&b, c.line);
        EXPECT_FLOAT_EQ(b.get_base_value(c.setting), c.expected) << '"' << c.line << '"';
    }
}

TEST(BrushText, MappingPartsApplyOneByOne) {
    {
        Brush b;
        ApplyBrushSettingLine(&b, "radius_logarithmic 2.5 | pressure (0 -1), (1 1)");
        EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_RADIUS_LOGARITHMIC), 2.5f);
        ExpectCurve(b, BRUSH_RADIUS_LOGARITHMIC, INPUT_PRESSURE, {{0, -1}, {1, 1}});
        EXPECT_EQ(b.get_mapping(BRUSH_RADIUS_LOGARITHMIC)->inputs_used, 1);
    }
    {
        Brush b;
        ApplyBrushSettingLine(&b, "opaque 1 | nosuchinput (0 0), (1 1) | pressure (0 0), (1 1)");
        EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_OPAQUE), 1.0f);
        ExpectCurve(b, BRUSH_OPAQUE, INPUT_PRESSURE, {{0, 0}, {1, 1}});
        EXPECT_EQ(b.get_mapping(BRUSH_OPAQUE)->inputs_used, 1);
    }
    {
        // Points without parentheses, leading spaces before a line with mappings, case of keys.
        Brush b;
        ApplyBrushSettingLine(&b, "   Opaque 1 | PRESSURE 0 0, 0.5 0.25,1 1 | speed1 (0 0.5), (4 -0.5)");
        ExpectCurve(b, BRUSH_OPAQUE, INPUT_PRESSURE, {{0, 0}, {0.5f, 0.25f}, {1, 1}});
        ExpectCurve(b, BRUSH_OPAQUE, INPUT_SPEED1, {{0, 0.5f}, {4, -0.5f}});
        EXPECT_EQ(b.get_mapping(BRUSH_OPAQUE)->inputs_used, 2);
    }
    {
        // An unknown setting key takes its mapping parts with it.
        Brush b;
        ApplyBrushSettingLine(&b, "nosuch 1 | pressure (0 0), (1 1)");
        for (int s = 0; s < BRUSH_SETTINGS_COUNT; s++) {
            EXPECT_EQ(b.get_base_value(s), 0.0f);
            EXPECT_EQ(b.get_mapping(s)->inputs_used, 0);
        }
    }
    {
        // A later mapping for the same setting and input replaces the earlier one.
        Brush b;
        const std::string text = "opaque 1 | pressure (0 0), (0.5 1), (1 0)\nopaque 2 | pressure (0 1), (1 0)\n";
        ApplyBrushSettingText(&b, text.data(), text.size());
        EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_OPAQUE), 2.0f);
        ExpectCurve(b, BRUSH_OPAQUE, INPUT_PRESSURE, {{0, 1}, {1, 0}});
    }
}

// Mapping parts that are not a valid curve are refused whole; the curve set before stays.
TEST(BrushText, InvalidMappingPartsLeaveTheCurveAlone) {
    const char* parts[] = {
        "pressure (0 0)",                                                          // one point
        "pressure (0 0), (1 1), (2 2), (3 3), (4 4), (5 5), (6 6), (7 7), (8 8)",  // nine points
        "pressure (1 0), (0 1)",                                                   // x decreasing
        "pressure (0 0), (1)",                                                     // point without space
        "pressure (0 0), (1 1),",                                                  // empty last point
        "pressure",                                                                // no space at all
        "pressure (0123456789012345678901234567890123456789012345678901234567890 0), (1 1)",
    };
    for (const char* part : parts) {
        Brush b;
        ApplyBrushSettingLine(&b, "hardness 0 | pressure (0 0.5), (1 0.75)");
        std::string line = std::string("hardness 0.5 | ") + part;
        ApplyBrushSettingLine(&b, line.c_str());
        EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_HARDNESS), 0.5f) << part;
        ExpectCurve(b, BRUSH_HARDNESS, INPUT_PRESSURE, {{0, 0.5f}, {1, 0.75f}});
        EXPECT_EQ(b.get_mapping(BRUSH_HARDNESS)->inputs_used, 1) << part;
    }
}

TEST(BrushText, OverLongLinesPartsAndKeysAreIgnored) {
    Brush b;
    std::string longLine = "opaque 0.25" + std::string(1100, ' ') + "\n";
    std::string longPart = "hardness 0.25" + std::string(600, ' ') + "| pressure (0 0), (1 1)\n";
    std::string longMapping = "eraser 1 | pressure (0 0), (1 1)" + std::string(600, ' ') + "| speed1 (0 0), (1 1)\n";
    std::string longKey = std::string(40, 'k') + " 1\n";
    std::string text = longLine + longPart + longMapping + longKey + "radius_logarithmic 2\n";
    ApplyBrushSettingText(&b, text.data(), text.size());
    EXPECT_EQ(b.get_base_value(BRUSH_OPAQUE), 0.0f);
    EXPECT_EQ(b.get_base_value(BRUSH_HARDNESS), 0.0f);
    EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_ERASER), 1.0f);
    EXPECT_EQ(b.get_mapping(BRUSH_ERASER)->get_n(INPUT_PRESSURE), 0);  // the over-long part
    EXPECT_EQ(b.get_mapping(BRUSH_ERASER)->get_n(INPUT_SPEED1), 2);
    EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_RADIUS_LOGARITHMIC), 2.0f);
}

TEST(BrushText, LineSplittingOfTextInMemory) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a b\nc d\n", {"a b", "c d"}}, {"a b\r\nc d\r\n", {"a b", "c d"}},
        {"a b\n\nc", {"a b", ""}},  // the text after the last line end is no line
        {"x\r\r\n", {"x\r"}},           {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        char line[BRUSH_LINE_MAX + 1];
        const char* pos = c.text.data();
        const char* end = pos + c.text.size();
        bool overlong = false;
        while ((pos = GetNextLineData(pos, end, line, sizeof(line), &overlong))) got.push_back(line);
        EXPECT_EQ(got, c.lines);
    }
}

TEST(BrushText, SettingsFileAppliesEveryLineOnce) {
    pelorin_test::TempDir dir;
    const std::string path = dir.file("brush.txt");
    // CRLF ends, an empty line, a one-character line, a line too long for the reader and a
    // last line without a line end.
    WriteText(path, "opaque 0.5\r\n\nx\nhardness 0.25 | pressure (0 0), (1 1)\n" + std::string("eraser 1") +
                        std::string(1500, ' ') + "\n" + "radius_logarithmic 1.5");
    Brush b;
    ASSERT_EQ(LoadBrushSetting(path.c_str(), &b), 0);
    EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_OPAQUE), 0.5f);
    EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_HARDNESS), 0.25f);
    ExpectCurve(b, BRUSH_HARDNESS, INPUT_PRESSURE, {{0, 0}, {1, 1}});
    EXPECT_EQ(b.get_base_value(BRUSH_ERASER), 0.0f);
    EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_RADIUS_LOGARITHMIC), 1.5f);

    Brush untouched;
    EXPECT_EQ(LoadBrushSetting(dir.file("missing.txt").c_str(), &untouched), -1);
    EXPECT_EQ(LoadBrushSetting(dir.path().c_str(), &untouched), -1);  // a folder
    EXPECT_EQ(ZP_CreateBrush(nullptr, dir.path().c_str()), nullptr);
}

TEST(BrushText, SettingsFileTakesEveryLineUpToTheLengthLimit) {
    // A legal line of the given length: a setting part and two mapping parts, each within the
    // part limit, padded with spaces.
    auto line = [](const std::string& setting, size_t length) {
        std::string text = setting + std::string(400 - setting.size(), ' ') + "| pressure (0 0), (1 1)";
        text += std::string(800 - text.size(), ' ') + "| speed1 (0 0), (1 1)";
        return text + std::string(length - text.size(), ' ');
    };
    // Lines of exactly the longest length with either line end, one a character shorter with
    // CRLF, and the last one without a line end; one character more is beyond the format and
    // the line is dropped whole.
    pelorin_test::TempDir dir;
    const std::string path = dir.file("long.txt");
    WriteText(path, line("opaque 0.5", BRUSH_LINE_MAX) + "\n" + line("hardness 0.25", BRUSH_LINE_MAX) + "\r\n" +
                        line("eraser 1", BRUSH_LINE_MAX - 1) + "\r\n" + line("smudge 1", BRUSH_LINE_MAX + 1) + "\n" +
                        line("radius_logarithmic 1.5", BRUSH_LINE_MAX));
    Brush b;
    ASSERT_EQ(LoadBrushSetting(path.c_str(), &b), 0);
    EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_OPAQUE), 0.5f);
    EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_HARDNESS), 0.25f);
    EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_ERASER), 1.0f);
    EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_RADIUS_LOGARITHMIC), 1.5f);
    for (int setting : {BRUSH_OPAQUE, BRUSH_HARDNESS, BRUSH_ERASER, BRUSH_RADIUS_LOGARITHMIC})
        ExpectCurve(b, setting, INPUT_SPEED1, {{0, 0}, {1, 1}});
    EXPECT_EQ(b.get_base_value(BRUSH_SMUDGE), 0.0f);
    EXPECT_EQ(b.get_mapping(BRUSH_SMUDGE)->get_n(INPUT_PRESSURE), 0);
}

// Switches the process to a locale whose decimal mark is a comma: an installed one, or one
// built into the temporary folder when localedef is there. False when neither works.
static bool UseCommaLocale(const pelorin_test::TempDir& dir) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    for (const char* n : names)
        if (setlocale(LC_ALL, n)) return true;
    std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir.file("de_DE.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    setenv("LOCPATH", dir.path().c_str(), 1);
    bool ok = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return ok;
}

TEST(BrushText, NumbersIgnoreTheProcessLocale) {
    pelorin_test::TempDir dir;
    std::string previous = setlocale(LC_ALL, nullptr);
    if (!UseCommaLocale(dir)) GTEST_SKIP() << "no locale with a decimal comma is available";
    char probe[16];
    snprintf(probe, sizeof(probe), "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");  // the locale is really in effect

    Brush b;
    ApplyBrushSettingLine(&b, "opaque 0.75 | pressure (0 0.5), (1 1.25)");
    PAINT_CANVAS* canvas = ZP_CreateCanvas();
    ZP_SetBrushParam(canvas, &b, BRUSH_HARDNESS, 0.25f);
    char line[256] = "";
    ZP_GetEvent(canvas, 1, line, sizeof(line));
    ZP_DestroyCanvas(canvas);
    setlocale(LC_ALL, previous.c_str());

    EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_OPAQUE), 0.75f);
    ExpectCurve(b, BRUSH_OPAQUE, INPUT_PRESSURE, {{0, 0.5f}, {1, 1.25f}});
    EXPECT_NE(std::string(line).find("fValue= 0.250000 "), std::string::npos) << line;
}
