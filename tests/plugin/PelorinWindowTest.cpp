// The shape tool in the real Pelorin window, loaded from the application's PlugIns folder: each of
// the five shapes dragged on the canvas is committed to the active layer where its preview showed
// it (the window's pixels read back with QWidget::grab, which takes the tool's view over the GL
// view along), one undo takes exactly it away and a redo brings it back, and a replay of the
// document draws every shape again; over the host's panels a press and a drag are the panel's,
// and the cursor is the arrow there and the cross over the canvas.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <filesystem>

#include "AppDelegate.h"
#include "CIEAGLView.h"
#include "DrawView.h"
#include "FakeHostWindow.h"
#include "GLContextScope.h"
#include "MainView.h"
#include "PelorinHarness.h"
#include "PluginTestUtil.h"
#include "cocoa/CCString.h"
#include "support/CCNotificationCenter.h"

using namespace plugin_test;
using pelorin_test::PelorinHarness;

namespace {

// Chooses the shape tool as its palette button does, and waits for its view over the canvas with
// the line panel handed over.
QWidget* ChooseShapeTool(PelorinHarness& harness) {
    {
        GLContextScope context;
        pel2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(
            "notificationStatePlugin", pel2d::CCString::create(kDrawGraphicName));
    }
    QWidget* main = nullptr;
    harness.waitUntil([&] {
        main = harness.view().findChild<QWidget*>(QStringLiteral("DrawGraphicMainView"));
        return main != nullptr && main->isVisible();
    });
    QTest::qWait(100);
    return main;
}

QPushButton* ToolButton(QWidget* main, int tool) {
    return main->findChild<QPushButton*>(QStringLiteral("DrawGraphicToolButton%1").arg(51 + tool));
}

// The GL view with everything over it, as the screen shows it.
QImage Screen(PelorinHarness& harness) { return harness.view().grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A pixel of the shapes' colours (the red fill, the green edge) where the picture before had
// none: the size read-out beside the pointer (grey and black) does not count.
bool Inked(QRgb a, QRgb before) {
    const auto coloured = [](QRgb c) { return std::max(qRed(c), qGreen(c)) - qBlue(c) > 80; };
    return coloured(a) && !coloured(before);
}

// The shape-coloured pixels that were not there before: their bounds and their number.
struct Ink {
    QRect bounds;
    int count = 0;
};

// Within the area (Qt's coordinates of the picture).
Ink InkAgainst(const QImage& image, const QImage& before, const QRect& area) {
    Ink ink;
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    const QRect within = area & image.rect();
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const QRgb* old = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        for (int x = within.left(); x <= within.right(); ++x) {
            if (!Inked(row[x], old[x])) continue;
            ++ink.count;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right >= 0) ink.bounds = QRect(QPoint(left, top), QPoint(right, bottom));
    return ink;
}

// Waits until two grabs a few frames apart are the same (the canvas has taken its refresh in).
QImage SettledScreen(PelorinHarness& harness) {
    QImage last = Screen(harness);
    for (int i = 0; i < 40; ++i) {
        harness.pumpFrames(3);
        QImage now = Screen(harness);
        if (now == last) return now;
        last = now;
    }
    return last;
}

// The largest difference of a channel between two pictures within the area.
int LargestDifference(const QImage& a, const QImage& b, const QRect& area) {
    int most = 0;
    const QRect within = area & a.rect();
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = within.left(); x <= within.right(); ++x)
            most = std::max({most, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                             std::abs(qBlue(p[x]) - qBlue(q[x]))});
    }
    return most;
}

struct WindowDrag {
    const char* name;
    int tool;
    QPointF from, to;  // GL view points, y up
};

// A GL context of Qt's for library work once the application has gone.
struct OffscreenContext {
    QOffscreenSurface surface;
    QOpenGLContext context;
    bool make() {
        surface.create();
        return context.create() && context.makeCurrent(&surface);
    }
    ~OffscreenContext() { context.doneCurrent(); }
};

