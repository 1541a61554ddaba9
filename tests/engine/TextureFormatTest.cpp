// Texture objects and pixel formats: every format repacks a known colour into the bit pattern of
// its conversion rule and GL holds exactly that; intensity formats deliver intensity, not the
// unconverted RGBA bytes; sizes are kept as given with the content's texture coordinates.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CCConfiguration.h"
#include "RenderTestSupport.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTexturePixels.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// Known pixels are uploaded through initWithDecodedPixels or initWithData, and the result is
// checked as bytes read back from GL, as GL parameters or as drawn pixels. The default alpha pixel
// format is a process-wide setting that decides what decoded RGBA pixels are converted to, so a
// test sets it before the upload and TearDown restores it. DecodedImageFormat runs one test body
// over a table of formats with their expected bytes. The TexturePixels tests call the conversion
// functions directly on memory and need no fixture.
class TextureFormatTest : public RenderTest {
protected:
    void TearDown() override {
        // Done here rather than in the tests because a failed ASSERT leaves the test body early,
        // while TearDown still runs.
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        RenderTest::TearDown();
    }

    // The bytes GL holds for level 0, read in the texture's own format and type.
    static std::vector<unsigned char> glBytes(CCTexture2D* tex, size_t bytesPerPixel) {
        GLenum format = 0, type = 0;
        EXPECT_TRUE(ccPixelFormatGLFormat(tex->getPixelFormat(), &format, &type));
        // Sized for tightly packed rows, which holds only together with the pack alignment of 1
        // below.
        std::vector<unsigned char> out(tex->getPixelsWide() * tex->getPixelsHigh() * bytesPerPixel);
        ccGLBindTexture2D(tex->getName());
        // By default GL pads rows to 4 bytes. Two RGB888 pixels take 6 bytes, so the second row
        // would start at byte 8 and end at 14, past the 12 bytes of the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, type, out.data());
        return out;
    }

    // The unpack alignment is state of the GL context, not of a texture, so reading it right after
    // the upload shows the value the upload chose.
    static GLint unpackAlignmentAfter(CCTexture2DPixelFormat format, unsigned int w, unsigned int h) {
        // Four bytes a pixel is the largest size among the formats passed in, so the buffer is big
        // enough for each of them.
        std::vector<unsigned char> pixels(w * h * 4);
        CCTexture2D* tex = new CCTexture2D();
        tex->initWithData(pixels.data(), format, w, h, CCSize(float(w), float(h)));
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        tex->release();
        return alignment;
    }
};

// R=0xFF G=0x80 B=0x10 A=0xFF, 2 x 2 pixels.
const unsigned char kColour[4] = {0xFF, 0x80, 0x10, 0xFF};

// Builds the 2 x 2 image as 16 bytes. The alpha of kColour is left out and replaced by the
// argument, so a test can tell lost alpha from kept alpha.
std::vector<unsigned char> colourImage(unsigned char alpha = 0xFF) {
    std::vector<unsigned char> image;
    for (int i = 0; i < 4; ++i) {
        image.insert(image.end(), kColour, kColour + 3);
        image.push_back(alpha);
    }
    return image;
}

// The name becomes the suffix of the test's name. The length of the pixel also serves as the bytes
// per pixel when the texture is read back.
struct FormatCase {
    const char* name;
    CCTexture2DPixelFormat format;
    std::vector<unsigned char> pixel;  // one pixel as GL holds it (16-bit values in native order)
};

// Copies the value as it lies in memory instead of fixing a byte order, because GL's packed 16-bit
// types use the machine's own order. On a little-endian machine 0xFC02 gives 02, FC.
std::vector<unsigned char> le16(uint16_t v) {
    std::vector<unsigned char> b(2);
    std::memcpy(b.data(), &v, 2);
    return b;
}

class DecodedImageFormat : public TextureFormatTest, public ::testing::WithParamInterface<FormatCase> {};

}  // namespace

TEST_P(DecodedImageFormat, RepacksTheColourIntoTheFormatsBitPattern) {
    const FormatCase& c = GetParam();
    // Must come before the init call, which takes the target format from this setting.
    CCTexture2D::setDefaultAlphaPixelFormat(c.format);
    std::vector<unsigned char> image = colourImage();

    CCTexture2D* tex = new CCTexture2D();
    ASSERT_TRUE(tex->initWithDecodedPixels(image.data(), kCCPixelLayoutRGBA8888, 2, 2, 8, true));
    EXPECT_EQ(tex->getPixelFormat(), c.format);
    EXPECT_TRUE(tex->hasPremultipliedAlpha());

    std::vector<unsigned char> held = glBytes(tex, c.pixel.size());
    for (int i = 0; i < 4; ++i) {
        // For RGB888, pixel 2 is bytes 6 to 8 and begins the second row, so rows uploaded with the
        // wrong alignment show up here.
        std::vector<unsigned char> one(held.begin() + i * c.pixel.size(), held.begin() + (i + 1) * c.pixel.size());
        EXPECT_EQ(one, c.pixel) << "pixel " << i;
    }
    tex->release();
}

