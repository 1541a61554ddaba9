// The platform-free GL view: design-resolution policies, viewport and scissor with the frame
// zoom factor, view points to frame points, touch slots; and the director's projection and
// coordinate conversions over it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CCConfiguration.h"
#include "EngineTestSupport.h"
#include "cocoa/CCSet.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

using namespace pel2d;
using pel2d_test::DirectorGLTest;
using pel2d_test::HeadlessView;

namespace {

// Records the touch sets a view hands over: phase, then "slot@x,y" per touch.
class TouchRecorder : public EGLTouchDelegate {
public:
    void touchesBegan(CCSet* s, CCEvent*) override { record("began", s); }
    void touchesMoved(CCSet* s, CCEvent*) override { record("moved", s); }
    void touchesEnded(CCSet* s, CCEvent*) override { record("ended", s); }
    void touchesCancelled(CCSet* s, CCEvent*) override { record("cancelled", s); }

    // One line per callback in order of arrival: the size tells how many callbacks came and back()
    // is the latest.
    std::vector<std::string> calls;

private:
    // An empty set leaves just the phase name. With several touches in one set the tests look for
    // a part of the line and do not rely on the order of the touches.
    void record(const char* phase, CCSet* s) {
        std::string line = phase;
        for (CCSetIterator it = s->begin(); it != s->end(); ++it) {
            CCTouch* t = static_cast<CCTouch*>(*it);
            char buf[64];
            // %g drops trailing zeros, so 40 prints as "40" and 12.5 as "12.5". The number before
            // the @ is the view's slot, not the id the platform passed in.
            snprintf(buf, sizeof buf, " %d@%g,%g", t->getID(), t->getLocationInView().x, t->getLocationInView().y);
            line += buf;
        }
        calls.push_back(line);
    }
};

// Reads the box from GL, so a check covers what reached the context and not just what the view
// remembers.
std::vector<int> viewport() {
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

// The frame, the asked design size and the policy go in; the rest is expected to come out. The
// viewport is in frame units and may stick out of the frame, while the visible size and origin are
// in design units.
struct PolicyCase {
    const char* name;
    float frameW, frameH, designW, designH;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    CCRect viewPort;
    CCSize design;  // after the policy
    // The part of the design area that the frame shows. For wideNoBorder, scale 2 leaves 500 / 2 =
    // 250 of the 500 design rows in view, and the origin is (500 - 250) / 2 = 125.
    CCSize visible;
    CCPoint origin;
};

class DesignResolution : public DirectorGLTest, public ::testing::WithParamInterface<PolicyCase> {};

}  // namespace

TEST_P(DesignResolution, GivesTheScalesViewportAndVisibleArea) {
    const PolicyCase& c = GetParam();
    HeadlessView* view = new HeadlessView();
    view->setFrameSize(c.frameW, c.frameH);
    // The view goes to the director before the design size is set, because the window size, the
    // visible area and the GL viewport are all checked through the director afterwards.
    director->setOpenGLView(view);
    view->setDesignResolutionSize(c.designW, c.designH, c.policy);

    EXPECT_FLOAT_EQ(view->getScaleX(), c.scaleX);
    EXPECT_FLOAT_EQ(view->getScaleY(), c.scaleY);
    EXPECT_TRUE(view->getViewPortRect().equals(c.viewPort));
    EXPECT_TRUE(view->getDesignResolutionSize().equals(c.design));
    EXPECT_TRUE(director->getWinSize().equals(c.design));
    EXPECT_TRUE(director->getVisibleSize().equals(c.visible));
    EXPECT_TRUE(director->getVisibleOrigin().equals(c.origin));
    // the director applied its defaults, viewport included
    EXPECT_EQ(viewport(), (std::vector<int>{int(c.viewPort.origin.x), int(c.viewPort.origin.y),
                                            int(c.viewPort.size.width), int(c.viewPort.size.height)}));

    // a zero side is refused
    view->setDesignResolutionSize(0, 10, kResolutionShowAll);
    // A scale is a frame side divided by a design side, so a zero side has no scale; the call
    // leaves the earlier policy in force.
    EXPECT_EQ(view->getResolutionPolicy(), c.policy);
}

// A 1000x500 frame over a 500x500 design offers the scales 2 and 1. Exact fit keeps both, no
// border takes the larger, show all the smaller. The scaled area is centred: (500 - 1000) / 2 =
// -250 for no border, (1000 - 500) / 2 = 250 for show all. The fixed policies take the scale of
// their own side and change the other design side to fill the frame: 1000 / 1 = 1000 wide for
// fixed height, 500 / 2 = 250 high for fixed width.
INSTANTIATE_TEST_SUITE_P(
    Policies, DesignResolution,
    ::testing::Values(PolicyCase{"halfSizeExactFit", 1024, 768, 512, 384, kResolutionExactFit, 2, 2,
                                 CCRectMake(0, 0, 1024, 768), CCSizeMake(512, 384), CCSizeMake(512, 384), CCPointZero},
                      PolicyCase{"halfSizeNoBorder", 1024, 768, 512, 384, kResolutionNoBorder, 2, 2,
                                 CCRectMake(0, 0, 1024, 768), CCSizeMake(512, 384), CCSizeMake(512, 384), CCPointZero},
                      PolicyCase{"halfSizeShowAll", 1024, 768, 512, 384, kResolutionShowAll, 2, 2,
                                 CCRectMake(0, 0, 1024, 768), CCSizeMake(512, 384), CCSizeMake(512, 384), CCPointZero},
                      PolicyCase{"wideExactFit", 1000, 500, 500, 500, kResolutionExactFit, 2, 1,
                                 CCRectMake(0, 0, 1000, 500), CCSizeMake(500, 500), CCSizeMake(500, 500), CCPointZero},
                      PolicyCase{"wideNoBorder", 1000, 500, 500, 500, kResolutionNoBorder, 2, 2,
                                 CCRectMake(0, -250, 1000, 1000), CCSizeMake(500, 500), CCSizeMake(500, 250),
                                 CCPointMake(0, 125)},
                      PolicyCase{"wideShowAll", 1000, 500, 500, 500, kResolutionShowAll, 1, 1,
                                 CCRectMake(250, 0, 500, 500), CCSizeMake(500, 500), CCSizeMake(500, 500), CCPointZero},
                      PolicyCase{"wideFixedHeight", 1000, 500, 500, 500, kResolutionFixedHeight, 1, 1,
                                 CCRectMake(0, 0, 1000, 500), CCSizeMake(1000, 500), CCSizeMake(1000, 500),
                                 CCPointZero},
                      PolicyCase{"wideFixedWidth", 1000, 500, 500, 500, kResolutionFixedWidth, 2, 2,
                                 CCRectMake(0, 0, 1000, 500), CCSizeMake(500, 250), CCSizeMake(500, 250), CCPointZero}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

TEST_F(DirectorGLTest, SettingTheFrameSizeKeepsScalesAndViewport) {
    HeadlessView* view = bindView(1000, 500);
    view->setDesignResolutionSize(500, 500, kResolutionShowAll);
    // Only the design size follows the new frame. The scale of 1 and the viewport still come from
    // the 1000x500 frame, so a caller that resizes has to set the design resolution again to get
    // matching ones.
    view->setFrameSize(300, 200);
    EXPECT_FLOAT_EQ(view->getScaleX(), 1);
    EXPECT_TRUE(view->getViewPortRect().equals(CCRectMake(250, 0, 500, 500)));
    EXPECT_TRUE(view->getDesignResolutionSize().equals(CCSizeMake(300, 200)));
}

// The input y counts up from the bottom of the view and the expected frame y counts down from the
// top, which is why the view height is part of each case.
struct ZoomCase {
    const char* name;
    float zoom;
    float viewX, viewYFromBottom, viewHeight;
    CCPoint frame;
};

class ViewToFrame : public DirectorGLTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ViewToFrame, DividesByTheZoomAndFlipsFromTheTruncatedHeight) {
    const ZoomCase& c = GetParam();
    HeadlessView* view = bindView(1024, 768);
    view->setFrameZoomFactor(c.zoom);
    // x is divided by the zoom; y is the height cut to a whole number, minus the input y, then
    // divided by the zoom. At zoom 2, (768 - 100) / 2 = 334.
    CCPoint p = view->convertViewPointToFrame(c.viewX, c.viewYFromBottom, c.viewHeight);
    EXPECT_FLOAT_EQ(p.x, c.frame.x);
    EXPECT_FLOAT_EQ(p.y, c.frame.y);
}

// The fractional case pins the truncation: 767.6 becomes 767, and 767 - 0.6 = 766.4. With the full
// height the result would be 767.
INSTANTIATE_TEST_SUITE_P(Zoom, ViewToFrame,
                         ::testing::Values(ZoomCase{"topLeftAtZoom1", 1, 0, 768, 768, CCPointMake(0, 0)},
                                           ZoomCase{"bottomLeftAtZoom1", 1, 0, 0, 768, CCPointMake(0, 768)},
                                           ZoomCase{"fractionalHeightAtZoom1", 1, 10, 0.6f, 767.6f,
                                                    CCPointMake(10, 766.4f)},
                                           ZoomCase{"zoom2", 2, 200, 100, 768, CCPointMake(100, 334)},
                                           ZoomCase{"topLeftAtZoom2", 2, 0, 768, 768, CCPointMake(0, 0)}),
                         [](const ::testing::TestParamInfo<ZoomCase>& info) { return std::string(info.param.name); });

TEST_F(DirectorGLTest, ViewportAndScissorScaleWithTheZoomAndTheScissorReadsBackInPoints) {
    HeadlessView* view = bindView(400, 300);
    // GL takes whole pixels, and the sizes are cut and not rounded: 100.9 gives 100 and 50.5 gives
    // 50.
    view->setViewPortInPoints(0, 0, 100.9f, 50.5f);
    EXPECT_EQ(viewport(), (std::vector<int>{0, 0, 100, 50}));

    view->setFrameZoomFactor(2);
    // The zoom multiplies the origin as well as the size, so (10, 20) moves to (20, 40).
    view->setViewPortInPoints(10, 20, 100, 50);
    EXPECT_EQ(viewport(), (std::vector<int>{20, 40, 200, 100}));

    // The test is switched on through GL directly, so the view has to answer from the GL state and
    // not from a flag of its own.
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
    view->setScissorInPoints(10, 20, 30, 40);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{20, 40, 60, 80}));
    // read back in points: the zoom comes off again
    CCRect r = view->getScissorRect();
    EXPECT_TRUE(r.equals(CCRectMake(10, 20, 30, 40)))
        << r.origin.x << "," << r.origin.y << " " << r.size.width << "x" << r.size.height;
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view->isScissorEnabled());

    // with a design area offset in the frame as well
    view->setFrameZoomFactor(1);
    view->setDesignResolutionSize(200, 300, kResolutionShowAll);  // scale 1, viewport x 100
    // The design area starts 100 into the frame, so the box for x = 5 belongs at 105. Reading back
    // has to take that offset off again, or it would return 105.
    view->setScissorInPoints(5, 6, 7, 8);
    r = view->getScissorRect();
    EXPECT_TRUE(r.equals(CCRectMake(5, 6, 7, 8)));
}

