// Textures and render targets: clearing, reading back (bottom row first), drawing plain and
// target sources into targets and into the host's view, tiling, flipping y, and the GL state
// (framebuffer binding, viewport, blending) left as found after every call.
#include "kestrum/kestrum_gl/CTexture2d.h"
#include "kestrum/kestrum_gl/DisplayTexture.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"

#include "DisplayFixture.h"

#include <cstdlib>
#include <functional>
#include <string>

using pelorin_test::DisplayTest;

namespace {

// Reads one pixel, y counted from the bottom row, and packs it as 0xRRGGBBAA. The casts come
// before the shifts because a byte would otherwise be promoted to a signed int, which 255 << 24
// does not fit.
uint32_t Pixel(CDisplayTexture& target, int x, int y) {
    unsigned char px[4] = {};
    ZP_RECT r = {x, y, 1, 1};
    target.GetPixelData(px, &r);
    return uint32_t(px[0]) << 24 | uint32_t(px[1]) << 16 | uint32_t(px[2]) << 8 | px[3];
}

// Channel-wise comparison with a tolerance of one step.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected) {
    // The channels are compared one at a time, since a difference of one in red is a huge
    // difference in the packed number. 0x7F against 0x80 passes, 0x7E against 0x80 fails.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 1)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " != 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// The byte order is that of Solid() and Pixel(), so these constants can be used both to fill an
// image and to check a result.
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kClear = 0x00000000;

// A 16 x 16 image in four bands of four rows: upload rows 0-3 (the bottom in GL terms) red,
// then green, blue and white at the top.
std::vector<unsigned char> Bands() {
    std::vector<unsigned char> px;
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
    // Dividing the row by 4 picks the band: rows 0 to 3 give 0, rows 12 to 15 give 3. The shifts
    // 24, 16, 8 and 0 append red, green, blue and alpha in that order.
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col)
            for (int shift = 24; shift >= 0; shift -= 8) px.push_back((unsigned char)(colours[row / 4] >> shift));
    return px;
}

class DisplayTextureTest : public DisplayTest {};

TEST_F(DisplayTextureTest, SizesAreExactlyTheRequestedOnes) {
    // Odd sizes that are no powers of two show that neither the size nor the valid size is rounded
    // up.
    CTexture2D odd(3, 5);
    EXPECT_EQ(odd.GetWidth(), 3);
    EXPECT_EQ(odd.GetHeight(), 5);
    EXPECT_EQ(odd.GetValidWidth(), 3);
    EXPECT_EQ(odd.GetValidHeight(), 5);
    CDisplayTexture target(37, 21);
    EXPECT_EQ(target.GetValidWidth(), 37);
    EXPECT_EQ(target.GetHeight(), 21);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    std::vector<unsigned char> big = Solid(4, 6, kRed);
    EXPECT_EQ(odd.UpdateData(big.data(), 4, 6), -1);  // larger than the texture: refused
    // The size passed in is what counts, not the length of the buffer: 3 x 5 pixels fit the
    // texture exactly.
    EXPECT_EQ(odd.UpdateData(big.data(), 3, 5), 0);
}

TEST_F(DisplayTextureTest, ATextureTheGLCannotHoldIsNotMadeAtAll) {
    // The limit is asked of the running GL, so the test holds for any driver. Each dimension is
    // then taken one step past it in turn.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    for (const auto& size : {std::make_pair(largest + 1, 1), std::make_pair(1, largest + 1)}) {
        CTexture2D texture(size.first, size.second);
        EXPECT_FALSE(texture.IsValid());
        EXPECT_EQ(texture.GetWidth(), 0);
        EXPECT_EQ(texture.GetHeight(), 0);
        unsigned char px[4] = {};
        EXPECT_EQ(texture.UpdateData(px, 1, 1), -1);
        // An oversized request passed on to GL would leave GL_INVALID_VALUE behind, which a later
        // and unrelated check would pick up.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // The limit itself is still allowed.
    EXPECT_TRUE(CTexture2D(largest, 1).IsValid());
}

