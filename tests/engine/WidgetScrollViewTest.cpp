// The scroll view with a scroll bar: the bar's layout, scrolling from the bar's strip, the thumb
// following dragged and gliding content, and what scrolls with the content.
#include <gtest/gtest.h>

#include "CIScrollView.h"
#include "WidgetTestSupport.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::rectNear;
using pel2d_test::WidgetTest;

namespace {

// A 300 x 200 view at (10, 20) over vertical content of 300 x 800; its strip covers window x
// 294 .. 310.
class WidgetScrollViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        view = CIScrollView::create(CCSizeMake(300, 200));
        view->setDirection(kCCScrollViewDirectionVertical);
        view->setContentSize(CCSizeMake(300, 800));
        view->setPosition(ccp(10, 20));
        scene->addChild(view);
    }

    // The thumb's centre for the present offset: top when the content's top shows.
    float expectedThumbY() {
        float minY = view->minContainerOffset().y;
        float fraction = (0 - view->getContentOffset().y) / (0 - minY);
        float length = view->getThumb()->getPreferredSize().height;
        return (200 - length) * fraction + length / 2;
    }

    CIScrollView* view = nullptr;
};

}  // namespace

TEST_F(WidgetScrollViewTest, TheBarRunsAlongTheRightEdgeWithAThumbAsLongAsTheViewShows) {
    view->setVerticalSliderVisible(true);
    ASSERT_NE(view->getTrack(), nullptr);
    ASSERT_NE(view->getThumb(), nullptr);
    EXPECT_EQ(view->getTrack()->getParent(), view);
    EXPECT_EQ(view->getThumb()->getParent(), view);
    EXPECT_EQ(view->getChildByTag(CIScrollView::kThumbTag), view->getThumb());
    EXPECT_EQ(view->getChildByTag(CIScrollView::kTrackTag), view->getTrack());
    EXPECT_NEAR(view->getTrack()->getContentSize().height, 210, 1e-3);
    EXPECT_TRUE(view->getTrack()->getPosition().equals(ccp(292, 100)));
    EXPECT_NEAR(view->getThumb()->getContentSize().height, 50, 1e-3);
    EXPECT_TRUE(view->getThumb()->getPosition().equals(ccp(292, 175)));

    // the content grew: the same track and a shorter thumb, still at the top
    CCNode* thumb = view->getThumb();
    view->setContentSize(CCSizeMake(300, 1000));
    view->setVerticalSliderVisible(true);
    EXPECT_EQ(view->getThumb(), thumb);
    EXPECT_NEAR(view->getThumb()->getContentSize().height, 40, 1e-3);
    EXPECT_TRUE(view->getThumb()->getPosition().equals(ccp(292, 180)));
}

TEST_F(WidgetScrollViewTest, PressingTheStripScrollsTheContentUnderTheThumb) {
    view->setVerticalSliderVisible(true);
    touchDown(302, 20 + 25);
    EXPECT_NEAR(view->getContentOffset().y, 0, 1e-3) << "the bottom of the content";
    EXPECT_NEAR(view->getThumb()->getPosition().y, 25, 1e-3);
    touchDrag(302, 20 + 190);
    EXPECT_NEAR(view->getContentOffset().y, -600, 1e-3) << "the top of the content";
    EXPECT_NEAR(view->getThumb()->getPosition().y, 175, 1e-3);
    touchUp(302, 20 + 100);
    EXPECT_NEAR(view->getContentOffset().y, -300, 1e-3);
    EXPECT_NEAR(view->getThumb()->getPosition().y, 100, 1e-3);
}

TEST_F(WidgetScrollViewTest, TheThumbFollowsTheContentWhileDraggedAndWhileItGlides) {
    view->setContentOffset(view->minContainerOffset());
    view->setVerticalSliderVisible(true);
    touchDown(100, 100);
    touchDrag(100, 110);  // past the drag threshold: the drag starts here
    touchDrag(100, 170);
    EXPECT_NEAR(view->getContentOffset().y, -540, 1e-3);
    EXPECT_NEAR(view->getThumb()->getPosition().y, expectedThumbY(), 1e-3);
    EXPECT_NEAR(view->getThumb()->getPosition().y, 160, 1e-3);

    touchUp(100, 170);  // released while moving: the content glides on
    for (int i = 0; i < 240; ++i) {
        frame(1.0 / 60.0);
    }
    EXPECT_GT(view->getContentOffset().y, -540) << "the content glided";
    EXPECT_NEAR(view->getThumb()->getPosition().y, expectedThumbY(), 1e-3);
}

TEST_F(WidgetScrollViewTest, ContentShorterThanTheViewGetsNoBarAndStillScrolls) {
    view->setContentSize(CCSizeMake(300, 150));
    view->setVerticalSliderVisible(true);
    EXPECT_EQ(view->getThumb(), nullptr);
    EXPECT_EQ(view->getTrack(), nullptr);
    const CCPoint before = view->getContentOffset();
    touchDown(302, 60);  // the strip: taken, but nothing to move
    touchUp(302, 60);
    EXPECT_TRUE(view->getContentOffset().equals(before));
    touchDown(100, 100);
    touchDrag(100, 110);
    touchDrag(100, 150);
    EXPECT_NEAR(view->getContentOffset().y - before.y, 40, 1e-3);
    touchUp(100, 150);
}

TEST_F(WidgetScrollViewTest, ChildrenScrollWithTheContentButTheBarStays) {
    CCNode* child = CCNode::create();
    view->addChild(child);
    view->setVerticalSliderVisible(true);
    EXPECT_EQ(child->getParent(), view->getContainer());
    const CCPoint thumbInWorld = view->getThumb()->convertToWorldSpace(CCPointZero);
    view->setContentOffset(ccp(0, -300));
    EXPECT_TRUE(view->getThumb()->convertToWorldSpace(CCPointZero).equals(thumbInWorld));
    EXPECT_TRUE(child->convertToWorldSpace(CCPointZero).equals(ccp(10, 20 - 300)));
}
