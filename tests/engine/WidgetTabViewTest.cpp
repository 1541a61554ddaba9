// The tab view: layout of tabs and pages, switching pages, and the tab images.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "CITabView.h"
#include "WidgetTestSupport.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::rectNear;
using pel2d_test::WidgetTest;

namespace {

// Stands in for an application's subclass: it overrides the change callback and keeps the reported
// pairs in order, so a test can compare the whole sequence at once.
class RecordingTabView : public CITabView {
public:
    explicit RecordingTabView(int count) : CITabView(count) {}
    void onTabChanged(CITabView* view, int previousTab, int newTab) override {
        EXPECT_EQ(view, this);
        changes.push_back({previousTab, newTab});
    }
    std::vector<std::pair<int, int>> changes;
};

// Five tabs over 300 x 480 at (50, 60) in a 400 x 600 window.
class WidgetTabViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The view reaches x 350 and y 540, so the window has to be at least that large for
        // presses on the top row to land inside it.
        resizeWindow(400, 600);
        tabs = new RecordingTabView(5);
        // Hands the reference from new to the pool. From then on the scene keeps the view alive,
        // and the fixture's pointer is only borrowed.
        tabs->autorelease();
        tabs->setContentSize(CCSizeMake(300, 480));
        tabs->setPosition(ccp(50, 60));
        scene->addChild(tabs);
    }

    // The pages that are children of the view.
    std::vector<int> shownPages() {
        // A page that is not shown still exists and is returned by getTab, but has no place among
        // the view's children, so the parent tells them apart. The result is in tab order.
        std::vector<int> shown;
        for (int i = 0; i < 5; ++i) {
            if (tabs->getTab(i)->getParent() == tabs) {
                shown.push_back(i);
            }
        }
        return shown;
    }

    // The button's position is relative to the view, so the view's own position is added to get a
    // window point. This holds while the view sits directly in the scene and is not scaled.
    void pressTab(int i) {
        CCPoint centre = ccpAdd(tabs->getPosition(), tabs->getTabButton(i)->getPosition());
        touchDown(centre.x, centre.y);
        touchUp(centre.x, centre.y);
    }

    RecordingTabView* tabs = nullptr;
};

}  // namespace

TEST_F(WidgetTabViewTest, TabsShareTheTopRowAndPagesFillTheRest) {
    for (int i = 0; i < 5; ++i) {
        CCControlButton* button = tabs->getTabButton(i);
        ASSERT_NE(button, nullptr);
        // Five tabs share the width of 300, 60 each, so tab 3 starts at x 180. The row takes the
        // top 30 points, which leaves 450 for a page.
        EXPECT_TRUE(rectNear(button->boundingBox(), CCRectMake(60.0f * i, 450, 60, 30))) << i;
        EXPECT_EQ(button->getTag(), i);
        EXPECT_TRUE(tabs->getTab(i)->getContentSize().equals(CCSizeMake(300, 450)));
        EXPECT_TRUE(tabs->getTab(i)->getPosition().equals(CCPointZero));
    }
    EXPECT_EQ(shownPages(), std::vector<int>{0});
    // The first page is shown from the start, yet no tab counts as selected until one is pressed
    // or given an image.
    EXPECT_EQ(tabs->getSelectedTab(), -1);

    unsigned int children = tabs->getChildrenCount();
    CITabLayer* page = tabs->getTab(2);
    // The new width gives 500 / 5 = 100 per tab, so the last starts at 400, and the row's foot
    // moves to 300 - 30 = 270.
    tabs->setContentSize(CCSizeMake(500, 300));
    EXPECT_EQ(tabs->getTab(2), page) << "laid out again, nothing made anew";
    EXPECT_EQ(tabs->getChildrenCount(), children + 1) << "only a new background";
    EXPECT_TRUE(rectNear(tabs->getTabButton(4)->boundingBox(), CCRectMake(400, 270, 100, 30)));
}

TEST_F(WidgetTabViewTest, PressingATabShowsItsPageAloneAndReportsTheChange) {
    // Giving tab 0 an image also selects it, which is why the first press below reports 0 as the
    // previous tab and not -1.
    tabs->setTabImage(0, "citabview_bg.png");
    EXPECT_EQ(tabs->getSelectedTab(), 0);
    EXPECT_EQ(tabs->getTabButton(0)->getBackgroundSprite()->getColor().r, 166);

    pressTab(3);
    EXPECT_EQ(shownPages(), std::vector<int>{3});
    EXPECT_EQ(tabs->getSelectedTab(), 3);
    for (int i = 0; i < 5; ++i) {
        // Checks the unselected tabs too, since tab 0 was dark a moment ago and must have gone
        // back to full brightness.
        EXPECT_EQ(tabs->getTabButton(i)->getBackgroundSprite()->getColor().r, i == 3 ? 166 : 255) << i;
    }
    pressTab(3);  // again: selected again, and reported with equal tabs
    pressTab(1);
    EXPECT_EQ(shownPages(), std::vector<int>{1});
    EXPECT_EQ(tabs->changes, (std::vector<std::pair<int, int>>{{0, 3}, {3, 3}, {3, 1}}));
}

TEST_F(WidgetTabViewTest, AFirstPressWithoutATabImageReportsNoPreviousTab) {
    pressTab(2);
    EXPECT_EQ(tabs->changes, (std::vector<std::pair<int, int>>{{-1, 2}}));
}

TEST_F(WidgetTabViewTest, TabsOutsideTheViewAreNothing) {
    // Five tabs have indices 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(tabs->getTab(5), nullptr);
    EXPECT_EQ(tabs->getTab(-1), nullptr);
    tabs->setTabImage(7, "citabview_bg.png");
    tabs->setTabImage(-1, "citabview_bg.png");
    EXPECT_EQ(tabs->getSelectedTab(), -1);

    // With no tabs there is no count to divide the width by, and the layout must still work. This
    // view never joins a scene, so the test holds the only reference it knows of and releases it
    // at the end.
    CITabView* empty = new CITabView(0);
    empty->setContentSize(CCSizeMake(100, 100));
    EXPECT_EQ(empty->getChildrenCount(), 1u) << "the background alone";
    EXPECT_EQ(empty->getTab(0), nullptr);
    empty->release();
}
