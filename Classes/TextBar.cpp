// The text bar: its controls, the read-modify-write of the active text layer's format, the
// reflection of a broadcast format and the edit box's delegate.
#include "TextBar.h"

#include "BarControls.h"
#include "CCControlButton.h"
#include "CCMyControlSlider.h"
#include "CIImages.h"
#include "DrawView.h"
#include "NodeFactory.h"
#include "PlatformHelpers.h"
#include "cocoa/CCCLocale.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

// Touch priority of the bar's buttons, edit box and slider.
constexpr int kControlTouchPriority = -10;
// Captions.
const char* const kCaptionFont = "Arial-BoldMT";
constexpr float kCaptionSize = 12;
// The edit box: width, height as a share of the bar's height, font size.
constexpr float kEditBoxWidth = 230;
// A bar 50 high gets an edit box 30 high.
constexpr float kEditBoxHeightShare = 3.0f / 5.0f;
constexpr int kEditBoxFontSize = 13;
// The spacing slider's range and first value, and its label.
constexpr float kSpacingMinimum = -0.5f;
constexpr float kSpacingMaximum = 2.0f;
constexpr float kSpacingDefault = 1.0f;
// Two decimals, so the label reads "Spacing:1.00" once the slider has moved.
const char* const kSpacingFormat = "Spacing:%0.2f";
// Seconds after a broadcast format before the bar writes to the layer again.
constexpr float kQuietTime = 0.5f;

// x offsets of the controls from the bar's first separator.
constexpr float kEditBoxX = 11;
// These offsets are added to the first separator's x by the at helper in buildControls, so the
// whole row moves with the separator.
constexpr float kFontButtonX = 294;
constexpr float kAlignLeftX = 366;
constexpr float kAlignCenterX = 399;
constexpr float kAlignRightX = 432;
constexpr float kFontColorX = 490;
constexpr float kEdgeColorX = 530;
constexpr float kEdgeButtonX = 595;
constexpr float kPathButtonX = 632;
constexpr float kReliefLabelX = 680;
constexpr float kStyleButtonX = 750;
// The spacing's column: its label in the bar's upper row over its slider, whose track is shorter
// than the other bars' so that the bar keeps to the width of a small screen.
constexpr float kSpacingColumnX = 790;
constexpr float kSpacingTrackStretch = 0.8f;
// the separators between the groups
const float kSeparatorXs[] = {254, 335, 462, 559, 665};

CCControlButton* buttonOf(CCObject* sender) { return dynamic_cast<CCControlButton*>(sender); }

void post(const char* name) { CCNotificationCenter::sharedNotificationCenter()->postNotification(name); }

// Returns false for a null dictionary, a missing key or a value that is not a CCInteger, and then
// leaves *value as it was. Callers must test the result before they use the number.
bool readInteger(CCDictionary* dict, const char* key, int* value) {
    auto* number = dict != nullptr ? dynamic_cast<CCInteger*>(dict->objectForKey(key)) : nullptr;
    if (number == nullptr) {
        return false;
    }
    *value = number->getValue();
    return true;
}

// A colour of the colour dialog: "red", "green", "blue", "alpha"; false when one is missing.
struct DialogColour {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;

    // Stops at the first missing part, so the earlier fields may already be filled after a false;
    // the callers drop the whole colour then. An object that is not a dictionary also gives false.
    bool read(CCObject* object) {
        auto* dict = dynamic_cast<CCDictionary*>(object);
        return readInteger(dict, "red", &r) && readInteger(dict, "green", &g) && readInteger(dict, "blue", &b) &&
               readInteger(dict, "alpha", &a);
    }
    // alpha << 24 | blue << 16 | green << 8 | red
    uint32_t packed() const {
        // Each part is cut to its low 8 bits, so a number out of range cannot spill into its
        // neighbour: 256 becomes 0. Red 255, green 128, blue 0 and alpha 255 pack to 0xFF0080FF.
        return (static_cast<uint32_t>(a) & 0xFFu) << 24 | (static_cast<uint32_t>(b) & 0xFFu) << 16 |
               (static_cast<uint32_t>(g) & 0xFFu) << 8 | (static_cast<uint32_t>(r) & 0xFFu);
    }
};

}  // namespace

TextBar::TextBar() : m_pView(nullptr), m_bCanBePostNotification(true) {}

// The children are removed here, while the bar is still whole, because the edit box holds the bar
// as its delegate and the controls hold it as their target.
TextBar::~TextBar() {
    m_pFontPanel.reset();
    m_pColorPanel.reset();
    removeAllChildren();
}

TextBar* TextBar::create() { return createAutoreleased<TextBar>(); }

