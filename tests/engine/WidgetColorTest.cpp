// The colour picker (layout, the colour under a touch, touches beside the wheel, colours set by
// code, the brightness slider) and the colour swatch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CIColorItem.h"
#include "CIColorPicker.h"
#include "WidgetTestSupport.h"
#include "support/CCNotificationCenter.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using pel2d_test::TouchCatcher;
using pel2d_test::WidgetTest;

namespace {

// Drives a colour picker and a swatch with simulated touches and checks what they show and report.
// A touch on the wheel sets hue and saturation, the slider sets brightness, and the resulting
// colour goes to the delegate, where ColourLog stores it. Since a new picker has brightness 0 and
// reports black, tests that look at wheel colours first raise the slider to 1 and then clear the
// log. Window positions are the picker's own plus (50, 20), which is why touches aim around (120,
// 120) while the marker is expected around (70, 100).
struct Rgb {
    int r;
    int g;
    int b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class ColourLog : public CIColorPickerDelegate {
public:
    // Keeps each report in order, repeats included, so tests can count the calls as well as read
    // the last colour.
    void colorPickerValueChanged(int r, int g, int b) override { colours.push_back({r, g, b}); }
    std::vector<Rgb> colours;
};

// A picker of 175 x 200 at (50, 20): its wheel (diameter 120) is centred at (120, 120) in the
// window, its slider at (208, 120). A layer under it catches what it lets through.
class WidgetColorPickerTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        picker = CIColorPicker::create();
        picker->setContentSize(CCSizeMake(175, 200));
        picker->setPosition(ccp(50, 20));
        picker->setColorPickerDelegate(&log);
        scene->addChild(picker);
        under = TouchCatcher::create(0);
        scene->addChild(under);
    }
    void TearDown() override {
        // The test holds its own reference to the picker and drops it before the base class tears
        // down.
        picker->release();
        WidgetTest::TearDown();
    }

    void tap(float x, float y) {
        touchDown(x, y);
        touchUp(x, y);
    }

    CIColorPicker* picker = nullptr;
    TouchCatcher* under = nullptr;
    ColourLog log;
    const CCPoint centre = ccp(120, 120);
};

}  // namespace

TEST_F(WidgetColorPickerTest, LaysOutTheWheelBesideTheBrightnessSlider) {
    ASSERT_NE(picker->getWheel(), nullptr);
    ASSERT_NE(picker->getSlider(), nullptr);
    CCRect wheel = picker->getWheel()->boundingBox();
    EXPECT_NEAR(wheel.size.width, 120, 1e-3);
    EXPECT_NEAR(wheel.getMidX(), 70, 1e-3);
    EXPECT_NEAR(wheel.getMidY(), 100, 1e-3);
    EXPECT_TRUE(picker->getSlider()->getPosition().equals(ccp(158, 100)));
    EXPECT_TRUE(picker->getMarker()->getPosition().equals(ccp(70, 100)));
    EXPECT_EQ(picker->getSlider()->getTouchPriority(), -10);
}

// One touch, as an offset from the wheel's centre with dy pointing up, and what it yields at full
// brightness.
struct WheelTouch {
    const char* name;
    float dx;
    float dy;
    Rgb colour;
    double hue;  // -1: any
    double saturation;
};

class WidgetColorWheelTouchTest : public WidgetColorPickerTest, public ::testing::WithParamInterface<WheelTouch> {};

TEST_P(WidgetColorWheelTouchTest, ReportsTheColourUnderTheTouch) {
    const WheelTouch& t = GetParam();
    picker->getSlider()->setValue(1);
    // Setting the slider may itself report a colour; the count of 1 below is for the tap alone.
    log.colours.clear();

    tap(centre.x + t.dx, centre.y + t.dy);
    EXPECT_EQ(under->began, 0) << "the wheel claims the touch";
    ASSERT_EQ(log.colours.size(), 1u);
    // touches reach the picker through float transforms: a point may land a hair away
    EXPECT_NEAR(log.colours[0].r, t.colour.r, 1);
    EXPECT_NEAR(log.colours[0].g, t.colour.g, 1);
    EXPECT_NEAR(log.colours[0].b, t.colour.b, 1);
    if (t.hue >= 0) {
        // Folds the difference into -180 to 180, so that hues on either side of 0 compare as
        // close: 359.9995 against 0 gives 899.9995, then 179.9995, then -0.0005.
        double turn = std::fmod(picker->getHue() - t.hue + 540.0, 360.0) - 180.0;
        EXPECT_NEAR(turn, 0, 1e-3);
    }
    // Saturation is the distance over the radius of 60: 30 gives 0.5, and 59.99 gives 0.9998,
    // within the tolerance of 1.
    EXPECT_NEAR(picker->getSaturation(), t.saturation, 1e-3);
    EXPECT_LT(ccpDistance(picker->getMarker()->getPosition(), ccp(70 + t.dx, 100 + t.dy)), 1e-3f);
}

