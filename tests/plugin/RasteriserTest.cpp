// The shape rasteriser: where each shape's buffer lies and how large it is, which pixels it
// inks in which colour for every kind filled and outlined (on both sides of the origin), the
// y-up row order and RGBA byte order of its buffers, and the shapes it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PluginTestUtil.h"
#include "ShapeEvent.h"

using namespace plugin_test;

namespace {

constexpr uint32_t kEdge = 0x00FF00FFu;  // the default edge colour, opaque green
constexpr uint32_t kFill = 0xFF0000FFu;  // the default fill colour, opaque red
// A pixel the shape's border crosses: some ink, not opaque.
constexpr uint32_t kPartial = 1;

struct Probe {
    int x, y;
    uint32_t expected;  // a colour, 0 for transparent, or kPartial
};

struct ShapeCase {
    const char* name;
    DrawGraphicShape shape;
    GRAPHIC_BUFFER_PLACE place;
    std::vector<Probe> probes;
};

GRAPHIC_STRUCT Graphic(int kind, bool fill, float edge, float own = 0.0f) {
    GRAPHIC_STRUCT g = DefaultGraphic(kind);
    g.bFill = fill;
    g.fEdgeWidth = edge;
    g.fLineWidth = own;
    g.fCornerRadius = own;
    g.nEdgeCount = int(own);
    return g;
}

// A filled shape without a visible outline: edge width 0 draws a hairline, here in a
// transparent colour, so that only the fill shows.
GRAPHIC_STRUCT FillOnly(int kind, float own = 0.0f) {
    GRAPHIC_STRUCT g = Graphic(kind, true, 0, own);
    g.edgeColor = GRAPHIC_COLOR{0, 0, 0, 0};
    return g;
}

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ShapeBufferTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeBufferTest, HasItsPlaceAndInksItsPixels) {
    const ShapeCase& c = GetParam();
    IMAGE_BUFFER buffer;
    CGPoint origin{-1.0f, -1.0f};
    ASSERT_EQ(DrawGraphicRasterise(c.shape, buffer, origin), GRAPHIC_BUFFER_OK);
    EXPECT_EQ(origin.x, float(c.place.x));
    EXPECT_EQ(origin.y, float(c.place.y));
    EXPECT_EQ(buffer.width, c.place.width);
    EXPECT_EQ(buffer.height, c.place.height);
    GRAPHIC_BUFFER_PLACE planned{};
    ASSERT_TRUE(DrawGraphicShapePlace(c.shape, &planned));
    EXPECT_EQ(planned.x, c.place.x);
    EXPECT_EQ(planned.width, c.place.width);
    for (const Probe& p : c.probes) {
        const uint32_t got = BufferPixel(buffer, origin, p.x, p.y);
        if (p.expected == kPartial) {
            const uint32_t alpha = got & 0xFF;
            EXPECT_TRUE(alpha > 0 && alpha < 255) << "(" << p.x << ", " << p.y << ") " << std::hex << got;
        } else {
            EXPECT_EQ(got, p.expected) << "(" << p.x << ", " << p.y << ") " << std::hex << got;
        }
    }
}

