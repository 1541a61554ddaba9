// Image decoding and the platform helpers: resources, text files, file copies, UTF-8.
//
// The image fixtures are written by the tests themselves with libpng, libjpeg, libwebp, libtiff
// and stb_image_write, so every expected pixel is known.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "ImageFiles.h"
#include "TempDir.h"
#include "kestrum/kestrum.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

namespace fs = std::filesystem;
using pelorin_test::ReadBytes;
using pelorin_test::TempDir;
using pelorin_test::WriteBmp;
using pelorin_test::WriteBytes;
using pelorin_test::WriteJpeg;
using pelorin_test::WritePng;
using pelorin_test::WriteTiff;
using pelorin_test::WriteWebp;

namespace {

constexpr int kW = 300, kH = 200;

// The test picture, rows top to bottom, straight (not premultiplied) alpha:
//   top half red, bottom half blue, the right quarter (x >= 225) of the bottom half green;
//   a fully transparent 20 x 20 box at (10, 10) and a half-transparent red box at (40, 10).
std::vector<uint8_t> Picture(bool withAlpha) {
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &px[(size_t(y) * kW + x) * 4];
            uint32_t rgba = y < kH / 2 ? 0xFF0000FF : (x >= 225 ? 0x00FF00FF : 0x0000FFFF);
            if (withAlpha && y >= 10 && y < 30 && x >= 10 && x < 30) rgba = 0x00000000;
            if (withAlpha && y >= 10 && y < 30 && x >= 40 && x < 60) rgba = 0xFF000080;
            p[0] = uint8_t(rgba >> 24);
            p[1] = uint8_t(rgba >> 16);
            p[2] = uint8_t(rgba >> 8);
            p[3] = uint8_t(rgba);
        }
    }
    return px;
}

struct Format {
    const char* name;
    const char* extension;
    bool (*write)(const std::string&, const std::vector<uint8_t>&, int, int);
    bool alpha;     // keeps transparency
    int tolerance;  // lossy formats drift a little
};

const Format kFormats[] = {
    {"PNG", "png", WritePng, true, 0}, {"JPEG", "jpg", WriteJpeg, false, 6}, {"WebP", "webp", WriteWebp, true, 0},
    {"BMP", "bmp", WriteBmp, true, 0}, {"TIFF", "tif", WriteTiff, true, 0},
};

// Pixel (x, y) of a buffer with rows in the given order, as 0xRRGGBBAA.
uint32_t At(const std::vector<uint8_t>& px, int w, int x, int y) {
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int g = int((got >> shift) & 0xFF), w = int((want >> shift) & 0xFF);
        if (std::abs(g - w) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof(text), "got %08X, want %08X (+-%d)", got, want, tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// Little-endian TIFF fields, and the entry of a tag in the file's first directory (0 when the
// tag is not there).
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}
void SetLe(std::vector<uint8_t>& b, size_t at, int bytes, uint32_t v) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
size_t TiffEntry(const std::vector<uint8_t>& b, uint16_t tag) {
    const size_t ifd = Le(b, 4, 4);
    const uint32_t n = Le(b, ifd, 2);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + 12 * i;
        if (Le(b, e, 2) == tag) return e;
    }
    return 0;
}

// Keeps the resource folder of the process as it was.
struct ResourceDirGuard {
    std::string saved = GetResourceDirectory();
    ~ResourceDirGuard() { SetResourceDirectory(saved.c_str()); }
};

}  // namespace

