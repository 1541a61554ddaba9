// The Bezier path panel: its presets and point rows, the presets applied to the active text layer,
// the sliders' way back to canvas coordinates and the reflection of a broadcast path.
#include "PointBezierPathPanel.h"

#include <cstdio>
#include <string>

#include "CCControlButton.h"
#include "CCDirector.h"
#include "CCMyControlSlider.h"
#include "CIImages.h"
#include "DrawView.h"
#include "NodeFactory.h"
#include "TextPathMapping.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "cocoa/CCCLocale.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "label_nodes/CCLabelTTF.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

constexpr int kControlTouchPriority = -10;
// Seconds after a broadcast or a preset before the sliders write to the layer again.
constexpr float kQuietTime = 0.5f;

// The background behind the presets.
const char* const kBackgroundImage = "text_bPathBG.png";
constexpr float kBackgroundWidth = 226;
constexpr float kBackgroundInset = 2;
// Preset buttons: three columns, five rows.
const char* const kPresetImageFormat = "text_bPathType%d.png";
constexpr int kPresetColumns = 3;
constexpr int kPresetRows = 5;
constexpr float kPresetWidth = 74;
// One point wider than a button, which leaves a one-point gap between columns. The column centres
// lie at 40, 115 and 190.
constexpr float kPresetColumnStep = 75;
constexpr float kPresetFirstColumnX = 40;
// Point rows: a label and a slider each.
constexpr float kLabelX = 245;
constexpr float kSliderX = 387;
const char* const kLabelFont = "Arial-BoldMT";
constexpr float kLabelFontSize = 14;

// The texts of one point row. The format must take exactly one floating-point value, because
// sliderChanged passes the slider's value as a double.
struct Row {
    const char* initial;  // the label until the slider first moves
    const char* format;
};
// The rows run x then y for each point. This order has to match kPointKeys and coordinate(), since
// one row index is used for all three.
const Row kRows[PointBezierPathPanel::kRowCount] = {{"p[0].x: 0", "p[0].x: %0.2f"},   {"p[0].y: 0", "p[0].y: %0.2f"},
                                                    {"p[1].x: 0", "p[1].x: %0.2f"},   {"p[1].y: 0", "p[1].y: %0.2f"},
                                                    {"p[2].x: 800", "p[2].x: %0.2f"}, {"p[2].y: 0", "p[2].y: %0.2f"},
                                                    {"p[3].x: 800", "p[3].x: %0.2f"}, {"p[3].y: 0", "p[3].y: %0.2f"}};
// The dictionary keys of a path, one per row. setPathType reads CCFloat values under them and
// onButton fills its own dictionary with the same keys.
const char* const kPointKeys[PointBezierPathPanel::kRowCount] = {
    "pointBezierPath_0_x", "pointBezierPath_0_y", "pointBezierPath_1_x", "pointBezierPath_1_y",
    "pointBezierPath_2_x", "pointBezierPath_2_y", "pointBezierPath_3_x", "pointBezierPath_3_y"};

// The presets: P1 - P0, P2 - P0, P3 - P0 in canvas units (y down), by tag 1 to 15.
struct Preset {
    float x1, y1, x2, y2, x3, y3;
};
// Only offsets are stored, so a preset keeps the start point of the existing path. As y points
// down, a negative y offset lies above the start: tag 5 bends upwards with both control points at
// -162.
const Preset kPresets[PointBezierPathPanel::kPresetCount] = {{50, 0, 700, 0, 800, 0},
                                                             {-142, 399, 598, 399, 456, 0},
                                                             {-238, 507, 384, 507, 146, 0},
                                                             {383, 259, 417, 259, 800, 0},
                                                             {212, -162, 588, -162, 800, 0},
                                                             {383, -298, 417, -298, 800, 0},
                                                             {312.92f, 236.73f, 341.3f, -241.35f, 684.34f, 19.3f},
                                                             {242.95f, 425.2f, 246.53f, -351.8f, 455.88f, 50.48f},
                                                             {-420.62f, -237.91f, -420.12f, -476.42f, 44.82f, -637.19f},
                                                             {525.26f, 9.96f, 529.91f, -509.3f, 0, -509.3f},
                                                             {515.3f, 0, 516.37f, 548.87f, 0, 548.13f},
                                                             {497.53f, -156.7f, 601.77f, -199.58f, 785.31f, -240.85f},
                                                             {497.53f, 184.7f, 601.77f, 240.19f, 785.31f, 287.72f},
                                                             {-0.69f, -208.88f, -2.68f, -387.13f, 0.3f, -571.92f},
                                                             {-0.69f, 166.18f, -2.68f, 357.02f, -0.06f, 560.5f}};

