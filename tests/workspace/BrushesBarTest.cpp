// The brushes bar: its row and sliders as laid out, the slider labels and what a change reaches,
// the favourites drag and the file it rewrites, and lists of fewer than eight favourites.
#include <gtest/gtest.h>

#include <algorithm>

#include "BrushConfig.h"
#include "BrushesBar.h"
#include "NameList.h"
#include "WorkspaceTestSupport.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;
using workspace_test::NotificationRecorder;
using workspace_test::RecordingBrushDelegate;
using workspace_test::WorkspaceTest;

namespace {

// Each test builds a real bar on a scene from preview images and a favourites file, then works it
// with simulated touches or direct calls. Results are read back from three places: the bar's
// getters, the calls noted by the recording delegate, and the favourites file itself. The images
// and the file have to exist before the bar is created, because its row is checked without any
// refresh. A reorder reaches the file after a delay, so the drag tests run the clock for a second
// before they judge it.
const std::vector<std::string> kNine = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
constexpr float kBarY = 768 - 50;
// The bar stands at x 0 and its buttons at y 26 inside it, so a touch at y 718 + 26 = 744 meets
// the row, and its x is the same in the bar as in the scene.
constexpr float kRowY = kBarY + 26;

class BrushesBarTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        image("tool_brush.png", 30, 30);
        image("property_brush_replace.png", 30, 30);
        image("property_separator.png", 2, 40);
        image("property_sliderTrack.png", 100, 10);
        image("property_sliderThumb.png", 12, 12);
    }

    // Writes one name per line and a preview for each, then creates the bar. The delegate is set
    // after the creation, so whatever the bar does while it is being built is not in
    // delegate.calls.
    BrushesBar* makeBar(const std::vector<std::string>& names) {
        previews(names);
        std::string text;
        for (const std::string& name : names) text += name + "\n";
        favourites(text);
        BrushesBar* bar = BrushesBar::create();
        bar->setPosition(CCPoint(0, kBarY));
        bar->setContentSize(CCSize(2048, 50));
        bar->setBrushDelegate(&delegate);
        scene->addChild(bar, 1);
        return bar;
    }

    std::vector<std::string> favouritesFile() { return NameList::read(favouritesPath(), nullptr); }

    // The bar is handed the address of this object, so it belongs to the fixture; a local of
    // makeBar would be gone as soon as the bar was returned.
    RecordingBrushDelegate delegate;
};

TEST_F(BrushesBarTest, LaysOutEightFavouritesTheReplaceButtonTheSeparatorAndTheSliders) {
    BrushesBar* bar = makeBar(kNine);
    // Nine names give eight buttons: the ninth stays in the bar's list without a button.
    ASSERT_EQ(bar->getButtons().size(), 8u);
    for (int i = 0; i < 8; ++i) {
        CCControlButton* button = bar->getButtons()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(button->getTag(), i);
        // Slot i stands at 60 + 40 * (i + 1): a at 100, b at 140, c at 180 and h at 380. The
        // touches of the later tests aim at these numbers.
        EXPECT_FLOAT_EQ(button->getPositionX(), 60 + 40 * (i + 1));
        EXPECT_FLOAT_EQ(button->getPositionY(), 26);
        EXPECT_FLOAT_EQ(button->getContentSize().width, 30);
        EXPECT_FLOAT_EQ(button->getContentSize().height, 30);
        // A lower number is offered the touch first. The sliders and the replace button (-12)
        // therefore come before the bar (-11), and the bar before its favourites (-10).
        EXPECT_EQ(button->getTouchPriority(), -10);
        const ccColor3B colour = button->getBackgroundSprite()->getColor();
        // The darker 166 marks the selected favourite, which is the first one on a new bar.
        EXPECT_EQ(colour.r, i == 0 ? 166 : 255);
    }
    // The replace button takes the slot after the last favourite, at 420 with eight of them, and
    // the separator the one after that, at 460.
    EXPECT_FLOAT_EQ(bar->getReplaceButton()->getPositionX(), 60 + 40 * 9);
    EXPECT_EQ(bar->getReplaceButton()->getTouchPriority(), -12);
    EXPECT_FLOAT_EQ(bar->getSeparator()->getPositionX(), 60 + 40 * 10);
    // The picture is 40 high, so 45 shows that the separator is scaled to the bar.
    EXPECT_FLOAT_EQ(bar->getSeparator()->boundingBox().size.height, 45);

    // a column for each slider, 10 points after the separator and 15 after each other: its label
    // in the upper row over its track, both starting at the column's left, so that a label that
    // grows with its value grows away from the track of the column before
    float left = 460 + 10;
    // The tags stand in column order from left to right: radius, opacity, pressure, hardness. The
    // minimum and maximum arrays go by the same index, so a change of order has to be made in all
    // three.
    const int tags[] = {3, 0, 5, 4};
    const float minimum[] = {-2, 0, 0, 0};
    const float maximum[] = {5, 2, 1, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(tags[i]);
        CCLabelTTF* label = bar->getLabel(tags[i]);
        extension::CCControlSlider* slider = bar->getSlider(tags[i]);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(slider, nullptr);
        const CCRect labelBox = label->boundingBox();
        const CCRect track = slider->boundingBox();
        EXPECT_GE(labelBox.getMinX(), left - 1e-3);
        EXPECT_NEAR(labelBox.getMinX(), track.getMinX(), 1e-3);
        EXPECT_GE(labelBox.getMinY(), track.getMaxY()) << "the label over its slider";
        EXPECT_LE(labelBox.getMaxY(), 50);
        EXPECT_GE(track.getMinY(), 0);
        EXPECT_EQ(slider->getTag(), tags[i]);
        EXPECT_EQ(slider->getTouchPriority(), -12);
        EXPECT_FLOAT_EQ(slider->getMinimumValue(), minimum[i]);
        EXPECT_FLOAT_EQ(slider->getMaximumValue(), maximum[i]);
        // The wider of label and track decides where a column ends, so the next column may overlap
        // neither of them.
        left = std::max(labelBox.getMaxX(), track.getMaxX()) + 15;
    }
    // The loop added a gap after the last column too; taking 15 off again gives that column's
    // right edge.
    EXPECT_LE(left - 15, 940) << "the sliders fit the window on a screen 1024 wide beside a dock";
    EXPECT_EQ(bar->getTouchPriority(), -11);
}

