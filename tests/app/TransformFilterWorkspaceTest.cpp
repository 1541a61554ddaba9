// Layer transforms, image filters and layer opacity in the whole workspace in its real window:
// a typed (also negative) angle, the slider and a rotation committed by a press on the canvas
// give the same pixels after Apply; a frame squashed flat is refused; a filter chosen by name
// changes the layer on screen, a dragged parameter previews and is recorded once, "Null"
// restores the layer; a colour picked for a filter that is gone is refused; the filter list's
// pending close dies with the panel; every opacity goes through the layer position bar exactly,
// and its slider shows the opacity where the value says, also after a drag and an undo; the
// transform frame follows undo and redo of an applied rotation as the pixels do.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "CCControlButton.h"
#include "CCMyControlSlider.h"
#include "DrawView.h"
#include "FrameChecks.h"
#include "GLContextScope.h"
#include "ImageFiles.h"
#include "ImageFiltersBar.h"
#include "ImageFiltersNamePanel.h"
#include "LayerPosBar.h"
#include "MainView.h"
#include "PelorinHarness.h"
#include "TempDir.h"
#include "TransformBar.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "kestrum/kestrum.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/CCFileUtils.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;
using namespace pel2d::extension;
using namespace pelorin_test;

namespace {

// The picture put into the layer: at canvas (kX, kY), kW x kH.
constexpr int kX = 10;
constexpr int kY = 20;
constexpr int kW = 100;
constexpr int kH = 50;

// Interface images the bars show, drawn plain for a tree that does not have them yet.
struct Placeholder {
    const char* name;
    int w, h;
};
const Placeholder kPlaceholders[] = {
    {"tool_move.png", 40, 40},
    {"tool_transform.png", 40, 40},
    {"tool_image.png", 40, 40},
    {"text_relief1.png", 30, 24},
    {"text_relief2.png", 30, 24},
    {"text_editbox.png", 30, 30},
    {"property_sliderTrack.png", 120, 10},
    {"property_sliderThumb.png", 18, 18},
    {"transform_apply.png", 30, 30},
    {"transform_cancel.png", 30, 30},
    {"image_combox_bg.png", 164, 30},
    {"image_combox_btn.png", 25, 30},
    {"text_fontColor.png", 30, 24},
};

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

std::vector<unsigned char> picture() {
    std::vector<unsigned char> rgba(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            unsigned char* p = &rgba[(size_t(y) * kW + x) * 4];
            p[0] = static_cast<unsigned char>(x * 2);
            p[1] = static_cast<unsigned char>(y * 5);
            p[2] = static_cast<unsigned char>(x < 30 ? 255 : 40);
            p[3] = 255;
        }
    }
    return rgba;
}

struct LayerPixels {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<unsigned char> rgba;
    bool operator==(const LayerPixels& o) const {
        return x == o.x && y == o.y && w == o.w && h == o.h && rgba == o.rgba;
    }
};

class Workspace : public ::testing::Test {
protected:
    void SetUp() override {
        for (const Placeholder& p : kPlaceholders) {
            if (!CCFileUtils::sharedFileUtils()->isFileExist(std::string(PELORIN_RESOURCE_DIR) + "/" + p.name)) {
                std::vector<uint8_t> grey(size_t(p.w) * p.h * 4, 180);
                ASSERT_TRUE(WritePng(images.file(p.name), grey, p.w, p.h));
            }
        }
        CCFileUtils::sharedFileUtils()->addSearchPath(images.path().c_str());
        HarnessOptions options;
        options.screen = QSize(1280, 900);
        ASSERT_EQ(harness.start(options), AppController::StartStatus::Running);
        main = harness.mainView();
        view = harness.drawView();
        ASSERT_NE(view, nullptr);
        canvas = view->getCanvas();
        ASSERT_NE(canvas, nullptr);
        gl([&] {
            // an image layer, over the canvas's centre
            const std::vector<unsigned char> rgba = picture();
            ASSERT_EQ(ZPD_Layer_Add_ImageData(canvas, 1, rgba.data(), kW, kH, kX, kY), 0);
            layer = ZPD_Layer_GetActive(canvas);
            ZPD_StartRefreshing(canvas);
            ZPD_WaitRefreshed2(canvas);
        });
        original = pixels();
        ASSERT_GE(original.w, kW);
        ASSERT_GE(original.h, kH);
    }