TEST(DrawGraphicInPelorin, EachShapeLandsWhereItsPreviewShowedUndoesRedoesAndReplays) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    QWidget* main = ChooseShapeTool(harness);
    ASSERT_NE(main, nullptr) << "the shape tool's view never came over the canvas";
    CanvasHandle canvas = harness.drawView()->getCanvas();
    int layer = -1;
    {
        GLContextScope context;
        layer = ZPD_Layer_GetActive(canvas);
    }
    // on the free canvas between the panels along the left and the right
    const WindowDrag drags[] = {
        {"Line", 0, {300, 600}, {480, 520}},           {"Rectangle", 1, {560, 640}, {720, 560}},
        {"Ellipse", 2, {300, 450}, {470, 330}},        {"RoundRectangle", 3, {720, 450}, {560, 320}},
        {"RegularPolygon", 4, {450, 200}, {520, 160}},
    };
    QWidget& view = harness.view();
    for (const WindowDrag& d : drags) {
        QTest::mouseClick(ToolButton(main, d.tool), Qt::LeftButton);
        const QImage before = SettledScreen(harness);
        // the canvas around the drag (the panels' thumbnails follow the layer in their own time)
        const QRect area = QRect(QPoint(int(d.from.x()), view.height() - int(d.from.y())),
                                 QPoint(int(d.to.x()), view.height() - int(d.to.y())))
                               .normalized()
                               .adjusted(-40, -40, 40, 40);
        QWindow* window = view.window()->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, WindowPoint(&view, d.from));
        for (int i = 1; i <= 6; ++i) QTest::mouseMove(window, WindowPoint(&view, d.from + (d.to - d.from) * (i / 6.0)));
        const Ink preview = InkAgainst(Screen(harness), before, area);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, WindowPoint(&view, d.to));
        ASSERT_GT(preview.count, 50) << d.name << ": no preview";

        // the preview leaves a second after the commit; the canvas shows the shape in its place
        QTest::qWait(1200);
        const QImage committed = SettledScreen(harness);
        const Ink shape = InkAgainst(committed, before, area);
        ASSERT_GT(shape.count, 50) << d.name << ": nothing was committed";
        EXPECT_LE(std::abs(shape.bounds.left() - preview.bounds.left()), 2) << d.name;
        EXPECT_LE(std::abs(shape.bounds.right() - preview.bounds.right()), 2) << d.name;
        EXPECT_LE(std::abs(shape.bounds.top() - preview.bounds.top()), 2) << d.name;
        EXPECT_LE(std::abs(shape.bounds.bottom() - preview.bounds.bottom()), 2) << d.name;
        EXPECT_NEAR(shape.count, preview.count, preview.count * 0.15) << d.name;

        {
            GLContextScope context;
            harness.delegate().undo();
        }
        EXPECT_LE(LargestDifference(SettledScreen(harness), before, area), 3) << d.name << ": one undo left something";
        {
            GLContextScope context;
            harness.delegate().redo();
        }
        EXPECT_LE(LargestDifference(SettledScreen(harness), committed, area), 3) << d.name << ": the redo differs";
    }
    harness.stop();

    // The document replayed on a playback canvas with the module: the layer comes back whole.
    OffscreenContext gl;
    ASSERT_TRUE(gl.make());
    const std::string recorded = (harness.root() / "recorded.qvdb").string();
    const std::string scratch = (harness.root() / "scratch.qvdb").string();
    std::filesystem::copy_file(harness.workingFile(), recorded);
    // (a redo brings a shape's pixels back and leaves its shape event to the next redo, so the
    // next shape's commit drops it: the last shape keeps one)
    const size_t markers = ShapeEventsOf(recorded).size();
    ASSERT_GE(markers, 1u);
    KSSetResourceDirectory(PELORIN_RESOURCE_DIR);
    ASSERT_NE(ZPD_Init(PELORIN_RESOURCE_DIR "/brush.dat"), nullptr);
    const GRAPHIC_BUFFER_PLACE canvasArea{-700, -500, 1400, 1000};
    CanvasHandle document = ZPD_OpenDatabaseAndTable2(recorded.c_str(), nullptr, -1024, -1024, 2048, 2048, 2048, 2048);
    ASSERT_NE(document, nullptr);
    const std::vector<unsigned char> drawn = LayerPixels(document, layer, canvasArea);
    ZPD_CloseDatabase(document);
    EXPECT_GT(InkedPixels(drawn), 1000u);

    ASSERT_TRUE(ShippedModule().ok());
    QV_PLUGIN_MODULE* module = ShippedModule().getPlugin();
    CanvasHandle pb =
        ZPD_PB_OpenDatabaseAndTable2(scratch.c_str(), recorded.c_str(), nullptr, ZP_RECT{-1024, -1024, 2048, 2048});
    ASSERT_NE(pb, nullptr);
    ZPD_RegisterPlugin(pb, module, nullptr);
    ZPD_RunPlugin(pb, kDrawGraphicName);
    const int newest = ZPD_PB_GetMaxEventIndex(pb);
    for (int step = 0; step <= newest; ++step)
        if (ZPD_PB_PlayBackNextEvent(pb, true) < 0) break;
    ZPD_WaitRefreshed2(pb);
    EXPECT_TRUE(SamePixels(LayerPixels(pb, layer, canvasArea), drawn));
    ZPD_StopPlugin(pb, kDrawGraphicName);
    ZPD_UnregisterPlugin(pb, kDrawGraphicName);
    ZPD_PB_Close_Database(pb);
    ShippedModule().deletePlugin(module);
    ZPD_Exit();
    EXPECT_EQ(ShapeEventsOf(scratch).size(), markers);
}