// The format's coordinate of row k (0 BPx0, 1 BPy0, ... 7 BPy3).
float& coordinate(DRAWING_TEXT_FORMAT& f, int row) {
    // The result is a reference into f, so the same helper serves for reading and writing. The row
    // is not checked here and must be 0 to 7; onButton loops over that range and sliderChanged
    // tests it first.
    float* fields[PointBezierPathPanel::kRowCount] = {&f.BPx0, &f.BPy0, &f.BPx1, &f.BPy1,
                                                      &f.BPx2, &f.BPy2, &f.BPx3, &f.BPy3};
    return *fields[row];
}

// Odd rows hold y: row 3, for example, is p[1].y.
bool isYRow(int row) { return row % 2 != 0; }

}  // namespace

// With no view set, the button and slider handlers return at once. The flag starts true, so
// sliders may write to the layer until a path is first reflected.
PointBezierPathPanel::PointBezierPathPanel() : m_bCanBePostNotification(true), m_pView(nullptr) {
    setClassName("PointBezierPathPanel");
}

PointBezierPathPanel::~PointBezierPathPanel() { removeAllChildren(); }

PointBezierPathPanel* PointBezierPathPanel::create() { return createAutoreleased<PointBezierPathPanel>(); }

void PointBezierPathPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    removeButtonDone();
    // Only the height is passed on, because the horizontal positions of the controls are fixed
    // constants.
    buildControls(size.height);
}

