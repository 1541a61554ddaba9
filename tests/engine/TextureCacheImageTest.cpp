// Textures of decoded image files: the cache loads and keeps PNG and JPEG files, an image the GL
// cannot hold is neither cached nor handed out, the asynchronous loader delivers a decoded file
// to its target, and an image without alpha becomes an RGB texture of its four-byte pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ImageFiles.h"
#include "RenderTestSupport.h"
#include "TempDir.h"
#include "platform/CCImage.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// The tests write small image files into a temporary folder and pass their paths to the
// process-wide CCTextureCache. They judge the outcome by the texture's properties, by what the
// cache holds afterwards and by pixels read back from a drawing. The expected counts start from
// zero, so they need a cache that is empty when a test begins. An asynchronous load only finishes
// while the test keeps running frames, so those tests loop until nothing is pending and then look
// at the Receiver, which records the callbacks.
class Receiver : public CCObject {
public:
    void loaded(CCObject* texture) {
        ++calls;
        // Kept without a retain, because the tests only compare the pointer and never use the
        // object through it.
        last = texture;
    }
    int calls = 0;
    CCObject* last = nullptr;
};

// An image whose decoder reports that it has no alpha.
class OpaqueImage : public CCImage {
public:
    // Clears the flag alone, after decoding. The pixel buffer stays as the decoder left it, so
    // flag and pixel size are tested independently.
    void dropAlpha() { m_bHasAlpha = false; }
};

class TextureCacheImageTest : public RenderTest {
protected:
    // A w x h file of one colour (0xRRGGBBAA), written by the writer.
    std::string solidFile(const std::string& name, int w, int h, uint32_t rgba,
                          bool (*writer)(const std::string&, const std::vector<uint8_t>&, int, int)) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < w * h; ++i) {
            // The casts keep the lowest eight bits of each shift: 0xFF000080 becomes the bytes FF,
            // 00, 00, 80.
            pixels.insert(pixels.end(), {static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                                         static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)});
        }
        std::string path = dir.file(name);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(writer(path, pixels, w, h));
        return path;
    }

    static unsigned int cachedCount() {
        // The count is read from the number after the first '=' in the description. A change to
        // that text breaks this helper: stoul throws when no digits follow.
        std::string text = CCTextureCache::sharedTextureCache()->description();
        return static_cast<unsigned int>(std::stoul(text.substr(text.find('=') + 1)));
    }

    pelorin_test::TempDir dir;
};

}  // namespace

TEST_F(TextureCacheImageTest, DecodedFilesAreLoadedOnceAndDrawTheirPixels) {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    std::string png = solidFile("red.png", 5, 3, 0xFF000080u, pelorin_test::WritePng);
    // JPEG stores no alpha, which is why this texture is expected not to be premultiplied, unlike
    // the PNG.
    std::string jpeg = solidFile("green.jpg", 4, 4, 0x00FF00FFu, pelorin_test::WriteJpeg);

    CCTexture2D* red = cache->addImage(png.c_str());
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->getPixelsWide(), 5u);
    EXPECT_EQ(red->getPixelsHigh(), 3u);
    EXPECT_EQ(red->getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    EXPECT_TRUE(red->hasPremultipliedAlpha());
    // The same pointer, not merely an equal texture, shows that the second call was answered from
    // the cache.
    EXPECT_EQ(cache->addImage(png.c_str()), red);
    EXPECT_EQ(cache->textureForKey(png.c_str()), red);

    CCTexture2D* green = cache->addImage(jpeg.c_str());
    ASSERT_NE(green, nullptr);
    EXPECT_FALSE(green->hasPremultipliedAlpha());
    EXPECT_EQ(cachedCount(), 2u);

    // ONE and ZERO replace the target with the texture's output, alpha included, so the pixels
    // read back are not mixed with the background.
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    // The two quads fill the left and right 32 columns, so x = 10 samples only the red texture and
    // x = 50 only the green one.
    red->drawInRect(CCRect(0, 0, 32, 64));
    green->drawInRect(CCRect(32, 0, 32, 64));
    EXPECT_PIXEL_NEAR(pixel(10, 10), 0x80000080u);  // premultiplied by the decoder
    EXPECT_PIXEL_NEAR(pixel(50, 10), 0x00FF00FFu);
}

