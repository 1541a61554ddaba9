// The GPU image filters: each filter program drawn over a small known texture on the headless
// context, read back and compared with colours worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "TempDir.h"
#include "kestrum/kestrum_gl/CGLProgram.h"
#include "kestrum/kestrum_gl/ContextInfo.h"
#include "kestrum/kestrum_gl/GPUImageFilter.h"
#include "kestrum/kestrum_gl/ImageToBuffer.h"

using pelorin_test::GLTest;
using pelorin_test::OffscreenTarget;

namespace {

// Channels are plain ints so that Near can subtract two of them and get a negative difference.
// Values are expected within 0 to 255, since nothing here clamps them.
struct Rgba {
    int r, g, b, a;
};

// Red goes into the top byte and alpha into the lowest, the order in which target pixels are
// compared: {255, 0, 0, 255} gives 0xFF0000FF. The channels are not masked, so a value above 255
// would spill into its neighbour.
uint32_t Pack(Rgba c) { return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | uint32_t(c.a); }

::testing::AssertionResult Near(uint32_t got, Rgba want, int tolerance) {
    // Unpacks in the same order as Pack. The casts to int matter, because an unsigned subtraction
    // below would wrap instead of going negative.
    const int g[4] = {int(got >> 24), int((got >> 16) & 0xFF), int((got >> 8) & 0xFF), int(got & 0xFF)};
    const int w[4] = {want.r, want.g, want.b, want.a};
    for (int i = 0; i < 4; ++i) {
        // The first channel outside the tolerance decides the result, but the message shows both
        // whole colours so that a failure can be read without a rerun.
        if (std::abs(g[i] - w[i]) > tolerance) {
            char text[128];
            std::snprintf(text, sizeof(text), "got (%d, %d, %d, %d), want (%d, %d, %d, %d) +-%d", g[0], g[1], g[2],
                          g[3], w[0], w[1], w[2], w[3], tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

VARIABLE_VALUE Float(float f) {
    VARIABLE_VALUE v;
    // Clearing first leaves known zeros in whatever bytes fValue does not cover.
    std::memset(&v, 0, sizeof(v));
    v.fValue = f;
    return v;
}

// The byte order is the reverse of Pack: red sits in the lowest byte and there is no alpha.
// Colour(255, 128, 0) gives 0x0080FF. Use this for filter parameters and Pack for pixels.
VARIABLE_VALUE Colour(unsigned r, unsigned g, unsigned b) {
    VARIABLE_VALUE v;
    std::memset(&v, 0, sizeof(v));
    v.uValue = r | g << 8 | b << 16;
    return v;
}

// An RGBA8 texture with nearest sampling, rows bottom first.
class Texture {
public:
    // Expects w * h * 4 bytes in rgba and does not check it. The texture stays bound to the active
    // unit afterwards.
    Texture(const std::vector<uint8_t>& rgba, int w, int h) : w_(w), h_(h) {
        glGenTextures(1, &id_);
        glBindTexture(GL_TEXTURE_2D, id_);
        // Nearest sampling returns one texel unblended, which lets the tests compare exact values.
        // The minifying filter also has to be one without mipmaps: just level 0 is uploaded, and
        // the GL default would leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Filters that look at neighbouring texels get the border texel again at the edge, not one
        // from the opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Rows in the vector are packed without gaps. With an alignment of 8 left over from other
        // code, a row of odd width, such as 3 texels or 12 bytes, would be read as 16.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    // Needs the GL context still current. The object owns the texture name, so hand it on by
    // reference, as DrawThrough takes it.
    ~Texture() { glDeleteTextures(1, &id_); }
    GLuint id() const { return id_; }
    int width() const { return w_; }
    int height() const { return h_; }

private:
    GLuint id_ = 0;
    int w_, h_;
};

// Draws the texture through the filter's program over the whole bound target, replacing it.
void DrawThrough(CImageFilter& filter, const Texture& texture, int w, int h) {
    // ASSERT macros need a function returning void and leave just that function. After a failure
    // here the callers carry on and read back a target that was not drawn.
    CGLProgram* program = filter.GetProgram();
    ASSERT_NE(program, nullptr);
    float projection[16];
    // Maps 0..w and 0..h onto the viewport, so the vertices below are given in pixels.
    cMat4OrthographicProjection(projection, 0.0f, float(w), 0.0f, float(h), -1.0f, 1.0f);
    // The matrix and its flag are in place before Use, ahead of the draw. The flag is cleared
    // again at the end so that the program is not left on this test's projection.
    program->SetOwnMatrix(projection);
    program->SetOwnMatrixFlag(1);
    filter.Use();
    glViewport(0, 0, w, h);
    // With blending on, a transparent result would leave the target's old contents showing, and
    // the read-back colours would mix the two.
    glDisable(GL_BLEND);
    // Strip order: bottom left, bottom right, top left, top right. When target and texture have
    // the same size, pixel centres fall on texel centres: across 4 pixels, pixel 0 samples at
    // 0.125, the middle of texel 0.
    const GLfloat vertices[] = {0, 0, float(w), 0, 0, float(h), float(w), float(h)};
    const GLfloat coords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // The arrays live in client memory. With a buffer still bound, the pointers passed below would
    // be taken as offsets into that buffer.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Attribute 0 carries the position and attribute 2 the texture coordinates. Both are disabled
    // again after the draw, because the arrays they point at die with this function.
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coords);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.id());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(2);
    program->SetOwnMatrixFlag(0);
    // An error flag stays set until it is read, so this also catches a failure in the texture,
    // target or filter calls made before the draw.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Flattens colours to R, G, B, A bytes, the layout the GL_RGBA upload in Texture expects. The
// casts keep the low 8 bits, so 256 would become 0.
std::vector<uint8_t> Pixels(const std::vector<Rgba>& colours) {
    std::vector<uint8_t> out;
    for (Rgba c : colours) {
        out.push_back(uint8_t(c.r));
        out.push_back(uint8_t(c.g));
        out.push_back(uint8_t(c.b));
        out.push_back(uint8_t(c.a));
    }
    return out;
}

// One row of colour cases: inputs (premultiplied) and what the filter must give for each.
struct ColourCase {
    // Goes into the failure trace to tell which case went wrong.
    const char* what;
    int algorithm;
    std::vector<std::pair<int, VARIABLE_VALUE>> settings;  // parameter index, value
    // input and expected run in parallel: expected[i] answers input[i], so expected needs at least
    // as many entries.
    std::vector<Rgba> input;
    std::vector<Rgba> expected;
};

class FilterShader : public GLTest {
protected:
    // The base set-up runs first. The resource directory is then set afresh for the test, since a
    // filter's shaders are looked up there when it is constructed and one test points it
    // elsewhere.
    void SetUp() override {
        GLTest::SetUp();
        SetResourceDirectory(PELORIN_RESOURCE_DIR);
    }

    // Runs the filter over a one-row texture of the inputs; the pixels as 0xRRGGBBAA.
    std::vector<uint32_t> Run(CImageFilter& filter, const std::vector<Rgba>& input) {
        // One texel and one target pixel per input, so out[i] is the filter's answer to input[i].
        const int n = int(input.size());
        Texture texture(Pixels(input), n, 1);
        OffscreenTarget target(n, 1);
        // EXPECT instead of ASSERT, because this function returns a value and a fatal assertion
        // cannot leave it.
        EXPECT_TRUE(target.complete());
        DrawThrough(filter, texture, n, 1);
        std::vector<uint32_t> out;
        for (int x = 0; x < n; ++x) out.push_back(target.pixel(x, 0));
        return out;
    }
};

const Rgba kClear{0, 0, 0, 0};

}  // namespace

// Inputs are premultiplied, and several cases exist to show that. Negative subtracts from alpha,
// not from 255: {128, 0, 0, 128} becomes {0, 128, 128, 128}. Brightness +0.2 adds 0.2 * alpha: at
// alpha 255 that is 51, so 100 gives 151, while at alpha 100 it is 20, so 50 gives 70. Opacity has
// two factors, 0.5 * 0.5, which scale alpha as well: 200 becomes 50.
TEST_F(FilterShader, ColourFiltersGiveTheExpectedColours) {
    // Half a turn of hue takes pure red to {0, 170, 170}. A grey has no hue and stays put, and a
    // full turn has to come back to the start.
    const float kPi = 3.14159265f;
    // The sums behind some rows, on a 0 to 1 scale. Contrast 2 scales about 0.5: 51 is 0.2, giving
    // -0.1, clamped to 0. Exposure +1 doubles, so 200 clamps to 255. Gamma 1.5 is a power: 64/255
    // to the 1.5 is 0.126, or 32. Haze with distance 0.2 gives (0.6 - 0.2) / 0.8 = 0.5, so 153
    // becomes 128. Levels with input 51 to 204 gives (128 - 51) / 153, about one half, so 128
    // stays 128. Grey from red is 0.21 * 255, or 54.
    const std::vector<ColourCase> cases = {
        {"negative",
         IMAGE_ALGORITHM_NEGATIVE,
         {},
         {{255, 0, 0, 255}, {128, 0, 0, 128}, {40, 80, 120, 255}, kClear},
         {{0, 255, 255, 255}, {0, 128, 128, 128}, {215, 175, 135, 255}, kClear}},
        {"grayscale",
         IMAGE_ALGORITHM_GRAYSCALE,
         {},
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {64, 64, 64, 128}},
         {{54, 54, 54, 255}, {182, 182, 182, 255}, {18, 18, 18, 255}, {255, 255, 255, 255}, {64, 64, 64, 128}}},
        {"brightness +0.2",
         IMAGE_ALGORITHM_BRIGHTNESS,
         {{1, Float(0.2f)}},
         {{100, 150, 200, 255}, {250, 0, 10, 255}, {50, 0, 0, 100}},
         {{151, 201, 251, 255}, {255, 51, 61, 255}, {70, 20, 20, 100}}},
        {"brightness -1", IMAGE_ALGORITHM_BRIGHTNESS, {{1, Float(-1.0f)}}, {{255, 255, 255, 255}}, {{0, 0, 0, 255}}},
        {"contrast 2",
         IMAGE_ALGORITHM_CONTRAST,
         {{1, Float(2.0f)}},
         {{51, 204, 255, 255}, {0, 0, 0, 255}},
         {{0, 255, 255, 255}, {0, 0, 0, 255}}},
        {"contrast 0", IMAGE_ALGORITHM_CONTRAST, {{1, Float(0.0f)}}, {{10, 200, 255, 255}}, {{128, 128, 128, 255}}},
        {"exposure +1",
         IMAGE_ALGORITHM_EXPOSURE,
         {{1, Float(1.0f)}},
         {{50, 100, 200, 255}, {25, 50, 0, 128}},
         {{100, 200, 255, 255}, {50, 100, 0, 128}}},
        {"exposure -1", IMAGE_ALGORITHM_EXPOSURE, {{1, Float(-1.0f)}}, {{50, 100, 200, 255}}, {{25, 50, 100, 255}}},
        {"gamma 1.5",
         IMAGE_ALGORITHM_GAMMA,
         {{1, Float(1.5f)}},
         {{64, 255, 0, 255}, {255, 128, 0, 255}},
         {{32, 255, 0, 255}, {255, 91, 0, 255}}},
        {"highlight/shadow defaults leave colours alone",
         IMAGE_ALGORITHM_HIGHLIGHTSHADOW,
         {},
         {{30, 60, 90, 255}, {220, 200, 180, 255}},
         {{30, 60, 90, 255}, {220, 200, 180, 255}}},
        {"hue by pi",
         IMAGE_ALGORITHM_HUE,
         {{1, Float(kPi)}},
         {{255, 0, 0, 255}, {100, 100, 100, 255}},
         {{0, 170, 170, 255}, {100, 100, 100, 255}}},
        {"hue by 2 pi", IMAGE_ALGORITHM_HUE, {{1, Float(2.0f * kPi)}}, {{200, 50, 10, 255}}, {{200, 50, 10, 255}}},
        {"haze defaults",
         IMAGE_ALGORITHM_HAZE,
         {},
         {{153, 255, 51, 255}, {0, 0, 0, 255}},
         {{128, 255, 0, 255}, {0, 0, 0, 255}}},
        {"levels output range",
         IMAGE_ALGORITHM_LEVELS,
         {{4, Colour(0, 50, 100)}, {5, Colour(128, 150, 200)}},
         {{0, 0, 0, 255}, {255, 255, 255, 255}},
         {{0, 50, 100, 255}, {128, 150, 200, 255}}},
        {"levels input range",
         IMAGE_ALGORITHM_LEVELS,
         {{1, Colour(51, 51, 51)}, {2, Colour(128, 128, 128)}, {3, Colour(204, 204, 204)}},
         {{51, 20, 230, 255}, {204, 128, 255, 255}},
         {{0, 0, 255, 255}, {255, 128, 255, 255}}},
        {"monochrome intensity 0",
         IMAGE_ALGORITHM_MONOCHROME,
         {{1, Float(0.0f)}},
         {{200, 30, 90, 255}},
         {{200, 30, 90, 255}}},
        {"monochrome in grey",
         IMAGE_ALGORITHM_MONOCHROME,
         {{2, Colour(100, 100, 100)}},
         {{255, 0, 0, 255}, {0, 0, 0, 255}},
         {{54, 54, 54, 255}, {0, 0, 0, 255}}},
        {"opacity 0.5 of 0.5",
         IMAGE_ALGORITHM_OPACITY,
         {{0, Float(0.5f)}, {1, Float(0.5f)}},
         {{200, 100, 40, 200}},
         {{50, 25, 10, 50}}},
        {"rgb scales",
         IMAGE_ALGORITHM_RGB,
         {{1, Float(1.0f)}, {2, Float(0.5f)}, {3, Float(2.0f)}},
         {{100, 100, 100, 255}, {50, 50, 50, 128}},
         {{100, 50, 200, 255}, {50, 25, 100, 128}}},
        {"saturation 0", IMAGE_ALGORITHM_SATURATION, {{1, Float(0.0f)}}, {{255, 0, 0, 255}}, {{54, 54, 54, 255}}},
        {"saturation default", IMAGE_ALGORITHM_SATURATION, {}, {{200, 50, 10, 255}}, {{200, 50, 10, 255}}},
        {"white balance defaults",
         IMAGE_ALGORITHM_WHITEBALANCE,
         {},
         {{200, 50, 10, 255}, {90, 90, 90, 255}},
         {{200, 50, 10, 255}, {90, 90, 90, 255}}},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new filter per case, so settings from one case cannot leak into the next and
        // parameters not listed keep their defaults.
        CImageFilter filter(0, ENUM_IMAGE_ALGORITHM(c.algorithm));
        ASSERT_TRUE(filter.IsValid());
        // Index 0 is the opacity that comes first in a filter's parameters, which is why the
        // filter's own settings start at 1.
        for (const auto& setting : c.settings) ASSERT_EQ(filter.SetValue(setting.first, setting.second), 0);
        const std::vector<uint32_t> got = Run(filter, c.input);
        // One step of tolerance absorbs rounding to 8 bits: contrast 0 yields 0.5, which is 127.5
        // and may be stored as 127 or 128.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Near(got[i], c.expected[i], 1)) << "pixel " << i;
    }
}

// Checks a direction and a minimum distance instead of exact colours, so the filter curves may be
// retuned as long as the effect keeps its sign and a visible size.
TEST_F(FilterShader, ColourFiltersMoveTonesTheWayTheirNamesSay) {
    struct Direction {
        const char* what;
        int algorithm;
        int index;
        float value;
        Rgba input;
        // A plain function pointer is enough because the lambdas below capture nothing. Both
        // arguments are packed with red in the top byte.
        bool (*holds)(uint32_t before, uint32_t after);
    };
    // The margins are added to the side that should be smaller, as in (y >> 24) + 20 < (x >> 24).
    // Subtracting from these unsigned values could wrap below zero and turn a failure into a pass.
    // The white balance rows compare channels within the result, since their grey input starts
    // with equal channels.
    const Direction directions[] = {
        {"shadows lifted",
         IMAGE_ALGORITHM_HIGHLIGHTSHADOW,
         1,
         1.0f,
         {40, 40, 40, 255},
         [](uint32_t x, uint32_t y) { return (y >> 24) > (x >> 24) + 20; }},
        {"highlights tamed",
         IMAGE_ALGORITHM_HIGHLIGHTSHADOW,
         2,
         0.0f,
         {230, 230, 230, 255},
         [](uint32_t x, uint32_t y) { return (y >> 24) + 20 < (x >> 24); }},
        {"warmer above 5000 K",
         IMAGE_ALGORITHM_WHITEBALANCE,
         1,
         8000.0f,
         {128, 128, 128, 255},
         [](uint32_t, uint32_t y) { return (y >> 24) > ((y >> 8) & 0xFF) + 30; }},
        {"cooler below 5000 K",
         IMAGE_ALGORITHM_WHITEBALANCE,
         1,
         1000.0f,
         {128, 128, 128, 255},
         [](uint32_t, uint32_t y) { return ((y >> 8) & 0xFF) > (y >> 24) + 30; }},
        {"tint toward magenta",
         IMAGE_ALGORITHM_WHITEBALANCE,
         2,
         1.0f,
         {128, 128, 128, 255},
         [](uint32_t, uint32_t y) { return ((y >> 16) & 0xFF) + 20 < (y >> 24); }},
        {"saturation doubled",
         IMAGE_ALGORITHM_SATURATION,
         1,
         1.0f,
         {180, 100, 100, 255},
         [](uint32_t x, uint32_t y) { return (y >> 24) > (x >> 24) && ((y >> 16) & 0xFF) < ((x >> 16) & 0xFF); }},
    };
    for (const Direction& d : directions) {
        SCOPED_TRACE(d.what);
        CImageFilter filter(0, ENUM_IMAGE_ALGORITHM(d.algorithm));
        ASSERT_TRUE(filter.IsValid());
        ASSERT_EQ(filter.SetValue(d.index, Float(d.value)), 0);
        const uint32_t after = Run(filter, {d.input}).at(0);
        // The first argument is the input itself, not a rendering of it with default settings.
        EXPECT_TRUE(d.holds(Pack(d.input), after)) << std::hex << after;
        EXPECT_EQ(after & 0xFF, uint32_t(d.input.a));  // alpha kept
    }
}

// Walks the filter table itself, so a newly added row is covered without touching this test.
TEST_F(FilterShader, EveryFilterBuildsAndFadesOutWithItsOpacity) {
    const CImageFilterInfo* table = CImageFilterInfo::GetImageFilterInfoInstance();
    const std::vector<Rgba> input = {{200, 120, 40, 255}, {60, 60, 60, 128}, kClear};
    for (int i = 0; i < table->GetSupportedCount(); ++i) {
        const _structAlgorithmItem* item = table->GetItemAt(i);
        SCOPED_TRACE(item->Name);
        // Built by name while the type is compared with the row's number, which ties the two kinds
        // of lookup together.
        CImageFilter filter(0, item->Name);
        ASSERT_TRUE(filter.IsValid());
        EXPECT_EQ(filter.GetType(), item->nAlgorithm);
        EXPECT_EQ(filter.GetFilterName(), item->Name);
        // Every parameter reaches a uniform: nothing is reported missing.
        ::testing::internal::CaptureStdout();
        // A uniform that cannot be found is reported on standard output, so empty output is the
        // evidence here. Keep other calls that might print outside the captured stretch.
        filter.Use();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        // Transparent in, transparent out; and at opacity 0 everything vanishes.
        EXPECT_EQ(Run(filter, {kClear, kClear}).at(0), 0u);
        ASSERT_EQ(filter.SetValue(0, Float(0.0f)), 0);
        // Premultiplied colours fade together with alpha, so opacity 0 has to give four zero
        // bytes, not just zero alpha.
        for (uint32_t px : Run(filter, input)) EXPECT_EQ(px, 0u);
        // The output is premultiplied: no channel exceeds alpha.
        ASSERT_EQ(filter.SetValue(0, Float(1.0f)), 0);
        // Opacity is back at 1 for this loop. At 0 the pixels would be all zero and the
        // comparisons below would pass without testing anything.
        for (uint32_t px : Run(filter, input)) {
            const uint32_t a = px & 0xFF;
            EXPECT_LE(px >> 24, a);
            EXPECT_LE((px >> 16) & 0xFF, a);
            EXPECT_LE((px >> 8) & 0xFF, a);
        }
    }
}

namespace {

// A w x h picture, rows bottom first, from a function of the pixel.
template <typename F>
std::vector<uint8_t> Picture(int w, int h, F colour) {
    // Row by row from y = 0, so pixel (x, y) lands at y * w + x. Render reads back in the same
    // order.
    std::vector<Rgba> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(colour(x, y));
    return Pixels(px);
}

// The target has the texture's size, so an index into the result names the same pixel as in the
// source picture.
std::vector<uint32_t> Render(CImageFilter& filter, const std::vector<uint8_t>& rgba, int w, int h) {
    Texture texture(rgba, w, h);
    OffscreenTarget target(w, h);
    DrawThrough(filter, texture, w, h);
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(target.pixel(x, y));
    return out;
}

}  // namespace

TEST_F(FilterShader, PixellateShowsBlocksOfOneColour) {
    const int n = 256;  // blocks of 2 x 2 pixels
    // Red is x and green is y. With n = 256 both just fit a byte, and no two pixels share a
    // colour, so equal neighbours in the output must come from the filter.
    auto gradient = [](int x, int y) { return Rgba{x, y, 128, 255}; };
    CImageFilter filter(0, IMAGE_ALGORITHM_PIXELLATEPOSITION);
    ASSERT_TRUE(filter.IsValid());
    const std::vector<uint32_t> px = Render(filter, Picture(n, n, gradient), n, n);
    int distinct = 0;
    for (int y = 0; y < n; y += 2) {
        for (int x = 0; x < n; x += 2) {
            const uint32_t c = px[size_t(y) * n + x];
            EXPECT_EQ(px[size_t(y) * n + x + 1], c);
            EXPECT_EQ(px[size_t(y + 1) * n + x], c);
            EXPECT_EQ(px[size_t(y + 1) * n + x + 1], c);
            // Compares a block with the last pixel of the block to its left; the first column has
            // no left neighbour.
            if (x > 0 && c != px[size_t(y) * n + x - 1]) ++distinct;
        }
    }
    // There are 128 rows of blocks with 127 comparisons each, 16256 in total. The bound is 65536 /
    // 8 = 8192, about half, so a picture flattened to one colour fails.
    EXPECT_GT(distinct, n * n / 8);  // neighbouring blocks differ along the gradient
}

TEST_F(FilterShader, BulgeMagnifiesTheCentreOnly) {
    const int n = 128;
    // A disc of radius 8 pixels at the centre, on white.
    auto disc = [n](int x, int y) {
        // Half a pixel is added to measure from pixel centres. The middle of the picture is at 64,
        // between pixels 63 and 64, which keeps the disc symmetrical.
        const double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0;
        return dx * dx + dy * dy < 64.0 ? Rgba{255, 0, 0, 255} : Rgba{255, 255, 255, 255};
    };
    const std::vector<uint8_t> picture = Picture(n, n, disc);
    auto redCount = [](const std::vector<uint32_t>& px) {
        int count = 0;
        // Exact comparison works because nearest sampling does not mix red and white at the rim.
        for (uint32_t c : px) count += (c == 0xFF0000FFu);
        return count;
    };
    CImageFilter filter(0, IMAGE_ALGORITHM_BULGEDISTORTION);
    ASSERT_TRUE(filter.IsValid());
    ASSERT_EQ(filter.SetValue(3, Float(0.0f)), 0);  // scale 0: the image as it is
    const std::vector<uint32_t> plain = Render(filter, picture, n, n);
    ASSERT_EQ(filter.SetValue(3, Float(1.0f)), 0);
    const std::vector<uint32_t> bulged = Render(filter, picture, n, n);
    const int before = redCount(plain), after = redCount(bulged);
    EXPECT_NEAR(before, 201, 20);      // pi * 8^2
    // Growing the radius by half would multiply the area by 2.25; the bound asks for 1.8. From 201
    // pixels that is 201 * 9 / 5 = 361 in integer arithmetic.
    EXPECT_GT(after, before * 9 / 5);  // the disc grows by half its radius and more
    EXPECT_LT(after, before * 5);
    // Outside the bulge's radius (half the width) nothing moves.
    EXPECT_EQ(bulged[0], plain[0]);
    // Corner pixel centres lie about 90 pixels from the middle, well beyond the radius of 64.
    EXPECT_EQ(bulged[size_t(n) * n - 1], plain[size_t(n) * n - 1]);
}

TEST_F(FilterShader, CrosshatchAndHalftoneInkFollowsDarkness) {
    const int n = 256;
    struct Case {
        int algorithm;
        Rgba colour;
        double minInk, maxInk;  // share of black pixels
    };
    // Within an algorithm the rows must run from light to dark, because the loop requires more ink
    // than in the row before.
    const Case cases[] = {
        {IMAGE_ALGORITHM_CROSSHATCH, {255, 255, 255, 255}, 0.0, 0.0},
        {IMAGE_ALGORITHM_CROSSHATCH, {150, 150, 150, 255}, 0.02, 0.4},
        {IMAGE_ALGORITHM_CROSSHATCH, {0, 0, 0, 255}, 0.1, 0.6},
        {IMAGE_ALGORITHM_HALFTONE, {255, 255, 255, 255}, 0.0, 0.0},
        {IMAGE_ALGORITHM_HALFTONE, {128, 128, 128, 255}, 0.3, 0.7},
        {IMAGE_ALGORITHM_HALFTONE, {0, 0, 0, 255}, 0.8, 1.0},
    };
    // One slot per algorithm. Starting at -1 lets the white rows pass the strict comparison with
    // an ink share of 0.
    double previousInk[2] = {-1, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algorithm);
        CImageFilter filter(0, ENUM_IMAGE_ALGORITHM(c.algorithm));
        ASSERT_TRUE(filter.IsValid());
        const std::vector<uint32_t> px = Render(filter, Picture(n, n, [&](int, int) { return c.colour; }), n, n);
        int black = 0;
        for (uint32_t p : px) {
            // The output has two possible colours, opaque black and opaque white; a grey in
            // between counts as a failure.
            EXPECT_TRUE(p == 0x000000FFu || p == 0xFFFFFFFFu) << std::hex << p;
            black += (p == 0x000000FFu);
        }
        const double ink = double(black) / (n * n);
        EXPECT_GE(ink, c.minInk);
        EXPECT_LE(ink, c.maxInk);
        // The comparison yields 0 for crosshatch and 1 for halftone, which selects the slot. It is
        // a reference, so the assignment below updates the array for the next row.
        double& previous = previousInk[c.algorithm == IMAGE_ALGORITHM_HALFTONE];
        EXPECT_GT(ink, previous);  // darker input, more ink
        previous = ink;
    }
}

TEST_F(FilterShader, RidgeShowsTheMaskTintedWithADarkEdge) {
    const int n = 64;
    // Mask: a white square from 16 to 47 on both axes, clear elsewhere.
    auto square = [](int x, int y) {
        return (x >= 16 && x < 48 && y >= 16 && y < 48) ? Rgba{255, 255, 255, 255} : kClear;
    };
    CImageFilter filter(0, IMAGE_ALGORITHM_RIDGE);
    ASSERT_TRUE(filter.IsValid());
    // Sets the sampling step to one texel of this picture. The table's default of 1/2048 is 1/32
    // of a pixel at this size, so nearest sampling would mostly hit the same texel and find no
    // edge.
    ASSERT_EQ(filter.SetValue(1, Float(1.0f / n)), 0);
    ASSERT_EQ(filter.SetValue(2, Float(1.0f / n)), 0);
    const std::vector<uint32_t> px = Render(filter, Picture(n, n, square), n, n);
    auto at = [&](int x, int y) { return px[size_t(y) * n + x]; };
    EXPECT_TRUE(Near(at(32, 32), {128, 128, 128, 128}, 1));  // inside: fAlpha 128/255
    EXPECT_EQ(at(2, 2), 0u);                                 // outside: clear
    // The first four points are the outermost white pixels on the four sides. The last, x = 15, is
    // the clear pixel next to the square, so the dark edge covers both sides of the boundary.
    for (auto edge : {std::pair<int, int>{16, 32}, {47, 32}, {32, 16}, {32, 47}, {15, 32}}) {
        EXPECT_EQ(at(edge.first, edge.second), 0x000000FFu) << edge.first << "," << edge.second;
    }
}

TEST_F(FilterShader, ValuesAreKeptCheckedAndLoadedIntoTheProgram) {
    CImageFilter brightness(0, IMAGE_ALGORITHM_BRIGHTNESS);
    ASSERT_TRUE(brightness.IsValid());
    // The two are the shared opacity at index 0 and brightness itself at index 1.
    ASSERT_EQ(brightness.GetParamCount(), 2);
    EXPECT_FLOAT_EQ(brightness.GetValue(0).fValue, 1.0f);
    EXPECT_FLOAT_EQ(brightness.GetValue(1).fValue, 0.0f);
    // Unbinding first makes the check below meaningful: if the filter's program is current
    // afterwards, SetValue has bound it.
    glUseProgram(0);
    ASSERT_EQ(brightness.SetValue(1, Float(0.5f)), 0);
    EXPECT_FLOAT_EQ(brightness.GetValue(1).fValue, 0.5f);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), brightness.GetProgram()->getProgram());
    GLfloat loaded = 0;
    // Reads the value back from GL, which shows that it reached the program and not just the
    // filter's own record.
    glGetUniformfv(GLuint(current), brightness.GetProgram()->getUniformLocationForName("brightness"), &loaded);
    EXPECT_FLOAT_EQ(loaded, 0.5f);
    _structAlgorithmItem record;
    brightness.GetAlgorithm(record);
    EXPECT_EQ(record.nAlgorithm, IMAGE_ALGORITHM_BRIGHTNESS);
    EXPECT_FLOAT_EQ(record.vectorParam[1].value.fValue, 0.5f);