void PointBezierPathPanel::buildControls(float height) {
    const float content = height - getPanelBarHeight();
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();

    if (CCScale9Sprite* background = ciWholeImageNineSlice(kBackgroundImage)) {
        background->setPreferredSize(CCSize(kBackgroundWidth, content));
        background->setAnchorPoint(CCPointZero);
        background->setPosition(CCPoint(kBackgroundInset, kBackgroundInset));
        addChild(background);
    }

    // Five buttons and four one-point gaps fill the content height less 4 points. With a content
    // height of 508 a button is 100 high, the top row is centred at 458 and the bottom row at 54.
    const float presetHeight = (content - 8) / kPresetRows;
    for (int i = 0; i < kPresetCount; ++i) {
        char image[64];
        std::snprintf(image, sizeof(image), kPresetImageFormat, i + 1);
        CCControlButton* button = CCControlButton::create(ciWholeImageNineSlice(image));
        if (button == nullptr) {
            continue;
        }
        button->setAdjustBackgroundImage(false);
        button->setPreferredSize(CCSize(kPresetWidth, presetHeight));
        button->setTouchPriority(kControlTouchPriority);
        // Presets fill the grid row by row from the top left. Index 7, which is tag 8, gives
        // column 1 and row 2.
        const int column = i % kPresetColumns;
        const int row = i / kPresetColumns;
        button->setPosition(CCPoint(kPresetColumnStep * column + kPresetFirstColumnX,
                                    static_cast<int>(content - row * (presetHeight + 1) - presetHeight / 2)));
        // Tags start at 1, which leaves 0 free for onButton to mean that the sender was no node.
        button->setTag(i + 1);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(PointBezierPathPanel::onButton),
                                                    CCControlEventTouchUpInside);
        addChild(button);
    }

    const float rowHeight = content / kRowCount;
    for (int k = 0; k < kRowCount; ++k) {
        // Row 0 is placed at the top although y grows upwards. With a content height of 480 each
        // row is 60 high, so row 0 is centred at 450 and row 7 at 30.
        const float y = rowHeight * (kRowCount - 1 - k) + rowHeight / 2;
        if (CCLabelTTF* label = CCLabelTTF::create(kRows[k].initial, kLabelFont, kLabelFontSize)) {
            label->setColor(ccBLACK);
            label->setAnchorPoint(CCPoint(0, 0.5f));
            label->setPosition(CCPoint(kLabelX, y));
            // Label and slider of a row share the index k in their tags, which is how
            // sliderChanged finds the label that belongs to a slider.
            label->setTag(kTagFirstLabel + k);
            addChild(label);
        }
        CCMyControlSlider* slider = CCMyControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png",
                                                              "property_sliderThumb.png");
        if (slider == nullptr) {
            continue;
        }
        slider->setPosition(CCPoint(kSliderX, y));
        slider->setMinimumValue(0);
        // Sliders work in view coordinates, from 0 to the visible width or height, not in canvas
        // units; sliderChanged converts the value with TextPathMapping.
        slider->setMaximumValue(isYRow(k) ? visible.height : visible.width);
        slider->setTouchPriority(kControlTouchPriority);
        slider->setTag(kTagFirstSlider + k);
        // The target is attached after the range is set, so events raised by setting the range do
        // not reach the panel. The touch-up events are needed as well, because they mark the end
        // of a drag.
        slider->addTargetWithActionForControlEvents(
            this, cccontrol_selector(PointBezierPathPanel::sliderChanged),
            CCControlEventValueChanged | CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
        addChild(slider);
    }
}

void PointBezierPathPanel::setCanBePostNotification() { m_bCanBePostNotification = true; }

void PointBezierPathPanel::setPathType(CCObject* dictionary) {
    auto* dict = dynamic_cast<CCDictionary*>(dictionary);
    if (dict == nullptr) {
        return;
    }
    // Must be cleared before the sliders move. A value change that setValue raises then still
    // refreshes the label in sliderChanged but does not write the path back to the layer.
    m_bCanBePostNotification = false;
    for (int k = 0; k < kRowCount; ++k) {
        auto* value = dynamic_cast<CCFloat*>(dict->objectForKey(kPointKeys[k]));
        auto* slider = dynamic_cast<CCControlSlider*>(getChildByTag(kTagFirstSlider + k));
        // A key that is missing or holds no CCFloat leaves its slider where it is, so a partial
        // dictionary moves only the rows it names.
        if (value != nullptr && slider != nullptr) {
            slider->setValue(value->getValue());
        }
    }
    // The flag is set again by a delayed action rather than at the end of this method, which keeps
    // slider events arriving shortly afterwards from writing as well.
    runAction(CCSequence::createWithTwoActions(
        CCDelayTime::create(kQuietTime),
        CCCallFunc::create(this, callfunc_selector(PointBezierPathPanel::setCanBePostNotification))));
}