TEST_F(DisplayTextureTest, ClearWholeAndRoundedRectangle) {
    CDisplayTexture target(120, 100);
    EXPECT_EQ(target.ClearFBO(255, 0, 0, 255, nullptr), 0);
    std::vector<unsigned char> all(120 * 100 * 4);
    target.GetPixelData(all.data(), nullptr);
    for (size_t i = 0; i < all.size(); i += 4)
        ASSERT_EQ(all[i] << 24 | all[i + 1] << 16 | all[i + 2] << 8 | all[i + 3], int(kRed)) << i / 4;

    // (10.4, 20.6, 5.5, 2.4) counted from the top of a 100-pixel target is the box (10, 77, 6, 2).
    QV_RECT rect = QVRectMake(10.4f, 20.6f, 5.5f, 2.4f);
    // The rectangle is brought to whole pixels: 10.4 becomes 10, 20.6 becomes 21, and 5.5 x 2.4
    // becomes 6 x 2. Counted from the bottom, its lowest row is then 100 - 21 - 2 = 77.
    target.ClearFBO(0, 0, 255, 255, &rect);
    // The scan takes in a border of one pixel on every side of the box, so an edge that is off by
    // one shows.
    for (int y = 76; y <= 79; ++y)
        for (int x = 9; x <= 16; ++x) {
            const bool inside = x >= 10 && x < 16 && y >= 77 && y < 79;
            EXPECT_EQ(Pixel(target, x, y), inside ? kBlue : kRed) << x << "," << y;
        }
    // A scissor test left enabled would clip every later draw and clear to this small box.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(DisplayTextureTest, ReadBackStartsWithTheBottomRow) {
    CDisplayTexture target(8, 4);
    target.ClearFBO(0, 0, 0, 0, nullptr);
    QV_RECT bottomLeft = QVRectMake(0, 3, 1, 1);  // from the top: the last row
    target.ClearFBO(10, 20, 30, 40, &bottomLeft);
    unsigned char one[4] = {};
    ZP_RECT r = {0, 0, 1, 1};
    target.GetPixelData(one, &r);
    EXPECT_EQ(one[0], 10);
    EXPECT_EQ(one[3], 40);
    std::vector<unsigned char> all(8 * 4 * 4);
    target.GetPixelData(all.data(), nullptr);
    EXPECT_EQ(all[0], 10);
    EXPECT_EQ(all[1], 20);
    // A row takes 8 * 4 = 32 bytes, so the fourth row starts at byte 96 and its first alpha value
    // is byte 99.
    EXPECT_EQ(all[4 * 8 * 3 + 3], 0);  // the top row comes last, and its first pixel is clear
    ZP_RECT negative = {0, 0, -1, 1};
    EXPECT_EQ(target.GetPixelData(one, &negative), -1);
}

TEST_F(DisplayTextureTest, PlainTextureReplacesOrBlendsPremultiplied) {
    CDisplayTexture target(32, 32);
    std::vector<unsigned char> clear = Solid(8, 8, kClear);
    CTexture2D transparent(clear.data(), 8, 8);
    std::vector<unsigned char> half = Solid(8, 8, 0x00008080);  // blue at half coverage, premultiplied
    CTexture2D halfBlue(half.data(), 8, 8);

    target.ClearFBO(255, 0, 0, 255, nullptr);
    // With premultiplied blending the result is source + target * (1 - source alpha). A source of
    // all zeros therefore leaves the red as it was.
    target.UpdateTextureToFBOInRect(&transparent, 0, 0, 32, 32, 1, 1, true);
    EXPECT_EQ(Pixel(target, 16, 16), kRed);

    // Only columns 0 to 15 are drawn, so the pixel at x 24 shows that the rest of the target is
    // kept.
    target.UpdateTextureToFBOInRect(&transparent, 0, 0, 16, 32, 1, 1, false);
    EXPECT_EQ(Pixel(target, 4, 16), kClear);  // replaced, transparency included
    EXPECT_EQ(Pixel(target, 24, 16), kRed);

    target.ClearFBO(255, 0, 0, 255, nullptr);
    target.UpdateTextureToFBOInRect(&halfBlue, 0, 0, 32, 32, 1, 1, true);
    // Red keeps 255 - 128 = 127 (0x7F), blue is the source's 128 (0x80) added as it stands, and
    // alpha is 128 + 127 = 255.
    EXPECT_TRUE(Near(Pixel(target, 16, 16), 0x7F0080FF));
}