// The name becomes the suffix of the test's name, so it must be unique and hold just letters and
// digits. The text is the whole label, prefix included.
struct LabelCase {
    const char* name;
    int tag;
    float value;
    const char* text;
};

class BrushesBarLabelTest : public BrushesBarTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(BrushesBarLabelTest, ShowsThePrefixAndTheValueAsAStreamPrintsItWithinItsColumn) {
    const LabelCase& c = GetParam();
    BrushesBar* bar = makeBar(kNine);
    // The value goes through the slider, so it is clamped before the label sees it: 9 on the
    // radius slider, which ends at 5, reads "Radius:5".
    bar->getSlider(c.tag)->setValue(c.value);
    EXPECT_STREQ(bar->getLabel(c.tag)->getString(), c.text);
    // a long text is shown a little smaller rather than over the next column
    EXPECT_LE(bar->getLabel(c.tag)->boundingBox().size.width, bar->getColumnWidth(c.tag) + 1e-3);
    // Shrinking has a floor: a text may be scaled to three quarters of its size to fit its column,
    // but no further.
    EXPECT_GE(bar->getLabel(c.tag)->getScale(), 0.75f);
}

// A stream prints six significant digits by default, so -1.234567 becomes -1.23457 and 0.1f stays
// 0.1. It changes to the exponent form below 0.0001, which is why 0.000123457 is written out and
// 0.0000123457 is not.
INSTANTIATE_TEST_SUITE_P(Values, BrushesBarLabelTest,
                         ::testing::Values(LabelCase{"RadiusWhole", 3, 2.0f, "Radius:2"},
                                           LabelCase{"RadiusNegative", 3, -1.25f, "Radius:-1.25"},
                                           LabelCase{"RadiusClamped", 3, 9.0f, "Radius:5"},
                                           LabelCase{"Opacity", 0, 0.5f, "Opaque:0.5"},
                                           LabelCase{"Pressure", 5, 1.0f, "Pressure:1"},
                                           LabelCase{"HardnessSingleTenth", 4, 0.1f, "Hardness:0.1"},
                                           LabelCase{"RadiusSixDigits", 3, -1.234567f, "Radius:-1.23457"},
                                           LabelCase{"OpacityTiny", 0, 0.000123457f, "Opaque:0.000123457"},
                                           LabelCase{"HardnessTiny", 4, 0.0000123457f, "Hardness:1.23457e-05"}),
                         [](const ::testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

TEST_F(BrushesBarTest, ASliderChangeReachesTheBrushAndTheMemoryOfTheSelectedBrush) {
    // The memory is shared by the whole process and keeps the first record of a name, so this name
    // must not be recorded by another test with other values.
    BrushConfig::sharedBrushConfig()->recordBrushParam("bar_memo", 1.5f, 0.75f, 0.25f, 0.6f);
    BrushesBar* bar = makeBar({"bar_memo", "bar_other"});
    // The recorded brush is first in the list and so the selected one. Selecting it sends the name
    // first and then its four remembered values in column order.
    bar->setCurrentBrush();
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"setBrush bar_memo", "setBrushProperty 3 1.5", "setBrushProperty 0 0.75",
                                        "setBrushProperty 5 0.25", "setBrushProperty 4 0.6"}));
    delegate.calls.clear();
    bar->getSlider(3)->setValue(2.5f);
    // One change of a slider gives exactly one call; the other three values are not sent again.
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"setBrushProperty 3 2.5"});
    float radius = 0, opacity = 0, pressure = 0, hardness = 0;
    BrushConfig::sharedBrushConfig()->readBrushParam("bar_memo", &radius, &opacity, &pressure, &hardness);
    EXPECT_FLOAT_EQ(radius, 2.5f);
    EXPECT_FLOAT_EQ(opacity, 0.75f);
}