// The edge cases stop at 59.99 to stay inside the disc. Half way up, hue 90 is (127.5, 255, 0) at
// full saturation; mixed half and half with white it gives (191.25, 255, 127.5), listed without
// the fractions. The centre has no hue to compare, hence -1.
INSTANTIATE_TEST_SUITE_P(Points, WidgetColorWheelTouchTest,
                         ::testing::Values(WheelTouch{"RedAtTheRightEdge", 59.99f, 0, {255, 0, 0}, 0, 1},
                                           WheelTouch{"HalfwayUp", 0, 30, {191, 255, 127}, 90, 0.5},
                                           WheelTouch{"CyanAtTheLeftEdge", -59.99f, 0, {0, 255, 255}, 180, 1},
                                           WheelTouch{"StraightDown", 0, -59.99f, {127, 0, 255}, 270, 1},
                                           WheelTouch{"WhiteAtTheCentre", 0, 0, {255, 255, 255}, -1, 0}),
                         [](const ::testing::TestParamInfo<WheelTouch>& info) { return info.param.name; });

TEST_F(WidgetColorPickerTest, TouchesBesideTheDiscPassOnAndChangeNothing) {
    picker->getSlider()->setValue(1);
    log.colours.clear();
    tap(centre.x + 61, centre.y);       // just past the rim
    tap(centre.x + 55, centre.y + 55);  // inside the wheel's square, outside its disc
    tap(centre.x - 58, centre.y - 58);
    EXPECT_EQ(under->began, 3);
    EXPECT_TRUE(log.colours.empty());
    EXPECT_TRUE(picker->getMarker()->getPosition().equals(ccp(70, 100)));

    // a drag that leaves the disc leaves the marker where it was last on the disc
    touchDown(centre.x + 42, centre.y + 42);
    // (42, 42) is 59.4 from the centre and (60, 60) is 84.9, past the radius of 60, so the press
    // reports a colour and the drag adds none.
    touchDrag(centre.x + 60, centre.y + 60);
    touchUp(centre.x + 60, centre.y + 60);
    EXPECT_EQ(log.colours.size(), 1u);
    EXPECT_TRUE(picker->getMarker()->getPosition().equals(ccp(112, 142)));
}

TEST_F(WidgetColorPickerTest, ATouchOnTheRimEitherTakesItsColourOrChangesNothing) {
    picker->getSlider()->setValue(1);
    const CCPoint wheelCentre = picker->convertToWorldSpace(picker->getWheel()->getPosition());
    const float radius = picker->getWheel()->boundingBox().size.width / 2;
    // Touches around the whole rim, each a few units in the last place inside or outside it,
    // where single and double precision disagree about the distance.
    int claimed = 0;
    for (int degrees = 0; degrees < 360; degrees += 3) {
        const float angle = float(degrees) * float(M_PI) / 180.0f;
        for (int ulps = -3; ulps <= 3; ++ulps) {
            // Floats between 32 and 64 are 2^-18 apart, so with a radius of 60 each ulp moves the
            // reach by the smallest step the type can hold.
            const float reach = radius + float(ulps) * std::ldexp(1.0f, -18);
            const float x = wheelCentre.x + reach * std::cos(angle), y = wheelCentre.y + reach * std::sin(angle);
            const int passedOn = under->began;
            const size_t reported = log.colours.size();
            const CCPoint marker = picker->getMarker()->getPosition();
            tap(x, y);
            const bool tookIt = under->began == passedOn;
            const bool coloured = log.colours.size() == reported + 1;
            claimed += tookIt;
            // Claiming a touch and colouring from it must agree: a touch claimed without a colour
            // would have no effect here and be lost to the layer below as well.
            EXPECT_EQ(tookIt, coloured) << degrees << " degrees, " << ulps << " ulps";
            if (!coloured) {
                EXPECT_TRUE(picker->getMarker()->getPosition().equals(marker))
                    << degrees << " degrees, " << ulps << " ulps: moved without a colour";
            }
        }
    }
    EXPECT_GT(claimed, 0);
    // 120 angles by 7 distances make 840 taps; the two bounds together prove that some were
    // claimed and some were not, so both outcomes were tested.
    EXPECT_LT(claimed, 120 * 7);
}

TEST_F(WidgetColorPickerTest, AColourSetByCodeMovesMarkerAndSliderAndReachesTheDelegateTwice) {
    picker->setRGBColor(255, 0, 0);
    EXPECT_LT(ccpDistance(picker->getMarker()->getPosition(), ccp(130, 100)), 1e-3f) << "on the rim, right";
    EXPECT_EQ(picker->getSlider()->getValue(), 1);
    EXPECT_EQ(log.colours, (std::vector<Rgb>{{255, 0, 0}, {255, 0, 0}}));
    float r = 0;
    float g = 0;
    float b = 0;
    picker->getRGBColor(&r, &g, &b);
    EXPECT_FLOAT_EQ(r, 255);

    log.colours.clear();
    picker->setRGBColor(102, 102, 102);  // a grey: centre, slider at 0.4
    EXPECT_TRUE(picker->getMarker()->getPosition().equals(ccp(70, 100)));
    EXPECT_NEAR(picker->getSlider()->getValue(), 0.4f, 1e-5);
    EXPECT_EQ(log.colours, (std::vector<Rgb>{{102, 102, 102}, {102, 102, 102}}));
    EXPECT_EQ(picker->getWheel()->getColor().r, 102) << "the wheel darkens with the brightness";
}

