// A text layer's pixels on the canvas as the text controls change it: the chosen font and colours
// show, alignment, relief and spacing move the glyphs, a preset path and a moved path point bend
// them, the edge and wrapped lines apply, the layer comes back the same from a saved copy, and a
// document whose alignment no button shows opens and shows safely.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CCControlButton.h"
#include "CCControlSlider.h"
#include "CCControlSwitch.h"
#include "PlatformHelpers.h"
#include "PointBezierPathPanel.h"
#include "TextAdvancedFeaturesPanel.h"
#include "WorkspaceTestSupport.h"

using namespace pel2d;
using namespace pel2d::extension;
using namespace workspace_test;

namespace {

// Where the text lies in the window: below the pop-up panels, right of the tool palette, left of
// the colour and layer panels.
constexpr int kRegionX = 100;
// The region covers x 100 to 800 and y 150 to 410, so a text begun at (150, 250) starts inside it.
constexpr int kRegionY = 150;
constexpr int kRegionW = 700;
constexpr int kRegionH = 260;
constexpr float kBarY = 768 - 50 + 26;

// The tests read the same window region before and after a change and judge the change by two
// counts: pixels near a given colour and pixels that differ between two readings. The limits are
// loose bounds, since smoothed glyph edges blend colours and the exact number depends on the font.
// Where the stored record matters as well, it is compared through format().
class TextOnCanvasPixels : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        chooseTextTool();
        layer = newTextLayer(150, 250, "Pelorin");
        // The new layer's format was broadcast to the bar, and until its quiet time is over a
        // press would not be written to the layer.
        settle();
    }

    void settle() {
        for (int i = 0; i < 4; ++i) frame(0.2);
    }
    std::vector<uint8_t> region() {
        // Rendering first makes the reading show the latest change, not the frame before it.
        render();
        return target->read(kRegionX, kRegionY, kRegionW, kRegionH);
    }
    // Pixels of the region within a tolerance of an RGB colour.
    static int count(const std::vector<uint8_t>& pixels, int r, int g, int b, int tolerance = 24) {
        int n = 0;
        // Four bytes make a pixel; the fourth is left out of the comparison. The bound on i + 3
        // also covers an empty reading.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            // The bytes become int before the subtraction, so a negative difference is possible
            // and abs is right. With the tolerance 24, a red of 96 accepts 72 to 120.
            if (std::abs(pixels[i] - r) <= tolerance && std::abs(pixels[i + 1] - g) <= tolerance &&
                std::abs(pixels[i + 2] - b) <= tolerance) {
                ++n;
            }
        }
        return n;
    }
    static int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
            // Compared exactly, without a tolerance, so the slightest change of a colour counts.
            if (std::memcmp(&a[i], &b[i], 3) != 0) ++n;
        }
        return n;
    }
    void pickColour(float buttonX, double r, double g, double b) {
        click(buttonX, kBarY);
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(chooseColour(r, g, b, 1.0));
    }
    void openPanel(float buttonX) {
        click(buttonX, kBarY);
        settle();
    }

    int layer = -1;
};

TEST_F(TextOnCanvasPixels, TheTextShowsInItsFontAndColours) {
    const std::vector<uint8_t> start = region();
    EXPECT_GT(count(start, 96, 128, 32), 200) << "the new text's colour";

    pickColour(550, 1.0, 0.0, 0.0);
    const std::vector<uint8_t> red = region();
    EXPECT_GT(count(red, 255, 0, 0), 200);
    // The old colour must be nearly gone: the whole text is recoloured, not just part of it.
    EXPECT_LT(count(red, 96, 128, 32), 20);

    click(354, kBarY);
    ASSERT_TRUE(chooseFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 90));
    const std::vector<uint8_t> mono = region();
    EXPECT_GT(differing(red, mono), 500) << "another face at another size";
    // The red chosen earlier has to survive the change of font.
    EXPECT_GT(count(mono, 255, 0, 0), 200);
}

TEST_F(TextOnCanvasPixels, AlignmentReliefAndSpacingMoveTheGlyphs) {
    std::vector<uint8_t> before = region();
    // The order matters, as each picture is compared with the one before. The layer starts left
    // aligned, so the first press has to be another alignment, and the two presses at 815 switch
    // relief on and off again.
    const struct {
        const char* what;
        float x;
    } presses[] = {{"centred", 459}, {"right", 492}, {"relief", 815}, {"plain again", 815}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.what);
        click(press.x, kBarY);
        const std::vector<uint8_t> after = region();
        EXPECT_GT(differing(before, after), 200);
        before = after;
    }
    auto* slider = dynamic_cast<CCControlSlider*>(textBar()->getChildByTag(TextBar::kTagSpacingSlider));
    slider->setValue(2.0f);
    // Setting the value does not release the slider, so the release event is sent by hand.
    slider->sendActionsForControlEvents(CCControlEventTouchUpInside);
    EXPECT_GT(differing(before, region()), 200) << "wider spacing";
}

TEST_F(TextOnCanvasPixels, APresetPathAndAMovedPathPointBendTheText) {
    PointBezierPathPanel* panel = main->getPointBezierPathPanel();
    openPanel(692);
    ASSERT_EQ(main->getChildByTag(kTagBezierPathPanel), panel);
    // Taken with the panel already open, so that the preset is what makes the difference.
    const std::vector<uint8_t> straight = region();

    panel->onButton(panel->getChildByTag(13), CCControlEventTouchUpInside);  // a curve bending down
    const std::vector<uint8_t> curved = region();
    EXPECT_GT(differing(straight, curved), 500);
    EXPECT_GT(count(curved, 96, 128, 32), 200) << "the text still shows";

    settle();
    auto* p1y = dynamic_cast<CCControlSlider*>(panel->getChildByTag(PointBezierPathPanel::kTagFirstSlider + 3));
    // Moved from its present value, since the preset has just given the point a new place.
    p1y->setValue(p1y->getValue() + 150);
    p1y->sendActionsForControlEvents(CCControlEventTouchUpInside);
    EXPECT_GT(differing(curved, region()), 200);
}

