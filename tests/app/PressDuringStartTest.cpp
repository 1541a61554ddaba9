// A press on the canvas while the application is still starting: the button goes down once the
// canvas takes input and before the workspace has built its bars, is held and moved while they
// are built, and let go after. The brushes bar then shows the brush in use, its values on the
// labels and sliders as after any other start: with the favourites the application comes with
// (the first one is the brush a drawing starts with) and with favourites that begin with
// another brush (made when the stroke ends). Input goes through the window system's path.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "BrushSliders.h"
#include "BrushesBar.h"
#include "CIEAGLView.h"
#include "DrawView.h"
#include "MainView.h"
#include "MainWindow.h"
#include "PelorinHarness.h"
#include "WaitLimit.h"

using pel2d::CCPoint;
using pelorin_test::HarnessOptions;
using pelorin_test::PelorinHarness;

namespace {

struct Favourites {
    const char* name;
    const char* list;   // the favourites file; null for the one the application comes with
    const char* first;  // the brush the bar selects at start
};

void PrintTo(const Favourites& favourites, std::ostream* out) { *out << favourites.name; }

class PressDuringStart : public ::testing::TestWithParam<Favourites> {
protected:
    void TearDown() override { harness.stop(); }

    QWindow* window() { return harness.window().windowHandle(); }
    QPoint inWindow(const CCPoint& at) {
        return harness.window().mapFromGlobal(harness.view().mapToGlobal(harness.toQt(at)));
    }

    PelorinHarness harness;
};

}  // namespace

TEST_P(PressDuringStart, TheBrushesBarShowsTheBrushInUse) {
    if (GetParam().list != nullptr) {
        std::filesystem::create_directories(harness.documentsFolder());
        std::ofstream(harness.favouritesFile()) << GetParam().list;
    }
    const CCPoint from(300, 300);
    bool pressedBeforeTheBars = false;
    HarnessOptions options;
    options.beforeSetUp = [&](PelorinHarness& h) {
        // The canvas takes input from the first frame on, and the bars are built in the next
        // one. One pass of the event loop draws a frame at most: the press falls between them.
        QElapsedTimer clock;
        clock.start();
        while (!h.drawView()->isRunning() && clock.elapsed() < pelorin_test::kWaitLimitMs) {
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        pressedBeforeTheBars = h.drawView()->isRunning() && !h.mainView()->isSetUp();
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, inWindow(from));
    };
    ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
    ASSERT_TRUE(pressedBeforeTheBars) << "the bars were built before the press";
    // held and moved once the bars are there, then let go
    for (float x = from.x + 20; x <= from.x + 200; x += 20) {
        QTest::mouseMove(window(), inWindow(CCPoint(x, from.y)));
        harness.pumpFrames(1);
    }
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, inWindow(CCPoint(from.x + 200, from.y)));
    harness.pumpFrames(1);

    DrawView* draw = harness.drawView();
    BrushesBar* bar = harness.mainView()->getBrushesBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->selectedName(), GetParam().first);
    EXPECT_EQ(draw->getBrushEntry(), std::string(GetParam().first) + ".bru");
    for (const BrushSliders::SliderLayout& slider : BrushSliders::kSliderLayouts) {
        SCOPED_TRACE(slider.prefix);
        const float inUse = slider.tag == kBrushSettingPressure
                                ? 0.5f  // the pressure of a stroke made with the mouse
                                : ZPD_GetBrushParam(draw->getCanvas(), draw->getBrush(), slider.tag);
        EXPECT_FLOAT_EQ(bar->getSlider(slider.tag)->getValue(), inUse);
        EXPECT_EQ(bar->getLabel(slider.tag)->getString(), BrushSliders::labelText(slider.prefix, inUse));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Favourites, PressDuringStart,
    ::testing::Values(Favourites{"AsInstalled", nullptr, "brush_1"},
                      Favourites{"BeginningWithAnotherBrush",
                                 "brush_2\npen_3\nbrush_5\nbrush_3\nbrush_6\nBlur_1\nDeco_1\nbrush_1\n", "brush_2"}),
    [](const ::testing::TestParamInfo<Favourites>& info) { return info.param.name; });
