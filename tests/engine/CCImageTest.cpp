// CCImage: encoded images decoded into RGBA bitmaps (flags, pixels, sizes kept in 16 bits, the
// "@2x" retry) and texts rendered into bitmaps (wrapping, box sizes, alignment, font fallback).
//
// Image fixtures are written by the tests; texts are set in DejaVu Sans Mono (installed by
// scripts/deps, and its own family whatever else is installed) or compared between two family
// names, so no expectation depends on which other fonts the machine has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "CCFileUtils.h"
#include "CCFileUtilsLinux.h"
#include "CCImage.h"
#include "ImageFiles.h"
#include "ObjectTestSupport.h"
#include "TempDir.h"

using pel2d::CCImage;
using pelorin_test::ReadBytes;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

// Encodes a small known picture in several formats, decodes it through CCImage and compares sizes,
// flags and pixels. Picture makes the pixels, Encoded turns them into file bytes in the fixture's
// folder, Decode hands those to the image, and At reads a pixel back as one number. Other tests
// damage the bytes or rewrite a PNG header, to show that a refused input leaves the image as it
// was. The last test loads by file name, which depends on the shared resource root, so it sets the
// root first and clears it at the end.
constexpr int kW = 40, kH = 30;

// Top half opaque red, bottom half opaque blue, a half-transparent red 10 x 10 box at (5, 5) and
// a fully transparent one at (20, 5); straight alpha, rows top to bottom.
std::vector<uint8_t> Picture(bool withAlpha) {
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Rows 0 to 14 are red and 15 to 29 blue. Both boxes lie in rows 5 to 14, inside the
            // red half, and they do not overlap, so the order of the two tests below does not
            // matter.
            uint32_t rgba = y < kH / 2 ? 0xFF0000FF : 0x0000FFFF;
            if (withAlpha && y >= 5 && y < 15 && x >= 5 && x < 15) rgba = 0xFF000080;
            if (withAlpha && y >= 5 && y < 15 && x >= 20 && x < 30) rgba = 0x00000000;
            uint8_t* p = &px[(size_t(y) * kW + x) * 4];
            p[0] = uint8_t(rgba >> 24);
            p[1] = uint8_t(rgba >> 16);
            p[2] = uint8_t(rgba >> 8);
            p[3] = uint8_t(rgba);
        }
    return px;
}

uint32_t At(CCImage& image, int x, int y) {
    // Rows follow each other without padding, four bytes a pixel: in a picture 40 wide, (10, 10)
    // starts at (10 * 40 + 10) * 4 = 1640. The image must hold pixels and the position must lie
    // inside it, as nothing is checked here.
    const uint8_t* p = image.getData() + (size_t(y) * image.getWidth() + x) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance) {
    // Channels are compared one by one, so a small difference in red cannot count as a huge one in
    // the whole number. With a tolerance of 6, 0xFA0500FF passes for 0xFF0000FF, as both
    // differences are 5.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "got " << got << ", want " << want;
    return ::testing::AssertionSuccess();
}

bool Decode(CCImage& image, const std::vector<uint8_t>& bytes, CCImage::EImageFormat kind) {
    // The image takes a pointer to bytes it may write, so it gets a copy and the caller's bytes
    // stay usable for the next case. The copy is gone when this returns, so pixels read later must
    // belong to the image.
    std::vector<uint8_t> copy = bytes;
    return image.initWithImageData(copy.data(), int(copy.size()), kind);
}

// A PNG header with other sides and a correct checksum.
std::vector<uint8_t> PngWithSides(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    const uint32_t sides[2] = {width, height};
    // In a PNG the width is at byte 16 and the height at byte 20, most significant byte first, so
    // 65536 is stored as 0, 1, 0, 0.
    for (int k = 0; k < 2; ++k)
        for (int b = 0; b < 4; ++b) png[16 + 4 * k + b] = uint8_t(sides[k] >> (24 - 8 * b));
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from byte 12, and is
    // stored right after them at byte 29. Left as it was, it would get the file refused for damage
    // and not for its sides.
    const uint32_t crc = uint32_t(crc32(0, &png[12], 17));
    for (int b = 0; b < 4; ++b) png[29 + b] = uint8_t(crc >> (24 - 8 * b));
    return png;
}

