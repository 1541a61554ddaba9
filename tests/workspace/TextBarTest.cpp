// The text bar in the workspace: where its controls sit, what each control writes to the active
// text layer (and with which commit), the quiet time after a broadcast format, the colour and font
// dialogs, the edit box's delegate, and a broadcast alignment the bar has no button for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "CCControlButton.h"
#include "CCEditBox.h"
#include "CCMyControlSlider.h"
#include "PlatformHelpers.h"
#include "MainViewTestSupport.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "label_nodes/CCLabelTTF.h"

using namespace pel2d;
using namespace pel2d::extension;
using namespace workspace_test;

namespace {

// The bar's strip: y of its controls in the window.
constexpr float kBarY = 768 - 50 + 26;

// The tests act on the bar by window clicks, posted notifications or direct calls of its handlers,
// then compare three things: the bar's child controls, the record format(layer) reads back, and
// the undo history. They share the text layer made in SetUp. Because a broadcast format keeps the
// bar from writing for a while, a test that expects a press to reach the layer has to let that
// time pass first.
class TextBarInWorkspace : public MainViewTest {
protected:
    void SetUp() override {
        MainViewTest::SetUp();
        chooseTextTool();
        // A failure here leaves SetUp at once, before a layer exists, so the shown bar and the one
        // textBar() returns must be the same object.
        ASSERT_EQ(main->getChildByTag(kTagTextBar), textBar());
        layer = newTextLayer(400, 400, "Text");
        settle();
    }

    // Past the bar's quiet time after the broadcast of the new layer's format.
    void settle() {
        // Four frames of 0.2 s make 0.8 s, more than the half second for which the bar holds back
        // its writes.
        for (int i = 0; i < 4; ++i) frame(0.2);
    }
    // The cast gives null for an unknown tag or a child of another class. tint() and the
    // visibility checks use the result directly, so the tag they pass must belong to a button.
    CCControlButton* button(int tag) { return dynamic_cast<CCControlButton*>(textBar()->getChildByTag(tag)); }
    CCControlSlider* spacingSlider() {
        return dynamic_cast<CCControlSlider*>(textBar()->getChildByTag(TextBar::kTagSpacingSlider));
    }
    std::string spacingLabel() {
        // A missing label gives a readable text instead of building a std::string from null, so
        // the comparison fails with a message.
        auto* label = dynamic_cast<CCLabelTTF*>(textBar()->getChildByTag(TextBar::kTagSpacingLabel));
        return label != nullptr ? label->getString() : "<none>";
    }
    // A click on the bar's control at the x the bar gives it.
    void clickBar(float x) { click(x, kBarY); }
    // A missing button counts as not highlighted.
    bool highlighted(int tag) { return button(tag) != nullptr && button(tag)->isHighlighted(); }
    // The bar shows the chosen font and edge colours as the tint of the button's normal
    // background, so this reads the colour the user sees.
    ccColor3B tint(int tag) { return button(tag)->getBackgroundSpriteForState(CCControlStateNormal)->getColor(); }

    // A child of the bar of the class at (x, 26), or null.
    template <typename T>
    T* childAt(float x) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(textBar()->getChildren(), object) {
            // Children of another class at the same point are passed over, and the first match in
            // child order is returned.
            auto* node = dynamic_cast<T*>(object);
            if (node != nullptr && node->getPosition().equals(CCPoint(x, 26))) return node;
        }
        return nullptr;
    }

    // No layer until SetUp has made one; afterwards the id that format() and text() are asked for.
    int layer = -1;
};