    // Indices outside the parameters change nothing and report it.
    for (int bad : {2, -1, 100}) {
        EXPECT_EQ(brightness.SetValue(bad, Float(9.0f)), -1) << bad;
        EXPECT_EQ(brightness.GetValue(bad).uValue, 0u) << bad;
    }
    // The rejected 9.0 must not have landed in a neighbouring parameter.
    EXPECT_FLOAT_EQ(brightness.GetValue(1).fValue, 0.5f);

    // Colours reach a vec3 with each byte over 255, red from the lowest byte.
    CImageFilter mono(0, "MonoChrome");
    ASSERT_TRUE(mono.IsValid());
    ASSERT_EQ(mono.SetValue(2, Colour(255, 128, 0)), 0);
    // Starts at -1, which no colour byte can give, so a read that writes nothing cannot pass for
    // the expected 0 in blue. GL writes three floats for a vec3, so the array needs that size.
    GLfloat colour[3] = {-1, -1, -1};
    glGetUniformfv(mono.GetProgram()->getProgram(), mono.GetProgram()->getUniformLocationForName("filterColor"),
                   colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.0f);
}

TEST_F(FilterShader, UnknownAlgorithmsGiveInvalidFilters) {
    // Names must match the table exactly, including case and its spelling: the table has "Opactiy"
    // and "Negative".
    for (const char* name : {"Opacity", "", "negative"}) {
        CImageFilter filter(0, name);
        EXPECT_FALSE(filter.IsValid()) << name;
        EXPECT_EQ(filter.GetType(), -1);
        EXPECT_EQ(filter.GetParamCount(), 0);
        EXPECT_EQ(filter.SetValue(0, Float(1.0f)), -1);
        filter.Use();  // nothing to use; must not fail
    }
    // Numbers without a table row: 2 and 16 are gaps in the numbering, the others lie below or
    // above it.
    for (int id : {0, 2, 16, 23, -5}) {
        CImageFilter filter(0, id);
        EXPECT_FALSE(filter.IsValid()) << id;
    }
    // The cast gives the null pointer the type const char*, so the constructor taking a name is
    // chosen.
    CImageFilter fromNull(0, static_cast<const char*>(nullptr));
    EXPECT_FALSE(fromNull.IsValid());
}

