// The system-font label: when it renders and when it does not, sizes, the content scale factor,
// and the alignments and wrapping the texts show on the GL fixture. The fonts are pinned by a
// private font configuration (Liberation Sans as "Arial"), so the checks hold whatever else the
// machine has installed; they compare layouts with each other rather than with one face's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "FontSetup.h"
#include "LabelTestSupport.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "textures/CCTexture2D.h"

using namespace pel2d;
using pel2d_test::Ink;
using pel2d_test::LabelRenderTest;

namespace {

// Each test gets its own font configuration, which is in place before the base fixture starts and
// outlives its teardown.
class LabelTTFTest : public LabelRenderTest {
protected:
    void SetUp() override {
        // This has to come before the base set-up, so that whatever looks up a font from then on
        // finds the pinned face.
        fonts.reset(new pelorin_test::PrivateFontConfiguration({pelorin_test::LiberationSansFile()}, true));
        LabelRenderTest::SetUp();
    }

    void TearDown() override {
        // The order mirrors SetUp: the base fixture shuts down while the font configuration still
        // exists, and only then is it released.
        LabelRenderTest::TearDown();
        fonts.reset();
    }

    // Draws the label with its bottom-left corner at the origin.
    void drawAtOrigin(CCLabelTTF* label) {
        // Earlier drawing is wiped so that the measured ink belongs to this label alone. With
        // anchor and position both at 0, target pixels match the label's own coordinates, and
        // tests can compare ink directly with the box size.
        clear();
        label->setAnchorPoint(CCPoint(0, 0));
        label->setPosition(CCPoint(0, 0));
        label->visit();
    }

    // Holds a configuration only between SetUp and TearDown, and is null outside them.
    std::unique_ptr<pelorin_test::PrivateFontConfiguration> fonts;
};

}  // namespace

TEST_F(LabelTTFTest, AnEmptyLabelStoresSettingsAndRendersAtItsFirstText) {
    CCLabelTTF* label = CCLabelTTF::create("", "Arial", 12);
    ASSERT_NE(label, nullptr);
    // An empty text produces no texture at all, so a null texture here shows that nothing has been
    // rendered yet.
    EXPECT_EQ(label->getTexture(), nullptr);
    EXPECT_TRUE(label->getContentSize().equals(CCSizeZero));

    label->setFontSize(30);
    label->setDimensions(CCSize(100, 0));
    label->setHorizontalAlignment(kCCTextAlignmentRight);
    EXPECT_EQ(label->getTexture(), nullptr);  // stored only

    label->setString("Hi");
    ASSERT_NE(label->getTexture(), nullptr);
    // A label given the same settings at creation is the reference: equal sizes show that the
    // values set while the label was empty took effect. The box width of 100 is kept, while the
    // height of 0 leaves the height to the text.
    CCLabelTTF* same = CCLabelTTF::create("Hi", "Arial", 30, CCSize(100, 0), kCCTextAlignmentRight);
    EXPECT_TRUE(label->getContentSize().equals(same->getContentSize()));
    EXPECT_FLOAT_EQ(label->getContentSize().width, 100.0f);
    EXPECT_TRUE(label->getContentSize().equals(label->getTexture()->getContentSize()));
}

TEST_F(LabelTTFTest, OnlyAChangeRendersAgainAndAnEmptyTextShowsNothing) {
    CCLabelTTF* label = CCLabelTTF::create("Same", "Arial", 16);
    // The texture pointer reveals rendering: each setter below repeats the current value, so the
    // pointer must stay the same.
    CCTexture2D* first = label->getTexture();
    label->setString("Same");
    label->setFontSize(16);
    label->setFontName("Arial");
    label->setDimensions(CCSizeZero);
    EXPECT_EQ(label->getTexture(), first);

    label->setString("Other");
    EXPECT_NE(label->getTexture(), first);
    EXPECT_STREQ(label->getString(), "Other");

    label->setString("");
    // A label that once had text keeps a texture when emptied, unlike one that never had any. Its
    // size is zero and it draws no ink.
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_TRUE(label->getContentSize().equals(CCSizeZero));
    drawAtOrigin(label);
    EXPECT_TRUE(ink().empty());
}

