// The property-bar base: its background and separator, and the touches it keeps from the canvas.
#include <gtest/gtest.h>

#include "CIBar.h"
#include "WidgetTestSupport.h"
#include "cocoa/CCArray.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using pel2d_test::TouchCatcher;
using pel2d_test::WidgetTest;

namespace {

// Puts a 2048 x 50 bar at (0, 700) in a scene with a touch-catching canvas and checks how the bar
// is laid out and which touches it keeps. The canvas counts the touches that get past the bar, so
// a count of 0 means the bar claimed the touch. The parameterised fixture below reuses this set-up
// with one touch per case.
class WidgetBarTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        resizeWindow(2048, 768);
        bar = new CIBar();
        // Gives up the reference from new, so the scene has to hold the bar; no test releases it.
        bar->autorelease();
        bar->setContentSize(CCSizeMake(2048, 50));
        bar->setPosition(ccp(0, 700));
        canvas = TouchCatcher::create(0);
        scene->addChild(canvas);
        scene->addChild(bar);
    }

    CIBar* bar = nullptr;
    TouchCatcher* canvas = nullptr;
};

}  // namespace

TEST_F(WidgetBarTest, BackgroundOverhangsTheBarAndTheSeparatorStandsAtItsFirstItem) {
    ASSERT_EQ(bar->getChildrenCount(), 2u);
    CCRect background = static_cast<CCNode*>(bar->getChildren()->objectAtIndex(0))->boundingBox();
    CCRect separator = static_cast<CCNode*>(bar->getChildren()->objectAtIndex(1))->boundingBox();
    // 53 points centred on the bar's 50 leave 1.5 over at each end: from -1.5 to 51.5.
    EXPECT_TRUE(pel2d_test::rectNear(background, CCRectMake(0, -1.5f, 2048, 53)));
    EXPECT_NEAR(separator.size.height, 40, 1e-3);
    EXPECT_NEAR(separator.getMidX(), 60, 1e-3);
    EXPECT_NEAR(separator.getMidY(), 28, 1e-3);
    EXPECT_EQ(bar->getFirstSeparatorPositionX(), 60);
}

struct BarTouch {
    const char* name;
    float x;
    float y;  // in the bar's space
    bool claimed;
};

class WidgetBarTouchTest : public WidgetBarTest, public ::testing::WithParamInterface<BarTouch> {};

TEST_P(WidgetBarTouchTest, ClaimsExactlyTheTouchesOnTheBar) {
    const BarTouch& c = GetParam();
    touchDown(c.x, 700 + c.y);
    touchUp(c.x, 700 + c.y);
    EXPECT_EQ(canvas->began, c.claimed ? 0 : 1) << c.name;
}

// The edges at 2048 and 50 belong to the bar. At y = 51 the background still reaches, up to 51.5,
// but the touch passes: the bar's own height ends at 50.
INSTANTIATE_TEST_SUITE_P(Points, WidgetBarTouchTest,
                         ::testing::Values(BarTouch{"BottomLeftCorner", 0, 0, true},
                                           BarTouch{"TopRightCorner", 2048, 50, true},
                                           BarTouch{"WhereNoChildIs", 1500, 10, true},
                                           BarTouch{"OverTheBackgroundsOverhang", 10, 51, false},
                                           BarTouch{"BelowTheBar", 10, -1, false}),
                         [](const ::testing::TestParamInfo<BarTouch>& info) { return info.param.name; });
