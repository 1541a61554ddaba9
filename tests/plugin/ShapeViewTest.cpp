// The shape views over a stand-in host window: each shape dragged on the canvas is committed where
// it was dragged, in canvas units and with the option sizes in canvas pixels, with its shape event;
// a rectangle's top edge lands where its preview's was at any scale; the size read-out beside the
// pointer; clicks and flat rectangles make nothing and the preview leaves on time; a layer that
// takes no shape says so; a pen draws as the mouse does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointingDevice>
#include <QPushButton>
#include <QTabletEvent>
#include <QTest>
#include <QWindow>

#include "DrawGraphicContentBaseView.h"
#include "DrawGraphicMainView.h"
#include "DrawGraphicOptionMainView.h"
#include "DrawGraphicShapeViews.h"
#include "FakeHostWindow.h"
#include "PluginTestUtil.h"

using namespace plugin_test;

namespace {

constexpr QSize kWindow(1000, 800);
// Two view points a canvas unit.
const ZP_RECT kHalfView{-512, -512, 1024, 1024};
const ZP_RECT kWholeView{-1024, -1024, 2048, 2048};

class ShapeViewTest : public ::testing::Test {
protected:
    void Open(ZP_RECT shown) {
        host = std::make_unique<FakeHostWindow>(kWindow, shown);
        ASSERT_TRUE(host->open());
        host->run();
        view = host->waitForMainView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return view->shapeView(0)->options() != nullptr; }));
    }
    void Choose(int tool) { QTest::mouseClick(view->optionView()->toolButton(tool), Qt::LeftButton); }
    DrawGraphicContentBaseView* Shown(int tool) const { return view->shapeView(tool); }

    std::unique_ptr<FakeHostWindow> host;
    DrawGraphicMainView* view = nullptr;
};

// Whether a layer's pixels are the shape's, allowing the one level a channel may round by where
// the shape is blended over cells that hold another shape's pixels.
::testing::AssertionResult SameShapePixels(const std::vector<unsigned char>& layer,
                                           const std::vector<unsigned char>& shape) {
    if (layer.size() != shape.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < layer.size(); ++i)
        if (std::abs(int(layer[i]) - int(shape[i])) > 1)
            return ::testing::AssertionFailure()
                   << "byte " << i << ": " << int(layer[i]) << " against " << int(shape[i]);
    return ::testing::AssertionSuccess();
}

struct DragCase {
    const char* name;
    int tool;
    QPointF from, to;      // main view points (y up)
    float geometry[4];     // what is committed, canvas units
    const char* fileName;  // the shape parameter string of the option defaults
};

TEST_F(ShapeViewTest, EachShapeIsCommittedWhereItWasDraggedWithTheOptionSizesInCanvasPixels) {
    Open(kHalfView);
    // canvas point of a view point: ((x - 500) / 2, ((800 - y) - 400) / 2)
    const DragCase cases[] = {
        {"Line", 0, {150, 600}, {350, 500}, {-175, -100, -75, -50}, "0#255#0#255#255#0#0#255#1#2.000000#5.000000"},
        {"Rectangle", 1, {450, 650}, {650, 550}, {-25, -125, 100, 50}, "0#255#0#255#255#0#0#255#1#2.000000"},
        {"Ellipse", 2, {750, 650}, {950, 500}, {125, -125, 100, 75}, "0#255#0#255#255#0#0#255#1#2.000000"},
        {"RoundRectangle",
         3,
         {350, 250},
         {150, 400},
         {-175, 0, 100, 75},
         "0#255#0#255#255#0#0#255#1#2.000000#5.000000"},
        {"RegularPolygon", 4, {600, 300}, {700, 300}, {50, 50, 100, 50}, "0#255#0#255#255#0#0#255#1#2.000000#5"},
    };
    for (const DragCase& c : cases) {
        Choose(c.tool);
        DragInWindow(host.get(), c.from, c.to);
        // the preview shows until the commit's redraw
        EXPECT_TRUE(Shown(c.tool)->isPreviewShown()) << c.name;
        EXPECT_FALSE(Shown(c.tool)->isIntermediate()) << c.name;

        const DrawGraphicShape expected =
            Shape(DefaultGraphic(c.tool), c.geometry[0], c.geometry[1], c.geometry[2], c.geometry[3]);
        GRAPHIC_BUFFER_PLACE place;
        const std::vector<unsigned char> pixels = RasterisedPixels(expected, &place);
        host->makeCurrent();
        EXPECT_TRUE(SameShapePixels(LayerPixels(host->canvas(), host->layer(), place), pixels)) << c.name;
        host->doneCurrent();
    }
    host->closeCanvas();
    const std::vector<myeventinfo> events = ShapeEventsOf(host->document());
    ASSERT_EQ(events.size(), std::size(cases));
    for (size_t i = 0; i < events.size(); ++i) {
        const DragCase& c = cases[i];
        EXPECT_EQ(events[i].Para1, float(host->layer())) << c.name;
        EXPECT_EQ(events[i].Para3, float(c.tool)) << c.name;
        EXPECT_EQ(events[i].Para4, c.geometry[0]) << c.name;
        EXPECT_EQ(events[i].Para5, c.geometry[1]) << c.name;
        EXPECT_EQ(events[i].Para6, c.geometry[2]) << c.name;
        EXPECT_EQ(events[i].Para7, c.geometry[3]) << c.name;
        EXPECT_EQ(events[i].FileName, c.fileName) << c.name;
        EXPECT_EQ(events[i].FileNameFrom, "DrawGraphic") << c.name;
    }
}