class CCImageDecodeTest : public pel2d_test::EngineTest {
protected:
    // Gives the bytes of an encoded picture, made by the writer passed in. A size other than the
    // default replaces the picture with plain opaque white. The one file name is reused, which is
    // fine because the bytes are read back before returning.
    std::vector<uint8_t> Encoded(bool (*write)(const std::string&, const std::vector<uint8_t>&, int, int),
                                 bool withAlpha, int w = kW, int h = kH) {
        const std::string path = dir.file("image");
        std::vector<uint8_t> px = withAlpha ? Picture(true) : Picture(false);
        if (w != kW || h != kH) px.assign(size_t(w) * h * 4, 0xFF);
        // A function that returns a value cannot use ASSERT, which leaves with a bare return. A
        // failed write is recorded here, and the caller goes on.
        EXPECT_TRUE(write(path, px, w, h));
        return ReadBytes(path);
    }

    TempDir dir;
};

TEST_F(CCImageDecodeTest, EachEncodingDecodesToRgbaWithTheFlagsOfItsKind) {
    // The kind is what the caller announces, not always what the bytes are: a BMP and a WebP
    // announced as PNG still decode. For WebP the announced kind also decides whether the colours
    // come out premultiplied.
    struct Case {
        const char* name;
        bool (*write)(const std::string&, const std::vector<uint8_t>&, int, int);
        CCImage::EImageFormat kind;
        bool premultiplied;
        uint32_t halfRed;  // the half-transparent box as decoded
        int tolerance;
    } cases[] = {
        {"PNG", pelorin_test::WritePng, CCImage::kFmtPng, true, 0x80000080, 0},
        {"PNG announced as unknown", pelorin_test::WritePng, CCImage::kFmtUnKnown, true, 0x80000080, 0},
        {"TIFF", pelorin_test::WriteTiff, CCImage::kFmtTiff, true, 0x80000080, 0},
        {"BMP", pelorin_test::WriteBmp, CCImage::kFmtPng, true, 0x80000080, 0},
        {"WebP through its own decoder: straight", pelorin_test::WriteWebp, CCImage::kFmtWebp, false, 0xFF000080, 0},
        {"WebP announced as PNG: premultiplied", pelorin_test::WriteWebp, CCImage::kFmtPng, true, 0x80000080, 0},
        {"JPEG: no alpha, reported straight", pelorin_test::WriteJpeg, CCImage::kFmtJpg, false, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCImage* image = new CCImage();
        // A zero halfRed marks a format without alpha, so it picks the picture without boxes here
        // and skips the box checks below.
        ASSERT_TRUE(Decode(*image, Encoded(c.write, c.halfRed != 0), c.kind));
        EXPECT_EQ(image->getWidth(), kW);
        EXPECT_EQ(image->getHeight(), kH);
        EXPECT_EQ(image->getBitsPerComponent(), 8);
        EXPECT_TRUE(image->hasAlpha());
        EXPECT_EQ(image->isPremultipliedAlpha(), c.premultiplied);
        EXPECT_TRUE(Near(At(*image, 2, 2), 0xFF0000FF, c.tolerance));       // top: red
        EXPECT_TRUE(Near(At(*image, 2, kH - 2), 0x0000FFFF, c.tolerance));  // bottom: blue
        if (c.halfRed) {
            // Premultiplied, red 255 at alpha 128 becomes (255 * 128 + 127) / 255 = 128, hence
            // 0x80000080. Straight, it stays 0xFF000080.
            EXPECT_EQ(At(*image, 10, 10), c.halfRed);
            // Only the alpha is compared, since the colour under a fully transparent pixel shows
            // nowhere.
            EXPECT_EQ(At(*image, 25, 10) & 0xFF, 0u);  // transparent
        }
        image->release();
    }
}

TEST_F(CCImageDecodeTest, PremultipliedColoursAreRoundedExactlyForEveryColourAndAlpha) {
    // Pixel (c, a) holds the colour channels c, 255 - c and c * 7 mod 256 with alpha a.
    std::vector<uint8_t> px(256 * 256 * 4);
    // One row for each alpha, one column for each colour. As 7 is odd, c * 7 mod 256 also runs
    // through all 256 values, so each of the three channels meets every pair of colour and alpha.
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            uint8_t* p = &px[(size_t(a) * 256 + c) * 4];
            p[0] = uint8_t(c);
            p[1] = uint8_t(255 - c);
            p[2] = uint8_t(c * 7);
            p[3] = uint8_t(a);
        }
    ASSERT_TRUE(pelorin_test::WritePng(dir.file("all.png"), px, 256, 256));
    CCImage image;
    ASSERT_TRUE(Decode(image, ReadBytes(dir.file("all.png")), CCImage::kFmtPng));
    const uint8_t* got = image.getData();
    for (size_t i = 0; i < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        // Adding 127 before dividing by 255 rounds to the nearest value: colour 1 gives 0 at alpha
        // 127 (254 / 255) and 1 at alpha 128 (255 / 255). Alpha 255 returns the colour unchanged.
        // The number printed on failure is alpha * 256 + colour.
        for (size_t k = 0; k < 3; ++k) ASSERT_EQ(got[i + k], (px[i + k] * a + 127) / 255) << i / 4;
        ASSERT_EQ(got[i + 3], a);
    }
}