// The 16-bit values keep the top bits of each channel. RGB565: 0xFF >> 3 = 31, 0x80 >> 2 = 32 and
// 0x10 >> 3 = 2 give 0xF800 + 0x0400 + 0x02 = 0xFC02. RGBA4444 takes the high halves F, 8, 1, F.
// RGB5A1: 31, 16, 2 and one alpha bit give 0xF800 + 0x0400 + 0x04 + 1 = 0xFC05.
INSTANTIATE_TEST_SUITE_P(
    EveryUploadedFormat, DecodedImageFormat,
    ::testing::Values(FormatCase{"RGBA8888", kCCTexture2DPixelFormat_RGBA8888, {0xFF, 0x80, 0x10, 0xFF}},
                      FormatCase{"RGB888", kCCTexture2DPixelFormat_RGB888, {0xFF, 0x80, 0x10}},
                      FormatCase{"RGB565", kCCTexture2DPixelFormat_RGB565, le16(0xFC02)},
                      FormatCase{"A8", kCCTexture2DPixelFormat_A8, {0xFF}},
                      // intensity (0.299 R + 0.587 G + 0.114 B) = 153.705 -> 153
                      FormatCase{"I8", kCCTexture2DPixelFormat_I8, {153}},
                      FormatCase{"AI88", kCCTexture2DPixelFormat_AI88, {153, 0xFF}},
                      FormatCase{"RGBA4444", kCCTexture2DPixelFormat_RGBA4444, le16(0xF81F)},
                      FormatCase{"RGB5A1", kCCTexture2DPixelFormat_RGB5A1, le16(0xFC05)}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(TexturePixels, EachDecodedLayoutRepacksByTheSameRules) {
    // packed RGB without alpha counts as opaque; 5-6-5 expands by bit replication; alpha-only
    // pixels are white
    const unsigned char rgb[3] = {0xFF, 0x80, 0x10};
    std::vector<unsigned char> out;
    ASSERT_TRUE(ccRepackPixels(rgb, 1, kCCPixelLayoutRGB888, kCCTexture2DPixelFormat_RGB565, out));
    EXPECT_EQ(out, le16(0xFC02));
    ASSERT_TRUE(ccRepackPixels(rgb, 1, kCCPixelLayoutRGB888, kCCTexture2DPixelFormat_RGB5A1, out));
    // The vector still held two bytes from the call before, so a conversion replaces its contents
    // and does not append.
    EXPECT_EQ(out, le16(0xFC05));

    std::vector<unsigned char> v565 = le16(0xFC02);
    ASSERT_TRUE(ccRepackPixels(v565.data(), 1, kCCPixelLayoutRGB565, kCCTexture2DPixelFormat_RGBA8888, out));
    // Green is 32 in six bits and becomes (32 << 2) | (32 >> 4) = 0x82, not the 0x80 it once came
    // from. Blue is 2 in five bits: (2 << 3) | (2 >> 2) = 0x10.
    EXPECT_EQ(out, (std::vector<unsigned char>{0xFF, 0x82, 0x10, 0xFF}));

    const unsigned char a8 = 0x7F;
    ASSERT_TRUE(ccRepackPixels(&a8, 1, kCCPixelLayoutA8, kCCTexture2DPixelFormat_AI88, out));
    // Intensity comes first, then alpha.
    EXPECT_EQ(out, (std::vector<unsigned char>{0xFF, 0x7F}));

    // a layout in its own format, and the compressed formats, are handed on unchanged
    EXPECT_FALSE(ccRepackPixels(rgb, 1, kCCPixelLayoutRGB888, kCCTexture2DPixelFormat_RGB888, out));
    // False means that nothing was converted and the caller goes on with its own pixels. The
    // vector is emptied as well, although it held the AI88 result before.
    EXPECT_FALSE(ccRepackPixels(v565.data(), 1, kCCPixelLayoutRGB565, kCCTexture2DPixelFormat_RGB565, out));
    EXPECT_FALSE(ccRepackPixels(rgb, 1, kCCPixelLayoutRGB888, kCCTexture2DPixelFormat_PVRTC4, out));
    EXPECT_TRUE(out.empty());
}

TEST(TexturePixels, FormatTableNamesAndSizes) {
    // The table counts 32 bits for RGB888, while GL holds three bytes a pixel in the readback
    // test, so this number does not give the length of a packed row.
    EXPECT_EQ(ccPixelFormatBitsPerPixel(kCCTexture2DPixelFormat_RGB888), 32u);
    EXPECT_EQ(ccPixelFormatBitsPerPixel(kCCTexture2DPixelFormat_PVRTC2), 2u);
    // A value without an entry yields all bits set here and a null name below, so a caller has to
    // check before computing or printing with them.
    EXPECT_EQ(ccPixelFormatBitsPerPixel(static_cast<CCTexture2DPixelFormat>(10)), 0xFFFFFFFFu);
    EXPECT_STREQ(ccPixelFormatName(kCCTexture2DPixelFormat_RGB5A1), "RGB5A1");
    EXPECT_EQ(ccPixelFormatName(static_cast<CCTexture2DPixelFormat>(10)), nullptr);
}

TEST_F(TextureFormatTest, IntensityTexturesDrawTheirIntensityAndAlpha) {
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    // Half alpha separates the two formats: I8 has no room for it and AI88 must keep it.
    std::vector<unsigned char> image = colourImage(0x80);

    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_I8);
    CCTexture2D* intensity = new CCTexture2D();
    ASSERT_TRUE(intensity->initWithDecodedPixels(image.data(), kCCPixelLayoutRGBA8888, 2, 2, 8, false));
    intensity->drawInRect(CCRect(0, 0, 32, 64));

    // Changing the setting affects later uploads only; the I8 texture made above keeps its format.
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_AI88);
    CCTexture2D* withAlpha = new CCTexture2D();
    ASSERT_TRUE(withAlpha->initWithDecodedPixels(image.data(), kCCPixelLayoutRGBA8888, 2, 2, 8, false));
    withAlpha->drawInRect(CCRect(32, 0, 32, 64));

    // every pixel of the image has the same colour, so every drawn pixel must too
    for (int y : {2, 61}) {
        // 0x99 is the intensity 153, and I8 draws as opaque despite the source alpha of 0x80. The
        // samples lie near the edges of each quad, since the raw bytes FF 80 10 80 taken as four
        // intensities would differ from one side to the other.
        EXPECT_PIXEL_NEAR(pixel(2, y), 0x999999FFu);
        EXPECT_PIXEL_NEAR(pixel(29, y), 0x999999FFu);
        EXPECT_PIXEL_NEAR(pixel(34, y), 0x99999980u);
        EXPECT_PIXEL_NEAR(pixel(61, y), 0x99999980u);
    }
    intensity->release();
    withAlpha->release();
}

