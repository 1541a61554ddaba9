// Text layers in the whole application in its real window: text typed into the text bar's field
// after a click on the canvas shows there in the chosen font and colours; the bar's alignment,
// relief and spacing, a preset path and a moved path point, the edge and wrapped lines change its
// pixels; the layer comes back the same from a saved copy; undo and redo refill the bar's field,
// and the undo keys typed into it step the drawing's history; a document whose alignment no
// button shows opens and is shown safely.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <string>

#include "CCControlButton.h"
#include "CCControlSlider.h"
#include "CCControlSwitch.h"
#include "CCEditBox.h"
#include "CCEditBoxImplQt.h"
#include "ColorFontPanels.h"
#include "DrawView.h"
#include "EditBoxImplQt.h"
#include "FrameChecks.h"
#include "ImageFiles.h"
#include "MainView.h"
#include "PelorinHarness.h"
#include "PlatformHelpers.h"
#include "PointBezierPathPanel.h"
#include "TempDir.h"
#include "TextAdvancedFeaturesPanel.h"
#include "TextBar.h"
#include "kestrum/kestrum.h"
#include "platform/CCFileUtils.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;
using namespace pel2d::extension;
using namespace pelorin_test;

namespace {

// Images of the text controls a tree may not have made yet stand in as plain grey ones.
struct Placeholder {
    const char* name;
    int w, h;
};
const Placeholder kPlaceholders[] = {{"tool_text.png", 30, 30},
                                     {"text_editbox.png", 230, 30},
                                     {"text_spacing.png", 2, 30},
                                     {"text_font.png", 30, 30},
                                     {"text_left.png", 30, 30},
                                     {"text_left1.png", 30, 30},
                                     {"text_center.png", 30, 30},
                                     {"text_center1.png", 30, 30},
                                     {"text_right.png", 30, 30},
                                     {"text_right1.png", 30, 30},
                                     {"text_fontColor.png", 30, 30},
                                     {"text_edgeColor.png", 30, 30},
                                     {"text_edge.png", 30, 30},
                                     {"text_bPath.png", 30, 30},
                                     {"text_relief1.png", 30, 30},
                                     {"text_relief2.png", 30, 30},
                                     {"text_bPathBG.png", 226, 267},
                                     {"text_hspacing.png", 246, 2},
                                     {"text_combox.png", 20, 20},
                                     {"text_combox1.png", 20, 20},
                                     {"text_switch_mask.png", 50, 22},
                                     {"text_switch_left.png", 39, 22},
                                     {"text_switch_right.png", 39, 22},
                                     {"text_switch_thumb.png", 22, 22},
                                     {"property_sliderTrack.png", 100, 6},
                                     {"property_sliderThumb.png", 16, 16}};

// The text's colour when it is made: (96, 128, 32).
bool isNewTextColour(const QColor& c) {
    return std::abs(c.red() - 96) < 24 && std::abs(c.green() - 128) < 24 && std::abs(c.blue() - 32) < 24;
}
bool isRed(const QColor& c) { return c.red() > 220 && c.green() < 40 && c.blue() < 40; }
bool isBlue(const QColor& c) { return c.red() < 40 && c.green() < 40 && c.blue() > 220; }

class TextWorkspace : public ::testing::Test {
protected:
    void SetUp() override {
        for (const Placeholder& p : kPlaceholders) {
            if (!CCFileUtils::sharedFileUtils()->isFileExist(std::string(PELORIN_RESOURCE_DIR) + "/" + p.name)) {
                std::vector<uint8_t> grey(size_t(p.w) * p.h * 4, 180);
                ASSERT_TRUE(WritePng(images.file(p.name), grey, p.w, p.h));
            }
        }
        CCFileUtils::sharedFileUtils()->addSearchPath(images.path().c_str());
        start();
    }

    void TearDown() override { harness.stop(); }

    void start(const HarnessOptions& options = HarnessOptions()) {
        ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
        main = harness.mainView();
        view = harness.drawView();
        ASSERT_NE(view, nullptr);
        canvas = view->getCanvas();
        ASSERT_NE(canvas, nullptr);
        barY = static_cast<float>(harness.viewHeight()) - 24;
        gl([&] {
            post("notificationBarTextAppear");
            post("notificationStateText");
        });
        harness.pumpFrames(2);
        ASSERT_EQ(view->getPelorState(), kPelorStateText);
        ASSERT_EQ(main->getChildByTag(kTagTextBar), main->getTextBar());
    }

    static void post(const char* name) { CCNotificationCenter::sharedNotificationCenter()->postNotification(name); }