    void TearDown() override { harness.stop(); }

    LayerPixels pixels() {
        LayerPixels out;
        gl([&] {
            ZPD_WaitRefreshed2(canvas);
            ZPD_GetBoundRect(canvas, layer, &out.x, &out.y, &out.w, &out.h);
            out.rgba.assign(size_t(out.w) * out.h * 4, 0);
            int w = out.w;
            int h = out.h;
            EXPECT_EQ(ZPD_Layer_CopyToImageBuf(canvas, layer, out.rgba.data(), &w, &h), 0);
        });
        return out;
    }

    void settle() {
        gl([&] { ZPD_WaitRefreshed2(canvas); });
        harness.pumpFrames(3);
    }

    // A press, a drag and a release of the left button between canvas points.
    void dragOnCanvas(const CCPoint& from, const CCPoint& to) {
        harness.drag(view->ConvertCanvasToPel2d(from), view->ConvertCanvasToPel2d(to), 4);
        harness.pumpFrames(2);
    }
    // The view point of a point of a node.
    static CCPoint onScreen(CCNode* node, const CCPoint& local) { return node->convertToWorldSpace(local); }

    void enterMode(const char* bar, const char* mode) {
        gl([&] {
            post(bar);
            post(mode);
        });
        harness.pumpFrames(2);
    }

    // The layer's picture as the window shows it.
    QImage layerOnScreen() {
        const QPoint topLeft = harness.toQt(view->ConvertCanvasToPel2d(CCPoint(kX, kY)));
        return harness.grab().copy(topLeft.x(), topLeft.y(), kW, kH);
    }

    void undo() {
        gl([&] {
            view->onUndo();
            ZPD_WaitRefreshed2(canvas);
        });
    }

    TempDir images;
    PelorinHarness harness;
    MainView* main = nullptr;
    DrawView* view = nullptr;
    CanvasHandle canvas = nullptr;
    int layer = -1;
    LayerPixels original;
};

// ---- transforms ------------------------------------------------------------------------------

TEST_F(Workspace, NegativeTypedAngleSliderAndCanvasPressGiveTheSamePixelsAfterApply) {
    enterMode("notificationBarTransformAppear", "notificationStateTransformLayer");
    ASSERT_EQ(view->getPelorState(), kPelorStateTransform);
    ASSERT_TRUE(view->isTransformControllerShown());
    TransformBar* bar = main->getTransformBar();
    ASSERT_NE(bar->getAngleEditBox(), nullptr);
    ASSERT_NE(bar->getAngleSlider(), nullptr);

    // typed -90: pending with its sign, then Apply
    gl([&] { bar->editBoxTextChanged(bar->getAngleEditBox(), "-90"); });
    EXPECT_TRUE(view->isTransformChanged());
    gl([&] { bar->applyTransform(nullptr, CCControlEventTouchUpInside); });
    EXPECT_STREQ(bar->getAngleEditBox()->getText(), "0.0");
    const LayerPixels typed = pixels();
    EXPECT_FALSE(typed == original);
    undo();
    ASSERT_TRUE(pixels() == original);

    // the slider at 270
    gl([&] { bar->cancelTransform(nullptr, CCControlEventTouchUpInside); });
    gl([&] { bar->getAngleSlider()->setValue(270); });
    EXPECT_STREQ(bar->getAngleEditBox()->getText(), "270.0");
    gl([&] { bar->applyTransform(nullptr, CCControlEventTouchUpInside); });
    EXPECT_TRUE(pixels() == typed);
    undo();
    ASSERT_TRUE(pixels() == original);

    // typed -90 committed by a press on the layer, then Apply
    gl([&] { bar->cancelTransform(nullptr, CCControlEventTouchUpInside); });
    gl([&] { bar->editBoxTextChanged(bar->getAngleEditBox(), "-90"); });
    dragOnCanvas(CCPoint(kX + 30, kY + 10), CCPoint(kX + 30, kY + 10));
    gl([&] { bar->applyTransform(nullptr, CCControlEventTouchUpInside); });
    EXPECT_TRUE(pixels() == typed);
}

