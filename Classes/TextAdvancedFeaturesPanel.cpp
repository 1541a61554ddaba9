// The advanced text features panel: its rows, the two display modes, the read-modify-write of the
// active text layer's format and the reflection of a broadcast format.
#include "TextAdvancedFeaturesPanel.h"

#include "CCControlButton.h"
#include "CCControlSwitch.h"
#include "CCMyControlSlider.h"
#include "CIImages.h"
#include "DrawView.h"
#include "NodeFactory.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCCLocale.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCSprite.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

// Lets the user edit the less common fields of the active text layer's format and shows the values
// of a format sent to it. The controls are built when the panel gets its size; each action updates
// its own label or highlight and then goes through writeFormat, which reads the format from the
// view, changes one field and writes it back. setAdvancedDrawingFormat runs the other way, from a
// dictionary to the controls. The two directions share m_bCanBePostNotification: while it is false
// the controls still change, but nothing reaches the layer.
constexpr int kControlTouchPriority = -10;
constexpr float kQuietTime = 0.5f;
const char* const kLabelFont = "Arial-BoldMT";
constexpr float kLabelFontSize = 12;
// TxtMode of the two layout modes.
constexpr int kLineMode = 0;
constexpr int kWrapMode = 1;

// The controls shown in one mode only.
const int kLineModeTags[] = {
    TextAdvancedFeaturesPanel::kTagEdgeLabel,      TextAdvancedFeaturesPanel::kTagEdgeSwitch,
    TextAdvancedFeaturesPanel::kTagFilledLabel,    TextAdvancedFeaturesPanel::kTagFilledSwitch,
    TextAdvancedFeaturesPanel::kTagEdgeScaleLabel, TextAdvancedFeaturesPanel::kTagEdgeScaleSlider,
    TextAdvancedFeaturesPanel::kTagEdgeLineLabel,  TextAdvancedFeaturesPanel::kTagEdgeLineSlider};
// A control that belongs to one mode must be listed in that mode's table, or showMode leaves it
// visible in both. The two sets take up the same area of the panel.
const int kWrapModeTags[] = {
    TextAdvancedFeaturesPanel::kTagLineWidthLabel, TextAdvancedFeaturesPanel::kTagLineWidthSlider,
    TextAdvancedFeaturesPanel::kTagLineSpacingLabel, TextAdvancedFeaturesPanel::kTagLineSpacingSlider};

// One slider with its label. Both tags are needed later: the actions find the label by its tag,
// and setAdvancedDrawingFormat finds the slider.
struct SliderRow {
    int sliderTag;
    int labelTag;
    const char* initial;  // the label until the slider first moves
    float minimum;
    float maximum;
    float value;
    SEL_CCControlHandler action;
};

// A sender that is null or not a switch counts as off.
bool isOn(CCObject* sender) {
    auto* control = dynamic_cast<CCControlSwitch*>(sender);
    return control != nullptr && control->isOn();
}

// Takes a float or an integer object, so a whole-number field such as the line width can arrive as
// either. A missing key or another type leaves the slider where it was.
void setSlider(CCNode* node, CCObject* value) {
    auto* slider = dynamic_cast<CCControlSlider*>(node);
    if (slider == nullptr) {
        return;
    }
    if (auto* f = dynamic_cast<CCFloat*>(value)) {
        slider->setValue(f->getValue());
    } else if (auto* i = dynamic_cast<CCInteger*>(value)) {
        slider->setValue(static_cast<float>(i->getValue()));
    }
}

// Leaves the switch alone when the value is missing or is not a CCBool, so an incomplete
// dictionary does not turn it off.
void setSwitch(CCNode* node, CCObject* value) {
    auto* control = dynamic_cast<CCControlSwitch*>(node);
    auto* on = dynamic_cast<CCBool*>(value);
    if (control != nullptr && on != nullptr) {
        control->setOn(on->getValue());
    }
}

}  // namespace

// Writing is allowed from the start, but until SetView gives the panel a view, writeFormat returns
// without doing anything. The view is only pointed to; the panel does not delete it.
TextAdvancedFeaturesPanel::TextAdvancedFeaturesPanel() : m_bCanBePostNotification(true), m_pView(nullptr) {
    setClassName("TextAdvancedFeaturesPanel");
}

TextAdvancedFeaturesPanel::~TextAdvancedFeaturesPanel() { removeAllChildren(); }

TextAdvancedFeaturesPanel* TextAdvancedFeaturesPanel::create() {
    return createAutoreleased<TextAdvancedFeaturesPanel>();
}