TEST_F(ShapeViewTest, ARectanglesTopEdgeLandsWhereItsPreviewsWasAtAnyScale) {
    // a fifth of a view point a canvas unit
    Open(ZP_RECT{-5120, -5120, 10240, 10240});
    Choose(1);
    auto* rectangle = static_cast<DrawGraphicRectangleView*>(Shown(1));
    ASSERT_FLOAT_EQ(rectangle->getCanvasScale(), 0.2f);
    host->makeCurrent();
    // a 10.9-point drag down and to the right: the preview's top edge is the press's y, 400, which
    // is canvas y 0; the whole-pixel size (50 canvas pixels, 10 points) would put it at 4.5
    ASSERT_TRUE(rectangle->mouseDownAt({500, 400}));
    ASSERT_TRUE(rectangle->mouseDraggedTo({510.9, 389.1}));
    EXPECT_EQ(rectangle->selectionHeight(), 50);
    const QRectF r = rectangle->selectionCanvasViewRect();
    EXPECT_NEAR(r.x(), 0, 1e-3);
    EXPECT_NEAR(r.y(), 0, 1e-3);
    EXPECT_NEAR(r.width(), 54.5, 1e-3);
    EXPECT_NEAR(r.height(), 54.5, 1e-3);
    const QRectF preview = rectangle->selectionLogicRect();
    EXPECT_NEAR(view->convertPointNSViewToCavansView(QPointF(preview.left(), preview.bottom())).y(), r.y(), 1e-3);
    ASSERT_TRUE(rectangle->mouseUpAt({510.9, 389.1}));
    host->doneCurrent();
    host->closeCanvas();
    const std::vector<myeventinfo> events = ShapeEventsOf(host->document());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].Para5, 0, 1e-3);
    EXPECT_NEAR(events[0].Para7, 54.5, 1e-3);
}

TEST_F(ShapeViewTest, TheSizeReadOutShowsTheCanvasPixelsBesideThePointer) {
    Open(kWholeView);
    Choose(1);
    DrawGraphicContentBaseView* rectangle = Shown(1);
    // (the shape view is 750 high: its Qt y of a y-up box top y + 45 is 750 - (y + 45))
    struct BoxCase {
        const char* name;
        QPointF from, to;
        QRect box;
    };
    const BoxCase cases[] = {
        {"DownRight", {300, 400}, {420, 355}, QRect(440, 330, 102, 45)},
        {"DownLeft", {600, 400}, {480, 355}, QRect(358, 330, 102, 45)},
        {"UpLeft", {600, 310}, {480, 355}, QRect(500, 330, 102, 45)},
        {"UpRight", {300, 310}, {420, 355}, QRect(440, 330, 102, 45)},
    };
    host->makeCurrent();
    for (const BoxCase& c : cases) {
        ASSERT_TRUE(rectangle->mouseDownAt(c.from));
        EXPECT_FALSE(rectangle->sizeView()->isVisibleTo(rectangle)) << c.name;
        ASSERT_TRUE(rectangle->mouseDraggedTo(c.to));
        EXPECT_TRUE(rectangle->sizeView()->isVisibleTo(rectangle)) << c.name;
        EXPECT_EQ(rectangle->widthValueLabel()->text(), "120 Pixels") << c.name;
        EXPECT_EQ(rectangle->heightValueLabel()->text(), "45 Pixels") << c.name;
        EXPECT_EQ(rectangle->showValueLabelWidth(), 72) << c.name;
        EXPECT_EQ(rectangle->widthValueLabel()->width(), 72) << c.name;
        EXPECT_EQ(rectangle->sizeView()->geometry(), c.box) << c.name;
        ASSERT_TRUE(rectangle->mouseUpAt(c.to));
        EXPECT_FALSE(rectangle->sizeView()->isVisibleTo(rectangle)) << c.name;
    }
    // four digits make the box 12 points wider than three
    ASSERT_TRUE(rectangle->mouseDownAt({10, 10}));
    ASSERT_TRUE(rectangle->mouseDraggedTo({10 + 1234, 60}));
    EXPECT_EQ(rectangle->sizeView()->width(), 108);
    ASSERT_TRUE(rectangle->mouseUpAt({10 + 1234, 60}));
    host->doneCurrent();
}

