// The shape tool's main view over a stand-in host window: put over the window half a second after
// the first run and following its size, hidden and shown with the tool, never shown without a
// window; its points on the canvas; one shape view for the chosen tool; the host's areas mirrored
// with the cursor an arrow over them, and presses over them left to the host; shape events
// replayed by the shape view of their kind only.
#include <gtest/gtest.h>

#include <QCursor>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

#include "DrawGraphicContentBaseView.h"
#include "DrawGraphicMainView.h"
#include "DrawGraphicMainViewHost.h"
#include "DrawGraphicOptionBaseView.h"
#include "DrawGraphicOptionMainView.h"
#include "FakeHostWindow.h"
#include "PluginTestUtil.h"

using namespace plugin_test;

namespace {

const ZP_RECT kWholeView{-1024, -1024, 2048, 2048};

// The shape views shown in the main view.
int ShownShapeViews(const DrawGraphicMainView* view) {
    int shown = 0;
    for (int kind = 0; kind < DrawGraphicMainView::kShapeCount; ++kind)
        shown += view->shapeView(kind)->isVisibleTo(view) ? 1 : 0;
    return shown;
}

TEST(DrawGraphicMainView, ComesOverTheHostHalfASecondAfterTheFirstRunAndFollowsIt) {
    FakeHostWindow host(QSize(1000, 800), kWholeView);
    ASSERT_TRUE(host.open());
    host.run();
    EXPECT_EQ(host.mainView(), nullptr) << "the main view must wait before it comes over the window";
    DrawGraphicMainView* view = host.waitForMainView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->acceptDrops());
    EXPECT_EQ(view->geometry(), QRect(0, 0, 1000, 800));
    EXPECT_EQ(view->optionView()->geometry(), QRect(0, -3, 1000, 53));
    EXPECT_EQ(view->shapeView(0)->geometry(), QRect(0, 50, 1000, 750));

    host.resize(1200, 900);
    ASSERT_TRUE(WaitUntil([&] { return view->size() == QSize(1200, 900); }));
    EXPECT_EQ(view->optionView()->geometry(), QRect(0, -3, 1200, 53));
    EXPECT_EQ(view->shapeView(0)->geometry(), QRect(0, 50, 1200, 850));

    host.stop();
    EXPECT_FALSE(view->isVisible());
    host.run();
    EXPECT_EQ(host.mainView(), view) << "a later run shows the same view again";
    EXPECT_TRUE(view->isVisible());
}

TEST(DrawGraphicMainView, WithoutAWindowIsNeverShownAndReplaysOnlyShapeEventsOfTheFiveKinds) {
    FakeHostWindow host(QSize(400, 300), kWholeView);
    ASSERT_TRUE(host.open());
    host.makeCurrent();
    // the instance of a playback canvas: no window
    DrawGraphicMainViewHost hold(host.canvas(), nullptr);
    DrawGraphicMainView* view = hold.mainView();
    ASSERT_NE(view, nullptr);
    hold.setHidden(false);
    QTest::qWait(DrawGraphicMainViewHost::kInsertionDelayMs + 100);
    EXPECT_EQ(view->parentWidget(), nullptr);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->windowHandle(), nullptr) << "a main view without a window became a window";
    EXPECT_EQ(view->size(), QSize(0, 0));

    // Each kind's event is replayed (recorded again); an event naming no kind is not.
    const float bad[] = {5, -1, NAN, std::numeric_limits<float>::infinity(), 1e9f};
    for (int kind = 0; kind < 5; ++kind) {
        myeventinfo event = DrawGraphicMakeEvent(host.layer(), Shape(DefaultGraphic(kind), 10, 10, 40, 30));
        hold.dealPlay(&event);
        for (float para3 : bad) {
            event.Para3 = para3;
            hold.dealPlay(&event);
        }
    }
    host.doneCurrent();
    host.closeCanvas();
    const std::vector<myeventinfo> replayed = ShapeEventsOf(host.document());
    ASSERT_EQ(replayed.size(), 5u);
    for (int kind = 0; kind < 5; ++kind) EXPECT_EQ(replayed[size_t(kind)].Para3, float(kind));
}

