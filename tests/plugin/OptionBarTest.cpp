// The option bar and its panels over a stand-in host window: the bar's layout, tags and tooltips,
// the line panel handed over 0.05 s after the bar is made, every panel's defaults (and the shape
// parameter strings they give), typed sizes read and clamped when the edit ends, the sliders, and
// the shared colour panel editing only the colour it was opened for.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "DrawGraphicColorButton.h"
#include "DrawGraphicColorPanel.h"
#include "DrawGraphicContentBaseView.h"
#include "DrawGraphicMainView.h"
#include "DrawGraphicOptionBaseView.h"
#include "DrawGraphicOptionMainView.h"
#include "DrawGraphicViewSupport.h"
#include "EngineWindow.h"
#include "FakeHostWindow.h"
#include "ShapeParameters.h"

using namespace plugin_test;

namespace {

const ZP_RECT kWholeView{-1024, -1024, 2048, 2048};

// Googletest builds a new fixture for each test, so the sizes, colours and chosen tool that one
// test leaves behind never reach the next. The view and the bar are plain pointers obtained
// through the host and are not deleted here.
class OptionBarTest : public ::testing::Test {
protected:
    // The order matters: the window is opened and run before its main view is waited for, and the
    // bar comes from that view. A failed ASSERT here makes googletest skip the test body, so the
    // tests use view and bar without checking them again.
    void SetUp() override {
        host = std::make_unique<FakeHostWindow>(QSize(1000, 800), kWholeView);
        ASSERT_TRUE(host->open());
        host->run();
        view = host->waitForMainView();
        ASSERT_NE(view, nullptr);
        bar = view->optionView();
        // The line view has no options until its panel is handed over. A test that began sooner
        // could still find a null pointer there.
        ASSERT_TRUE(WaitUntil([&] { return view->shapeView(0)->options() != nullptr; }));
    }
    void Choose(int tool) { QTest::mouseClick(bar->toolButton(tool), Qt::LeftButton); }
    // The parameter string the tool's next shape would be committed with.
    std::string NextShape(int tool) {
        Choose(tool);
        // The host's GL context is current only while the parameters are read. The encoded text is
        // a std::string of its own, so it stays valid after doneCurrent. The tool clicked above
        // stays chosen after the return.
        host->makeCurrent();
        const std::string text = EncodeShapeParameters(view->shapeView(tool)->getCommitParameters());
        host->doneCurrent();
        return text;
    }
    // Types the text into the field and, when asked, ends the edit with Return.
    static void Type(QLineEdit* field, const char* text, bool end = true) {
        // Emptying the field first makes the typed text replace what is there; otherwise the keys
        // would be added to a text such as "2.0 Pixels".
        field->selectAll();
        field->del();
        QTest::keyClicks(field, QString::fromUtf8(text));
        // Return makes a QLineEdit emit editingFinished; without it the new text merely stands in
        // the field.
        if (end) QTest::keyClick(field, Qt::Key_Return);
    }

    std::unique_ptr<FakeHostWindow> host;
    DrawGraphicMainView* view = nullptr;
    DrawGraphicOptionMainView* bar = nullptr;
};

TEST_F(OptionBarTest, LaysOutItsIconToolButtonsAndPanelAsTheToolHasThem) {
    EXPECT_EQ(DrawGraphicOptionMainView::iconFrame(53), QRectF(18, 17.5, 24, 24));
    const char* toolTips[] = {"Draw line", "Draw rectangle", "Draw ellipse", "Draw round rectangle",
                              "SDraw regular polygon"};
    for (int tool = 0; tool < 5; ++tool) {
        const QRectF frame = DrawGraphicOptionMainView::toolButtonFrame(tool, 53);
        // Buttons 24 wide at a step of 34 leave gaps of 10: tool 0 starts at x = 80, tool 4 at 80
        // + 34 * 4 = 216.
        EXPECT_EQ(frame, QRectF(80 + 34 * tool, 17.5, 24, 24)) << tool;
        QPushButton* button = bar->toolButton(tool);
        EXPECT_EQ(button->geometry(), DrawGraphicQtFrame(frame, 53)) << tool;
        EXPECT_EQ(button->property("tag").toInt(), 51 + tool);
        EXPECT_EQ(bar->buttonWithTag(51 + tool), button);
        EXPECT_EQ(button->toolTip(), toolTips[tool]);
    }
    EXPECT_EQ(bar->optionView(0)->geometry(), QRect(267, 0, 1000 - 233, 53));
    EXPECT_TRUE(bar->optionView(0)->isVisibleTo(bar));

    // a new main view hands the line panel to its line view 0.05 s after it is made
    QElapsedTimer clock;
    // The clock starts before the view is made, so the time measured can't come out shorter than
    // the panel's delay.
    clock.start();
    DrawGraphicMainView fresh(QSize(800, 600));
    // No turn of the event loop lies between the constructor and this check, so a delayed handover
    // can't have happened yet.
    EXPECT_EQ(fresh.shapeView(0)->options(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return fresh.shapeView(0)->options() != nullptr; }));
    // The bound is 45 ms, not 50, which leaves room for a timer firing slightly early: Qt's coarse
    // timers may be off by 5 %, and 50 ms then becomes 47.5.
    EXPECT_GE(clock.elapsed(), 45);
    EXPECT_EQ(fresh.shapeView(0)->options(), fresh.optionView()->optionView(0));
}