// The base class takes the size first, then the controls are laid out from the height. Before this
// call there are no controls, so the lookups by tag find nothing.
void TextAdvancedFeaturesPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    removeButtonDone();
    buildControls(size.height);
}

// The space below the panel's bar is split into four rows of height r, counted from the bottom.
// With a height of 200 and a bar of 40, r is 40: the mode buttons sit at y = 136, the switches at
// 100, the line mode's sliders at 60 and 20, and the wrap mode's sliders at 80 and 44.
void TextAdvancedFeaturesPanel::buildControls(float height) {
    const float r = (height - getPanelBarHeight()) / 4;

    // A negative tag leaves the label untagged, for captions that no method looks up again. With
    // left set, the position is the middle of the label's left edge, so a longer text grows to the
    // right only.
    auto addLabel = [this](const char* text, const CCPoint& position, int tag, bool left) {
        CCLabelTTF* label = CCLabelTTF::create(text, kLabelFont, kLabelFontSize);
        if (label == nullptr) {
            return;
        }
        label->setColor(ccBLACK);
        if (left) {
            label->setAnchorPoint(CCPoint(0, 0.5f));
        }
        label->setPosition(position);
        if (tag >= 0) {
            label->setTag(tag);
        }
        addChild(label);
    };

    if (CCSprite* divider = CCSprite::create("text_hspacing.png")) {
        divider->setAnchorPoint(CCPointZero);
        divider->setPosition(CCPoint(0, 3 * r - 2));
        addChild(divider);
    }

    const float modeY = 3.5f * r - 4;
    addLabel("Line", CCPoint(50, modeY), -1, false);
    addLabel("Wrap", CCPoint(140, modeY), -1, false);
    const int modeTags[] = {kTagLineMode, kTagWrapMode};
    const float modeXs[] = {90, 185};
    for (int i = 0; i < 2; ++i) {
        CCControlButton* button = CCControlButton::create(ciWholeImageNineSlice("text_combox.png"));
        if (button == nullptr) {
            continue;
        }
        button->setAdjustBackgroundImage(false);
        if (CCScale9Sprite* pressed = ciWholeImageNineSlice("text_combox1.png")) {
            button->setBackgroundSpriteForState(pressed, CCControlStateHighlighted);
        }
        button->setTouchPriority(kControlTouchPriority);
        button->setPosition(CCPoint(modeXs[i], modeY));
        button->setTag(modeTags[i]);
        // The Line button starts highlighted, which matches the showMode(false) at the end of this
        // method.
        button->setHighlighted(modeTags[i] == kTagLineMode);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(TextAdvancedFeaturesPanel::setTextMode),
                                                    CCControlEventTouchUpInside);
        addChild(button);
    }

    addLabel("Edge", CCPoint(35, 2.5f * r), kTagEdgeLabel, false);
    addLabel("Filled", CCPoint(148, 2.5f * r), kTagFilledLabel, false);
    const int switchTags[] = {kTagEdgeSwitch, kTagFilledSwitch};
    const float switchXs[] = {80, 198};
    const SEL_CCControlHandler switchActions[] = {cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeEnable),
                                                  cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeFilled)};
    for (int i = 0; i < 2; ++i) {
        CCSprite* mask = CCSprite::create("text_switch_mask.png");
        CCSprite* on = CCSprite::create("text_switch_left.png");
        CCSprite* off = CCSprite::create("text_switch_right.png");
        CCSprite* thumb = CCSprite::create("text_switch_thumb.png");
        // A switch needs all four images; when one fails to load, the switch is left out and the
        // rest of the panel is still built. Later lookups of its tag give null, which setSwitch
        // accepts.
        CCControlSwitch* control = mask && on && off && thumb ? CCControlSwitch::create(mask, on, off, thumb) : nullptr;
        if (control == nullptr) {
            continue;
        }
        // The state is set before the action is attached, so building the panel does not run
        // setTextEdgeEnable or setTextEdgeFilled.
        control->setOn(false);
        control->setEnabled(true);
        control->setTouchPriority(kControlTouchPriority);
        control->setPosition(CCPoint(switchXs[i], 2.5f * r));
        control->setTag(switchTags[i]);
        control->addTargetWithActionForControlEvents(this, switchActions[i], CCControlEventValueChanged);
        addChild(control);
    }

    const SliderRow rows[] = {{kTagEdgeScaleSlider, kTagEdgeScaleLabel, "Edge Scale: 1.0", 0, 10, 1,
                               cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeScale)},
                              {kTagEdgeLineSlider, kTagEdgeLineLabel, "Edge Line: 2.0", 0, 3, 2,
                               cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeLineWidth)},
                              {kTagLineWidthSlider, kTagLineWidthLabel, "lIWidth: 80", 0, 1000, 400,
                               cccontrol_selector(TextAdvancedFeaturesPanel::setTextWrapStyle)},
                              {kTagLineSpacingSlider, kTagLineSpacingLabel, "LISpacing: 1", 0, 2, 1,
                               cccontrol_selector(TextAdvancedFeaturesPanel::setTextWrapStyle)}};
    // In the order of rows: the edge scale and edge line for the line mode, then the line width
    // and line spacing for the wrap mode.
    const float rowYs[] = {1.5f * r, 0.5f * r, 2 * r, r + 4};
    for (int i = 0; i < 4; ++i) {
        const SliderRow& row = rows[i];
        addLabel(row.initial, CCPoint(20, rowYs[i]), row.labelTag, true);
        CCMyControlSlider* slider = CCMyControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png",
                                                              "property_sliderThumb.png");
        if (slider == nullptr) {
            continue;
        }
        slider->setPosition(CCPoint(175, rowYs[i]));
        // The range is set before the value, so that 400 is placed within 0 to 1000 and not within
        // the range the slider was created with. The action is attached last, so these calls write
        // nothing and the initial label stays.
        slider->setMinimumValue(row.minimum);
        slider->setMaximumValue(row.maximum);
        slider->setValue(row.value);
        slider->setTouchPriority(kControlTouchPriority);
        slider->setTag(row.sliderTag);
        slider->addTargetWithActionForControlEvents(
            this, row.action, CCControlEventValueChanged | CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
        addChild(slider);
    }
    showMode(false);
}