TEST_F(DisplayTextureTest, RectanglesCountFromTheTopAndFlip) {
    CDisplayTexture tall(200, 600);
    tall.ClearFBO(0, 0, 0, 0, nullptr);
    std::vector<unsigned char> green = Solid(4, 4, kGreen);
    CTexture2D source(green.data(), 4, 4);
    // The rectangle's lowest GL row is 600 - 20 - 50 = 530. The pixels read below lie on both
    // sides of each edge.
    tall.UpdateTextureToFBOInRect(&source, 10, 20, 100, 50, 1, 1, false);
    // GL rows 530 to 579 and columns 10 to 109.
    EXPECT_EQ(Pixel(tall, 50, 529), kClear);
    EXPECT_EQ(Pixel(tall, 50, 530), kGreen);
    EXPECT_EQ(Pixel(tall, 50, 579), kGreen);
    EXPECT_EQ(Pixel(tall, 50, 580), kClear);
    EXPECT_EQ(Pixel(tall, 9, 550), kClear);
    EXPECT_EQ(Pixel(tall, 10, 550), kGreen);
    EXPECT_EQ(Pixel(tall, 109, 550), kGreen);
    EXPECT_EQ(Pixel(tall, 110, 550), kClear);
}

TEST_F(DisplayTextureTest, CountsAboveOneRepeatTheSource) {
    // Left half green, right half blue.
    std::vector<unsigned char> px = Solid(8, 8, kGreen);
    for (int row = 0; row < 8; ++row)
        for (int col = 4; col < 8; ++col) {
            unsigned char* p = &px[(row * 8 + col) * 4];
            p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
        }
    CTexture2D source(px.data(), 8, 8);
    CDisplayTexture target(100, 16);
    target.ClearFBO(0, 0, 0, 0, nullptr);
    // The rectangle is the size of one copy, not of the whole area. A count of 2.5 is rounded up,
    // so copies start at x 0, 32 and 64 and end at 95.
    target.UpdateTextureToFBOInRect(&source, 0, 0, 32, 16, 2.5f, 1, false);  // three whole copies
    // In each copy the first 16 columns are green and the next 16 blue. The samples keep away from
    // the colour changes, and x 97 lies just past the third copy.
    const struct {
        int x;
        uint32_t colour;
    } expected[] = {{2, kGreen}, {29, kBlue}, {34, kGreen}, {61, kBlue}, {66, kGreen}, {93, kBlue}, {97, kClear}};
    for (const auto& e : expected) EXPECT_EQ(Pixel(target, e.x, 8), e.colour) << e.x;

    // No columns at all: nothing is drawn.
    target.ClearFBO(0, 0, 0, 0, nullptr);
    // TileDrawInRect is called on the source and names no target, so Begin and End direct its
    // output into this one.
    target.Begin();
    source.TileDrawInRect(0, 0, 32, 16, 100, 16, 0, 1);
    target.End();
    EXPECT_EQ(Pixel(target, 2, 8), kClear);
}

