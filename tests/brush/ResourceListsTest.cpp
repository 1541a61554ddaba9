// The name lists the application ships and what they name: every brush and eraser name is an
// entry of the built brush package with a preview that shows the brush at work, the favourites
// hold the seven favourites and the replace slot, and the background list starts with "none"
// and names images the build made, its computed tiles seamless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "media/ImageDecoder.h"
#include "zarvolib/BrushFileParse.h"
#include "zarvolib/brush.h"
#include "zarvolib/zarvoapi.h"

namespace {

const std::string kResources = PELORIN_RESOURCE_DIR;
const media::ImageLimits kLimits = {4096, 4096 * 4096, 64 << 20};
const int kPreviewSide = 64;
const size_t kBrushNameMax = 59;

// A name list file read the way the application reads it: white-space separated words.
std::vector<std::string> ReadList(const std::string& file) {
    std::ifstream in(kResources + "/" + file);
    std::vector<std::string> names;
    for (std::string name; in >> name;) names.push_back(name);
    return names;
}

bool Decode(const std::string& file, media::DecodedImage& image) {
    return media::DecodeImageFile(kResources + "/" + file, kLimits, media::AlphaMode::Straight, image);
}

struct Rgba {
    int r, g, b, a;
};

Rgba At(const media::DecodedImage& image, int x, int y) {
    const unsigned char* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

int Luminance(const Rgba& c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }

int Distance(const Rgba& a, const Rgba& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

enum class Kind { Paint, Blur, Eraser };

// What the preview must show beyond the paper: paint shows dark pixels on white; a blur brush
// mixes the two colours it was drawn over; an eraser opens white gaps in the grey band.
void ExpectBrushAtWork(const std::string& name, const media::DecodedImage& preview, Kind kind) {
    int darkest = 255, lightestInBand = 0, mixed = 0;
    const Rgba left = At(preview, 0, kPreviewSide / 2), right = At(preview, kPreviewSide - 1, kPreviewSide / 2);
    for (int y = 0; y < kPreviewSide; ++y) {
        for (int x = 0; x < kPreviewSide; ++x) {
            const Rgba c = At(preview, x, y);
            ASSERT_EQ(c.a, 255) << name << " at " << x << ", " << y;
            darkest = std::min(darkest, Luminance(c));
            if (std::abs(y - kPreviewSide / 2) < 8) lightestInBand = std::max(lightestInBand, Luminance(c));
            if (Distance(c, left) > 40 && Distance(c, right) > 40) ++mixed;
        }
    }
    switch (kind) {
    case Kind::Paint:
        EXPECT_EQ(Luminance(At(preview, 0, 0)), 255) << name << ": the paper is white";
        EXPECT_LT(darkest, 225) << name << ": no stroke";
        break;
    case Kind::Blur:
        EXPECT_GT(Distance(left, right), 200) << name << ": the two colours to smear";
        EXPECT_GT(mixed, 20) << name << ": nothing smeared";
        break;
    case Kind::Eraser:
        EXPECT_LT(darkest, 140) << name << ": the grey band";
        EXPECT_GT(lightestInBand, 235) << name << ": nothing erased";
        break;
    }
}

struct BrushList {
    const char* file;
    size_t minimum;
};

}  // namespace

TEST(ResourceLists, EveryBrushAndEraserNameIsAPackagedBrushWithAPreviewOfItAtWork) {
    const BrushList lists[] = {{"favouritebrushconfig.txt", 8}, {"brush.txt", 1}, {"pen.txt", 1},   {"blur.txt", 1},
                               {"decoration.txt", 1},           {"other.txt", 1}, {"eraser.txt", 1}};
    unzFile package = ZP_Init((kResources + "/brush.dat").c_str());
    ASSERT_NE(package, nullptr);
    for (const BrushList& list : lists) {
        const std::vector<std::string> names = ReadList(list.file);
        EXPECT_GE(names.size(), list.minimum) << list.file;
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(list.file) + ": " + name);
            EXPECT_LE(name.size(), kBrushNameMax);
            Brush brush;
            EXPECT_EQ(LoadBrushSettingFromPackage(package, (name + ".bru").c_str(), &brush), 0);
            media::DecodedImage preview;
            ASSERT_TRUE(Decode(name + "_prev.png", preview));
            ASSERT_EQ(preview.width, kPreviewSide);
            ASSERT_EQ(preview.height, kPreviewSide);
            const bool eraser = std::string(list.file) == "eraser.txt";
            const bool blur = name.find("Blur_") != std::string::npos;
            ExpectBrushAtWork(name, preview, eraser ? Kind::Eraser : blur ? Kind::Blur : Kind::Paint);
        }
    }
    ZP_Exit();
}

TEST(ResourceLists, TheBackgroundListStartsWithNoneAndItsTilesRepeatWithoutASeam) {
    const std::vector<std::string> names = ReadList("backgroundConfig.txt");
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(names[0], "none");
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        media::DecodedImage image;
        ASSERT_TRUE(Decode(names[i] + ".png", image));
        if (i == 0) continue;
        ASSERT_EQ(image.width, 256);
        ASSERT_EQ(image.height, 256);
        // The step from the last column to the first (and row) is no larger than the largest
        // step between neighbours inside the tile.
        auto columnStep = [&](int a, int b) {
            long sum = 0;
            for (int y = 0; y < image.height; ++y) sum += Distance(At(image, a, y), At(image, b, y));
            return sum;
        };
        auto rowStep = [&](int a, int b) {
            long sum = 0;
            for (int x = 0; x < image.width; ++x) sum += Distance(At(image, x, a), At(image, x, b));
            return sum;
        };
        long widestColumnStep = 0, widestRowStep = 0;
        for (int k = 0; k + 1 < 256; ++k) {
            widestColumnStep = std::max(widestColumnStep, columnStep(k, k + 1));
            widestRowStep = std::max(widestRowStep, rowStep(k, k + 1));
        }
        EXPECT_LE(columnStep(255, 0), widestColumnStep);
        EXPECT_LE(rowStep(255, 0), widestRowStep);
        EXPECT_EQ(At(image, 17, 200).a, 255);
    }
}