TEST_F(DirectorGLTest, AViewNameIsCutToFortyNineCharacters) {
    HeadlessView* view = bindView(10, 10);
    view->setViewName("");
    EXPECT_STREQ(view->getViewName(), "");
    std::string longName(60, 'n');
    view->setViewName(longName.c_str());
    EXPECT_EQ(std::string(view->getViewName()), std::string(49, 'n'));
    // A null name is ignored: the 49 characters set before are still there.
    view->setViewName(nullptr);
    EXPECT_EQ(std::string(view->getViewName()).size(), 49u);
}

TEST_F(DirectorGLTest, FiveTouchSlotsTheSixthIsDroppedAndFreedSlotsAreReused) {
    HeadlessView* view = bindView(100, 100);
    view->setDesignResolutionSize(50, 50, kResolutionExactFit);  // scale 2
    TouchRecorder recorder;
    view->setTouchDelegate(&recorder);

    int ids[6] = {100, 101, 102, 103, 104, 105};
    float xs[6] = {10, 20, 30, 40, 50, 60};
    float ys[6] = {4, 4, 4, 4, 4, 4};
    // Six touches in one call make one callback. Ids 100 to 104 take slots 0 to 4 and 105 finds
    // none free. Slot 4 went down at (50, 4), which at scale 2 is (25, 2).
    view->handleTouchesBegin(6, ids, xs, ys);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].find(" 5@"), std::string::npos);
    EXPECT_NE(recorder.calls[0].find(" 4@25,2"), std::string::npos);  // frame points / scale

    // a repeated begin is not begun again; a move for a sixth id is dropped
    view->handleTouchesBegin(1, ids, xs, ys);
    EXPECT_EQ(recorder.calls.size(), 1u);
    float mx[1] = {80}, my[1] = {20};
    // Id 105 never got a slot, so its move has no touch to report and the delegate is not called
    // at all.
    view->handleTouchesMove(1, &ids[5], mx, my);
    EXPECT_EQ(recorder.calls.size(), 1u);
    view->handleTouchesMove(1, &ids[2], mx, my);
    EXPECT_EQ(recorder.calls.back(), "moved 2@40,10");

    // ending slot 1 frees it for the next new id
    view->handleTouchesEnd(1, &ids[1], mx, my);
    // The reported point is the one passed with the end, (80, 20) / 2, and not the one where the
    // touch began.
    EXPECT_EQ(recorder.calls.back(), "ended 1@40,10");
    // Id 105, turned away before, now gets slot 1, the only free one. It takes the first entry of
    // the arrays, (10, 4), hence 5,2.
    view->handleTouchesBegin(1, &ids[5], xs, ys);
    EXPECT_EQ(recorder.calls.back(), "began 1@5,2");

    // an end for an id that is not down still reports, with an empty set
    int unknown = 999;
    // The delegate is called even though no touch matched, so its handlers must cope with an empty
    // set.
    view->handleTouchesEnd(1, &unknown, mx, my);
    EXPECT_EQ(recorder.calls.back(), "ended");
    // Id 101 has already ended and its slot belongs to 105, so the ids passed here are not all in
    // their first slots; just the phase is compared.
    view->handleTouchesCancel(6, ids, xs, ys);
    EXPECT_EQ(recorder.calls.back().substr(0, 9), "cancelled");
}

