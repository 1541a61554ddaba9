// The progress timer on the GL fixture: the area each type shows at 0, 25, 50 and 100 percent
// (counted per quarter of the sprite), the vertices of the radial sweep, clamping, and the colour
// taken from the sprite.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "misc_nodes/CCProgressTimer.h"
#include "sprite_nodes/CCSprite.h"

using namespace pel2d;
using pel2d_test::RenderTest;

namespace {

// Covered pixels in the sprite's four quarters: top-left, top-right, bottom-left, bottom-right.
typedef std::array<int, 4> Quarters;

// One table row: the settings given to a fresh timer and the pixels each quarter of its sprite
// should then show. A quarter is 16 x 16, so 256 means full. A bar growing from the left at 25
// percent covers 8 of the 32 columns, which is 8 x 16 = 128 pixels in each of the two left
// quarters.
struct Coverage {
    // Also becomes the suffix of the generated test's name, so it must be unique and hold only
    // characters gtest accepts there.
    const char* name;
    CCProgressTimerType type;
    bool reverse;
    CCPoint midpoint;
    // How far each axis of a bar follows the percentage: an axis with 1 grows from nothing, one
    // with 0 stays at full size. With (0, 1) at 50 percent the area is 32 wide and 16 high, 128
    // pixels a quarter.
    CCPoint rate;
    float percentage;
    Quarters quarters;  // of 256 pixels each
};

class ProgressTimerTest : public RenderTest, public ::testing::WithParamInterface<Coverage> {
protected:
    // A 32 x 32 timer centred on the target.
    CCProgressTimer* timer(uint32_t rgba = 0xFFFFFFFFu) {
        CCProgressTimer* t = CCProgressTimer::create(CCSprite::createWithTexture(solidTexture(32, 32, rgba)));
        // Centred on 32, the sprite covers pixels 16 to 47 both ways, the range quarters() scans.
        t->setPosition(CCPoint(32, 32));
        return t;
    }

    Quarters quarters() const {
        Quarters q = {0, 0, 0, 0};
        std::vector<uint8_t> pixels = target->readAll();
        for (int y = 16; y < 48; ++y) {
            for (int x = 16; x < 48; ++x) {
                // The fourth byte is alpha. The target is cleared to 0 and the sprite is opaque,
                // so 127 separates shown from not shown.
                if (pixels[(static_cast<size_t>(y) * kWidth + x) * 4 + 3] > 127) {
                    // Rows count from the bottom, so y of 32 and up belongs to the top quarters.
                    // Pixel (40, 20) goes to index 2 + 1 = 3, bottom right.
                    q[(y >= 32 ? 0 : 2) + (x >= 32 ? 1 : 0)]++;
                }
            }
        }
        return q;
    }
};

}  // namespace

TEST_P(ProgressTimerTest, ShowsTheCoveredArea) {
    const Coverage& c = GetParam();
    CCProgressTimer* t = timer();
    // The settings come before the percentage because a change of type drops the vertices, and
    // they are built again only when the percentage changes.
    t->setType(c.type);
    t->setReverseProgress(c.reverse);
    t->setMidpoint(c.midpoint);
    t->setBarChangeRate(c.rate);
    // Setting the value a timer already has does nothing, so a row of 0 set directly would pass
    // without any vertices being worked out.
    t->setPercentage(c.percentage == 0 ? 50 : 0);  // reach the value from another one
    t->setPercentage(c.percentage);
    t->visit();
    Quarters got = quarters();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i], c.quarters[i], 6) << "quarter " << i;
    }
}

