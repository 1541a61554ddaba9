// The advanced text features panel in the workspace: its place and rows, the two modes, what the
// switches and sliders write (switches at once, sliders previewed and committed on release), the
// label formats, and a broadcast format shown without writing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CCControlButton.h"
#include "CCControlSlider.h"
#include "CCControlSwitch.h"
#include "TextAdvancedFeaturesPanel.h"
#include "MainViewTestSupport.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "cocoa/CCBool.h"
#include "label_nodes/CCLabelTTF.h"

using namespace pel2d;
using namespace pel2d::extension;
using namespace workspace_test;

namespace {

using Panel = TextAdvancedFeaturesPanel;

// Checks the advanced text panel against the format of a real text layer made and active before
// the panel opens. Control events go into the panel, which writes the layer's format; the tests
// read that back and use undo to tell recorded changes from previews. A broadcast goes the other
// way, setting rows and labels without touching the layer and holding back the panel's own writes
// for a quiet time. SetUp ends only once that time is over, so each test starts with a panel that
// can write. Controls are found by their tags, which the tests share with the panel.
class AdvancedTextPanel : public MainViewTest {
protected:
    void SetUp() override {
        MainViewTest::SetUp();
        panel = main->getTextAdvancedFeaturesPanel();
        ASSERT_NE(panel, nullptr);
        chooseTextTool();
        layer = newTextLayer(400, 400, "Advanced");
        click(655, 744);  // the text bar's advanced features button
        ASSERT_EQ(main->getChildByTag(kTagAdvancedTextPanel), panel);
        for (int i = 0; i < 4; ++i) frame(0.2);
        ASSERT_TRUE(panel->canBePostNotification());
    }

    // Gives null both for an unknown tag and for a control of another type.
    template <typename T>
    T* control(int tag) {
        return dynamic_cast<T*>(panel->getChildByTag(tag));
    }
    std::string label(int tag) {
        auto* l = control<CCLabelTTF>(tag);
        return l != nullptr ? l->getString() : "<none>";
    }
    // A missing child counts as not shown, so a list of false values alone does not prove that the
    // controls exist; the place test asserts that for each tag.
    bool shown(int tag) { return panel->getChildByTag(tag) != nullptr && panel->getChildByTag(tag)->isVisible(); }
    std::vector<bool> lineModeShown() {
        std::vector<bool> out;
        // The tags run row by row from the top: the two switches, each after its label, then the
        // two sliders, each after its label.
        for (int tag : {201, 215, 202, 216, 203, 207, 204, 208}) out.push_back(shown(tag));
        return out;
    }
    std::vector<bool> wrapModeShown() {
        std::vector<bool> out;
        for (int tag : {211, 209, 212, 210}) out.push_back(shown(tag));
        return out;
    }

