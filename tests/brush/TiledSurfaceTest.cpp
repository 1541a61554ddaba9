// The tiled surface over a real layer cell cache: which tiles a dab reaches, the pixels it
// leaves, colour sampling and the dirty maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "kestrum/store/CellBufferCache.h"
#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"
#include "zarvolib/brush.h"
#include "zarvolib/tiledsurface.h"

namespace {

using Tile = std::pair<int, int>;

// Gives each test an empty surface drawing into a cell cache over a database in a temporary
// folder. Surface and cache work on raw pointers to the layer below, so the layers are built from
// the database up and taken down in reverse. SetUp opens an atomic section and TearDown closes it,
// so a test can draw at once, but one that ends the section itself must begin another before it
// returns. Pixel and SetPixel go straight to the cache memory, which lets tests check or prepare
// pixels without the surface taking part.
class TiledSurfaceTest : public testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<CDatabase>(dir_.file("layer.pel").c_str(), 8000);
        cache_ = std::make_unique<CCellBufferCache>(db_.get(), 1, 1, 256, 0, 0);
        surface_.SetTileSource(cache_.get());
        surface_.begin_atomic();
    }
    void TearDown() override {
        surface_.end_atomic();
        // The cache was given a raw pointer to the database, so it has to go first; both must be
        // gone before dir_ is destroyed.
        cache_.reset();
        db_.reset();
    }

    // Lists the tiles of the point's dirty map, or of the stroke's, in the order the surface
    // reports them. Callers compare vectors, so that order matters: the expected lists run by tile
    // x first, then by tile y.
    std::vector<Tile> Dirty(bool stroke = false) const {
        std::vector<Tile> out;
        int n = stroke ? surface_.GetStrokeDirtyCount() : surface_.GetDirtyCount();
        for (int i = 0; i < n; i++) {
            Tile t;
            unsigned char* mem = stroke ? surface_.GetStrokeDirtyInfo(i, &t.first, &t.second)
                                        : surface_.GetDirtyInfo(i, &t.first, &t.second);
            // The reported memory must be the cache's own tile and not a copy, or a caller would
            // read stale pixels.
            EXPECT_EQ(mem, ZPD_GetTileMemory(cache_.get(), t.first, t.second, 1));
            out.push_back(t);
        }
        return out;
    }

    // The four bytes of canvas pixel (x, y).
    std::vector<int> Pixel(int x, int y) {
        // Floor is needed left of and above the origin: x = -1 belongs to tile -1 at local column
        // 63, while integer division would give tile 0 and column -1.
        int tx = static_cast<int>(std::floor(x / 64.0)), ty = static_cast<int>(std::floor(y / 64.0));
        const unsigned char* p = ZPD_GetTileMemory(cache_.get(), tx, ty, 1) + ((y - ty * 64) * 64 + (x - tx * 64)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Writes past the surface, directly into the cache, so the change does not come from a dab and
    // marks no tile dirty. The vector must hold four values.
    void SetPixel(int x, int y, std::vector<int> v) {
        int tx = static_cast<int>(std::floor(x / 64.0)), ty = static_cast<int>(std::floor(y / 64.0));
        unsigned char* p = ZPD_GetTileMemory(cache_.get(), tx, ty, 0) + ((y - ty * 64) * 64 + (x - tx * 64)) * 4;
        for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v[i]);
    }

    pelorin_test::TempDir dir_;
    std::unique_ptr<CDatabase> db_;
    std::unique_ptr<CCellBufferCache> cache_;
    TiledSurface surface_;
};

}  // namespace