TEST(DrawGraphicInPelorin, OverTheHostsPanelsPressesAreThePanelsAndTheCursorIsTheArrow) {
    PelorinHarness harness;
    ASSERT_EQ(harness.start(), AppController::StartStatus::Running);
    QWidget* main = ChooseShapeTool(harness);
    ASSERT_NE(main, nullptr);
    CIEAGLView& view = harness.view();
    // a panel over the canvas: the layer panel's area
    QRectF panel;
    for (const auto& area : view.trackingAreas())
        if (area.first == QStringLiteral("LayerPanel")) panel = area.second;
    ASSERT_FALSE(panel.isEmpty()) << "the layer panel shows no area";

    // the cursor of the widget under the pointer once it moved to p
    auto cursorAt = [&](const QPointF& p) {
        MoveInWindow(&view, p);
        QWidget* under = view.childAt(QPoint(int(p.x()), view.height() - int(p.y())));
        return (under != nullptr ? under : &view)->cursor().shape();
    };
    EXPECT_EQ(cursorAt(panel.center()), Qt::ArrowCursor);
    EXPECT_EQ(cursorAt(QPointF(500, 400)), Qt::CrossCursor);

    // the panel's title bar dragged with the shape tool on: the panel moves, no shape is drawn
    const QPointF grip(panel.center().x(), panel.bottom() - 10);
    DragInWindow(&view, grip, grip + QPointF(-200, -60), 10);
    QRectF moved;
    for (const auto& area : view.trackingAreas())
        if (area.first == QStringLiteral("LayerPanel")) moved = area.second;
    EXPECT_NEAR(moved.x(), panel.x() - 200, 2);
    EXPECT_NEAR(moved.y(), panel.y() - 60, 2);
    // the tool follows the panel to its new place
    EXPECT_EQ(cursorAt(moved.center()), Qt::ArrowCursor);
    EXPECT_EQ(cursorAt(panel.center() + QPointF(60, 0)), Qt::CrossCursor);
    harness.stop();
    EXPECT_TRUE(ShapeEventsOf(harness.workingFile().string()).empty());
}

}  // namespace