struct DropCase {
    const char* name;
    float x;
};

class BrushesBarDragTest : public BrushesBarTest, public ::testing::WithParamInterface<DropCase> {};

// The finger goes down on a at 100, makes a first small move to 110 and then goes to the drop
// point. Both drop points mean the third slot: 180 is its centre, and 190 is 10 away from it but
// 30 from the fourth at 220. So b and c move up, and i, which has no button, keeps its place at
// the end.
TEST_P(BrushesBarDragTest, DraggingTheSelectedFavouriteRewritesTheFileInRowOrder) {
    BrushesBar* bar = makeBar(kNine);
    touchDown(100, kRowY);
    touchDrag(110, kRowY);
    touchDrag(GetParam().x, kRowY);
    touchUp(GetParam().x, kRowY);
    EXPECT_EQ(favouritesFile(), kNine) << "written only 0.9 s after the drop";
    run(1.0);
    EXPECT_EQ(favouritesFile(), (std::vector<std::string>{"b", "c", "a", "d", "e", "f", "g", "h", "i"}));
    EXPECT_EQ(bar->getNames(), kNine) << "the bar keeps its names until it reads the file again";
}

INSTANTIATE_TEST_SUITE_P(Drops, BrushesBarDragTest,
                         ::testing::Values(DropCase{"BetweenSlots", 190}, DropCase{"OnTheSlotCentre", 180}),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return info.param.name; });

// The first drag leaves its slot and returns to it. The second starts on b while a is selected, so
// it moves nothing. The single wait at the end is longer than the write delay and covers both.
TEST_F(BrushesBarTest, DroppingBackOnTheStartSlotWritesNothingAndAnUnselectedFavouriteDoesNotMove) {
    makeBar(kNine);
    const std::string before = readText(favouritesPath());
    touchDown(100, kRowY);
    touchDrag(150, kRowY);
    touchDrag(100, kRowY);
    touchUp(100, kRowY);
    touchDown(140, kRowY);  // b is not selected
    touchDrag(150, kRowY);
    touchDrag(300, kRowY);
    touchUp(300, kRowY);
    run(1.0);
    EXPECT_EQ(readText(favouritesPath()), before);
}

TEST_F(BrushesBarTest, SevenFavouritesTakeTouchesOnTheBarAndTheReplaceButtonDoesNothing) {
    NotificationRecorder posts({"notificationActiveAddBrushPanel"});
    BrushesBar* bar = makeBar({"a", "b", "c", "d", "e", "f", "g"});
    ASSERT_EQ(bar->getButtons().size(), 7u);
    // With seven favourites the replace button stands at 380, where an eighth favourite would be.
    EXPECT_FLOAT_EQ(bar->getReplaceButton()->getPositionX(), 60 + 40 * 8);
    // a touch on the bar away from every button, and one on the slider of tag 0
    touchDown(1500, kRowY);
    touchUp(1500, kRowY);
    const CCPoint slider = centreOf(bar->getSlider(0));
    touchDown(slider.x, slider.y);
    touchUp(slider.x, slider.y);
    // Replacing works on the eighth favourite; as there is none here, no panel is asked for.
    bar->replaceBrush(bar->getReplaceButton(), extension::CCControlEventTouchUpInside);
    EXPECT_EQ(posts.count("notificationActiveAddBrushPanel"), 0);
    touchDown(140, kRowY);
    touchUp(140, kRowY);
    EXPECT_EQ(bar->getSelectedIndex(), 1);
    // This tests for a prefix: rfind from position 0 gives 0 only when the text starts with it.
    // The last call is setBrush itself because b has no record; a remembered brush would be
    // followed by its setBrushProperty calls.
    EXPECT_EQ(delegate.calls.back().rfind("setBrush b", 0), 0u);
}