    QLineEdit* field() {
        auto* box = static_cast<CCEditBox*>(main->getTextBar()->getChildByTag(TextBar::kTagEditBox));
        return static_cast<CCEditBoxImplQt*>(box->getEditBoxImpl())->controller()->textField();
    }
    void click(const CCPoint& at) {
        harness.press(at);
        harness.release(at);
        harness.pumpFrames(1);
    }
    void clickBar(float x) { click(CCPoint(x, barY)); }
    // The controls' quiet time after a broadcast format over (half a second on the engine's
    // clock), and a frame after.
    void settle() {
        const EngineTime quiet(0.6f);
        EXPECT_TRUE(harness.waitUntil([&] { return quiet.passed(); }));
        harness.pumpFrames(1);
    }
    // Until the text bar takes changes again: the quiet time after it showed a layer's format is
    // over (it counts the frames' time, which a loaded machine hands out late).
    void waitUntilTheBarTakesChanges() {
        EXPECT_TRUE(harness.waitUntil([&] { return main->getTextBar()->canBePostNotification(); }));
    }
    // The part of the window where the text lies, once the canvas is refreshed.
    QImage textRegion() {
        gl([&] { ZPD_WaitRefreshed2(canvas); });
        harness.pumpFrames(1);
        const QPoint topLeft = harness.toQt(CCPoint(kTextX - 60, kTextY + 220));
        return harness.grab().copy(topLeft.x(), topLeft.y(), 700, 330);
    }
    static int count(const QImage& image, bool (*match)(const QColor&)) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (match(image.pixelColor(x, y))) ++n;
            }
        }
        return n;
    }
    static int differing(const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
            for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y)) ++n;
            }
        }
        return n;
    }
    // A click on an empty spot, then the text typed into the bar's field.
    int typeNewText(const char* text) {
        click(CCPoint(kTextX, kTextY));
        EXPECT_TRUE(main->hasFocusOnCanvas());
        QTest::keyClicks(field(), text);
        harness.pumpFrames(2);
        return ZPD_Layer_GetActive(canvas);
    }
    // The working document copied as a save copies it, after the library wrote what is pending
    // (a read of the stored strokes waits for its store's writing thread).
    std::string saveCopy(const char* name) {
        gl([&] {
            int w = 0;
            int h = 0;
            ZPD_Layer_CopyToImageBuf(canvas, ZPD_Layer_GetActive(canvas), nullptr, &w, &h);
        });
        const std::string path = images.file(name);
        // (the drawing open in the window is read through its canvas alone)
        int copied = ZPD_COPY_READ_FAILED;
        gl([&] { copied = ZPD_SaveCopyTo(canvas, path.c_str()); });
        EXPECT_EQ(copied, ZPD_COPY_OK);
        return path;
    }
    int textLayer() {
        for (int order = 0; order < ZPD_Layer_GetCount(canvas); ++order) {
            const int id = ZPD_Layer_GetIDWithOrder(canvas, order);
            if (ZPD_Layer_GetType(canvas, id) == 1) return id;
        }
        return -1;
    }

    // Where new text starts: below the pop-up panels, clear of the side panels.
    static constexpr float kTextX = 200;
    static constexpr float kTextY = 250;

    TempDir images;
    PelorinHarness harness;
    MainView* main = nullptr;
    DrawView* view = nullptr;
    CanvasHandle canvas = nullptr;
    float barY = 0;
};

