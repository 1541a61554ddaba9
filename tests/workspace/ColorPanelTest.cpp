// The colour panel: its layout, the exact colour set from code, and the custom colour row.
#include <gtest/gtest.h>

#include "ColorPanel.h"
#include "WorkspaceTestSupport.h"

using namespace pel2d;
using workspace_test::NotificationRecorder;
using workspace_test::WorkspaceTest;

namespace {

// Builds a colour panel of 200 by 270 on a scene and checks where its parts stand, how a colour
// set from code travels through it, and how the custom colours are filled. A colour goes in
// through setRGBColor and is read back from the panel, the swatch and the custom items, while a
// recorder counts the notifications it causes. The count runs on within a test, so it is cleared
// before each step that is counted.
class ColorPanelTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        image("colorpanel_currentcolor.png", 40, 20, 0xffffffffu);
        image("colorpanel_currentcolorbg.png", 42, 22);
        image("colorpanel_separator.png", 100, 2);
        image("colorpanel_addconfigcolor.png", 20, 20);
        image("colorpanel_bottom.png", 100, 25);
        panel = ColorPanel::create();
        panel->setPosition(CCPoint(824, 405.33f));
        panel->setContentSize(CCSize(200, 270));
        panel->setTitle("Color");
        scene->addChild(panel, 1);
    }

    ColorPanel* panel = nullptr;
    NotificationRecorder posts{{"notificationColorPickerValueChanged"}};
};

TEST_F(ColorPanelTest, LaysOutTheSwatchTheWheelAndTheCustomColours) {
    const float t = panel->getPanelBarHeight();
    EXPECT_FLOAT_EQ(t, 23);
    EXPECT_FLOAT_EQ(panel->getSwatch()->getPositionX(), 100);
    EXPECT_FLOAT_EQ(panel->getSwatch()->getPositionY(), 270 - t - 15);
    EXPECT_EQ(panel->getSwatch()->getColor().r, 0);
    CIColorPicker* picker = panel->getPicker();
    EXPECT_FLOAT_EQ(picker->getPositionY(), 60);
    // With a title bar of 23 the picker is 270 - 23 - 60 - 30 = 157 high.
    EXPECT_FLOAT_EQ(picker->getContentSize().height, 270 - t - 60 - 30);
    const CCRect wheel = picker->getWheel()->boundingBox();
    EXPECT_NEAR(wheel.getMidX(), 82.5f, 1e-3);
    // The wheel's box is relative to the picker, so the picker's 60 is added: 60 + 157 / 2 =
    // 138.5, the picker's middle.
    EXPECT_NEAR(wheel.getMidY() + 60, 138.5f, 1e-3);
    EXPECT_NEAR(wheel.size.width, 137, 1e-3);
    for (int i = 0; i < ColorPanel::kCustomColorCount; ++i) {
        CIColorItem* item = panel->getItem(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(item->getTag(), i);
        // The items are 27.5 apart: 7.5, 35 and so on to 172.5 for the seventh, and one more step
        // ends at 200, the panel's width.
        EXPECT_FLOAT_EQ(item->getPositionX(), 20 * i + (i + 1) * 7.5f);
        EXPECT_FLOAT_EQ(item->getPositionY(), 30);
        EXPECT_FALSE(item->isColorItemActive());
    }
    EXPECT_FLOAT_EQ(panel->getAddButton()->getPositionX(), 180);
    EXPECT_FLOAT_EQ(panel->getAddButton()->getPositionY(), 12);
}

TEST_F(ColorPanelTest, AColourSetFromCodeComesBackExactlyAndIsPostedTwice) {
    const int colours[][3] = {{200, 100, 51}, {1, 2, 3}, {255, 254, 253}, {17, 130, 240}, {0, 0, 0}};
    for (const auto& c : colours) {
        posts.posts.clear();
        panel->setRGBColor(c[0], c[1], c[2]);
        // No colour part can be -1, so an output that was left unwritten shows up.
        int r = -1, g = -1, b = -1;
        panel->getRGBColor(&r, &g, &b);
        EXPECT_EQ(r, c[0]);
        EXPECT_EQ(g, c[1]);
        EXPECT_EQ(b, c[2]);
        const ccColor3B swatch = panel->getSwatch()->getColor();
        EXPECT_EQ(swatch.r, c[0]);
        EXPECT_EQ(swatch.g, c[1]);
        EXPECT_EQ(swatch.b, c[2]);
        EXPECT_EQ(posts.count("notificationColorPickerValueChanged"), 2);
    }
}

TEST_F(ColorPanelTest, AddsFillTheRowAsARingAndATouchedItemIsOverwrittenNext) {
    // Add number n stores a red of 10 * n. Seven adds fill the items, so the eighth goes round to
    // item 0 and the next one written is item 1.
    for (int i = 0; i < 8; ++i) {
        panel->setRGBColor(10 * (i + 1), 0, 0);
        panel->onColorConfig(panel->getAddButton(), extension::CCControlEventTouchUpInside);
    }
    int r = 0, g = 0, b = 0;
    panel->getItem(0)->getColorItemRGB(&r, &g, &b);
    EXPECT_EQ(r, 80) << "the eighth add writes item 0";
    panel->getItem(6)->getColorItemRGB(&r, &g, &b);
    EXPECT_EQ(r, 70);
    EXPECT_EQ(panel->getNextSlot(), 1);

    // touching item 3 loads its colour and makes it the next one written
    posts.posts.clear();
    const CCPoint item3 = centreOf(panel->getItem(3));
    touchDown(item3.x, item3.y);
    touchUp(item3.x, item3.y);
    EXPECT_EQ(panel->getActiveItem(), 3);
    panel->getRGBColor(&r, &g, &b);
    // Item 3 was filled by the fourth add, hence 40.
    EXPECT_EQ(r, 40);
    EXPECT_EQ(posts.count("notificationColorPickerValueChanged"), 2);
    panel->setRGBColor(0, 99, 0);
    panel->onColorConfig(panel->getAddButton(), extension::CCControlEventTouchUpInside);
    panel->getItem(3)->getColorItemRGB(&r, &g, &b);
    EXPECT_EQ(g, 99);
    // The touch moved the writing place from 1 to 3, and the ring goes on from there.
    EXPECT_EQ(panel->getNextSlot(), 4);
    for (int i = 0; i < ColorPanel::kCustomColorCount; ++i) {
        // Overwriting the touched item leaves it the active one.
        EXPECT_EQ(panel->getItem(i)->isColorItemActive(), i == 3) << i;
    }
}

}  // namespace