TEST_F(CCImageDecodeTest, ImagesWithoutAlphaComeOutOpaqueAndDeepPngsReportTheirDepth) {
    // An RGB PNG: the fourth byte of every pixel is 0xFF, and it is still reported with alpha.
    CCImage opaque;
    const std::string path = dir.file("rgb.png");
    ASSERT_TRUE(pelorin_test::WritePngRgb(path, Picture(false), kW, kH));
    ASSERT_TRUE(Decode(opaque, ReadBytes(path), CCImage::kFmtPng));
    EXPECT_TRUE(opaque.hasAlpha());
    EXPECT_TRUE(opaque.isPremultipliedAlpha());
    for (int y = 0; y < kH; y += 7)
        for (int x = 0; x < kW; x += 7) EXPECT_EQ(At(opaque, x, y) & 0xFF, 0xFFu);

    // 16 bits a channel: reported as such, delivered as 8-bit RGBA.
    std::vector<uint16_t> deep(size_t(kW) * kH * 4, 0xFFFF);
    ASSERT_TRUE(pelorin_test::WritePng16(dir.file("deep.png"), deep, kW, kH));
    CCImage image;
    ASSERT_TRUE(Decode(image, ReadBytes(dir.file("deep.png")), CCImage::kFmtPng));
    EXPECT_EQ(image.getBitsPerComponent(), 16);
    // The reported depth describes the file, not the buffer: the pixels are still read at four
    // bytes each, and the full sample 0xFFFF arrives as 0xFF.
    EXPECT_EQ(At(image, kW - 1, kH - 1), 0xFFFFFFFFu);
}

TEST_F(CCImageDecodeTest, WhatCannotBeDecodedFailsAndLeavesTheImageAsItWas) {
    const std::vector<uint8_t> png = Encoded(pelorin_test::WritePng, true);
    const std::vector<uint8_t> jpeg = Encoded(pelorin_test::WriteJpeg, false);
    const std::vector<uint8_t> tiff = Encoded(pelorin_test::WriteTiff, true);
    const std::vector<uint8_t> webp = Encoded(pelorin_test::WriteWebp, true);
    // The truncated files keep a valid start, so they fail only once the decoder needs the missing
    // half. The PNM headers promise 8 x 2567 pixels of three samples, 61608 bytes, or 123216 when
    // the maximum 2555 calls for two bytes a sample, and supply none.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        CCImage::EImageFormat kind;
    } cases[] = {
        {"raw RGBA pixels", Picture(true), CCImage::kFmtRawData},
        {"text", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, CCImage::kFmtPng},
        {"truncated PNG", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), CCImage::kFmtPng},
        {"truncated JPEG", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), CCImage::kFmtJpg},
        {"truncated TIFF", std::vector<uint8_t>(tiff.begin(), tiff.begin() + tiff.size() / 2), CCImage::kFmtTiff},
        {"truncated WebP", std::vector<uint8_t>(webp.begin(), webp.begin() + webp.size() / 2), CCImage::kFmtWebp},
        {"PNG announced as WebP", png, CCImage::kFmtWebp},
        {"16-bit PNM header without samples",
         {'P', '6', '\n', '8', '\n', '2', '5', '6', '7', '\n', '2', '5', '5', '5', '\n'},
         CCImage::kFmtUnKnown},
        {"PNM header without samples",
         {'P', '6', '\n', '8', '\n', '2', '5', '6', '7', '\n', '2', '5', '5', '\n'},
         CCImage::kFmtUnKnown},
    };
    CCImage image;
    ASSERT_TRUE(Decode(image, png, CCImage::kFmtPng));
    // A copy, not the pointer: a failed decode that changed the buffer in place would otherwise be
    // compared with itself.
    const std::vector<uint8_t> before(image.getData(), image.getData() + size_t(kW) * kH * 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same image goes through all the cases, so a case that changed it would be caught by
        // the size, flag and pixel checks that follow.
        EXPECT_FALSE(Decode(image, c.bytes, c.kind));
        EXPECT_EQ(image.getWidth(), kW);
        EXPECT_EQ(image.getHeight(), kH);
        EXPECT_TRUE(image.isPremultipliedAlpha());
        EXPECT_EQ(0, std::memcmp(image.getData(), before.data(), before.size()));
    }
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
    EXPECT_FALSE(image.initWithImageData(const_cast<uint8_t*>(png.data()), 0));
    CCImage empty;
    // Four bytes are only half of the PNG signature. An image that never held a picture must stay
    // empty after the failure, without a buffer or a size.
    EXPECT_FALSE(Decode(empty, {0x89, 'P', 'N', 'G'}, CCImage::kFmtPng));
    EXPECT_EQ(empty.getData(), nullptr);
    EXPECT_EQ(empty.getWidth(), 0);
}