TEST_F(WidgetColorPickerTest, AtZeroBrightnessTheWheelIsBlackAndEveryTouchReportsBlack) {
    EXPECT_EQ(picker->getWheel()->getColor().r, 0) << "a new picker shows value 0";
    tap(centre.x + 59.99f, centre.y);
    // back() on an empty vector is undefined, so a failure here has to stop the test.
    ASSERT_FALSE(log.colours.empty());
    EXPECT_EQ(log.colours.back(), (Rgb{0, 0, 0}));
    // the slider shows the fully bright colour of the chosen point
    EXPECT_EQ(picker->getSlider()->getBackgroundSprite()->getColor().r, 255);
    EXPECT_EQ(picker->getSlider()->getBackgroundSprite()->getColor().g, 0);

    // dragging the slider up brightens the chosen colour
    CCPoint slider = ccp(208, 120);
    // 66 above the middle is 2 past the end of the track, at 64, and the brightness stops at full.
    touchDown(slider.x, slider.y + 66);  // over the top of its 128-point track
    touchUp(slider.x, slider.y + 66);
    EXPECT_EQ(under->began, 0);
    EXPECT_EQ(log.colours.back(), (Rgb{255, 0, 0}));
}

TEST_F(WidgetColorPickerTest, BrightnessFromBlackIsTheGreyOfThatBrightness) {
    // a new picker (black, nothing chosen on the wheel) and black set by code (no hue)
    const CCPoint slider = ccp(208, 120);
    for (bool setByCode : {false, true}) {
        SCOPED_TRACE(setByCode ? "black set by code" : "a new picker");
        if (setByCode) picker->setRGBColor(0, 0, 0);
        log.colours.clear();
        touchDown(slider.x, slider.y + 66);  // over the top of its 128-point track
        touchUp(slider.x, slider.y + 66);
        ASSERT_FALSE(log.colours.empty());
        EXPECT_EQ(log.colours.back(), (Rgb{255, 255, 255}));
        touchDown(slider.x, slider.y);  // half way
        touchUp(slider.x, slider.y);
        // 0.5 * 255 = 127.5: the delegate's integers drop the half, while getRGBColor keeps it.
        EXPECT_EQ(log.colours.back(), (Rgb{127, 127, 127}));
        float r = 0;
        float g = 0;
        float b = 0;
        picker->getRGBColor(&r, &g, &b);
        EXPECT_FLOAT_EQ(g, 127.5f);
        // the slider shows the fully bright colour: white
        EXPECT_EQ(picker->getSlider()->getBackgroundSprite()->getColor().b, 255);
        // Back to black for the second pass, which uses the same picker.
        picker->getSlider()->setValue(0);
    }
}

namespace {

// Records the objects posted to it; the pointers are for comparison and hold no reference.
class Listener : public CCObject {
public:
    void onActive(CCObject* object) { posted.push_back(object); }
    std::vector<CCObject*> posted;
};

}  // namespace

TEST_F(WidgetTest, ASwatchTakesAColourOnlyWhileActiveAndAnnouncesATouch) {
    CIColorItem* item = CIColorItem::create();
    item->setContentSize(CCSizeMake(20, 20));
    item->setPosition(ccp(10, 10));
    scene->addChild(item);
    EXPECT_NEAR(item->getSwatch()->getScale(), 1, 1e-5) << "18 points inside a 20-point frame";

    item->setColorItemRGB(10, 20, 30);
    int r = 0;
    int g = 0;
    int b = 0;
    item->getColorItemRGB(&r, &g, &b);
    // Still 255 and not 10: a swatch that is not active ignores a new colour.
    EXPECT_EQ(r, 255);
    EXPECT_EQ(item->getSwatch()->getColor().r, 255);

    item->setColorItemActive(true);
    EXPECT_EQ(item->getFrame()->getColor().r, 0);
    // 286 is beyond the range of one colour byte; the sprite shows 286 - 256 = 30.
    item->setColorItemRGB(10, 20, 30 + 256);
    item->getColorItemRGB(&r, &g, &b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(item->getSwatch()->getColor().b, 30);

    Listener listener;
    CCNotificationCenter::sharedNotificationCenter()->addObserver(&listener, notificationSelector(Listener::onActive),
                                                                  kNotificationColorItemActive, nullptr);
    // The item runs from 10 to 30 with its edge included, so 30 is a hit and 31 a miss: one post
    // in all.
    touchDown(30, 30);  // the top right corner
    touchUp(30, 30);
    touchDown(31, 30);
    touchUp(31, 30);
    // The listener lives on the stack, so it has to leave the notification centre before it goes
    // out of scope.
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(&listener, kNotificationColorItemActive);
    ASSERT_EQ(listener.posted.size(), 1u);
    EXPECT_EQ(listener.posted[0], item);
}