TEST_F(FilterShader, MissingUniformsAreReportedAndTheRestStillLoaded) {
    pelorin_test::TempDir dir;
    {
        // The braces close both streams before a filter reads the copy; until then part of it
        // could still sit in a buffer. The directory replaces the usual one as a whole, so the
        // vertex shader has to be there too.
        std::ifstream in(std::string(PELORIN_RESOURCE_DIR) + "/normal.vsh");
        std::ofstream out(dir.file("normal.vsh"));
        out << in.rdbuf();
    }
    // A brightness shader that ignores "opacity": the compiler drops the uniform.
    std::ofstream(dir.file("BrightnessFilter.fsh"))
        << "uniform sampler2D CC_Texture0;\nvarying vec2 v_texCoord;\nuniform float brightness;\n"
           "void main() { gl_FragColor = texture2D(CC_Texture0, v_texCoord) + vec4(brightness); }\n";
    // The switch surrounds just the constructor. The filter has its shaders by then, so the usual
    // directory can come back before any value is set.
    SetResourceDirectory(dir.path().string().c_str());
    CImageFilter filter(0, IMAGE_ALGORITHM_BRIGHTNESS);
    SetResourceDirectory(PELORIN_RESOURCE_DIR);
    ASSERT_TRUE(filter.IsValid());
    ::testing::internal::CaptureStdout();
    // Sets brightness, yet the report is about opacity: setting one value makes the filter load
    // its other values too.
    ASSERT_EQ(filter.SetValue(1, Float(0.25f)), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "glGetUniformLocation cannot get opacity\n");
    GLfloat loaded = 0;
    glGetUniformfv(filter.GetProgram()->getProgram(), filter.GetProgram()->getUniformLocationForName("brightness"),
                   &loaded);
    EXPECT_FLOAT_EQ(loaded, 0.25f);

    // Without shader resources there is no program and no crash.
    pelorin_test::TempDir empty;
    SetResourceDirectory(empty.path().string().c_str());
    ::testing::internal::CaptureStdout();
    // Output is captured to keep a message about the missing files out of the test log; the text
    // itself is not checked.
    CImageFilter missing(0, IMAGE_ALGORITHM_GAMMA);
    ::testing::internal::GetCapturedStdout();
    SetResourceDirectory(PELORIN_RESOURCE_DIR);
    EXPECT_FALSE(missing.IsValid());
}