TEST_F(LabelTTFTest, DrawsItsTextInTheSpritesColourWhereItIsPlaced) {
    CCLabelTTF* label = CCLabelTTF::create("Hello", "Arial", 32);
    label->setColor(ccc3(255, 0, 0));
    // The default anchor is the label's middle, so its box extends half its width to either side
    // of x = 128. The bounds below allow one pixel for rounding.
    label->setPosition(CCPoint(128, 64));
    label->visit();
    Ink box = ink();
    ASSERT_FALSE(box.empty());
    const CCSize& size = label->getContentSize();
    EXPECT_LE(box.width(), size.width);
    EXPECT_LE(box.height(), size.height);
    EXPECT_GE(box.left, 128 - size.width / 2 - 1);
    EXPECT_LE(box.right, 128 + size.width / 2 + 1);
    // Guards against a stray speck passing the upper bounds: the ink must cover more than half of
    // the box width.
    EXPECT_GT(box.width(), size.width / 2);

    // solid strokes are pure red, the rest of the target untouched
    bool opaqueRed = false;
    // Smoothed glyph edges blend with the background, so one fully opaque red pixel is enough. The
    // flag in both conditions ends the search at the first hit.
    for (int x = box.left; x <= box.right && !opaqueRed; ++x) {
        for (int y = box.bottom; y <= box.top && !opaqueRed; ++y) {
            opaqueRed = pixel(x, y) == 0xFF0000FFu;
        }
    }
    EXPECT_TRUE(opaqueRed);
    EXPECT_EQ(pixel(2, 2), 0u);
}