// The mode buttons and their captions are in neither table and stay visible. A control that could
// not be created is skipped.
void TextAdvancedFeaturesPanel::showMode(bool wrap) {
    for (int tag : kLineModeTags) {
        if (CCNode* node = getChildByTag(tag)) node->setVisible(!wrap);
    }
    for (int tag : kWrapModeTags) {
        if (CCNode* node = getChildByTag(tag)) node->setVisible(wrap);
    }
}

void TextAdvancedFeaturesPanel::setCanBePostNotification(float) { m_bCanBePostNotification = true; }

void TextAdvancedFeaturesPanel::setLabel(int tag, const char* text) {
    if (auto* label = dynamic_cast<CCLabelTTF*>(getChildByTag(tag))) {
        label->setString(text);
    }
}

// ---- writing to the layer --------------------------------------------------------------------------

template <typename Change>
void TextAdvancedFeaturesPanel::writeFormat(Change change, bool commit) {
    // The whole format is read afresh for each change, so fields set elsewhere, for example by the
    // text bar, are written back as they are now. The -1 stands for the active layer.
    if (m_pView == nullptr || !m_bCanBePostNotification) {
        return;
    }
    DRAWING_TEXT_FORMAT format = m_pView->getLayerTextDrawingFormat(-1);
    change(format);
    m_pView->setLayerTextDrawingFormat(&format, commit);
}

template <typename Change>
void TextAdvancedFeaturesPanel::writeSliderFormat(CCControlEvent event, Change change) {
    // Dragging sends ValueChanged, which writes with commit false; letting go inside or outside
    // the slider writes with commit true. A drag therefore gives many previews and one commit at
    // its end.
    const bool release = (event & (CCControlEventTouchUpInside | CCControlEventTouchUpOutside)) != 0;
    if (event == CCControlEventValueChanged || release) {
        writeFormat(change, release);
    }
}

void TextAdvancedFeaturesPanel::setTextMode(CCObject* sender, CCControlEvent) {
    auto* pressed = dynamic_cast<CCNode*>(sender);
    if (pressed == nullptr) {
        return;
    }
    // Any tag other than kTagLineMode means wrap. Both buttons are set on each press, so pressing
    // the one already lit keeps it lit and the two never show the same state.
    const bool wrap = pressed->getTag() != kTagLineMode;
    if (auto* line = dynamic_cast<CCControlButton*>(getChildByTag(kTagLineMode))) line->setHighlighted(!wrap);
    if (auto* wrapButton = dynamic_cast<CCControlButton*>(getChildByTag(kTagWrapMode)))
        wrapButton->setHighlighted(wrap);
    // The visible controls change before the write and do not depend on it, so reflecting a format
    // switches the mode while posting is off.
    showMode(wrap);
    const int mode = wrap ? kWrapMode : kLineMode;
    writeFormat([mode](DRAWING_TEXT_FORMAT& f) { f.TxtMode = mode; }, true);
}