TEST_F(Workspace, FrameSquashedFlatIsRefusedAndTheLayerKeepsItsPixels) {
    enterMode("notificationBarTransformAppear", "notificationStateTransformLayer");
    ASSERT_TRUE(view->isTransformControllerShown());
    // the left edge's handle dragged onto the right edge
    const float middle = original.y + original.h / 2;
    const CCPoint leftMiddle(original.x, middle);
    EXPECT_EQ(view->Transform_WhichControlPointSelected(view->ConvertCanvasToPel2d(leftMiddle)), 1);
    dragOnCanvas(leftMiddle, CCPoint(original.x + original.w, middle));
    // the frame stayed where it was: its left edge is still there
    EXPECT_EQ(view->Transform_WhichControlPointSelected(view->ConvertCanvasToPel2d(leftMiddle)), 1);
    gl([&] { main->getTransformBar()->applyTransform(nullptr, CCControlEventTouchUpInside); });
    EXPECT_TRUE(pixels() == original);

    // the same handle dragged half way is applied
    dragOnCanvas(leftMiddle, CCPoint(original.x + original.w / 2, middle));
    gl([&] { main->getTransformBar()->applyTransform(nullptr, CCControlEventTouchUpInside); });
    const LayerPixels squeezed = pixels();
    EXPECT_FALSE(squeezed == original);
}

TEST_F(Workspace, TypedAngleIsNotRewrittenWhileTypedAndNonNumbersRotateNothing) {
    enterMode("notificationBarTransformAppear", "notificationStateTransformLayer");
    TransformBar* bar = main->getTransformBar();
    CCEditBox* box = bar->getAngleEditBox();
    box->setText("45");
    gl([&] { bar->editBoxTextChanged(box, "45"); });
    EXPECT_STREQ(box->getText(), "45");
    EXPECT_FLOAT_EQ(bar->getAngleSlider()->getValue(), 45);
    bar->editBoxEditingDidEnd(box);
    EXPECT_STREQ(box->getText(), "45.0");
    for (const char* text : {"nan", "1e999", "inf", "abc"}) {
        gl([&] { bar->cancelTransform(nullptr, CCControlEventTouchUpInside); });
        box->setText(text);
        gl([&] { bar->editBoxTextChanged(box, text); });
        EXPECT_FALSE(view->isTransformChanged()) << text;
        EXPECT_EQ(bar->getAngleSlider()->getValue(), 0) << text;
        bar->editBoxEditingDidEnd(box);
        EXPECT_STREQ(box->getText(), "0.0") << text;
        gl([&] { bar->applyTransform(nullptr, CCControlEventTouchUpInside); });
        EXPECT_TRUE(pixels() == original) << text;
    }
}

// ---- image filters ----------------------------------------------------------------------------

// The first registry filter with a parameter of the kind: its name, its registry index in *index
// and the parameter in *parameter.
std::string filterWithParameter(int kind, int* index, int* parameter, int withoutKind = -1) {
    for (int i = 0; i < ZPD_GetSupportedCount(); ++i) {
        bool excluded = false;
        for (int p = 0; p < ZPD_GetParamCount(i); ++p)
            excluded = excluded || ZPD_GetParamInfo(i, p).nType == withoutKind;
        for (int p = 0; p < ZPD_GetParamCount(i) && !excluded; ++p) {
            if (ZPD_GetParamInfo(i, p).nType == kind) {
                char name[ZPD_FILTER_NAME_MAX] = {0};
                ZPD_GetAlgorithmName(i, name);
                *index = i;
                *parameter = p;
                return name;
            }
        }
    }
    return "";
}