TEST_F(LabelTTFTest, LinesAlignInsideTheBox) {
    struct Case {
        const char* name;
        CCTextAlignment alignment;
    };
    const Case cases[] = {
        {"left", kCCTextAlignmentLeft}, {"centre", kCCTextAlignmentCenter}, {"right", kCCTextAlignmentRight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCLabelTTF* label = CCLabelTTF::create("MMMMM\ni", "Arial", 20, CCSize(200, 0), c.alignment);
        drawAtOrigin(label);
        // y grows upwards, so the first line lies in the upper half of the box and the short
        // second line in the lower half. Measuring each half separately gives one ink box per
        // line.
        int half = static_cast<int>(label->getContentSize().height / 2);
        Ink wide = ink(0, half, kWidth - 1, kHeight - 1);
        Ink narrow = ink(0, 0, kWidth - 1, half - 1);
        ASSERT_FALSE(wide.empty());
        ASSERT_FALSE(narrow.empty());
        switch (c.alignment) {
        case kCCTextAlignmentLeft:
            // The limits leave a few pixels because M and i have different blank margins beside
            // their strokes. In the 200 wide box the middle is 100, and right-aligned ink must
            // reach at least 195.
            EXPECT_LE(narrow.left, 4);
            EXPECT_LE(std::abs(narrow.left - wide.left), 3);
            break;
        case kCCTextAlignmentCenter:
            EXPECT_NEAR(narrow.centreX(), 100.0f, 3.0f);
            EXPECT_NEAR(wide.centreX(), 100.0f, 3.0f);
            break;
        default:
            EXPECT_GE(narrow.right, 195);
            EXPECT_LE(std::abs(narrow.right - wide.right), 3);
            break;
        }
    }
}

TEST_F(LabelTTFTest, TheTextBlockSitsAtTheTopMiddleOrBottomOfTheBox) {
    const CCVerticalTextAlignment alignments[] = {kCCVerticalTextAlignmentTop, kCCVerticalTextAlignmentCenter,
                                                  kCCVerticalTextAlignmentBottom};
    for (CCVerticalTextAlignment alignment : alignments) {
        SCOPED_TRACE(static_cast<int>(alignment));
        CCLabelTTF* label = CCLabelTTF::create("x", "Arial", 20, CCSize(100, 100), kCCTextAlignmentLeft, alignment);
        EXPECT_TRUE(label->getContentSize().equals(CCSize(100, 100)));
        drawAtOrigin(label);
        Ink box = ink();
        ASSERT_FALSE(box.empty());
        if (alignment == kCCVerticalTextAlignmentTop) {
            // With y growing upwards in a box 100 high, text at the top has its lowest ink above
            // 70, and text at the bottom its highest ink below 30. The middle case allows 8
            // pixels, because a lone x does not fill the height of its line.
            EXPECT_GT(box.bottom, 70);
        } else if (alignment == kCCVerticalTextAlignmentBottom) {
            EXPECT_LT(box.top, 30);
        } else {
            EXPECT_NEAR(box.centreY(), 50.0f, 8.0f);
        }
    }
}

TEST_F(LabelTTFTest, AWidthWrapsTheTextIntoMoreLines) {
    // The unwrapped label supplies the height of one line, so the wrapped one can be required to
    // hold at least two without knowing the font's metrics.
    CCLabelTTF* line = CCLabelTTF::create("aaa bbb ccc ddd", "Arial", 16);
    CCLabelTTF* wrapped = CCLabelTTF::create("aaa bbb ccc ddd", "Arial", 16, CCSize(50, 0), kCCTextAlignmentLeft);
    EXPECT_FLOAT_EQ(wrapped->getContentSize().width, 50.0f);
    EXPECT_GE(wrapped->getContentSize().height, 2 * line->getContentSize().height);
    drawAtOrigin(wrapped);
    EXPECT_LE(ink().right, 50);
}

TEST_F(LabelTTFTest, TheThreeArgumentFactoryCentresAndTheInitialiserAlignsLeft) {
    CCLabelTTF* centred = CCLabelTTF::create("MMMMM\ni", "Arial", 20);
    CCLabelTTF* left = new CCLabelTTF();
    ASSERT_TRUE(left->initWithString("MMMMM\ni", "Arial", 20));
    // The label was made with new, so the test owns a reference; autorelease hands it to the pool,
    // and no explicit release follows.
    left->autorelease();
    EXPECT_EQ(centred->getHorizontalAlignment(), kCCTextAlignmentCenter);
    EXPECT_EQ(left->getHorizontalAlignment(), kCCTextAlignmentLeft);

    drawAtOrigin(centred);
    int half = static_cast<int>(centred->getContentSize().height / 2);
    // The lower half holds only the i. The box is as wide as the longer line of Ms, so the
    // alignment shows in where the i lands.
    Ink centredLine = ink(0, 0, kWidth - 1, half - 1);
    drawAtOrigin(left);
    Ink leftLine = ink(0, 0, kWidth - 1, half - 1);
    EXPECT_NEAR(centredLine.centreX(), centred->getContentSize().width / 2, 3.0f);
    // The left-aligned i must end before the centred one begins, give or take two pixels.
    EXPECT_LT(leftLine.right, centredLine.left + 2);
}

TEST_F(LabelTTFTest, AContentScaleFactorRendersInPixelsAndSizesInPoints) {
    CCLabelTTF* pixels24 = CCLabelTTF::create("Scale", "Arial", 24);
    // The reference size is taken in pixels at a scale factor of 1, before the factor changes. At
    // factor 2, a 12 point font must render at 24 pixels and give the same texture size, while the
    // content size in points is half of it.
    CCSize size24 = pixels24->getTexture()->getContentSizeInPixels();
    director->setContentScaleFactor(2.0f);
    CCLabelTTF* points12 = CCLabelTTF::create("Scale", "Arial", 12);
    EXPECT_TRUE(points12->getTexture()->getContentSizeInPixels().equals(size24));
    EXPECT_FLOAT_EQ(points12->getContentSize().width, size24.width / 2);
    EXPECT_FLOAT_EQ(points12->getContentSize().height, size24.height / 2);
    director->setContentScaleFactor(1.0f);
}

TEST_F(LabelTTFTest, DescribesItselfAndAnswersAsALabel) {
    CCLabelTTF* label = CCLabelTTF::create();
    // Pins the defaults of the factory without arguments: Helvetica at 12 points, aligned left.
    EXPECT_STREQ(label->description(), "<CCLabelTTF | FontName = Helvetica, FontSize = 12.0>");
    EXPECT_EQ(label->getHorizontalAlignment(), kCCTextAlignmentLeft);
    CCNode* node = label;
    // The cast looks at the object's real type, so code that holds just a CCNode can reach the
    // text interface. Casting back must yield the same label.
    CCLabelProtocol* asLabel = dynamic_cast<CCLabelProtocol*>(node);
    ASSERT_NE(asLabel, nullptr);
    EXPECT_EQ(dynamic_cast<CCLabelTTF*>(asLabel), label);
    asLabel->setString("via the interface");
    EXPECT_STREQ(label->getString(), "via the interface");
}

TEST_F(LabelTTFTest, TheDirectorsStatisticsShowInTheLowerLeftCornerOnlyWhenAskedFor) {
    director->runWithScene(CCScene::create());
    frame(0.6);
    // An empty scene leaves no ink, so whatever appears after the switch below comes from the
    // statistics.
    EXPECT_TRUE(ink().empty());

    director->setDisplayStats(true);
    frame(0.6);
    frame(0.6);
    Ink box = ink();
    ASSERT_FALSE(box.empty());
    // The ink must start within 10 pixels of the left and bottom edges and stay in the left half
    // of the target.
    EXPECT_LT(box.left, 10);
    EXPECT_LT(box.bottom, 10);
    EXPECT_LT(box.right, kWidth / 2);
    EXPECT_EQ(pel2d::g_uNumberOfDraws, 0u);  // read and reset by the statistics
}