// Pixel (x, y) covers x..x+1, y..y+1 of the drawing space; outlines straddle the border.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ShapeBufferTest,
    ::testing::Values(
        // Border at x 10 and 30, y 20 and 30; the outline covers 9..11 and 29..31.
        ShapeCase{"RectangleFilled",
                  Shape(Graphic(GRAPHIC_RECTANGLE, true, 2), 10, 20, 20, 10),
                  {8, 18, 25, 15},
                  {{20, 25, kFill}, {9, 25, kEdge}, {10, 25, kEdge}, {8, 25, 0}, {20, 30, kEdge}, {20, 31, 0}}},
        ShapeCase{"RectangleOutlined",
                  Shape(Graphic(GRAPHIC_RECTANGLE, false, 2), 10, 20, 20, 10),
                  {8, 18, 25, 15},
                  {{20, 25, 0}, {10, 25, kEdge}, {29, 25, kEdge}, {20, 19, kEdge}}},
        // The ellipse inscribed in 10..50 by 20..40, outlined 4 wide.
        ShapeCase{"EllipseFilled",
                  Shape(Graphic(GRAPHIC_ELLIPSE, true, 4), 10, 20, 40, 20),
                  {6, 16, 49, 29},
                  {{30, 30, kFill}, {10, 30, kEdge}, {49, 30, kEdge}, {11, 21, 0}, {48, 38, 0}}},
        ShapeCase{"EllipseOutlined",
                  Shape(Graphic(GRAPHIC_ELLIPSE, false, 4), 10, 20, 40, 20),
                  {6, 16, 49, 29},
                  {{30, 30, 0}, {30, 20, kEdge}, {30, 39, kEdge}, {11, 21, 0}}},
        // Corners of radius 8 keep well away from the rectangle's corners.
        ShapeCase{"RoundRectangleFilled",
                  Shape(Graphic(GRAPHIC_ROUND_RECTANGLE, true, 2, 8), 10, 20, 40, 20),
                  {8, 18, 45, 25},
                  {{30, 30, kFill}, {10, 30, kEdge}, {10, 20, 0}, {49, 39, 0}, {30, 20, kEdge}}},
        ShapeCase{"RoundRectangleOutlined",
                  Shape(Graphic(GRAPHIC_ROUND_RECTANGLE, false, 2, 8), 10, 20, 40, 20),
                  {8, 18, 45, 25},
                  {{30, 30, 0}, {49, 30, kEdge}, {10, 20, 0}}},
        ShapeCase{"RoundRectangleWithoutRadius",
                  Shape(Graphic(GRAPHIC_ROUND_RECTANGLE, false, 2, 0), 10, 20, 40, 20),
                  {8, 18, 45, 25},
                  {{10, 20, kEdge}, {49, 39, kEdge}, {30, 30, 0}}},
        // A bar 6 thick from (10, 10) to (30, 10): y 7..13.
        ShapeCase{"LineFilled",
                  Shape(FillOnly(GRAPHIC_LINE, 6), 10, 10, 30, 10),
                  {10, 7, 21, 7},
                  {{20, 10, kFill}, {20, 12, kFill}, {20, 7, kFill}, {20, 13, 0}, {10, 10, kFill}}},
        ShapeCase{"LineOutlined",
                  Shape(Graphic(GRAPHIC_LINE, false, 2, 6), 10, 10, 30, 10),
                  {8, 5, 25, 11},
                  {{20, 12, kEdge}, {20, 13, kEdge}, {20, 10, 0}, {20, 6, kEdge}, {20, 14, 0}}},
        // A diamond about the origin, vertices 20 from it: the shape spans negative coordinates.
        ShapeCase{"RegularPolygonFilled",
                  Shape(Graphic(GRAPHIC_REGULAR_POLYGON, true, 0, 4), 0, 0, 20, 0),
                  {-20, -20, 41, 41},
                  {{0, 0, kFill}, {-2, -2, kFill}, {-10, -5, kFill}, {15, 15, 0}, {-15, -15, 0}}},
        ShapeCase{"RegularPolygonOutlined",
                  Shape(Graphic(GRAPHIC_REGULAR_POLYGON, false, 2, 4), 0, 0, 20, 0),
                  {-22, -22, 45, 45},
                  {{0, 0, 0}, {19, 0, kEdge}, {-20, -1, kEdge}, {9, 10, kEdge}, {-15, -15, 0}}},
        // Borders at x -40.5 and -20.5, y -30.5 and -20.5 cut the pixels they cross in half; the
        // outward rounding keeps the left and lower ones in the buffer.
        ShapeCase{"RectangleAtNegativeCoordinates",
                  Shape(FillOnly(GRAPHIC_RECTANGLE), -40.5f, -30.5f, 20, 10),
                  {-41, -31, 21, 11},
                  {{-30, -26, kFill},
                   {-41, -26, kPartial},
                   {-21, -26, kPartial},
                   {-30, -31, kPartial},
                   {-30, -21, kPartial},
                   {-30, -20, 0}}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(ShapeRasteriser, PlacesKeepTheWorkedExamples) {
    GRAPHIC_BUFFER_PLACE place{};
    // A line from (10, 10) to (30, 10), line width 4, edge width 2: corners (10, 12), (30, 12),
    // (30, 8), (10, 8); origin (8, 6); 25 x 9 pixels.
    CGPoint corners[4];
    DrawGraphicLineCorners({10, 10}, {30, 10}, 4.0f, corners);
    const CGPoint expected[4] = {{10, 12}, {30, 12}, {30, 8}, {10, 8}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(corners[i].x, expected[i].x) << i;
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-5) << i;
    }
    ASSERT_TRUE(DrawGraphicShapePlace(Shape(Graphic(GRAPHIC_LINE, true, 2, 4), 10, 10, 30, 10), &place));
    EXPECT_EQ(place.x, 8);
    EXPECT_EQ(place.y, 6);
    EXPECT_EQ(place.width, 25);
    EXPECT_EQ(place.height, 9);
    // A rectangle (10.7, 20.2, 5.5, 3.9), edge width 1: origin (9, 19), 9 x 7 pixels.
    ASSERT_TRUE(DrawGraphicRectPlace({{10.7f, 20.2f}, {5.5f, 3.9f}}, 1.0f, &place));
    EXPECT_EQ(place.x, 9);
    EXPECT_EQ(place.y, 19);
    EXPECT_EQ(place.width, 9);
    EXPECT_EQ(place.height, 7);
    // Edge width 0: the whole-pixel extent and one pixel more.
    ASSERT_TRUE(DrawGraphicRectPlace({{10.7f, 20.2f}, {5.5f, 3.9f}}, 0.0f, &place));
    EXPECT_EQ(place.x, 10);
    EXPECT_EQ(place.width, 7);
    EXPECT_EQ(place.height, 5);
    // A triangle with centre (0, 0) and vertex (10, 0).
    const std::vector<CGPoint> v = DrawGraphicRegularPolygonVertices({0, 0}, {10, 0}, 3);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0].x, 10, 1e-4);
    EXPECT_NEAR(v[0].y, 0, 1e-4);
    EXPECT_NEAR(v[1].x, -5, 1e-4);
    EXPECT_NEAR(v[1].y, 8.66025, 1e-4);
    EXPECT_NEAR(v[2].x, -5, 1e-4);
    EXPECT_NEAR(v[2].y, -8.66025, 1e-4);
}

