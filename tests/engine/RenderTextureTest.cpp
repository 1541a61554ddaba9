// Render textures on the GL fixture: what they keep of what was drawn between begin and end, the
// framebuffer they give back, clear values left as found, depth and stencil attachments, drawing
// their children by themselves, reading back and saving PNG and JPEG files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EnvSetting.h"
#include "RenderTestSupport.h"
#include "TempDir.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "media/ImageDecoder.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// Draws into render textures and checks the result by visiting them and reading the target,
// through newCCImage(), or by decoding files written with saveToFile(). painted() makes the
// picture several tests share; its begin and end must pair up, since end() gives back the
// framebuffer that begin replaced. decode() and at() read saved files, whose rows start at the
// top, while pixel() counts from the bottom: the red band is at y = 60 on the target and at y = 2
// in a file.
class RenderTextureTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Source colours replace what is there instead of mixing with it, so drawn pixels, alpha
        // included, can be compared exactly.
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    }

    // Asks GL itself, so the answer does not depend on what the engine believes is bound.
    static GLint boundFramebuffer() {
        GLint fbo = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        return fbo;
    }

    // A render texture over the whole target with a red band at the top and a green square at
    // the bottom left.
    CCRenderTexture* painted() {
        CCRenderTexture* rt = CCRenderTexture::create(kWidth, kHeight);
        rt->beginWithClear(0, 0, 0, 0);
        // Drawing coordinates run upwards, so y from 48 to 64 is the top 16 rows.
        ccDrawSolidRect(CCPoint(0, 48), CCPoint(64, 64), ccc4f(1, 0, 0, 1));
        ccDrawSolidRect(CCPoint(0, 0), CCPoint(16, 16), ccc4f(0, 1, 0, 1));
        rt->end();
        return rt;
    }

    static media::DecodedImage decode(const std::string& path) {
        media::DecodedImage image;
        media::ImageLimits limits = {4096, 1 << 24, 1 << 24};
        EXPECT_TRUE(media::DecodeImageFile(path, limits, media::AlphaMode::Straight, image)) << path;
        return image;
    }

    static uint32_t at(const media::DecodedImage& image, int x, int y) {
        const unsigned char* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        // The first byte is widened before its shift because 255 << 24 does not fit in an int.
        return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }

    pelorin_test::TempDir dir;
};

}  // namespace

TEST_F(RenderTextureTest, IsATextureOfItsSizeShownByAFlippedSprite) {
    CCRenderTexture* rt = CCRenderTexture::create(100, 50);
    ASSERT_NE(rt, nullptr);
    CCTexture2D* texture = rt->getSprite()->getTexture();
    EXPECT_EQ(texture->getPixelsWide(), 100u);
    EXPECT_EQ(texture->getPixelsHigh(), 50u);
    EXPECT_EQ(texture->getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    EXPECT_TRUE(rt->getSprite()->getContentSize().equals(CCSize(100, 50)));
    // GL keeps the bottom row of a drawn texture first, while a sprite shows the first row at the
    // top; the negative scale turns the picture upright.
    EXPECT_FLOAT_EQ(rt->getSprite()->getScaleY(), -1.0f);
    EXPECT_EQ(rt->getSprite()->getParent(), rt);
    EXPECT_FALSE(rt->isAutoDraw());
    // Creating a render texture has to bind its own framebuffer for a while, and must put back the
    // one it found.
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(target->framebuffer()));

    // A zero or negative size gives null instead of an object.
    EXPECT_EQ(CCRenderTexture::create(0, 10), nullptr);
    EXPECT_EQ(CCRenderTexture::create(-5, 10), nullptr);
}

TEST_F(RenderTextureTest, KeepsWhatWasDrawnAndGivesBackTheFramebufferItFound) {
    GLint window = boundFramebuffer();
    // The target has a framebuffer of its own. If it were 0, an end() that simply bound 0 would
    // pass the check below.
    ASSERT_NE(window, 0);
    CCRenderTexture* rt = CCRenderTexture::create(kWidth, kHeight);
    rt->begin();
    EXPECT_NE(boundFramebuffer(), window);
    rt->end();
    EXPECT_EQ(boundFramebuffer(), window);

    rt = painted();
    EXPECT_EQ(pixel(5, 60), 0u);  // nothing reached the window
    // Centred here, the 64 x 64 texture covers the target exactly, so a point has the same
    // coordinates in both.
    rt->setPosition(CCPoint(32, 32));
    rt->visit();
    EXPECT_EQ(pixel(5, 60), 0xFF0000FFu);
    EXPECT_EQ(pixel(5, 5), 0x00FF00FFu);
    EXPECT_EQ(pixel(40, 30), 0u);

    CCImage* image = rt->newCCImage(true);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 64);
    const unsigned char* top = image->getData();  // first row: the top as shown
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[1], 0);
    // Start of the last row: 63 * 64 * 4 bytes in. It is the bottom as shown, where the green
    // square lies.
    const unsigned char* bottom = image->getData() + (kHeight - 1) * kWidth * 4;
    EXPECT_EQ(bottom[1], 255);
    // The image comes with a reference owned by the caller.
    image->release();
}