TEST_F(CCImageDecodeTest, SidesBeyondSixteenBitsAndAbsurdPixelCountsAreRefused) {
    // The widest image a 16-bit side holds decodes whole.
    const std::vector<uint8_t> widest = Encoded(pelorin_test::WritePng, false, 65535, 1);
    CCImage image;
    ASSERT_TRUE(Decode(image, widest, CCImage::kFmtPng));
    EXPECT_EQ(image.getWidth(), 65535);
    EXPECT_EQ(image.getHeight(), 1);

    // One more would wrap to 0; sides far beyond and huge pixel counts are refused by their
    // headers, before any pixel buffer exists.
    const struct {
        // Kept in 16 bits, 65536 would become 0 and 100000 would become 34464. Both sides of 60000
        // x 60000 do fit, but its 3.6 billion pixels would need 14.4 billion bytes, so the pixel
        // count needs a limit of its own.
        uint32_t width, height;
    } sides[] = {{65536, 1}, {1, 65536}, {100000, 100000}, {60000, 60000}, {0x7FFFFFFF, 1}};
    for (const auto& s : sides) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        CCImage refused;
        // Only the header is altered; the pixel data behind it is still that of the 65535 x 1
        // image.
        EXPECT_FALSE(Decode(refused, PngWithSides(widest, s.width, s.height), CCImage::kFmtPng));
        EXPECT_EQ(refused.getData(), nullptr);
    }
}

TEST_F(CCImageDecodeTest, FilesAreReadThroughTheFileUtilitiesWithTheRetinaRetry) {
    const std::string root = dir.file("res");
    fs::create_directories(root);
    ASSERT_TRUE(pelorin_test::WritePng(root + "/icon@2x.png", Picture(true), kW, kH));
    ASSERT_TRUE(pelorin_test::WritePng(root + "/plain.png", Picture(false), kW, kH));
    ASSERT_TRUE(pelorin_test::WritePng(root + "/noext@2x", Picture(false), kW, kH));
    ASSERT_TRUE(pelorin_test::WritePng(root + "/big@2x@2x.png", Picture(false), kW, kH));
    pel2d::CCFileUtilsLinux::setResourceRoot(root);
    pel2d::CCFileUtils::purgeFileUtils();

    struct Case {
        const char* name;
        bool loads;
    } cases[] = {
        {"plain.png", true},    {"icon.png", true},  // missing: icon@2x.png is read
        {"big@2x.png", false},                       // already "@2x": not retried
        {"noext", false},                            // no "." to put "@2x" before
        {"missing.png", false},
    };
    for (const Case& c : cases) {
        // A new image for each case, so the size checked below cannot come from an earlier load.
        CCImage image;
        EXPECT_EQ(image.initWithImageFile(c.name, CCImage::kFmtPng), c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(image.getWidth(), kW) << c.name;
        }
    }
    CCImage direct;
    // This call gets the full path on disk, and with the same kind of missing name as above it
    // fails where the other one retries.
    EXPECT_TRUE(direct.initWithImageFileThreadSafe((root + "/plain.png").c_str(), CCImage::kFmtPng));
    EXPECT_FALSE(direct.initWithImageFileThreadSafe((root + "/icon.png").c_str(), CCImage::kFmtPng));  // no retry
    EXPECT_FALSE(direct.initWithImageFileThreadSafe(root.c_str(), CCImage::kFmtPng));                  // a folder

    // The root is shared by the whole program, so it is cleared here for the tests that run later
    // in the same process.
    pel2d::CCFileUtils::purgeFileUtils();
    pel2d::CCFileUtilsLinux::setResourceRoot("");
}

}  // namespace