TEST_F(TextBarInWorkspace, TheControlsSitWhereTheBarPlacesThem) {
    EXPECT_EQ(textBar()->getTag(), kTagTextBar);
    // 718 is the window height 768 less the bar's height 50. A control at y 26 in the bar is
    // therefore at 744 in the window, which is kBarY.
    EXPECT_TRUE(Same(textBar()->getPosition(), CCPoint(0, 718)));
    EXPECT_NE(childAt<CCSprite>(30), nullptr) << "the tool image";
    EXPECT_NE(childAt<CCControlButton>(354), nullptr) << "the font button";
    EXPECT_NE(childAt<CCControlButton>(655), nullptr) << "the advanced features button";
    EXPECT_NE(childAt<CCControlButton>(692), nullptr) << "the path button";
    auto* relief = childAt<CCLabelTTF>(740);
    ASSERT_NE(relief, nullptr);
    EXPECT_STREQ(relief->getString(), "Relief effect");
    EXPECT_STREQ(relief->getFontName(), "Arial-BoldMT");
    EXPECT_EQ(relief->getFontSize(), 12);

    // 207 and 208 share x 810 on purpose: they are the two faces of the relief button, and one is
    // hidden while the other shows.
    const struct {
        int tag;
        float x;
    } tagged[] = {{201, 71}, {300, 426}, {301, 459}, {302, 492}, {551, 550}, {552, 590}, {207, 810}, {208, 810}};
    for (const auto& t : tagged) {
        CCNode* node = textBar()->getChildByTag(t.tag);
        // Stops the test before a null node is dereferenced below.
        ASSERT_NE(node, nullptr) << t.tag;
        EXPECT_TRUE(Same(node->getPosition(), CCPoint(t.x, 26))) << t.tag;
    }
    // the spacing's label over its slider, both from x 850, the slider within the window on a
    // screen 1024 wide beside a dock; the label at its longest stays clear of the track
    spacingSlider()->setValue(-0.5f);
    // At the slider's minimum the minus sign makes the text longer than at any other value of the
    // range up to 2.00, so the room is measured in the tightest case.
    CCNode* spacingLabel = textBar()->getChildByTag(202);
    ASSERT_NE(spacingLabel, nullptr);
    const CCRect labelBox = spacingLabel->boundingBox();
    const CCRect track = spacingSlider()->boundingBox();
    EXPECT_STREQ(dynamic_cast<CCLabelTTF*>(spacingLabel)->getString(), "Spacing:-0.50");
    EXPECT_FLOAT_EQ(labelBox.getMinX(), 850);
    EXPECT_FLOAT_EQ(track.getMinX(), 850);
    // y grows upwards here, so the label's lower edge has to be at or above the track's upper
    // edge.
    EXPECT_GE(labelBox.getMinY(), track.getMaxY());
    EXPECT_LE(std::max(labelBox.getMaxX(), track.getMaxX()), 940);
    auto* editBox = dynamic_cast<CCEditBox*>(textBar()->getChildByTag(201));
    ASSERT_NE(editBox, nullptr);
    EXPECT_TRUE(Same(editBox->getContentSize(), CCSize(230, 30)));
    // With the anchor at the middle of the left edge, the position is the box's left end: it
    // reaches from x 71 to 71 + 230 = 301 and from y 11 to 41 in the strip.
    EXPECT_TRUE(Same(editBox->getAnchorPoint(), CCPoint(0, 0.5f)));
    EXPECT_TRUE(button(207)->isVisible());
    EXPECT_FALSE(button(208)->isVisible());
    EXPECT_EQ(spacingSlider()->getMinimumValue(), -0.5f);
    EXPECT_EQ(spacingSlider()->getMaximumValue(), 2.0f);

    // a bar that no format has reached yet shows its first spacing label
    TextBar* fresh = TextBar::create();
    fresh->setContentSize(CCSize(2048, 50));
    auto* label = dynamic_cast<CCLabelTTF*>(fresh->getChildByTag(TextBar::kTagSpacingLabel));
    ASSERT_NE(label, nullptr);
    // The first text has one decimal; once a value is set the label is written with two, as in
    // "Spacing:1.50".
    EXPECT_STREQ(label->getString(), "Spacing:1.0");
    EXPECT_EQ(dynamic_cast<CCControlSlider*>(fresh->getChildByTag(TextBar::kTagSpacingSlider))->getValue(), 1.0f);
}