TEST(ShapeRasteriser, BuffersHoldTheLargestYFirstInRgbaByteOrder) {
    GRAPHIC_STRUCT g = FillOnly(GRAPHIC_RECTANGLE);
    g.fillColor = GRAPHIC_COLOR{10, 20, 200, 255};
    IMAGE_BUFFER buffer;
    CGPoint origin{};
    // Filled over y 20..30: the buffer's rows run from y 30 (untouched) down to y 20.
    ASSERT_EQ(CreateImageBufferFromDrawGraphicEllipse(buffer, origin, {{10, 20}, {20, 10}}, g), 0);
    ASSERT_EQ(buffer.height, 11);
    const unsigned char* first = buffer.pixels.get();
    const unsigned char* last = first + size_t(buffer.height - 1) * size_t(buffer.width) * 4;
    for (int i = 0; i < buffer.width * 4; ++i) EXPECT_EQ(first[i], 0) << i;
    EXPECT_EQ(last[0], 10);
    EXPECT_EQ(last[1], 20);
    EXPECT_EQ(last[2], 200);
    EXPECT_EQ(last[3], 255);

    // Translucent colours come out premultiplied.
    g.fillColor = GRAPHIC_COLOR{200, 100, 0, 128};
    ASSERT_EQ(CreateImageBufferFromDrawGraphicEllipse(buffer, origin, {{10, 20}, {20, 10}}, g), 0);
    const uint32_t px = BufferPixel(buffer, origin, 15, 25);
    EXPECT_NEAR(int(px >> 24), 100, 1);
    EXPECT_NEAR(int((px >> 16) & 0xFF), 50, 1);
    EXPECT_EQ(int((px >> 8) & 0xFF), 0);
    EXPECT_EQ(int(px & 0xFF), 128);
}