TEST_F(TextWorkspace, TextTypedAfterAClickShowsInItsFontAndColoursAndComesBackFromASavedCopy) {
    const QImage blank = textRegion();
    const int layer = typeNewText("Pelorin");
    ASSERT_EQ(ZPD_Layer_GetType(canvas, layer), 1);
    char text[64] = {0};
    ZPD_LayerText_GetText(canvas, layer, text, sizeof(text) - 1);
    EXPECT_STREQ(text, "Pelorin");
    EXPECT_FALSE(main->hasFocusOnCanvas());
    const QImage typed = textRegion();
    EXPECT_GT(count(typed, isNewTextColour), 200) << "the text in its first colour";
    EXPECT_EQ(count(blank, isNewTextColour), 0);

    // the colour dialog, opened by the font colour button
    clickBar(550);
    ASSERT_TRUE(sharedColorDialog()->isVisible());
    sharedColorDialog()->setCurrentColor(QColor(255, 0, 0));
    const QImage red = textRegion();
    EXPECT_GT(count(red, isRed), 200);
    EXPECT_LT(count(red, isNewTextColour), 20);

    // the font dialog, opened by the font button
    clickBar(354);
    ASSERT_TRUE(sharedFontDialog()->isVisible());
    QFont mono("DejaVu Sans Mono", 60);
    mono.setStyleName("Book");
    sharedFontDialog()->setCurrentFont(mono);
    char font[ZPD_FONT_PATH_MAX] = {0};
    int size = 0;
    ZPD_LayerText_GetFont(canvas, layer, font, &size, nullptr);
    EXPECT_EQ(std::string(font).substr(std::string(font).rfind('/') + 1), "DejaVuSansMono.ttf");
    EXPECT_EQ(size, 60);
    const QImage monoText = textRegion();
    EXPECT_GT(differing(red, monoText), 500);

    // a touch on the canvas closes both dialogs
    click(CCPoint(700, 150));
    EXPECT_FALSE(sharedColorDialog()->isVisible());
    EXPECT_FALSE(sharedFontDialog()->isVisible());

    const DRAWING_TEXT_FORMAT kept = ZPD_LayerText_GetDrawingTextFormat(canvas, layer);
    const std::string saved = saveCopy("saved.qvdb");
    gl([&] { view->newImage(); });
    canvas = view->getCanvas();
    EXPECT_EQ(textLayer(), -1);
    gl([&] { ASSERT_TRUE(view->openImage(saved.c_str())); });
    canvas = view->getCanvas();
    const int reopened = textLayer();
    ASSERT_GE(reopened, 0);
    ZPD_LayerText_GetText(canvas, reopened, text, sizeof(text) - 1);
    EXPECT_STREQ(text, "Pelorin");
    const DRAWING_TEXT_FORMAT back = ZPD_LayerText_GetDrawingTextFormat(canvas, reopened);
    EXPECT_EQ(std::memcmp(&back, &kept, sizeof kept), 0);
    ZPD_LayerText_GetFont(canvas, reopened, font, &size, nullptr);
    EXPECT_EQ(std::string(font).substr(std::string(font).rfind('/') + 1), "DejaVuSansMono.ttf");
    settle();  // the zoom bar's return to 100 % refreshes the canvas half a second later
    EXPECT_LE(differing(monoText, textRegion()), 20);
}

TEST_F(TextWorkspace, TheBarAndThePanelsChangeTheTextsPixels) {
    const int layer = typeNewText("Pelorin");
    settle();
    QImage before = textRegion();
    const struct {
        const char* what;
        float x;
    } presses[] = {{"centred", 459}, {"relief", 815}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.what);
        clickBar(press.x);
        const QImage after = textRegion();
        EXPECT_GT(differing(before, after), 200);
        before = after;
    }
    EXPECT_EQ(ZPD_LayerText_GetDrawingTextFormat(canvas, layer).Align, 1);
    EXPECT_EQ(ZPD_LayerText_GetDrawingTextFormat(canvas, layer).TextStyleIndex, TextBar::kReliefStyle);

    // the spacing slider dragged to its right end
    auto* spacing = static_cast<CCControlSlider*>(main->getTextBar()->getChildByTag(TextBar::kTagSpacingSlider));
    const CCSize track = spacing->getContentSize();
    const CCPoint middle = spacing->convertToWorldSpace(CCPoint(track.width / 2, track.height / 2));
    harness.drag(middle, CCPoint(middle.x + track.width / 2 + 20, middle.y), 5);
    harness.pumpFrames(2);
    EXPECT_EQ(ZPD_LayerText_GetDrawingTextFormat(canvas, layer).Spacing, 2.0f);
    QImage after = textRegion();
    EXPECT_GT(differing(before, after), 200) << "wider spacing";
    before = after;

    // a preset path, then one path point moved by its slider
    clickBar(692);
    PointBezierPathPanel* path = main->getPointBezierPathPanel();
    ASSERT_EQ(main->getChildByTag(kTagBezierPathPanel), path);
    settle();
    CCNode* preset = path->getChildByTag(13);
    click(path->convertToWorldSpace(preset->getPosition()));
    after = textRegion();
    EXPECT_GT(differing(before, after), 500) << "bent along the preset";
    before = after;
    settle();
    auto* p1y = static_cast<CCControlSlider*>(path->getChildByTag(PointBezierPathPanel::kTagFirstSlider + 3));
    const CCPoint thumb = path->convertToWorldSpace(p1y->getPosition());
    harness.drag(thumb, CCPoint(thumb.x + p1y->getContentSize().width / 2, thumb.y), 5);
    harness.pumpFrames(2);
    after = textRegion();
    EXPECT_GT(differing(before, after), 200) << "a path point moved";
    before = after;
    click(CCPoint(700, 150));  // the canvas: the path panel closes
    EXPECT_EQ(main->getChildByTag(kTagBezierPathPanel), nullptr);

    // the edge in its colour, then wrapped lines
    clickBar(590);
    sharedColorDialog()->setCurrentColor(QColor(0, 0, 255));
    EXPECT_EQ(count(textRegion(), isBlue), 0) << "no edge yet";
    clickBar(655);
    TextAdvancedFeaturesPanel* advanced = main->getTextAdvancedFeaturesPanel();
    ASSERT_EQ(main->getChildByTag(kTagAdvancedTextPanel), advanced);
    settle();
    auto* edge = static_cast<CCControlSwitch*>(advanced->getChildByTag(TextAdvancedFeaturesPanel::kTagEdgeSwitch));
    click(advanced->convertToWorldSpace(edge->getPosition()));
    EXPECT_EQ(ZPD_LayerText_GetDrawingTextFormat(canvas, layer).bEdge, 1);
    after = textRegion();
    EXPECT_GT(count(after, isBlue), 100) << "the edge shows";
    before = after;
    CCNode* wrap = advanced->getChildByTag(TextAdvancedFeaturesPanel::kTagWrapMode);
    click(advanced->convertToWorldSpace(wrap->getPosition()));
    EXPECT_EQ(ZPD_LayerText_GetDrawingTextFormat(canvas, layer).TxtMode, 1);
    EXPECT_GT(differing(before, textRegion()), 500) << "straight wrapped lines";
}