TEST_F(RenderTextureTest, ClearingLeavesTheGLClearValuesAsFound) {
    CCRenderTexture* rt = CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_RGBA8888, GL_DEPTH24_STENCIL8);
    // All three values differ from those given to beginWithClear(), so one left changed by it
    // shows up below.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearDepth(0.5);
    glClearStencil(3);
    rt->beginWithClear(1, 0, 0, 1, 0.25f, 7);
    rt->end();
    GLfloat colour[4];
    GLfloat depth;
    GLint stencil;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_FLOAT_EQ(depth, 0.5f);
    EXPECT_EQ(stencil, 3);

    CCImage* image = rt->newCCImage(false);
    EXPECT_EQ(image->getData()[0], 255);  // the texture took the clear colour
    image->release();
    // The clear colour belongs to the context, so the transparent one the fixture uses is put
    // back.
    glClearColor(0, 0, 0, 0);
}

TEST_F(RenderTextureTest, ADepthStencilFormatAttachesItsBuffers) {
    struct Case {
        GLuint format;
        GLint depth;
        GLint stencil;
    };
    // The packed format fills both attachments, the depth format only one, and 0 none.
    const Case cases[] = {{GL_DEPTH24_STENCIL8, GL_RENDERBUFFER, GL_RENDERBUFFER},
                          {GL_DEPTH_COMPONENT24, GL_RENDERBUFFER, GL_NONE},
                          {0, GL_NONE, GL_NONE}};
    for (const Case& c : cases) {
        CCRenderTexture* rt = CCRenderTexture::create(8, 8, kCCTexture2DPixelFormat_RGBA8888, c.format);
        rt->begin();
        // -1 is no attachment type, so a query that wrote nothing cannot pass for GL_NONE. The
        // queries concern the bound framebuffer and so must come between begin and end.
        GLint depth = -1, stencil = -1;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depth);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencil);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        rt->end();
        EXPECT_EQ(depth, c.depth) << std::hex << c.format;
        EXPECT_EQ(stencil, c.stencil) << std::hex << c.format;
    }
}

TEST_F(RenderTextureTest, AutoDrawRedrawsTheChildrenIntoTheTextureOnly) {
    CCRenderTexture* rt = CCRenderTexture::create(kWidth, kHeight);
    rt->setPosition(CCPoint(32, 32));
    CCSprite* blue = CCSprite::createWithTexture(solidTexture(8, 8, 0x0000FFFFu));
    blue->setPosition(CCPoint(10, 10));
    rt->addChild(blue);
    rt->setAutoDraw(true);
    rt->setClearFlags(GL_COLOR_BUFFER_BIT);
    rt->setClearColor(ccc4f(0, 0, 0, 0));

    rt->visit();  // shows last frame's texture (empty), then draws the child into it
    EXPECT_EQ(pixel(10, 10), 0u);
    // The target is wiped between visits, so each check sees only what the latest visit showed.
    clear();
    blue->setPosition(CCPoint(50, 50));
    rt->visit();  // shows the blue square where it was; the clear dropped the old one
    EXPECT_EQ(pixel(10, 10), 0x0000FFFFu);
    clear();
    // The texture runs one visit behind: the square moved to (50, 50) before the second visit
    // appears only in this third one.
    rt->visit();
    EXPECT_EQ(pixel(10, 10), 0u);
    EXPECT_EQ(pixel(50, 50), 0x0000FFFFu);
}

TEST_F(RenderTextureTest, SavesPNGAndJPEGFilesOfWhatItShows) {
    CCRenderTexture* rt = painted();
    std::string png = dir.file("shot.png");
    ASSERT_TRUE(rt->saveToFile(png.c_str()));
    media::DecodedImage saved = decode(png);
    ASSERT_EQ(saved.width, 64);
    EXPECT_EQ(at(saved, 5, 2), 0xFF0000FFu);   // top band first
    EXPECT_EQ(at(saved, 5, 60), 0x00FF00FFu);  // green at the bottom left
    EXPECT_EQ(at(saved, 40, 30), 0u);          // transparent stays transparent

    // A relative name is saved under the writable path, which this variable moves into the test's
    // folder. The purge comes after it because an existing instance could have settled on the
    // earlier path.
    pelorin_test::EnvSetting cache("XDG_CACHE_HOME", dir.path().c_str());
    CCFileUtils::purgeFileUtils();
    ASSERT_TRUE(rt->saveToFile("shot.jpg", kCCImageFormatJPEG));
    media::DecodedImage jpeg = decode(CCFileUtils::sharedFileUtils()->getWritablePath() + "shot.jpg");
    // JPEG is lossy, so each channel may be off by 12. The format has no alpha, and decoded pixels
    // come back opaque.
    EXPECT_TRUE(RenderTest::near(at(jpeg, 5, 2), 0xFF0000FFu, 12));
    EXPECT_TRUE(RenderTest::near(at(jpeg, 40, 30), 0x000000FFu, 12));  // no alpha: black

    // An ending that is no supported format and a folder that does not exist both give false, and
    // the first leaves no file behind.
    EXPECT_FALSE(rt->saveToFile(dir.file("shot.bmp").c_str()));
    EXPECT_FALSE(rt->saveToFile(dir.file("missing/folder/shot.png").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("shot.bmp")));
}

TEST_F(RenderTextureTest, SavedPNGsHoldStraightColours) {
    CCRenderTexture* rt = CCRenderTexture::create(8, 8);
    rt->beginWithClear(0.5f, 0.25f, 0, 0.5f);  // premultiplied: full red, half green at half alpha
    rt->end();
    std::string png = dir.file("half.png");
    ASSERT_TRUE(rt->saveToFile(png.c_str()));
    // Saving divides colour by alpha: 0.5 / 0.5 gives full red (FF) and 0.25 / 0.5 half green
    // (80). The tolerance covers rounding to 8 bits.
    EXPECT_TRUE(RenderTest::near(at(decode(png), 3, 3), 0xFF800080u, 2));
}