TEST_F(OptionBarTest, EveryPanelStartsWithTheToolsDefaults) {
    for (int tool = 0; tool < 5; ++tool) {
        DrawGraphicOptionBaseView* panel = bar->optionView(tool);
        EXPECT_TRUE(panel->fillCheckButton()->isChecked()) << tool;
        EXPECT_EQ(panel->fillColorButton()->backgroundColor(), QColor(255, 0, 0, 255)) << tool;
        EXPECT_EQ(panel->edgeColorButton()->backgroundColor(), QColor(0, 255, 0, 255)) << tool;
        EXPECT_EQ(panel->edgeSize()->textField()->text(), "2.0 Pixels") << tool;
        EXPECT_FALSE(panel->edgeSize()->slider()->isVisibleTo(panel)) << tool;
        EXPECT_EQ(panel->getEdgeSize(), 2.0f) << tool;
        QStringList labels;
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (!label->text().isEmpty()) labels << label->text();
        EXPECT_TRUE(labels.contains("Fill:")) << tool;
        EXPECT_TRUE(labels.contains("Edge:")) << tool;
        // The null entries are the rectangle and the ellipse, the two tools whose ownSetting() is
        // null. Counting the non-empty labels below also catches a stray one: three where the tool
        // has a setting of its own, two elsewhere.
        const char* own[] = {"Line Size:", nullptr, nullptr, "Radius:", "Edge Count:"};
        if (own[tool] != nullptr) {
            EXPECT_TRUE(labels.contains(own[tool])) << tool;
        }
        EXPECT_EQ(labels.size(), own[tool] != nullptr ? 3 : 2) << tool;
        const QSlider* edge = panel->edgeSize()->slider();
        EXPECT_EQ(edge->minimum(), 0);
        EXPECT_EQ(edge->maximum(), 100 * DrawGraphicSizeSetting::kSliderScale);
    }
    EXPECT_EQ(bar->optionView(0)->ownSetting()->textField()->text(), "5.0 Pixels");
    EXPECT_EQ(bar->optionView(3)->ownSetting()->textField()->text(), "5.0 Pixels");
    EXPECT_EQ(bar->optionView(4)->ownSetting()->textField()->text(), "5");
    EXPECT_EQ(bar->optionView(4)->getPolygonEdgeCount(), 5);
    EXPECT_EQ(bar->optionView(4)->ownSetting()->slider()->minimum(), 3 * DrawGraphicSizeSetting::kSliderScale);
    EXPECT_EQ(bar->optionView(4)->ownSetting()->slider()->maximum(), 12 * DrawGraphicSizeSetting::kSliderScale);
    EXPECT_EQ(bar->optionView(1)->ownSetting(), nullptr);
    EXPECT_EQ(bar->optionView(2)->ownSetting(), nullptr);

    // The fields are the edge colour as RGBA, the fill colour as RGBA, the fill flag, the edge
    // width and then the tool's own value. Rectangle and ellipse end after the edge width, and the
    // polygon writes its count as a whole number.
    EXPECT_EQ(NextShape(0), "0#255#0#255#255#0#0#255#1#2.000000#5.000000");
    EXPECT_EQ(NextShape(1), "0#255#0#255#255#0#0#255#1#2.000000");
    EXPECT_EQ(NextShape(2), "0#255#0#255#255#0#0#255#1#2.000000");
    EXPECT_EQ(NextShape(3), "0#255#0#255#255#0#0#255#1#2.000000#5.000000");
    EXPECT_EQ(NextShape(4), "0#255#0#255#255#0#0#255#1#2.000000#5");
}