// Radial rows sweep clockwise from 12 o'clock, or the other way in reverse. A bar from the centre
// scales both axes, so 25 percent shows 8 x 8 = 64 pixels, 16 a quarter. A reversed bar shows what
// is left over: at 25 percent the left 8 columns are gone, leaving 128 in each left quarter and
// 256 in each right one.
INSTANTIATE_TEST_SUITE_P(
    Types, ProgressTimerTest,
    ::testing::Values(
        Coverage{"Radial0", kCCProgressTimerTypeRadial, false, CCPoint(0.5f, 0.5f), CCPoint(1, 1), 0, {0, 0, 0, 0}},
        Coverage{"Radial25", kCCProgressTimerTypeRadial, false, CCPoint(0.5f, 0.5f), CCPoint(1, 1), 25, {0, 256, 0, 0}},
        Coverage{
            "Radial50", kCCProgressTimerTypeRadial, false, CCPoint(0.5f, 0.5f), CCPoint(1, 1), 50, {0, 256, 0, 256}},
        Coverage{"Radial100",
                 kCCProgressTimerTypeRadial,
                 false,
                 CCPoint(0.5f, 0.5f),
                 CCPoint(1, 1),
                 100,
                 {256, 256, 256, 256}},
        Coverage{"RadialReverse25",
                 kCCProgressTimerTypeRadial,
                 true,
                 CCPoint(0.5f, 0.5f),
                 CCPoint(1, 1),
                 25,
                 {256, 0, 0, 0}},
        Coverage{"RadialReverse50",
                 kCCProgressTimerTypeRadial,
                 true,
                 CCPoint(0.5f, 0.5f),
                 CCPoint(1, 1),
                 50,
                 {256, 0, 256, 0}},
        Coverage{"BarFromLeft0", kCCProgressTimerTypeBar, false, CCPoint(0, 0), CCPoint(1, 0), 0, {0, 0, 0, 0}},
        Coverage{"BarFromLeft25", kCCProgressTimerTypeBar, false, CCPoint(0, 0), CCPoint(1, 0), 25, {128, 0, 128, 0}},
        Coverage{"BarFromLeft50", kCCProgressTimerTypeBar, false, CCPoint(0, 0), CCPoint(1, 0), 50, {256, 0, 256, 0}},
        Coverage{
            "BarFromLeft100", kCCProgressTimerTypeBar, false, CCPoint(0, 0), CCPoint(1, 0), 100, {256, 256, 256, 256}},
        Coverage{"BarFromCentre25",
                 kCCProgressTimerTypeBar,
                 false,
                 CCPoint(0.5f, 0.5f),
                 CCPoint(1, 1),
                 25,
                 {16, 16, 16, 16}},
        Coverage{"BarFromCentre50",
                 kCCProgressTimerTypeBar,
                 false,
                 CCPoint(0.5f, 0.5f),
                 CCPoint(1, 1),
                 50,
                 {64, 64, 64, 64}},
        Coverage{"BarFromCentre100",
                 kCCProgressTimerTypeBar,
                 false,
                 CCPoint(0.5f, 0.5f),
                 CCPoint(1, 1),
                 100,
                 {256, 256, 256, 256}},
        Coverage{"BarFullWidthHalfHeight50",
                 kCCProgressTimerTypeBar,
                 false,
                 CCPoint(0.5f, 0.5f),
                 CCPoint(0, 1),
                 50,
                 {128, 128, 128, 128}},
        Coverage{"BarFromRight25", kCCProgressTimerTypeBar, false, CCPoint(1, 0), CCPoint(1, 0), 25, {0, 128, 0, 128}},
        Coverage{"BarReverse25", kCCProgressTimerTypeBar, true, CCPoint(0, 0), CCPoint(1, 0), 25, {128, 256, 128, 256}},
        Coverage{"BarReverse100", kCCProgressTimerTypeBar, true, CCPoint(0, 0), CCPoint(1, 0), 100, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<Coverage>& info) { return std::string(info.param.name); });

TEST_F(ProgressTimerTest, TheRadialSweepPassesCornersAndEndsAtTheHitPoint) {
    CCProgressTimer* t = timer();
    EXPECT_TRUE(t->getVertexData().empty());  // a new timer draws nothing
    t->setPercentage(25);
    ASSERT_EQ(t->getVertexData().size(), 4u);
    // midpoint, 12 o'clock, the top-right corner, the hit on the right edge at half height
    EXPECT_FLOAT_EQ(t->getVertexData()[1].vertices.x, 16.0f);
    EXPECT_FLOAT_EQ(t->getVertexData()[1].vertices.y, 32.0f);
    EXPECT_FLOAT_EQ(t->getVertexData()[3].vertices.x, 32.0f);
    EXPECT_NEAR(t->getVertexData()[3].vertices.y, 16.0f, 1e-4);
    t->setPercentage(100);
    // At 100 the fan holds the midpoint, 12 o'clock, all four corners and the hit back at the top:
    // 7 vertices. At 0 no corner is passed, and the 3 left enclose no area.
    EXPECT_EQ(t->getVertexData().size(), 7u);
    t->setPercentage(0);
    EXPECT_EQ(t->getVertexData().size(), 3u);

    t->setReverseProgress(true);
    // The sweep now runs the other way, so the hit at a quarter turn lies on the left edge at the
    // same height.
    t->setPercentage(25);
    EXPECT_FLOAT_EQ(t->getVertexData()[3].vertices.x, 0.0f);  // the left edge
    EXPECT_NEAR(t->getVertexData()[3].vertices.y, 16.0f, 1e-4);
}

TEST_F(ProgressTimerTest, PercentagesAreClampedAndTypeChangesWaitForTheNextValue) {
    CCProgressTimer* t = timer();
    t->setPercentage(150);
    EXPECT_FLOAT_EQ(t->getPercentage(), 100.0f);
    t->setType(kCCProgressTimerTypeBar);
    EXPECT_TRUE(t->getVertexData().empty());
    // The draw counter is global, so it is zeroed right before the visit it is to measure.
    g_uNumberOfDraws = 0;
    t->visit();
    EXPECT_EQ(g_uNumberOfDraws, 0u);
    t->setPercentage(100);  // unchanged: still nothing
    EXPECT_TRUE(t->getVertexData().empty());
    // A value different from the stored 100 finally builds the bar, a single quad of 4 vertices.
    t->setPercentage(40);
    EXPECT_EQ(t->getVertexData().size(), 4u);
    // Each axis is clamped to 0..1 by itself: 2 becomes 1 and -1 becomes 0.
    t->setMidpoint(CCPoint(2, -1));
    EXPECT_TRUE(t->getMidpoint().equals(CCPoint(1, 0)));
}

TEST_F(ProgressTimerTest, ColourComesFromTheSprite) {
    CCProgressTimer* t = timer();
    t->getSprite()->setColor(ccc3(255, 0, 0));
    // Set after the sprite's red, and to blue, to show that the timer's own colour does not reach
    // the pixels: the one read below is still red.
    t->setColor(ccc3(0, 0, 255));
    t->setPercentage(100);
    t->visit();
    EXPECT_PIXEL_NEAR(pixel(32, 32), 0xFF0000FFu);
    // This pixel lies outside the sprite's 16 to 47 and must keep the cleared value.
    EXPECT_EQ(pixel(10, 10), 0u);
}
