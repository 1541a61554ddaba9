// Text layers on the canvas in the text mode: the caret and new text at it, selecting a text layer
// by a press inside it, dragging it as one history entry, the values the canvas view sends to the
// text controls (text, general and advanced format, path points in view coordinates), and the
// defined record another layer gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TextNotificationLog.h"
#include "MainViewTestSupport.h"
#include "sprite_nodes/CCSprite.h"

using namespace pel2d;
using namespace workspace_test;

namespace {

const char* const kEditBox = "notificationSetTextBarEditbox";
const char* const kGeneral = "notificationSetTextBarGeneralDrawingFormat";
const char* const kAdvanced = "notificationSetEdgePanelAdvanceDrawingFormat";
const char* const kPath = "notificationSetPointBezierPathPanel";

class TextLayersOnCanvas : public MainViewTest {
protected:
    void SetUp() override {
        MainViewTest::SetUp();
        chooseTextTool();
        log.clear();
    }

    // The window point (GL coordinates) at the middle of a layer's bound rectangle, at 100 %
    // with the view rectangle centred on the canvas origin.
    CCPoint middleOf(int layer) {
        render();
        int x = 0, y = 0, w = 0, h = 0;
        ZPD_GetBoundRect(canvas(), layer, &x, &y, &w, &h);
        return CCPoint(kWidth / 2.0f + x + w / 2.0f, kHeight / 2.0f - (y + h / 2.0f));
    }