TEST_F(TiledSurfaceTest, DabsReachTheTilesUnderTheirFringe) {
    struct Case {
        float x, y, radius;
        std::vector<Tile> tiles;
    };
    // A dab reaches one pixel beyond its radius on every side. For (61, 10) with radius 2.5 the
    // right edge is 61 + 3.5 = 64.5, which is in tile 1. For (200, -100) with radius 70 the box
    // runs from 129 to 271 and from -171 to -29, giving columns 2 to 4 and rows -3 to -1, corners
    // included.
    const Case cases[] = {
        {10, 10, 3, {{0, 0}}},
        {61, 10, 2.5f, {{0, 0}, {1, 0}}},
        {-1, -1, 2, {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}}},
        {200, -100, 70, {{2, -3}, {2, -2}, {2, -1}, {3, -3}, {3, -2}, {3, -1}, {4, -3}, {4, -2}, {4, -1}}},
    };
    for (const Case& c : cases) {
        // Both maps are emptied for each case, otherwise tiles of the dab before would be listed
        // too.
        surface_.ClearDirty();
        surface_.ClearStrokeDirty();
        EXPECT_TRUE(surface_.draw_dab(c.x, c.y, c.radius, 1, 1, 1, 1, 1, 1, 1, 0));
        EXPECT_EQ(Dirty(), c.tiles) << c.x << "," << c.y;
        EXPECT_EQ(Dirty(true), c.tiles);
    }
    // The fringe of the dab at (61, 10) reaches tile (1, 0) without changing a pixel of it.
    for (int y = 0; y < 64; y++)
        for (int x = 64; x < 128; x++)
            if (Pixel(x, y)[3] != 0) ADD_FAILURE() << "pixel " << x << "," << y;

    // Marker values: an index outside the list must give null and leave the two outputs as they
    // were.
    int tx = 42, ty = 42;
    EXPECT_EQ(surface_.GetDirtyInfo(1000, &tx, &ty), nullptr);
    EXPECT_EQ(surface_.GetDirtyInfo(-1, &tx, &ty), nullptr);
    EXPECT_EQ(tx, 42);
    EXPECT_EQ(ty, 42);
}

TEST_F(TiledSurfaceTest, EmptyDabsTouchNothing) {
    // Each call spoils one argument of an otherwise good dab: here the opacity, then a tiny
    // radius, zero hardness, a position that is no number and one out of range. All must return
    // false and mark no tile.
    EXPECT_FALSE(surface_.draw_dab(10, 10, 5, 1, 1, 1, 0, 1, 1, 1, 0));
    EXPECT_FALSE(surface_.draw_dab(10, 10, 0.05f, 1, 1, 1, 1, 1, 1, 1, 0));
    EXPECT_FALSE(surface_.draw_dab(10, 10, 5, 1, 1, 1, 1, 0, 1, 1, 0));
    EXPECT_FALSE(surface_.draw_dab(NAN, 10, 5, 1, 1, 1, 1, 1, 1, 1, 0));
    // 3e9 is above 2147483647, so the position cannot be converted to an int.
    EXPECT_FALSE(surface_.draw_dab(3e9f, 10, 5, 1, 1, 1, 1, 1, 1, 1, 0));
    EXPECT_EQ(surface_.GetDirtyCount(), 0);
}

TEST_F(TiledSurfaceTest, IntegerBlendOfOnePixel) {
    struct Case {
        std::vector<int> before;
        float r, g, b, opaque, hardness, alpha;
        std::vector<int> after;
    };
    // Channels are stored multiplied by alpha, and each result is cut down to an integer. For
    // {100, 50, 20, 200} with blue, opacity 0.25 and alpha 0.5, the dab weighs 64 of 256, adds 32
    // and keeps 192: alpha is 200 * 192 / 256 + 32 = 182, red 75, green 37.5 cut to 37, and blue
    // (32 * 256 + 20 * 192) / 256 = 47.
    const Case cases[] = {
        {{0, 0, 0, 0}, 1, 1, 1, 1, 1, 1, {255, 255, 255, 255}},  // 256 clamped to 255
        {{0, 0, 0, 0}, 0.5f, 0.25f, 0, 1, 1, 1, {128, 64, 0, 255}},
        {{200, 10, 0, 255}, 0, 1, 0, 1, 1, 1, {0, 255, 0, 255}},  // a second dab covers the first
        {{200, 100, 50, 255}, 1, 1, 1, 1, 1, 0, {0, 0, 0, 0}},    // alpha target 0 clears
        {{0, 0, 0, 0}, 1, 1, 1, 0.5f, 1, 1, {128, 128, 128, 128}},
        {{255, 0, 0, 255}, 1, 1, 1, 0.5f, 1, 1, {255, 128, 128, 255}},
        {{255, 0, 0, 255}, 1, 1, 1, 0.5f, 1, 0, {127, 0, 0, 127}},  // half erased
        {{100, 50, 20, 200}, 0, 0, 1, 0.25f, 1, 0.5f, {75, 37, 47, 182}},
        {{0, 0, 0, 0}, 1, 1, 1, 2.0f, 7.0f, -1.0f, {0, 0, 0, 0}},  // clamped: opaque 1, erase
    };
    for (const Case& c : cases) {
        // Resets only the pixel under test; its neighbours keep what earlier cases left, which has
        // no effect on the result.
        SetPixel(20, 20, c.before);
        // The dab is centred on the middle of pixel (20, 20), so the distance is 0 and the pixel
        // gets the full opacity whatever the hardness.
        surface_.draw_dab(20.5f, 20.5f, 3.0f, c.r, c.g, c.b, c.opaque, c.hardness, c.alpha, 1, 0);
        EXPECT_EQ(Pixel(20, 20), c.after) << c.r << " " << c.g << " " << c.b << " " << c.opaque << " " << c.alpha;
    }
}