TEST(ShapeRasteriser, SpecialGeometryDrawsWhatItMeans) {
    IMAGE_BUFFER a, b;
    CGPoint oa{}, ob{};
    // A corner radius beyond half the shorter side is cut to it.
    GRAPHIC_STRUCT g = Graphic(GRAPHIC_ROUND_RECTANGLE, true, 2, 100);
    ASSERT_EQ(CreateImageBufferFromDrawGraphicRoundRectangle(a, oa, {{10, 20}, {40, 20}}, g), 0);
    g.fCornerRadius = 10;
    ASSERT_EQ(CreateImageBufferFromDrawGraphicRoundRectangle(b, ob, {{10, 20}, {40, 20}}, g), 0);
    ASSERT_EQ(a.width * a.height, b.width * b.height);
    EXPECT_EQ(0, std::memcmp(a.pixels.get(), b.pixels.get(), size_t(a.width) * a.height * 4));

    // A rectangle given by its opposite corner is the same rectangle.
    g = Graphic(GRAPHIC_ELLIPSE, true, 2);
    ASSERT_EQ(CreateImageBufferFromDrawGraphicEllipse(a, oa, {{50, 40}, {-40, -20}}, g), 0);
    ASSERT_EQ(CreateImageBufferFromDrawGraphicEllipse(b, ob, {{10, 20}, {40, 20}}, g), 0);
    EXPECT_EQ(oa.x, ob.x);
    EXPECT_EQ(oa.y, ob.y);
    ASSERT_EQ(a.width * a.height, b.width * b.height);
    EXPECT_EQ(0, std::memcmp(a.pixels.get(), b.pixels.get(), size_t(a.width) * a.height * 4));

    // An ellipse without width is the segment it spans, outlined; without either side, nothing.
    ASSERT_EQ(CreateImageBufferFromDrawGraphicEllipse(a, oa, {{10, 10}, {0, 20}}, g), 0);
    EXPECT_EQ(BufferPixel(a, oa, 9, 20), kEdge);
    EXPECT_EQ(BufferPixel(a, oa, 10, 20), kEdge);
    EXPECT_EQ(BufferPixel(a, oa, 12, 20), 0u);
    ASSERT_EQ(CreateImageBufferFromDrawGraphicEllipse(a, oa, {{10, 10}, {0, 0}}, g), 0);
    EXPECT_EQ(InkedPixels(std::vector<unsigned char>(a.pixels.get(), a.pixels.get() + a.width * a.height * 4)), 0u);

    // The ellipse routine draws nothing for the kinds it does not draw.
    for (int kind : {GRAPHIC_ROUND_RECTANGLE, GRAPHIC_REGULAR_POLYGON, GRAPHIC_LINE}) {
        g.kind = kind;
        ASSERT_EQ(CreateImageBufferFromDrawGraphicEllipse(a, oa, {{10, 20}, {40, 20}}, g), 0) << kind;
        EXPECT_EQ(InkedPixels(std::vector<unsigned char>(a.pixels.get(), a.pixels.get() + a.width * a.height * 4)), 0u)
            << kind;
    }

    // A two-vertex polygon is a stroked outline from vertex to vertex, with nothing to fill.
    g = Graphic(GRAPHIC_REGULAR_POLYGON, true, 2, 2);
    const CGPoint centreAndVertex[2] = {{0, 0}, {10, 0}};
    ASSERT_EQ(CreateImageBufferFromDrawGraphicRegularPolygon(a, oa, centreAndVertex, 2, g), 0);
    EXPECT_EQ(BufferPixel(a, oa, -5, 0), kEdge);
    EXPECT_EQ(BufferPixel(a, oa, 5, -1), kEdge);
    EXPECT_EQ(BufferPixel(a, oa, 5, 2), 0u);
}