TEST_F(FilterShader, SharedObjectsAreMadeOncePerCanvas) {
    CQVContextInfo* registry = CQVContextInfo::GetCQVContextInfo();
    int canvas = 0;  // any address stands for a canvas
    registry->SetCurrentContext(&canvas);
    InitMyProgram();
    auto* filter = static_cast<CImageFilter*>(registry->GetObject(OBJECT_DEFAULT_IMAGE_FILTER));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetType(), IMAGE_ALGORITHM_OPACITY);
    void* programs[3] = {registry->GetObject(OBJECT_UCOLOR_PROGRAM), registry->GetObject(OBJECT_TEXTSTYLE0_PROGRAM),
                         registry->GetObject(OBJECT_TEXTSTYLE11_PROGRAM)};
    for (void* p : programs) EXPECT_NE(p, nullptr);
    // Counted before the second InitMyProgram. Equal pointers alone would not reveal extra records
    // added beside the old ones.
    const size_t records = registry->GetRecordCount();
    InitMyProgram();
    EXPECT_EQ(registry->GetObject(OBJECT_DEFAULT_IMAGE_FILTER), filter);
    EXPECT_EQ(registry->GetObject(OBJECT_UCOLOR_PROGRAM), programs[0]);
    EXPECT_EQ(registry->GetRecordCount(), records);
    // filter and programs must not be used after this call. The check that follows asks the
    // registry afresh instead of following the old pointer.
    registry->FreeAll(&canvas);
    EXPECT_EQ(registry->GetObject(OBJECT_DEFAULT_IMAGE_FILTER), nullptr);
}