TEST_F(TextureFormatTest, RowAlignmentFollowsFormatAndPowerOfTwoSizes) {
    EXPECT_EQ(unpackAlignmentAfter(kCCTexture2DPixelFormat_RGBA8888, 100, 60), 4);
    // The row is 200 bytes, a multiple of 4, yet the alignment is 1: sides that are not powers of
    // two are enough to rule out 4 for this format.
    EXPECT_EQ(unpackAlignmentAfter(kCCTexture2DPixelFormat_RGB565, 100, 60), 1);
    EXPECT_EQ(unpackAlignmentAfter(kCCTexture2DPixelFormat_RGB565, 128, 64), 4);
    EXPECT_EQ(unpackAlignmentAfter(kCCTexture2DPixelFormat_RGB888, 3, 5), 1);
    // power-of-two sides whose packed rows are not a whole number of 4 bytes
    EXPECT_EQ(unpackAlignmentAfter(kCCTexture2DPixelFormat_A8, 2, 2), 1);
    // A row is 2 * 3 = 6 bytes. With an alignment of 4, GL would step 8 bytes and read the second
    // row from the wrong place. In the next case a row is 12 bytes, so 4 is right.
    EXPECT_EQ(unpackAlignmentAfter(kCCTexture2DPixelFormat_RGB888, 2, 4), 1);
    EXPECT_EQ(unpackAlignmentAfter(kCCTexture2DPixelFormat_RGB888, 4, 4), 4);
}

TEST_F(TextureFormatTest, ContentInsideALargerBufferReachesItsShareOfTheCoordinates) {
    std::vector<unsigned char> pixels(64 * 32 * 4);
    CCTexture2D* tex = new CCTexture2D();
    ASSERT_TRUE(tex->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 64, 32, CCSize(50, 30)));
    // Content divided by buffer size: 50 / 64 = 0.78125 and 30 / 32 = 0.9375.
    EXPECT_FLOAT_EQ(tex->getMaxS(), 0.78125f);
    EXPECT_FLOAT_EQ(tex->getMaxT(), 0.9375f);
    EXPECT_EQ(tex->getPixelsWide(), 64u);
    EXPECT_EQ(tex->getContentSize().width, 50.0f);
    EXPECT_FALSE(tex->hasPremultipliedAlpha());
    // initWithData gives the texture a program, so it can be drawn without further setup.
    EXPECT_NE(tex->getShaderProgram(), nullptr);
    tex->release();
}

