// The scroll view: the drag threshold, following the touch, inertia and bounce within their
// limits, relocation of short content, touches outside the window and pinches, clipping that
// restores the scissor box it found, zoom about the centre, and a delegate that goes away.
#include <gtest/gtest.h>

#include <algorithm>

#include "CCScrollView.h"
#include "ControlTestSupport.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;
using pel2d_test::ControlTest;

namespace {

class ScrollRecorder : public CCObject, public CCScrollViewDelegate {
public:
    void scrollViewDidScroll(CCScrollView* view) override {
        ++scrolls;
        offsets.push_back(view->getContentOffset());
    }
    void scrollViewDidZoom(CCScrollView*) override { ++zooms; }

    int scrolls = 0;
    int zooms = 0;
    std::vector<CCPoint> offsets;
};

const double kFrame = 1.0 / 30.0;

// A 100 x 100 window at (50, 50) over a 100 x 300 content, scrolled to its top.
class ScrollViewTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        view = CCScrollView::create(CCSizeMake(100, 100));
        view->setPosition(ccp(50, 50));
        view->setContentSize(CCSizeMake(100, 300));
        view->setDirection(kCCScrollViewDirectionVertical);
        view->setContentOffset(ccp(0, -200));
        scene->addChild(view);
        view->setDelegate(&recorder);
    }

    float offsetY() { return view->getContentOffset().y; }

    // Frames until nothing moves any more; the number of frames it took.
    int settle(int limit = 200) {
        int frames = 0;
        CCPoint last = view->getContentOffset();
        int still = 0;
        while (frames < limit && still < 10) {
            frame(kFrame);
            ++frames;
            CCPoint now = view->getContentOffset();
            still = now.equals(last) ? still + 1 : 0;
            last = now;
        }
        return frames - still;
    }

    CCScrollView* view = nullptr;
    ScrollRecorder recorder;
};

}  // namespace

TEST_F(ScrollViewTest, ADragBelowTheThresholdMovesNothingAndThenTheContentFollowsWithoutAJump) {
    touchBegin(100, 60);
    touchMove(100, 66);  // 6 points
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_FLOAT_EQ(offsetY(), -200);
    touchMove(100, 67);  // 7 points: the drag starts here, as a move of zero
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_FLOAT_EQ(offsetY(), -200);
    touchMove(100, 77);
    EXPECT_FLOAT_EQ(offsetY(), -190);
    touchMove(100, 74);
    EXPECT_FLOAT_EQ(offsetY(), -193);
    touchEnd(100, 74);
}

TEST_F(ScrollViewTest, AVerticalViewMeasuresAndFollowsOnlyTheVerticalPart) {
    touchBegin(100, 60);
    touchMove(130, 65);  // 30 across, 5 up: below the threshold
    EXPECT_FALSE(view->isTouchMoved());
    touchMove(131, 68);
    EXPECT_TRUE(view->isTouchMoved());
    touchMove(141, 78);
    EXPECT_TRUE(view->getContentOffset().equals(ccp(0, -190)));
    touchEnd(141, 78);
}

TEST_F(ScrollViewTest, AFlingGlidesNoFurtherThanTheInsetAndBouncesBackInsideWithinItsTime) {
    touchBegin(100, 60);
    for (float y = 67; y <= 147; y += 10) {
        touchMove(100, y);
    }
    EXPECT_NEAR(offsetY(), -120, 1e-3);
    touchEnd(100, 147);
    EXPECT_NEAR(view->getScrollDistance().y, 10, 1e-3);

    recorder.offsets.clear();
    int frames = settle();
    float highest = -1000;
    for (const CCPoint& p : recorder.offsets) {
        highest = std::max(highest, p.y);
    }
    // inertia stops at the first frame past the inset (0.2 x 100 beyond the end), then a 0.15 s
    // bounce brings the content back to the end
    EXPECT_GE(highest, 20);
    EXPECT_LT(highest, 20 + 10);
    EXPECT_FLOAT_EQ(offsetY(), 0);
    // 120 points to the inset at under 10 points a frame, the bounce, and a frame of each start
    EXPECT_LE(frames, 24 + 5 + 3);
    EXPECT_GT(recorder.scrolls, frames - 2);  // every frame of it was reported
}

TEST_F(ScrollViewTest, InertiaDiesAtOnePointAFrameAndStaysWhereItStopped) {
    touchBegin(100, 60);
    touchMove(100, 67);
    touchMove(100, 70);  // a slow 3-point step
    touchEnd(100, 70);
    recorder.offsets.clear();
    settle();
    // 3, 2.85, ... until the velocity is at most 1 point a frame: 22 frames, inside the bounds
    float travelled = offsetY() - (-197);  // the drag itself moved 3 points
    EXPECT_NEAR(travelled, 3 * (1 - std::pow(0.95f, 22)) / 0.05f, 0.01);
    EXPECT_LT(offsetY(), 0);
}