TEST_F(TiledSurfaceTest, SoftAndEllipticalDabShapes) {
    // Hardness 0.5, radius 10, centred on pixel (32, 32): opacity 1 at the centre, 0.75 at
    // rr = 0.25, 0.36 at rr = 0.64 (the outer formula), nothing beyond the radius.
    surface_.draw_dab(32.5f, 32.5f, 10.0f, 1, 1, 1, 1, 0.5f, 1, 1, 0);
    EXPECT_EQ(Pixel(32, 32), (std::vector<int>{255, 255, 255, 255}));
    // Five pixels from the centre, rr is 25 / 100 = 0.25, below the hardness, so the opacity is 1
    // + 0.25 - 0.25 / 0.5 = 0.75, and 0.75 * 256 = 192. At eight pixels 0.36 * 256 = 92.16 is cut
    // to 92. At eleven rr is 1.21, outside the dab.
    EXPECT_EQ(Pixel(37, 32), (std::vector<int>{192, 192, 192, 192}));
    EXPECT_EQ(Pixel(32, 40), (std::vector<int>{92, 92, 92, 92}));
    EXPECT_EQ(Pixel(43, 32), (std::vector<int>{0, 0, 0, 0}));

    // Aspect 2: the short axis is across the angle's direction.
    surface_.draw_dab(100.5f, 32.5f, 5.0f, 1, 1, 1, 1, 1, 1, 2.0f, 0.0f);
    // Along the angle, 4 pixels give rr = 16 / 25, inside. Across it the distance is doubled by
    // the aspect to 8, and 64 / 25 is outside. Turning the dab by 90 degrees swaps the two
    // results.
    EXPECT_EQ(Pixel(104, 32)[3], 255);
    EXPECT_EQ(Pixel(100, 36)[3], 0);
    surface_.draw_dab(150.5f, 32.5f, 5.0f, 1, 1, 1, 1, 1, 1, 2.0f, 90.0f);
    EXPECT_EQ(Pixel(154, 32)[3], 0);
    EXPECT_EQ(Pixel(150, 36)[3], 255);
}

