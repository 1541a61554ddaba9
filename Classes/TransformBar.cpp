// The transform bar: layout, the angle slider and edit box kept in step, apply and cancel.
#include "TransformBar.h"

#include <cmath>

#include "BarControls.h"
#include "CIImages.h"
#include "DrawView.h"
#include "NodeFactory.h"
#include "cocoa/CCCLocale.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

// Columns after the first separator.
constexpr int kLabelColumn = 11;
// Canvas x offsets, added to the separator's position after its fraction is cut off; with the
// separator at 60.5 the edit box starts at 160.
constexpr int kEditBoxColumn = 100;
constexpr int kSliderColumn = 240;
constexpr int kApplyColumn = 700;
constexpr int kCancelColumn = 740;
constexpr float kLabelFontSize = 12;
constexpr float kEditBoxWidth = 115;
constexpr int kEditBoxFontSize = 8;
constexpr float kSliderStretch = 1.5f;
constexpr float kMaximumAngle = 360;
// Lower than the button priority: the engine's touch dispatcher offers a touch to lower numbers
// first, so the slider is asked before the buttons and the edit box.
constexpr int kSliderTouchPriority = -12;
constexpr int kButtonTouchPriority = -10;

const char* const kToolImage = "tool_transform.png";
const char* const kEditBoxImage = "text_editbox.png";
const char* const kApplyImage = "transform_apply.png";
const char* const kCancelImage = "transform_cancel.png";

// Null when no nine-slice can be made from the image, so callers test the result before placing
// the button. The preferred size is the image's own, which keeps the picture unstretched.
CCControlButton* imageButton(const char* image) {
    CCScale9Sprite* background = ciWholeImageNineSlice(image);
    if (background == nullptr) {
        return nullptr;
    }
    CCControlButton* button = CCControlButton::create(background);
    button->setPreferredSize(ciImageSize(image));
    button->setTouchPriority(kButtonTouchPriority);
    return button;
}

}  // namespace

TransformBar* TransformBar::create() { return createAutoreleased<TransformBar>(); }

// The edit box holds a plain pointer to this bar as its delegate. Clearing it here keeps a box
// that something else still retains from calling into a destroyed bar.
TransformBar::~TransformBar() {
    if (m_pAngleEditBox != nullptr) {
        m_pAngleEditBox->setDelegate(nullptr);
    }
}

// The base class goes first because initUI places everything from the first separator's position
// and the new height.
void TransformBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    initUI(size.height);
}

void TransformBar::initUI(float height) {
    // Cut to a whole number so that the columns fall on whole units; the tool image alone is
    // centred with b / 2.0f, which may give a half.
    const int b = static_cast<int>(getFirstSeparatorPositionX());
    const float y = height / 2 + 1;

    if (CCSprite* tool = CCSprite::create(kToolImage)) {
        tool->setPosition(CCPoint(b / 2.0f, y));
        addChild(tool);
    }

    CCLabelTTF* label = CCLabelTTF::create("Rotation angle", "Arial", kLabelFontSize);
    label->setColor(ccBLACK);
    label->setAnchorPoint(CCPoint(0, 0.5f));
    label->setPosition(CCPoint(b + kLabelColumn, y));
    addChild(label);

    // Without the field image no edit box is made and the member stays null, which is why the
    // other methods test it. The box takes three fifths of the bar's height: 30 for a bar of 50.
    if (CCScale9Sprite* field = CCScale9Sprite::create(kEditBoxImage)) {
        m_pAngleEditBox = CCEditBox::create(CCSize(kEditBoxWidth, height * 3 / 5), field);
    }
    if (m_pAngleEditBox != nullptr) {
        m_pAngleEditBox->setAnchorPoint(CCPoint(0, 0.5f));
        m_pAngleEditBox->setPosition(CCPoint(b + kEditBoxColumn, y));
        m_pAngleEditBox->setFontSize(kEditBoxFontSize);
        m_pAngleEditBox->setFontColor(ccBLACK);
        m_pAngleEditBox->setInputMode(kEditBoxInputModeDecimal);
        m_pAngleEditBox->setReturnType(kKeyboardReturnTypeDefault);
        m_pAngleEditBox->setDelegate(this);
        m_pAngleEditBox->setTouchPriority(kButtonTouchPriority);
        m_pAngleEditBox->setText(formatAngle(0).c_str());
        addChild(m_pAngleEditBox);
    }

    m_pAngleSlider = BarControls::slider<CCControlSlider>(kSliderStretch);
    if (m_pAngleSlider != nullptr) {
        m_pAngleSlider->setAnchorPoint(CCPoint(0, 0.5f));
        m_pAngleSlider->setPosition(CCPoint(b + kSliderColumn, y));
        m_pAngleSlider->setMinimumValue(0);
        m_pAngleSlider->setMaximumValue(kMaximumAngle);
        m_pAngleSlider->setTouchPriority(kSliderTouchPriority);
        // Added after the range is set: changing the minimum or maximum makes the slider set its
        // value again and send a value-changed event, which must not reach the handler during
        // layout.
        m_pAngleSlider->addTargetWithActionForControlEvents(this, cccontrol_selector(TransformBar::sliderValueChanged),
                                                            CCControlEventValueChanged);
        addChild(m_pAngleSlider, 1);
    }

    if (CCControlButton* apply = imageButton(kApplyImage)) {
        apply->setPosition(CCPoint(b + kApplyColumn, y));
        apply->addTargetWithActionForControlEvents(this, cccontrol_selector(TransformBar::applyTransform),
                                                   CCControlEventTouchUpInside);
        addChild(apply);
    }
    if (CCControlButton* cancel = imageButton(kCancelImage)) {
        cancel->setPosition(CCPoint(b + kCancelColumn, y));
        cancel->addTargetWithActionForControlEvents(this, cccontrol_selector(TransformBar::cancelTransform),
                                                    CCControlEventTouchUpInside);
        addChild(cancel);
    }
}