TEST_F(Workspace, FilterChosenByNameWithADraggedParameterPreviewsRecordsOnceAndNullRestores) {
    enterMode("notificationBarImageAppear", "notificationStateImage");
    ASSERT_EQ(view->getPelorState(), kPelorStateImage);
    settle();
    const QImage plain = layerOnScreen();

    int registry = -1;
    int parameter = -1;
    const std::string name = filterWithParameter(VARIABLE_TYPE_FLOAT, &registry, &parameter);
    ASSERT_FALSE(name.empty());
    ASSERT_LT(registry + 1, 17) << "the row is out of the panel's first page";

    // the panel opens from the bar's button and the row is touched
    ImageFiltersNamePanel* panel = main->getImageFiltersNamePanel();
    ImageFiltersBar* bar = main->getImageFiltersBar();
    post("notificationOpenImageFiltersPanel");
    harness.pumpFrames(2);
    ASSERT_EQ(panel->getParent(), main);
    CCTableView* table = panel->getTable();
    CCTableViewCell* row = table->cellAtIndex(static_cast<unsigned int>(registry + 1));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(dynamic_cast<CCLabelTTF*>(row->getChildByTag(ImageFiltersNamePanel::kTagRowName))->getString(),
                 name.c_str());
    const CCPoint rowCentre = onScreen(row, CCPoint(60, ImageFiltersNamePanel::kRowHeight / 2));
    harness.press(rowCentre);
    harness.release(rowCentre);
    harness.pumpFrames(2);
    ASSERT_EQ(ZPD_Layer_GetImageFiltersCount(canvas, layer), 1);
    EXPECT_STREQ(dynamic_cast<CCLabelTTF*>(bar->getChildByTag(ImageFiltersBar::kTagFilterName))->getString(),
                 name.c_str());
    EXPECT_TRUE(harness.waitUntil([&] { return panel->getParent() == nullptr; })) << "the list closes after a choice";

    // the first parameter's slider dragged: previews while moving, one record on release
    auto* slider = dynamic_cast<CCMyControlSlider*>(
        bar->getParameters()->getChildByTag(ImageFiltersBar::kTagParameterSlider + parameter));
    ASSERT_NE(slider, nullptr);
    const float before = ZPD_Layer_GetFilterParam(canvas, layer, 0, parameter).fValue;
    CCNode* thumb = slider->getThumbSprite();
    const CCPoint start = onScreen(slider, thumb->getPosition());
    const CCPoint end(start.x + 30, start.y);
    harness.press(start);
    harness.move(end);
    harness.pumpFrames(2);
    const float previewed = ZPD_Layer_GetFilterParam(canvas, layer, 0, parameter).fValue;
    EXPECT_NE(previewed, before);
    harness.release(end);
    settle();
    EXPECT_EQ(ZPD_Layer_GetFilterParam(canvas, layer, 0, parameter).fValue, slider->getValue());
    const QImage filtered = layerOnScreen();
    EXPECT_NE(filtered, plain);
    // one undo takes the whole drag back: it was recorded once
    undo();
    EXPECT_EQ(ZPD_Layer_GetFilterParam(canvas, layer, 0, parameter).fValue, before);
    EXPECT_EQ(ZPD_Layer_GetImageFiltersCount(canvas, layer), 1);
    gl([&] { view->onRedo(); });

    // "Null" removes the filter: the layer looks as before
    gl([&] { view->layerChangeFilter("Null"); });
    settle();
    EXPECT_EQ(ZPD_Layer_GetImageFiltersCount(canvas, layer), 0);
    EXPECT_STREQ(dynamic_cast<CCLabelTTF*>(bar->getChildByTag(ImageFiltersBar::kTagFilterName))->getString(), "Null");
    EXPECT_EQ(bar->getParameters()->getChildrenCount(), 0u);
    EXPECT_EQ(layerOnScreen(), plain);
}