TEST(ImageDecode, EachFormatDecodesToSizeOrientationAndPremultipliedPixels) {
    TempDir dir;
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        // The extension lies: the format is recognised by its leading bytes.
        const std::string path = dir.file(std::string("picture-") + f.name + ".img");
        ASSERT_TRUE(f.write(path, Picture(f.alpha), kW, kH));

        int w = 0, h = 0;
        ASSERT_EQ(ZPD_GetImageInfo(path.c_str(), false, &w, &h, nullptr, 1), 0);
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);

        std::vector<uint8_t> up(size_t(kW) * kH * 4, 0xAB), down(up.size(), 0xAB);
        // Positive height: rows bottom to top.
        w = kW;
        h = kH;
        ASSERT_EQ(ZPD_GetImageInfo(path.c_str(), false, &w, &h, up.data(), 0), 0);
        EXPECT_EQ(h, kH);
        EXPECT_TRUE(Near(At(up, kW, 100, 0), 0x0000FFFF, f.tolerance));       // bottom row: blue
        EXPECT_TRUE(Near(At(up, kW, 290, 0), 0x00FF00FF, f.tolerance));       // green corner
        EXPECT_TRUE(Near(At(up, kW, 100, kH - 1), 0xFF0000FF, f.tolerance));  // top row: red
        // Negative height: rows top to bottom, and the height comes back positive.
        w = kW;
        h = -kH;
        ASSERT_EQ(ZPD_GetImageInfo(path.c_str(), false, &w, &h, down.data(), 1), 0);
        EXPECT_EQ(h, kH);
        EXPECT_TRUE(Near(At(down, kW, 100, 0), 0xFF0000FF, f.tolerance));
        EXPECT_TRUE(Near(At(down, kW, 290, kH - 1), 0x00FF00FF, f.tolerance));
        // The two orders hold the same rows.
        for (int y : {0, 57, kH - 1}) {
            EXPECT_EQ(0, std::memcmp(&up[size_t(y) * kW * 4], &down[size_t(kH - 1 - y) * kW * 4], kW * 4)) << y;
        }
        if (f.alpha) {
            EXPECT_EQ(At(down, kW, 20, 20), 0x00000000u);            // transparent stays 0
            EXPECT_TRUE(Near(At(down, kW, 50, 20), 0x80000080, 0));  // half red, premultiplied
        }
    }
}

TEST(ImageDecode, PixelModeScalesTheImageToTheSizeAsked) {
    TempDir dir;
    const std::string path = dir.file("big.png");
    ASSERT_TRUE(WritePng(path, Picture(false), kW, kH));
    int w = 150, h = -100;
    std::vector<uint8_t> px(size_t(150) * 100 * 4);
    ASSERT_EQ(GetImageInfo(path.c_str(), 0, &w, &h, px.data(), 1), 0);
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(At(px, 150, 75, 20), 0xFF0000FFu);   // red top half
    EXPECT_EQ(At(px, 150, 50, 80), 0x0000FFFFu);   // blue
    EXPECT_EQ(At(px, 150, 140, 80), 0x00FF00FFu);  // green quarter, now from x = 112.5
    EXPECT_EQ(At(px, 150, 100, 80), 0x0000FFFFu);
    // Scaling up works the same way.
    w = 600;
    h = -400;
    std::vector<uint8_t> big(size_t(600) * 400 * 4);
    ASSERT_EQ(GetImageInfo(path.c_str(), 0, &w, &h, big.data(), 1), 0);
    EXPECT_EQ(At(big, 600, 10, 10), 0xFF0000FFu);
    EXPECT_EQ(At(big, 600, 590, 390), 0x00FF00FFu);
}

TEST(ImageDecode, PixelModeScalesToEverySizeWithoutLosingAnEvenColour) {
    // A small odd-sized picture of one half-transparent colour, scaled to every size up to
    // well beyond its own on both axes (49 x 11 to 33 x 17 among them): each call succeeds and
    // every pixel keeps the colour exactly.
    TempDir dir;
    const std::string path = dir.file("odd.png");
    std::vector<uint8_t> even(size_t(49) * 11 * 4);
    for (size_t i = 0; i < even.size(); i += 4) {
        even[i] = 255;
        even[i + 1] = 60;
        even[i + 2] = 0;
        even[i + 3] = 128;
    }
    ASSERT_TRUE(WritePng(path, even, 49, 11));
    int w = 0, h = 0;
    ASSERT_EQ(GetImageInfo(path.c_str(), 0, &w, &h, nullptr, 1), 0);
    std::vector<uint8_t> one(4);
    w = 1;
    h = -1;
    ASSERT_EQ(GetImageInfo(path.c_str(), 0, &w, &h, one.data(), 1), 0);
    const uint32_t colour = At(one, 1, 0, 0);  // premultiplied as the decoder gives it
    EXPECT_EQ(colour >> 24, colour & 0xFF);    // red as strong as alpha: about half
    for (int width = 1; width <= 100; width += (width < 60 ? 1 : 7)) {
        for (int height = 1; height <= 40; ++height) {
            std::vector<uint8_t> px(size_t(width) * height * 4);
            w = width;
            h = -height;
            ASSERT_EQ(GetImageInfo(path.c_str(), 0, &w, &h, px.data(), 1), 0) << width << " x " << height;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(At(px, width, x, y), colour) << width << " x " << height << " at " << x << ", " << y;
        }
    }
}