    Panel* panel = nullptr;
    int layer = -1;
};

TEST_F(AdvancedTextPanel, ItOpensUnderTheBarInTheLineMode) {
    EXPECT_EQ(panel->getTag(), kTagAdvancedTextPanel);
    EXPECT_TRUE(Same(panel->getContentSize(), CCSize(246, 210)));
    EXPECT_TRUE(Same(panel->getPosition(), CCPoint(1024 / 2 - 123, 768 - 260)));
    EXPECT_EQ(panel->getClassName(), "TextAdvancedFeaturesPanel");

    // The content is cut into four rows of height r, and 3.5 r is the middle of the top one. The
    // wrap mode has only two rows for the same space below the mode buttons, so they sit at 2 r
    // and r + 4.
    const float r = (210 - panel->getPanelBarHeight()) / 4;
    const struct {
        int tag;
        float x;
        float y;
    } places[] = {{217, 90, 3.5f * r - 4}, {218, 185, 3.5f * r - 4}, {201, 35, 2.5f * r}, {215, 80, 2.5f * r},
                  {202, 148, 2.5f * r},    {216, 198, 2.5f * r},     {203, 20, 1.5f * r}, {207, 175, 1.5f * r},
                  {204, 20, 0.5f * r},     {208, 175, 0.5f * r},     {211, 20, 2 * r},    {209, 175, 2 * r},
                  {212, 20, r + 4},        {210, 175, r + 4}};
    for (const auto& p : places) {
        ASSERT_NE(panel->getChildByTag(p.tag), nullptr) << p.tag;
        EXPECT_TRUE(Same(panel->getChildByTag(p.tag)->getPosition(), CCPoint(p.x, p.y))) << p.tag;
    }
    // the broadcast of the new layer set the labels; a fresh panel shows its first texts
    Panel* fresh = Panel::create();
    fresh->setContentSize(CCSize(246, 210));
    // The first texts differ in spelling and decimals from those a slider writes: "Edge Scale:
    // 1.0" here, "EdgeScale: 2.50" after a move.
    const std::vector<std::string> initial = {"Edge Scale: 1.0", "Edge Line: 2.0", "lIWidth: 80", "LISpacing: 1"};
    std::vector<std::string> shownLabels;
    for (int tag : {203, 204, 211, 212}) {
        shownLabels.push_back(dynamic_cast<CCLabelTTF*>(fresh->getChildByTag(tag))->getString());
    }
    EXPECT_EQ(shownLabels, initial);
    // The width slider starts at 400 although its label reads 80; the two agree only after a move
    // or a broadcast.
    EXPECT_EQ(dynamic_cast<CCControlSlider*>(fresh->getChildByTag(209))->getValue(), 400.0f);

    EXPECT_EQ(lineModeShown(), std::vector<bool>(8, true));
    EXPECT_EQ(wrapModeShown(), std::vector<bool>(4, false));
    // The highlight marks the current mode, so one of the two mode buttons carries it at a time.
    EXPECT_TRUE(control<CCControlButton>(217)->isHighlighted());
    EXPECT_FALSE(control<CCControlSwitch>(215)->isOn());
}

TEST_F(AdvancedTextPanel, TheModeButtonsSwapTheRowsAndWriteTheMode) {
    control<CCControlButton>(218)->sendActionsForControlEvents(CCControlEventTouchUpInside);
    EXPECT_EQ(format(layer).TxtMode, 1);
    EXPECT_EQ(lineModeShown(), std::vector<bool>(8, false));
    EXPECT_EQ(wrapModeShown(), std::vector<bool>(4, true));
    EXPECT_TRUE(control<CCControlButton>(218)->isHighlighted());
    EXPECT_FALSE(control<CCControlButton>(217)->isHighlighted());

    control<CCControlButton>(217)->sendActionsForControlEvents(CCControlEventTouchUpInside);
    EXPECT_EQ(format(layer).TxtMode, 0);
    EXPECT_EQ(wrapModeShown(), std::vector<bool>(4, false));
    // Two presses led from mode 0 to 1 and back to 0. One undo gives 1, which would be impossible
    // if both presses shared one record.
    drawView->onUndo();
    EXPECT_EQ(format(layer).TxtMode, 1) << "each press is a change of its own";
}

TEST_F(AdvancedTextPanel, SwitchesWriteAtOnceAndSlidersPreviewThenCommit) {
    control<CCControlSwitch>(215)->setOn(true);
    // No release event follows the switch, so the write must come from the change itself.
    EXPECT_EQ(format(layer).bEdge, 1);
    control<CCControlSwitch>(216)->setOn(true);
    EXPECT_EQ(format(layer).bEFilled, 1);

    struct Case {
        int slider;
        float value;
        int label;
        const char* shown;
    } cases[] = {{207, 2.5f, 203, "EdgeScale: 2.50"},
                 {208, 1.25f, 204, "EdgeWidth: 1.25"},
                 {209, 412.7f, 211, "LIWidth: 412"},
                 {210, 1.5f, 212, "LISpacing: 1.50"}};
    // Each slider is moved and released before the next, which records four separate changes in
    // this order; the undo below relies on the spacing being last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        control<CCControlSlider>(c.slider)->setValue(c.value);
        EXPECT_EQ(label(c.label), c.shown);
        // A finger lifted outside the slider must commit as well, or a drag that strays off it
        // would stay an unrecorded preview.
        control<CCControlSlider>(c.slider)->sendActionsForControlEvents(CCControlEventTouchUpOutside);
    }
    const DRAWING_TEXT_FORMAT f = format(layer);
    EXPECT_EQ(f.EScale, 2.5f);
    EXPECT_EQ(f.EWidth, 1.25f);
    // 412.7 is cut to 412, not rounded to 413, in the label and the format alike.
    EXPECT_EQ(f.LineW, 412);
    EXPECT_EQ(f.LineS, 1.5f);

    control<CCControlSlider>(207)->setValue(7);  // a preview only
    EXPECT_EQ(format(layer).EScale, 7.0f);
    // Undo restores the format recorded before the spacing was released. That one holds the scale
    // of 2.5 from its own release, so the previewed 7 disappears along with the spacing of 1.5.
    drawView->onUndo();  // the line spacing's release
    EXPECT_EQ(format(layer).LineS, 1.0f);
    EXPECT_EQ(format(layer).EScale, 2.5f) << "the preview was never recorded";
}

TEST_F(AdvancedTextPanel, ABroadcastShowsTheLayerWithoutWriting) {
    const DRAWING_TEXT_FORMAT before = format(layer);
    CCDictionary* broadcast = CCDictionary::create();
    broadcast->setObject(CCFloat::create(3.0f), "edgeScale");
    broadcast->setObject(CCFloat::create(0.5f), "edgeLineWidth");
    broadcast->setObject(CCBool::create(true), "edgeEnabled");
    broadcast->setObject(CCBool::create(false), "edgeFilled");
    // Numbers are sent in the type of their field: the mode and the line width as integers, the
    // spacing and edge sizes as floats.
    broadcast->setObject(CCInteger::create(1), "textMode");
    broadcast->setObject(CCFloat::create(0.75f), "lineSpacing");
    broadcast->setObject(CCInteger::create(250), "lineWidth");
    post("notificationSetEdgePanelAdvanceDrawingFormat", broadcast);

    EXPECT_EQ(wrapModeShown(), std::vector<bool>(4, true));
    // The broadcast width is shown although the layer's own differs, so the labels follow the
    // message and not the active layer.
    EXPECT_EQ(label(211), "LIWidth: 250");
    EXPECT_EQ(label(212), "LISpacing: 0.75");
    EXPECT_EQ(label(203), "EdgeScale: 3.00");
    EXPECT_TRUE(control<CCControlSwitch>(215)->isOn());
    DRAWING_TEXT_FORMAT now = format(layer);
    // Setting switches and sliders from code can fire the same events as a user's touch; the
    // unchanged bytes show that none of them reached the layer.
    EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0);

    // Only 0.2 s have passed, so the switch and slider below still fall in the quiet time.
    frame(0.2);
    control<CCControlSwitch>(216)->setOn(true);
    control<CCControlSlider>(209)->setValue(600);
    now = format(layer);
    EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0) << "within the quiet time";
    for (int i = 0; i < 3; ++i) frame(0.2);
    // The slider already stands at 600 from the move that was held back. Setting the same value
    // again still writes, so the write depends on the event and not on a changed value.
    control<CCControlSlider>(209)->setValue(600);
    EXPECT_EQ(format(layer).LineW, 600);
}

}  // namespace