    TextNotificationLog log;
};

TEST_F(TextLayersOnCanvas, APressOnAnEmptySpotShowsTheCaretAndResetsTheTextControls) {
    click(400, 300);
    ASSERT_TRUE(main->hasFocusOnCanvas());
    EXPECT_EQ(main->getChildByTag(kTagCanvasFocus), main->getFocusSprite());
    EXPECT_TRUE(Same(main->getFocusSprite()->getPosition(), CCPoint(400, 300)));

    const std::vector<std::string> expected = {kEditBox, kGeneral};  // no advanced or path values
    EXPECT_EQ(log.names(), expected);
    EXPECT_EQ(log.lastText(), "");
    CCDictionary* general = log.lastDictionary(kGeneral);
    const struct {
        const char* key;
        int value;
    } values[] = {{"fontRed", 96},    {"fontGreen", 128}, {"fontBlue", 32}, {"edgeRed", 32},
                  {"edgeGreen", 128}, {"edgeBlue", 96},   {"aglinment", 0}, {"textStyleIndex", 0}};
    for (const auto& v : values) {
        EXPECT_EQ(intOf(general, v.key), v.value) << v.key;
    }
    EXPECT_EQ(floatOf(general, "spacing"), 1.0f);
    EXPECT_EQ(ZPD_Layer_GetCount(canvas()), 1) << "a caret makes no layer";
}

TEST_F(TextLayersOnCanvas, TypingAtTheCaretMakesATextLayerAboveWhosePathStartsThere) {
    const int paint = activeLayer();
    ASSERT_GE(ZPD_Layer_Add2(canvas(), ZPD_Layer_GetCount(canvas()), 3), 0) << "a selection mask";
    ZPD_Layer_SetActive(canvas(), paint);
    frame(0.02);
    chooseTextTool();  // the layer table's reload chose the brush for the paint layer
    const int layers = ZPD_Layer_GetCount(canvas());

    click(612, 484);  // canvas (100, -100) at 100 %
    log.clear();
    type("H");
    const int layer = activeLayer();
    ASSERT_NE(layer, paint);
    EXPECT_EQ(ZPD_Layer_GetType(canvas(), layer), 1);
    EXPECT_EQ(ZPD_Layer_GetOrder(canvas(), layer), ZPD_Layer_GetOrder(canvas(), paint) + 1);
    EXPECT_EQ(ZPD_GetSelectionMaskID(canvas()), -1) << "the selection mask is deleted";
    EXPECT_EQ(ZPD_Layer_GetCount(canvas()), layers + 1) << "the mask is not counted";
    EXPECT_FALSE(main->hasFocusOnCanvas());
    EXPECT_EQ(text(layer), "H");

    // the library's default path (0, 100) (50, 100) (700, 100) (800, 100), moved to the caret
    const DRAWING_TEXT_FORMAT f = format(layer);
    EXPECT_EQ(f.BPx0, 100.0f);
    EXPECT_EQ(f.BPy0, -100.0f);
    EXPECT_EQ(f.BPx1, 150.0f);
    EXPECT_EQ(f.BPy1, -100.0f);
    EXPECT_EQ(f.BPx2, 800.0f);
    EXPECT_EQ(f.BPx3, 900.0f);
    EXPECT_EQ(f.BPy3, -100.0f);

    // all four controls filled from the new layer
    const std::vector<std::string> expected = {kEditBox, kGeneral, kAdvanced, kPath};
    EXPECT_EQ(log.names(), expected);
    EXPECT_EQ(log.lastText(), "H");
    EXPECT_EQ(intOf(log.lastDictionary(kGeneral), "fontRed"), 0x60);
    EXPECT_EQ(floatOf(log.lastDictionary(kAdvanced), "edgeScale"), f.EScale);
    EXPECT_EQ(intOf(log.lastDictionary(kAdvanced), "lineWidth"), f.LineW);
    EXPECT_EQ(boolOf(log.lastDictionary(kAdvanced), "edgeEnabled"), 0);
    EXPECT_EQ(floatOf(log.lastDictionary(kPath), "pointBezierPath_0_x"), 612.0f);
    EXPECT_EQ(floatOf(log.lastDictionary(kPath), "pointBezierPath_0_y"), 484.0f);

    // typing on changes that layer's text
    type("Hi");
    EXPECT_EQ(activeLayer(), layer);
    EXPECT_EQ(text(layer), "Hi");
    EXPECT_EQ(ZPD_Layer_GetCount(canvas()), layers + 1);
}

TEST_F(TextLayersOnCanvas, APressInsideATextLayerSelectsItAndLeavesNoCaret) {
    const int alpha = newTextLayer(300, 500, "Alpha");
    const int beta = newTextLayer(300, 150, "Beta");
    ASSERT_NE(alpha, beta);
    ASSERT_EQ(activeLayer(), beta);

    const CCPoint insideAlpha = middleOf(alpha);
    log.clear();
    click(insideAlpha.x, insideAlpha.y);
    EXPECT_EQ(activeLayer(), alpha);
    EXPECT_FALSE(main->hasFocusOnCanvas());
    EXPECT_EQ(log.lastText(), "Alpha");
    EXPECT_NE(log.last(kPath), nullptr);

    // the active layer again: the press only focuses the text bar and sends nothing; the
    // release sends the path to the path panel
    touchUp(insideAlpha.x, insideAlpha.y);
    log.clear();
    touchDown(insideAlpha.x, insideAlpha.y);
    EXPECT_EQ(activeLayer(), alpha);
    EXPECT_FALSE(main->hasFocusOnCanvas());
    EXPECT_TRUE(log.names().empty());
    touchUp(insideAlpha.x, insideAlpha.y);
    const std::vector<std::string> released = {kPath};
    EXPECT_EQ(log.names(), released);
}

TEST_F(TextLayersOnCanvas, DraggingATextLayerMovesItsWholePathAndIsUndoneInOneStep) {
    const int layer = newTextLayer(400, 400, "Drag me");
    const DRAWING_TEXT_FORMAT before = format(layer);
    const CCPoint start = middleOf(layer);

    log.clear();
    touchDown(start.x, start.y);
    touchDrag(start.x + 30, start.y + 20);
    touchDrag(start.x + 60, start.y + 40);
    touchUp(start.x + 60, start.y + 40);

    // 60 right and 40 up on the screen: 60 right and 40 up on the canvas (y down) at 100 %
    const DRAWING_TEXT_FORMAT after = format(layer);
    const float xs[][2] = {
        {before.BPx0, after.BPx0}, {before.BPx1, after.BPx1}, {before.BPx2, after.BPx2}, {before.BPx3, after.BPx3}};
    const float ys[][2] = {
        {before.BPy0, after.BPy0}, {before.BPy1, after.BPy1}, {before.BPy2, after.BPy2}, {before.BPy3, after.BPy3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(xs[i][1] - xs[i][0], 60.0f) << "point " << i;
        EXPECT_EQ(ys[i][1] - ys[i][0], -40.0f) << "point " << i;
    }
    const std::vector<std::string> sent = {kPath};
    EXPECT_EQ(log.names(), sent) << "the release sends the new path to the path panel";
    EXPECT_EQ(floatOf(log.lastDictionary(kPath), "pointBezierPath_0_x"), 512 + after.BPx0);

    drawView->onUndo();
    const DRAWING_TEXT_FORMAT undone = format(layer);
    EXPECT_EQ(std::memcmp(&undone, &before, sizeof before), 0) << "the drag is one history entry";
    EXPECT_EQ(text(layer), "Drag me");
}

TEST_F(TextLayersOnCanvas, PathPointsReachThePathPanelInViewPositionsMeasuredUpFromTheBottom) {
    const int layer = newTextLayer(512, 384, "Centre");  // canvas (0, 0)
    DRAWING_TEXT_FORMAT f = format(layer);
    ASSERT_EQ(f.BPx0, 0.0f);
    ASSERT_EQ(f.BPy0, 0.0f);
    f.BPx1 = 0;
    f.BPy1 = 100;  // 100 canvas units below the centre
    drawView->setLayerTextDrawingFormat(&f, true);

    struct Case {
        int zoom;
        float below;  // view units point 1 lies below the centre
    } cases[] = {{100, 100}, {200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        post("notificationZoomValue", CCInteger::create(c.zoom));
        log.clear();
        drawView->getAndSetTextBPathUI(-1);
        CCDictionary* points = log.lastDictionary(kPath);
        EXPECT_EQ(floatOf(points, "pointBezierPath_0_x"), kWidth / 2);
        EXPECT_EQ(floatOf(points, "pointBezierPath_0_y"), kHeight / 2);
        EXPECT_EQ(floatOf(points, "pointBezierPath_1_x"), kWidth / 2);
        EXPECT_EQ(floatOf(points, "pointBezierPath_1_y"), kHeight / 2 - c.below);
    }
}

TEST_F(TextLayersOnCanvas, ALongTextArrivesWholeInTheEditBox) {
    std::string longText;
    while (longText.size() < 5000) {
        longText += "Ünïcödé text ✓ ";
    }
    const int layer = newTextLayer(400, 400, longText);
    log.clear();
    drawView->getAndSetTextUIInfo(layer);
    EXPECT_EQ(log.lastText(), longText);
}

TEST_F(TextLayersOnCanvas, AnotherKindOfLayerGivesAZeroRecordThatChangesNothing) {
    const int textLayer = newTextLayer(400, 400, "Kept");
    const DRAWING_TEXT_FORMAT kept = format(textLayer);
    const int paint = ZPD_Layer_Add2(canvas(), 0, 0);
    ASSERT_GE(paint, 0);
    ZPD_Layer_SetActive(canvas(), paint);

    DRAWING_TEXT_FORMAT f = drawView->getLayerTextDrawingFormat(-1);
    const DRAWING_TEXT_FORMAT zero{};
    EXPECT_EQ(std::memcmp(&f, &zero, sizeof f), 0);
    f.Align = 2;
    drawView->setLayerTextDrawingFormat(&f, true);  // refused by the library for a paint layer
    drawView->setLayerText(CCString::create("not here"));
    EXPECT_EQ(text(textLayer), "Kept");
    const DRAWING_TEXT_FORMAT after = format(textLayer);
    EXPECT_EQ(std::memcmp(&after, &kept, sizeof after), 0);

    // a text layer by id, whatever is active
    f = drawView->getLayerTextDrawingFormat(textLayer);
    EXPECT_EQ(std::memcmp(&f, &kept, sizeof f), 0);
}

}  // namespace