TEST(ImageDecode, BadFilesFailCleanlyAndLeaveTheSizeUntouched) {
    TempDir dir;
    const std::string good = dir.file("good.png");
    ASSERT_TRUE(WritePng(good, Picture(true), kW, kH));
    const std::vector<uint8_t> png = ReadBytes(good);
    const std::string goodJpeg = dir.file("good.jpg");
    ASSERT_TRUE(WriteJpeg(goodJpeg, Picture(false), kW, kH));
    const std::vector<uint8_t> jpeg = ReadBytes(goodJpeg);

    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    files.push_back({"empty.png", {}});
    files.push_back({"truncated.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)});
    files.push_back({"truncated.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 3)});
    files.push_back({"header-only.webp", {'R', 'I', 'F', 'F', 0x20, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'}});
    std::vector<uint8_t> garbage = png;
    for (size_t i = 40; i < garbage.size(); i += 7) garbage[i] ^= 0x5A;  // data damaged, CRCs wrong
    files.push_back({"corrupt.png", garbage});
    files.push_back({"text.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}});

    // A PNG that declares 100000 x 100000 pixels, with a correct header checksum.
    std::vector<uint8_t> huge = png;
    const uint32_t side = 100000;
    for (int k = 0; k < 2; ++k) {
        for (int b = 0; b < 4; ++b) huge[16 + 4 * k + b] = uint8_t(side >> (24 - 8 * b));
    }
    const uint32_t crc = uint32_t(crc32(0, &huge[12], 17));
    for (int b = 0; b < 4; ++b) huge[29 + b] = uint8_t(crc >> (24 - 8 * b));
    files.push_back({"huge.png", huge});
    // A JPEG whose frame header declares 40000 x 40000.
    std::vector<uint8_t> hugeJpeg = jpeg;
    for (size_t i = 2; i + 9 < hugeJpeg.size(); ++i) {
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {
            hugeJpeg[i + 5] = 0x9C;
            hugeJpeg[i + 6] = 0x40;  // height
            hugeJpeg[i + 7] = 0x9C;
            hugeJpeg[i + 8] = 0x40;  // width
            break;
        }
    }
    files.push_back({"huge.jpg", hugeJpeg});

    const std::string goodTiff = dir.file("good.tif");
    ASSERT_TRUE(WriteTiff(goodTiff, Picture(true), kW, kH));
    const std::vector<uint8_t> tiff = ReadBytes(goodTiff);
    files.push_back({"truncated.tif", std::vector<uint8_t>(tiff.begin(), tiff.begin() + tiff.size() / 2)});
    // A TIFF that declares 100000 x 100000 pixels.
    std::vector<uint8_t> hugeTiff = tiff;
    for (uint16_t tag : {256, 257}) {  // image width, image length
        const size_t e = TiffEntry(hugeTiff, tag);
        ASSERT_NE(e, 0u);
        SetLe(hugeTiff, e + 2, 2, 4);  // LONG
        SetLe(hugeTiff, e + 8, 4, 100000);
    }
    files.push_back({"huge.tif", hugeTiff});
    // A TIFF whose last strip runs past the end of the file.
    std::vector<uint8_t> shortStrip = tiff;
    const size_t counts = TiffEntry(shortStrip, 279);  // strip byte counts
    ASSERT_NE(counts, 0u);
    const int width = Le(shortStrip, counts + 2, 2) == 3 ? 2 : 4;
    const uint32_t strips = Le(shortStrip, counts + 4, 4);
    ASSERT_GT(strips * width, 4u);
    const size_t last = Le(shortStrip, counts + 8, 4) + (strips - 1) * width;
    SetLe(shortStrip, last, width, Le(shortStrip, last, width) + 20000);
    files.push_back({"short-strip.tif", shortStrip});

    std::vector<std::string> paths;
    for (const auto& file : files) {
        paths.push_back(dir.file(file.first));
        WriteBytes(paths.back(), file.second);
    }
    paths.push_back(dir.path().string());      // a directory
    paths.push_back(dir.file("missing.png"));  // nothing there
    fs::create_directory(dir.file("folder.png"));
    paths.push_back(dir.file("folder.png"));

    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        int w = -5, h = -6;
        EXPECT_EQ(ZPD_GetImageInfo(path.c_str(), false, &w, &h, nullptr, 1), -1);
        EXPECT_EQ(w, -5);
        EXPECT_EQ(h, -6);
        std::vector<uint8_t> px(size_t(kW) * kH * 4);
        w = kW;
        h = kH;
        EXPECT_EQ(ZPD_GetImageInfo(path.c_str(), false, &w, &h, px.data(), 1), -1);
    }

    // Pixel mode needs a size: either side 0 fails before anything is read.
    std::vector<uint8_t> px(16);
    for (auto size : {std::pair<int, int>{0, 2}, {2, 0}, {0, 0}}) {
        int w = size.first, h = size.second;
        EXPECT_EQ(ZPD_GetImageInfo(good.c_str(), false, &w, &h, px.data(), 1), -1);
    }
    EXPECT_EQ(ZPD_GetImageInfo(nullptr, false, nullptr, nullptr, nullptr, 1), -1);
}

TEST(ImageDecode, DamagedImagesNeverCrashTheDecoder) {
    TempDir dir;
    uint32_t seed = 12345;
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.file(std::string("small.") + f.extension);
        ASSERT_TRUE(f.write(path, Picture(f.alpha), kW, kH));
        const std::vector<uint8_t> original = ReadBytes(path);
        for (int round = 0; round < 150; ++round) {
            std::vector<uint8_t> bytes = original;
            // Keep the leading bytes so that the damage reaches the format's own decoder.
            const int hits = 1 + int(next() % 8);
            for (int k = 0; k < hits; ++k) bytes[16 + next() % (bytes.size() - 16)] = uint8_t(next());
            if (round % 5 == 0) bytes.resize(16 + next() % (bytes.size() - 16));
            DecodedImage image;
            if (DecodeImageMemory(bytes.data(), bytes.size(), image)) {
                ASSERT_GT(image.width, 0);
                ASSERT_GT(image.height, 0);
                ASSERT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height) * 4);
            }
        }
    }
}

namespace {

// A binary PNM of w x h pixels, grey (P5) or colour (P6), with the maximum value given; the
// samples count up from `first` (two bytes each, big-endian, above 255).
std::vector<uint8_t> Pnm(char kind, int w, int h, int maxValue, int first = 0) {
    const std::string header = std::string("P") + kind + "\n# made by the test\n" + std::to_string(w) + " " +
                               std::to_string(h) + "\n" + std::to_string(maxValue) + "\n";
    std::vector<uint8_t> b(header.begin(), header.end());
    const int samples = w * h * (kind == '6' ? 3 : 1);
    for (int i = 0; i < samples; ++i) {
        const int v = (first + i * 37) % (maxValue + 1);
        if (maxValue > 255) b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    }
    return b;
}

std::vector<uint8_t> Text(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// The whole bytes but the last n.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& b, size_t n) { return {b.begin(), b.end() - long(n)}; }

}  // namespace

// stb_image reads samples a file lacks as zeros, and a 16-bit PNM header alone made it read past
// its buffer: every format it reads is decoded only when the data holds every sample declared.
TEST(ImageDecode, StbFormatsAreRefusedWhenTheirDataEndsBeforeTheLastSample) {
    TempDir dir;
    const std::vector<uint8_t> picture = Picture(true);
    auto written = [&](bool (*write)(const std::string&, const std::vector<uint8_t>&, int, int)) {
        const std::string path = dir.file("written");
        EXPECT_TRUE(write(path, picture, kW, kH));
        return ReadBytes(path);
    };
    // A 1 x 1 GIF (a red pixel), and a raw 2 x 2 RGB PSD.
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0,  0,
                                      0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1, 0, ';'};
    std::vector<uint8_t> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 8, 0, 3};
    psd.insert(psd.end(), 14, 0);  // three empty sections, raw data
    for (int i = 0; i < 12; ++i) psd.push_back(uint8_t(20 * i));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int width, height;
        size_t cut;  // bytes at the end that hold samples (a GIF ends with its trailer)
    };
    const Case cases[] = {
        {"PNM grey", Pnm('5', 7, 3, 255), 7, 3, 1},
        {"PNM colour", Pnm('6', 7, 3, 255), 7, 3, 1},
        {"PNM 16-bit colour", Pnm('6', 7, 3, 2555), 7, 3, 1},
        {"PNM 16-bit grey", Pnm('5', 7, 3, 65535), 7, 3, 2},
        {"BMP", written(WriteBmp), kW, kH, 1},
        {"TGA run-length coded", written(pelorin_test::WriteTgaRle), kW, kH, 1},
        {"HDR run-length coded", written(pelorin_test::WriteHdr), kW, kH, 1},
        {"GIF", gif, 1, 1, 2},
        {"PSD", psd, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        ASSERT_TRUE(DecodeImageMemory(c.bytes.data(), c.bytes.size(), image));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        DecodedImage untouched;
        for (size_t cut : {c.cut, c.bytes.size() / 2}) {
            const std::vector<uint8_t> shorter = Cut(c.bytes, cut);
            EXPECT_FALSE(DecodeImageMemory(shorter.data(), shorter.size(), untouched)) << "without " << cut;
        }
        EXPECT_TRUE(untouched.pixels.empty());
    }

    // 16-bit samples come out as their high bytes, in their channels.
    const std::vector<uint8_t> deep = Pnm('6', 2, 1, 65535, 0x1234);
    DecodedImage image;
    ASSERT_TRUE(DecodeImageMemory(deep.data(), deep.size(), image));
    const size_t samples = deep.size() - 6 * 2;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(image.pixels[size_t(c)], deep[samples + 2 * size_t(c)]) << c;
    EXPECT_EQ(image.pixels[3], 255);

    // Headers that declare 8 x 2567 pixels and hold none, through the exported decoder.
    for (const char* text : {"P6\n8\n2567\n2555\n", "P6\n8\n2567\n255\n"}) {
        SCOPED_TRACE(text);
        const std::string path = dir.file("header.pnm");
        WriteBytes(path, Text(text));
        int w = -5, h = -6;
        EXPECT_EQ(ZPD_GetImageInfo(path.c_str(), false, &w, &h, nullptr, 1), -1);
        EXPECT_EQ(w, -5);
        std::vector<uint8_t> px(8 * 2567 * 4);
        w = 8;
        h = 2567;
        EXPECT_EQ(ZPD_GetImageInfo(path.c_str(), false, &w, &h, px.data(), 1), -1);
    }
}

TEST(ImageDecode, ImagesFromTheResourceFolder) {
    ResourceDirGuard guard;
    TempDir dir;
    KSSetResourceDirectory(dir.path().string().c_str());
    ASSERT_TRUE(WritePng(dir.file("swatch.png"), Picture(true), kW, kH));
    int w = 0, h = 0;
    EXPECT_EQ(ZPD_GetImageInfo("swatch.png", true, &w, &h, nullptr, 1), 0);
    EXPECT_EQ(w, kW);
    w = 0;
    EXPECT_EQ(ZPD_GetImageInfo("swatch", true, &w, &h, nullptr, 1), 0);  // type found
    EXPECT_EQ(w, kW);
    w = 0;
    EXPECT_EQ(ZPD_GetImageInfo("../swatch.png", true, &w, &h, nullptr, 1), -1);
    EXPECT_EQ(ZPD_GetImageInfo("nothing.png", true, &w, &h, nullptr, 1), -1);
    EXPECT_EQ(w, 0);
}

TEST(PlatformHelpers, ResourceLookupStaysInsideTheResourceFolder) {
    ResourceDirGuard guard;
    TempDir dir;
    SetResourceDirectory(dir.path().string().c_str());
    WriteBytes(dir.file("normal.vsh"), {'x'});
    WriteBytes(dir.file("archive.tar.gz"), {'x'});
    fs::create_directory(dir.file("folder.fsh"));
    fs::create_directory(dir.file("sub"));
    WriteBytes(dir.file("sub/inner.fsh"), {'x'});
    WriteBytes((dir.path().parent_path() / "outside.fsh").string(), {'x'});

    const fs::path root = fs::canonical(dir.path());
    EXPECT_EQ(fs::path(getFullPathForResource("normal.vsh")), root / "normal.vsh");
    EXPECT_EQ(fs::path(getFullPathForResource("normal", "vsh")), root / "normal.vsh");
    EXPECT_EQ(fs::path(getFullPathForResource("archive.tar.gz")), root / "archive.tar.gz");
    EXPECT_EQ(fs::path(getFullPathForResource("archive.tar", "gz")), root / "archive.tar.gz");

    const char* refused[] = {"normal", "missing.vsh",  "folder.fsh",      "sub/inner.fsh", "../outside.fsh",
                             "..",     "./normal.vsh", "/etc/passwd.txt", "normal.vsh/..", ""};
    for (const char* name : refused) EXPECT_EQ(getFullPathForResource(name), "") << name;
    EXPECT_EQ(getFullPathForResource("..", "fsh"), "");
    EXPECT_EQ(getFullPathForResource("sub", "/inner.fsh"), "");
    EXPECT_EQ(getFullPathForResource("normal", "../vsh"), "");
    EXPECT_EQ(getFullPathForResource(nullptr), "");
    fs::remove(dir.path().parent_path() / "outside.fsh");

    // The default is the folder beside the running executable.
    SetResourceDirectory(nullptr);
    EXPECT_EQ(fs::path(GetResourceDirectory()), fs::read_symlink("/proc/self/exe").parent_path() / "Resources");
}

TEST(PlatformHelpers, TextFilesMustBeRegularAndValidUtf8) {
    TempDir dir;
    const std::string text = "void main() { gl_FragColor = vec4(1.0); } // caf\xC3\xA9\n";
    WriteBytes(dir.file("ok.fsh"), std::vector<uint8_t>(text.begin(), text.end()));
    WriteBytes(dir.file("bad.fsh"), {'a', 0xFF, 'b'});
    EXPECT_EQ(getContentOfFile(dir.file("ok.fsh")), text);
    EXPECT_EQ(getContentOfFile(dir.file("bad.fsh")), "");
    EXPECT_EQ(getContentOfFile(dir.file("missing.fsh")), "");
    EXPECT_EQ(getContentOfFile(dir.path().string()), "");
    EXPECT_EQ(getContentOfFile(""), "");
}

TEST(PlatformHelpers, Utf8ToWideText) {
    struct Case {
        const char* utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"a\xC3\xA9", std::wstring{0x61, 0xE9}},
        {"", std::wstring()},
        {"\xE2\x82\xAC\xF0\x9F\x8E\xA8", std::wstring{0x20AC, wchar_t(0x1F3A8)}},
        {"\xF4\x8F\xBF\xBF", std::wstring{wchar_t(0x10FFFF)}},
        // Not UTF-8: the whole result is empty.
        {"ok\xC0\xAF", std::wstring()},        // overlong '/'
        {"\xE0\x80\x80", std::wstring()},      // overlong NUL
        {"\xED\xA0\x80", std::wstring()},      // surrogate
        {"\xF4\x90\x80\x80", std::wstring()},  // above U+10FFFF
        {"ab\xE2\x82", std::wstring()},        // truncated
        {"\x80", std::wstring()},              // lone continuation
        {"\xC3\x28", std::wstring()},          // bad continuation
    };
    for (const Case& c : cases) EXPECT_EQ(UTF8toWchar(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(UTF8toWchar(nullptr), std::wstring());
}

TEST(PlatformHelpers, CopyReplacesTheDestinationAndRemoveReportsSuccess) {
    TempDir dir;
    const std::string src = dir.file("src.txt"), dst = dir.file("dst.txt");
    WriteBytes(src, {'n', 'e', 'w'});
    WriteBytes(dst, {'o', 'l', 'd', '!', '!'});
    EXPECT_TRUE(CopyFile(src.c_str(), dst.c_str()));
    EXPECT_EQ(ReadBytes(dst), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_FALSE(CopyFile(dir.file("missing").c_str(), dir.file("other").c_str()));
    EXPECT_FALSE(fs::exists(dir.file("other")));

    EXPECT_TRUE(RemoveFile(dst.c_str()));
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_FALSE(RemoveFile(dst.c_str()));
    fs::create_directories(dir.file("tree/leaf"));
    EXPECT_TRUE(RemoveFile(dir.file("tree").c_str()));
    EXPECT_FALSE(fs::exists(dir.file("tree")));
}

TEST(PlatformHelpers, SleepLastsAtLeastTheTimeAsked) {
    const auto start = std::chrono::steady_clock::now();
    MySleep(0.02);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    MySleep(-1.0);  // returns at once
}