// Selecting, refreshing and touching the place of the first slot must all cope with a row without
// buttons, and none may reach the delegate.
TEST_F(BrushesBarTest, AnEmptyListSelectsNothing) {
    BrushesBar* bar = makeBar({});
    EXPECT_TRUE(bar->getButtons().empty());
    bar->setCurrentBrush();
    bar->refreshBrushes();
    touchDown(100, kRowY);
    touchUp(100, kRowY);
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(BrushesBarTest, ReplaceSelectsTheEighthFavouriteAndRefreshSurvivesAShorterList) {
    NotificationRecorder posts({"notificationActiveAddBrushPanel"});
    BrushesBar* bar = makeBar(kNine);
    bar->replaceBrush(bar->getReplaceButton(), extension::CCControlEventTouchUpInside);
    EXPECT_EQ(bar->getSelectedIndex(), 7);
    EXPECT_EQ(posts.count("notificationActiveAddBrushPanel"), 1);

    favourites("c\na\nb\n");
    // The selected index was 7, which a list of three does not have, so the refresh falls back to
    // the first favourite, c.
    bar->refreshBrushes();
    ASSERT_EQ(bar->getButtons().size(), 3u);
    EXPECT_EQ(bar->getSelectedIndex(), 0);
    EXPECT_EQ(bar->getButtons()[0]->getBackgroundSprite()->getColor().r, 166);
    EXPECT_EQ(delegate.calls.back().rfind("setBrush c", 0), 0u);
    // the row, replace button and sliders move up to the shorter row
    EXPECT_FLOAT_EQ(bar->getReplaceButton()->getPositionX(), 60 + 40 * 4);

    favourites("a\nb\nc\nd\ne\nf\ng\nh\n");
    bar->refreshBrushes();
    // The refresh goes to the eighth favourite whenever there is one, even though index 0 was
    // selected just before.
    EXPECT_EQ(bar->getSelectedIndex(), 7);
    EXPECT_EQ(delegate.calls.back().rfind("setBrush h", 0), 0u);
}

TEST_F(BrushesBarTest, AReorderKeepsTheEntriesPastTheHundredRead) {
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) names.push_back("fav" + std::to_string(i));
    BrushesBar* bar = makeBar(names);
    ASSERT_EQ(bar->getNames().size(), NameList::kMaxEntries);
    touchDown(100, kRowY);
    touchDrag(110, kRowY);
    // The drop at 150 is 10 from the second slot's centre and 30 from the third's, so the first
    // two names change places.
    touchDrag(150, kRowY);
    touchUp(150, kRowY);
    run(1.0);
    std::vector<std::string> expected = names;
    std::swap(expected[0], expected[1]);
    std::string text;
    for (const std::string& name : expected) text += name + "\n";
    // The raw text is compared, so the names beyond those the bar holds must still be there, in
    // their old order.
    EXPECT_EQ(readText(favouritesPath()), text);
}

TEST_F(BrushesBarTest, EntriesTheBarCannotShowStayInTheFileAfterAReorder) {
    previews(kNine);
    // The unknown brush gets no preview, so the bar leaves it out of its names. The test builds
    // its bar by hand because makeBar would make a preview for every name it writes. Spaces
    // separate names here as well as line ends do.
    favourites("a b unknown_brush c d e f g h i\n");
    BrushesBar* bar = BrushesBar::create();
    bar->setPosition(CCPoint(0, kBarY));
    bar->setContentSize(CCSize(2048, 50));
    scene->addChild(bar, 1);
    EXPECT_EQ(bar->getNames(), kNine);
    touchDown(100, kRowY);
    touchDrag(110, kRowY);
    touchDrag(150, kRowY);
    touchUp(150, kRowY);
    run(1.0);
    // The rewrite puts the names the bar knows first, in their new order, and moves the one it
    // could not show to the end.
    EXPECT_EQ(favouritesFile(),
              (std::vector<std::string>{"b", "a", "c", "d", "e", "f", "g", "h", "i", "unknown_brush"}));
}

}  // namespace
