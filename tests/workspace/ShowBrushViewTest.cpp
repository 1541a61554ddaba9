// The brush preview: the points of its sample stroke, the stroke's steps in time on a real scratch
// canvas, and the scratch documents it leaves behind (none).
#include <gtest/gtest.h>

#include <filesystem>

#include "ShowBrushView.h"
#include "WorkspaceTestSupport.h"

using namespace pel2d;
using workspace_test::WorkspaceTest;

namespace {

class ShowBrushViewTest : public WorkspaceTest {
protected:
    int documentsInTemp() {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp())) {
            n += entry.path().extension() == ".qvdb" ? 1 : 0;
        }
        return n;
    }
    // Whether the active layer of the preview holds any painted pixel.
    static bool painted(ShowBrushView* view) {
        CanvasHandle canvas = view->getCanvas();
        const int layer = ZPD_Layer_GetActive(canvas);
        int w = 0, h = 0;
        ZPD_Layer_GetThumbSize(canvas, layer, &w, &h);
        std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
        ZPD_Layer_GetThumbData(canvas, layer, rgba.data());
        for (size_t i = 3; i < rgba.size(); i += 4) {
            if (rgba[i] != 0) return true;
        }
        return false;
    }
};

TEST_F(ShowBrushViewTest, TheSampleStrokeCrossesTheShownAreaAlongASine) {
    const int rect[4] = {-512, -512, 1024, 1024};
    const struct {
        int t;
        int x, y;
    } points[] = {{0, -200, 0}, {150, -50, -50}, {300, 100, 0}, {400, 200, 43}};
    for (const auto& p : points) {
        int X = 0, Y = 0;
        ShowBrushView::strokePoint(p.t, 1024, 768, 200, 100, rect, &X, &Y);
        EXPECT_EQ(X, p.x) << p.t;
        EXPECT_EQ(Y, p.y) << p.t;
    }
}

TEST_F(ShowBrushViewTest, PaintsTwentyOneStepsAndEndsTheStroke1Point1SecondsAfterTheStart) {
    ShowBrushView* view = ShowBrushView::create();
    view->setContentSize(CCSize(200, 100));
    scene->addChild(view);
    ASSERT_NE(view->getCanvas(), nullptr);
    view->showBrush("brush_1");
    ASSERT_NE(view->getBrush(), nullptr);
    EXPECT_TRUE(view->isStrokeRunning());
    run(0.9);
    EXPECT_TRUE(view->isStrokeRunning());
    run(0.4);
    EXPECT_FALSE(view->isStrokeRunning());
    EXPECT_EQ(view->getStep(), 420);
    ZPD_WaitRefreshed2(view->getCanvas());
    EXPECT_TRUE(painted(view));

    // a new brush during a stroke ends that stroke and starts its own on a clear layer
    view->showBrush("brush_2");
    run(0.3);
    view->showBrush("Blur_1");
    EXPECT_TRUE(view->isStrokeRunning());
    run(1.3);
    EXPECT_FALSE(view->isStrokeRunning());
    EXPECT_EQ(view->getStep(), 420);

    // a brush the package does not have paints nothing
    ::testing::internal::CaptureStderr();
    view->showBrush("no_such_brush");
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(view->isStrokeRunning());
    run(0.2);
}

TEST_F(ShowBrushViewTest, EachScratchDocumentIsClosedAndDeleted) {
    ShowBrushView* view = ShowBrushView::create();
    view->retain();
    view->setContentSize(CCSize(200, 100));
    const std::string first = view->getDocumentPath();
    EXPECT_TRUE(std::filesystem::exists(first));
    view->setContentSize(CCSize(300, 120));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(documentsInTemp(), 1);
    scene->addChild(view);
    view->showBrush("brush_1");
    // its owner lets it go as the favourite-brush panel does: removed with cleanup, released
    view->removeFromParentAndCleanup(true);
    view->release();
    frame(1.0 / 60);  // the autorelease pool lets go of its reference
    EXPECT_EQ(documentsInTemp(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temp()));
}

}  // namespace