TEST_F(DirectorGLTest, ProjectionsMapPointsOntoTheWindow) {
    bindView(800, 700);
    director->setProjection(kCCDirectorProjection2D);
    kmMat4 p, mv, clip;
    kmGLGetMatrix(KM_GL_PROJECTION, &p);
    kmGLGetMatrix(KM_GL_MODELVIEW, &mv);
    // Projection times modelview takes a world point to clip space, where the window spans -1 to
    // 1: x = 800 is the right edge, 1, and y = 350 is the middle of 700, 0.
    kmMat4Multiply(&clip, &p, &mv);
    kmVec3 in = {800, 350, 0}, out;
    kmVec3TransformCoord(&out, &in, &clip);
    EXPECT_NEAR(out.x, 1.0f, 1e-6);
    EXPECT_NEAR(out.y, 0.0f, 1e-6);

    // Both conversions flip y about the window height, 700 - 0 = 700, so one undoes the other, as
    // the round trip below shows.
    EXPECT_TRUE(director->convertToGL(ccp(0, 0)).equals(ccp(0, 700)));
    EXPECT_TRUE(director->convertToUI(ccp(0, 0)).equals(ccp(0, 700)));
    CCPoint round = director->convertToUI(director->convertToGL(ccp(123, 45)));
    EXPECT_NEAR(round.x, 123, 1e-3);
    EXPECT_NEAR(round.y, 45, 1e-3);

    director->setProjection(kCCDirectorProjection3D);
    // At this distance from the plane z = 0 the perspective makes a window 700 high just fill the
    // view, which the corner check below confirms to within 0.01.
    EXPECT_NEAR(director->getZEye(), 605.22f, 0.01f);
    kmGLGetMatrix(KM_GL_PROJECTION, &p);
    kmGLGetMatrix(KM_GL_MODELVIEW, &mv);
    kmMat4Multiply(&clip, &p, &mv);
    kmVec3 corner = {800, 700, 0};
    // The transform also divides by w. Under the perspective w is not 1, so the comparison with
    // the edge at 1 needs that division.
    kmVec3TransformCoord(&out, &corner, &clip);
    EXPECT_NEAR(out.x, 1.0f, 0.01f);  // the z = 0 plane fills the window
    EXPECT_NEAR(out.y, 1.0f, 0.01f);
    CCPoint gl = director->convertToGL(ccp(400, 350));
    EXPECT_NEAR(gl.x, 400, 0.5);  // single precision through a deep perspective
    EXPECT_NEAR(gl.y, 350, 0.5);

    // the custom kind without a delegate only sets the viewport and the kind
    director->setProjection(kCCDirectorProjection2D);
    director->setProjection(kCCDirectorProjectionCustom);
    EXPECT_EQ(director->getProjection(), kCCDirectorProjectionCustom);
    kmGLGetMatrix(KM_GL_PROJECTION, &p);
    EXPECT_NEAR(p.mat[0], 2.0f / 800, 1e-7);
}