void TextAdvancedFeaturesPanel::setTextEdgeEnable(CCObject* sender, CCControlEvent) {
    const int on = isOn(sender) ? 1 : 0;
    writeFormat([on](DRAWING_TEXT_FORMAT& f) { f.bEdge = on; }, true);
}

void TextAdvancedFeaturesPanel::setTextEdgeFilled(CCObject* sender, CCControlEvent) {
    const int on = isOn(sender) ? 1 : 0;
    writeFormat([on](DRAWING_TEXT_FORMAT& f) { f.bEFilled = on; }, true);
}

// The label is updated on each event, even one that writes nothing, so it follows the slider while
// a format is being reflected. A value of 2.5 shows as "EdgeScale: 2.50".
void TextAdvancedFeaturesPanel::setTextEdgeScale(CCObject* sender, CCControlEvent event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (slider == nullptr) {
        return;
    }
    const float value = slider->getValue();
    char text[64];
    cc_snprintf(text, sizeof(text), "EdgeScale: %0.2f", static_cast<double>(value));
    setLabel(kTagEdgeScaleLabel, text);
    writeSliderFormat(event, [value](DRAWING_TEXT_FORMAT& f) { f.EScale = value; });
}

void TextAdvancedFeaturesPanel::setTextEdgeLineWidth(CCObject* sender, CCControlEvent event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (slider == nullptr) {
        return;
    }
    const float value = slider->getValue();
    char text[64];
    cc_snprintf(text, sizeof(text), "EdgeWidth: %0.2f", static_cast<double>(value));
    setLabel(kTagEdgeLineLabel, text);
    writeSliderFormat(event, [value](DRAWING_TEXT_FORMAT& f) { f.EWidth = value; });
}

// Serves both wrap sliders and tells them apart by tag; another tag writes nothing. The width is
// cut to a whole number before it is used, so 399.8 gives 399 in both the label and the format.
void TextAdvancedFeaturesPanel::setTextWrapStyle(CCObject* sender, CCControlEvent event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (slider == nullptr) {
        return;
    }
    const float value = slider->getValue();
    char text[64];
    if (slider->getTag() == kTagLineWidthSlider) {
        const int width = static_cast<int>(value);
        cc_snprintf(text, sizeof(text), "LIWidth: %d", width);
        setLabel(kTagLineWidthLabel, text);
        writeSliderFormat(event, [width](DRAWING_TEXT_FORMAT& f) { f.LineW = width; });
    } else if (slider->getTag() == kTagLineSpacingSlider) {
        cc_snprintf(text, sizeof(text), "LISpacing: %0.2f", static_cast<double>(value));
        setLabel(kTagLineSpacingLabel, text);
        writeSliderFormat(event, [value](DRAWING_TEXT_FORMAT& f) { f.LineS = value; });
    }
}

// ---- reflecting a layer ----------------------------------------------------------------------------

void TextAdvancedFeaturesPanel::setAdvancedDrawingFormat(CCObject* dictionary) {
    auto* dict = dynamic_cast<CCDictionary*>(dictionary);
    if (dict == nullptr) {
        return;
    }
    // Must be cleared before the first control is touched: setting a control can run the same
    // action as a user's move, and that action would write the half-reflected values back to the
    // layer.
    m_bCanBePostNotification = false;
    setSlider(getChildByTag(kTagEdgeScaleSlider), dict->objectForKey("edgeScale"));
    setSlider(getChildByTag(kTagEdgeLineSlider), dict->objectForKey("edgeLineWidth"));
    setSwitch(getChildByTag(kTagEdgeSwitch), dict->objectForKey("edgeEnabled"));
    setSwitch(getChildByTag(kTagFilledSwitch), dict->objectForKey("edgeFilled"));
    setSlider(getChildByTag(kTagLineSpacingSlider), dict->objectForKey("lineSpacing"));
    setSlider(getChildByTag(kTagLineWidthSlider), dict->objectForKey("lineWidth"));
    if (auto* mode = dynamic_cast<CCInteger*>(dict->objectForKey("textMode"))) {
        // Passes the mode's button as if it had been pressed. Mode 0 picks Line and any other
        // number picks Wrap; if the button is missing, setTextMode gets null and returns.
        setTextMode(getChildByTag(mode->getValue() == kLineMode ? kTagLineMode : kTagWrapMode),
                    CCControlEventTouchUpInside);
    }
    // A repeat count of 0 makes this a single call, 0.5 s from now. Until then actions change the
    // labels and highlights only.
    schedule(schedule_selector(TextAdvancedFeaturesPanel::setCanBePostNotification), kQuietTime, 0, kQuietTime);
}