TEST_F(TextureFormatTest, DecodedImagesKeepTheirSizeWithoutRoundingToPowersOfTwo) {
    std::vector<unsigned char> pixels(100 * 60 * 4, 0xFF);
    CCTexture2D* tex = new CCTexture2D();
    ASSERT_TRUE(tex->initWithDecodedPixels(pixels.data(), kCCPixelLayoutRGBA8888, 100, 60, 8, true));
    EXPECT_EQ(tex->getPixelsWide(), 100u);
    EXPECT_EQ(tex->getPixelsHigh(), 60u);
    EXPECT_FLOAT_EQ(tex->getMaxS(), 1.0f);
    EXPECT_FLOAT_EQ(tex->getMaxT(), 1.0f);
    GLint w = 0;
    ccGLBindTexture2D(tex->getName());
    // Asks GL itself, since the texture's own fields could say 100 while the storage had been
    // rounded up to 128.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 100);
    tex->release();
}

TEST_F(TextureFormatTest, AnImageBeyondTheMaximumSizeMakesNoTexture) {
    unsigned int tooWide = static_cast<unsigned int>(CCConfiguration::sharedConfiguration()->getMaxTextureSize()) + 1;
    // Room for a single pixel, so an upload that read the claimed width would run past this array.
    unsigned char pixel[4] = {0, 0, 0, 0};
    CCTexture2D* tex = new CCTexture2D();
    // the size is refused before any pixel is read
    EXPECT_FALSE(tex->initWithDecodedPixels(pixel, kCCPixelLayoutRGBA8888, tooWide, 1, 8, true));
    // Name 0 means that no GL texture was made. The object can still be initialised again and
    // released.
    EXPECT_EQ(tex->getName(), 0u);
    // A side of zero is refused too.
    EXPECT_FALSE(tex->initWithDecodedPixels(pixel, kCCPixelLayoutRGBA8888, 0, 1, 8, true));
    tex->release();
}

TEST_F(TextureFormatTest, ParametersFollowTheMipmapState) {
    CCTexture2D* tex = solidTexture(8, 8, 0xFF0000FF);
    // Binds on each call because glGetTexParameteriv reads whichever texture is bound at that
    // moment.
    auto minFilter = [tex]() {
        GLint value = 0;
        ccGLBindTexture2D(tex->getName());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        return value;
    };
    tex->setAntiAliasTexParameters();
    EXPECT_EQ(minFilter(), GL_LINEAR);
    tex->generateMipmap();
    EXPECT_TRUE(tex->hasMipmaps());
    tex->setAliasTexParameters();
    // The setters choose the filter from the mipmap state at the time of the call. The anti-alias
    // setter therefore gave GL_LINEAR before generateMipmap and gives GL_LINEAR_MIPMAP_NEAREST
    // after it.
    EXPECT_EQ(minFilter(), GL_NEAREST_MIPMAP_NEAREST);
    tex->setAntiAliasTexParameters();
    EXPECT_EQ(minFilter(), GL_LINEAR_MIPMAP_NEAREST);
}

TEST_F(TextureFormatTest, DrawAtPointPutsTheFirstImageRowAtTheTop) {
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    // top row red, bottom row blue
    CCTexture2D* tex = texture(2, 2, [](unsigned int, unsigned int y) { return y == 0 ? 0xFF0000FFu : 0x0000FFFFu; });
    tex->drawInRect(CCRect(0, 0, 64, 64));
    // Screen y counts from the bottom, so y = 60 lies in the upper half, where the first image row
    // belongs.
    EXPECT_EQ(pixel(10, 60), 0xFF0000FFu);
    EXPECT_EQ(pixel(10, 3), 0x0000FFFFu);

    // Removes the full-size drawing; otherwise the check for an untouched pixel at x = 12 would
    // find old colour.
    clear();
    // Drawn at its own size with the point as the lower left corner: columns 10 and 11, rows 20
    // and 21.
    tex->drawAtPoint(CCPoint(10, 20));
    EXPECT_EQ(pixel(10, 21), 0xFF0000FFu);
    EXPECT_EQ(pixel(11, 20), 0x0000FFFFu);
    EXPECT_EQ(pixel(12, 20), 0u);
}