// Drags from to to in the window and gives the time from just before the release until the shape
// view's preview has gone, in milliseconds (-1 when it stays).
qint64 PreviewTimeAfterDrag(FakeHostWindow* host, const DrawGraphicContentBaseView* view, QPointF from, QPointF to) {
    QWindow* window = host->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, WindowPoint(host, from));
    QTest::mouseMove(window, WindowPoint(host, (from + to) / 2));
    QTest::mouseMove(window, WindowPoint(host, to));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, WindowPoint(host, to));
    EXPECT_TRUE(view->isPreviewShown());
    if (!WaitUntil([&] { return !view->isPreviewShown(); })) return -1;
    return clock.elapsed();
}

TEST_F(ShapeViewTest, ClicksAndFlatRectanglesMakeNothingAndPreviewsLeaveOnTime) {
    Open(kWholeView);
    // a click without movement draws no line and no polygon
    for (int tool : {0, 4}) {
        Choose(tool);
        ClickInWindow(host.get(), {300, 300});
        EXPECT_FALSE(Shown(tool)->isIntermediate());
        EXPECT_FALSE(Shown(tool)->isPreviewShown());
    }
    // a rectangle dragged only sideways is dropped; its preview goes half a second later
    Choose(1);
    const qint64 dropped = PreviewTimeAfterDrag(host.get(), Shown(1), {300, 300}, {400, 300});
    EXPECT_FALSE(Shown(1)->sizeView()->isVisibleTo(Shown(1)));
    EXPECT_GE(dropped, 475);
    EXPECT_LT(dropped, 2000);
    // a committed shape's preview goes a second later
    const qint64 committed = PreviewTimeAfterDrag(host.get(), Shown(1), {300, 300}, {400, 360});
    EXPECT_GE(committed, 950);
    EXPECT_LT(committed, 3000);

    host->closeCanvas();
    EXPECT_EQ(ShapeEventsOf(host->document()).size(), 1u);
}

TEST_F(ShapeViewTest, APenDrawsShapesAsTheMouseDoesAndIsTheHostsOverItsPanels) {
    Open(kWholeView);
    Choose(1);
    host->setAreas({QRectF(700, 200, 200, 300)});
    DrawGraphicContentBaseView* rectangle = Shown(1);
    // a pen event at a main view point (y up), sent where the window system sends it; true when taken
    auto pen = [&](QEvent::Type type, QPointF at) {
        const QPointF local = rectangle->mapFrom(view, QPointF(at.x(), view->height() - at.y()));
        const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent e(type, QPointingDevice::primaryPointingDevice(), local, rectangle->mapToGlobal(local), 0.5, 0, 0,
                       0, 0, 0, Qt::NoModifier, button, held);
        QApplication::sendEvent(rectangle, &e);
        return e.isAccepted();
    };
    EXPECT_TRUE(pen(QEvent::TabletPress, {300, 300}));
    EXPECT_TRUE(pen(QEvent::TabletMove, {350, 330}));
    EXPECT_TRUE(rectangle->isPreviewShown());
    EXPECT_TRUE(pen(QEvent::TabletRelease, {400, 360}));
    // over the panel the pen is the host's, which takes its pressure itself
    EXPECT_FALSE(pen(QEvent::TabletPress, {750, 300}));
    EXPECT_FALSE(pen(QEvent::TabletMove, {760, 310}));
    EXPECT_FALSE(pen(QEvent::TabletRelease, {760, 310}));
    host->closeCanvas();
    const std::vector<myeventinfo> events = ShapeEventsOf(host->document());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Para3, float(GRAPHIC_RECTANGLE));
    EXPECT_EQ(events[0].Para6, 100.0f);
    EXPECT_EQ(events[0].Para7, 60.0f);
}

TEST_F(ShapeViewTest, OnATextLayerAnAlertSaysSoAndNothingIsDrawn) {
    Open(kWholeView);
    host->makeCurrent();
    const int text = ZPD_Layer_Add2(host->canvas(), 1, 1);
    ASSERT_GE(text, 0);
    ZPD_Layer_SetActive(host->canvas(), text);
    host->doneCurrent();

    DragInWindow(host.get(), {300, 300}, {400, 380});
    QMessageBox* alert = host->findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    EXPECT_EQ(alert->text(), "The current layer is Text Layer");
    EXPECT_EQ(alert->informativeText(), "Plese choose the painting layer!");
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text(), "OK");
    EXPECT_FALSE(Shown(0)->isPreviewShown());
    alert->buttons().front()->click();
    EXPECT_TRUE(WaitUntil([&] { return host->findChild<QMessageBox*>() == nullptr; }));

    host->closeCanvas();
    EXPECT_TRUE(ShapeEventsOf(host->document()).empty());
}

}  // namespace