// The blend works on groups of pixels, four, eight or sixteen at a time; every kernel must leave
// exactly what the per-pixel rule gives.
TEST_F(TiledSurfaceTest, RowBlendMatchesThePerPixelRule) {
    for (int width : {4, 8, 16}) {
        // The call returns the width really in use, so a different value means this processor
        // cannot run the requested kernel and the width is skipped.
        if (TiledSurface::UseKernelWidth(width) != width) {
            std::cout << "no " << width << "-pixel kernel on this processor\n";
            continue;
        }
        CCellBufferCache cache(db_.get(), 2 + width, 1, 256, 0, 0);
        TiledSurface surface;
        surface.SetTileSource(&cache);
        surface.begin_atomic();
        // The fixed seed gives every width the same 300 dabs and makes a failure repeatable.
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        std::map<Tile, std::vector<unsigned char>> ref;
        // Copies a tile from the cache the first time a dab reaches it and returns that copy from
        // then on, so the reference starts from the same bytes as the surface. References into the
        // map stay valid when more tiles are added.
        auto refTile = [&](int tx, int ty) -> std::vector<unsigned char>& {
            auto it = ref.find({tx, ty});
            if (it == ref.end()) {
                const unsigned char* mem = ZPD_GetTileMemory(&cache, tx, ty, 1);
                it = ref.emplace(Tile{tx, ty}, std::vector<unsigned char>(mem, mem + TILE_BYTES)).first;
            }
            return it->second;
        };
        for (int i = 0; i < 300; i++) {
            // Positions run from -70 to 130 and radii up to 40.5, so dabs cross tile borders and
            // negative coordinates; every tenth has a radius of at most 1.3 and covers only a few
            // pixels.
            float x = u(rng) * 200 - 70, y = u(rng) * 200 - 70;
            float radius = i % 10 == 0 ? 0.3f + u(rng) : 0.5f + u(rng) * 40;
            float cr = u(rng), cg = u(rng), cb = u(rng);
            float opaque = u(rng), hardness = i % 3 == 0 ? 1.0f : u(rng);
            float alpha = i % 4 == 0 ? u(rng) : 1.0f;
            // Dab 21, for one, also has hardness 1 and alpha 1, so its red product is 256 * 256 =
            // 65536, one more than 16 unsigned bits can hold, and the result of 256 has to be
            // clamped to 255.
            if (i % 7 == 0) {  // full strength and full channels: the blend's largest values
                opaque = 1.0f;
                cr = cb = 1.0f;
            }
            float aspect = i % 5 == 0 ? 1 + u(rng) * 4 : 1.0f;
            float angle = u(rng) * 360;

            // The rule, pixel by pixel, on copies of the tiles.
            float f = radius + 1, a = static_cast<float>(angle / 360 * 2 * 3.14159265358979323846);
            float s = sinf(a), c = cosf(a), asp = std::max(1.0f, aspect);
            int icr = static_cast<int>(cr * 256), icg = static_cast<int>(cg * 256), icb = static_cast<int>(cb * 256);
            // Flooring again after the division keeps negative rows right: row -1 is in tile -1,
            // not 0.
            for (int ty = static_cast<int>(std::floor(std::floor(y - f) / 64));
                 ty <= std::floor(std::floor(y + f) / 64); ty++)
                for (int tx = static_cast<int>(std::floor(std::floor(x - f) / 64));
                     tx <= std::floor(std::floor(x + f) / 64); tx++) {
                    auto& t = refTile(tx, ty);
                    float xc = x - 64 * tx, yc = y - 64 * ty;
                    for (int py = std::max(0, (int)std::floor(yc - f)); py <= std::min(63, (int)std::ceil(yc + f));
                         py++)
                        for (int px = std::max(0, (int)std::floor(xc - f)); px <= std::min(63, (int)std::ceil(xc + f));
                             px++) {
                            // Distances are measured from the middle of the pixel, hence the half.
                            float dx = px + 0.5f - xc, dy = py + 0.5f - yc;
                            // Turns the offset into the dab's own axes and stretches the one
                            // across the angle by the aspect, which makes the dab narrower in that
                            // direction.
                            float yy = (dy * c - dx * s) * asp, xx = dx * c + dy * s;
                            float rr = (yy * yy + xx * xx) / (radius * radius);
                            if (rr > 1) continue;
                            // The two slopes meet where rr equals the hardness, both giving opaque
                            // * hardness. Hardness 1 needs its own branch because the outer
                            // formula would divide 0 by 0 at rr = 1.
                            float opa = hardness == 1   ? opaque
                                        : rr < hardness ? opaque * (1 + rr - rr / hardness)
                                                        : opaque * (1 - rr) * hardness / (1 - hardness);
                            // The fraction is dropped at every step, and this is part of the rule:
                            // a kernel that rounds, or multiplies opacity and alpha before the
                            // first cut, can end up one off and fail the byte comparison.
                            int a1 = static_cast<int>(256 * opa);
                            int a2 = static_cast<int>(a1 * alpha);
                            int keep = 256 - a1;
                            unsigned char* p = &t[(py * 64 + px) * 4];
                            p[3] = static_cast<unsigned char>(std::min(255, p[3] * keep / 256 + a2));
                            p[0] = static_cast<unsigned char>(std::min(255, (a2 * icr + p[0] * keep) / 256));
                            p[1] = static_cast<unsigned char>(std::min(255, (a2 * icg + p[1] * keep) / 256));
                            p[2] = static_cast<unsigned char>(std::min(255, (a2 * icb + p[2] * keep) / 256));
                        }
                }
            // The surface draws only after the reference has handled the same dab. The other way
            // round, a tile copied for the first time would already contain the dab and get it
            // twice.
            surface.draw_dab(x, y, radius, cr, cg, cb, opaque, hardness, alpha, aspect, angle);
        }
        // Compares whole tiles, including those that only the fringe reached, so a write outside
        // the dab but inside these tiles is caught as well.
        for (auto& [tile, bytes] : ref) {
            const unsigned char* mem = ZPD_GetTileMemory(&cache, tile.first, tile.second, 1);
            EXPECT_EQ(memcmp(mem, bytes.data(), TILE_BYTES), 0)
                << tile.first << "," << tile.second << " width " << width;
        }
        surface.end_atomic();
    }
    // The width is set for the class and not for one surface, so without this call the last choice
    // would carry over to later tests.
    TiledSurface::UseKernelWidth(16);
}