TEST_F(DisplayTextureTest, DrawShowsTheTargetUprightAndCropsFromTheTop) {
    CDisplayTexture image(16, 16);
    std::vector<unsigned char> bands = Bands();
    image.UpdateData(bands.data(), 16, 16);

    // (20, 30, 64, 64) from the top of the 150-pixel view: GL rows 56 to 119.
    image.Draw(20, 30, 64, 64, 0, 1, 0, 1, nullptr);
    // The 16 rows are stretched over 64 pixels, 16 for each band: red fills GL rows 56 to 71 and
    // white rows 104 to 119.
    EXPECT_EQ(view->pixel(50, 58), kRed);  // the texture's bottom along the quad's bottom
    EXPECT_EQ(view->pixel(50, 117), kWhite);
    EXPECT_EQ(view->pixel(50, 54), kClear);
    EXPECT_EQ(view->pixel(50, 121), kClear);

    // The view keeps what earlier draws put there, so it is cleared before each new case.
    glClear(GL_COLOR_BUFFER_BIT);
    // Half of the image now fills the same 64 pixels, so each band is 32 high: green in rows 56 to
    // 87, blue in rows 88 to 119.
    image.Draw(20, 30, 64, 64, 0, 1, 0.25f, 0.75f, nullptr);  // the middle half: green and blue
    EXPECT_EQ(view->pixel(50, 70), kGreen);                   // away from the band edges that linear filtering mixes
    EXPECT_EQ(view->pixel(50, 105), kBlue);

    glClear(GL_COLOR_BUFFER_BIT);
    // The shift moves the quad from columns 20 to 83 to columns 120 to 183, still inside the
    // 200-pixel view.
    QVAffineTransform shift = QVAffineTransformMake(1, 0, 0, 1, 100, 0);
    image.Draw(20, 30, 64, 64, 0, 1, 0, 1, &shift);
    EXPECT_EQ(view->pixel(50, 58), kClear);
    EXPECT_EQ(view->pixel(150, 58), kRed);
}

TEST_F(DisplayTextureTest, TargetComposesIntoTargetThroughATransform) {
    CDisplayTexture source(16, 16);
    // Blue at half coverage, premultiplied, so over red the expected mix is again 127 red and 128
    // blue.
    source.ClearFBO(0, 0, 128, 128, nullptr);
    CDisplayTexture target(64, 64);
    target.ClearFBO(255, 0, 0, 255, nullptr);
    target.UpdateTextureToFBOInRect(&source, 10, 10, 20, 20, 1, 1, false, nullptr);  // always blends
    // The quad covers x 10..29 and, flipped, GL y 34..53.
    EXPECT_TRUE(Near(Pixel(target, 20, 44), 0x7F0080FF));
    // This pixel is left of the quad and the next one below it, which pins down its place in both
    // directions.
    EXPECT_EQ(Pixel(target, 5, 44), kRed);
    EXPECT_EQ(Pixel(target, 20, 30), kRed);

    target.ClearFBO(255, 0, 0, 255, nullptr);
    // The transform acts on the flipped GL coordinates: x 10 to 30 becomes 5 to 15 and y 34 to 54
    // becomes 17 to 27. Scaling before the flip would put the quad near the top of the target
    // instead, at rows 49 to 58.
    QVAffineTransform scale = QVAffineTransformMake(0.5f, 0, 0, 0.5f, 0, 0);
    target.UpdateTextureToFBOInRect(&source, 10, 10, 20, 20, 1, 1, true, &scale);
    EXPECT_TRUE(Near(Pixel(target, 10, 22), 0x7F0080FF));  // now x 5..14, GL y 17..26
    // The first, unscaled quad covered this pixel, so red here proves that the transform was
    // applied.
    EXPECT_EQ(Pixel(target, 20, 44), kRed);
}

