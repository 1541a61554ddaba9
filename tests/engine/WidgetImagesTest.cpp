// The widget kit's interface images: every image the kit loads is in the application's resources
// at the size its layout expects, the colour wheel is the true hue-saturation wheel the picker
// reads colours from, and a build whose image list names an image without a source stops.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CIColorWheel.h"
#include "TempDir.h"
#include "media/ImageDecoder.h"

namespace {

const media::ImageLimits kLimits = {4096, 4096 * 4096, 64 << 20};

bool decode(const std::string& name, media::DecodedImage& image) {
    return media::DecodeImageFile(std::string(PELORIN_RESOURCE_DIR) + "/" + name, kLimits, media::AlphaMode::Straight,
                                  image);
}

struct ImageSize {
    const char* name;
    int width;
    int height;
};

class WidgetImageTest : public ::testing::TestWithParam<ImageSize> {};

}  // namespace

TEST_P(WidgetImageTest, IsInTheResourcesAtItsSize) {
    const ImageSize& expected = GetParam();
    media::DecodedImage image;
    ASSERT_TRUE(decode(expected.name, image)) << expected.name;
    EXPECT_EQ(image.width, expected.width) << expected.name;
    EXPECT_EQ(image.height, expected.height) << expected.name;
}

// The sizes follow from the layouts: the bar background is stretched from 53 rows to a 50-point
// bar plus its overhang, the title bars are 23 and 20 points high, the shadow frame keeps 77
// points on every side, row backgrounds are 50 points high, the handle is 15 points square.
INSTANTIATE_TEST_SUITE_P(
    EveryImageTheKitLoads, WidgetImageTest,
    ::testing::Values(ImageSize{"property_bg.png", 16, 53}, ImageSize{"property_separator.png", 2, 40},
                      ImageSize{"cipanel_bar.png", 40, 23}, ImageSize{"cipanel_bar2.png", 40, 20},
                      ImageSize{"cipanel_background.png", 164, 164}, ImageSize{"cipanel_background2.png", 164, 164},
                      ImageSize{"cipanel_content.png", 16, 16}, ImageSize{"cipanel_content2.png", 16, 16},
                      ImageSize{"cipanel_close.png", 12, 12}, ImageSize{"Icon.png", 64, 64},
                      ImageSize{"coloritem.png", 18, 18}, ImageSize{"colour.png", 256, 256},
                      ImageSize{"slider.png", 12, 128}, ImageSize{"hdt-1.png", 20, 7},
                      ImageSize{"cicolorpicker_sliderbg.png", 14, 130}, ImageSize{"dian.png", 11, 11},
                      ImageSize{"layer_cell_normal.png", 20, 50}, ImageSize{"layer_cell_selected.png", 20, 50},
                      ImageSize{"layer_cell_move_normal.png", 15, 15},
                      ImageSize{"layer_cell_move_selected.png", 15, 15}, ImageSize{"citabview_bg.png", 16, 16},
                      ImageSize{"bar2bg.png", 10, 24}, ImageSize{"bar2.png", 6, 16}),
    [](const ::testing::TestParamInfo<ImageSize>& info) {
        std::string name;
        for (const char* c = info.param.name; *c != '\0' && *c != '.'; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

TEST(WidgetColourWheelImage, IsTheHueSaturationWheelThePickerReadsFromGeometry) {
    media::DecodedImage wheel;
    ASSERT_TRUE(decode("colour.png", wheel));
    const int n = wheel.width;
    auto at = [&](int x, int y) { return &wheel.pixels[(static_cast<size_t>(y) * n + x) * 4]; };

    // every pixel well inside the disc shows the colour the picker reports for its point
    int compared = 0;
    for (int y = 0; y < n; y += 7) {
        for (int x = 0; x < n; x += 7) {
            double dx = x + 0.5 - n / 2.0;
            double dy = n / 2.0 - (y + 0.5);
            double hue = 0;
            double saturation = 0;
            if (!ciWheelHueSaturation(dx, dy, n / 2.0 - 1.5, &hue, &saturation)) {
                continue;
            }
            ciWheelHueSaturation(dx, dy, n / 2.0, &hue, &saturation);
            int r = 0;
            int g = 0;
            int b = 0;
            ciColorFromHSV(hue, saturation, 1.0, &r, &g, &b);
            const unsigned char* p = at(x, y);
            ASSERT_EQ(p[3], 255) << x << ", " << y;
            ASSERT_NEAR(p[0], r, 1) << x << ", " << y;
            ASSERT_NEAR(p[1], g, 1) << x << ", " << y;
            ASSERT_NEAR(p[2], b, 1) << x << ", " << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 900);

    // red at the right edge, yellow-green straight up, cyan at the left, violet straight down
    auto expectRgb = [&](int x, int y, int r, int g, int b) {
        const unsigned char* p = at(x, y);
        EXPECT_NEAR(p[0], r, 3) << x << ", " << y;
        EXPECT_NEAR(p[1], g, 3) << x << ", " << y;
        EXPECT_NEAR(p[2], b, 3) << x << ", " << y;
        EXPECT_EQ(p[3], 255) << x << ", " << y;
    };
    expectRgb(n - 2, n / 2, 255, 0, 0);
    expectRgb(n / 2, 1, 127, 255, 0);
    expectRgb(1, n / 2, 0, 255, 255);
    expectRgb(n / 2, n - 2, 127, 0, 255);
    // transparent outside the disc
    EXPECT_EQ(at(0, 0)[3], 0);
    EXPECT_EQ(at(n - 1, n - 1)[3], 0);
    EXPECT_EQ(at(n / 2 + 95, n / 2 - 95)[3], 0);
}

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Configures (and, when asked, builds) a small project that renders the images named through the
// same helper as the application, from SVG sources in `svgDir`; the exit status of the step.
int renderImages(const pelorin_test::TempDir& dir, const std::string& svgDir, const std::string& images, bool build,
                 std::string* log) {
    std::ofstream(dir.file("CMakeLists.txt"))
        << "cmake_minimum_required(VERSION 3.25)\nproject(ImageProbe NONE)\n"
        << "include(\"" << PELORIN_SOURCE_DIR << "/cmake/SvgImages.cmake\")\n"
        << "pelorin_svg_images(probe_images SOURCE_DIR \"" << svgDir << "\" OUTPUT_DIR \"" << dir.file("out")
        << "\" IMAGES " << images << ")\n";
    std::string command =
        "\"" PELORIN_CMAKE_COMMAND "\" -S \"" + dir.path().string() + "\" -B \"" + dir.file("build") + "\" -G Ninja";
    if (build) {
        command += " && \"" PELORIN_CMAKE_COMMAND "\" --build \"" + dir.file("build") + "\"";
    }
    command += " > \"" + dir.file("log.txt") + "\" 2>&1";
    int status = std::system(command.c_str());
    *log = readAll(dir.file("log.txt"));
    return status;
}

}  // namespace

TEST(WidgetImageBuild, AnImageWithoutItsSourceStopsTheBuild) {
    pelorin_test::TempDir dir;
    std::filesystem::create_directories(dir.file("svg"));
    std::ofstream(dir.file("svg/present.svg")) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"7\" "
                                                  "height=\"5\"><rect width=\"7\" height=\"5\"/></svg>\n";

    std::string log;
    EXPECT_NE(renderImages(dir, dir.file("svg"), "present.png absent.png", false, &log), 0);
    EXPECT_NE(log.find("absent.png has no source"), std::string::npos) << log;

    pelorin_test::TempDir good;
    ASSERT_EQ(renderImages(good, dir.file("svg"), "present.png", true, &log), 0) << log;
    media::DecodedImage image;
    ASSERT_TRUE(media::DecodeImageFile(good.file("out/present.png"), kLimits, media::AlphaMode::Straight, image));
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
}