TEST_F(Workspace, ColourPickedAfterTheFilterChangedIsRefusedAndOnlyAColourButtonTakesOne) {
    enterMode("notificationBarImageAppear", "notificationStateImage");
    ImageFiltersBar* bar = main->getImageFiltersBar();
    int colourIndex = -1;
    int colourParameter = -1;
    int numberIndex = -1;
    int numberParameter = -1;
    const std::string colourFilter = filterWithParameter(VARIABLE_TYPE_RGB, &colourIndex, &colourParameter);
    const std::string numberFilter =
        filterWithParameter(VARIABLE_TYPE_FLOAT, &numberIndex, &numberParameter, VARIABLE_TYPE_RGB);
    ASSERT_FALSE(colourFilter.empty());
    ASSERT_FALSE(numberFilter.empty());
    const int colourTag = ImageFiltersBar::kTagParameterColour + colourParameter;

    gl([&] { view->layerChangeFilter(colourFilter); });
    auto* button =
        dynamic_cast<CCControlButton*>(bar->getParameters()->getChildByTag(ImageFiltersBar::kTagParameterColour));
    ASSERT_NE(button, nullptr);
    gl([&] { bar->openColorPanel(button, CCControlEventTouchUpInside); });
    ASSERT_NE(bar->getColorPanel(), nullptr);
    EXPECT_EQ(bar->getColorPanel()->getSenderTag(), colourTag);

    // the filter changes: the dialog's request goes with the old controls
    gl([&] { view->layerChangeFilter(numberFilter); });
    EXPECT_EQ(bar->getColorPanel(), nullptr);
    const float number = ZPD_Layer_GetFilterParam(canvas, layer, 0, colourParameter).fValue;
    const bool numberHere = ZPD_GetParamInfo(numberIndex, colourParameter).nType == VARIABLE_TYPE_FLOAT;
    CCDictionary* colour = CCDictionary::create();
    colour->setObject(CCInteger::create(255), "red");
    colour->setObject(CCInteger::create(10), "green");
    colour->setObject(CCInteger::create(20), "blue");
    colour->setObject(CCInteger::create(255), "alpha");
    colour->setObject(CCInteger::create(colourParameter), "paramIndex");
    colour->setObject(CCInteger::create(4), "type");
    gl([&] { post("notificationSetImageFilterBarColorBtn", colour); });
    if (numberHere) {
        EXPECT_EQ(ZPD_Layer_GetFilterParam(canvas, layer, 0, colourParameter).fValue, number);
    }
    EXPECT_EQ(bar->getParameters()->getChildByTag(colourTag) == nullptr ||
                  dynamic_cast<CCControlButton*>(bar->getParameters()->getChildByTag(colourTag)) == nullptr,
              true);

    // back to the colour filter: its button takes the colour and records it
    gl([&] { view->layerChangeFilter(colourFilter); });
    button = dynamic_cast<CCControlButton*>(bar->getParameters()->getChildByTag(colourTag));
    ASSERT_NE(button, nullptr);
    gl([&] { post("notificationSetImageFilterBarColorBtn", colour); });
    EXPECT_EQ(ZPD_Layer_GetFilterParam(canvas, layer, 0, colourParameter).uValue & 0xffffffu,
              255u | 10u << 8 | 20u << 16);
    const ccColor3B tint = button->getBackgroundSprite()->getColor();
    EXPECT_EQ(tint.r, 255);
    EXPECT_EQ(tint.g, 10);
    EXPECT_EQ(tint.b, 20);
}

TEST_F(Workspace, FilterListClosedByACanvasTouchDropsItsPendingClose) {
    enterMode("notificationBarImageAppear", "notificationStateImage");
    ImageFiltersNamePanel* panel = main->getImageFiltersNamePanel();
    ASSERT_EQ(panel->numberOfCellsInTableView(panel->getTable()), unsigned(ZPD_GetSupportedCount() + 1));
    EXPECT_STREQ(
        dynamic_cast<CCLabelTTF*>(panel->getTable()->cellAtIndex(0)->getChildByTag(ImageFiltersNamePanel::kTagRowName))
            ->getString(),
        "Null");
    post("notificationOpenImageFiltersPanel");
    harness.pumpFrames(1);
    gl([&] { panel->tableCellTouched(panel->getTable(), panel->getTable()->cellAtIndex(1)); });
    // the canvas is touched at once: the panel goes, then it is opened again
    post("notificationPopUpPanelDisappear");
    EXPECT_EQ(panel->getParent(), nullptr);
    post("notificationOpenImageFiltersPanel");
    // twice the close's delay on the engine's clock, and the frames after
    const EngineTime later(2 * ImageFiltersNamePanel::kCloseDelay);
    ASSERT_TRUE(harness.waitUntil([&] { return later.passed(); }));
    harness.pumpFrames(2);
    EXPECT_EQ(panel->getParent(), main) << "the earlier choice's close must not hide it";
}

// ---- layer opacity ------------------------------------------------------------------------------