void PointBezierPathPanel::onButton(CCObject* sender, CCControlEvent) {
    auto* button = dynamic_cast<CCNode*>(sender);
    const int tag = button != nullptr ? button->getTag() : 0;
    // The tag is used as an array index below, so anything outside 1 to kPresetCount has to be
    // turned away here.
    if (m_pView == nullptr || tag < 1 || tag > kPresetCount) {
        return;
    }
    // only a text layer has a path: another layer's record is no path to show
    CanvasHandle canvas = m_pView->getCanvas();
    if (canvas == nullptr || ZPD_Layer_GetType(canvas, ZPD_Layer_GetActive(canvas)) != 1) {
        return;
    }
    DRAWING_TEXT_FORMAT f = m_pView->getLayerTextDrawingFormat(-1);
    const Preset& preset = kPresets[tag - 1];
    // The start point loses its fraction, cut towards zero, and the other points are built from
    // the result. With P0 at (120.7, 40.2), preset 1 gives P0 (120, 40), P1 (170, 40), P2 (820,
    // 40) and P3 (920, 40).
    f.BPx0 = static_cast<float>(static_cast<int>(f.BPx0));
    f.BPy0 = static_cast<float>(static_cast<int>(f.BPy0));
    f.BPx1 = f.BPx0 + preset.x1;
    f.BPy1 = f.BPy0 + preset.y1;
    f.BPx2 = f.BPx0 + preset.x2;
    f.BPy2 = f.BPy0 + preset.y2;
    f.BPx3 = f.BPx0 + preset.x3;
    f.BPy3 = f.BPy0 + preset.y3;
    // The second argument is true, the value sliderChanged passes when a slider is released: a
    // preset is a finished change, not a step of a drag.
    m_pView->setLayerTextDrawingFormat(&f, true);

    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    m_pView->getPos(&x, &y, &w, &h);
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const TextPathMapping mapping(x, y, w, h, visible.width, visible.height);
    // The layer already has the new path at this point; without a valid mapping only the sliders
    // stay as they were.
    if (!mapping.valid()) {
        return;
    }
    CCDictionary* points = CCDictionary::create();
    for (int k = 0; k < kRowCount; ++k) {
        const float value = coordinate(f, k);
        // The conversion runs from canvas to view here, the opposite of sliderChanged, and yields
        // whole numbers.
        const int shown = isYRow(k) ? mapping.viewY(value) : mapping.viewX(value);
        points->setObject(CCFloat::create(static_cast<float>(shown)), kPointKeys[k]);
    }
    // Going through setPathType also starts the quiet time. Without it the sliders could write
    // their rounded view positions back over the exact preset coordinates.
    setPathType(points);
}

void PointBezierPathPanel::sliderChanged(CCObject* sender, CCControlEvent event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    // A sender that is no slider becomes row -1 and is rejected by the range test below.
    const int row = slider != nullptr ? slider->getTag() - kTagFirstSlider : -1;
    if (m_pView == nullptr || row < 0 || row >= kRowCount) {
        return;
    }
    // The whole format is read afresh for each event and a single coordinate is replaced in it, so
    // the other points and text settings are passed back as they were read.
    DRAWING_TEXT_FORMAT f = m_pView->getLayerTextDrawingFormat(-1);
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    m_pView->getPos(&x, &y, &w, &h);

    const float value = slider->getValue();
    // The label is updated before the mapping and the quiet time are checked, so it also follows
    // sliders moved by setPathType. It shows the view coordinate, not the canvas one.
    if (auto* label = dynamic_cast<CCLabelTTF*>(getChildByTag(kTagFirstLabel + row))) {
        char text[64];
        cc_snprintf(text, sizeof(text), kRows[row].format, static_cast<double>(value));
        label->setString(text);
    }
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const TextPathMapping mapping(x, y, w, h, visible.width, visible.height);
    if (!mapping.valid()) {
        return;
    }
    // This changes only the local copy; the layer sees it when the call at the end is reached.
    coordinate(f, row) = static_cast<float>(isYRow(row) ? mapping.canvasY(value) : mapping.canvasX(value));

    const bool release = (event & (CCControlEventTouchUpInside | CCControlEventTouchUpOutside)) != 0;
    // During the quiet time nothing is written, not even on release. Otherwise only a plain value
    // change or a touch-up goes through.
    if (!m_bCanBePostNotification || (event != CCControlEventValueChanged && !release)) {
        return;
    }
    // Steps of a drag pass false and the release passes true, so the view can tell a passing value
    // from the final one.
    m_pView->setLayerTextDrawingFormat(&f, release);
}