TEST_F(TextWorkspace, UndoAndRedoRefillTheTextBoxAndItsUndoKeysStepTheDrawingsHistory) {
    const int layer = typeNewText("Hello");
    auto layerText = [&] {
        char text[64] = {0};
        ZPD_LayerText_GetText(canvas, layer, text, sizeof(text) - 1);
        return std::string(text);
    };
    ASSERT_EQ(layerText(), "Hello");

    // the keys of the window: the box follows the layer both ways, and typing goes on from there
    harness.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(layerText(), "Hell");
    EXPECT_EQ(field()->text().toStdString(), "Hell");
    harness.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(layerText(), "Hello");
    EXPECT_EQ(field()->text().toStdString(), "Hello");
    harness.key(Qt::Key_Z, Qt::ControlModifier);
    field()->setFocus();
    ASSERT_TRUE(harness.waitUntil([&] { return field()->hasFocus(); }));
    QTest::keyClick(field(), Qt::Key_X);  // a lower-case x
    EXPECT_EQ(layerText(), "Hellx") << "the next key goes on from what the layer shows";

    // the keys typed into the box itself: each undoes one step of the drawing's history and
    // records none, so that the step comes back with redo
    const struct {
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } presses[] = {{Qt::ControlModifier, "Hell"},
                   {Qt::ControlModifier, "Hel"},
                   {Qt::ControlModifier | Qt::ShiftModifier, "Hell"},
                   {Qt::ControlModifier | Qt::ShiftModifier, "Hellx"}};
    for (const auto& press : presses) {
        QTest::keyClick(field(), Qt::Key_Z, press.modifiers);
        EXPECT_EQ(layerText(), press.text);
        EXPECT_EQ(field()->text().toStdString(), press.text);
    }
}

TEST_F(TextWorkspace, ADocumentWhoseAlignmentNoButtonShowsOpensSafely) {
    const int layer = typeNewText("Seven");
    gl([&] {
        DRAWING_TEXT_FORMAT f = ZPD_LayerText_GetDrawingTextFormat(canvas, layer);
        f.Align = 7;
        ASSERT_EQ(ZPD_LayerText_SetDrawingTextFormat(canvas, layer, &f, true), 0);
    });
    const std::string saved = saveCopy("align7.qvdb");
    harness.stop();
    harness.forgetLastDrawing();

    HarnessOptions options;
    options.files << QString::fromStdString(saved);
    start(options);
    const int opened = textLayer();
    ASSERT_GE(opened, 0);
    EXPECT_EQ(ZPD_LayerText_GetDrawingTextFormat(canvas, opened).Align, 7);
    // a press on the text makes it active and sends Align 7 to the bar
    int x = 0, y = 0, w = 0, h = 0;
    ZPD_GetBoundRect(canvas, opened, &x, &y, &w, &h);
    click(view->ConvertCanvasToPel2d(CCPoint(x + w / 2.0f, y + h / 2.0f)));
    EXPECT_EQ(ZPD_Layer_GetActive(canvas), opened);
    auto* left = static_cast<CCControlButton*>(main->getTextBar()->getChildByTag(TextBar::kTagAlignLeft));
    auto* right = static_cast<CCControlButton*>(main->getTextBar()->getChildByTag(TextBar::kTagAlignRight));
    EXPECT_FALSE(right->isHighlighted());
    EXPECT_TRUE(left->isHighlighted()) << "the bar keeps what it showed";
    EXPECT_GT(count(textRegion(), isNewTextColour), 100) << "the text shows";

    waitUntilTheBarTakesChanges();
    clickBar(492);
    EXPECT_EQ(ZPD_LayerText_GetDrawingTextFormat(canvas, opened).Align, 2);
    EXPECT_TRUE(right->isHighlighted());
}

}  // namespace