TEST_F(TextBarInWorkspace, AlignmentAndReliefButtonsWriteTheirFieldAsOneChangeEach) {
    // The press at 492 comes twice so that the history gets an entry that changes nothing. The
    // values run 1, 2, 2, 0, and three undos then give 2, 2 and 1.
    struct Case {
        float x;
        int highlightedTag;
        int align;
    } cases[] = {{459, 301, 1}, {492, 302, 2}, {492, 302, 2}, {426, 300, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        clickBar(c.x);
        EXPECT_EQ(format(layer).Align, c.align);
        // All three buttons are compared, so the press must also take the highlight from the
        // button that had it.
        for (int tag = 300; tag <= 302; ++tag) EXPECT_EQ(highlighted(tag), tag == c.highlightedTag) << tag;
    }
    // each press was recorded, the repeated one too
    drawView->onUndo();
    EXPECT_EQ(format(layer).Align, 2);
    drawView->onUndo();
    EXPECT_EQ(format(layer).Align, 2);
    drawView->onUndo();
    EXPECT_EQ(format(layer).Align, 1);

    // The same x serves both presses, because the visible one of the pair 207 and 208 takes the
    // click and the two swap.
    clickBar(815);  // plain style shown: to relief
    EXPECT_EQ(format(layer).TextStyleIndex, TextBar::kReliefStyle);
    EXPECT_FALSE(button(207)->isVisible());
    EXPECT_TRUE(button(208)->isVisible());
    clickBar(815);  // relief shown: back to plain
    EXPECT_EQ(format(layer).TextStyleIndex, 0);
    EXPECT_TRUE(button(207)->isVisible());
}

TEST_F(TextBarInWorkspace, TheSpacingSliderPreviewsWhileDraggedAndRecordsTheReleaseOnce) {
    CCControlSlider* slider = spacingSlider();
    const float left = 970 - slider->getContentSize().width / 2;
    const float width = slider->getContentSize().width;
    touchDown(970, kBarY);
    touchDrag(left + width * 0.8f, kBarY);
    touchDrag(left + width * 0.9f, kBarY);
    // Read from the slider instead of worked out from the touch position, so the check is that
    // layer and slider agree.
    const float previewed = slider->getValue();
    EXPECT_EQ(format(layer).Spacing, previewed);
    char expected[32];
    // Formatted with the same two decimals as the label, so both round alike.
    std::snprintf(expected, sizeof expected, "Spacing:%0.2f", static_cast<double>(previewed));
    EXPECT_EQ(spacingLabel(), expected);
    touchUp(left + width * 0.9f, kBarY);
    EXPECT_EQ(format(layer).Spacing, slider->getValue());

    // One undo must go back past both drags and the release to the starting 1.0. If the previews
    // were recorded too, it would stop at a dragged value.
    drawView->onUndo();
    EXPECT_EQ(format(layer).Spacing, 1.0f) << "the drag is one history entry";

    // A value beyond the range is held at the maximum 2.0, and the label shows the held value, not
    // the 5 asked for.
    slider->setValue(5);
    EXPECT_EQ(slider->getValue(), 2.0f);
    EXPECT_EQ(spacingLabel(), "Spacing:2.00");
}

TEST_F(TextBarInWorkspace, ABroadcastFormatSetsTheControlsAndKeepsThemFromWritingForHalfASecond) {
    CCDictionary* broadcast = CCDictionary::create();
    // The keys must stay as spelled, "aglinment" included: the canvas view sends its format under
    // the same ones.
    const struct {
        const char* key;
        int value;
    } values[] = {{"fontRed", 10},   {"fontGreen", 20}, {"fontBlue", 30}, {"edgeRed", 40},
                  {"edgeGreen", 50}, {"edgeBlue", 60},  {"aglinment", 1}, {"textStyleIndex", 11}};
    for (const auto& v : values) broadcast->setObject(CCInteger::create(v.value), v.key);
    broadcast->setObject(CCFloat::create(1.5f), "spacing");
    // The copy is taken before the post, so that a write to whichever field shows up in the memcmp
    // below.
    const DRAWING_TEXT_FORMAT before = format(layer);

    post("notificationSetTextBarGeneralDrawingFormat", broadcast);
    EXPECT_TRUE(highlighted(301));
    EXPECT_FALSE(highlighted(300));
    const ccColor3B font = tint(551);
    const ccColor3B edge = tint(552);
    // The colour bytes widen to int, so a mismatch prints six numbers instead of characters.
    EXPECT_EQ(std::vector<int>({font.r, font.g, font.b, edge.r, edge.g, edge.b}),
              std::vector<int>({10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(spacingSlider()->getValue(), 1.5f);
    EXPECT_EQ(spacingLabel(), "Spacing:1.50");
    EXPECT_FALSE(button(207)->isVisible());
    EXPECT_TRUE(button(208)->isVisible());
    DRAWING_TEXT_FORMAT now = format(layer);
    EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0) << "the echoes were not written";

    // within the quiet time a press changes the controls only; a dialog colour is written
    frame(0.2);
    // 0.2 s of the half second have passed, so the highlight moves to 302 while the layer keeps
    // its alignment.
    clickBar(492);
    EXPECT_TRUE(highlighted(302));
    EXPECT_EQ(format(layer).Align, before.Align);
    CCDictionary* colour = CCDictionary::create();
    colour->setObject(CCInteger::create(255), "red");
    colour->setObject(CCInteger::create(127), "green");
    colour->setObject(CCInteger::create(0), "blue");
    colour->setObject(CCInteger::create(128), "alpha");
    post("notificationTextFontColorChanged", colour);
    // Alpha 128 is 0x80, blue 0 is 0x00, green 127 is 0x7F and red 255 is 0xFF, which read in that
    // order give 0x80007FFF.
    EXPECT_EQ(format(layer).FontColor, 0x80007FFFu) << "alpha << 24 | blue << 16 | green << 8 | red";
    post("notificationTextEdgeColorChanged", colour);
    EXPECT_EQ(format(layer).EdgeColor, 0x80007FFFu);
    EXPECT_EQ(tint(552).g, 127);

    settle();
    clickBar(459);
    EXPECT_EQ(format(layer).Align, 1) << "written again after the quiet time";
}

TEST_F(TextBarInWorkspace, ABroadcastAlignmentWithoutAButtonIsIgnored) {
    clickBar(459);
    // The starting alignment has to be 1, so that the highlight on 301 below is one the broadcasts
    // have left alone.
    ASSERT_EQ(format(layer).Align, 1);
    // Added to the first button's tag 300 these give 307, 299, 303 and 201: past both ends of the
    // group, directly beside it, and on a child that is no alignment button.
    for (int align : {7, -1, 3, -99}) {  // 300 - 99 is the edit box's tag
        SCOPED_TRACE(align);
        CCDictionary* broadcast = CCDictionary::create();
        broadcast->setObject(CCInteger::create(align), "aglinment");
        broadcast->setObject(CCFloat::create(0.5f), "spacing");
        post("notificationSetTextBarGeneralDrawingFormat", broadcast);
        EXPECT_TRUE(highlighted(301));
        EXPECT_FALSE(highlighted(300) || highlighted(302));
        EXPECT_EQ(spacingSlider()->getValue(), 0.5f) << "the rest of the broadcast applies";
    }
    EXPECT_EQ(format(layer).Align, 1);
}

TEST_F(TextBarInWorkspace, TheEditBoxWritesEveryEditAndAProgramTextNot) {
    type("T");
    EXPECT_EQ(text(layer), "T");
    // type() gives the box's whole text, not an addition, so the layer holds "Te" and not "TTe".
    type("Te");
    EXPECT_EQ(text(layer), "Te");
    // Text set by the program must stop at the box. Written on, it would replace the layer's "Te".
    post("notificationSetTextBarEditbox", CCString::create("broadcast"));
    auto* box = static_cast<CCEditBox*>(textBar()->getChildByTag(TextBar::kTagEditBox));
    EXPECT_STREQ(box->getText(), "broadcast");
    EXPECT_EQ(text(layer), "Te");

    // Standard output is collected from here until GetCapturedStdout, so nothing else may print in
    // between.
    testing::internal::CaptureStdout();
    textBar()->editBoxReturn(box);
    const std::string line = testing::internal::GetCapturedStdout();
    char expected[64];
    // The address differs from run to run, so the expected line is built from the same pointer.
    std::snprintf(expected, sizeof expected, "Pel2d: editBox %p was returned !\n", static_cast<void*>(box));
    EXPECT_EQ(line, expected);

    // the end of editing takes a caret away and sends the active text layer's values again
    click(700, 200);
    // Without a caret at this point the check after the end of editing would pass for nothing.
    ASSERT_TRUE(main->hasFocusOnCanvas());
    textBar()->editBoxEditingDidEnd(box);
    EXPECT_FALSE(main->hasFocusOnCanvas());
}

TEST_F(TextBarInWorkspace, TheDialogsAnswerTheButtonThatOpenedThemAndCloseOnACanvasTouch) {
    // Font colour first, then edge colour, with the first request still unanswered. The answer
    // below must reach the edge alone.
    clickBar(550);
    clickBar(590);
    EXPECT_EQ(dialogs().colourRequests, std::vector<int>({551, 552}));
    EXPECT_EQ(dialogs().liveColourRequests, 1) << "each press replaces the request before it";
    ASSERT_TRUE(chooseColour(0, 0, 1, 1));
    // Blue 1 and alpha 1 become 0xFF each, with green and red 0: 0xFFFF0000.
    EXPECT_EQ(format(layer).EdgeColor, 0xFFFF0000u);
    EXPECT_NE(format(layer).FontColor, 0xFFFF0000u);

    clickBar(354);
    ASSERT_TRUE(chooseFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", 40.5f));
    char path[ZPD_FONT_PATH_MAX] = {0};
    int size = 0;
    ZPD_LayerText_GetFont(canvas(), layer, path, &size, nullptr);
    EXPECT_STREQ(path, "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf");
    // The size 40.5 reaches the layer as the whole number 40.
    EXPECT_EQ(size, 40);

    click(700, 200);  // the canvas
    EXPECT_EQ(dialogs().colourCloses, 1);
    EXPECT_EQ(dialogs().fontCloses, 1);
    EXPECT_EQ(dialogs().liveColourRequests, 1) << "the requests stay";
}

TEST_F(TextBarInWorkspace, WithAnotherLayerActiveTheBarChangesNoLayer) {
    // The last argument is the layer's type: 0 for a paint layer, which the end of the test
    // confirms.
    const int paint = ZPD_Layer_Add2(canvas(), 0, 0);
    ZPD_Layer_SetActive(canvas(), paint);
    const DRAWING_TEXT_FORMAT before = format(layer);
    // The handlers are called directly with the button as sender, and no frame runs after the
    // paint layer becomes active.
    textBar()->setTextAlignment(button(302), CCControlEventTouchUpInside);
    textBar()->setTextStyle(button(207), CCControlEventTouchUpInside);
    EXPECT_TRUE(highlighted(302)) << "the bar's own controls follow";
    const DRAWING_TEXT_FORMAT after = format(layer);
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
    EXPECT_EQ(ZPD_Layer_GetType(canvas(), paint), 0);
}

}  // namespace