TEST_F(DisplayTextureTest, EveryCallLeavesFramebufferViewportAndBlendingAsFound) {
    CDisplayTexture target(64, 64);
    CDisplayTexture other(16, 16);
    std::vector<unsigned char> px = Solid(8, 8, kGreen);
    CTexture2D plain(px.data(), 8, 8);
    QV_RECT rect = QVRectMake(1, 1, 4, 4);
    std::vector<unsigned char> buffer(64 * 64 * 4);
    qvpoint corners[4] = {{1, 1}, {10, 1}, {10, 10}, {1, 10}};
    // Each call carries a name for the failure message. The lambdas hold references to the objects
    // above and so must run within this test.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"ClearFBO", [&] { target.ClearFBO(1, 2, 3, 4, nullptr); }},
        {"ClearFBO rect", [&] { target.ClearFBO(1, 2, 3, 4, &rect); }},
        {"GetPixelData", [&] { target.GetPixelData(buffer.data(), nullptr); }},
        {"Draw", [&] { target.Draw(0, 0, 10, 10, 0, 1, 0, 1, nullptr); }},
        {"DrawInRect",
         [&] {
             target.DrawInRect(ZP_RECT{0, 0, 10, 10});
         }},
        {"target into target", [&] { target.UpdateTextureToFBOInRect(&other, 0, 0, 8, 8, 1, 1, true, nullptr); }},
        {"texture into target", [&] { target.UpdateTextureToFBOInRect(&plain, 0, 0, 8, 8, 1, 1, false); }},
        {"tiled into target", [&] { target.UpdateTextureToFBOInRect(&plain, 0, 0, 8, 8, 3, 2, true); }},
        {"rects into target",
         [&] {
             target.UpdateTextureToFBOInRects(&plain, {rect, rect}, true);
         }},
        {"controller",
         [&] {
             target.DrawTransformController(corners, ZP_RECT{0, 0, 64, 64});
         }},
        {"texture Draw", [&] { plain.Draw(0, 0, 10, 10, 0, 1, 0, 1); }},
    };
    // Both blend settings are tried, because a call that simply ends by switching blending on, or
    // off, would pass one round and fail the other.
    for (bool blending : {true, false}) {
        // The viewport and blend factors are unusual on purpose: a call that puts back common
        // defaults, and not the values it found, is caught.
        glViewport(3, 4, 50, 60);
        glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
        if (blending)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        const State before = Capture();
        ASSERT_EQ(GLuint(before.framebuffer), view->framebuffer());
        for (const auto& call : calls) {
            // The state is not reset between calls, so after one call leaks, later ones may fail
            // as well. The first name reported is the one to look at.
            call.second();
            EXPECT_TRUE(Capture() == before) << call.first << (blending ? " (blending on)" : " (blending off)");
        }
    }
    glDisable(GL_BLEND);
    glViewport(0, 0, kViewW, kViewH);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DisplayTextureTest, DefaultFilterOpacityIsSharedByTheCanvasTextures) {
    std::vector<unsigned char> px = Solid(4, 4, kBlue);
    CTexture2D first(px.data(), 4, 4);
    CTexture2D second(px.data(), 4, 4);
    CDisplayTexture target(8, 8);
    target.ClearFBO(0, 0, 0, 0, nullptr);
    // With a null filter the opacity goes to the canvas's default filter, not to this texture,
    // which is why drawing the second texture changes.
    first.SetImageFilter(nullptr, 0.5f);
    target.UpdateTextureToFBOInRect(&second, 0, 0, 8, 8, 1, 1, false);
    // Opacity scales all the premultiplied channels: blue and alpha both fall from 255 to about
    // 127.5, hence the comparison with a tolerance.
    EXPECT_TRUE(Near(Pixel(target, 4, 4), 0x00008080));
    // Setting the opacity through the other texture reaches the same filter, so full strength
    // returns.
    second.SetImageFilter(nullptr, 1.0f);
    target.UpdateTextureToFBOInRect(&second, 0, 0, 8, 8, 1, 1, false);
    EXPECT_EQ(Pixel(target, 4, 4), kBlue);
}