TEST_F(OptionBarTest, TypedSizesAreReadAndClampedWhenTheEditEndsAndOnlyThen) {
    DrawGraphicOptionBaseView* line = bar->optionView(0);
    QLineEdit* edge = line->edgeSize()->textField();
    struct FieldCase {
        const char* typed;
        const char* shown;
        float value;
    };
    // Text that is no number, "nan" included, counts as 0, while "inf" is clamped to the top of
    // the range. 7.25 is shown with one decimal but kept whole, and as it is exact in binary the
    // float comparison can be strict. It must stay the last case, because the checks after the
    // loop expect 7.25 to be in force.
    const FieldCase sizes[] = {{"7", "7.0 Pixels", 7},       {"250", "100.0 Pixels", 100}, {"abc", "0.0 Pixels", 0},
                               {"nan", "0.0 Pixels", 0},     {"inf", "100.0 Pixels", 100}, {"-3", "0.0 Pixels", 0},
                               {"7.25", "7.2 Pixels", 7.25f}};
    for (const FieldCase& c : sizes) {
        Type(edge, c.typed);
        EXPECT_EQ(edge->text(), c.shown) << c.typed;
        EXPECT_EQ(line->getEdgeSize(), c.value) << c.typed;
    }
    // typed without ending the edit: shapes keep the slider's value
    Type(edge, "9", false);
    EXPECT_EQ(line->getEdgeSize(), 7.25f);
    // NextShape clicks a tool button on its way, and even that must not take in the unfinished
    // "9".
    EXPECT_EQ(NextShape(0), "0#255#0#255#255#0#0#255#1#7.250000#5.000000");

    QLineEdit* lineSize = line->ownSetting()->textField();
    Type(lineSize, "12.5");
    EXPECT_EQ(lineSize->text(), "12.5 Pixels");
    EXPECT_EQ(line->getLineSize(), 12.5f);

    DrawGraphicOptionBaseView* polygon = bar->optionView(4);
    QLineEdit* count = polygon->ownSetting()->textField();
    // The count is cut to a whole number, not rounded (7.9 gives 7), and kept within 3 to 12, so
    // "abc" reads as 0 and ends at 3.
    const FieldCase counts[] = {{"20", "12", 12}, {"1", "3", 3}, {"7.9", "7", 7}, {"abc", "3", 3}};
    for (const FieldCase& c : counts) {
        Type(count, c.typed);
        EXPECT_EQ(count->text(), c.shown) << c.typed;
        EXPECT_EQ(polygon->getPolygonEdgeCount(), int(c.value)) << c.typed;
    }
    // the slider button shows and hides the slider; moving it writes the field
    QPushButton* show = polygon->ownSetting()->sliderButton();
    QSlider* slider = polygon->ownSetting()->slider();
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_TRUE(slider->isVisibleTo(polygon));
    // QSlider emits valueChanged only when the value really changes; the last case above left 3,
    // so 8 is a change.
    slider->setValue(8 * DrawGraphicSizeSetting::kSliderScale);
    EXPECT_EQ(count->text(), "8");
    EXPECT_EQ(NextShape(4), "0#255#0#255#255#0#0#255#1#2.000000#8");
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_FALSE(slider->isVisibleTo(polygon));

    QSlider* edgeSlider = line->edgeSize()->slider();
    // The slider counts in thousandths of a pixel, so 2500 reads as 2.5. The move also replaces
    // the "9" typed earlier and never ended.
    edgeSlider->setValue(2500);
    EXPECT_EQ(edge->text(), "2.5 Pixels");
}

TEST_F(OptionBarTest, TheColourPanelChangesOnlyTheColourItWasOpenedFor) {
    DrawGraphicOptionBaseView* panel = bar->optionView(0);
    QTest::mouseClick(panel->fillColorButton(), Qt::LeftButton);
    // The dialog is fetched after the click that opens it, and the same pointer serves for the
    // edge colour further down.
    QColorDialog* dialog = view->colorPanel()->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(dialog->currentColor(), QColor(255, 0, 0, 255));
    // Setting the current colour is enough for the panel to follow; the dialog is never accepted.
    dialog->setCurrentColor(QColor(10, 20, 30, 40));
    EXPECT_EQ(panel->getFillColor().byteRed, 10);
    EXPECT_EQ(panel->getFillColor().byteAlpha, 40);
    EXPECT_EQ(panel->fillColorButton()->backgroundColor(), QColor(10, 20, 30, 40));
    EXPECT_EQ(panel->getEdgeColor().byteGreen, 255);
    EXPECT_EQ(panel->edgeColorButton()->backgroundColor(), QColor(0, 255, 0, 255));

    // pressing in the drawing area puts the colour panel away
    ClickInWindow(host.get(), {300, 300});
    EXPECT_FALSE(dialog->isVisible());

    QTest::mouseClick(panel->edgeColorButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog must take up the edge's own green here, not the 10, 20, 30, 40 last set for the
    // fill.
    EXPECT_EQ(dialog->currentColor(), QColor(0, 255, 0, 255));
    dialog->setCurrentColor(QColor(200, 100, 50, 255));
    EXPECT_EQ(panel->getEdgeColor().byteRed, 200);
    EXPECT_EQ(panel->getFillColor().byteRed, 10);
    // Both edits appear in one string, the edge's 200, 100, 50, 255 ahead of the fill's 10, 20,
    // 30, 40.
    EXPECT_EQ(NextShape(0), "200#100#50#255#10#20#30#40#1#2.000000#5.000000");
    // another shape's panel keeps its own colours
    EXPECT_EQ(bar->optionView(1)->getFillColor().byteRed, 255);
}

}  // namespace