TEST_F(TextureCacheImageTest, AnImageTooBigForTheGLIsNeitherCachedNorReturned) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The GL limit must lie below the decoder's own limit. Otherwise the file could be refused as
    // an image, and the test would no longer reach the texture's size check.
    ASSERT_LT(maxSize, CCImage::kMaxImageSide);
    // One pixel too wide but only one high keeps the file small: a limit of 16384 gives 16385
    // pixels, or 65540 bytes before packing.
    std::string wide = solidFile("wide.png", maxSize + 1, 1, 0xFFFFFFFFu, pelorin_test::WritePng);

    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    EXPECT_EQ(cache->addImage(wide.c_str()), nullptr);
    EXPECT_EQ(cache->textureForKey(wide.c_str()), nullptr);
    EXPECT_EQ(cachedCount(), 0u);

    Receiver* receiver = new Receiver();
    cache->addImageAsync(wide.c_str(), receiver, notificationSelector(Receiver::loaded));
    // Each pass runs a frame and then sleeps a millisecond to give the loader time. The bound of
    // 5000 passes stops a load that never finishes from hanging the test.
    for (int i = 0; i < 5000 && cache->pendingAsyncLoads() > 0; ++i) {
        frame(1.0 / 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(receiver->calls, 0);
    // One reference is the test's own from new, so a failed load must also give back what it held
    // on its target.
    EXPECT_EQ(receiver->retainCount(), 1u);
    EXPECT_EQ(cachedCount(), 0u);
    receiver->release();
}

TEST_F(TextureCacheImageTest, AnAsynchronousLoadDeliversTheCachedTexture) {
    std::string png = solidFile("blue.png", 6, 2, 0x0000FFFFu, pelorin_test::WritePng);
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    Receiver* receiver = new Receiver();
    cache->addImageAsync(png.c_str(), receiver, notificationSelector(Receiver::loaded));
    // One reference from new and one held for the pending load, which keeps the target alive until
    // the callback has run.
    EXPECT_EQ(receiver->retainCount(), 2u);
    for (int i = 0; i < 5000 && cache->pendingAsyncLoads() > 0; ++i) {
        frame(1.0 / 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(receiver->calls, 1);
    CCTexture2D* texture = cache->textureForKey(png.c_str());
    ASSERT_NE(texture, nullptr);
    // The callback receives the very object the cache holds, and the synchronous addImage below
    // finds that entry too.
    EXPECT_EQ(receiver->last, texture);
    EXPECT_EQ(texture->getPixelsWide(), 6u);
    EXPECT_EQ(receiver->retainCount(), 1u);
    EXPECT_EQ(cache->addImage(png.c_str()), texture);
    receiver->release();
}

TEST_F(TextureCacheImageTest, AnImageWithoutAlphaBecomesAnRGBTextureOfItsPixels) {
    // The channels all differ, so a read that is shifted by a byte gives a visibly different
    // colour.
    std::string png = solidFile("opaque.png", 3, 3, 0x2080C0FFu, pelorin_test::WritePngRgb);
    OpaqueImage* image = new OpaqueImage();
    ASSERT_TRUE(image->initWithImageFile(png.c_str()));
    image->dropAlpha();

    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_EQ(texture->getPixelFormat(), kCCTexture2DPixelFormat_RGB888);
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    // Each texel covers about 21 pixels, so the three samples hit three different texels on a
    // diagonal. Read as packed three-byte pixels, the first row would be 20 80 C0, FF 20 80, C0 FF
    // 20.
    texture->drawInRect(CCRect(0, 0, 64, 64));
    // every pixel keeps its own colour: the four-byte pixels are not read as packed three-byte ones
    EXPECT_PIXEL_NEAR(pixel(5, 5), 0x2080C0FFu);
    EXPECT_PIXEL_NEAR(pixel(32, 32), 0x2080C0FFu);
    EXPECT_PIXEL_NEAR(pixel(60, 60), 0x2080C0FFu);
    texture->release();
    image->release();
}

TEST_F(TextureCacheImageTest, ImagesMadeInMemoryKeepTheirNamesAndNamesOutsideTheResourcesLoadNothing) {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    const std::string png = solidFile("red.png", 2, 2, 0xFF0000FFu, pelorin_test::WritePng);
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageFile(png.c_str()));

    // names that are no resource file are keys of their own
    CCTexture2D* wheel = cache->addUIImage(image, "generated wheel");
    // One image under two names makes two textures, so the name alone is the key and removing one
    // leaves the other.
    CCTexture2D* swatch = cache->addUIImage(image, "generated swatch");
    ASSERT_NE(wheel, nullptr);
    EXPECT_NE(wheel, swatch);
    EXPECT_EQ(cache->addUIImage(image, "generated wheel"), wheel);
    EXPECT_EQ(cache->textureForKey("generated wheel"), wheel);
    cache->removeTextureForKey("generated wheel");
    EXPECT_EQ(cache->textureForKey("generated wheel"), nullptr);
    EXPECT_EQ(cache->textureForKey("generated swatch"), swatch);
    image->release();

    // a relative name is looked up in the resources only, never in the current folder
    const std::filesystem::path before = std::filesystem::current_path();
    // red.png was written into this folder above, so a lookup that tried the current folder would
    // find it.
    std::filesystem::current_path(dir.path());
    CCTexture2D* fromCurrentFolder = cache->addImage("red.png");
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked.
    std::filesystem::current_path(before);
    EXPECT_EQ(fromCurrentFolder, nullptr);
}