TEST_F(DirectorGLTest, WindowMetricsAndContentScale) {
    // No view is bound yet, and the director answers with a zero size.
    EXPECT_TRUE(director->getVisibleSize().equals(CCSizeZero));
    bindView(640, 480);
    // The factor changes the size in pixels, 640 * 2 = 1280, while the size in points stays as it
    // was.
    director->setContentScaleFactor(2);
    EXPECT_TRUE(director->getWinSizeInPixels().equals(CCSizeMake(1280, 960)));
    EXPECT_TRUE(director->getWinSize().equals(CCSizeMake(640, 480)));
}

TEST_F(DirectorGLTest, TouchLocationsConvertToGLCoordinates) {
    bindView(200, 100);
    director->setProjection(kCCDirectorProjection2D);
    CCTouch t;
    t.setTouchInfo(0, 0, 5);
    // The first call fixed the start at (0, 5) and this one moves only the current point, so the
    // start can still be read and the delta runs between the two.
    t.setTouchInfo(0, 30, 40);
    EXPECT_TRUE(t.getStartLocationInView().equals(ccp(0, 5)));
    CCPoint gl = t.getLocation();
    EXPECT_NEAR(gl.x, 30, 1e-3);
    EXPECT_NEAR(gl.y, 60, 1e-3);
    CCPoint delta = t.getDelta();
    EXPECT_NEAR(delta.x, 30, 1e-3);
    // View y grows downwards and GL y upwards, so the sign turns: (100 - 40) - (100 - 5) = 60 - 95
    // = -35.
    EXPECT_NEAR(delta.y, -35, 1e-3);

    CCTouch fresh;  // its first update makes the previous point (0, 0)
    fresh.setTouchInfo(1, 10, 10);
    EXPECT_TRUE(fresh.getPreviousLocationInView().equals(CCPointZero));
}

TEST_F(DirectorGLTest, TheConfigurationReadsTheGLOnce) {
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    // The limits depend on the driver, so the test asks only that something above zero was read.
    EXPECT_GT(conf->getMaxTextureSize(), 0);
    EXPECT_GT(conf->getMaxTextureUnits(), 0);
    EXPECT_TRUE(conf->supportsNPOT());
    EXPECT_FALSE(conf->checkForGLExtension("GL_NO_SUCH_extension_anywhere"));
    // The name comes without its vendor prefix, so it is looked for as a part of the extension
    // names.
    EXPECT_EQ(conf->supportsShareableVAO(), conf->checkForGLExtension("vertex_array_object"));
    EXPECT_EQ(CCConfiguration::sharedConfiguration(), conf);
}