TEST(DrawGraphicMainView, MapsItsPointsToTheCanvasRectangleShownWithOneScale) {
    FakeHostWindow host(QSize(1000, 800), kWholeView);
    ASSERT_TRUE(host.open());
    host.run();
    DrawGraphicMainView* view = host.waitForMainView();
    ASSERT_NE(view, nullptr);
    struct Case {
        ZP_RECT shown;
        QPointF viewPoint;
        QPointF canvasPoint;
    };
    const Case cases[] = {
        {kWholeView, {500, 400}, {0, 0}},
        {kWholeView, {600, 300}, {100, 100}},
        {ZP_RECT{-512, -512, 1024, 1024}, {600, 300}, {50, 50}},
        {ZP_RECT{0, 0, 4096, 4096}, {400, 500}, {1848, 1848}},
    };
    host.makeCurrent();
    for (const Case& c : cases) {
        ZPD_MoivingToPos(host.canvas(), c.shown);
        EXPECT_EQ(view->convertPointNSViewToCavansView(c.viewPoint), c.canvasPoint)
            << c.shown.x << "," << c.shown.y << " " << c.shown.width;
    }
    host.doneCurrent();
}

TEST(DrawGraphicMainView, ShowsExactlyTheChosenToolsShapeViewWithItsPanel) {
    FakeHostWindow host(QSize(1000, 800), kWholeView);
    ASSERT_TRUE(host.open());
    host.run();
    DrawGraphicMainView* view = host.waitForMainView();
    ASSERT_NE(view, nullptr);
    DrawGraphicOptionMainView* bar = view->optionView();
    EXPECT_EQ(ShownShapeViews(view), 1);
    EXPECT_EQ(view->shapeView(0)->options(), bar->optionView(0));

    for (int tool : {3, 1, 4, 2, 0, 2}) {
        QTest::mouseClick(bar->toolButton(tool), Qt::LeftButton);
        EXPECT_EQ(bar->selectedTool(), tool);
        EXPECT_EQ(ShownShapeViews(view), 1) << tool;
        EXPECT_TRUE(view->shapeView(tool)->isVisibleTo(view)) << tool;
        EXPECT_EQ(view->shapeView(tool)->options(), bar->optionView(tool)) << tool;
        EXPECT_TRUE(bar->optionView(tool)->isVisibleTo(bar)) << tool;
        EXPECT_EQ(view->shapeView(tool)->geometry(), QRect(0, 50, 1000, 750));
    }
    // the chosen tool's button again changes nothing
    const int before = bar->previousTool();
    QTest::mouseClick(bar->toolButton(2), Qt::LeftButton);
    EXPECT_EQ(bar->selectedTool(), 2);
    EXPECT_EQ(bar->previousTool(), before);
}

TEST(DrawGraphicMainView, MirrorsTheHostsAreasAndShowsTheArrowOverThemAndTheCrossElsewhere) {
    FakeHostWindow host(QSize(1000, 800), kWholeView);
    ASSERT_TRUE(host.open());
    host.run();
    DrawGraphicMainView* view = host.waitForMainView();
    ASSERT_NE(view, nullptr);
    const QRectF panel(700, 200, 200, 300);
    host.setAreas({panel});
    EXPECT_EQ(view->trackingAreas(), (std::vector<QRectF>{QRectF(0, 0, 1000, 800), panel}));

    MoveInWindow(&host, {750, 300});
    EXPECT_EQ(view->shapeView(0)->cursor().shape(), Qt::ArrowCursor);
    MoveInWindow(&host, {300, 300});
    EXPECT_EQ(view->shapeView(0)->cursor().shape(), Qt::CrossCursor);

    // the panel goes: its place is canvas again
    host.setAreas({});
    EXPECT_EQ(view->trackingAreas().size(), 1u);
    MoveInWindow(&host, {750, 310});
    EXPECT_EQ(view->shapeView(0)->cursor().shape(), Qt::CrossCursor);
}

TEST(DrawGraphicMainView, LeavesPressesOverTheHostsPanelsToTheHostAndKeepsOthers) {
    FakeHostWindow host(QSize(1000, 800), kWholeView);
    ASSERT_TRUE(host.open());
    host.run();
    DrawGraphicMainView* view = host.waitForMainView();
    ASSERT_NE(view, nullptr);
    host.setAreas({QRectF(700, 200, 200, 300)});

    // over the panel: the host gets the press, the drag and the release; no shape starts
    DragInWindow(&host, {750, 300}, {720, 260}, 4);
    EXPECT_EQ(host.input(), (std::vector<int>{QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseMove,
                                              QEvent::MouseMove, QEvent::MouseMove, QEvent::MouseButtonRelease}));
    EXPECT_FALSE(view->shapeView(0)->isPreviewShown());

    // on the canvas and on the option bar: the tool keeps them
    host.clearInput();
    DragInWindow(&host, {300, 300}, {320, 330}, 4);
    ClickInWindow(&host, {500, 780});
    ClickInWindow(&host, {5, 790});
    EXPECT_TRUE(host.input().empty());
}

}  // namespace
