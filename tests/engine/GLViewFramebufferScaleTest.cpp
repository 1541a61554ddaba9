// A GL view whose framebuffer has more pixels than view points (a high-density screen):
// viewport and scissor boxes land in framebuffer pixels, and the scissor reads back in points.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

using namespace pel2d;
using pel2d_test::DirectorGLTest;
using pel2d_test::HeadlessView;

namespace {

class DenseView : public HeadlessView {
public:
    float getFramebufferScale() const override { return 1.5f; }
};

}  // namespace

TEST_F(DirectorGLTest, FramebufferScaleMultipliesViewportAndScissorWithTheZoom) {
    DenseView* view = new DenseView();
    view->setFrameSize(400, 300);
    director->setOpenGLView(view);
    view->setDesignResolutionSize(400, 300, kResolutionNoBorder);
    view->setFrameZoomFactor(2);

    view->setViewPortInPoints(0, 0, 400, 300);
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{0, 0, 1200, 900}));

    view->setScissorInPoints(10, 20, 30, 40);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{30, 60, 90, 120}));
    CCRect r = view->getScissorRect();
    EXPECT_TRUE(r.equals(CCRectMake(10, 20, 30, 40)));

    // pointer positions arrive in view points: the framebuffer scale leaves them alone
    CCPoint p = view->convertViewPointToFrame(200, 100, 768);
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(p.y, 334.0f);
}