// The base class goes first, since buildControls places the controls relative to the bar's first
// separator.
void TextBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    buildControls(size.height);
}

void TextBar::buildControls(float height) {
    const float separator = getFirstSeparatorPositionX();
    const float y = height / 2 + 1;
    // The x is cut to a whole number: a separator at 60.5 and an offset of 294 give 354. The y is
    // one unit above the bar's middle for the whole row.
    auto at = [separator, y](float offset) { return CCPoint(static_cast<int>(separator + offset), y); };

    auto addSprite = [this](const char* image, const CCPoint& position) {
        if (CCSprite* sprite = CCSprite::create(image)) {
            sprite->setPosition(position);
            addChild(sprite);
        }
    };
    // Returns null when the button cannot be created, so callers that go on to set it up must
    // check. A negative tag leaves the button untagged, for buttons that no method looks up.
    auto addButton = [this](const char* image, const CCPoint& position, int tag, SEL_CCControlHandler action,
                            int z = 0) -> CCControlButton* {
        CCControlButton* button = CCControlButton::create(ciWholeImageNineSlice(image));
        if (button == nullptr) {
            return nullptr;
        }
        button->setAdjustBackgroundImage(false);
        button->setTouchPriority(kControlTouchPriority);
        button->setPosition(position);
        if (tag >= 0) {
            button->setTag(tag);
        }
        button->addTargetWithActionForControlEvents(this, action, CCControlEventTouchUpInside);
        addChild(button, z);
        return button;
    };
    auto addCaption = [this](const char* text, const CCPoint& position, int tag) {
        CCLabelTTF* label = CCLabelTTF::create(text, kCaptionFont, kCaptionSize);
        if (label == nullptr) {
            return;
        }
        label->setColor(ccBLACK);
        label->setAnchorPoint(CCPoint(0, 0.5f));
        label->setPosition(position);
        if (tag >= 0) {
            label->setTag(tag);
        }
        addChild(label);
    };

    addSprite("tool_text.png", CCPoint(separator / 2, y));

    CCEditBox* editBox = CCEditBox::create(CCSize(kEditBoxWidth, height * kEditBoxHeightShare),
                                           ciWholeImageNineSlice("text_editbox.png"));
    if (editBox != nullptr) {
        // Only the horizontal anchor changes, so kEditBoxX is the box's left edge while its
        // vertical placing stays as created.
        editBox->setAnchorPoint(CCPoint(0, editBox->getAnchorPoint().y));
        editBox->setPosition(at(kEditBoxX));
        editBox->setFontSize(kEditBoxFontSize);
        editBox->setFontColor(ccBLACK);
        editBox->setInputMode(kEditBoxInputModeAny);
        editBox->setReturnType(kKeyboardReturnTypeDefault);
        // From here on the box reports typing and loss of focus to the editBox methods at the end
        // of the file.
        editBox->setDelegate(this);
        editBox->setTouchPriority(kControlTouchPriority);
        editBox->setTag(kTagEditBox);
        addChild(editBox);
    }

    addSprite("text_spacing.png", at(kSeparatorXs[0]));
    addButton("text_font.png", at(kFontButtonX), -1, cccontrol_selector(TextBar::openFontPanel), 1);
    addSprite("text_spacing.png", at(kSeparatorXs[1]));

    struct Alignment {
        int tag;
        float x;
        const char* image;
        const char* highlighted;
    };
    // The three buttons act as one choice: setTextAlignment lights one and puts out the others.
    // Left starts lit.
    const Alignment alignments[] = {{kTagAlignLeft, kAlignLeftX, "text_left.png", "text_left1.png"},
                                    {kTagAlignCenter, kAlignCenterX, "text_center.png", "text_center1.png"},
                                    {kTagAlignRight, kAlignRightX, "text_right.png", "text_right1.png"}};
    for (const Alignment& a : alignments) {
        CCControlButton* button = addButton(a.image, at(a.x), a.tag, cccontrol_selector(TextBar::setTextAlignment));
        if (button == nullptr) {
            continue;
        }
        if (CCScale9Sprite* pressed = ciWholeImageNineSlice(a.highlighted)) {
            button->setBackgroundSpriteForState(pressed, CCControlStateHighlighted);
        }
        // selected: a press does not zoom the button; the highlighted one marks the alignment
        button->setSelected(true);
        button->setHighlighted(a.tag == kTagAlignLeft);
    }
    addSprite("text_spacing.png", at(kSeparatorXs[2]));

    addButton("text_fontColor.png", at(kFontColorX), kTagFontColor, cccontrol_selector(TextBar::openColorPanel));
    // A plain sprite behind the edge colour button, which is added later at the same place.
    // tintColorButton recolours only the button's own background, so this sprite keeps its look.
    addSprite("text_fontColor.png", at(kEdgeColorX));
    addButton("text_edgeColor.png", at(kEdgeColorX), kTagEdgeColor, cccontrol_selector(TextBar::openColorPanel));
    addSprite("text_spacing.png", at(kSeparatorXs[3]));
    addButton("text_edge.png", at(kEdgeButtonX), -1, cccontrol_selector(TextBar::openAdvancedFeaturesPanel));
    addButton("text_bPath.png", at(kPathButtonX), -1, cccontrol_selector(TextBar::setTextPointBezirPath));
    addSprite("text_spacing.png", at(kSeparatorXs[4]));

    addCaption("Relief effect", at(kReliefLabelX), -1);
    // Both style buttons sit at the same place and only one is visible at a time, so the visible
    // one shows the current style. Plain is shown first.
    const int styles[] = {kTagPlainStyle, kTagReliefStyle};
    const char* styleImages[] = {"text_relief1.png", "text_relief2.png"};
    for (int i = 0; i < 2; ++i) {
        CCControlButton* button =
            addButton(styleImages[i], at(kStyleButtonX), styles[i], cccontrol_selector(TextBar::setTextStyle));
        if (button == nullptr) {
            continue;
        }
        button->setAnchorPoint(CCPoint(0, 0.5f));
        button->setSelected(true);
        button->setVisible(styles[i] == kTagPlainStyle);
    }
    // The label's left edge and the slider's left edge share this x. The slider is placed by its
    // centre, so half its width is added below: 850 and a width of 100 give 900.
    const float spacingX = static_cast<int>(separator + kSpacingColumnX);
    addCaption("Spacing:1.0", CCPoint(spacingX, BarControls::upperRowY(height)), kTagSpacingLabel);

    CCMyControlSlider* slider = BarControls::slider<CCMyControlSlider>(kSpacingTrackStretch);
    if (slider != nullptr) {
        slider->setPosition(CCPoint(spacingX + slider->getContentSize().width / 2, BarControls::lowerRowY(height)));
        // The range comes before the value and the action comes last, so building the bar sets the
        // start value without running setTextSpacing.
        slider->setMinimumValue(kSpacingMinimum);
        slider->setMaximumValue(kSpacingMaximum);
        slider->setValue(kSpacingDefault);
        slider->setTouchPriority(kControlTouchPriority);
        slider->setTag(kTagSpacingSlider);
        slider->addTargetWithActionForControlEvents(
            this, cccontrol_selector(TextBar::setTextSpacing),
            CCControlEventValueChanged | CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
        addChild(slider);
    }
}

// ---- showing ---------------------------------------------------------------------------------------

void TextBar::setTextBarVisible(bool visible) {
    setVisible(visible);
    if (CCNode* editBox = getChildByTag(kTagEditBox)) {
        editBox->setVisible(visible);
        // the desktop field follows the box
        editBox->setPosition(editBox->getPosition());
    }
}

void TextBar::closeColorAndFontPanel() {
    // Closes the panels but keeps the objects; they are replaced at the next opening or freed with
    // the bar. Either pointer is null until its panel has first been opened.
    if (m_pFontPanel != nullptr) {
        m_pFontPanel->closeFontPanelMac();
    }
    if (m_pColorPanel != nullptr) {
        m_pColorPanel->closeColorPanelMac();
    }
}

// Called by the timer that setDrawingFormat starts; the elapsed time is not used.
void TextBar::setCanBePostNotification(float) { m_bCanBePostNotification = true; }

// ---- writing to the layer --------------------------------------------------------------------------

template <typename Change>
void TextBar::writeFormat(Change change, bool commit, bool force) {
    // force overrides the quiet time but not a missing view. The two colour setters use it, and
    // the other actions are dropped while the flag is off.
    if (m_pView == nullptr || (!m_bCanBePostNotification && !force)) {
        return;
    }
    // Reads the active layer's format just before changing it, so the write carries the current
    // values of all the other fields and not a copy the bar kept.
    DRAWING_TEXT_FORMAT format = m_pView->getLayerTextDrawingFormat(-1);
    change(format);
    m_pView->setLayerTextDrawingFormat(&format, commit);
}

void TextBar::setTextAlignment(CCObject* sender, CCControlEvent) {
    CCControlButton* pressed = buttonOf(sender);
    if (pressed == nullptr) {
        return;
    }
    const int tag = pressed->getTag();
    // Left is 0, centre is 1 and any other tag counts as right, 2. The same number is the index
    // into tags below, so the order of that array must match.
    const int align = tag == kTagAlignLeft ? 0 : tag == kTagAlignCenter ? 1 : 2;
    const int tags[] = {kTagAlignLeft, kTagAlignCenter, kTagAlignRight};
    for (int i = 0; i < 3; ++i) {
        if (CCControlButton* button = buttonOf(getChildByTag(tags[i]))) {
            button->setHighlighted(i == align);
        }
    }
    // When setDrawingFormat makes the call, the flag is off, so only the highlights change and
    // nothing is written.
    writeFormat([align](DRAWING_TEXT_FORMAT& f) { f.Align = align; }, true);
}

void TextBar::setTextStyle(CCObject* sender, CCControlEvent) {
    CCControlButton* pressed = buttonOf(sender);
    if (pressed == nullptr) {
        return;
    }
    // Pressing the visible button moves to the other style: the plain button turns relief on, and
    // the relief button goes back to style 0. The pressed button is hidden and its partner takes
    // its place.
    const bool toRelief = pressed->getTag() == kTagPlainStyle;
    pressed->setVisible(false);
    if (CCNode* other = getChildByTag(toRelief ? kTagReliefStyle : kTagPlainStyle)) {
        other->setVisible(true);
    }
    const int style = toRelief ? kReliefStyle : 0;
    writeFormat([style](DRAWING_TEXT_FORMAT& f) { f.TextStyleIndex = style; }, true);
}

void TextBar::setTextSpacing(CCObject* sender, CCControlEvent event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (slider == nullptr) {
        return;
    }
    const float spacing = slider->getValue();
    // The label follows the value on each event, including those that write nothing.
    if (auto* label = dynamic_cast<CCLabelTTF*>(getChildByTag(kTagSpacingLabel))) {
        char text[64];
        cc_snprintf(text, sizeof(text), kSpacingFormat, static_cast<double>(spacing));
        label->setString(text);
    }
    // A drag writes previews with commit false, and letting go inside or outside the slider
    // commits the final value.
    const bool release = (event & (CCControlEventTouchUpInside | CCControlEventTouchUpOutside)) != 0;
    if (event != CCControlEventValueChanged && !release) {
        return;
    }
    writeFormat([spacing](DRAWING_TEXT_FORMAT& f) { f.Spacing = spacing; }, release);
}

// Takes the colour dialog's dictionary. If one of the four parts is missing, neither the button
// nor the layer changes. The write is forced, so a colour picked within the quiet time after a
// broadcast is still stored.
void TextBar::setFontColor(CCObject* dictionary) {
    DialogColour colour;
    if (!colour.read(dictionary)) {
        return;
    }
    tintColorButton(kTagFontColor, colour.r, colour.g, colour.b);
    const uint32_t packed = colour.packed();
    writeFormat([packed](DRAWING_TEXT_FORMAT& f) { f.FontColor = packed; }, true, true);
}

// Works as setFontColor does, but tints the edge button and writes the EdgeColor field.
void TextBar::setEdgeColor(CCObject* dictionary) {
    DialogColour colour;
    if (!colour.read(dictionary)) {
        return;
    }
    tintColorButton(kTagEdgeColor, colour.r, colour.g, colour.b);
    const uint32_t packed = colour.packed();
    writeFormat([packed](DRAWING_TEXT_FORMAT& f) { f.EdgeColor = packed; }, true, true);
}

// Shows the colour on the button only and writes nothing, so setDrawingFormat can use it too.
// Alpha is not shown. A missing button or background is ignored.
void TextBar::tintColorButton(int tag, int r, int g, int b) {
    CCControlButton* button = buttonOf(getChildByTag(tag));
    CCScale9Sprite* background =
        button != nullptr ? button->getBackgroundSpriteForState(CCControlStateNormal) : nullptr;
    if (background != nullptr) {
        background->setColor(
            ccc3(static_cast<GLubyte>(r & 0xFF), static_cast<GLubyte>(g & 0xFF), static_cast<GLubyte>(b & 0xFF)));
    }
}

// ---- reflecting a layer ----------------------------------------------------------------------------

void TextBar::setDrawingFormat(CCObject* dictionary) {
    auto* dict = dynamic_cast<CCDictionary*>(dictionary);
    if (dict == nullptr) {
        return;
    }
    // Cleared before any control changes, so that the actions run below do not write the layer's
    // own values back to it. Keys that are missing leave their controls as they are.
    m_bCanBePostNotification = false;

    int align = 0;
    // an alignment the bar has no button for (a document may hold any number) is not shown
    if (readInteger(dict, "aglinment", &align) && align >= 0 && align <= 2) {
        // Relies on the three alignment tags being consecutive in the order left, centre, right:
        // alignment 2 finds the right button at kTagAlignLeft + 2.
        setTextAlignment(getChildByTag(kTagAlignLeft + align), CCControlEventTouchUpInside);
    }
    int r = 0;
    int g = 0;
    int b = 0;
    // r, g and b are reused for the edge colour. That is sound because a tint happens only when
    // all three reads succeed, so no value is left over from the other colour.
    if (readInteger(dict, "fontRed", &r) && readInteger(dict, "fontGreen", &g) && readInteger(dict, "fontBlue", &b)) {
        tintColorButton(kTagFontColor, r, g, b);
    }
    if (readInteger(dict, "edgeRed", &r) && readInteger(dict, "edgeGreen", &g) && readInteger(dict, "edgeBlue", &b)) {
        tintColorButton(kTagEdgeColor, r, g, b);
    }
    // Only a CCFloat is accepted here; a spacing sent as another type leaves the slider where it
    // is.
    auto* spacing = dynamic_cast<CCFloat*>(dict->objectForKey("spacing"));
    auto* slider = dynamic_cast<CCControlSlider*>(getChildByTag(kTagSpacingSlider));
    if (spacing != nullptr && slider != nullptr) {
        slider->setValue(spacing->getValue());
    }
    int style = 0;
    // Sets the two buttons directly and does not call setTextStyle, which would switch to the
    // opposite of the button it is given. Any style other than 0 shows the relief button.
    if (readInteger(dict, "textStyleIndex", &style)) {
        if (CCNode* plain = getChildByTag(kTagPlainStyle)) {
            plain->setVisible(style == 0);
        }
        if (CCNode* relief = getChildByTag(kTagReliefStyle)) {
            relief->setVisible(style != 0);
        }
    }
    // Fires once, 0.5 s from now, and turns writing on again.
    schedule(schedule_selector(TextBar::setCanBePostNotification), kQuietTime, 0, kQuietTime);
}

// Puts the layer's text into the edit box; an object that is not a CCString, or a missing box,
// changes nothing.
void TextBar::setText(CCObject* text) {
    auto* string = dynamic_cast<CCString*>(text);
    auto* editBox = dynamic_cast<CCEditBox*>(getChildByTag(kTagEditBox));
    if (string != nullptr && editBox != nullptr) {
        editBox->setText(string->getCString());
    }
}

// ---- panels ----------------------------------------------------------------------------------------

void TextBar::openFontPanel(CCObject*, CCControlEvent) {
    // The old panel is destroyed before the new one is constructed. With the second reset alone
    // the new panel would be built while the old one still existed.
    m_pFontPanel.reset();
    m_pFontPanel.reset(new MyFontPanelMac());
}

void TextBar::openColorPanel(CCObject* sender, CCControlEvent) {
    auto* node = dynamic_cast<CCNode*>(sender);
    if (node == nullptr) {
        return;
    }
    // The pressed button's tag is handed to the panel and tells it which colour is being chosen,
    // font or edge. The old panel goes first, as in openFontPanel.
    m_pColorPanel.reset();
    m_pColorPanel.reset(new MyColorPanelMac(node->getTag()));
}

// The bar only posts the request and keeps no pointer to the panel that it asks for.
void TextBar::openAdvancedFeaturesPanel(CCObject*, CCControlEvent) {
    post("notificationTextOpenAdvancedFeaturesPanel");
}

void TextBar::setTextPointBezirPath(CCObject*, CCControlEvent) { post("notificationTextOpenPointBezierPathPanel"); }

// ---- the edit box ----------------------------------------------------------------------------------

void TextBar::editBoxEditingDidBegin(CCEditBox* editBox) {
    CCLog("editBox %p DidBegin !", static_cast<void*>(editBox));
}

void TextBar::editBoxEditingDidEnd(CCEditBox*) {
    // The end of editing is passed on only while the bar still has its edit box and a view.
    if (getChildByTag(kTagEditBox) != nullptr && m_pView != nullptr) {
        m_pView->editBoxLostFocus();
    }
}

void TextBar::editBoxTextChanged(CCEditBox*, const std::string& text) {
    if (m_pView != nullptr) {
        // Each change of the text goes straight to the layer, whatever the posting flag says,
        // because it does not pass through writeFormat. The string comes from create, so it is
        // autoreleased and needs no release here.
        m_pView->setLayerText(CCString::create(text));
    }
}

// Return is only logged; the view hears of the end of editing through editBoxEditingDidEnd.
void TextBar::editBoxReturn(CCEditBox* editBox) { CCLog("editBox %p was returned !", static_cast<void*>(editBox)); }