TEST_F(DisplayTextureTest, TextureOutlivesTheCanvasItWasMadeUnder) {
    // A texture made while another canvas was current keeps drawing after that canvas (and its
    // default filter) is gone: the default filter is looked up at each draw.
    int otherCanvas = 0;
    CQVContextInfo* info = CQVContextInfo::GetCQVContextInfo();
    info->SetCurrentContext(&otherCanvas);
    std::vector<unsigned char> px = Solid(4, 4, kGreen);
    CTexture2D orphan(px.data(), 4, 4);
    // Asking for the program while the other canvas is current creates a default filter there, so
    // that the next step really destroys one the texture has used.
    ASSERT_NE(orphan.GetCurrentProgram(), nullptr);
    // The fixture's canvas still has records, so freeing the other one prints a warning, which is
    // captured to keep it out of the test output.
    testing::internal::CaptureStdout();
    info->FreeAll(&otherCanvas);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(info->GetCurrentContext(), &canvas);

    CGLProgram* program = orphan.GetCurrentProgram();  // makes this canvas's default filter
    CImageFilter* mine = static_cast<CImageFilter*>(info->GetObject(OBJECT_DEFAULT_IMAGE_FILTER));
    ASSERT_NE(mine, nullptr);
    // The program must belong to the filter of the canvas that is current now. One remembered from
    // the freed canvas would be gone.
    EXPECT_EQ(program, mine->GetProgram());
    CDisplayTexture target(8, 8);
    target.ClearFBO(0, 0, 0, 0, nullptr);
    orphan.SetImageFilter(nullptr, 1.0f);
    target.UpdateTextureToFBOInRect(&orphan, 0, 0, 8, 8, 1, 1, false);
    EXPECT_EQ(Pixel(target, 4, 4), kGreen);
}

TEST_F(DisplayTextureTest, ScreenOffsetCentresInTheRegisteredView) {
    RegisterHostView(800, 600);
    CTexture2D texture(2, 2);
    const qvpoint p = texture.ScreenViewToCanvasView(101, 51);
    // The exact offsets are (800 - 101) / 2 = 349.5 and (600 - 51) / 2 = 274.5. Whole pixels are
    // expected, 350 and 275, so odd sizes do not end up between two pixels.
    EXPECT_EQ(p.x, 350.0f);
    EXPECT_EQ(p.y, 275.0f);
}

TEST_F(DisplayTextureTest, WithoutAViewSizeScreenDrawsDoNothing) {
    int bare = 0;
    CQVContextInfo* info = CQVContextInfo::GetCQVContextInfo();
    // This canvas has no registered view size, unlike the fixture's own, which set-up provides.
    info->SetCurrentContext(&bare);
    {
        // The inner block destroys the image while its canvas is still current, before the
        // canvas's records are freed.
        CDisplayTexture image(4, 4);
        // Clearing the image itself needs no view size. It is made white so that any draw reaching
        // the view would show.
        image.ClearFBO(255, 255, 255, 255, nullptr);
        testing::internal::CaptureStdout();
        image.Draw(0, 0, 50, 50, 0, 1, 0, 1, nullptr);
        image.DrawInRect(ZP_RECT{0, 0, 50, 50});
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("no view window size"), std::string::npos);
        // A 50 x 50 quad at the top left would cover GL rows 100 to 149 of the view, this pixel
        // included.
        EXPECT_EQ(view->pixel(10, 140), kClear);
    }
    testing::internal::CaptureStdout();
    info->FreeAll(&bare);
    testing::internal::GetCapturedStdout();
}

TEST_F(DisplayTextureTest, TemporaryTargetIsMadeOncePerCanvas) {
    CDisplayTexture* temp = CDisplayTexture::GetTempFBOTexture();
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->GetWidth(), 4096);
    EXPECT_EQ(temp->GetHeight(), 4096);
    // Callers on one canvas share this target, so what one of them leaves in it lasts only until
    // the next one draws.
    EXPECT_EQ(CDisplayTexture::GetTempFBOTexture(), temp);
}

}  // namespace