TEST_F(TextOnCanvasPixels, TheEdgeAndWrappedLinesApply) {
    TextAdvancedFeaturesPanel* panel = main->getTextAdvancedFeaturesPanel();
    pickColour(590, 0.0, 0.0, 1.0);  // the edge colour: nothing shows it yet
    const std::vector<uint8_t> plain = region();
    // Blue is counted before the edge is switched on, so the blue found later can come from the
    // edge alone.
    EXPECT_LT(count(plain, 0, 0, 255), 20);

    openPanel(655);
    ASSERT_EQ(main->getChildByTag(kTagAdvancedTextPanel), panel);
    // The switch acts on setOn() itself, while the button and the slider below need their event
    // sent.
    dynamic_cast<CCControlSwitch*>(panel->getChildByTag(TextAdvancedFeaturesPanel::kTagEdgeSwitch))->setOn(true);
    const std::vector<uint8_t> edged = region();
    EXPECT_GT(count(edged, 0, 0, 255), 100) << "the edge in its colour";

    auto* wrap = dynamic_cast<CCControlButton*>(panel->getChildByTag(TextAdvancedFeaturesPanel::kTagWrapMode));
    wrap->sendActionsForControlEvents(CCControlEventTouchUpInside);
    auto* width = dynamic_cast<CCControlSlider*>(panel->getChildByTag(TextAdvancedFeaturesPanel::kTagLineWidthSlider));
    width->setValue(60);  // narrower than a word: a line a glyph or two
    width->sendActionsForControlEvents(CCControlEventTouchUpInside);
    const std::vector<uint8_t> wrapped = region();
    EXPECT_GT(differing(edged, wrapped), 500);
    EXPECT_EQ(format(layer).TxtMode, 1);
    // The record is checked too, as differing pixels alone would not tell the wrap width from
    // another change.
    EXPECT_EQ(format(layer).LineW, 60);
}

TEST_F(TextOnCanvasPixels, TheLayerComesBackTheSameFromASavedCopy) {
    // Alignment, colour and path are moved off their defaults, so that values lost in saving would
    // show.
    click(459, kBarY);
    pickColour(550, 0.0, 0.0, 0.8);
    PointBezierPathPanel* panel = main->getPointBezierPathPanel();
    openPanel(692);
    panel->onButton(panel->getChildByTag(5), CCControlEventTouchUpInside);
    main->closePanel(panel);
    // Waits until the canvas has finished refreshing, so the reference picture is not a half-drawn
    // one.
    ZPD_WaitRefreshed2(canvas());
    const std::vector<uint8_t> shown = region();
    const DRAWING_TEXT_FORMAT kept = format(layer);

    const std::string saved = folder.file("saved.qvdb");
    saveCopy(saved);
    drawView->newImage();
    // Shows that the later match comes from the saved file and not from a picture left standing.
    EXPECT_GT(differing(shown, region()), 500) << "a new document shows no text";

    ASSERT_TRUE(drawView->openImage(saved.c_str()));
    int textLayer = -1;
    // The id is looked up anew by type 1, since the reopened document need not give the layer its
    // old one.
    for (int order = 0; order < ZPD_Layer_GetCount(canvas()); ++order) {
        const int id = ZPD_Layer_GetIDWithOrder(canvas(), order);
        if (ZPD_Layer_GetType(canvas(), id) == 1) textLayer = id;
    }
    ASSERT_GE(textLayer, 0);
    EXPECT_EQ(text(textLayer), "Pelorin");
    const DRAWING_TEXT_FORMAT reopened = format(textLayer);
    EXPECT_EQ(std::memcmp(&reopened, &kept, sizeof kept), 0);
    // The record must match byte for byte; the picture may differ in up to 10 pixels.
    EXPECT_LE(differing(shown, region()), 10);
}

TEST_F(TextOnCanvasPixels, ADocumentWithAnAlignmentNoButtonShowsIsSafe) {
    DRAWING_TEXT_FORMAT f = format(layer);
    f.Align = 7;
    // The value 7 is written directly through the library, as the bar's buttons give just 0, 1 and
    // 2.
    ASSERT_EQ(ZPD_LayerText_SetDrawingTextFormat(canvas(), layer, &f, true), 0);
    const std::string saved = folder.file("align7.qvdb");
    saveCopy(saved);

    ASSERT_TRUE(drawView->openImage(saved.c_str()));
    chooseTextTool();
    int textLayer = -1;
    for (int order = 0; order < ZPD_Layer_GetCount(canvas()); ++order) {
        const int id = ZPD_Layer_GetIDWithOrder(canvas(), order);
        if (ZPD_Layer_GetType(canvas(), id) == 1) textLayer = id;
    }
    ASSERT_GE(textLayer, 0);
    ZPD_Layer_SetActive(canvas(), textLayer);
    drawView->cbLayerswitched();  // the bar is told Align 7
    // Showing the layer must not make the bar write an alignment of its own over the 7.
    EXPECT_EQ(format(textLayer).Align, 7);
    EXPECT_GT(count(region(), 96, 128, 32), 200) << "the text shows";
    // The format just sent began a new quiet time; without this wait the press would change the
    // bar and not the layer.
    settle();
    click(492, kBarY);
    EXPECT_EQ(format(textLayer).Align, 2) << "a button sets an alignment it shows";
}

}  // namespace