void TransformBar::setVisible(bool visible) {
    CIBar::setVisible(visible);
    if (m_pAngleEditBox != nullptr) {
        m_pAngleEditBox->setVisible(visible);
        // the text field follows the box
        m_pAngleEditBox->setPosition(m_pAngleEditBox->getPosition());
    }
}

float TransformBar::parseAngle(const std::string& text) {
    const float angle = static_cast<float>(cc_atof(text.c_str()));
    // Tested after the narrowing to float, so a number that fits a double but not a float, such as
    // 1e39, also gives 0.
    return std::isfinite(angle) ? angle : 0.0f;
}

std::string TransformBar::formatAngle(float degrees) {
    // Room for the longest finite float: a sign, 39 digits, the point, one decimal and the
    // terminator take 43 characters.
    char text[64];
    cc_snprintf(text, sizeof(text), "%.1f", static_cast<double>(degrees));
    return text;
}

// Only the slider is set. Its value-changed event runs sliderValueChanged, which writes "0.0" into
// the box and turns the view's preview back to 0.
void TransformBar::setUIValue(CCObject*) {
    if (m_pAngleSlider != nullptr) {
        m_pAngleSlider->setValue(0);
    }
}

// Reached by a drag and equally by setValue from setUIValue or editBoxTextChanged, since the
// slider sends its event for both.
void TransformBar::sliderValueChanged(CCObject* sender, CCControlEvent) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (slider == nullptr) {
        return;
    }
    const float angle = std::isfinite(slider->getValue()) ? slider->getValue() : 0.0f;
    // While the user types, the box is left alone; otherwise "12." would turn into "12.0" under
    // the cursor.
    if (!m_bTyping && m_pAngleEditBox != nullptr) {
        m_pAngleEditBox->setText(formatAngle(angle).c_str());
    }
    if (m_pView != nullptr) {
        m_pView->Transform_Rotate(angle, false);
    }
}

void TransformBar::applyTransform(CCObject*, CCControlEvent) {
    if (m_pView == nullptr) {
        return;
    }
    // The apply has to come before the controller is switched off and on: that pair by itself is
    // what cancelTransform does.
    m_pView->Transform_Apply();
    m_pView->Transform_EnableShowController(false);
    m_pView->Transform_EnableShowController(true);
}

// The same restart of the controller as in applyTransform, with no Transform_Apply before it.
void TransformBar::cancelTransform(CCObject*, CCControlEvent) {
    if (m_pView == nullptr) {
        return;
    }
    m_pView->Transform_EnableShowController(false);
    m_pView->Transform_EnableShowController(true);
}

void TransformBar::editBoxEditingDidBegin(CCEditBox* box) { CCLog("editBox %p DidBegin !", static_cast<void*>(box)); }

// The text comes from the slider, not from what was typed, so "45.27" becomes "45.3" and text
// without a number becomes "0.0".
void TransformBar::editBoxEditingDidEnd(CCEditBox* box) {
    if (box != nullptr && m_pAngleSlider != nullptr) {
        box->setText(formatAngle(m_pAngleSlider->getValue()).c_str());
    }
}

void TransformBar::editBoxTextChanged(CCEditBox*, const std::string& text) {
    const float angle = parseAngle(text);
    if (m_pAngleSlider != nullptr) {
        // setValue calls sliderValueChanged before it returns, so the flag needs to be up just for
        // this one call.
        m_bTyping = true;
        m_pAngleSlider->setValue(angle);
        m_bTyping = false;
    }
    // Sent after the slider's own event so that the typed angle is the last one the view gets: for
    // 400 the handler first passes the clamped 360, then this passes 400. With no slider it is the
    // only call.
    if (m_pView != nullptr) {
        m_pView->Transform_Rotate(angle, false);
    }
}

void TransformBar::editBoxReturn(CCEditBox* box) { CCLog("editBox %p was returned !", static_cast<void*>(box)); }