TEST_F(ScrollViewTest, AClickSchedulesNoInertia) {
    touchBegin(100, 60);
    touchEnd(100, 60);
    int before = recorder.scrolls;
    settle(20);
    EXPECT_EQ(recorder.scrolls, before);
}

TEST_F(ScrollViewTest, ContentLowerThanTheViewRestsWithItsTopAtTheTop) {
    view->setContentSize(CCSizeMake(100, 40));
    touchBegin(100, 60);
    touchMove(100, 70);
    touchMove(100, 72);
    touchEnd(100, 72);
    settle();
    EXPECT_FLOAT_EQ(offsetY(), 60);  // 100 - 40: the content's top at the view's top
}

TEST_F(ScrollViewTest, WithoutBouncingOffsetsStayBetweenTheEnds) {
    view->setBounceable(false);
    view->setContentOffset(ccp(0, 50));
    EXPECT_FLOAT_EQ(offsetY(), 0);
    view->setContentOffset(ccp(0, -500));
    EXPECT_FLOAT_EQ(offsetY(), -200);
    int before = recorder.scrolls;
    view->setContentOffset(view->getContentOffset());  // unchanged, still reported
    EXPECT_EQ(recorder.scrolls, before + 1);
}

TEST_F(ScrollViewTest, TouchesOutsideTheWindowAndPinchesDoNotScroll) {
    touchBegin(100, 160);  // above the window, over content that is scrolled out of it
    touchMove(100, 190);
    touchEnd(100, 190);
    EXPECT_FLOAT_EQ(offsetY(), -200);

    touchBegin(80, 80, 1);
    touchBegin(120, 120, 2);
    EXPECT_FALSE(view->isDragging());
    touchMove(80, 100, 1);
    touchEnd(80, 100, 1);  // one finger of the pinch goes: no inertia
    touchEnd(120, 120, 2);
    settle(20);
    EXPECT_FLOAT_EQ(offsetY(), -200);
}

TEST_F(ScrollViewTest, ZoomKeepsThePointUnderTheCentreAndStaysInItsRange) {
    view->setDirection(kCCScrollViewDirectionBoth);
    view->setMinScale(0.5f);
    view->setMaxScale(2);
    CCPoint centre = view->convertToWorldSpace(ccp(50, 50));
    CCPoint under = view->getContainer()->convertToNodeSpace(centre);
    view->setZoomScale(3);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    EXPECT_EQ(recorder.zooms, 1);
    CCPoint back = view->getContainer()->convertToWorldSpace(under);
    EXPECT_NEAR(back.x, centre.x, 1e-3);
    EXPECT_NEAR(back.y, centre.y, 1e-3);

    view->setZoomScale(0.5f, true);  // animated: a tween of 0.15 s
    frame(0);
    for (int i = 0; i < 6; ++i) {
        frame(kFrame);
    }
    EXPECT_FLOAT_EQ(view->getZoomScale(), 0.5f);
}

TEST_F(ScrollViewTest, ClippingCutsToTheWindowAndRestoresTheScissorItFound) {
    CCLayerColor* content = CCLayerColor::create(ccc4(255, 0, 0, 255), 100, 300);
    view->addChild(content);

    glDisable(GL_SCISSOR_TEST);
    draw();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_PIXEL_NEAR(pixel(60, 60), 0xFF0000FFu);
    EXPECT_EQ(pixel(60, 160), 0u);  // content above the window is cut

    // inside a clipping parent: the overlap, then the parent's box again
    view->setContentOffset(ccp(0, -100));  // content covers the window and beyond
    clear();
    glEnable(GL_SCISSOR_TEST);
    director->getOpenGLView()->setScissorInPoints(0, 0, 100, 240);
    scene->visit();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], 100);
    EXPECT_EQ(box[3], 240);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_PIXEL_NEAR(pixel(90, 100), 0xFF0000FFu);
    EXPECT_EQ(pixel(110, 100), 0u);  // in the window but outside the parent's box
}

TEST_F(ScrollViewTest, ADelegateThatIsGoneIsNotCalled) {
    ScrollRecorder* gone = new ScrollRecorder();
    view->setDelegate(gone);
    gone->release();
    EXPECT_EQ(view->getDelegate(), nullptr);
    view->setContentOffset(ccp(0, -100));
    view->setZoomScale(1);
    touchBegin(100, 60);
    touchMove(100, 80);
    touchMove(100, 90);
    touchEnd(100, 90);
    settle(60);
    EXPECT_EQ(recorder.scrolls, 0);  // the replaced recorder hears nothing either
}