TEST_F(TiledSurfaceTest, ColourSamplesUndoThePremultiplication) {
    float r = -1, g = -1, b = -1, a = -1;
    surface_.get_color(10, 10, 5, &r, &g, &b, &a);
    // With nothing painted alpha is 0 and there is no colour to divide out; the sample then
    // reports pure green with alpha 0.
    EXPECT_EQ(std::vector<float>({r, g, b, a}), std::vector<float>({0, 1, 0, 0}));

    surface_.draw_dab(-20, -20, 30, 0.5f, 0.25f, 0, 1, 1, 1, 1, 0);  // (128, 64, 0, 255)
    // Emptied here so that the count checked after the sample shows that sampling alone marks no
    // tile.
    surface_.ClearDirty();
    surface_.get_color(-20, -20, 10, &r, &g, &b, &a);
    // The colour is the stored channel divided by the stored alpha, 128 / 255, so it is close to
    // the 0.5 painted but not equal. Alpha is measured against 256, so a full 255 reads as 255 /
    // 256.
    EXPECT_NEAR(r, 128.0 / 255, 1e-5);
    EXPECT_NEAR(g, 64.0 / 255, 1e-5);
    EXPECT_NEAR(b, 0.0, 1e-6);
    EXPECT_NEAR(a, 255.0 / 256, 1e-5);
    EXPECT_EQ(surface_.GetDirtyCount(), 0);

    // Half the disc painted at half coverage: alpha is the weighted mean, colour is unmixed.
    surface_.draw_dab(300, 300, 0.1f, 1, 1, 1, 1, 1, 1, 1, 0);
    // Blue equals alpha in the stored bytes, so it must come back as 100 / 100 = 1 while alpha is
    // 100 / 256. The sample is centred on this pixel with radius 0.5, and no other pixel has its
    // middle inside.
    SetPixel(300, 300, {0, 0, 100, 100});
    surface_.get_color(300.5f, 300.5f, 0.5f, &r, &g, &b, &a);
    EXPECT_NEAR(a, 100.0 / 256, 1e-5);
    EXPECT_NEAR(b, 1.0, 1e-5);
    EXPECT_NEAR(r, 0.0, 1e-6);
}