TEST(ShapeRasteriser, EdgeWidthZeroDrawsAHairlineOneDevicePixelWide) {
    // Borders at x 10.5 and 30.5, y 20.5 and 30.5: a one-pixel pen on them covers whole pixels.
    GRAPHIC_STRUCT g = Graphic(GRAPHIC_RECTANGLE, false, 0);
    IMAGE_BUFFER buffer;
    CGPoint origin{};
    ASSERT_EQ(CreateImageBufferFromDrawGraphicEllipse(buffer, origin, {{10.5f, 20.5f}, {20, 10}}, g), 0);
    for (const Probe& p : std::vector<Probe>{
             {10, 25, kEdge}, {30, 25, kEdge}, {20, 20, kEdge}, {20, 30, kEdge}, {11, 25, 0}, {20, 25, 0}, {29, 29, 0}})
        EXPECT_EQ(BufferPixel(buffer, origin, p.x, p.y), p.expected) << "(" << p.x << ", " << p.y << ")";

    // Through a context that magnifies four times, as a preview does, the line stays one pixel.
    std::vector<unsigned char> pixels(40 * 40 * 4, 0);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, 40, 40, 40 * 4);
    cairo_t* ctx = cairo_create(surface);
    cairo_scale(ctx, 4.0, 4.0);
    CGDrawGraphicEllipseToContext(ctx, {{2.625f, 2.625f}, {5, 5}}, g, CGPoint{0, 0});  // device 10.5 .. 30.5
    cairo_destroy(ctx);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    auto alphaAt = [&](int x, int y) { return pixels[(size_t(y) * 40 + size_t(x)) * 4 + 3]; };
    EXPECT_EQ(alphaAt(10, 20), 255);
    EXPECT_EQ(alphaAt(30, 20), 255);
    EXPECT_EQ(alphaAt(20, 10), 255);
    for (int x : {9, 11, 20, 29, 31}) EXPECT_EQ(alphaAt(x, 20), 0) << x;
}

TEST(ShapeRasteriser, RefusesWhatItCannotDrawAndLeavesTheBufferAlone) {
    GRAPHIC_STRUCT g = Graphic(GRAPHIC_LINE, true, 2, 4);
    const CGPoint three[3] = {{0, 0}, {10, 0}, {10, 10}};
    IMAGE_BUFFER buffer;
    CGPoint origin{7, 7};
    EXPECT_EQ(CreateImageBufferFromDrawGraphicLine(buffer, origin, three, 3, g), GRAPHIC_BUFFER_WRONG_COUNT);
    EXPECT_EQ(CreateImageBufferFromDrawGraphicRegularPolygon(buffer, origin, three, 1, g), GRAPHIC_BUFFER_WRONG_COUNT);
    EXPECT_EQ(CreateImageBufferFromDrawGraphicPolygon(buffer, origin, three, 1, g), GRAPHIC_BUFFER_WRONG_COUNT);
    g.nEdgeCount = 1;  // fewer than two vertices
    EXPECT_EQ(CreateImageBufferFromDrawGraphicRegularPolygon(buffer, origin, three, 2, g), GRAPHIC_BUFFER_WRONG_COUNT);
    g.nEdgeCount = 0;
    EXPECT_EQ(CreateImageBufferFromDrawGraphicRegularPolygon(buffer, origin, three, 2, g), GRAPHIC_BUFFER_WRONG_COUNT);
    // Coordinates that are not finite or lie beyond a canvas's reach, and sizes no surface holds.
    g = Graphic(GRAPHIC_RECTANGLE, true, 2);
    EXPECT_EQ(CreateImageBufferFromDrawGraphicEllipse(buffer, origin, {{INFINITY, 0}, {10, 10}}, g),
              GRAPHIC_BUFFER_NO_MEMORY);
    EXPECT_EQ(CreateImageBufferFromDrawGraphicEllipse(buffer, origin, {{0, 0}, {NAN, 10}}, g),
              GRAPHIC_BUFFER_NO_MEMORY);
    EXPECT_EQ(CreateImageBufferFromDrawGraphicEllipse(buffer, origin, {{0, 0}, {1e9f, 10}}, g),
              GRAPHIC_BUFFER_NO_MEMORY);
    EXPECT_EQ(CreateImageBufferFromDrawGraphicEllipse(buffer, origin, {{0, 0}, {40000, 10}}, g),
              GRAPHIC_BUFFER_NO_MEMORY);
    g.fEdgeWidth = NAN;
    EXPECT_EQ(CreateImageBufferFromDrawGraphicEllipse(buffer, origin, {{0, 0}, {10, 10}}, g), GRAPHIC_BUFFER_NO_MEMORY);
    EXPECT_EQ(buffer.pixels, nullptr);
    EXPECT_EQ(origin.x, 7.0f);
    EXPECT_EQ(origin.y, 7.0f);
    DestroyImageBufferForDrawGraphic(buffer);  // nothing to free
}

}  // namespace