TEST_F(Workspace, EveryOpacityGoesThroughTheLayerPositionBarExactly) {
    enterMode("notificationBarLayerPosAppear", "notificationStateLayerPos");
    LayerPosBar* bar = main->getLayerPosBar();
    CCMyControlSlider* slider = bar->getAlphaSlider();
    ASSERT_NE(slider, nullptr);
    GLContextScope context;
    for (int alpha = 0; alpha <= 255; ++alpha) {
        ZPD_Layer_SetAlpha(canvas, layer, alpha, true);
        bar->refreshLayerAlpha(nullptr);
        // the layer changes behind the bar; what the slider shows, released, is recorded as it is
        ZPD_Layer_SetAlpha(canvas, layer, (alpha + 128) % 256, true);
        bar->sliderValueChanged(slider, CCControlEventTouchUpInside);
        ASSERT_EQ(ZPD_Layer_GetAlpha(canvas, layer), alpha);
        ASSERT_EQ(LayerPosBar::alphaForSliderValue(slider->getValue()), alpha);
    }
    slider->setValue(0.5f);
    bar->sliderValueChanged(slider, CCControlEventTouchUpOutside);
    EXPECT_EQ(ZPD_Layer_GetAlpha(canvas, layer), 127);
}

// The opacity slider as the window shows it, along the row through its middle: the track, drawn
// half as long again as its image and centred where the bar puts the slider, the thumb (found by
// the blue dot in its middle) at its value's place on it, the darker fill from the track's start
// to the thumb and the plain track after it, at 0, 0.5 and 1, after a drag and after an undo.
class OpacitySliderPicture {
public:
    OpacitySliderPicture(PelorinHarness& harness, LayerPosBar* bar) : harness_(harness) {
        const QImage track(QString::fromStdString(std::string(PELORIN_RESOURCE_DIR) + "/property_sliderTrack.png"));
        const QColor groove = track.pixelColor(track.width() / 2, track.height() / 2);
        alpha_ = groove.alphaF();
        groove_ = groove;
        length_ = 1.5f * static_cast<float>(track.width());
        // the slider's centre: 420 points right of the bar's first separator, half the bar's height up
        const CCPoint centre = bar->convertToWorldSpace(
            CCPoint(bar->getFirstSeparatorPositionX() + 420, bar->getContentSize().height / 2 + 1));
        left_ = centre.x - length_ / 2;
        y_ = centre.y;
    }

    float left() const { return left_; }
    float length() const { return length_; }
    CCPoint at(float value) const { return CCPoint(left_ + value * length_, y_); }

    void expectShows(float value) {
        SCOPED_TRACE("the slider at " + std::to_string(value));
        harness_.pumpFrames(2);
        const QImage shot = harness_.grab();
        const int row = harness_.toQt(CCPoint(0, y_)).y();
        auto colourAt = [&](float x) { return shot.pixelColor(static_cast<int>(x), row); };
        const QColor bar = colourAt(left_ + length_ + 150);
        const QColor track = over(bar);
        const QColor fill = over(track);

        float dots = 0, sum = 0;
        for (int x = static_cast<int>(left_) - 20; x <= static_cast<int>(left_ + length_) + 20; ++x) {
            const QColor c = shot.pixelColor(x, row);
            if (c.blue() - c.red() > 80) {
                sum += static_cast<float>(x) + 0.5f;
                dots += 1;
            }
        }
        ASSERT_GT(dots, 0) << "no thumb on the row";
        const float thumb = sum / dots;
        EXPECT_NEAR(thumb, left_ + value * length_, 1.5) << "track from " << left_ << ", " << length_ << " long";
        for (float x = left_ + 3; x < thumb - 9; x += 4) {
            EXPECT_TRUE(close(colourAt(x), fill)) << "no fill at x " << x << ": " << describe(colourAt(x));
        }
        for (float x = thumb + 9; x < left_ + length_ - 3; x += 4) {
            EXPECT_TRUE(close(colourAt(x), track)) << "not the plain track at x " << x << ": " << describe(colourAt(x));
        }
        for (float x = std::max(left_ + length_, thumb + 9) + 3; x < left_ + length_ + 60; x += 4) {
            EXPECT_TRUE(close(colourAt(x), bar)) << "not the bar at x " << x << ": " << describe(colourAt(x));
        }
    }

private:
    // The groove's colour drawn over a colour.
    QColor over(const QColor& below) const {
        auto mix = [&](int under, int top) {
            return static_cast<int>(std::lround(under * (1 - alpha_) + top * alpha_));
        };
        return QColor(mix(below.red(), groove_.red()), mix(below.green(), groove_.green()),
                      mix(below.blue(), groove_.blue()));
    }
    static bool close(const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
               std::abs(a.blue() - b.blue()) <= 6;
    }
    static std::string describe(const QColor& c) {
        return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
    }