TEST_F(TiledSurfaceTest, OnlyCheapColourSamplesAreTakenForCallersThatMayNotUseThem) {
    surface_.draw_dab(0, 0, 100, 0.5f, 0.25f, 0, 1, 1, 1, 1, 0);
    float r = -1, g = -1, b = -1, a = -1, r2 = -1, g2 = -1, b2 = -1, a2 = -1;
    // The limit itself still counts as cheap, and a sample that is taken must equal the one from
    // get_color exactly.
    ASSERT_TRUE(surface_.get_color_unless_costly(3, 4, TiledSurface::kCheapSampleRadius, &r, &g, &b, &a));
    surface_.get_color(3, 4, TiledSurface::kCheapSampleRadius, &r2, &g2, &b2, &a2);
    EXPECT_EQ(std::vector<float>({r, g, b, a}), std::vector<float>({r2, g2, b2, a2}));
    // Reset to the marker, so the check below can tell that a refused sample writes no red value.
    r = -1;
    EXPECT_FALSE(surface_.get_color_unless_costly(3, 4, TiledSurface::kCheapSampleRadius + 1, &r, &g, &b, &a));
    EXPECT_EQ(r, -1.0f);
}

TEST_F(TiledSurfaceTest, OneInputPointWritesABoundedArea) {
    // Widest dabs far apart within one input point: the tiles stop at the bound, whole dabs are
    // refused beyond it, and the next point starts afresh.
    int painted = 0;
    // The centres are 4000 apart and each dab reaches 801 to either side, so no two dabs share a
    // tile and each one adds its full number to the count.
    for (int i = 0; i < 40; i++)
        painted += surface_.draw_dab(4000.0f * i, 0.0f, 800.0f, 1, 1, 1, 1, 1, 1, 1, 0) ? 1 : 0;
    EXPECT_TRUE(surface_.is_full());
    EXPECT_LE(surface_.GetDirtyCount(), TiledSurface::kMaxTilesPerPoint);
    // Dabs are taken or refused whole, so the count may stop short of the bound by about one dab.
    // The first spans tiles -13 to 12 both ways, 26 * 26 = 676.
    EXPECT_GT(surface_.GetDirtyCount(), TiledSurface::kMaxTilesPerPoint - 700);
    EXPECT_LT(painted, 40);
    // Ending the section, clearing the map and beginning again is how the test passes to the next
    // input point, where the bound counts from zero.
    surface_.end_atomic();
    surface_.ClearDirty();
    surface_.begin_atomic();
    EXPECT_FALSE(surface_.is_full());
    EXPECT_TRUE(surface_.draw_dab(0.0f, 0.0f, 3.0f, 1, 1, 1, 1, 1, 1, 1, 0));

    // A settings text with a base radius far beyond the table and tracking noise: a stroke of
    // four points stays near its path and within the bound at every point.
    surface_.end_atomic();
    surface_.ClearDirty();
    Brush b;
    b.set_base_value(BRUSH_OPAQUE, 1.0f);
    b.set_base_value(BRUSH_OPAQUE_MULTIPLY, 1.0f);
    b.set_base_value(BRUSH_HARDNESS, 1.0f);
    b.set_base_value(BRUSH_RADIUS_LOGARITHMIC, 10.3f);
    b.set_base_value(BRUSH_DABS_PER_ACTUAL_RADIUS, 2.0f);
    b.set_base_value(BRUSH_TRACKING_NOISE, 0.5f);
    std::set<Tile> all;
    const float xs[] = {0.0f, 100.0f, 200.0f, 300.0f};
    for (int i = 0; i < 4; i++) {
        // Every point gets its own atomic section, because the bound applies to one point and not
        // to the stroke.
        surface_.begin_atomic();
        b.stroke_to(&surface_, xs[i], 0.0f, 0.5f, i == 0 ? 5.1 : 0.05);
        surface_.end_atomic();
        EXPECT_LE(surface_.GetDirtyCount(), TiledSurface::kMaxTilesPerPoint) << "point " << i;
        // The dirty list has to be read before ClearDirty below empties it for the next point.
        for (const Tile& t : Dirty()) {
            all.insert(t);
            // The noise moves the followed position by at most a few base radii of 800.
            EXPECT_LT(std::abs(t.first), 120) << "point " << i;
            // 120 tiles are 7680 pixels, while the path itself ends at x = 300.
            EXPECT_LT(std::abs(t.second), 120) << "point " << i;
        }
        surface_.ClearDirty();
    }
    // A stroke that painted nothing would pass all the checks above, so at least one tile must
    // have been reached.
    EXPECT_GT(all.size(), 0u);
    surface_.begin_atomic();  // the fixture ends one
}