    PelorinHarness& harness_;
    double alpha_ = 0;
    QColor groove_;
    float length_ = 0;
    float left_ = 0;
    float y_ = 0;
};

TEST_F(Workspace, TheOpacitySliderShowsItsValueAtTheEndsTheMiddleAfterADragAndAfterAnUndo) {
    enterMode("notificationBarLayerPosAppear", "notificationStateLayerPos");
    LayerPosBar* bar = main->getLayerPosBar();
    CCMyControlSlider* slider = bar->getAlphaSlider();
    ASSERT_NE(slider, nullptr);
    OpacitySliderPicture picture(harness, bar);
    picture.expectShows(1);  // the layer is opaque
    for (float value : {0.0f, 0.5f, 1.0f}) {
        gl([&] { slider->setValue(value); });
        picture.expectShows(value);
    }

    // the thumb dragged from the right end to the middle and let go there
    harness.drag(picture.at(1), picture.at(0.5f), 10);
    int alpha = -1;
    gl([&] { alpha = ZPD_Layer_GetAlpha(canvas, layer); });
    EXPECT_EQ(alpha, 127);
    picture.expectShows(0.5f);

    // the undo gives the layer its opacity back, and the slider shows it
    gl([&] {
        post("notificationUndo");
        alpha = ZPD_Layer_GetAlpha(canvas, layer);
    });
    EXPECT_EQ(alpha, 255);
    EXPECT_FLOAT_EQ(slider->getValue(), 1);
    picture.expectShows(1);
}

TEST_F(Workspace, TheFrameFollowsUndoAndRedoOfAnAppliedRotationOfAPaintLayer) {
    // the picture in the paint layer under the image layer, beside the image
    gl([&] {
        layer = ZPD_Layer_GetIDWithOrder(canvas, 0);
        const std::vector<unsigned char> rgba = picture();
        ASSERT_EQ(ZPD_Layer_SetActive(canvas, layer), 0);
        ASSERT_EQ(ZPD_LayerPaint_ImportImageData(canvas, layer, rgba.data(), kW, kH, kX + 200, kY), 0);
    });
    const LayerPixels upright = pixels();
    enterMode("notificationBarTransformAppear", "notificationStateTransformLayer");
    ASSERT_TRUE(view->isTransformControllerShown());
    // which handle a press at a canvas point takes: 0 and 4 are the frame's first and opposite corners
    auto handleAt = [&](int x, int y) {
        return view->Transform_WhichControlPointSelected(view->ConvertCanvasToPel2d(CCPoint(x, y)));
    };
    auto framed = [&](const LayerPixels& p) { return handleAt(p.x, p.y) == 0 && handleAt(p.x + p.w, p.y + p.h) == 4; };
    ASSERT_TRUE(framed(upright));

    TransformBar* bar = main->getTransformBar();
    gl([&] { bar->editBoxTextChanged(bar->getAngleEditBox(), "30"); });
    gl([&] { bar->applyTransform(nullptr, CCControlEventTouchUpInside); });
    const LayerPixels turned = pixels();
    ASSERT_FALSE(turned.w == upright.w && turned.h == upright.h);
    EXPECT_TRUE(framed(turned));

    undo();
    EXPECT_TRUE(pixels() == upright);
    EXPECT_TRUE(framed(upright)) << "the frame keeps the rotated outline after the undo";
    gl([&] {
        view->onRedo();
        ZPD_WaitRefreshed2(canvas);
    });
    EXPECT_TRUE(pixels() == turned);
    EXPECT_TRUE(framed(turned));
}

}  // namespace
